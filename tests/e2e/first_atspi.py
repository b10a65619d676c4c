#!/usr/bin/python3
"""A first-time user's paths through the real program: adb that fails, phones in the states
adb lists before they can stream, sound that starts late, the update check, a second start
and the keyboard. The real program under a virtual display, driven over AT-SPI; simulated
phones behind the real adb on a private server port.

Runs under tests/support/isolated.sh and xvfb-run (see tests/e2e/CMakeLists.txt); the case
to run is the first argument (one program run per CTest entry).
"""

import ctypes
import hashlib
import http.server
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import unittest

sys.path.insert(0, os.path.join(os.environ["TAVIMO_SOURCE_DIR"], "tests", "support"))
sys.path.insert(0, os.path.join(os.environ["TAVIMO_SOURCE_DIR"], "tools"))
import atspi  # noqa: E402
import screenshots  # noqa: E402
from devicetest import BUILD, CODE, DATA, WITHIN_A_POLL, Phone, adb, free_port, log_lines  # noqa: E402,F401


# With TAVIMO_SHOTS set to a folder, the cases that show something worth looking at save
# pictures of the window there (name-<language>.png).
SHOTS = os.environ.get("TAVIMO_SHOTS", "")
# The language the program shows: TAVIMO_LANGUAGE "zh" for Chinese, else English.
LANGUAGE = os.environ.get("TAVIMO_LANGUAGE", "en")
# What adb 1.0.41 lists for a USB phone this user may not open; a simulated phone over TCP
# cannot be in that state, so a wrapper adb beside the program adds the line.
NO_PERMISSIONS = ("no permissions (missing udev rules? user is in the plugdev group); "
                  "see [http://developer.android.com/tools/device.html]")


class Program:
    """The program run from a temporary folder of its own, as a user starts it."""

    def __init__(self, test, extra_files=None, env=None, lang="en_US.UTF-8"):
        if LANGUAGE == "zh":
            os.makedirs(DATA, exist_ok=True)
            with open(os.path.join(DATA, "Config.ini"), "w", encoding="utf-8") as ini:
                ini.write("[default]\nlanguage=ChineseSimp\n")
        self.folder = tempfile.mkdtemp(prefix="tavimo-e2e.")
        test.addCleanup(shutil.rmtree, self.folder, True)
        shutil.copy(os.path.join(BUILD, "tavimo"), self.folder)
        shutil.copy(os.path.join(BUILD, "Config.ini"), self.folder)
        for name, (text, mode) in (extra_files or {}).items():
            path = os.path.join(self.folder, name)
            with open(path, "w") as f:
                f.write(text)
            os.chmod(path, mode)
        self.session = atspi.Session()
        test.addCleanup(self.session.close)
        self.session.start()
        self.env = dict(os.environ, LANG=lang, LC_ALL=lang, **(env or {}))
        self.env.pop("QT_QPA_PLATFORM", None)
        self.process = self.session.launch([os.path.join(self.folder, "tavimo")], env=self.env, cwd=self.folder)
        self.app = self.session.find_app("Tavimo", timeout=30)

    def label(self, text, timeout=WITHIN_A_POLL):
        return self.session.find(self.app, "label", text, timeout)

    def set_update_address(self, url):
        with open(os.path.join(self.folder, "Config.ini"), "w") as ini:
            ini.write(f"[default]\nversion=2.2.4\nupdateVersionUrl={url}\n")

    def rows(self):
        # Rows scrolled out of the list's view count too.
        return self.session.items(self.app, "list item", showing_only=False)

    def row(self, start, timeout=WITHIN_A_POLL):
        """The row whose spoken name begins with `start`."""
        def look():
            hits = [r for r in self.rows() if r.name.startswith(start)]
            return hits[0] if hits else None
        try:
            return atspi.wait_until(look, timeout, f"row {start!r}")
        except TimeoutError as error:
            raise TimeoutError(f"{error}; rows: {[r.name for r in self.rows()]}") from None

    def shot(self, name):
        if not SHOTS:
            return
        atspi.wait_until(lambda: atspi.top_level_windows("Tavimo"), what="the window")
        time.sleep(0.6)  # the page's fade
        os.makedirs(SHOTS, exist_ok=True)
        screenshots.grab(os.environ["DISPLAY"], screenshots.union(screenshots.mapped_windows()),
                         os.path.join(SHOTS, f"{name}-{LANGUAGE}.png"))


def serve(test, body):
    """A web server on a free port that answers every GET with `body`; its port. It ends with
    the test."""
    class Answer(http.server.BaseHTTPRequestHandler):
        def do_GET(self):
            self.send_response(200)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def log_message(self, *args):
            pass

    server = http.server.HTTPServer(("127.0.0.1", 0), Answer)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    test.addCleanup(server.server_close)
    test.addCleanup(server.shutdown)
    return server.server_port


def with_adb_server(test):
    """A private adb server for the test, killed afterwards."""
    os.environ["ANDROID_ADB_SERVER_PORT"] = str(free_port())
    adb("start-server")
    test.addCleanup(adb, "kill-server", check=False)


