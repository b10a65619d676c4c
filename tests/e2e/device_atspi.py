#!/usr/bin/python3
"""The main job from end to end: the real program under a virtual display, simulated phones
behind the real adb on a private server port, the window driven over AT-SPI as a screen
reader would, and ffmpeg as the broadcaster opening the Tavimo code.

Runs under tests/support/isolated.sh and xvfb-run (see tests/e2e/CMakeLists.txt). The
program runs from a temporary folder holding a copy of it and a stand-in "scrcpy-server"
file, which the simulated phone accepts as the server jar. The tests run in order on one
program run; each leaves the phones and streams as the next one expects.
"""

import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import unittest

sys.path.insert(0, os.path.join(os.environ["TAVIMO_SOURCE_DIR"], "tests", "support"))
import atspi  # noqa: E402

BUILD = os.environ["TAVIMO_BUILD_DIR"]
PHONESIM = os.path.join(BUILD, "tools", "phonesim", "tavimo-phonesim")
POLL_S = 3.0
# One poll, the name query behind it, and room for a slow, shared machine.
WITHIN_A_POLL = POLL_S + 7.0
CODE = re.compile(r"tcp://:(\d+)")
# A small screen: the simulated phone encodes its picture with ffmpeg before it serves it,
# and at full size on a busy machine that takes longer than the relay waits for a phone.
SCREEN = "360x640"


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Phone:
    """One tavimo-phonesim process: a simulated phone announced to our adb server."""

    def __init__(self, model, serial, extra=()):
        # A Wi-Fi address on loopback of its own, so that "tcpip 5555" cannot meet another
        # test's phone.
        port = free_port()
        wifi = f"127.{(port >> 8) % 200 + 20}.{port % 250 + 1}.1"
        self.model = model
        self.process = subprocess.Popen(
            [PHONESIM, "--model", model, "--serial", serial, "--wifi-ip", wifi, "--screen", SCREEN, *extra],
            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        line = self.process.stdout.readline()
        self.notes = []
        self._reader = threading.Thread(target=self._read_notes, daemon=True)
        self._reader.start()
        found = re.search(r"as (emulator-\d+)", line)
        if not found:
            self.process.kill()
            raise RuntimeError(f"phone simulator did not start: {line!r}")
        self.serial = found.group(1)
        self.wifi_serial = f"{wifi}:5555"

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
        self.process.send_signal(signal.SIGUSR1)


def adb(*args, check=True):
    result = subprocess.run(["adb", *args], capture_output=True, text=True, timeout=30)
    if check and result.returncode != 0:
        raise RuntimeError(f"adb {' '.join(args)}: {result.stderr}")
    return result.stdout


def clipboard():
    return subprocess.run(["xclip", "-o", "-selection", "clipboard"], capture_output=True, text=True,
                          timeout=10).stdout


class Broadcaster:
    """ffmpeg opening a Tavimo code as a broadcaster's media source does, counting frames."""

    def __init__(self, code, frames=None):
        # Every tag carries timestamp 0: passthrough keeps ffmpeg from dropping frames.
        args = ["ffmpeg", "-nostdin", "-v", "error", "-i", code, "-fps_mode", "passthrough"]
        if frames:
            args += ["-frames:v", str(frames)]
        self.process = subprocess.Popen(args + ["-f", "framemd5", "-"], stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, text=True)
        self.frames = 0
        self.errors = ""
        self._readers = [threading.Thread(target=self._count, daemon=True),
                         threading.Thread(target=self._collect, daemon=True)]
        for reader in self._readers:
            reader.start()

    def _count(self):
        for line in self.process.stdout:
            if line.strip() and not line.startswith("#"):
                self.frames += 1

    def _collect(self):
        self.errors = self.process.stderr.read().strip()

    def wait_frames(self, count):
        atspi.wait_until(lambda: self.frames >= count, 30, f"{count} decoded frames (have {self.frames})")

    def finish(self, timeout=30):
        self.process.wait(timeout=timeout)
        for reader in self._readers:
            reader.join(timeout)
        self.process.stdout.close()
        self.process.stderr.close()
        return self.frames, self.errors


class DeviceList(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.phones = {}
        cls.folder = tempfile.mkdtemp(prefix="tavimo-e2e.")
        cls.addClassCleanup(shutil.rmtree, cls.folder, True)
        shutil.copy(os.path.join(BUILD, "tavimo"), cls.folder)
        shutil.copy(os.path.join(BUILD, "Config.ini"), cls.folder)
        cls.server_file = os.path.join(cls.folder, "scrcpy-server")
        with open(cls.server_file, "w") as f:
            f.write("stand-in for the capture server; the simulated phone accepts any file\n")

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
    def unplug_all(cls):
        for phone in cls.phones.values():
            phone.unplug()

    @classmethod
    def plug(cls, key, model, serial, extra=()):
        cls.phones[key] = Phone(model, serial, extra)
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

    def row(self, start, timeout=WITHIN_A_POLL):
        """The row whose spoken name begins with `start` (its phone's name)."""
        def look():
            hits = [r for r in self.rows() if r.name.startswith(start)]
            return hits[0] if hits else None
        try:
            return atspi.wait_until(look, timeout, f"row {start!r}")
        except TimeoutError as error:
            raise TimeoutError(f"{error}; rows: {[r.name for r in self.rows()]}") from None

    def button(self, row_start, name, timeout=atspi.DEFAULT_TIMEOUT):
        def look():
            hits = self.session.items(self.row(row_start, timeout), "push button", name)
            return hits[0] if hits else None
        return atspi.wait_until(look, timeout, f"button {name!r} in row {row_start!r}")

    def press(self, row_start, name):
        self.session.press(self.button(row_start, name))

    def row_says(self, row_start, pattern, timeout=atspi.DEFAULT_TIMEOUT):
        """Waits until the row's spoken text matches pattern; returns the match."""
        regex = re.compile(pattern)
        return atspi.wait_until(lambda: regex.search(self.row(row_start, timeout).name), timeout,
                                f"row {row_start!r} to say {pattern!r}")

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

    def forwards(self):
        return adb("forward", "--list")

    # The flow.

    def test_1_guide_without_phone(self):
        self.session.find(self.app, "label", "Please connect your Android device to this computer with a usb cable.")
        self.assertEqual(self.rows(), [])

    def test_2_phone_appears_with_its_name(self):
        self.plug("a", "Tavimo Phone A", "TAVA0001")
        row = self.row("Tavimo Phone A")
        self.assertIn("USB", row.name)
        self.assertIn("Click 'Start' to get Tavimo code", row.name)
        self.session.gone(self.app, "label", "Please connect your Android device to this computer with a usb cable.")

    def test_3_missing_server_file_refuses_start(self):
        hidden = self.server_file + ".away"
        os.rename(self.server_file, hidden)
        try:
            self.press("Tavimo Phone A", "Start")
            self.row_says("Tavimo Phone A", r'The capture server is missing\. Put the scrcpy 3\.0\.2 server file, '
                                            r'named "scrcpy-server", in the folder ' + re.escape(self.folder))
            self.button("Tavimo Phone A", "Start")
            self.assertNotIn("tcp:", self.forwards())
        finally:
            os.rename(hidden, self.server_file)

    def test_3a_audio_without_its_script(self):
        # The program's copy has no sndcpy script beside it: the row says so.
        self.press("Tavimo Phone A", "Start Audio")
        self.row_says("Tavimo Phone A", r"Audio needs the sndcpy script beside Tavimo")

    def test_4_start_copy_watch_stop(self):
        phone = self.phones["a"]
        code = self.start_stream("Tavimo Phone A", phone)
        self.press("Tavimo Phone A", "Copy")
        atspi.wait_until(lambda: clipboard() == code, what="the code on the clipboard")
        scid = self.scid(phone)

        viewer = Broadcaster(code)
        self.button("Tavimo Phone A", "Stop", timeout=30)
        viewer.wait_frames(30)
        self.assertTrue(server_processes(scid), "the capture server's adb process runs")
        self.press("Tavimo Phone A", "Stop")
        frames, errors = viewer.finish()
        self.assertGreaterEqual(frames, 30)
        self.assertEqual(errors, "")
        self.button("Tavimo Phone A", "Start")
        self.row_says("Tavimo Phone A", "Click 'Start' to get Tavimo code")
        atspi.wait_until(lambda: phone.serial not in self.forwards(), what="the forward to go")
        atspi.wait_until(lambda: not server_processes(scid), what="the capture server's adb process to end")

    def test_5_broadcaster_leaving_keeps_the_stream(self):
        # The relay outlives its broadcaster: the row keeps Stop, and the next broadcaster on
        # the same code gets the picture again.
        phone = self.phones["a"]
        code = self.start_stream("Tavimo Phone A", phone)
        frames, errors = Broadcaster(code, frames=30).finish()
        self.assertEqual((frames, errors), (30, ""))
        self.button("Tavimo Phone A", "Stop")
        frames, errors = Broadcaster(code, frames=30).finish()
        self.assertEqual((frames, errors), (30, ""))
        self.press("Tavimo Phone A", "Stop")
        self.button("Tavimo Phone A", "Start", timeout=30)
        atspi.wait_until(lambda: phone.serial not in self.forwards(), what="the forward to go")

    def test_6_server_exiting_at_once_is_reported(self):
        serial = self.phones["a"].serial
        adb("-s", serial, "shell", "rm", "/data/local/tmp/tavimo.jar")
        self.press("Tavimo Phone A", "Start")
        self.row_says("Tavimo Phone A", r"The capture server stopped on the phone: .*ClassNotFoundException")
        self.button("Tavimo Phone A", "Start")
        atspi.wait_until(lambda: serial not in self.forwards(), what="the forward to go")
        # The stop put a fresh run copy in place: the next start streams.
        code = self.start_stream("Tavimo Phone A", self.phones["a"])
        viewer = Broadcaster(code)
        self.button("Tavimo Phone A", "Stop", timeout=30)
        viewer.wait_frames(10)
        self.press("Tavimo Phone A", "Stop")
        frames, errors = viewer.finish()
        self.assertEqual(errors, "")

    def test_7_two_phones_stream_at_once(self):
        self.plug("b", "Tavimo Phone B", "TAVB0001")
        self.row("Tavimo Phone B")
        codes = [self.start_stream(name, self.phones[key]) for name, key in (("Tavimo Phone A", "a"),
                                                                                ("Tavimo Phone B", "b"))]
        self.assertNotEqual(codes[0], codes[1])
        viewers = [Broadcaster(code) for code in codes]
        for name in ("Tavimo Phone A", "Tavimo Phone B"):
            self.button(name, "Stop", timeout=30)
        for viewer in viewers:
            viewer.wait_frames(10)
        # Phone B leaving rebuilds the list: A's running stream stays shown with its code.
        self.phones.pop("b").unplug()
        atspi.wait_until(lambda: not [r for r in self.rows() if r.name.startswith("Tavimo Phone B")],
                         WITHIN_A_POLL, "row B to go")
        self.assertIn(codes[0], self.row("Tavimo Phone A").name)
        self.button("Tavimo Phone A", "Stop")
        self.press("Tavimo Phone A", "Stop")
        frames, errors = viewers[0].finish()
        self.assertEqual(errors, "")
        # B's viewer saw its phone go away mid-stream; what it decoded before was whole.
        viewers[1].finish()
        self.assertGreaterEqual(viewers[1].frames, 10)

    def test_8_unauthorized_phone_streams_once_allowed(self):
        phone = self.plug("c", "Tavimo Phone C", "TAVC0001", ["--unauthorized"])
        row = self.row(phone.serial)
        self.assertIn("Accept the prompt on the phone to allow USB debugging.", row.name)
        phone.allow_computer()
        self.row("Tavimo Phone C", 2 * WITHIN_A_POLL)
        code = self.start_stream("Tavimo Phone C", phone)
        frames, errors = Broadcaster(code, frames=10).finish()
        self.assertEqual((frames, errors), (10, ""))

    def test_9_switch_two_phones_to_wifi(self):
        # Both buttons are pressed before either phone's address is known: each switches.
        for name in ("Tavimo Phone A", "Tavimo Phone C"):
            self.press(name, "WiFi Connection")
        for key, name in (("a", "Tavimo Phone A"), ("c", "Tavimo Phone C")):
            wifi_row = atspi.wait_until(
                lambda: [r for r in self.rows() if r.name.startswith(name + ", WiFi")],
                3 * WITHIN_A_POLL, f"the Wi-Fi row of {name}")[0]
            self.assertTrue(self.session.items(wifi_row, "push button", "USB Connection"))
            self.assertIn(self.phones[key].wifi_serial, adb("devices"))

            # Qt Quick does not pass a disabled state on to AT-SPI; the button's description says it.
            def usb_switch():
                usb_row = [r for r in self.rows() if r.name.startswith(name + ", USB,")][0]
                return self.session.items(usb_row, "push button", "WiFi Connection")[0]
            atspi.wait_until(lambda: usb_switch().description == "Already connected over Wi-Fi",
                             what=f"the USB row's switch of {name} to be disabled")

    def test_zz_unplugged_phone_leaves_the_list(self):
        self.phones.pop("c").unplug()
        atspi.wait_until(lambda: not [r for r in self.rows() if r.name.startswith("Tavimo Phone C")],
                         WITHIN_A_POLL, "row C to go")


class WithoutAdb(unittest.TestCase):
    """No adb beside the program nor on the search path: the window says how to get it."""

    def test_guide_says_how_to_get_adb(self):
        folder = tempfile.mkdtemp(prefix="tavimo-e2e.")
        self.addCleanup(shutil.rmtree, folder, True)
        shutil.copy(os.path.join(BUILD, "tavimo"), folder)
        shutil.copy(os.path.join(BUILD, "Config.ini"), folder)
        session = atspi.Session()
        self.addCleanup(session.close)
        session.start()
        env = dict(os.environ, LANG="en_US.UTF-8", LC_ALL="en_US.UTF-8", PATH=folder)
        env.pop("QT_QPA_PLATFORM", None)
        session.launch([os.path.join(folder, "tavimo")], env=env, cwd=folder)
        app = session.find_app("Tavimo", timeout=30)
        session.find(app, "label", "adb was not found. Put the adb program beside Tavimo, or install it "
                                   "(on Debian: sudo apt install adb), then restart Tavimo.", timeout=WITHIN_A_POLL)


def log_lines():
    path = os.path.join(os.environ["HOME"], ".local", "share", "Orvale", "Tavimo", "Tavimo.log")
    try:
        with open(path, encoding="utf-8", errors="replace") as log:
            return log.readlines()
    except FileNotFoundError:
        return []


def server_processes(scid):
    """Ids of running adb processes that carry the capture server of that socket id."""
    found = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                args = f.read().split(b"\0")
        except OSError:
            continue
        if args and os.path.basename(args[0]) == b"adb" and f"scid={scid}".encode() in args:
            found.append(int(pid))
    return found


if __name__ == "__main__":
    unittest.main(verbosity=2, failfast=True)
