#!/usr/bin/python3
"""tools/demo as a user runs it, headless: it starts its adb server, simulated phone and the
program; once the program's window is closed, nothing of it is left: no adb server on its
port, no simulator, no temporary folder.

Runs under tests/support/isolated.sh and xvfb-run (see tests/tools/CMakeLists.txt).
"""

import os
import re
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.environ["TAVIMO_SOURCE_DIR"], "tests", "support"))
import atspi  # noqa: E402

DEMO = os.path.join(os.environ["TAVIMO_SOURCE_DIR"], "tools", "demo")
BUILD = os.environ["TAVIMO_BUILD_DIR"]


def listening(port):
    """Whether an IPv4 socket listens on port (read from the kernel's table)."""
    suffix = f":{port:04X}"
    with open("/proc/net/tcp", encoding="ascii") as table:
        for line in table.readlines()[1:]:
            fields = line.split()
            if fields[1].endswith(suffix) and fields[3] == "0A":
                return True
    return False


def alive(pid):
    try:
        with open(f"/proc/{pid}/stat", encoding="ascii") as stat:
            return stat.read().rsplit(")", 1)[1].split()[0] != "Z"
    except FileNotFoundError:
        return False


class DemoLeavesNothing(unittest.TestCase):
    def test_window_closed_ends_everything(self):
        temp = tempfile.mkdtemp(dir=os.environ["HOME"])
        env = dict(os.environ, TMPDIR=temp, LANG="en_US.UTF-8", LC_ALL="en_US.UTF-8")
        env.pop("QT_QPA_PLATFORM", None)
        output_path = os.path.join(os.environ["HOME"], "demo-output.txt")

        def output():
            with open(output_path, encoding="utf-8", errors="replace") as text:
                return text.read()

        with open(output_path, "w", encoding="utf-8") as out:
            demo = subprocess.Popen(["bash", DEMO, "--build", BUILD], env=env, stdout=out, stderr=subprocess.STDOUT)
        try:
            pattern = r"adb server on port (\d+), 1 simulated phone\(s\) \(pid (\d+)\)"
            found = atspi.wait_until(lambda: re.search(pattern, output()) or demo.poll() is not None, 60,
                                     "the demo's first lines")
            self.assertIsNot(found, True, "the demo ended at once: " + output())
            port, sim = int(found.group(1)), int(found.group(2))
            self.assertTrue(listening(port), "the demo's adb server runs")
            self.assertTrue(alive(sim), "the simulator runs")
            self.assertEqual(len(self.demo_folders(temp)), 1, "the demo's folder")

            windows = atspi.wait_until(lambda: atspi.top_level_windows("Tavimo"), 60, "the program's window")
            atspi.request_close(windows[0][0])
            self.assertEqual(demo.wait(timeout=60), 0, output())
        finally:
            if demo.poll() is None:  # a failed check: the demo's own clean-up ends the rest
                demo.terminate()
                try:
                    demo.wait(timeout=20)
                except subprocess.TimeoutExpired:
                    demo.kill()
                    demo.wait()

        self.assertFalse(listening(port), f"an adb server still listens on the demo's port {port}")
        self.assertFalse(alive(sim), f"the simulator (pid {sim}) still runs")
        self.assertEqual(self.demo_folders(temp), [], "the demo's temporary folder is left")

    @staticmethod
    def demo_folders(temp):
        # adb's server log lands there too; it is adb's, not the demo's.
        return [name for name in os.listdir(temp) if name.startswith("tavimo-demo.")]


if __name__ == "__main__":
    unittest.main()
