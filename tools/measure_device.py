#!/usr/bin/python3
"""Two figures of the whole program with simulated phones, run by hand (not a test):

  start   time from pressing Start to the first frame a broadcaster (ffmpeg) decodes from
          the Tavimo code, median of 10 (after one start that lets the simulated phone
          make its picture);
  cpu     CPU of the program while two phones stream 1080x1920 at 60 fps to two
          broadcasters, next to ffmpeg remuxing the same two streams to FLV (-c copy).

    tests/support/isolated.sh xvfb-run -a python3 tools/measure_device.py [--build build] [start|cpu]

(isolated.sh gives the program a home folder of its own, so its log and settings stay out of
yours.) The start figure also splits the time at the relay's report that the stream runs,
taken from the program's log.

The program is driven over AT-SPI, as in the end-to-end test; everything it starts ends
with it.
"""

import argparse
import os
import re
import shutil
import socket
import statistics
import subprocess
import sys
import tempfile
import threading
import time

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(TOP, "tests", "support"))
import atspi  # noqa: E402

CODE = re.compile(r"tcp://:\d+")
TICKS = os.sysconf("SC_CLK_TCK")


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS


class Rig:
    """The program from a temporary folder, a private adb server and simulated phones."""

    def __init__(self, build, phones, screen):
        self.build = build
        self.folder = tempfile.mkdtemp(prefix="tavimo-measure.")
        for name in ("tavimo", "Config.ini"):
            shutil.copy(os.path.join(build, name), self.folder)
        with open(os.path.join(self.folder, "scrcpy-server"), "w") as f:
            f.write("stand-in\n")
        os.environ["ANDROID_ADB_SERVER_PORT"] = str(free_port())
        subprocess.run(["adb", "start-server"], check=True, capture_output=True)
        self.notes = []
        self.sims = []
        for i in range(phones):
            sim = subprocess.Popen([os.path.join(build, "tools", "phonesim", "tavimo-phonesim"),
                                    "--model", f"Measure {i}", "--serial", f"MEASURE{i}",
                                    "--wifi-ip", f"127.88.{i}.1", "--screen", screen],
                                   stdout=subprocess.PIPE, text=True)
            threading.Thread(target=lambda s=sim: self.notes.extend(s.stdout), daemon=True).start()
            self.sims.append(sim)
        self.session = atspi.Session()
        self.session.start()
        env = dict(os.environ, LANG="en_US.UTF-8", LC_ALL="en_US.UTF-8")
        env.pop("QT_QPA_PLATFORM", None)
        self.program = self.session.launch([os.path.join(self.folder, "tavimo")], env=env, cwd=self.folder)
        self.app = self.session.find_app("Tavimo", timeout=30)
        atspi.wait_until(lambda: len(self.rows()) == phones, 30, f"{phones} rows")

    def rows(self):
        return sorted((r for r in self.session.items(self.app, "list item") if r.name.startswith("Measure")),
                      key=lambda r: r.name)

    def row(self, i):
        return self.rows()[i]

    def press(self, i, name):
        self.session.press(atspi.wait_until(lambda: self.session.items(self.row(i), "push button", name),
                                            30, f"{name} in row {i}")[0])

    def code(self, i):
        return atspi.wait_until(lambda: CODE.search(self.row(i).name), 30, "the code").group(0)

    def close(self):
        self.session.close()
        for sim in self.sims:
            sim.terminate()
            sim.wait()
        subprocess.run(["adb", "kill-server"], capture_output=True)
        shutil.rmtree(self.folder, ignore_errors=True)


def start_to_running():
    """Milliseconds from each "Start service" to the next report of code 6, from the log."""
    path = os.path.join(os.environ["HOME"], ".local", "share", "Orvale", "Tavimo", "Tavimo.log")
    spans, begin = [], None
    with open(path, encoding="utf-8", errors="replace") as log:
        for line in log:
            stamp = re.match(r"\d{4}-\d\d-\d\d (\d\d):(\d\d):(\d\d\.\d{3}) ", line)
            if not stamp:
                continue
            seconds = int(stamp.group(1)) * 3600 + int(stamp.group(2)) * 60 + float(stamp.group(3))
            if "Start service" in line:
                begin = seconds
            elif begin is not None and re.search(r"flvServerState: \S+ 6$", line.strip()):
                spans.append((seconds - begin) * 1000)
                begin = None
    return spans


def first_frame(code):
    viewer = subprocess.Popen(["ffmpeg", "-nostdin", "-v", "error", "-i", code, "-fps_mode", "passthrough",
                               "-frames:v", "1", "-f", "framemd5", "-"], stdout=subprocess.PIPE, text=True)
    for line in viewer.stdout:
        if line.strip() and not line.startswith("#"):
            stamp = time.monotonic()
            viewer.wait(30)
            return stamp
    raise RuntimeError("no frame decoded")