class AdbFails(unittest.TestCase):
    """adb is there but cannot list the phones (its server does not start): the window says
    so with the line of adb's output that names the cause, and the polls go on."""

    def test_guide_says_adb_error(self):
        # What adb 29 prints when its server's port is taken by another program.
        failing = "#!/bin/sh\necho \"$@\" >> \"$(dirname \"$0\")/runs\"\ncat >&2 <<'EOF'\n" \
                  "* daemon not running; starting now at tcp:5037\nADB server didn't ACK\n" \
                  "Full server startup log: /tmp/adb.0.log\nServer had pid: 20202\n" \
                  "--- adb starting (pid 20202) ---\n" \
                  "adb I 12-15 18:23:56 20202 20202 main.cpp:60] Android Debug Bridge version 1.0.41\n" \
                  "adb F 12-15 18:23:56 20202 20202 main.cpp:144] could not install *smartsocket* listener: " \
                  "Address already in use\n\n* failed to start daemon\n" \
                  "adb: failed to check server version: cannot connect to daemon\nEOF\nexit 1\n"
        program = Program(self, {"adb": (failing, 0o755)})
        program.label("adb could not list the phones: could not install *smartsocket* listener: "
                      "Address already in use. Tavimo keeps trying.")
        runs = os.path.join(program.folder, "runs")
        count = len(open(runs).read().split("\n"))
        atspi.wait_until(lambda: len(open(runs).read().split("\n")) > count, WITHIN_A_POLL, "the next poll")
        self.assertIsNone(program.process.poll())


class NotReady(unittest.TestCase):
    """Phones adb lists but that cannot stream yet get rows saying what to do."""

    def test_rows_say_what_to_do(self):
        with_adb_server(self)
        wrapper = ("#!/bin/sh\nif [ \"$1\" = devices ]; then\n  adb_out=$(/usr/bin/adb devices) || exit $?\n"
                   "  printf '%s\\n0123456789ABCDEF\\t%s\\n' \"$adb_out\" " + f"'{NO_PERMISSIONS}'\n"
                   "  exit 0\nfi\nexec /usr/bin/adb \"$@\"\n")
        program = Program(self, {"adb": (wrapper, 0o755)})
        if LANGUAGE == "zh":
            no_permissions = "这台电脑无权通过 USB 打开这部手机"
        else:
            no_permissions = ("This computer may not open the phone over USB (no udev rule for it). Install the "
                              "package android-sdk-platform-tools-common (sudo apt install "
                              "android-sdk-platform-tools-common) or add a udev rule for the phone, then unplug it "
                              "and plug it in again.")
        row = program.row("0123456789ABCDEF")
        self.assertIn(no_permissions, row.name)
        program.shot("device-no-permissions")
        if LANGUAGE == "zh":
            return
        offline = Phone("Tavimo Offline", "TAVOFF01", ["--state", "offline"])
        self.addCleanup(offline.unplug)
        recovery = Phone("Tavimo Recovery", "TAVREC01", ["--state", "recovery"])
        self.addCleanup(recovery.unplug)
        self.assertIn("The phone is offline: adb cannot talk to it.", program.row(offline.serial).name)
        self.assertIn("The phone is in recovery mode. Streaming needs the phone started normally with USB "
                      "debugging on.", program.row(recovery.serial).name)


class UpdateCheck(unittest.TestCase):
    """A check from the menu that cannot be made says why; it never claims the version is the
    latest."""

    def check(self, program, message):
        program.session.press(program.session.find(program.app, "push button", "Menu"))
        program.session.press(program.session.find(program.app, "push button", "Check for Updates"))
        program.label(message, timeout=atspi.DEFAULT_TIMEOUT)
        self.assertFalse(program.session.items(program.app, "label", "You are using the latest version: V2.2.4"))
        program.session.press(program.session.find(program.app, "push button", "OK"))
        program.session.gone(program.app, "label", message)

    def test_messages(self):
        program = Program(self)
        self.check(program, "No update address is set")

        program.set_update_address(f"http://127.0.0.1:{free_port()}/update.json")
        self.check(program, "Could not reach the update server: Connection refused")

        garbled = serve(self, b"<html>maintenance</html>")
        program.set_update_address(f"http://127.0.0.1:{garbled}/update.json")
        self.check(program, "The update server's reply could not be read.")


class SoundStartsLate(unittest.TestCase):
    """The phone's audio app opens its socket a while after it is started: the row says the
    sound is starting, then that this phone plays, and no failure is told. When the app then
    ends on the phone, the row stops saying it plays and says the sound stopped."""

    def test_row_shows_sound_starting_then_playing_then_stopped(self):
        with_adb_server(self)
        phone = Phone("Tavimo Sound", "TAVSND01", ["--sound-delay", "2500"])
        self.addCleanup(phone.unplug)
        with open(os.path.join(BUILD, "sndcpy")) as f:
            script = f.read()
        # No sound server: the bytes are read and dropped, which is all the row needs.
        program = Program(self, {"sndcpy": (script, 0o755), "sndcpy.apk": ("stand-in app\n", 0o644)},
                          env={"PULSE_SERVER": "unix:/nonexistent/tavimo-no-pulse"})
        row = program.row("Tavimo Sound")
        program.session.press(program.session.items(row, "push button", "Start Audio")[0])
        atspi.wait_until(lambda: "Sound is starting…" in program.row("Tavimo Sound").name, 20,
                         "the row to say the sound is starting")
        atspi.wait_until(lambda: "Playing this phone's sound" in program.row("Tavimo Sound").name, 30,
                         "the row to say the phone plays")
        self.assertTrue(any("sndcpy serves its socket" in n for n in phone.notes))
        self.assertNotIn("No sound came from the phone", program.row("Tavimo Sound").name)
        log = "".join(log_lines())
        self.assertIn("AudioOutput::sound came from the phone, attempt", log)

        # The audio app ends on the phone.
        adb("-s", phone.serial, "shell", "am", "force-stop", "com.rom1v.sndcpy")
        atspi.wait_until(lambda: "Playing this phone's sound" not in program.row("Tavimo Sound").name, 20,
                         "the row to stop saying the phone plays")
        stopped = "The phone's sound stopped"
        atspi.wait_until(lambda: stopped in program.row("Tavimo Sound").name, 10, "the row to say the sound stopped")
        self.assertNotIn("Sound is starting", program.row("Tavimo Sound").name)
        self.assertIn("AudioOutput::audio stream ended", "".join(log_lines()))


