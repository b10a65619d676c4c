"""What the whole-program device tests share: simulated phones (tavimo-phonesim) behind the
real adb on a private server port, ffmpeg as the broadcaster, and a program copy in a
temporary folder whose device list is read and pressed over AT-SPI (atspi.py).

    class Flow(devicetest.ProgramTest):
        def test_start(self):
            phone = self.plug("a", "Tavimo Phone A", "TAVA0001")
            code = self.start_stream("Tavimo Phone A", phone)

Runs under tests/support/isolated.sh and xvfb-run. Every process it starts ends with the
test class (the program, the phones, the adb server).
"""

import os
import re
import shutil
import signal
import socket
import subprocess
import time
import sys
import tempfile
import threading
import unittest

import atspi

BUILD = os.environ["TAVIMO_BUILD_DIR"]
PHONESIM = os.path.join(BUILD, "tools", "phonesim", "tavimo-phonesim")
POLL_S = 3.0
# One poll, the name query behind it, and room for a slow, shared machine.
WITHIN_A_POLL = POLL_S + 7.0
CODE = re.compile(r"tcp://:(\d+)")
# A small screen: the simulated phone encodes its picture with ffmpeg before it serves it.
SCREEN = "360x640"
# The program's data folder under the test's private HOME, and its log there.
DATA = os.path.join(os.environ["HOME"], ".local", "share", "Orvale", "Tavimo")
LOG = os.path.join(DATA, "Tavimo.log")


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wifi_address():
    """A loopback address of its own for a phone's Wi-Fi, so that "tcpip 5555" cannot meet
    another test's phone."""
    port = free_port()
    return f"127.{(port >> 8) % 200 + 20}.{port % 250 + 1}.1"


