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
import socket
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.environ["TAVIMO_SOURCE_DIR"], "tests", "support"))
import atspi  # noqa: E402

from devicetest import (BUILD, CODE, POLL_S, WITHIN_A_POLL, Broadcaster, Phone, adb,  # noqa: E402
                        adb_processes, click, free_port, log_lines, server_processes)

PLACEHOLDER = "Click 'Start' to get Tavimo code"
WAITING = "Waiting for the broadcaster"
STREAMING = "Streaming"
AWAY = "Phone disconnected — the stream resumes when it is back"


def clipboard():
    return subprocess.run(["xclip", "-o", "-selection", "clipboard"], capture_output=True, text=True,
                          timeout=10).stdout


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
        """Presses Start and returns the Tavimo code the row then shows, waiting for the
        broadcaster with Copy and Stop, once the phone's capture server is ready."""
        self.press(row_start, "Start")
        code = "tcp://:" + self.row_says(row_start, CODE.pattern + ", " + WAITING).group(1)
        self.button(row_start, "Copy")
        self.button(row_start, "Stop")
        phone.wait_server_ready(self.scid(phone))
        return code

    def scid(self, phone):
        """The socket id of the phone's tunnel, once the tunnel is there."""
        pattern = re.compile(re.escape(phone.serial) + r" tcp:\d+ localabstract:scrcpy_([0-9a-f]{8})")
        return atspi.wait_until(lambda: pattern.search(self.forwards()), what="the forward").group(1)

    def forwards(self):
        return adb("forward", "--list")

    def assert_all_ended(self, row_start, phone, scid, code):
        """Start offered again, and nothing of the stream left: tunnel, server, relay."""
        self.button(row_start, "Start")
        self.row_says(row_start, re.escape(PLACEHOLDER))
        atspi.wait_until(lambda: phone.serial not in self.forwards(), what="the forward to go")
        atspi.wait_until(lambda: not server_processes(scid), what="the capture server's adb process to end")
        atspi.wait_until(lambda: not listening(code), what=f"nothing to listen on {code}")

    def assert_whole_live_picture(self, viewer, stream_ended=True):
        """The viewer decoded without an error a picture that changed; with stream_ended, the
        stream ended with its end tag (ffmpeg ends well)."""
        self.assertEqual(viewer.errors, "")
        self.assertGreater(len(set(viewer.hashes)), 1, "the decoded pictures change")
        if stream_ended:
            self.assertEqual(viewer.returncode, 0)

    def click(self, item, times=1):
        click(item, times)

    def open_settings(self):
        self.session.press(self.session.find(self.app, "push button", "Menu"))
        self.session.press(self.session.find(self.app, "push button", "Settings"))
        return self.session.find(self.app, "push button", "Save")

    def set_resume(self, on):
        save = self.open_settings()
        box = self.session.find(self.app, "check box", "Resume streams automatically")
        checked = self.session._pyatspi.STATE_CHECKED
        if box.getState().contains(checked) != on:
            self.session.press(box)
            atspi.wait_until(lambda: box.getState().contains(checked) == on, what="the check box to follow")
        self.session.press(save)
        self.session.gone(self.app, "push button", "Save")

    # The flow.

    def test_1_guide_without_phone(self):
        self.session.find(self.app, "label", "Please connect your Android device to this computer with a usb cable.")
        self.assertEqual(self.rows(), [])

    def test_2_phone_appears_with_its_name(self):
        self.plug("a", "Tavimo Phone A", "TAVA0001")
        row = self.row("Tavimo Phone A")
        self.assertIn("USB", row.name)
        self.assertIn(PLACEHOLDER, row.name)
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
        type(self).code_a = code
        self.press("Tavimo Phone A", "Copy")
        atspi.wait_until(lambda: clipboard() == code, what="the code on the clipboard")
        scid = self.scid(phone)

        viewer = Broadcaster(code)
        self.row_says("Tavimo Phone A", re.escape(code) + ", " + STREAMING, timeout=30)
        viewer.wait_frames(30)
        self.assertTrue(server_processes(scid), "the capture server's adb process runs")
        self.press("Tavimo Phone A", "Stop")
        viewer.finish()
        self.assert_whole_live_picture(viewer)
        self.assert_all_ended("Tavimo Phone A", phone, scid, code)

    def test_4a_stop_while_waiting_ends_everything(self):
        phone = self.phones["a"]
        code = self.start_stream("Tavimo Phone A", phone)
        self.assertEqual(code, self.code_a, "Stop and Start keep the phone's code")
        scid = self.scid(phone)
        self.assertTrue(listening(code))
        self.assertTrue(server_processes(scid), "the capture server's adb process runs")
        self.press("Tavimo Phone A", "Stop")
        self.assert_all_ended("Tavimo Phone A", phone, scid, code)

    def test_4b_double_click_on_stop_is_one_stop(self):
        phone = self.phones["a"]
        code = self.start_stream("Tavimo Phone A", phone)
        scid = self.scid(phone)
        self.click(self.button("Tavimo Phone A", "Stop"), times=2)
        self.assert_all_ended("Tavimo Phone A", phone, scid, code)
        # A second stream would show its code and tunnel within a moment.
        atspi.holds(lambda: PLACEHOLDER in self.row("Tavimo Phone A").name and phone.serial not in self.forwards(),
                    POLL_S, "the row stays stopped after a double-click on Stop")

    def test_4c_stop_then_start_waits_for_the_refresh(self):
        phone = self.phones["a"]
        self.start_stream("Tavimo Phone A", phone)
        old_scid = self.scid(phone)
        seen = len(log_lines())
        # One button: pressed again the moment it reads Start, while the stop's adb steps
        # are still queued.
        button = self.button("Tavimo Phone A", "Stop")
        self.session.press(button)
        atspi.wait_until(lambda: fresh(button).name == "Start", what="the button to read Start")
        self.session.press(button)
        self.row_says("Tavimo Phone A", re.escape(self.code_a) + ", " + WAITING)
        scid = atspi.wait_until(lambda: self.scid(phone) != old_scid and self.scid(phone), what="the new tunnel")
        phone.wait_server_ready(scid)
        lines = log_lines()[seen:]
        refreshed = first_index(lines, lambda line: re.search(r"adb output dump : .* 81 ", line))
        started = first_index(lines, lambda line: "runServerOnDevice List" in line and f"scid={scid}" in line)
        self.assertIsNotNone(refreshed, "the refresh copy of the stop ran")
        self.assertIsNotNone(started, "the new server started")
        self.assertLess(refreshed, started, "the new server starts after the refresh of the jar")
        viewer = Broadcaster(self.code_a)
        viewer.wait_frames(10)
        self.press("Tavimo Phone A", "Stop")
        viewer.finish()
        self.assert_whole_live_picture(viewer)
        self.assert_all_ended("Tavimo Phone A", phone, scid, self.code_a)

    def test_4d_settings_reach_the_capture_server(self):
        save = self.open_settings()
        self.click(self.session.find(self.app, "combo box", "Resolution:"))
        self.session.press(self.session.find(self.app, "list item", "480P"))
        self.session.gone(self.app, "list item", "480P")
        field = self.session.find(self.app, "text", "Bit Rate:")
        self.click(field)
        # Without a window manager the dialog gets the keyboard only when asked to.
        window = atspi.top_level_windows("General Settings")[0][0]
        subprocess.run(["xdotool", "windowfocus", "--sync", str(window), "key", "ctrl+a", "BackSpace", "8"],
                       check=True, timeout=10)
        atspi.wait_until(lambda: self.session.find(self.app, "text", "Bit Rate:").description == "8",
                         what="the bit rate to read 8")
        self.click(self.session.find(self.app, "combo box", "Max FPS"))
        self.session.press(self.session.find(self.app, "list item", "30"))
        self.session.gone(self.app, "list item", "30")
        self.session.press(save)
        self.session.gone(self.app, "push button", "Save")

        phone = self.phones["a"]
        self.start_stream("Tavimo Phone A", phone)
        scid = self.scid(phone)
        args = server_arguments(scid)
        for expected in ("max_size=720", "video_bit_rate=8000000", "max_fps=30"):
            self.assertIn(expected, args)
        self.press("Tavimo Phone A", "Stop")
        self.assert_all_ended("Tavimo Phone A", phone, scid, self.code_a)

    def test_4e_setting_off_leaves_start(self):
        self.set_resume(False)
        try:
            phone = self.phones["a"]
            code = self.start_stream("Tavimo Phone A", phone)
            viewer = Broadcaster(code)
            viewer.wait_frames(10)
            self.phones.pop("a").unplug()
            viewer.finish()
            self.assert_whole_live_picture(viewer)
            atspi.wait_until(lambda: not [r for r in self.rows() if r.name.startswith("Tavimo Phone A")],
                             WITHIN_A_POLL, "row A to go")
            # Stopped although its connection is gone: nothing serves a dead code.
            atspi.wait_until(lambda: not listening(code), what=f"nothing to listen on {code}")
            phone = self.plug("a", "Tavimo Phone A", "TAVA0001")
            self.row_says("Tavimo Phone A", re.escape(PLACEHOLDER), timeout=2 * WITHIN_A_POLL)
            self.button("Tavimo Phone A", "Start")
            atspi.holds(lambda: not listening(code) and phone.serial not in self.forwards(), POLL_S,
                        "no stream comes back with the setting off")
        finally:
            self.set_resume(True)

    def test_4f_failed_forward_ends_the_server(self):
        phone = self.phones["a"]
        # The tunnel's port is the code's, 2000 lower, while free; another program takes it
        # right after Start, before adb binds it.
        port = int(CODE.search(self.code_a).group(1)) - 2000
        failures = 0
        while failures < 4:
            self.press("Tavimo Phone A", "Start")
            holder = socket.socket()
            try:
                holder.bind(("127.0.0.1", port))
                holder.listen()
            except OSError:
                # adb was first: this start streams; stop it and try again.
                holder.close()
                self.press("Tavimo Phone A", "Stop")
                self.button("Tavimo Phone A", "Start")
                continue
            try:
                self.row_says("Tavimo Phone A", r"adb could not open the connection to the phone: .*cannot bind listener")
                self.button("Tavimo Phone A", "Start")
                atspi.wait_until(lambda: not phone_servers(phone.serial), what="the capture server's adb process to end")
            finally:
                holder.close()
            failures += 1
        # Four failed tunnels kept none of the four servers: the phone streams.
        code = self.start_stream("Tavimo Phone A", phone)
        viewer = Broadcaster(code)
        viewer.wait_frames(10)
        self.press("Tavimo Phone A", "Stop")
        viewer.finish()
        self.assert_whole_live_picture(viewer)
        self.button("Tavimo Phone A", "Start")

    def test_4g_stop_of_an_unplugged_phone_ends_its_stream(self):
        phone = self.phones["a"]
        code = self.start_stream("Tavimo Phone A", phone)
        self.phones.pop("a").unplug()
        seen = len(log_lines())
        # Stop only once the program's poll has dropped the connection's record.
        atspi.wait_until(lambda: any("current deviceInfoList" in line and phone.serial not in line
                                     for line in log_lines()[seen:]), WITHIN_A_POLL, "the record to go")
        self.row_says("Tavimo Phone A", re.escape(code) + ", " + re.escape(AWAY))
        # Its connection is gone from adb's list; Stop still ends the stream.
        self.press("Tavimo Phone A", "Stop")
        atspi.wait_until(lambda: not [r for r in self.rows() if r.name.startswith("Tavimo Phone A")],
                         what="row A to go")
        self.assertFalse(listening(code))
        phone = self.plug("a", "Tavimo Phone A", "TAVA0001")
        self.row_says("Tavimo Phone A", re.escape(PLACEHOLDER), timeout=2 * WITHIN_A_POLL)
        atspi.holds(lambda: not listening(code) and phone.serial not in self.forwards(), POLL_S,
                    "a stopped stream does not come back with its phone")

    def test_4h_code_changes_when_another_program_holds_it(self):
        phone = self.phones["a"]
        port = int(CODE.search(self.code_a).group(1))
        with socket.socket() as other:
            # The last broadcaster's connection may linger in TIME_WAIT on that port.
            other.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
            other.bind(("127.0.0.1", port))
            other.listen()
            self.press("Tavimo Phone A", "Start")
            new = "tcp://:" + self.row_says(
                "Tavimo Phone A", r"Another program took this phone's port, so its code is now tcp://:(\d+)\.").group(1)
            self.assertNotEqual(new, self.code_a)
            self.assertIn(new + ", " + WAITING, self.row("Tavimo Phone A").name)
            scid = self.scid(phone)
            self.press("Tavimo Phone A", "Stop")
            self.assert_all_ended("Tavimo Phone A", phone, scid, new)
        # The new code is kept, also now that the old port is free again.
        self.assertEqual(self.start_stream("Tavimo Phone A", phone), new)
        scid = self.scid(phone)
        self.press("Tavimo Phone A", "Stop")
        self.assert_all_ended("Tavimo Phone A", phone, scid, new)
        type(self).code_a = new

    def test_5_broadcaster_leaves_and_the_next_plays(self):
        phone = self.phones["a"]
        code = self.start_stream("Tavimo Phone A", phone)
        self.assertEqual(code, self.code_a)
        scid = self.scid(phone)
        first = Broadcaster(code, frames=30)
        first.finish()
        self.assertEqual(first.frames, 30)
        self.assert_whole_live_picture(first)
        # The stream goes on without a broadcaster, on the same code.
        self.row_says("Tavimo Phone A", re.escape(code) + ", " + WAITING)
        self.button("Tavimo Phone A", "Stop")
        self.assertTrue(server_processes(scid), "the capture server still runs")
        second = Broadcaster(code, frames=10)
        second.finish()
        self.assertEqual(second.frames, 10)
        self.assert_whole_live_picture(second)
        self.press("Tavimo Phone A", "Stop")
        self.assert_all_ended("Tavimo Phone A", phone, scid, code)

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
        self.row_says("Tavimo Phone A", STREAMING, timeout=30)
        viewer.wait_frames(10)
        self.press("Tavimo Phone A", "Stop")
        viewer.finish()
        self.assert_whole_live_picture(viewer)

    def test_7_two_phones_stream_at_once_and_one_comes_back(self):
        self.plug("b", "Tavimo Phone B", "TAVB0001")
        self.row("Tavimo Phone B")
        codes = [self.start_stream(name, self.phones[key]) for name, key in (("Tavimo Phone A", "a"),
                                                                                ("Tavimo Phone B", "b"))]
        self.assertNotEqual(codes[0], codes[1])
        viewers = [Broadcaster(code) for code in codes]
        for name, code in zip(("Tavimo Phone A", "Tavimo Phone B"), codes):
            self.row_says(name, re.escape(code) + ", " + STREAMING, timeout=30)
        for viewer in viewers:
            viewer.wait_frames(10)
        # Phone B is unplugged while it streams: its row stays, says so and keeps its code;
        # A's stream goes on.
        self.phones.pop("b").unplug()
        self.row_says("Tavimo Phone B", re.escape(codes[1]) + ", " + re.escape(AWAY), timeout=WITHIN_A_POLL)
        self.button("Tavimo Phone B", "Stop")
        viewers[1].finish()
        self.assert_whole_live_picture(viewers[1])
        self.assertIn(codes[0] + ", " + STREAMING, self.row("Tavimo Phone A").name)
        # Plugged back, B streams again by itself on its code, and a broadcaster that
        # reconnects plays it.
        phone_b = self.plug("b", "Tavimo Phone B", "TAVB0001")
        self.row_says("Tavimo Phone B", re.escape(codes[1]) + ", " + WAITING, timeout=3 * WITHIN_A_POLL)
        phone_b.wait_server_ready(self.scid(phone_b))
        again = Broadcaster(codes[1])
        again.wait_frames(10)
        self.assertEqual(len([r for r in self.rows() if r.name.startswith("Tavimo Phone B")]), 1)

        self.press("Tavimo Phone A", "Stop")
        viewers[0].finish()
        self.assert_whole_live_picture(viewers[0])
        self.press("Tavimo Phone B", "Stop")
        again.finish()
        self.assert_whole_live_picture(again)
        self.button("Tavimo Phone B", "Start")
        self.phones.pop("b").unplug()
        atspi.wait_until(lambda: not [r for r in self.rows() if r.name.startswith("Tavimo Phone B")],
                         WITHIN_A_POLL, "row B to go")

    def test_8_unauthorized_phone_streams_once_allowed(self):
        phone = self.plug("c", "Tavimo Phone C", "TAVC0001", ["--unauthorized"])
        row = self.row(phone.serial)
        self.assertIn("Accept the prompt on the phone to allow USB debugging.", row.name)
        phone.allow_computer()
        self.row("Tavimo Phone C", 2 * WITHIN_A_POLL)
        code = self.start_stream("Tavimo Phone C", phone)
        viewer = Broadcaster(code)
        viewer.wait_frames(10)
        self.press("Tavimo Phone C", "Stop")
        viewer.finish()
        self.assert_whole_live_picture(viewer)
        self.button("Tavimo Phone C", "Start")

    def test_9_switch_two_phones_to_wifi(self):
        # Both buttons are pressed before either phone's address is known: each switches.
        for name in ("Tavimo Phone A", "Tavimo Phone C"):
            self.press(name, "WiFi Connection")
        # The four rows outgrow the list's view, and which Wi-Fi row comes last depends on which
        # switch ends first: a row may be there below the view.
        def rows_of(start):
            return [r for r in self.session.items(self.app, "list item", showing_only=False) if r.name.startswith(start)]
        for key, name in (("a", "Tavimo Phone A"), ("c", "Tavimo Phone C")):
            try:
                wifi_row = atspi.wait_until(lambda: rows_of(name + ", WiFi"), 3 * WITHIN_A_POLL,
                                            f"the Wi-Fi row of {name}")[0]
            except TimeoutError as error:
                raise TimeoutError(f"{error}; rows: {[r.name for r in rows_of('')]}") from None
            # Grown rows may scroll a row's buttons out of the list's view: they are still its.
            self.assertTrue(self.session.items(wifi_row, "push button", "USB Connection", showing_only=False))
            self.assertIn(self.phones[key].wifi_serial, adb("devices"))

            # Qt Quick does not pass a disabled state on to AT-SPI; the button's description says it.
            def usb_switch():
                usb_row = rows_of(name + ", USB,")[0]
                return self.session.items(usb_row, "push button", "WiFi Connection", showing_only=False)[0]
            atspi.wait_until(lambda: usb_switch().description == "Already connected over Wi-Fi",
                             what=f"the USB row's switch of {name} to be disabled")

    def test_zz_unplugged_phone_leaves_the_list(self):
        self.phones.pop("c").unplug()
        atspi.wait_until(lambda: not [r for r in self.rows() if r.name.startswith("Tavimo Phone C")],
                         WITHIN_A_POLL, "row C to go")

    def test_zzz_streaming_phone_resumes_after_a_restart(self):
        # Last: a second program run in this process cannot be read over AT-SPI; its stream is
        # watched through the code alone.
        phone = self.phones["a"]
        self.press("Tavimo Phone A, USB", "Start")
        code = "tcp://:" + self.row_says("Tavimo Phone A, USB", CODE.pattern + ", " + WAITING).group(1)
        self.assertEqual(code, self.code_a)
        phone.wait_server_ready(self.scid(phone))
        # Closed as a user closes it.
        atspi.request_close(atspi.top_level_windows("Tavimo")[0][0])
        self.assertEqual(self.program.wait(timeout=30), 0)
        atspi.wait_until(lambda: not listening(code), what="the first run's relay to go")
        env = dict(os.environ, LANG="en_US.UTF-8", LC_ALL="en_US.UTF-8")
        env.pop("QT_QPA_PLATFORM", None)
        type(self).program = self.session.launch([os.path.join(self.folder, "tavimo")], env=env, cwd=self.folder)

        def plays():
            viewer = Broadcaster(code, frames=10)
            viewer.finish()
            return viewer if viewer.frames == 10 else None
        viewer = atspi.wait_until(plays, 3 * WITHIN_A_POLL, f"the resumed stream on {code}")
        self.assert_whole_live_picture(viewer)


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


def fresh(item):
    """The item as it is now, not as the accessibility library cached it."""
    item.clearCache()
    return item


def phone_servers(serial):
    """Ids of running adb processes that carry a capture server on the phone `serial`."""
    return [pid for pid, args in adb_processes() if serial.encode() in args and b"app_process" in args]


def first_index(lines, matches):
    return next((i for i, line in enumerate(lines) if matches(line)), None)


def listening(code):
    """Whether something listens on the code's port, read from the kernel's socket table
    (a test connection would count as a broadcaster)."""
    port = f":{int(CODE.search(code).group(1)):04X}"
    for table in ("/proc/net/tcp", "/proc/net/tcp6"):
        with open(table) as f:
            for line in f.readlines()[1:]:
                fields = line.split()
                if fields[1].endswith(port) and fields[3] == "0A":
                    return True
    return False


def server_arguments(scid):
    """The command line of the adb process that carries the capture server of that socket id."""
    for pid in server_processes(scid):
        with open(f"/proc/{pid}/cmdline", "rb") as f:
            return [arg.decode() for arg in f.read().split(b"\0")]
    return []


if __name__ == "__main__":
    unittest.main(verbosity=2, failfast=True)
