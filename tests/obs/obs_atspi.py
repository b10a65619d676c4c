#!/usr/bin/python3
""""Add to OBS" from end to end: the real program under a virtual display, driven over AT-SPI
as a screen reader would, a simulated phone behind the real adb, the real broadcaster
(obs-studio) with its WebSocket server on and a password, and a private keyring
(gnome-keyring) on the session bus for that password.

Runs under tests/support/isolated.sh and xvfb-run (see tests/obs/CMakeLists.txt). The tests
run in order on one program run.
"""

import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.environ["TAVIMO_SOURCE_DIR"], "tests", "support"))
import atspi  # noqa: E402
import devicetest  # noqa: E402
from obsstudio import ObsStudio, ObsWebSocket, CANVAS  # noqa: E402

BUILD = os.environ["TAVIMO_BUILD_DIR"]
# ASCII: xdotool types characters outside the keyboard map unreliably.
PASSWORD = "Obs-e2e-passwort-93"
MODEL = "Pixel 7"
INPUT = "Tavimo \u2013 " + MODEL
CODE = re.compile(r"tcp://:(\d+)")


def brightest(png):
    """The brightest grey level of a PNG picture (0 for black), decoded by ffmpeg."""
    grey = subprocess.run(["ffmpeg", "-v", "error", "-i", "-", "-f", "rawvideo", "-pix_fmt", "gray", "-"],
                          input=png, capture_output=True, timeout=30).stdout
    return max(grey) if grey else 0


def log_text():
    return "".join(devicetest.log_lines())


