#!/usr/bin/python3
"""The phone's sound inside the stream, through the real program: the setting in the settings
dialog, the capture server's command line it gives by the phone's Android version (as the
simulated phone records it), and what a broadcaster (ffprobe and ffmpeg on the Tavimo code)
then gets, for phones that send their sound (Android 13, which keeps playing it, and 12), for
one too old to, for a locked Android 11 phone, and for one whose capture server refuses it.

Runs under tests/support/isolated.sh and xvfb-run (see tests/e2e/CMakeLists.txt); the case to
run is the first argument (one program run per CTest entry).
"""

import json
import os
import re
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.join(os.environ["TAVIMO_SOURCE_DIR"], "tests", "support"))
sys.path.insert(0, os.path.join(os.environ["TAVIMO_SOURCE_DIR"], "tests", "e2e"))
sys.path.insert(0, os.path.join(os.environ["TAVIMO_SOURCE_DIR"], "tools"))
import atspi  # noqa: E402
import devicetest  # noqa: E402
import screenshots  # noqa: E402
from device_atspi import listening, server_arguments  # noqa: E402

SOUND_SETTING = "Phone sound in the stream (Android 11 and later)"
NO_SOUND_NOTE = "This phone cannot send its sound (Android 11 or later needed)"
UNLOCK_NOTE = "Unlock the phone, then Stop and Start to add its sound"
OTHER_NOTE = "The phone did not send its sound; the log has the capture server's reason"
SOUND_HINT = ("Android 11 and 12 phones are silent while their sound is in the stream; Android 13 and later keep "
              "playing it.")
# The capture server's line on a locked Android 11 phone, as the log keeps it.
LOCKED_LINE = "On Android 11, audio capture must be started in the foreground"
PLAYBACK = ["audio=true", "audio_codec=aac", "audio_source=playback", "audio_dup=true"]
SOUND_REFUSED = ("The capture server refused to send the phone's sound, so the stream has ended. Turn off "
                 "\"Phone sound in the stream\" in the settings, then press Start again.")
# The relay's report of a capture server that answered the sound with its error code (1).
SOUND_REFUSED_LOG = "FLVServer the phone's sound capture failed, codec id 1"
# With TAVIMO_SHOTS set to a folder, the setting and the row note are saved there as pictures.
SHOTS = os.environ.get("TAVIMO_SHOTS", "")


def shot(name):
    if SHOTS:
        os.makedirs(SHOTS, exist_ok=True)
        screenshots.grab(os.environ["DISPLAY"], screenshots.union(screenshots.mapped_windows()),
                         os.path.join(SHOTS, f"{name}-en.png"))


def recorded_arguments(phone, scid):
    """The capture server's arguments as the simulated phone recorded them at its start."""
    marker = ": capture server started with: "
    for note in phone.notes:
        if marker in note and f"scid={scid}" in note:
            return note.split(marker, 1)[1].split()
    raise AssertionError(f"no capture server scrcpy_{scid} was started on {phone.serial}")


def sound_options(args):
    return [a for a in args if a.startswith("audio")]


def streams_of(code):
    """The (kind, codec) of each stream the broadcaster's probe finds on the code."""
    result = subprocess.run(["ffprobe", "-v", "error", "-show_entries", "stream=codec_type,codec_name,sample_rate,"
                             "channels", "-of", "json", code], capture_output=True, text=True, timeout=60)
    if result.returncode != 0:
        raise RuntimeError(f"ffprobe {code}: {result.stderr}")
    return json.loads(result.stdout)["streams"]


def decoded_pictures(code, frames=30):
    """The hashes of the code's first `frames` pictures as ffmpeg decodes them, without an error."""
    result = subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-i", code, "-map", "0:v", "-frames:v", str(frames),
                             "-fps_mode", "passthrough", "-f", "framemd5", "-"], capture_output=True, text=True,
                            timeout=60)
    if result.returncode != 0 or result.stderr:
        raise RuntimeError(f"ffmpeg {code}: {result.stderr}")
    return [line.rsplit(",", 1)[-1].strip() for line in result.stdout.splitlines() if line and not line.startswith("#")]


