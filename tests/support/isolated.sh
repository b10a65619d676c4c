#!/usr/bin/env bash
# Runs one test command with a private HOME, XDG folders and runtime folder, removed afterwards.
set -u
root=$(mktemp -d "${TMPDIR:-/tmp}/tavimo-test.XXXXXX")
# A program the test starts polls adb: it gets an adb server of its own, ended with the test.
if [ -z "${ANDROID_ADB_SERVER_PORT:-}" ]; then
  ANDROID_ADB_SERVER_PORT=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  export ANDROID_ADB_SERVER_PORT
fi
cleanup() {
  if command -v adb >/dev/null; then adb kill-server >/dev/null 2>&1; fi
  rm -rf "$root"
}
trap cleanup EXIT
export HOME="$root/home"
export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share" XDG_CACHE_HOME="$HOME/.cache"
export XDG_RUNTIME_DIR="$root/run"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
"$@"
