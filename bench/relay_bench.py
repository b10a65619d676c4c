#!/usr/bin/env python3
"""Relay benchmark, run by hand: one table from one run on one clip.

Feeds each 1080p 60 fps H.264 clip (about 16 and 40 Mbit/s) through
  - nothing (the reader straight on the simulator: the floor for latency),
  - a plain byte forwarder (the limit for any relay),
  - tavimo-relay (the product), and with --before another tavimo-relay build beside it,
  - ffmpeg remuxing to FLV (`-f h264 -i tcp://... -c copy -f flv tcp://...`, what a user would
    reach for instead),
and prints throughput (as fast as the reader reads), CPU seconds per GB of the relaying process
from the moment it listens (its start-up left out: the program's relay thread does not pay it
per stream), of that process from its start, and of the whole path (source, the relay from
listening, and reader), peak RSS of the relaying process, and the
latency every frame picks up at real-time pace (the simulator stamps the send time into each
frame, the reader takes the time when the frame is complete; both use the steady clock of this
machine). The throughput runs are fed by tavimo-bench-source, which writes a stream built in
memory beforehand; its own rate (the row without a relay) must be at least 1.5 times the
forwarder's, or the ratios measure the source rather than the paths, and the run says so.

    python3 bench/relay_bench.py [--build build] [--gb 4 | --loops 50] [--rounds 5] [--cpus 3,5,7] [--before <tavimo-relay>]

Each throughput run carries about --gb GB (as many plays of the clip as that takes), so that a
run of either clip lasts long enough for its start to weigh little; --loops sets the plays instead.

Throughput, CPU and memory come from --rounds rounds in which every path runs once in turn;
the table gives each figure's median over the rounds with its range, and each ratio to the
forwarder is taken within a round and then its median given.

Needs the targets tavimo-capturesim, tavimo-relay, tavimo-bench-forwarder,
tavimo-bench-reader and tavimo-bench-source built in the build folder, and ffmpeg with libx264.
"""
import argparse
import json
import os
import signal
import statistics
import subprocess
import sys
import threading
import time

SIM = "tools/capturesim/tavimo-capturesim"
RELAY = "tools/relay/tavimo-relay"
FORWARDER = "bench/tavimo-bench-forwarder"
READER = "bench/tavimo-bench-reader"
SOURCE = "bench/tavimo-bench-source"
CLIP_FRAMES = 600  # 10 s at 60 fps
# Bit rate and noise strength of each clip: noise keeps x264 from undershooting the bit rate
# on a synthetic picture.
CLIPS = {"16M": 12, "40M": 30}


def make_clip(path, rate, noise):
    if os.path.exists(path):
        return
    print(f"encoding {path} ...", file=sys.stderr)
    subprocess.run(
        ["ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi",
         "-i", "testsrc2=size=1920x1080:rate=60", "-vf", f"noise=alls={noise}:allf=t",
         "-frames:v", str(CLIP_FRAMES), "-c:v", "libx264", "-preset", "veryfast", "-bf", "0",
         "-g", "60", "-b:v", rate, "-maxrate", rate, "-bufsize", rate,
         "-bsf:v", "h264_mp4toannexb", "-f", "h264", path + ".tmp"], check=True)
    os.replace(path + ".tmp", path)


# With --cpus, the CPU each part of a path runs on: the source, the relaying process, the
# reader. Left to the scheduler, the three land on different cores from run to run (at times
# two on one), which moves a path's throughput by a third between runs of the same binaries.
PINNED = {}


def pinned(role, args):
    cpu = PINNED.get(role)
    return args if cpu is None else ["taskset", "-c", cpu] + list(args)


def start(args, role="relay"):
    return subprocess.Popen(pinned(role, args), stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)


def first_line_port(process):
    line = process.stdout.readline()
    if not line.strip():
        sys.exit(f"{process.args[0]} printed no port")
    return int(line)


def loopback_socket(port, column, state):
    """Whether /proc/net/tcp has a socket with 127.0.0.1:<port> as its local (column 1) or
    remote (column 2) address in the given state (0A listening, 01 established)."""
    address = f"0100007F:{port:04X}"
    with open("/proc/net/tcp") as table:
        return any(f[column] == address and f[3] == state for f in (l.split() for l in table) if len(f) > 3)


def listening(port):
    return loopback_socket(port, 1, "0A")


