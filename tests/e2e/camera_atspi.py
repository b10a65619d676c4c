#!/usr/bin/python3
"""A phone's cameras through the window: the row's Source choice, a camera's stream decoded by
ffmpeg (the simulated camera's tinted picture, not the screen's), the screen and a camera of
one phone at once, an Android 11 phone that offers no camera, and each camera failure told on
the row while the phone's screen goes on streaming.

Runs under tests/support/isolated.sh and xvfb-run (see tests/e2e/CMakeLists.txt).
"""

import os
import re
import subprocess
import sys
import threading
import unittest

sys.path.insert(0, os.path.join(os.environ["TAVIMO_SOURCE_DIR"], "tests", "support"))
import atspi  # noqa: E402

from devicetest import CODE, WITHIN_A_POLL, ProgramTest, click  # noqa: E402

WAITING = "Waiting for the broadcaster"


class Colours:
    """ffmpeg opening a Tavimo code as a broadcaster does, each picture shrunk to its average
    colour: which source plays shows in the colour (the simulated cameras are tinted)."""

    def __init__(self, code):
        self.process = subprocess.Popen(
            ["ffmpeg", "-nostdin", "-v", "error", "-i", code, "-map", "0:v", "-fps_mode", "passthrough",
             "-vf", "scale=1:1:flags=area", "-pix_fmt", "rgb24", "-f", "rawvideo", "-"],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.colours = []
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()

    def _read(self):
        while True:
            pixel = self.process.stdout.read(3)
            if len(pixel) < 3:
                return
            self.colours.append(tuple(pixel))

    @property
    def frames(self):
        return len(self.colours)

    def wait_frames(self, count, what="the stream"):
        atspi.wait_until(lambda: self.frames >= count, 30, f"{count} decoded frames of {what} (have {self.frames})")

    def tint(self):
        """"blue", "green" or "red" when one channel of the latest picture outweighs the others
        twice over; "none" for the screen's untinted pattern."""
        r, g, b = self.colours[-1]
        for name, channel, others in (("red", r, (g, b)), ("green", g, (r, b)), ("blue", b, (r, g))):
            if channel > 2 * max(others):
                return name
        return "none"

    def finish(self):
        if self.process.poll() is None:
            self.process.terminate()
        self.process.wait(timeout=30)
        self._reader.join(10)
        self.process.stdout.close()


class Cameras(ProgramTest):
    """One program run; each test plugs phones of its own (own serials, so remembered choices
    stay apart) and leaves nothing streaming."""

    def source_field(self, row_start):
        return atspi.wait_until(lambda: (self.session.items(self.row(row_start), "combo box", "Source") or [None])[0],
                                what=f"the Source choice of {row_start!r}")

    def open_choice(self, row_start):
        """Opens the row's Source choice (a combo box has no press action: clicked); the names
        its list offers."""
        click(self.source_field(row_start))
        self.session.find(self.app, "list item", "Screen")
        return [item.name for item in self.session.items(self.app, "list item") if not item.name.startswith("Tavimo")]

    def choose(self, row_start, source):
        # The list fills once the phone's cameras are listed (after its first Start).
        def offered():
            names = self.open_choice(row_start)
            if source in names:
                return True
            self.session.press(self.session.find(self.app, "list item", "Screen"))
            self.session.gone(self.app, "list item", "Screen")
            return False
        atspi.wait_until(offered, WITHIN_A_POLL, f"{source!r} offered on {row_start!r}")
        self.session.press(self.session.find(self.app, "list item", source))
        self.session.gone(self.app, "list item", source)
        atspi.wait_until(lambda: self.source_field(row_start).description == source,
                         what=f"the Source choice to read {source!r}")

    def start_source(self, row_start, phone, source):
        """Chooses `source`, presses Start; the new stream's code once its server serves."""
        self.choose(row_start, source)
        codes = set(CODE.findall(self.row(row_start).name))
        ready = ready_servers(phone)
        self.press(row_start, "Start")
        code = atspi.wait_until(lambda: self.new_code(row_start, codes), what=f"the code of {source!r}")
        atspi.wait_until(lambda: ready_servers(phone) > ready, 60, "the capture server")
        return code

    def new_code(self, row_start, codes):
        """A code the row shows that is not among `codes`, or None."""
        fresh = set(CODE.findall(self.row(row_start).name)) - codes
        return "tcp://:" + fresh.pop() if fresh else None

    def first_start(self, row_start, phone):
        """The phone's first Start (the screen); its code."""
        return self.start_stream(row_start, phone)

    def server_lines(self, phone):
        return [n for n in phone.notes if "capture server started with:" in n and "list_cameras" not in n]

    def stop_all(self, row_start):
        while True:
            stops = self.session.items(self.row(row_start), "push button", "Stop")
            if not stops:
                break
            self.session.press(stops[0])
            atspi.wait_until(lambda: len(self.session.items(self.row(row_start), "push button", "Stop")) < len(stops),
                             what="a stream to stop")

    def set_resolution(self, label):
        self.session.press(self.session.find(self.app, "push button", "Menu"))
        self.session.press(self.session.find(self.app, "push button", "Settings"))
        save = self.session.find(self.app, "push button", "Save")
        click(self.session.find(self.app, "combo box", "Resolution:"))
        self.session.press(self.session.find(self.app, "list item", label))
        self.session.gone(self.app, "list item", label)
        self.session.press(save)
        self.session.gone(self.app, "push button", "Save")

    def test_1_back_camera_plays_its_own_picture(self):
        phone = self.plug("a", "Tavimo Phone A", "TAVCAMA1")
        screen_code = self.first_start("Tavimo Phone A", phone)
        self.press("Tavimo Phone A", "Stop")
        self.button("Tavimo Phone A", "Start")

        code = self.start_source("Tavimo Phone A", phone, "Back camera")
        self.assertNotEqual(code, screen_code, "the camera's stream has a code of its own")
        self.assertIn("video_source=camera", self.server_lines(phone)[-1])
        self.row_says("Tavimo Phone A", r"Back camera, " + re.escape(code) + ", " + WAITING)
        viewer = Colours(code)
        try:
            viewer.wait_frames(10, "the back camera")
            self.assertEqual(viewer.tint(), "blue", "the back camera's picture, not the screen's")
        finally:
            self.press("Tavimo Phone A", "Stop")
            viewer.finish()
        self.button("Tavimo Phone A", "Start")

    def test_2_screen_and_camera_at_once(self):
        phone = self.phones["a"]
        self.choose("Tavimo Phone A", "Screen")
        screen_code = self.start_source("Tavimo Phone A", phone, "Screen")
        camera_code = self.start_source("Tavimo Phone A", phone, "Back camera")
        self.assertNotEqual(screen_code, camera_code)
        self.row_says("Tavimo Phone A", r"Screen, " + re.escape(screen_code) + r", .*Back camera, "
                      + re.escape(camera_code))
        screen, camera = Colours(screen_code), Colours(camera_code)
        try:
            screen.wait_frames(10, "the screen")
            camera.wait_frames(10, "the camera")
            # Both play at once: each decodes more while the other is open.
            counts = (screen.frames, camera.frames)
            screen.wait_frames(counts[0] + 10, "the screen")
            camera.wait_frames(counts[1] + 10, "the camera")
            self.assertEqual(screen.tint(), "none")
            self.assertEqual(camera.tint(), "blue")

            # The screen's own Stop ends the screen only; the row's Stop is the chosen camera's.
            own = [b for b in self.session.items(self.row("Tavimo Phone A"), "push button", "Stop")
                   if b.description == "Tavimo Phone A, Screen"]
            self.assertEqual(len(own), 1)
            self.session.press(own[0])
            # (The row's notice may name a code too: the screen's block is looked for by its Copy.)
            atspi.wait_until(lambda: not [b for b in self.session.items(self.row("Tavimo Phone A"), "push button", "Copy")
                                          if b.description == "Tavimo Phone A, Screen"],
                             what="the screen's stream to end")
            counts = camera.frames
            camera.wait_frames(counts + 10, "the camera after the screen's Stop")
        finally:
            self.stop_all("Tavimo Phone A")
            screen.finish()
            camera.finish()
        self.button("Tavimo Phone A", "Start")

    def test_3_android_11_offers_no_camera(self):
        phone = self.plug("old", "Tavimo Phone Old", "TAVCAMO1", ["--sdk", "30", "--release", "11"])
        self.first_start("Tavimo Phone Old", phone)
        self.press("Tavimo Phone Old", "Stop")
        names = self.open_choice("Tavimo Phone Old")
        self.assertEqual(names, ["Screen"])
        self.session.find(self.app, "label", "Cameras need Android 12")
        self.session.press(self.session.find(self.app, "list item", "Screen"))
        self.session.gone(self.app, "label", "Cameras need Android 12")
        self.phones.pop("old").unplug()

    def test_4_camera_failures_reach_the_row_and_the_screen_goes_on(self):
        # (case, the phone's options, the camera chosen, the options it comes back with, or None
        # when it stays, the row's words)
        cases = [
            ("camera taken", ["--camera-taken", "2000"], "Back camera", None,
             r"Another app took the camera; the stream ended"),
            ("no size fits", ["--camera-sizes", "4000x3000"], "Back camera", None,
             r"No camera size fits the resolution; change it in the settings"),
            ("facing gone", ["--cameras", "back,front"], "Front camera", ["--cameras", "back"],
             r"No camera faces that way; choose another under Source"),
            ("camera id gone", ["--cameras", "back,front,external"], "Camera 2", ["--cameras", "back,front"],
             r"The chosen camera is gone; choose again under Source"),
        ]
        # A bound the simulated cameras' own sizes fit in, and 4000x3000 does not.
        self.set_resolution("720P")
        for number, (case, options, camera, later, words) in enumerate(cases):
            with self.subTest(case):
                name = f"Tavimo Cam {number}"
                serial = f"TAVCAM{number:02d}"
                phone = self.plug("cam", name, serial, options)
                self.first_start(name, phone)
                self.choose(name, camera)
                if later is not None:
                    # The phone comes back changed, its screen's stream resuming, the camera
                    # still chosen.
                    self.phones.pop("cam").unplug()
                    phone = self.plug("cam", name, serial, later)
                screen_code = "tcp://:" + self.row_says(name, CODE.pattern + ", " + WAITING,
                                                        timeout=3 * WITHIN_A_POLL).group(1)
                phone.wait_server_ready(self.scid(phone))
                screen = Colours(screen_code)
                viewers = [screen]
                try:
                    screen.wait_frames(10, "the screen")
                    self.assertEqual(self.source_field(name).description, camera)
                    ready = ready_servers(phone)
                    self.press(name, "Start")

                    # A camera fails as the broadcaster connects: one connects to the camera's
                    # code once its server serves (the simulator listens once its clip is made).
                    def told():
                        if re.search(words, self.row(name).name):
                            return True
                        code = self.new_code(name, {screen_code[len("tcp://:"):]})
                        if code and len(viewers) == 1 and ready_servers(phone) > ready:
                            viewers.append(Colours(code))
                        return False
                    try:
                        atspi.wait_until(told, 60, f"row {name!r} to say {words!r}")
                    except TimeoutError as error:
                        raise TimeoutError(f"{error}; it says {self.row(name).name!r}") from None
                    counts = screen.frames
                    screen.wait_frames(counts + 10, "the screen after the camera's failure")
                    self.assertIn(screen_code, self.row(name).name)
                finally:
                    self.stop_all(name)
                    for viewer in viewers:
                        viewer.finish()
                self.phones.pop("cam").unplug()
                atspi.wait_until(lambda: not self.rows_of(name), WITHIN_A_POLL, f"row {name!r} to go")


def ready_servers(phone):
    return len([n for n in phone.notes if "capture server ready" in n])


if __name__ == "__main__":
    unittest.main(verbosity=2, failfast=True)
