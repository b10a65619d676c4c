#!/usr/bin/python3
"""The device list's less travelled paths from end to end: the real program under a virtual
display, simulated phones behind the real adb, the window driven over AT-SPI as a screen
reader would. Each class is one program run, named on the command line (see
tests/e2e/CMakeLists.txt): a first Start before the capture-server file was there, push,
forward and Wi-Fi failures, phones whose property query fails once or lacks their own serial, a
server file replaced after the phone was prepared, the switch back to USB, four servers busy, the broadcaster guide
and the audio buttons.

What is checked is what the user is told (a row's text, a toast) and what the phone and adb
show, never how the row draws a state.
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
import devicetest  # noqa: E402
from devicetest import WITHIN_A_POLL, Broadcaster, adb, children, tcp_sockets  # noqa: E402

IDLE = "Click 'Start' to get Tavimo code"
STAGING = r"Tavimo is copying the capture server to the phone\. Press Start again in a moment\."


def jar_on_phone(serial, path="/data/local/tmp/tavimo.jar"):
    """Whether the phone holds the file (a pull of it succeeds)."""
    with tempfile.TemporaryDirectory() as scratch:
        result = subprocess.run(["adb", "-s", serial, "pull", path, scratch], capture_output=True, timeout=30)
        return result.returncode == 0


class Streams(devicetest.ProgramTest):
    """Helpers for flows that stream."""

    def start_when_staged(self, name, phone):
        """Presses Start again, as the row asks, until the stream's code shows."""
        def pressed():
            self.press(name, "Start")
            try:
                return self.row_says(name, devicetest.CODE.pattern, timeout=3)
            except TimeoutError:
                return None
        code = "tcp://:" + atspi.wait_until(pressed, 40, f"a stream of {name} once staged").group(1)
        phone.wait_server_ready(self.scid(phone))
        return code

    def watch_and_stop(self, name, code, frames=10):
        """A broadcaster plays the code; then Stop ends the stream and the row is idle."""
        viewer = Broadcaster(code)
        atspi.wait_until(lambda: viewer.frames >= frames, 30, f"{frames} decoded frames of {name}")
        self.press(name, "Stop")
        _, errors = viewer.finish()
        self.assertEqual(errors, "")
        self.row_says(name, IDLE)


class FirstStartStagesServer(Streams):
    """The phone was plugged in before "scrcpy-server" was put beside the program."""

    SERVER_FILE = False

    def test_first_start_stages_then_streams(self):
        phone = self.plug("a", "Tavimo Phone A", "TAVA0001")
        self.row("Tavimo Phone A")
        # Nothing could be staged at plugging time; the file comes now.
        self.assertFalse(jar_on_phone(phone.serial))
        self.put_server_file()
        self.press("Tavimo Phone A", "Start")
        self.row_says("Tavimo Phone A", STAGING)
        self.button("Tavimo Phone A", "Start")
        atspi.wait_until(lambda: jar_on_phone(phone.serial), 30, "the capture server on the phone")
        code = self.start_when_staged("Tavimo Phone A", phone)
        self.watch_and_stop("Tavimo Phone A", code)


class PushFailure(Streams):
    """The copy of the capture server to the phone fails (its storage is full)."""

    @classmethod
    def prepare_folder(cls, folder):
        devicetest.put_faulty_adb(folder)
        open(os.path.join(folder, "fail-push"), "w").close()

    def test_push_failure_told_then_recovered(self):
        phone = self.plug("a", "Tavimo Phone A", "TAVA0001")
        self.row_says("Tavimo Phone A", r"Could not copy the capture server to the phone: "
                                        r"adb: error: .*No space left on device", timeout=2 * WITHIN_A_POLL)
        self.assertFalse(jar_on_phone(phone.serial))
        # Room again on the phone: Start stages the file and says so, then streams.
        os.remove(os.path.join(self.folder, "fail-push"))
        self.press("Tavimo Phone A", "Start")
        self.row_says("Tavimo Phone A", STAGING)
        code = self.start_when_staged("Tavimo Phone A", phone)
        self.watch_and_stop("Tavimo Phone A", code)