def connected_to(port):
    return loopback_socket(port, 2, "01")


def free_port():
    import socket
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_for(condition, seconds=10, step=0.01):
    deadline = time.monotonic() + seconds
    while not condition():
        if time.monotonic() > deadline:
            sys.exit("timed out waiting for a process to get ready")
        time.sleep(step)


def status_kib(pid, field):
    try:
        with open(f"/proc/{pid}/status") as status:
            for line in status:
                if line.startswith(field + ":"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def cpu_so_far(pid):
    """A running process's CPU seconds so far, user and system, all its threads (whole clock
    ticks: this can fall short by up to two ticks, which then count as relaying)."""
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


class PeakRss(threading.Thread):
    """Follows a process's high-water mark of resident memory while it runs. (The rusage of a
    child counts the memory of the forked Python before exec, so it is no use here.)"""

    def __init__(self, pid):
        super().__init__(daemon=True)
        self.pid = pid
        self.peak_kib = 0
        self.start()

    def run(self):
        while os.path.exists(f"/proc/{self.pid}/status"):
            self.peak_kib = max(self.peak_kib, status_kib(self.pid, "VmHWM"))
            time.sleep(0.005)


def reap(process, stop=False, seconds=60):
    """Waits for a relaying process (stopping it first if asked); returns its rusage."""
    if stop:
        process.send_signal(signal.SIGTERM)
    deadline = time.monotonic() + seconds
    while True:
        pid, status, usage = os.wait4(process.pid, os.WNOHANG)
        if pid:
            process.returncode = os.waitstatus_to_exitcode(status)
            return usage
        if time.monotonic() > deadline:
            process.kill()
        time.sleep(0.01)


def read_result(reader):
    out = reader.stdout.read()
    usage = reap(reader)
    result = json.loads(out.strip().splitlines()[-1])
    result["reader_usage"] = usage
    return result


def cpu(usage):
    return usage.ru_utime + usage.ru_stime if usage else 0.0


def run(build, path, clip, loops, fast, before=None):
    """One stream through one path; returns the reader's figures and the relay's rusage."""
    tool = lambda name: os.path.join(build, name)
    if fast:
        sim_args = [tool(SOURCE), "--clip", clip, "--loop", str(loops)]
    else:
        sim_args = [tool(SIM), "--clip", clip, "--stamp", "--loop", str(loops)]
    if path == "ffmpeg":
        sim_args.append("--raw")
    sim = start(sim_args, "source")
    sim_port = first_line_port(sim)
    relay = None
    idle_rss = None
    idle_cpu = 0.0
    try:
        if path == "direct":
            reader = start([tool(READER), "--format", "scrcpy", "--connect", str(sim_port)], "reader")
        elif path == "forwarder":
            relay = start([tool(FORWARDER), "0", str(sim_port)])
            port = first_line_port(relay)
            idle_rss = status_kib(relay.pid, "VmRSS")
            idle_cpu = cpu_so_far(relay.pid)
            reader = start([tool(READER), "--format", "scrcpy", "--connect", str(port)], "reader")
        elif path in ("relay", "before"):
            port = free_port()
            relay = start([tool(RELAY) if path == "relay" else before, "bench", str(port), str(sim_port)])
            wait_for(lambda: listening(port))
            idle_rss = status_kib(relay.pid, "VmRSS")
            idle_cpu = cpu_so_far(relay.pid)
            reader = start([tool(READER), "--format", "flv", "--connect", str(port)], "reader")
        else:
            reader = start([tool(READER), "--format", "flv", "--listen", "0"], "reader")
            port = first_line_port(reader)
            # The low-latency form: no probing backlog, every packet flushed at once.
            relay = subprocess.Popen(pinned("relay",
                ["ffmpeg", "-nostdin", "-v", "error", "-fflags", "nobuffer", "-flags", "low_delay",
                 "-probesize", "32", "-analyzeduration", "0", "-f", "h264",
                 "-i", f"tcp://127.0.0.1:{sim_port}", "-c", "copy", "-flush_packets", "1",
                 "-f", "flv", f"tcp://127.0.0.1:{port}"]))
            # ffmpeg listens nowhere; its start-up ends when it has connected to the source (what
            # it relays in the millisecond until the check sees that counts as start-up).
            wait_for(lambda: connected_to(sim_port), step=0.001)
            idle_cpu = cpu_so_far(relay.pid)
        peak = PeakRss(relay.pid) if relay else None
        result = read_result(reader)
        usage = reap(relay, stop=(path == "forwarder")) if relay else None
        if peak:
            peak.join()
        # The source ends by itself once the reader has read everything.
        result["source_usage"] = reap(sim, seconds=10) if fast else None
    finally:
        for process in (sim, relay):
            if process and process.poll() is None:
                process.kill()
                process.wait()
    result["usage"] = usage
    result["idle_rss_kib"] = idle_rss
    result["idle_cpu"] = idle_cpu
    result["peak_rss_kib"] = peak.peak_kib if peak else None
    return result


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=os.path.join(os.path.dirname(__file__), "..", "build"))
    parser.add_argument("--gb", type=float, default=4, help="about how many GB each throughput run carries")
    parser.add_argument("--loops", type=int, help="clip repetitions in a throughput run, instead of --gb")
    parser.add_argument("--rounds", type=int, default=5,
                        help="throughput rounds, every path once a round in turn; the table has the medians")
    parser.add_argument("--before", help="another tavimo-relay, measured in the same run (e.g. the last release's)")
    parser.add_argument("--clips", default=",".join(CLIPS), help="which clips, by bit rate: " + ", ".join(CLIPS))
    parser.add_argument("--cpus", help="three CPU numbers, e.g. 3,5,7: the source, the relaying process and the "
                        "reader each kept on its own")
    args = parser.parse_args()
    if args.cpus:
        cpus = args.cpus.split(",")
        if len(cpus) != 3 or not all(c.isdigit() for c in cpus):
            sys.exit("--cpus takes three CPU numbers")
        PINNED.update(zip(("source", "relay", "reader"), cpus))
    build = os.path.abspath(args.build)
    for name in (SIM, RELAY, FORWARDER, READER, SOURCE):
        if not os.access(os.path.join(build, name), os.X_OK):
            sys.exit(f"{name} is not built in {build}")
    if args.before and not os.access(args.before, os.X_OK):
        sys.exit(f"{args.before} cannot be run")
    for rate in args.clips.split(","):
        if rate not in CLIPS:
            sys.exit(f"no clip {rate}; there are {', '.join(CLIPS)}")
        clip = os.path.join(build, "bench", f"clip-1080p60-{rate}.h264")
        make_clip(clip, rate, CLIPS[rate])
        loops = args.loops or max(1, round(args.gb * 1e9 / os.path.getsize(clip)))
        measure_clip(build, clip, loops, args.rounds, args.before)