class CoveringWindow:
    """A plain X window mapped over everything, as another program's window would be."""

    def __init__(self):
        self.xlib = ctypes.CDLL("libX11.so.6")
        self.xlib.XOpenDisplay.restype = ctypes.c_void_p
        self.xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.xlib.XDefaultRootWindow.restype = ctypes.c_ulong
        self.xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.xlib.XCreateSimpleWindow.restype = ctypes.c_ulong
        self.xlib.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + [ctypes.c_int] * 2 + \
            [ctypes.c_uint] * 3 + [ctypes.c_ulong] * 2
        for call in ("XMapRaised", "XDestroyWindow"):
            getattr(self.xlib, call).argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.xlib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.display = self.xlib.XOpenDisplay(None)
        root = self.xlib.XDefaultRootWindow(self.display)
        self.window = self.xlib.XCreateSimpleWindow(self.display, root, 0, 0, 1000, 800, 0, 0, 0)
        self.xlib.XMapRaised(self.display, self.window)
        self.xlib.XSync(self.display, 0)

    def close(self):
        self.xlib.XDestroyWindow(self.display, self.window)
        self.xlib.XCloseDisplay(self.display)


def stacking():
    """Ids of the root's children, bottom first (xwininfo lists the top first)."""
    children = subprocess.run(["xwininfo", "-root", "-children"], capture_output=True, text=True).stdout
    return [int(w, 16) for w in re.findall(r"^\s+(0x[0-9a-f]+) ", children, re.MULTILINE)][::-1]


class SecondStart(unittest.TestCase):
    """A second start brings the running window to the front and exits."""

    def test_second_start_raises_the_window(self):
        program = Program(self)
        window = atspi.wait_until(lambda: atspi.top_level_windows("Tavimo"), what="the window")[0][0]
        cover = CoveringWindow()
        self.addCleanup(cover.close)
        atspi.wait_until(lambda: stacking().index(cover.window) > stacking().index(window), what="the cover on top")

        second = subprocess.run([os.path.join(program.folder, "tavimo")], env=program.env, capture_output=True,
                                text=True, timeout=30)
        self.assertEqual(second.returncode, 0)
        self.assertIn("Tavimo is running already: asked it to come to the front", second.stderr)
        atspi.wait_until(lambda: stacking().index(window) > stacking().index(cover.window), 10,
                         "the window above the cover")
        atspi.wait_until(lambda: any("Second start: bringing the window to the front" in line
                                     for line in log_lines()), 10, "the log line")
        self.assertIsNone(program.process.poll())
        # The log is still the running copy's: the second start did not empty it.
        self.assertTrue(any("Loading Language" in line for line in log_lines()))


class WifiSwitch(unittest.TestCase):
    """One press of "WiFi Connection" is enough: the connect refused while the phone's adb
    restarts is tried again, and the row says so meanwhile, once, until it is connected."""

    def test_one_press_switches(self):
        with_adb_server(self)
        phone = Phone("Tavimo Wifi", "TAVWIF01", ["--wifi-restart", "3000"])
        self.addCleanup(phone.unplug)
        program = Program(self)
        session = program.session
        session.press(session.items(program.row("Tavimo Wifi"), "push button", "WiFi Connection")[0])
        atspi.wait_until(lambda: "Waiting for the phone's adb to restart on Wi-Fi, then connecting again…"
                         in program.row("Tavimo Wifi, USB").name, 20, "the row to say it waits")
        atspi.wait_until(lambda: [r for r in program.rows() if r.name.startswith("Tavimo Wifi, WiFi")], 30,
                         "the Wi-Fi row")
        self.assertIn(phone.wifi_serial, adb("devices"))
        self.assertNotIn("Could not connect to the phone over Wi-Fi", program.row("Tavimo Wifi, USB").name)
        # Connected: the wait is over, and however many tries it took it was told once.
        atspi.wait_until(lambda: "Waiting for the phone's adb" not in program.row("Tavimo Wifi, USB").name, 10,
                         "the row to stop saying it waits")
        log = log_lines()
        self.assertGreater(sum("Wi-Fi connect refused" in line for line in log), 1, "the connect was tried again")
        self.assertEqual(sum("Tell the user: WIFI_WAITING" in line for line in log), 1)