class ForwardFailure(Streams):
    """adb cannot open the tunnel to the phone."""

    @classmethod
    def prepare_folder(cls, folder):
        devicetest.put_faulty_adb(folder)

    def test_forward_failure_told_and_undone(self):
        phone = self.plug("a", "Tavimo Phone A", "TAVA0001")
        self.row("Tavimo Phone A")
        atspi.wait_until(lambda: jar_on_phone(phone.serial), 30, "the capture server on the phone")
        flag = os.path.join(self.folder, "fail-forward")
        open(flag, "w").close()
        self.press("Tavimo Phone A", "Start")
        self.row_says("Tavimo Phone A", r"adb could not open the connection to the phone: "
                                        r"adb: error: cannot bind listener: Address already in use")
        self.row_says("Tavimo Phone A", IDLE)
        self.button("Tavimo Phone A", "Start")
        # Nothing of the failed start stays: no tunnel, no relay listening, no capture server.
        self.assertNotIn(phone.serial, self.forwards())
        atspi.wait_until(lambda: not [s for s in tcp_sockets(self.program.pid) if s[2] == "0A"], 10,
                         "the relay to stop listening")
        atspi.wait_until(lambda: not self.capture_servers(), 20, "the capture server's adb process to end")
        # With the tunnel possible again, the next Start streams.
        os.remove(flag)
        code = self.start_stream("Tavimo Phone A", phone)
        self.watch_and_stop("Tavimo Phone A", code)

    def capture_servers(self):
        """The program's adb processes that run a capture server."""
        return [pid for pid, args in children(self.program.pid) if any(a.startswith(b"scid=") for a in args)]


def file_on_phone(serial, path="/data/local/tmp/tavimo.jar"):
    """The bytes of the phone's file (pulled back)."""
    with tempfile.TemporaryDirectory() as scratch:
        local = os.path.join(scratch, "pulled")
        adb("-s", serial, "pull", path, local)
        with open(local, "rb") as pulled:
            return pulled.read()


class PhoneAnswers(Streams):
    """Phones whose property query needs more than one try or lacks the phone's own serial,
    and a capture-server file replaced after the phone was prepared."""

    def test_1_phone_without_its_own_serial_streams(self):
        phone = self.plug("e", "Tavimo Phone E", "")
        self.row("Tavimo Phone E")
        code = self.start_stream("Tavimo Phone E", phone)
        self.watch_and_stop("Tavimo Phone E", code)
        self.unplug_phone("e")

    def test_2_refused_first_query_is_asked_again(self):
        # As right after the user allowed the computer: adb says "error: closed" once.
        phone = self.plug("f", "Tavimo Phone F", "TAVF0001", ["--getprop-fails", "1"])
        self.row("Tavimo Phone F")
        self.assertTrue(any("refused getprop" in note for note in phone.notes))
        code = self.start_stream("Tavimo Phone F", phone)
        self.watch_and_stop("Tavimo Phone F", code)
        self.unplug_phone("f")

    def test_3_replaced_server_file_reaches_the_phone(self):
        phone = self.plug("g", "Tavimo Phone G", "TAVG0001")
        self.row("Tavimo Phone G")
        with open(self.server_file, "rb") as first:
            old = first.read()
        atspi.wait_until(lambda: jar_on_phone(phone.serial) and file_on_phone(phone.serial) == old, 30,
                         "the first file on the phone")
        # The user brings another file after the phone was prepared.
        new = old + b"replaced by the user"
        with open(self.server_file, "wb") as replaced:
            replaced.write(new)
        self.press("Tavimo Phone G", "Start")
        self.row_says("Tavimo Phone G", STAGING)
        code = self.start_when_staged("Tavimo Phone G", phone)
        self.assertEqual(file_on_phone(phone.serial), new)
        self.watch_and_stop("Tavimo Phone G", code)

    def unplug_phone(self, key):
        name = self.phones[key].model
        self.phones.pop(key).unplug()
        atspi.wait_until(lambda: not self.rows_of(name), 2 * WITHIN_A_POLL, f"the row of {name} to go")


class WifiFlows(devicetest.ProgramTest):
    """The switch to Wi-Fi where it cannot work, and the way back to USB."""

    def test_1_no_wifi_address(self):
        self.plug("n", "Tavimo Phone N", "TAVN0001", ["--no-wifi"])
        self.press("Tavimo Phone N", "WiFi Connection")
        self.row_says("Tavimo Phone N", r"Connect the phone to Wi-Fi first\.", timeout=WITHIN_A_POLL)
        self.assertEqual(len(self.rows_of("Tavimo Phone N")), 1)

    def test_2_connect_refused(self):
        # Another program holds the phone's adb port on its Wi-Fi address: the phone cannot
        # listen there and the connection is refused.
        wifi = devicetest.wifi_address()
        holder = socket.socket()
        self.addCleanup(holder.close)
        holder.bind((wifi, 5555))
        self.plug("r", "Tavimo Phone R", "TAVR0001", wifi=wifi)
        self.press("Tavimo Phone R", "WiFi Connection")
        self.told(r"Could not connect to the phone over Wi-Fi: .*" + re.escape(wifi), timeout=4 * WITHIN_A_POLL)
        self.assertEqual(len(self.rows_of("Tavimo Phone R")), 1)

    def test_3_back_to_usb(self):
        phone = self.plug("u", "Tavimo Phone U", "TAVU0001")
        self.press("Tavimo Phone U", "WiFi Connection")
        atspi.wait_until(lambda: self.rows_of("Tavimo Phone U, WiFi"), 3 * WITHIN_A_POLL, "the Wi-Fi row")
        self.assertIn(phone.wifi_serial, adb("devices"))
        # The second row's buttons may lie below the list's view: pressed as a user scrolls to them.
        self.press("Tavimo Phone U, WiFi", "USB Connection")
        # One USB row again, whose switch to Wi-Fi works again.
        atspi.wait_until(lambda: not self.rows_of("Tavimo Phone U, WiFi"), 3 * WITHIN_A_POLL, "the Wi-Fi row to go")
        self.assertEqual([r.name.split(", ")[1] for r in self.rows_of("Tavimo Phone U")], ["USB"])
        # Qt Quick does not pass a disabled state on to AT-SPI; the button's description says it.
        atspi.wait_until(lambda: self.button("Tavimo Phone U", "WiFi Connection").description
                         != "Already connected over Wi-Fi", WITHIN_A_POLL, "the USB row's switch to be enabled")
        # adb forgets the network connection rather than keep it "offline".
        atspi.wait_until(lambda: phone.wifi_serial not in adb("devices"), WITHIN_A_POLL,
                         "adb to forget the network connection")


