#!/usr/bin/python3
"""How soon each broadcaster, on its own default settings, shows the first picture of a Tavimo
code, on the first connection and on a reconnect; run by hand (not a test). Two relays are
measured side by side in one run: `--before`, another tavimo-relay program (say, a build of the
previous version), and the one in `--build`.

  obs          OBS 29's media source as it comes (only the code as its input; the reconnect
               delay of 1 s and close_when_inactive so that hiding and showing its scene item
               reconnects); picture: the first new, non-black GetSourceScreenshot
  obs-addtoobs the source as "Add to OBS" sets it up (format flv, 1 MB buffering, ffmpeg_options
               "fpsprobesize=0 timeout=3000000")
  ffmpeg       `ffmpeg -i <code>`; picture: the first decoded frame
  ffplay       `ffplay <code>` in the virtual display; picture: the first frame through its
               filter graph (showinfo), which ffplay shows at its next refresh
  gst          gst-launch-1.0 tcpclientsrc ! flvdemux ! h264parse ! avdec_h264 ! fakesink;
               picture: the first buffer the sink receives

    tests/support/isolated.sh xvfb-run -a /usr/bin/python3 tools/measure_firstpicture.py \\
        --before <old tavimo-relay> [--build build] [--runs 10] [--fps 30 60] [--sound no yes] \\
        [--decoder-threads N] [which ...]

`--decoder-threads` gives ffmpeg's, ffplay's and GStreamer's H.264 decoders that many threads
instead of their default (one per core): a frame-threaded decoder gives out its first picture
only once every thread has a frame, so each thread beyond the first adds a frame's time.

Times are taken from the moment the broadcaster's connection reached the relay (its code 0 on
the first connection, 9 on a reconnect) to its first picture; the first connection is a fresh
phone and relay each run, the reconnect the last of them after its broadcaster left (1 to 2 s
later, anywhere between the phone's key frames). Each line of results is printed as it comes.
"""

import argparse
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

from measure_reconnect import Obs, Relay, end, free_port, lit, wait_until

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
GOAL_S = {"obs-addtoobs": 0.3}
DEFAULT_GOAL_S = 0.5
ADD_TO_OBS = {"input_format": "flv", "buffering_mb": 1}
ADD_TO_OBS_OPTIONS = "fpsprobesize=0 timeout=3000000"


class Program:
    """A broadcaster that is a process: started on the code, it prints a line for which
    `first(line)` holds (on stdout or stderr) when its first picture is there."""

    def __init__(self, command, first, stderr=False, env=None):
        self.command, self.first, self.stderr, self.env = command, first, stderr, env

    def connect(self, code):
        command = [part.replace("CODE", code) for part in self.command]
        pipe = {"stderr": subprocess.PIPE, "stdout": subprocess.DEVNULL} if self.stderr else \
            {"stdout": subprocess.PIPE, "stderr": subprocess.DEVNULL}
        self.process = subprocess.Popen(command, text=True, env=self.env and dict(os.environ, **self.env), **pipe)

    def first_picture(self):
        for line in (self.process.stderr if self.stderr else self.process.stdout):
            if self.first(line):
                return time.monotonic()
        raise RuntimeError(f"{self.command[0]} ended before its first picture")

    def leave(self):
        end(self.process)

    def close(self):
        pass


class ObsSource:
    """OBS 29 with the code in a media source whose scene item is shown to connect and hidden
    to leave; its port stays the same for every relay."""

    def __init__(self, folder, port, options, settings):
        # Hidden from the start: an item shown before any relay listens fails its first open,
        # and hidden during the reconnect that follows, OBS 29 sometimes never opens it again.
        self.obs = Obs(f"tcp://:{port}", folder, options, settings=settings, visible=False)

    def connect(self, code):
        self.before = self.obs.picture()
        self.obs.show(True)

    def first_picture(self):
        wait_until(lambda: (lambda p: lit(p) and p != self.before)(self.obs.picture()), 30, "the picture in OBS")
        return time.monotonic()

    def leave(self):
        self.obs.show(False)

    def close(self):
        self.obs.close()


