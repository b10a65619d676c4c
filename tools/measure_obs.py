#!/usr/bin/python3
"""Press of "Add to OBS" to the phone's first picture in the real OBS, through the window,
median of 5, run by hand (not a test):

    tests/support/isolated.sh xvfb-run -a /usr/bin/python3 tools/measure_obs.py [--build build]

It runs the setting-up of the end-to-end test tests/obs/obs_atspi.py (the program driven
over AT-SPI, a simulated phone, obs-studio with its server on, a private keyring), enters
OBS's port and password in the settings, then five times: Start when the stream is not
running, press Add to OBS, and time until OBS's screenshot of the source is not black; the
input is then removed from OBS, so every press makes it anew.
"""

import argparse
import base64
import os
import statistics
import sys
import time
import unittest

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
RUNS = 5


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(TOP, "build"))
    args = parser.parse_args()
    os.environ.setdefault("TAVIMO_BUILD_DIR", os.path.abspath(args.build))
    os.environ.setdefault("TAVIMO_SOURCE_DIR", TOP)
    sys.path.insert(0, os.path.join(TOP, "tests", "obs"))
    import obs_atspi  # noqa: E402  the end-to-end test's set-up
    atspi = obs_atspi.atspi
    times = []

    class Measure(obs_atspi.AddToObs):
        def test_measure(self):
            self.test_1_settings_test_connection()
            client = self.obs_client()
            for run in range(RUNS):
                def add_button():
                    start = self.session.items(self.row(), "push button", "Start")
                    if start:
                        self.session.press(start[0])
                    hits = self.session.items(self.row(), "push button", "Add to OBS")
                    return hits[0] if hits else None
                add = atspi.wait_until(add_button, 30, "the Add to OBS button")
                atspi.wait_until(lambda: sum("capture server ready" in n for n in self.notes) > run, 60,
                                 "the capture server")
                pressed = time.monotonic()
                self.session.press(add)

                def picture():
                    status, shot = client.request("GetSourceScreenshot", {"sourceName": obs_atspi.INPUT,
                                                                          "imageFormat": "png", "imageWidth": 96})
                    return status["result"] and obs_atspi.brightest(
                        base64.b64decode(shot["imageData"].split(",", 1)[1])) > 48
                atspi.wait_until(picture, 30, "the picture in OBS")
                times.append((time.monotonic() - pressed) * 1000)
                print(f"run {run + 1}: {times[-1]:.0f} ms", flush=True)
                client.request("RemoveInput", {"inputName": obs_atspi.INPUT})
                atspi.wait_until(lambda: obs_atspi.INPUT not in [
                    i["inputName"] for i in client.request("GetInputList")[1]["inputs"]], 30, "the input to go")
            client.close()

    result = unittest.TextTestRunner(verbosity=0).run(unittest.TestSuite([Measure("test_measure")]))
    if not result.wasSuccessful() or not times:
        return 1
    print(f"press of Add to OBS to the first picture in OBS, through the window: median "
          f"{statistics.median(times):.0f} ms, min {min(times):.0f}, max {max(times):.0f} "
          f"({', '.join(f'{t:.0f}' for t in times)} ms)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
