#!/usr/bin/env bash
# Runs one test command with a private HOME, XDG folders, runtime folder and temporary folder
# (TMPDIR), removed afterwards, in a process group of its own. Whatever the test started must
# have ended with it: anything left (in its group, or carrying its mark in the environment,
# which also finds daemons that left the group) fails the test and is ended here. So does a
# file or folder left in its temporary folder: what a test's programs make there is theirs to
# remove, or it would pile up wherever they run.
set -u
root=$(mktemp -d "${TMPDIR:-/tmp}/tavimo-test.XXXXXX")
# A program the test starts polls adb: it gets an adb server of its own, ended with the test.
if [ -z "${ANDROID_ADB_SERVER_PORT:-}" ]; then
  ANDROID_ADB_SERVER_PORT=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  export ANDROID_ADB_SERVER_PORT
fi
export TAVIMO_TEST_MARK="$root"
export HOME="$root/home"
export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share" XDG_CACHE_HOME="$HOME/.cache"
export XDG_RUNTIME_DIR="$root/run"
export TMPDIR="$root/tmp"
# The adb server's log, which it would write into TMPDIR, lies beside the run instead.
export ANDROID_ADB_LOG_PATH="$root/adb.log"
# Never the machine's sound server: a test that wants sound starts its own and points this at it.
export PULSE_SERVER="unix:$root/no-sound-server"
# Nor the machine's session bus, nor one autolaunched for the display: libdbus would fork a
# copy of the program to start dbus-launch, and a copy caught by the program's end outlives the
# test. A test that wants a bus runs its own (dbus-run-session), which sets this for its children.
export DBUS_SESSION_BUS_ADDRESS="unix:path=$root/no-session-bus"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR" "$TMPDIR"
chmod 700 "$XDG_RUNTIME_DIR"

group=
# Ends what is left of the run and says so; exit status 1 when anything was left. A process
# belongs to the run when it is in the test's process group or carries the run's mark in its
# environment (daemons leave the group, not the environment).
end_left_over() {
  python3 - "$root" "$group" "$$" <<'PY'
import os, signal, sys, time
mark, group, shell = ("TAVIMO_TEST_MARK=" + sys.argv[1]).encode(), sys.argv[2], int(sys.argv[3])
def alive():
    found = {}
    for name in os.listdir("/proc"):
        if not name.isdigit() or int(name) in (shell, os.getpid()):
            continue
        try:
            with open(f"/proc/{name}/stat", "rb") as f:
                fields = f.read().rsplit(b")", 1)[1].split()
            if fields[0] == b"Z":
                continue
            with open(f"/proc/{name}/environ", "rb") as f:
                marked = mark in f.read().split(b"\0")
            if marked or (group and fields[2].decode() == group):
                with open(f"/proc/{name}/cmdline", "rb") as f:
                    command = f.read().replace(b"\0", b" ").decode(errors="replace").strip()
                found[int(name)] = f"(parent {fields[1].decode()}, state {fields[0].decode()}) {command}"
        except OSError:
            pass
    return found
def settle(seconds):
    deadline = time.monotonic() + seconds
    while (found := alive()) and time.monotonic() < deadline:
        time.sleep(0.1)
    return found
left = settle(5)
if not left:
    sys.exit(0)
print("isolated.sh: the test left these processes running (now ended):", file=sys.stderr)
for pid, command in sorted(left.items()):
    print(f"  {pid} {command}", file=sys.stderr)
for sig, wait in ((signal.SIGTERM, 3), (signal.SIGKILL, 2)):
    for pid in left:
        try:
            os.kill(pid, sig)
        except OSError:
            pass
    if not (left := settle(wait)):
        break
sys.exit(1)
PY
}

status=0
finish() {
  trap - EXIT INT TERM
  if command -v adb >/dev/null; then adb kill-server >/dev/null 2>&1; fi
  # Processes that are ending get a moment; what is still there then was left behind.
  if ! end_left_over && [ "$status" -eq 0 ]; then status=1; fi
  if [ -n "$(ls -A "$root/tmp")" ]; then
    echo "isolated.sh: the test left these in its temporary folder:" >&2
    (cd "$root/tmp" && find . -mindepth 1 -maxdepth 3 | head -n 20 | sed 's/^/  /') >&2
    if [ "$status" -eq 0 ]; then status=1; fi
  fi
  rm -rf "$root"
  exit "$status"
}
trap finish EXIT
# Stopped from outside (a CTest time-out): the test's processes go with it.
trap 'status=124; [ -n "$group" ] && kill -TERM -- "-$group" 2>/dev/null; finish' INT TERM

# Its own process group (job control), so that nothing of it shares one with CTest.
set -m
"$@" &
group=$!
set +m
wait "$group"
status=$?