class FourServersBusy(Streams):
    """Four phones stream; a fifth must wait until one stops."""

    NAMES = [f"Tavimo Phone {letter}" for letter in "FGHIJ"]

    def test_fifth_phone_waits_for_a_free_server(self):
        phones = [self.plug(name, name, f"TAV{letter}0001") for name, letter in zip(self.NAMES, "FGHIJ")]
        for name in self.NAMES:
            self.row(name, 2 * WITHIN_A_POLL)
        codes = [self.start_stream(name, phone) for name, phone in zip(self.NAMES[:4], phones[:4])]
        self.assertEqual(len(set(codes)), 4)

        fifth = self.NAMES[4]
        self.press(fifth, "Start")
        self.row_says(fifth, r"Four phones are streaming already\. Stop one of them first\.")
        self.row_says(fifth, IDLE)
        self.assertNotIn(phones[4].serial, self.forwards())

        self.watch_and_stop(self.NAMES[0], codes[0])
        code = self.start_stream(fifth, phones[4])
        for name, stream in zip(self.NAMES[1:], codes[1:] + [code]):
            self.watch_and_stop(name, stream, frames=5)


class GuideAndAudio(devicetest.ProgramTest):
    """The broadcaster guide's two steps, and the audio buttons with the sndcpy script."""

    @classmethod
    def prepare_folder(cls, folder):
        shutil.copy(os.path.join(devicetest.BUILD, "sndcpy"), folder)
        with open(os.path.join(folder, "sndcpy.apk"), "w") as f:
            f.write("stand-in for the sndcpy app; the simulated phone installs any file\n")

    def test_1_guide_has_two_steps(self):
        self.plug("a", "Tavimo Phone A", "TAVA0001")
        self.row("Tavimo Phone A")
        self.session.press(self.session.find(self.app, "push button", "Steps of mirror to OBS"))
        self.session.find(self.app, "label", "Step 1")
        self.assertTrue([t for t in self.session.items(self.app, "label")
                         if "Media Source" in t.name and "Sources" in t.name])
        self.assertFalse(self.session.items(self.app, "push button", "Previous step"))
        self.session.press(self.session.find(self.app, "push button", "Next step"))
        self.session.find(self.app, "label", "Step 2")
        self.assertTrue([t for t in self.session.items(self.app, "label")
                         if "Local File" in t.name and "Tavimo code" in t.name and "Input" in t.name])
        self.assertFalse(self.session.items(self.app, "push button", "Next step"))
        self.session.press(self.session.find(self.app, "push button", "Previous step"))
        self.session.find(self.app, "label", "Step 1")
        self.session.press(self.session.find(self.app, "push button", "Close"))
        self.session.gone(self.app, "label", "Step 1")

    def test_2_install_audio(self):
        serial = self.phones["a"].serial
        self.assertNotIn("com.rom1v.sndcpy", adb("-s", serial, "shell", "pm", "list", "packages"))
        self.press("Tavimo Phone A", "Install Audio")
        self.session.find(self.app, "alert", "The audio app is installed on the phone.", timeout=40)
        self.assertIn("package:com.rom1v.sndcpy", adb("-s", serial, "shell", "pm", "list", "packages"))

    def test_3_start_and_stop_audio(self):
        self.press("Tavimo Phone A", "Start Audio")
        atspi.wait_until(lambda: self.sound_connections(), 40, "the program's connection for the phone's sound")
        self.press("Tavimo Phone A", "Stop Audio")
        atspi.wait_until(lambda: not self.sound_connections(), 10, "the sound connection to close")

    def sound_connections(self):
        """The program's connections to the phone's forwarded sound port (20189)."""
        return [s for s in tcp_sockets(self.program.pid) if s[1] == 20189 and s[2] == "01"]


if __name__ == "__main__":
    # The one argument, when given, names the case (a class) to run.
    unittest.main(verbosity=2, failfast=True)