class KeyboardUser:
    """Keys go to the real window with xdotool; AT-SPI says which control has the focus."""

    def focused(self, program):
        """Names of the focused controls, one per window (each window keeps its own)."""
        states = program.session._pyatspi
        return [i.name for i in program.session.items(program.app) if i.getState().contains(states.STATE_FOCUSED)]

    @staticmethod
    def topmost_window():
        """The highest viewable top-level window: the menu or dialog when one is open."""
        for window in reversed(stacking()):
            info = subprocess.run(["xwininfo", "-id", hex(window)], capture_output=True, text=True).stdout
            size = re.search(r"Width:\s+(\d+).*?Height:\s+(\d+)", info, re.S)
            if "IsViewable" in info and size and int(size.group(1)) > 1 and int(size.group(2)) > 1:
                return window
        raise RuntimeError("no window")

    def key(self, name):
        """Presses and releases `name` as a keyboard does: the topmost window takes the focus,
        and both events go through the X server's input path (XTEST) to the window that has
        the focus then. (With `key --window`, xdotool sends the release as a synthetic event
        when the press moved the focus, as Enter on a menu entry does; the server then keeps
        the key down and drops that key's next press.)"""
        target = self.topmost_window()
        subprocess.run(["xdotool", "windowfocus", "--sync", str(target), "key", name], check=True, timeout=30)

    # The focus ring's border colour (theme group focus_ring); it lies 1 to 3 px outside the control.
    RING = (0x26, 0x78, 0xFF)

    def ring_pixels(self, control):
        """How many pixels of the focus ring's colour the screen shows in a band 5 px wide
        around `control` (the control itself, which may be blue, is left out)."""
        box = control.queryComponent().getExtents(0)
        pad = 5
        x, y, w, h = box.x - pad, box.y - pad, box.width + 2 * pad, box.height + 2 * pad
        raw = subprocess.run(["ffmpeg", "-v", "error", "-f", "x11grab", "-video_size", f"{w}x{h}", "-i",
                              f"{os.environ['DISPLAY']}+{max(x, 0)},{max(y, 0)}", "-frames:v", "1", "-f", "rawvideo",
                              "-pix_fmt", "rgb24", "-"], capture_output=True, check=True, timeout=30).stdout
        count = 0
        for row in range(h):
            for col in range(w):
                if pad <= row < h - pad and pad <= col < w - pad:
                    continue
                pixel = raw[3 * (row * w + col):3 * (row * w + col) + 3]
                if all(abs(a - b) <= 48 for a, b in zip(pixel, self.RING)):
                    count += 1
        return count

    def tab_to(self, program, name, most=12):
        for _ in range(most):
            self.key("Tab")
            try:
                if name in atspi.wait_until(lambda: self.focused(program), 2, "a focused control"):
                    return
            except TimeoutError:
                pass
        windows = [(hex(w[0]), w[1], w[2]) for w in atspi.top_level_windows("Tavimo")]
        self.fail(f"Tab never reached {name!r}; last focused: {self.focused(program)!r}; keys went to "
                  f"{hex(self.topmost_window())}; windows titled Tavimo: {windows}")

    def walk(self, program, until, key="Tab", most=30):
        """Presses key until `until` has the focus; returns the names that got it, in turn
        (the innermost control newly focused)."""
        seen = []
        before = self.focused(program)
        for _ in range(most):
            self.key(key)
            now = atspi.wait_until(lambda: (lambda f: f if f != before else None)(self.focused(program)), 5,
                                   f"the focus to move on from {seen[-1:]!r}")
            seen.append(([n for n in now if n not in before] or now)[-1])
            before = now
            if seen[-1] == until:
                return seen
        self.fail(f"{key} never reached {until!r}; focused in turn: {seen!r}")

    def open_from_menu(self, program, entry):
        atspi.wait_until(lambda: atspi.top_level_windows("Tavimo"), what="the window")
        self.tab_to(program, "Menu")
        self.key("space")
        program.session.find(program.app, "push button", entry)
        self.tab_to(program, entry)
        self.key("Return")


class Keyboard(KeyboardUser, unittest.TestCase):
    """Without a mouse: Tab reaches the controls, Space and Enter press them, Escape closes a
    dialog."""

    def test_tab_space_enter_escape(self):
        # A stand-in for the desktop's opener notes the address the program asks it to open.
        opener = tempfile.mkdtemp(prefix="tavimo-opener.")
        self.addCleanup(shutil.rmtree, opener, True)
        opened = os.path.join(opener, "opened")
        with open(os.path.join(opener, "xdg-open"), "w") as script:
            script.write(f'#!/bin/sh\nprintf "%s" "$1" > "{opened}"\n')
        os.chmod(os.path.join(opener, "xdg-open"), 0o755)
        program = Program(self, env={"PATH": opener + os.pathsep + os.environ["PATH"]})
        self.open_from_menu(program, "Check for Updates")
        program.label("No update address is set", timeout=atspi.DEFAULT_TIMEOUT)
        # The dialog's own window takes the keys: Tab reaches its button, which shows the ring
        # (around the button with the focus only, the whole way round).
        ok = program.session.find(program.app, "push button", "OK")
        box = ok.queryComponent().getExtents(0)
        before = self.ring_pixels(ok)
        self.tab_to(program, "OK")
        atspi.wait_until(lambda: self.ring_pixels(ok) >= 2 * (box.width + box.height), what="the focus ring around OK")
        self.assertLess(before, box.width, "a ring before the button had the focus")
        program.shot("keyboard-dialog-ring")
        self.key("Escape")
        program.session.gone(program.app, "label", "No update address is set")

        # Enter presses the update dialog's button: "Update" opens the new release's page,
        # which closing the dialog would not.
        release = "https://orvale.com/tavimo/9.0.0"
        port = serve(self, json.dumps({"version": "9.0.0", "url": release}).encode())
        program.set_update_address(f"http://127.0.0.1:{port}/update.json")
        self.open_from_menu(program, "Check for Updates")
        program.session.find(program.app, "push button", "Update", atspi.DEFAULT_TIMEOUT)
        self.tab_to(program, "Update")
        self.key("Return")

        def opened_address():
            try:
                with open(opened) as note:
                    return note.read()
            except FileNotFoundError:
                return ""
        atspi.wait_until(lambda: opened_address() == release, what="the release's page to be opened")
        program.session.gone(program.app, "push button", "Update")

        # Enter on the about dialog's link opens the web page.
        self.open_from_menu(program, "About")
        self.tab_to(program, "https://orvale.com/tavimo")
        self.key("Return")
        atspi.wait_until(lambda: opened_address() == "https://orvale.com/tavimo", what="the web page to be opened")
        self.key("Escape")
        program.session.gone(program.app, "push button", "https://orvale.com/tavimo")