class Phone:
    """One tavimo-phonesim process: a simulated phone announced to our adb server."""

    # Seconds for the simulator's first line; one that says nothing by then is ended.
    START_TIMEOUT = 30

    def __init__(self, model, serial, extra=(), wifi=None):
        self.wifi = wifi or wifi_address()
        self.model = model
        self.process = subprocess.Popen(
            [PHONESIM, "--model", model, "--serial", serial, "--wifi-ip", self.wifi, "--screen", SCREEN, *extra],
            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        self.notes = []
        self._reader = threading.Thread(target=self._read_notes, daemon=True)
        self._reader.start()

        def first_line():
            if self.notes:
                return self.notes[0]
            if not self._reader.is_alive():
                return "(ended without a word)"
            return None
        try:
            line = atspi.wait_until(first_line, self.START_TIMEOUT, "the phone simulator's first line")
        except TimeoutError:
            self._end()
            raise
        found = re.search(r"as (emulator-\d+)", line)
        if not found:
            self._end()
            raise RuntimeError(f"phone simulator did not start: {line!r}")
        self.serial = found.group(1)
        self.wifi_serial = f"{self.wifi}:5555"

    def _end(self):
        self.process.kill()
        self.process.wait()
        self._reader.join(10)
        self.process.stdout.close()

    def _read_notes(self):
        for line in self.process.stdout:
            self.notes.append(line)

    def wait_server_ready(self, scid):
        """Waits until the capture server of that socket id serves (its clip is made)."""
        atspi.wait_until(lambda: any(f"capture server ready on scrcpy_{scid}" in n for n in self.notes),
                         60, f"the capture server scrcpy_{scid}")

    def unplug(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            self.process.wait(timeout=10)
        self._reader.join(10)
        self.process.stdout.close()

    def allow_computer(self):
        """The user allows this computer on the phone's prompt (a phone started --unauthorized)."""
        self.process.send_signal(signal.SIGUSR1)


def click(item, times=1):
    """Real clicks of the mouse on the item's middle (two: a double-click)."""
    box = item.queryComponent().getExtents(0)  # screen coordinates
    x, y = box.x + box.width // 2, box.y + box.height // 2
    subprocess.run(["xdotool", "mousemove", str(x), str(y), "click", "--repeat", str(times), "--delay", "60", "1"],
                   check=True, timeout=10)


def adb(*args, check=True):
    """Debian's adb on the test's private server."""
    result = subprocess.run(["adb", *args], capture_output=True, text=True, timeout=30)
    if check and result.returncode != 0:
        raise RuntimeError(f"adb {' '.join(args)}: {result.stderr}")
    return result.stdout


class Broadcaster:
    """ffmpeg opening a Tavimo code as a broadcaster's media source does, counting frames."""

    def __init__(self, code, frames=None):
        # The picture only (a stream may carry the phone's sound too); passthrough keeps ffmpeg
        # from dropping frames, whether the tags carry time 0 or their own times.
        args = ["ffmpeg", "-nostdin", "-v", "error", "-i", code, "-map", "0:v", "-fps_mode", "passthrough"]
        if frames:
            args += ["-frames:v", str(frames)]
        self.process = subprocess.Popen(args + ["-f", "framemd5", "-"], stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, text=True)
        self.frames = 0
        self.hashes = []
        self.errors = ""
        self.returncode = None
        self._readers = [threading.Thread(target=self._count, daemon=True),
                         threading.Thread(target=self._collect, daemon=True)]
        for reader in self._readers:
            reader.start()

    def _count(self):
        for line in self.process.stdout:
            if line.strip() and not line.startswith("#"):
                self.hashes.append(line.rsplit(",", 1)[-1].strip())
                self.frames += 1

    def _collect(self):
        self.errors = self.process.stderr.read().strip()

    def wait_frames(self, count):
        atspi.wait_until(lambda: self.frames >= count, 30, f"{count} decoded frames (have {self.frames})")

    def finish(self, timeout=30):
        """Waits for ffmpeg's end; its frame count and error text (its exit code in returncode).
        One still running after `timeout` is ended, and subprocess.TimeoutExpired raised."""
        try:
            self.returncode = self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
            raise
        finally:
            for reader in self._readers:
                reader.join(timeout)
            self.process.stdout.close()
            self.process.stderr.close()
        return self.frames, self.errors


def log_lines():
    try:
        with open(LOG, encoding="utf-8", errors="replace") as log:
            return log.readlines()
    except FileNotFoundError:
        return []


def adb_processes():
    """(id, arguments) of every running adb process."""
    found = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                args = f.read().split(b"\0")
        except OSError:
            continue
        if args and os.path.basename(args[0]) == b"adb":
            found.append((int(pid), args))
    return found


def server_processes(scid):
    """Ids of running adb processes that carry the capture server of that socket id."""
    return [pid for pid, args in adb_processes() if f"scid={scid}".encode() in args]


class ProgramTest(unittest.TestCase):
    """One program run for the whole class: a copy of the program in a temporary folder,
    an adb server of its own, the window over AT-SPI. Subclasses may set SERVER_FILE False
    (no "scrcpy-server" beside the program at first) and override prepare_folder()."""

    SERVER_FILE = True

    @classmethod
    def prepare_folder(cls, folder):
        """Puts more beside the program before it starts."""

    @classmethod
    def setUpClass(cls):
        cls.phones = {}
        cls.folder = tempfile.mkdtemp(prefix="tavimo-e2e.")
        cls.addClassCleanup(shutil.rmtree, cls.folder, True)
        shutil.copy(os.path.join(BUILD, "tavimo"), cls.folder)
        shutil.copy(os.path.join(BUILD, "Config.ini"), cls.folder)
        cls.server_file = os.path.join(cls.folder, "scrcpy-server")
        if cls.SERVER_FILE:
            cls.put_server_file()
        cls.prepare_folder(cls.folder)

        os.environ["ANDROID_ADB_SERVER_PORT"] = str(free_port())
        adb("start-server")
        cls.addClassCleanup(adb, "kill-server", check=False)
        cls.addClassCleanup(cls.unplug_all)

        cls.session = atspi.Session()
        cls.addClassCleanup(cls.session.close)
        cls.session.start()
        env = dict(os.environ, LANG="en_US.UTF-8", LC_ALL="en_US.UTF-8")
        env.pop("QT_QPA_PLATFORM", None)
        cls.program = cls.session.launch([os.path.join(cls.folder, "tavimo")], env=env, cwd=cls.folder)
        cls.app = cls.session.find_app("Tavimo", timeout=30)

    @classmethod
    def put_server_file(cls):
        with open(cls.server_file, "w") as f:
            f.write("stand-in for the capture server; the simulated phone accepts any file\n")

    @classmethod
    def unplug_all(cls):
        for phone in cls.phones.values():
            phone.unplug()

    @classmethod
    def plug(cls, key, model, serial, extra=(), wifi=None):
        cls.phones[key] = Phone(model, serial, extra, wifi)
        return cls.phones[key]

    def setUp(self):
        self.assertIsNone(self.program.poll(), "the program is running")

    def tearDown(self):
        result = self._outcome.result
        if result.errors or result.failures:
            # The polls repeat every 3 s and say nothing new: left out.
            noise = re.compile(r"devices|deviceInfoList|\tdevice$|doTask|exit status|m_standardOutput")
            lines = [line for line in log_lines() if not noise.search(line)]
            sys.stderr.write("--- end of the program's log ---\n" + "".join(lines[-80:]))

    # The window, as a screen reader sees it.

    def rows(self):
        return self.session.items(self.app, "list item")

    def rows_of(self, start):
        return [r for r in self.rows() if r.name.startswith(start)]

    def row(self, start, timeout=WITHIN_A_POLL):
        """The row whose spoken name begins with `start` (its phone's name), scrolled into
        view when the list holds more rows than it shows."""
        def look():
            hits = self.rows_of(start)
            if hits:
                return hits[0]
            hidden = [r for r in self.session.items(self.app, "list item", showing_only=False)
                      if r.name.startswith(start)]
            if hidden:
                self.scroll_towards(hidden[0])
            return None
        try:
            return atspi.wait_until(look, timeout, f"row {start!r}")
        except TimeoutError as error:
            raise TimeoutError(f"{error}; rows: {[r.name for r in self.rows()]}") from None

    def scroll_towards(self, item):
        """One turn of the mouse wheel over the device list towards a hidden item of it, as a
        user scrolls."""
        lists = self.session.items(self.app, "list", "Device List")
        if not lists:
            return
        desktop = self.session._pyatspi.DESKTOP_COORDS
        view = lists[0].queryComponent().getExtents(desktop)
        row_y = item.queryComponent().getExtents(desktop).y
        button = "5" if row_y > view.y else "4"  # wheel down / up
        subprocess.run(["xdotool", "mousemove", str(view.x + view.width // 2),
                        str(view.y + view.height // 2), "click", button], check=True, timeout=10)
        # The list glides after a turn of the wheel; turning it again before it rests adds up
        # and, on a slow machine, throws it past the item and back.
        last = None
        deadline = time.monotonic() + 3
        while time.monotonic() < deadline:
            y = item.queryComponent().getExtents(desktop).y
            if y == last:
                break
            last = y
            time.sleep(0.15)

    def placed(self, item):
        """Whether the item has a place on the screen: Qt gives none to an item kept hidden
        (such as the Stop of a stream that the row's own Stop serves)."""
        try:
            box = item.queryComponent().getExtents(self.session._pyatspi.DESKTOP_COORDS)
        except Exception:
            return False
        return box.width > 0 and box.height > 0

    def button(self, row_start, name, timeout=atspi.DEFAULT_TIMEOUT):
        """The row's button of that name, scrolled towards first when the list hides it."""
        def look():
            row = self.row(row_start, timeout)
            hits = self.session.items(row, "push button", name)
            if hits:
                return hits[0]
            hidden = [b for b in self.session.items(row, "push button", name, showing_only=False) if self.placed(b)]
            if hidden:
                self.scroll_towards(hidden[0])
            return None
        try:
            return atspi.wait_until(look, timeout, f"button {name!r} in row {row_start!r}")
        except TimeoutError as error:
            rows = [(r.name, self.session.describe(r)) for r in self.rows()]
            raise TimeoutError(f"{error}; what the rows show: {rows}") from None

    def press(self, row_start, name):
        self.session.press(self.button(row_start, name))

    def row_says(self, row_start, pattern, timeout=atspi.DEFAULT_TIMEOUT):
        """Waits until the row's spoken text matches pattern; returns the match."""
        regex = re.compile(pattern)
        try:
            return atspi.wait_until(lambda: regex.search(self.row(row_start, timeout).name), timeout,
                                    f"row {row_start!r} to say {pattern!r}")
        except TimeoutError as error:
            raise TimeoutError(f"{error}; it says {self.row(row_start, timeout).name!r}") from None

    def told(self, pattern, timeout=atspi.DEFAULT_TIMEOUT):
        """Waits until a toast's text matches pattern; returns the match."""
        regex = re.compile(pattern)

        def look():
            for alert in self.session.items(self.app, "alert"):
                found = regex.search(alert.name)
                if found:
                    return found
            return None
        return atspi.wait_until(look, timeout, f"a toast saying {pattern!r}")

    def start_stream(self, row_start, phone):
        """Presses Start and returns the Tavimo code the row then shows, once the phone's
        capture server is ready for the broadcaster."""
        self.press(row_start, "Start")
        code = "tcp://:" + self.row_says(row_start, CODE.pattern).group(1)
        phone.wait_server_ready(self.scid(phone))
        return code

    def scid(self, phone):
        """The socket id of the phone's tunnel, once the tunnel is there."""
        pattern = re.compile(re.escape(phone.serial) + r" tcp:\d+ localabstract:scrcpy_([0-9a-f]{8})")
        return atspi.wait_until(lambda: pattern.search(self.forwards()), what="the forward").group(1)

    @staticmethod
    def forwards():
        return adb("forward", "--list")


# Debian's adb behind a wrapper put beside the program (which takes the adb beside it first):
# every command runs the real adb, except that while a file "fail-push" or "fail-forward"
# lies beside the wrapper, that command fails the way adb fails it (a phone whose storage
# is full; a local port another program took between the program's check and adb's bind).
FAULTY_ADB = r"""#!/bin/sh
here=$(dirname "$0")
last=
for arg in "$@"; do
  case $last:$arg in
    push:*) [ -e "$here/fail-push" ] && { echo "adb: error: failed to copy '$arg' to '/data/local/tmp/tavimo_src.jar': remote No space left on device" >&2; exit 1; } ;;
    forward:tcp:*) [ -e "$here/fail-forward" ] && { echo "adb: error: cannot bind listener: Address already in use" >&2; exit 1; } ;;
  esac
  last=$arg
done
exec "%s" "$@"
"""


def put_faulty_adb(folder):
    path = os.path.join(folder, "adb")
    with open(path, "w") as f:
        f.write(FAULTY_ADB % shutil.which("adb"))
    os.chmod(path, 0o755)


def tcp_sockets(pid):
    """(local port, remote port, state) of the IPv4 TCP sockets process pid holds; state as
    the kernel writes it ("0A" listening, "01" established)."""
    inodes = set()
    try:
        for fd in os.listdir(f"/proc/{pid}/fd"):
            try:
                target = os.readlink(f"/proc/{pid}/fd/{fd}")
            except OSError:
                continue
            if target.startswith("socket:["):
                inodes.add(target[8:-1])
    except OSError:
        return []
    found = []
    with open("/proc/net/tcp", encoding="ascii") as table:
        for line in table.readlines()[1:]:
            fields = line.split()
            if fields[9] in inodes:
                found.append((int(fields[1].split(":")[1], 16), int(fields[2].split(":")[1], 16), fields[3]))
    return found


def children(pid):
    """Ids and command lines of the running processes whose parent is pid."""
    found = []
    for name in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{name}/stat", encoding="utf-8", errors="replace") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            if int(fields[1]) != pid or fields[0] == "Z":
                continue
            with open(f"/proc/{name}/cmdline", "rb") as f:
                found.append((int(name), f.read().split(b"\0")))
        except (OSError, IndexError):
            continue
    return found