def decoded_sound_bytes(code, frames=40):
    """Bytes of PCM that ffmpeg decodes from the code's first `frames` sound frames."""
    result = subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-i", code, "-map", "0:a", "-frames:a", str(frames),
                             "-f", "s16le", "-"], capture_output=True, timeout=60)
    if result.returncode != 0:
        raise RuntimeError(f"ffmpeg {code}: {result.stderr.decode(errors='replace')}")
    return len(result.stdout)


class PhoneSound(devicetest.ProgramTest):
    """In order, on one program run: on by default, a phone too old for it, a phone whose
    capture server refuses it, then off and on again."""

    def set_sound(self, on):
        self.session.press(self.session.find(self.app, "push button", "Menu"))
        self.session.press(self.session.find(self.app, "push button", "Settings"))
        save = self.session.find(self.app, "push button", "Save")
        box = self.session.find(self.app, "check box", SOUND_SETTING)
        self.assertEqual(box.description, SOUND_HINT)
        checked = self.session._pyatspi.STATE_CHECKED
        if box.getState().contains(checked) != on:
            self.session.press(box)
            atspi.wait_until(lambda: box.getState().contains(checked) == on, what="the check box to follow")
        shot("sound-setting")
        self.session.press(save)
        self.session.gone(self.app, "push button", "Save")

    def stream_and_look(self, name, phone):
        """Starts the phone's stream and checks that a broadcaster decodes 30 changing pictures
        from it; (its code, its server's arguments, the streams a probe finds)."""
        code = self.start_stream(name, phone)
        args = server_arguments(self.scid(phone))
        self.assertEqual(recorded_arguments(phone, self.scid(phone)), [a for a in args[args.index("3.0.2"):] if a])
        found = streams_of(code)
        pictures = decoded_pictures(code)
        self.assertEqual(len(pictures), 30)
        self.assertGreater(len(set(pictures)), 1, "the decoded pictures change")
        self.row_says(name, "Waiting for the broadcaster")
        return code, args, found

    def stop(self, name, code):
        self.press(name, "Stop")
        self.button(name, "Start")
        atspi.wait_until(lambda: not listening(code), what=f"nothing to listen on {code}")

    def test_1_on_by_default_the_stream_carries_sound(self):
        # Android 13: the sound the apps play, which the phone keeps playing.
        phone = self.plug("a", "Tavimo Phone A", "TAVA0001", ["--sdk", "33", "--release", "13"])
        code, args, found = self.stream_and_look("Tavimo Phone A", phone)
        self.assertEqual(sound_options(args), PLAYBACK)
        sound = [s for s in found if s["codec_type"] == "audio"]
        self.assertEqual(len(sound), 1, found)
        self.assertEqual(sound[0]["codec_name"], "aac")
        # The simulated phone's tone: 48 kHz stereo.
        self.assertEqual(sound[0]["sample_rate"], "48000")
        self.assertEqual(sound[0]["channels"], 2)
        # 40 AAC frames of 1024 samples, two channels of 16 bits.
        self.assertEqual(decoded_sound_bytes(code), 40 * 1024 * 2 * 2)
        self.assertNotIn(NO_SOUND_NOTE, self.row("Tavimo Phone A").name)
        self.stop("Tavimo Phone A", code)

    def test_1b_android_12_sends_its_sound_from_the_default_source(self):
        name = "Tavimo Phone D"
        phone = self.plug("d", name, "TAVD0001", ["--sdk", "31", "--release", "12"])
        code, args, found = self.stream_and_look(name, phone)
        self.assertEqual(sound_options(args), ["audio=true", "audio_codec=aac"])
        self.assertEqual([s["codec_type"] for s in found], ["video", "audio"])
        self.assertEqual(decoded_sound_bytes(code), 40 * 1024 * 2 * 2)
        for note in (NO_SOUND_NOTE, UNLOCK_NOTE, OTHER_NOTE):
            self.assertNotIn(note, self.row(name).name)
        self.stop(name, code)

    def test_1c_locked_android_11_phone_is_told_to_unlock(self):
        name = "Tavimo Phone E"
        phone = self.plug("e", name, "TAVE0001", ["--sdk", "30", "--release", "11", "--locked"])
        seen = len(devicetest.log_lines())
        code, args, found = self.stream_and_look(name, phone)
        self.assertEqual(sound_options(args), ["audio=true", "audio_codec=aac"])
        self.assertEqual([s["codec_type"] for s in found], ["video"])
        self.row_says(name, devicetest.CODE.pattern + ", Waiting for the broadcaster, " + re.escape(UNLOCK_NOTE))
        shot("sound-unlock")
        self.assertTrue(any(LOCKED_LINE in line for line in devicetest.log_lines()[seen:]),
                        "the log has the capture server's line")
        self.stop(name, code)
        self.assertNotIn(UNLOCK_NOTE, self.row(name).name)

    def test_2_old_phone_keeps_its_picture_with_a_note(self):
        phone = self.plug("b", "Tavimo Phone B", "TAVB0001", ["--sdk", "29", "--release", "10"])
        code, args, found = self.stream_and_look("Tavimo Phone B", phone)
        # Too old for its sound to be captured: none is asked for.
        self.assertEqual(sound_options(args), ["audio=false"])
        self.row_says("Tavimo Phone B", devicetest.CODE.pattern + ", Waiting for the broadcaster, "
                      + re.escape(NO_SOUND_NOTE))
        shot("sound-note")
        self.assertEqual([s["codec_type"] for s in found], ["video"])
        self.stop("Tavimo Phone B", code)
        # The note belongs to the stream it was found in.
        self.assertNotIn(NO_SOUND_NOTE, self.row("Tavimo Phone B").name)

    def test_3_refused_sound_ends_the_stream_until_it_is_off(self):
        name = "Tavimo Phone C"
        phone = self.plug("c", name, "TAVC0001", ["--sound-answer", "error"])
        code = self.start_stream(name, phone)
        scid = self.scid(phone)
        self.assertEqual(sound_options(server_arguments(scid)), PLAYBACK)
        seen = len(devicetest.log_lines())
        # The relay meets the phone once a broadcaster comes: the codec id 1 ends it there.
        viewer = devicetest.Broadcaster(code)
        self.row_says(name, re.escape(SOUND_REFUSED))
        shot("sound-refused")
        frames, _ = viewer.finish()
        self.assertEqual(frames, 0, "no picture reached the broadcaster")
        self.button(name, "Start")
        atspi.wait_until(lambda: not listening(code), what=f"nothing to listen on {code}")
        atspi.wait_until(lambda: not devicetest.server_processes(scid), what="the capture server's adb process to end")
        atspi.wait_until(lambda: phone.serial not in self.forwards(), what="the forward to go")
        self.assertTrue(any(SOUND_REFUSED_LOG in line for line in devicetest.log_lines()[seen:]),
                        "the log has the relay's report")

        # The same settings would fail again: the stream does not come back by itself.
        def ended():
            row = self.row(name)
            return (SOUND_REFUSED in row.name and self.session.items(row, "push button", "Start")
                    and not listening(code) and phone.serial not in self.forwards())
        atspi.holds(ended, 2 * devicetest.POLL_S, "the stream stays ended with its message")

        # As the message says: the setting off, Start gives the picture alone.
        self.set_sound(False)
        try:
            code, args, found = self.stream_and_look(name, phone)
            self.assertIn("audio=false", args)
            self.assertEqual([s["codec_type"] for s in found], ["video"])
            self.assertNotIn(SOUND_REFUSED, self.row(name).name)
            self.stop(name, code)
        finally:
            self.set_sound(True)

    def test_4_off_the_stream_is_as_before(self):
        self.set_sound(False)
        code, args, found = self.stream_and_look("Tavimo Phone A", self.phones["a"])
        self.assertIn("audio=false", args)
        self.assertNotIn("audio_codec=aac", args)
        self.assertEqual([s["codec_type"] for s in found], ["video"])
        self.stop("Tavimo Phone A", code)

    def test_5_on_again(self):
        self.set_sound(True)
        code, args, found = self.stream_and_look("Tavimo Phone A", self.phones["a"])
        self.assertEqual(sound_options(args), PLAYBACK)
        self.assertIn("audio", [s["codec_type"] for s in found])
        self.stop("Tavimo Phone A", code)


if __name__ == "__main__":
    unittest.main(verbosity=2, failfast=True)