class KeyboardMenu(KeyboardUser, unittest.TestCase):
    """The main menu without a mouse: it takes the focus when it opens, Escape closes it."""

    def test_menu_takes_the_focus_and_escape_closes_it(self):
        program = Program(self)
        atspi.wait_until(lambda: atspi.top_level_windows("Tavimo"), what="the window")
        self.tab_to(program, "Menu")
        self.key("space")
        # No Tab needed: the menu's first entry has the focus as soon as the menu shows.
        atspi.wait_until(lambda: "Settings" in self.focused(program), 10, "the menu's first entry focused")
        self.key("Escape")
        program.session.gone(program.app, "push button", "Settings")
        # The keys are the window's again: Tab walks its controls.
        self.tab_to(program, "Menu")


class KeyboardRows(KeyboardUser, unittest.TestCase):
    """A phone's row without a mouse: Tab reaches its controls in reading order (the Source
    choice before Start), Space on Start starts the stream, and the streaming row's Copy and
    Add to OBS come before Stop."""

    def test_row_buttons_in_reading_order(self):
        with_adb_server(self)
        phone = Phone("Tavimo Keys", "TAVKEY01")
        self.addCleanup(phone.unplug)
        program = Program(self, {"scrcpy-server": ("stand-in for the capture server\n", 0o644)})
        program.row("Tavimo Keys")
        idle = ["Start", "WiFi Connection", "Install Audio", "Start Audio", "Stop Audio"]
        seen = self.walk(program, "Stop Audio")
        self.assertEqual(seen[-len(idle):], idle, f"focused in turn: {seen!r}")
        self.assertNotIn("Start", seen[:-len(idle)])
        # What Start starts is chosen just before it.
        self.assertEqual(seen[-len(idle) - 1], "Source", f"focused in turn: {seen!r}")

        self.assertEqual(self.walk(program, "Start", "shift+Tab"), idle[-2::-1])
        program.shot("keyboard-row-ring")
        self.key("space")
        atspi.wait_until(lambda: CODE.search(program.row("Tavimo Keys").name), 30, "the row's code")
        atspi.wait_until(lambda: "Stop" in self.focused(program), 10, "Stop, focused where Start was")
        # Backwards from Stop: the left column's buttons, bottom up (and the notice, when cut).
        back = self.walk(program, "Copy", "shift+Tab")
        buttons = [n for n in back if n in ("Add to OBS", "Copy")]
        self.assertEqual(buttons, ["Add to OBS", "Copy"], f"focused in turn: {back!r}")
        row_names = {i.name for i in program.session.items(program.row("Tavimo Keys"))}
        self.assertTrue(set(back) <= row_names, f"{back!r} left the row ({sorted(row_names)!r})")
        self.walk(program, "Stop")
        self.key("Return")
        atspi.wait_until(lambda: "Start" in self.focused(program), 20, "the stream to stop on Enter")