def measure_start(build):
    rig = Rig(build, 1, "1080x1920")
    try:
        times = []
        for run in range(11):
            begin = time.monotonic()
            rig.press(0, "Start")
            code = rig.code(0)
            if run == 0:
                atspi.wait_until(lambda: any("capture server ready" in n for n in rig.notes), 120, "the phone")
            stamp = first_frame(code)
            if run > 0:  # the first run waits for the phone to make its picture
                times.append(stamp - begin)
            # The broadcaster has gone: the row returns to Start by itself.
            atspi.wait_until(lambda: "Click 'Start'" in rig.row(0).name or "closed the stream" in rig.row(0).name,
                             30, "the row to be idle")
        ms = sorted(t * 1000 for t in times)
        print(f"Start to first decoded frame, 10 runs: median {statistics.median(ms):.0f} ms, "
              f"min {ms[0]:.0f} ms, max {ms[-1]:.0f} ms")
        running = sorted(start_to_running()[1:])
        print(f"of which Start to the relay's report that the stream runs (program log): median "
              f"{statistics.median(running):.0f} ms, min {running[0]:.0f} ms, max {running[-1]:.0f} ms")
    finally:
        rig.close()


def ffmpeg_copy_cpu(build, seconds):
    """Two ffmpeg remuxers (-c copy to FLV) of the same kind of stream, paced at 60 fps."""
    work = tempfile.mkdtemp(prefix="tavimo-measure.")
    processes = []
    try:
        clip = os.path.join(work, "clip.h264")
        # The clip the simulated phone makes for 1080x1920, 60 fps, the default 64 Mbit/s.
        subprocess.run(["ffmpeg", "-v", "error", "-f", "lavfi", "-i", "testsrc=size=1080x1920:rate=60", "-t", "2",
                        "-c:v", "libx264", "-preset", "ultrafast", "-tune", "zerolatency", "-pix_fmt", "yuv420p",
                        "-b:v", "64000000", "-g", "120", "-f", "h264", clip], check=True)
        remuxers = []
        for _ in range(2):
            source = subprocess.Popen([os.path.join(build, "tools", "capturesim", "tavimo-capturesim"), "--clip", clip,
                                       "--raw", "--loop", "1000"], stdout=subprocess.PIPE, text=True)
            processes.append(source)
            port = source.stdout.readline().strip()
            remux = subprocess.Popen(["ffmpeg", "-nostdin", "-v", "error", "-f", "h264", "-framerate", "60",
                                      "-i", f"tcp://127.0.0.1:{port}", "-c", "copy", "-f", "flv", "-"],
                                     stdout=subprocess.DEVNULL)
            processes.append(remux)
            remuxers.append(remux)
        time.sleep(3)
        before = [cpu_seconds(p.pid) for p in remuxers]
        time.sleep(seconds)
        return sum(cpu_seconds(p.pid) - b for p, b in zip(remuxers, before)) / seconds
    finally:
        for p in processes:
            p.terminate()
            p.wait()
        shutil.rmtree(work, ignore_errors=True)


def measure_cpu(build, seconds=10):
    rig = Rig(build, 2, "1080x1920")
    viewers = []
    try:
        for i in range(2):
            rig.press(i, "Start")
            code = rig.code(i)
            atspi.wait_until(lambda: sum("capture server ready" in n for n in rig.notes) > i, 120, "the phone")
            viewers.append(subprocess.Popen(["ffmpeg", "-nostdin", "-v", "error", "-i", code, "-c", "copy", "-f",
                                             "null", "-"]))
            atspi.wait_until(lambda: rig.session.items(rig.row(i), "push button", "Stop"), 30, "streaming")
        time.sleep(3)
        before = cpu_seconds(rig.program.pid)
        time.sleep(seconds)
        program = (cpu_seconds(rig.program.pid) - before) / seconds
    finally:
        for v in viewers:
            v.terminate()
            v.wait()
        rig.close()
    remux = ffmpeg_copy_cpu(build, seconds)
    print(f"CPU, two 1080x1920 60 fps streams over {seconds} s (100% = one core):")
    print(f"| the whole program (relays, window, adb polling) | {program * 100:.1f} % |")
    print(f"| two ffmpeg -c copy remuxers to FLV | {remux * 100:.1f} % |")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(TOP, "build"))
    parser.add_argument("what", nargs="*", choices=["start", "cpu"], default=["start", "cpu"])
    args = parser.parse_args()
    if "start" in args.what:
        measure_start(args.build)
    if "cpu" in args.what:
        measure_cpu(args.build)


if __name__ == "__main__":
    main()
