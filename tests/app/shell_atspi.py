#!/usr/bin/python3
"""The real program under a virtual display, driven from outside as a screen reader does.

Runs under tests/support/isolated.sh and xvfb-run (see tests/app/CMakeLists.txt); the
program is TAVIMO_BUILD_DIR/tavimo.
"""

import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.environ["TAVIMO_SOURCE_DIR"], "tests", "support"))
import atspi  # noqa: E402

PROGRAM = os.path.join(os.environ["TAVIMO_BUILD_DIR"], "tavimo")
LOG = os.path.join(os.environ["HOME"], ".local", "share", "Orvale", "Tavimo", "Tavimo.log")


def log_text():
    try:
        with open(LOG, encoding="utf-8", errors="replace") as log:
            return log.read()
    except FileNotFoundError:
        return ""


class ShellFromOutside(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.session = atspi.Session()
        # Runs also when the set-up fails half way, so nothing outlives the test.
        cls.addClassCleanup(cls.session.close)
        cls.session.start()
        env = dict(os.environ, LANG="en_US.UTF-8", LC_ALL="en_US.UTF-8")
        env.pop("QT_QPA_PLATFORM", None)
        cls.program = cls.session.launch([PROGRAM], env=env)
        cls.app = cls.session.find_app("Tavimo", timeout=30)

    def setUp(self):
        self.assertIsNone(self.program.poll(), "the program is running")

    def open_menu(self):
        self.session.press(self.session.find(self.app, "push button", "Menu"))

    def test_1_log_shows_start(self):
        atspi.wait_until(lambda: "screenCapturePath:" in log_text(), what="the start lines in the log")
        text = log_text()
        self.assertRegex(text, r"App Version: 2\.2\.4")
        capture = os.path.join(os.environ["HOME"], ".local", "share", "Orvale", "Tavimo", "capture")
        self.assertIn("screenCapturePath: " + capture, text)
        self.assertTrue(os.path.isdir(capture))

    def test_2_menu_lists_its_entries(self):
        self.open_menu()
        for name in ("Settings", "English", "Support", "User Guide", "Check for Updates", "About"):
            self.session.find(self.app, "push button", name)
        # The frame's own close and minimise are the system's: the bar does not repeat them.
        self.assertFalse(self.session.items(self.app, "push button", "Close"))
        self.assertFalse(self.session.items(self.app, "push button", "Minimise"))

    def test_3_support_message(self):
        self.open_menu()
        self.session.press(self.session.find(self.app, "push button", "Support"))
        self.session.gone(self.app, "push button", "User Guide")
        self.session.find(self.app, "label", "Please join QQ group: https://orvale.com/tavimo/support")
        self.session.press(self.session.find(self.app, "push button", "OK"))
        self.session.gone(self.app, "push button", "OK")

    def test_4_settings(self):
        self.open_menu()
        self.session.press(self.session.find(self.app, "push button", "Settings"))
        self.session.find(self.app, "frame", "General Settings")
        self.session.press(self.session.find(self.app, "push button", "Cancel"))
        self.session.gone(self.app, "frame", "General Settings")

    def test_5_update_check_without_address(self):
        self.open_menu()
        self.session.press(self.session.find(self.app, "push button", "Check for Updates"))
        # No check was made: the dialog says why instead of claiming the version is the latest.
        self.session.find(self.app, "label", "No update address is set")
        self.assertFalse(self.session.items(self.app, "label", "You are using the latest version: V2.2.4"))
        self.session.press(self.session.find(self.app, "push button", "OK"))
        self.session.gone(self.app, "label", "No update address is set")

    def test_6_about_box(self):
        self.open_menu()
        self.session.press(self.session.find(self.app, "push button", "About"))
        self.session.find(self.app, "label", "V2.2.4")
        self.session.find(self.app, "push button", "https://orvale.com/tavimo")
        # With the system frame the box is closed by the frame's close button; it is the
        # smaller of the two windows titled so.
        windows = atspi.wait_until(lambda: len(atspi.top_level_windows("Tavimo")) == 2 and
                                   atspi.top_level_windows("Tavimo"), what="the about box's window")
        about = min(windows, key=lambda w: w[1] * w[2])
        atspi.request_close(about[0])
        self.session.gone(self.app, "label", "V2.2.4")

    # Last: the frame's close button ends the program through the closing animation.
    def test_7_close_ends_program(self):
        windows = atspi.top_level_windows("Tavimo")
        self.assertEqual(len(windows), 1, "only the main window is open")
        atspi.request_close(windows[0][0])
        self.assertEqual(self.program.wait(timeout=15), 0)
        self.assertIn("Exit App", log_text())


if __name__ == "__main__":
    unittest.main(verbosity=2)