class KeyboardLongList(KeyboardUser, unittest.TestCase):
    """More phones than the list shows: Tab and Shift+Tab through every row's controls scroll
    the list so that the row with the focus shows whole."""

    def test_focus_brings_its_row_into_view(self):
        # Three rows of 100 px are more than the list's 260 px show.
        with_adb_server(self)
        names = ["Tavimo Keys A", "Tavimo Keys B", "Tavimo Keys C"]
        for n, name in enumerate(names):
            phone = Phone(name, f"TAVKEY2{n}")
            self.addCleanup(phone.unplug)
        program = Program(self, {"scrcpy-server": ("stand-in for the capture server\n", 0o644)})
        for name in names:
            program.row(name)
        session = program.session
        desktop = session._pyatspi.DESKTOP_COORDS
        focused_state = session._pyatspi.STATE_FOCUSED
        view = session.find(program.app, "list", "Device List").queryComponent().getExtents(desktop)

        def focus_in_list():
            """(row, name) of the focused control when the focus is in the list, else None."""
            for row in program.rows():
                for item in session.items(row, showing_only=False):
                    if item.getState().contains(focused_state):
                        return row, item.name
            return None

        def row_in_view(row):
            box = row.queryComponent().getExtents(desktop)
            return view.y <= box.y and box.y + box.height <= view.y + view.height

        # The rows in the list's order (the order adb lists the phones in).
        order = [next(n for n in names if r.name.startswith(n)) for r in program.rows()]
        self.assertEqual(sorted(order), names)
        # From the menu button forwards to the last row's last control, then back to the first
        # row's first.
        self.tab_to(program, "Menu")
        for key, last, control in (("Tab", order[-1], "Stop Audio"), ("shift+Tab", order[0], "Source")):
            with self.subTest(key=key):
                rows_met = []
                where = focus_in_list()
                for _ in range(40):
                    before = (where[0].name, where[1]) if where else None
                    self.key(key)
                    where = atspi.wait_until(
                        lambda: (lambda w: w if w and (w[0].name, w[1]) != before else None)(focus_in_list()), 5,
                        "the focus to move to the next control in the list")
                    row, name = where
                    phone = next(n for n in names if row.name.startswith(n))
                    if phone not in rows_met:
                        rows_met.append(phone)
                    atspi.wait_until(lambda: row_in_view(row), 5, f"row {phone!r}, which has the focus, in view")
                    if phone == last and name == control:
                        break
                self.assertEqual(rows_met, order if key == "Tab" else order[::-1])


class KeyboardSettings(KeyboardUser, unittest.TestCase):
    """The settings dialog without a mouse: it opens from the menu with Enter, Tab walks its
    controls in reading order, Enter opens a drop-down's list and takes the marked entry,
    Space opens it too, Escape closes the list first, then the dialog; Enter presses Test
    connection and Save, and what was saved is there when the dialog opens again."""

    ORDER = ["Resolution:", "Bit Rate:", "Max FPS", "Resume streams automatically",
             "Phone sound in the stream (Android 11 and later)", "OBS address", "OBS port", "OBS password",
             "Test connection", "Cancel", "Save"]
    RESOLUTIONS = ["320P", "480P", "640P", "720P", "1080P", "original"]
    RESUME = "Resume streams automatically"

    def resolution(self, program):
        return program.session.find(program.app, "combo box", "Resolution:").description

    def resuming(self, program):
        box = program.session.find(program.app, "check box", self.RESUME)
        return box.getState().contains(program.session._pyatspi.STATE_CHECKED)

    def test_walk_and_choose(self):
        program = Program(self)
        session, app = program.session, program.app
        # Enter on the menu entry: its release reaches the dialog, as a keyboard's does.
        self.open_from_menu(program, "Settings")
        session.find(app, "push button", "Save")
        self.assertEqual(self.walk(program, "Save"), self.ORDER)
        # Round again: the focus stays in the dialog.
        self.assertEqual(self.walk(program, "Resolution:"), ["Resolution:"])
        program.shot("keyboard-settings-ring")

        # Enter opens the list, an arrow marks the next entry, Enter takes it.
        old = self.resolution(program)
        step, new = ("Up", self.RESOLUTIONS[-2]) if old == self.RESOLUTIONS[-1] else \
            ("Down", self.RESOLUTIONS[self.RESOLUTIONS.index(old) + 1])
        self.key("Return")
        session.find(app, "list item", new)
        self.key(step)
        self.key("Return")
        atspi.wait_until(lambda: self.resolution(program) == new, 10, f"the resolution to become {new}")
        session.gone(app, "list item", old)

        # Space opens it too; Escape closes the open list only, and the field keeps the focus.
        self.key("space")
        session.find(app, "list item", old)
        self.key("Escape")
        session.gone(app, "list item", old)
        self.assertIn("Resolution:", self.focused(program))
        self.assertEqual(self.resolution(program), new)
        session.find(app, "push button", "Save", timeout=1)

        # Space toggles the check box.
        self.walk(program, self.RESUME)
        resuming = self.resuming(program)
        self.key("space")
        atspi.wait_until(lambda: self.resuming(program) != resuming, 10, "the box to toggle")

        # Enter presses Test connection: the dialog answers (no OBS runs here; every answer
        # names OBS).
        self.walk(program, "Test connection")
        before = {label.name for label in session.items(app, "label")}
        self.key("Return")
        atspi.wait_until(lambda: [label for label in session.items(app, "label")
                                  if label.name not in before and "OBS" in label.name], 30,
                         "the answer to Test connection")

        # Enter presses Save: the dialog closes, and opened again it shows what was saved.
        self.walk(program, "Save")
        self.key("Return")
        session.gone(app, "push button", "Save")
        self.open_from_menu(program, "Settings")
        atspi.wait_until(lambda: self.resolution(program) == new, 10, f"the saved resolution {new}")
        self.assertEqual(self.resuming(program), not resuming)

        self.key("Escape")
        session.gone(app, "push button", "Save")


def clipboard():
    return subprocess.run(["xclip", "-o", "-selection", "clipboard"], capture_output=True, text=True,
                          timeout=10).stdout


