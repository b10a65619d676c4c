"""The shared test helpers' own promises: a check that fails inside a wait fails at once, a
phone simulator that never says it is up is ended after its time limit, and a broadcaster
that does not end in time is ended. Without a display or a bus (no program is started)."""

import os
import socket
import stat
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import atspi  # noqa: E402
import devicetest  # noqa: E402


class WaitUntil(unittest.TestCase):
    def test_a_failed_check_inside_is_not_retried(self):
        calls = []

        def condition():
            calls.append(1)
            raise AssertionError("the row says something else")
        started = time.monotonic()
        with self.assertRaisesRegex(AssertionError, "the row says something else"):
            atspi.wait_until(condition, 30, "a row")
        self.assertEqual(len(calls), 1)
        self.assertLess(time.monotonic() - started, 10)

    def test_other_errors_are_retried_until_true(self):
        answers = [LookupError("not there yet"), None, "found"]

        def condition():
            answer = answers.pop(0)
            if isinstance(answer, Exception):
                raise answer
            return answer
        self.assertEqual(atspi.wait_until(condition, 30, "an item"), "found")

    def test_times_out_with_the_last_error(self):
        def condition():
            raise LookupError("still missing")
        with self.assertRaisesRegex(TimeoutError, "still missing"):
            atspi.wait_until(condition, 0.3, "an item")


class Processes(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.addCleanup(self.folder.cleanup)

    def test_a_silent_phone_simulator_is_ended(self):
        # Stands for a simulator that hangs before its first line; it records its process id.
        script = os.path.join(self.folder.name, "silent-phonesim")
        pid_file = os.path.join(self.folder.name, "pid")
        with open(script, "w") as f:
            f.write(f"#!/bin/sh\necho $$ > {pid_file}\nexec sleep 600\n")
        os.chmod(script, stat.S_IRWXU)
        original = devicetest.PHONESIM, devicetest.Phone.START_TIMEOUT
        devicetest.PHONESIM, devicetest.Phone.START_TIMEOUT = script, 1
        try:
            with self.assertRaises(TimeoutError):
                devicetest.Phone("Silent", "SILENT01")
        finally:
            devicetest.PHONESIM, devicetest.Phone.START_TIMEOUT = original
        with open(pid_file) as f:
            pid = int(f.read())
        self.assertFalse(os.path.exists(f"/proc/{pid}"), "the simulator is still running")

    def test_a_broadcaster_that_does_not_end_is_ended(self):
        # A code that is listened on and never sends a byte: ffmpeg waits for ever.
        with socket.socket() as listener:
            listener.bind(("127.0.0.1", 0))
            listener.listen(1)
            broadcaster = devicetest.Broadcaster(f"tcp://:{listener.getsockname()[1]}")
            with self.assertRaises(subprocess.TimeoutExpired):
                broadcaster.finish(timeout=1)
            self.assertIsNotNone(broadcaster.process.poll(), "ffmpeg is still running")


if __name__ == "__main__":
    unittest.main()