def programs(threads=None):
    """The broadcasters by name; `threads`: their decoders' thread count (None: their default)."""
    ff_threads = ["-threads", str(threads)] if threads else []
    gst_threads = [f"max-threads={threads}"] if threads else []
    return {
        "ffmpeg": lambda folder, port: Program(
            ["ffmpeg", "-nostdin", "-v", "error"] + ff_threads + ["-i", "CODE", "-fps_mode", "passthrough",
                                                                  "-flush_packets", "1", "-f", "framemd5", "-"],
            lambda line: not line.startswith("#")),
        "ffplay": lambda folder, port: Program(
            ["ffplay", "-hide_banner", "-loglevel", "info"] + ff_threads + ["-vf", "showinfo", "CODE"],
            lambda line: "n:   0 " in line, stderr=True, env={"SDL_AUDIODRIVER": "dummy"}),
        "gst": lambda folder, port: Program(
            ["gst-launch-1.0", "-v", "tcpclientsrc", "host=127.0.0.1", "port=" + str(port), "!", "flvdemux", "name=d",
             "d.video", "!", "queue", "!", "h264parse", "!", "avdec_h264"] + gst_threads
            + ["!", "fakesink", "silent=false"], lambda line: "chain" in line),
        "obs": lambda folder, port: ObsSource(folder, port, "", {}),
        "obs-addtoobs": lambda folder, port: ObsSource(folder, port, ADD_TO_OBS_OPTIONS, ADD_TO_OBS),
    }


def run_once(relay, viewer, code_seen):
    """The time to the first picture; None when none came (the run then counts as missed)."""
    after = len(relay.codes)
    viewer.connect(relay.code)
    try:
        shown = viewer.first_picture()
    except (TimeoutError, RuntimeError) as error:
        print(f"  no picture: {error}", file=sys.stderr, flush=True)
        return None
    connected = relay.wait_code(code_seen, after)
    return shown - connected


def measure(build, folder, relay_program, viewer_kind, fps, sound, runs, threads, report):
    port = free_port()
    viewer = programs(threads)[viewer_kind](folder, port)
    times = {"first": [], "reconnect": []}
    relay = None
    try:
        for run in range(runs):
            relay = Relay(build, folder, sound, fps, relay_program, port)
            times["first"].append(run_once(relay, viewer, 0))
            after = len(relay.codes)
            viewer.leave()
            if times["first"][-1] is not None:
                relay.wait_code(8, after)
            # The last phone and relay stay for the reconnects.
            if run + 1 < runs:
                relay.close()
        for _ in range(runs):
            time.sleep(random.uniform(1, 2))
            times["reconnect"].append(run_once(relay, viewer, 9))
            after = len(relay.codes)
            viewer.leave()
            if times["reconnect"][-1] is None:
                break  # this relay is in no state to measure more
            relay.wait_code(8, after)
    finally:
        if relay:
            relay.close()
        viewer.close()
    for kind, values in times.items():
        report(kind, values)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default=os.path.join(TOP, "build"))
    parser.add_argument("--before", required=True, help="the tavimo-relay program to compare with")
    parser.add_argument("--runs", type=int, default=10)
    parser.add_argument("--fps", type=int, nargs="+", default=[30, 60])
    parser.add_argument("--sound", choices=["no", "yes"], nargs="+", default=["no", "yes"])
    parser.add_argument("--decoder-threads", type=int, help="threads of ffmpeg's, ffplay's and GStreamer's "
                        "decoders (default: theirs, one per core)")
    parser.add_argument("which", nargs="*", help="any of " + ", ".join(programs()) + " (default: all)")
    args = parser.parse_args()
    unknown = set(args.which) - set(programs())
    if unknown:
        parser.error("unknown: " + ", ".join(sorted(unknown)))
    build = os.path.abspath(args.build)
    relays = {"before": os.path.abspath(args.before), "after": os.path.join(build, "tools", "relay", "tavimo-relay")}
    folder = tempfile.mkdtemp(prefix="tavimo-firstpicture.")
    print("| broadcaster | fps | sound | connection | relay | median | min | max | goal |", flush=True)
    print("|---|---|---|---|---|---:|---:|---:|---|", flush=True)
    try:
        for which in args.which or list(programs()):
            for fps in args.fps:
                for sound in args.sound:
                    for label, program in relays.items():
                        def report(kind, values):
                            goal = GOAL_S.get(which, DEFAULT_GOAL_S)
                            shown = [v for v in values if v is not None]
                            lost = f", {len(values) - len(shown)} without a picture" if len(shown) < len(values) else ""
                            if not shown:
                                print(f"| {which} | {fps} | {sound} | {kind} | {label} | — | — | — | missed{lost} |")
                                return
                            median = statistics.median(shown)
                            met = not lost and median <= goal and max(shown) <= 2 * goal
                            print(f"| {which} | {fps} | {sound} | {kind} | {label} | {1000 * median:.0f} ms "
                                  f"| {1000 * min(shown):.0f} | {1000 * max(shown):.0f} "
                                  f"| {'met' if met else 'missed'}{lost} |", flush=True)
                        measure(build, folder, program, which, fps, sound == "yes", args.runs, args.decoder_threads,
                                report)
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