class ServerFileAndNotices(unittest.TestCase):
    """Without the capture-server file: the row's notice opens in full and can be copied, the
    file is chosen into the user's data folder (no root), the stand-in is used with a warning
    and the log names file and checksum; a language switch re-words the row."""

    def test_missing_file_chosen_then_warned(self):
        with_adb_server(self)
        phone = Phone("Tavimo Server", "TAVSRV01")
        self.addCleanup(phone.unplug)
        program = Program(self)
        session, app = program.session, program.app
        row = program.row("Tavimo Server")
        session.press(session.items(row, "push button", "开始" if LANGUAGE == "zh" else "Start")[0])
        if LANGUAGE == "zh":
            missing = "缺少采集服务"
        else:
            missing = (f'The capture server is missing. Put the scrcpy 3.0.2 server file, named "scrcpy-server", '
                       f'in the folder {program.folder} or {DATA} and press Start again.')
        atspi.wait_until(lambda: missing in program.row("Tavimo Server").name, what="the missing-file notice")
        # The notice is cut in the row; pressed, it opens whole and can be copied.
        notice = atspi.wait_until(lambda: [b for b in session.items(program.row("Tavimo Server"), "push button")
                                           if b.name.startswith(missing[:12])], what="the notice to press")[0]
        session.press(notice)
        whole = atspi.wait_until(lambda: [t for t in session.items(app, "label") if DATA in t.name], what="the whole notice")
        program.shot("long-notice")
        session.press(session.find(app, "push button", "Copy" if LANGUAGE != "zh" else "复制"))
        atspi.wait_until(lambda: DATA in clipboard(), what="the notice on the clipboard")
        self.assertIn(program.folder, clipboard())
        session.press(session.find(app, "push button", "Close" if LANGUAGE != "zh" else "关闭"))
        session.gone(app, "label", whole[0].name)
        if LANGUAGE == "zh":
            # The file dialog speaks the interface's language, Qt's own texts too.
            session.press(session.items(program.row("Tavimo Server"), "push button", "选择文件…")[0])
            dialog = session.find(app, "dialog", "选择采集服务文件")
            session.find(dialog, "combo box", "scrcpy 服务文件 (scrcpy-server*)")
            session.find(dialog, "label", "文件名称(N)：")
            program.shot("file-dialog")
            session.press(session.find(dialog, "push button", "取消"))
            session.gone(app, "dialog", "选择采集服务文件")
            return

        # A switch of language re-words the idle row's placeholder and its notice, and back.
        def switch_language(entry):
            session.press(session.find(app, "push button", "Menu" if entry == "English" else "菜单"))
            session.press(session.find(app, "push button", entry))
        switch_language("English")
        atspi.wait_until(lambda: "点击“开始”获取 Tavimo 码" in program.row("Tavimo Server").name, 20,
                         "the placeholder in Chinese")
        self.assertIn("缺少采集服务", program.row("Tavimo Server").name)
        self.assertNotIn("Click 'Start'", program.row("Tavimo Server").name)
        switch_language("简体中文")
        atspi.wait_until(lambda: "Click 'Start' to get Tavimo code" in program.row("Tavimo Server").name, 20,
                         "the placeholder in English")
        self.assertIn(missing, program.row("Tavimo Server").name)

        # Choose file…: the desktop's file dialog (Qt's own here), in the user's Downloads.
        downloads = os.path.join(os.environ["HOME"], "Downloads")
        os.makedirs(downloads, exist_ok=True)
        chosen = os.path.join(downloads, "downloaded-server.jar")
        with open(chosen, "w") as f:
            f.write("stand-in for the capture server; the simulated phone accepts any file\n")
        with open(os.path.join(downloads, "scrcpy-server-v3.0.2"), "w") as f:
            f.write("another file, listed but not chosen\n")
        title = "Choose the capture server file"

        def open_dialog():
            session.press(session.items(program.row("Tavimo Server"), "push button", "Choose file…")[0])
            return session.find(app, "dialog", title)

        # Cancelled, nothing is copied and the row still offers the choice.
        dialog = open_dialog()
        session.press(session.find(dialog, "push button", "Cancel"))
        session.gone(app, "dialog", title)
        self.assertFalse(os.path.exists(os.path.join(DATA, "scrcpy-server")))
        self.assertEqual(len(session.items(program.row("Tavimo Server"), "push button", "Choose file…")), 1)

        dialog = open_dialog()
        # It opens in Downloads and shows files named like the server (the release's download
        # is named so), not others, until told to show all.
        atspi.wait_until(lambda: any(downloads in session.text(t) for t in session.items(dialog, "combo box")),
                         what="the dialog's folder: Downloads")
        atspi.wait_until(lambda: session.items(dialog, None, "scrcpy-server-v3.0.2"), what="the release's file listed")
        self.assertEqual(session.items(dialog, None, "downloaded-server.jar"), [])
        program.shot("file-dialog")
        # The stand-in is not named like the server: the user shows all files (Tab to the type
        # box, Down picks its next entry), then the file's path goes into the name field, and
        # Open copies it.
        focused = session._pyatspi.STATE_FOCUSED
        window = atspi.top_level_windows(title)[0][0]
        subprocess.run(["xdotool", "windowfocus", str(window)], check=True)
        atspi.wait_until(lambda: session.items(dialog, "text", "File name:")[0].getState().contains(focused),
                         what="the name field focused first")

        def focus_holder():
            held = [(i.getRoleName(), i.name) for i in session.items(dialog) if i.getState().contains(focused)]
            return held[0] if held else None
        for _ in range(15):
            holder = focus_holder()
            if holder == ("combo box", "scrcpy server file (scrcpy-server*)"):
                break
            subprocess.run(["xdotool", "key", "Tab"], check=True)
            atspi.wait_until(lambda: focus_holder() not in (None, holder), what=f"Tab to leave {holder}")
        subprocess.run(["xdotool", "key", "Down"], check=True)
        session.find(dialog, "combo box", "All files (*)")
        atspi.wait_until(lambda: session.items(dialog, None, "downloaded-server.jar"), what="all files listed")
        name_field = session.find(dialog, "text", "File name:")
        name_field.queryEditableText().setTextContents(chosen)
        enabled = session._pyatspi.STATE_ENABLED
        open_button = atspi.wait_until(lambda: [b for b in session.items(dialog, "push button", "Open")
                                                if b.getState().contains(enabled)], what="Open, enabled")[0]
        session.press(open_button)
        session.gone(app, "dialog", title)
        atspi.wait_until(lambda: os.path.isfile(os.path.join(DATA, "scrcpy-server")), what="the copy in the data folder")
        with open(os.path.join(DATA, "scrcpy-server")) as copy, open(chosen) as original:
            self.assertEqual(copy.read(), original.read())
        self.assertEqual(session.items(program.row("Tavimo Server"), "push button", "Choose file…"), [])

        # The first press puts the new file on the phone; the next one starts.
        def start_until_warned():
            session.press(session.items(program.row("Tavimo Server"), "push button", "Start")[0])
            return atspi.wait_until(lambda: "This is not the scrcpy 3.0.2 server; streaming may fail"
                                    in program.row("Tavimo Server").name
                                    or "Press Start again in a moment" in program.row("Tavimo Server").name,
                                    what="an answer to Start") and \
                "This is not the scrcpy 3.0.2 server" in program.row("Tavimo Server").name
        atspi.wait_until(start_until_warned, 30, "the warning")
        atspi.wait_until(lambda: "tcp://:" in program.row("Tavimo Server").name, 30, "the code")
        with open(chosen, "rb") as f:
            checksum = hashlib.sha256(f.read()).hexdigest()
        self.assertIn(f"Capture server file: {os.path.join(DATA, 'scrcpy-server')} SHA-256 {checksum} "
                      "(not the scrcpy 3.0.2 server)", "".join(log_lines()))