class AddToObs(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.obs = ObsStudio(PASSWORD)
        cls.addClassCleanup(shutil.rmtree, cls.obs.folder, True)
        cls.addClassCleanup(cls.obs.stop)
        cls.obs.start()

        cls.folder = tempfile.mkdtemp(prefix="tavimo-obs-e2e.")
        cls.addClassCleanup(shutil.rmtree, cls.folder, True)
        cls.addClassCleanup(cls.end_strays)
        shutil.copy(os.path.join(BUILD, "tavimo"), cls.folder)
        shutil.copy(os.path.join(BUILD, "Config.ini"), cls.folder)
        with open(os.path.join(cls.folder, "scrcpy-server"), "w") as f:
            f.write("stand-in for the capture server; the simulated phone accepts any file\n")
        os.environ["ANDROID_ADB_SERVER_PORT"] = str(devicetest.free_port())
        devicetest.adb("start-server")
        cls.addClassCleanup(devicetest.adb, "kill-server", check=False)

        cls.session = atspi.Session()
        cls.addClassCleanup(cls.session.close)
        cls.session.start()
        # The keyring on the session's bus, unlocked, before the program asks for it.
        keyring = subprocess.Popen(["gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets"],
                                   stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        cls.addClassCleanup(cls.end, keyring)
        keyring.stdin.write(b"unlock-the-test-keyring")
        keyring.stdin.close()
        atspi.wait_until(lambda: "org.freedesktop.secrets" in subprocess.run(
            ["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
             "org.freedesktop.DBus.ListNames"], capture_output=True, text=True).stdout, 30, "the keyring")

        cls.phone = devicetest.Phone(MODEL, "OBSE2E01")
        cls.addClassCleanup(cls.phone.unplug)

        cls.launch_program()

    @classmethod
    def launch_program(cls):
        env = dict(os.environ, LANG="en_US.UTF-8", LC_ALL="en_US.UTF-8")
        env.pop("QT_QPA_PLATFORM", None)
        cls.program = cls.session.launch([os.path.join(cls.folder, "tavimo")], env=env, cwd=cls.folder)
        cls.app = cls.session.find_app("Tavimo", timeout=30)

    @classmethod
    def end_strays(cls):
        """Ends what is left of the program: a forked copy of it (single-threaded, never
        exec'd, started by something inside the program) outlives the session's SIGTERM."""
        program = os.path.join(cls.folder, "tavimo")
        for pid in filter(str.isdigit, os.listdir("/proc")):
            try:
                exe = os.readlink(f"/proc/{pid}/exe")
            except OSError:
                continue
            if exe.replace(" (deleted)", "") == program:
                sys.stderr.write(f"ending a stray copy of the program, pid {pid}\n")
                os.kill(int(pid), signal.SIGKILL)

    @staticmethod
    def end(process):
        if process.poll() is None:
            process.terminate()
            process.wait(timeout=10)
        if process.stdout:
            process.stdout.close()

    def setUp(self):
        self.assertIsNone(self.program.poll(), "the program is running")

    def tearDown(self):
        result = self._outcome.result
        if result.errors or result.failures:
            noise = re.compile(r"devices|deviceInfoList|\tdevice$|doTask|exit status|m_standardOutput")
            lines = [line for line in log_text().splitlines(True) if not noise.search(line)]
            sys.stderr.write("--- end of the program's log ---\n" + "".join(lines[-60:]))

    # The window, as a screen reader sees it.

    def row(self):
        def look():
            hits = [r for r in self.session.items(self.app, "list item") if r.name.startswith(MODEL)]
            return hits[0] if hits else None
        return atspi.wait_until(look, 30, f"the row of {MODEL}")

    def model_row(self, test, what):
        """The row of a phone of the model for which test(row's text) holds."""
        def look():
            hits = [r for r in self.session.items(self.app, "list item")
                    if r.name.startswith(MODEL) and test(r.name)]
            return hits[0] if hits else None
        return atspi.wait_until(look, 60, what)

    def add_and_wait(self, row, serial, earlier):
        """Presses the row's Add to OBS and waits for the outcome for that phone."""
        def press():
            # Found and pressed in one go: the row may draw its button anew in between, and the
            # old one then has no action any more (a press that raises did not happen).
            buttons = self.session.items(row, "push button", "Add to OBS")
            if not buttons:
                return False
            self.session.press(buttons[0])
            return True
        atspi.wait_until(press, 30, "the Add to OBS button pressed")
        done = f"Add to OBS: {serial} ObsOutcome::OK"
        atspi.wait_until(lambda: log_text().count(done) > earlier, 30, f"{serial} in OBS")

    def input_codes(self):
        """Per name of an input of the model in OBS, the code it plays."""
        client = self.obs_client()
        try:
            _, data = client.request("GetInputList")
            names = [i["inputName"] for i in data["inputs"] if i["inputName"].startswith(INPUT)]
            codes = {}
            for name in names:
                _, settings = client.request("GetInputSettings", {"inputName": name})
                codes[name] = settings["inputSettings"].get("input")
            return names, codes
        finally:
            client.close()

    def type_into(self, name, text, role="text"):
        """Clicks the input named `name` and replaces its text by typing, as a user does."""
        field = self.session.find(self.app, role, name)
        box = field.queryComponent().getExtents(0)
        subprocess.run(["xdotool", "mousemove", str(box.x + box.width // 2), str(box.y + box.height // 2),
                        "click", "1", "key", "ctrl+a", "BackSpace"], check=True)
        if text:
            subprocess.run(["xdotool", "type", "--delay", "30", text], check=True)

    def text_starting(self, start, timeout=30):
        """A showing item whose text starts so: a label, the toast, or a row's notice (a button
        that opens it in full when it does not fit)."""
        def look():
            hits = [i for i in self.session.items(self.app) if i.name.startswith(start)]
            return hits[0] if hits else None
        return atspi.wait_until(look, timeout, f"a text starting {start!r}")

    def obs_client(self):
        return ObsWebSocket(self.obs.port, PASSWORD)

    # In order.

    def test_1_settings_test_connection(self):
        self.session.press(self.session.find(self.app, "push button", "Menu"))
        self.session.press(self.session.find(self.app, "push button", "Settings"))
        self.type_into("OBS port", str(self.obs.port))
        self.type_into("OBS password", "wrong")
        self.session.press(self.session.find(self.app, "push button", "Test connection"))
        self.text_starting("OBS refused the password.")
        self.type_into("OBS password", PASSWORD)
        self.session.press(self.session.find(self.app, "push button", "Test connection"))
        self.text_starting("Connected to OBS 29.")
        self.session.press(self.session.find(self.app, "push button", "Save"))
        self.session.gone(self.app, "push button", "Save")

    def test_2_add_to_obs(self):
        self.session.press(self.session.items(self.row(), "push button", "Start")[0])
        atspi.wait_until(lambda: CODE.search(self.row().name), 30, "the Tavimo code")
        code = CODE.search(self.row().name).group(0)
        atspi.wait_until(lambda: any("capture server ready" in n for n in self.phone.notes), 60, "the capture server")
        add = atspi.wait_until(lambda: (self.session.items(self.row(), "push button", "Add to OBS") or [None])[0],
                               30, "the Add to OBS button")
        pressed = time.monotonic()
        self.session.press(add)
        self.text_starting("In OBS")
        client = self.obs_client()
        try:
            status, data = client.request("GetInputSettings", {"inputName": INPUT})
            self.assertTrue(status["result"], status)
            self.assertEqual(data["inputKind"], "ffmpeg_source")
            settings = data["inputSettings"]
            self.assertEqual({k: settings.get(k) for k in ("is_local_file", "input", "input_format", "buffering_mb",
                                                           "reconnect_delay_sec", "restart_on_activate",
                                                           "close_when_inactive", "ffmpeg_options")},
                             {"is_local_file": False, "input": code, "input_format": "flv", "buffering_mb": 1,
                              "reconnect_delay_sec": 1, "restart_on_activate": False, "close_when_inactive": False,
                              "ffmpeg_options": "fpsprobesize=0 timeout=3000000"})
            status, data = client.request("GetSceneItemId", {"sceneName": "Scene", "sourceName": INPUT})
            self.assertTrue(status["result"], status)
            status, data = client.request("GetSceneItemTransform", {"sceneName": "Scene",
                                                                    "sceneItemId": data["sceneItemId"]})
            transform = data["sceneItemTransform"]
            self.assertEqual((transform["boundsType"], transform["boundsWidth"], transform["boundsHeight"]),
                             ("OBS_BOUNDS_SCALE_INNER", CANVAS[0], CANVAS[1]))

            def picture():
                _, shot = client.request("GetSourceScreenshot", {"sourceName": INPUT, "imageFormat": "png",
                                                                 "imageWidth": 96})
                png = __import__("base64").b64decode(shot["imageData"].split(",", 1)[1])
                return brightest(png) > 48
            # How soon is a figure for tools/measure_obs.py; here only that it comes.
            atspi.wait_until(picture, 30, "the phone's picture in OBS")
            elapsed = time.monotonic() - pressed
            print(f"press of Add to OBS to the picture in OBS: {elapsed * 1000:.0f} ms", file=sys.stderr)
        finally:
            client.close()

    def test_3_again_keeps_one_input(self):
        self.session.press(self.session.items(self.row(), "push button", "Add to OBS")[0])
        atspi.wait_until(lambda: len(re.findall(r"Add to OBS: \S+ ObsOutcome::OK", log_text())) >= 2, 30,
                         "the second addition")
        client = self.obs_client()
        try:
            _, data = client.request("GetInputList")
            self.assertEqual([i["inputName"] for i in data["inputs"]].count(INPUT), 1)
        finally:
            client.close()

    def test_4_password_in_no_file_and_not_in_the_log(self):
        self.assertIn("Add to OBS", log_text())
        # The private home (settings, data, the log) and the program's own folder, where its
        # Config.ini lies.
        holding = []
        walked = [(folder, files) for top in (os.environ["HOME"], self.folder) for folder, _, files in os.walk(top)]
        self.assertTrue(any(name == "Config.ini" for folder, files in walked if folder == self.folder for name in files))
        for folder, files in walked:
            for name in files:
                path = os.path.join(folder, name)
                try:
                    with open(path, "rb") as f:
                        if PASSWORD.encode() in f.read():
                            holding.append(path)
                except OSError:
                    pass
        self.assertEqual(holding, [])

    def test_4b_second_phone_of_the_model_and_a_restart(self):
        first_code = CODE.search(self.row().name).group(0)
        phone = devicetest.Phone(MODEL, "OBSE2E02")
        self.addClassCleanup(phone.unplug)
        second = self.model_row(lambda text: first_code not in text, "the second phone's row")
        self.session.press(self.session.items(second, "push button", "Start")[0])
        second = self.model_row(lambda text: CODE.search(text) and first_code not in text, "the second code")
        second_code = CODE.search(second.name).group(0)
        atspi.wait_until(lambda: any("capture server ready" in n for n in phone.notes), 60, "the second capture server")
        self.add_and_wait(second, "OBSE2E02", 0)
        own = INPUT + " (OBSE2E02)"
        names, codes = self.input_codes()
        self.assertEqual(sorted(names), sorted([INPUT, own]))
        self.assertEqual(codes, {INPUT: first_code, own: second_code})

        # The program starts again (both streams resume on their codes); the second phone is
        # added first.
        self.program.terminate()
        self.program.wait(timeout=30)
        type(self).launch_program()
        second = self.model_row(lambda text: second_code in text, "the second phone streaming again")
        self.add_and_wait(second, "OBSE2E02", 0)
        first = self.model_row(lambda text: first_code in text, "the first phone streaming again")
        self.add_and_wait(first, "OBSE2E01", 0)
        names, codes = self.input_codes()
        self.assertEqual(sorted(names), sorted([INPUT, own]))
        self.assertEqual(codes, {INPUT: first_code, own: second_code})

    def test_5_stopped_broadcaster(self):
        self.obs.stop()
        # Without its broadcaster the stream may end (the relay decides): start it again.
        def add_button():
            start = self.session.items(self.row(), "push button", "Start")
            if start:
                self.session.press(start[0])
            hits = self.session.items(self.row(), "push button", "Add to OBS")
            return hits[0] if hits else None
        self.session.press(atspi.wait_until(add_button, 30, "the Add to OBS button"))
        self.text_starting("OBS does not answer at 127.0.0.1:")


if __name__ == "__main__":
    unittest.main(verbosity=2)