def median(values):
    return statistics.median(values) if values else None


def measure_clip(build, clip, loops, rounds, before):
    mbit = os.path.getsize(clip) * 8 / (CLIP_FRAMES / 60) / 1e6
    names = {"direct": "source to reader (no relay)", "forwarder": "plain byte forwarder",
             "relay": "tavimo-relay", "ffmpeg": "ffmpeg -c copy -f flv"}
    if before:
        names = {**{k: v for k, v in names.items() if k != "ffmpeg"}, "before": "tavimo-relay, --before build",
                 "ffmpeg": names["ffmpeg"]}
    # The machine's speed drifts within a run (other work, the clock, where the scheduler puts
    # the processes), so every path runs once per round, in turn, and the ratios are taken
    # within a round: a drift then moves both sides of a ratio alike.
    fast_runs = {path: [] for path in names}
    for _ in range(rounds):
        for path in names:
            fast_runs[path].append(run(build, path, clip, loops, fast=True, before=before))
    paced = {path: run(build, path, clip, 1, fast=False, before=before) for path in names}

    def mb_s(result):
        return result["bytes"] / result["seconds"] / 1e6 if result["seconds"] else 0.0

    def relaying_gb(result):
        return (cpu(result["usage"]) - result["idle_cpu"]) / (result["bytes"] / 1e9) if result["usage"] else None

    def process_gb(result):
        return cpu(result["usage"]) / (result["bytes"] / 1e9) if result["usage"] else None

    def whole_gb(result):
        spent = cpu(result["usage"]) - result["idle_cpu"] + cpu(result["source_usage"]) + cpu(result["reader_usage"])
        return spent / (result["bytes"] / 1e9)

    def ratios(path, figure, against="forwarder"):
        return [figure(a) / figure(b) for a, b in zip(fast_runs[path], fast_runs[against]) if figure(b)]

    def spread(values, digits=2):
        return f"{median(values):.{digits}f} ({min(values):.{digits}f}–{max(values):.{digits}f})"

    base = paced["direct"]["latency_us"]
    print(f"\nclip: 1920x1080, 60 fps, {mbit:.1f} Mbit/s, {CLIP_FRAMES} frames; "
          f"throughput over {loops} plays as fast as possible, medians of {rounds} interleaved rounds "
          f"(range); latency at 60 fps (first 60 frames skipped)")
    print("CPU s/GB relaying: the relaying process from the moment it listens (ffmpeg: from its "
          "connection to the source), start-up left out; whole process: from its start\n")
    print("| path | MB/s | CPU s/GB relaying | CPU s/GB relaying, whole process | CPU s/GB whole path | latency p50 / p99 (µs) | added p50 / p99 (µs) | peak RSS (MiB) | RSS growth (MiB), most |")
    print("|---|---:|---:|---:|---:|---:|---:|---:|---:|")
    for path, results in fast_runs.items():
        has_relay = results[0]["usage"] is not None
        relaying = spread([relaying_gb(r) for r in results]) if has_relay else "—"
        process = f"{median([process_gb(r) for r in results]):.2f}" if has_relay else "—"
        peaks = [r["peak_rss_kib"] for r in results if r["peak_rss_kib"]]
        rss = f"{max(peaks) / 1024:.1f}" if peaks else "—"
        growths = [r["peak_rss_kib"] - r["idle_rss_kib"] for r in results if r["peak_rss_kib"] and r["idle_rss_kib"]]
        growth = f"{max(growths) / 1024:.1f}" if growths else "—"
        lat = paced[path]["latency_us"]
        added = "—" if path == "direct" else f"{lat['p50'] - base['p50']:.0f} / {lat['p99'] - base['p99']:.0f}"
        print(f"| {names[path]} | {spread([mb_s(r) for r in results], 0)} | {relaying} | {process} "
              f"| {median([whole_gb(r) for r in results]):.2f} | {lat['p50']:.0f} / {lat['p99']:.0f} | {added} "
              f"| {rss} | {growth} |")

    relay_lat = paced["relay"]["latency_us"]
    relay_rss = max(r["peak_rss_kib"] for r in fast_runs["relay"]) / 1024
    relay_growth = max(r["peak_rss_kib"] - r["idle_rss_kib"] for r in fast_runs["relay"]) / 1024
    source_ratio = median(ratios("direct", mb_s))
    print(f"\nsource {source_ratio:.1f}x the forwarder's throughput (needs >= 1.5x for the ratios to mean "
          f"anything): {'ok' if source_ratio >= 1.5 else 'TOO SLOW, ratios not meaningful'}")
    throughput = ratios("relay", mb_s)
    cpu_ratio = ratios("relay", relaying_gb)
    versus_ffmpeg = ratios("relay", mb_s, against="ffmpeg")
    goals = [
        (f"throughput {spread(throughput)} of the forwarder's", median(throughput) >= 0.9, ">= 0.9, the median"),
        (f"CPU per GB {spread(cpu_ratio)} times the forwarder's, whole process "
         f"{median(ratios('relay', process_gb)):.2f}", median(cpu_ratio) <= 1.2, "<= 1.2, the median"),
        (f"throughput {spread(versus_ffmpeg, 1)} times ffmpeg's", median(versus_ffmpeg) >= 3, ">= 3, the median"),
        (f"added p99 latency {relay_lat['p99'] - base['p99']:.0f} µs", relay_lat["p99"] - base["p99"] <= 1000, "<= 1000 µs"),
        (f"RSS {relay_rss:.1f} MiB peak, {relay_growth:.1f} MiB for the relay at most", relay_growth <= 8, "<= 8 MiB"),
    ]
    print()
    for text, met, goal in goals:
        print(f"- {text} (goal {goal}): {'met' if met else 'NOT met'}")
    if "before" in fast_runs:
        print(f"- the --before build: throughput {spread(ratios('before', mb_s))} of the forwarder's, "
              f"CPU per GB {spread(ratios('before', relaying_gb))} times the forwarder's")


if __name__ == "__main__":
    main()