class ServerFileNativeDialog(unittest.TestCase):
    """Where the desktop has a file dialog of its own (GTK's, through Qt's gtk3 platform theme),
    "Choose file…" opens that one, in Downloads with the server's files shown; a cancel copies
    nothing, a typed path of any file is taken."""

    def test_gtk_dialog_chooses(self):
        with_adb_server(self)
        phone = Phone("Tavimo Native", "TAVNAT01")
        self.addCleanup(phone.unplug)
        downloads = os.path.join(os.environ["HOME"], "Downloads")
        os.makedirs(downloads)
        for name in ("scrcpy-server-v3.0.2", "other-server.jar"):
            with open(os.path.join(downloads, name), "w") as f:
                f.write(f"{name}: a stand-in\n")
        program = Program(self, env={"QT_QPA_PLATFORMTHEME": "gtk3"})
        session, app = program.session, program.app
        session.press(session.items(program.row("Tavimo Native"), "push button", "Start")[0])
        title = "Choose the capture server file"

        def open_dialog():
            choose = atspi.wait_until(lambda: session.items(program.row("Tavimo Native"), "push button",
                                                            "Choose file…"), what="Choose file…")[0]
            session.press(choose)
            # GTK's dialog registers as an application of its own, under the program's name.
            gtk = session.find_app("tavimo")
            return gtk, session.find(gtk, "file chooser", title)

        gtk, dialog = open_dialog()
        self.assertTrue(session.items(dialog, "toggle button", "Downloads"), session.describe(dialog))
        atspi.wait_until(lambda: session.items(dialog, "table cell", "scrcpy-server-v3.0.2"), what="the server listed")
        self.assertEqual(session.items(dialog, "table cell", "other-server.jar"), [])
        session.press(session.find(dialog, "push button", "Cancel"))
        session.gone(gtk, "file chooser", title)
        self.assertFalse(os.path.exists(os.path.join(DATA, "scrcpy-server")))

        gtk, dialog = open_dialog()
        chosen = os.path.join(downloads, "other-server.jar")
        window = atspi.wait_until(lambda: atspi.top_level_windows(title), what="the dialog's window")[0][0]
        subprocess.run(["xdotool", "windowfocus", str(window)], check=True)
        # A typed "/" opens GTK's location field; Return there opens the file.
        subprocess.run(["xdotool", "type", "--delay", "20", chosen], check=True)
        atspi.wait_until(lambda: [t for t in session.items(dialog, "text") if session.text(t) == chosen],
                         what="the path in the location field")
        subprocess.run(["xdotool", "key", "Return"], check=True)
        copy = os.path.join(DATA, "scrcpy-server")
        atspi.wait_until(lambda: os.path.isfile(copy), what="the copy in the data folder")
        with open(copy) as f:
            self.assertEqual(f.read(), "other-server.jar: a stand-in\n")
        atspi.wait_until(lambda: not session.items(program.row("Tavimo Native"), "push button", "Choose file…"),
                         what="the offer to go")
        self.assertIn(f"File dialog: {title} in {downloads}", "".join(log_lines()))


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1] + sys.argv[1:], verbosity=2)
