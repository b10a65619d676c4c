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

    python3 bench/relay_bench.py [--build build] [--loops 50] [--before <tavimo-relay>]

Needs the targets tavimo-capturesim, tavimo-relay, tavimo-bench-forwarder,
tavimo-bench-reader and tavimo-bench-source built in the build folder, and ffmpeg with libx264.
"""
import argparse
import json
import os
import signal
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


def start(args):
    return subprocess.Popen(args, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)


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
    sim = start(sim_args)
    sim_port = first_line_port(sim)
    relay = None
    idle_rss = None
    idle_cpu = 0.0
    try:
        if path == "direct":
            reader = start([tool(READER), "--format", "scrcpy", "--connect", str(sim_port)])
        elif path == "forwarder":
            relay = start([tool(FORWARDER), "0", str(sim_port)])
            port = first_line_port(relay)
            idle_rss = status_kib(relay.pid, "VmRSS")
            idle_cpu = cpu_so_far(relay.pid)
            reader = start([tool(READER), "--format", "scrcpy", "--connect", str(port)])
        elif path in ("relay", "before"):
            port = free_port()
            relay = start([tool(RELAY) if path == "relay" else before, "bench", str(port), str(sim_port)])
            wait_for(lambda: listening(port))
            idle_rss = status_kib(relay.pid, "VmRSS")
            idle_cpu = cpu_so_far(relay.pid)
            reader = start([tool(READER), "--format", "flv", "--connect", str(port)])
        else:
            reader = start([tool(READER), "--format", "flv", "--listen", "0"])
            port = first_line_port(reader)
            # The low-latency form: no probing backlog, every packet flushed at once.
            relay = subprocess.Popen(
                ["ffmpeg", "-nostdin", "-v", "error", "-fflags", "nobuffer", "-flags", "low_delay",
                 "-probesize", "32", "-analyzeduration", "0", "-f", "h264",
                 "-i", f"tcp://127.0.0.1:{sim_port}", "-c", "copy", "-flush_packets", "1",
                 "-f", "flv", f"tcp://127.0.0.1:{port}"])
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
    parser.add_argument("--loops", type=int, default=50, help="clip repetitions in the throughput run")
    parser.add_argument("--before", help="another tavimo-relay, measured in the same run (e.g. the last release's)")
    parser.add_argument("--clips", default=",".join(CLIPS), help="which clips, by bit rate: " + ", ".join(CLIPS))
    args = parser.parse_args()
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
        measure_clip(build, clip, args.loops, args.before)


def measure_clip(build, clip, loops, before):
    mbit = os.path.getsize(clip) * 8 / (CLIP_FRAMES / 60) / 1e6
    names = {"direct": "source to reader (no relay)", "forwarder": "plain byte forwarder",
             "relay": "tavimo-relay", "ffmpeg": "ffmpeg -c copy -f flv"}
    if before:
        names = {**{k: v for k, v in names.items() if k != "ffmpeg"}, "before": "tavimo-relay, --before build",
                 "ffmpeg": names["ffmpeg"]}
    rows = {}
    for path in names:
        throughput = run(build, path, clip, loops, fast=True, before=before)
        latency = run(build, path, clip, 1, fast=False, before=before)
        rows[path] = (throughput, latency)

    base = rows["direct"][1]["latency_us"]
    print(f"\nclip: 1920x1080, 60 fps, {mbit:.1f} Mbit/s, {CLIP_FRAMES} frames; "
          f"throughput over {loops} plays as fast as possible, latency at 60 fps "
          f"(first 60 frames skipped)")
    print("CPU s/GB relaying: the relaying process from the moment it listens (ffmpeg: from its "
          "connection to the source), start-up left out; whole process: from its start\n")
    print("| path | MB/s | CPU s/GB relaying | CPU s/GB relaying, whole process | CPU s/GB whole path | latency p50 / p99 (µs) | added p50 / p99 (µs) | peak RSS (MiB) | RSS growth (MiB) |")
    print("|---|---:|---:|---:|---:|---:|---:|---:|---:|")
    cpu_gb = {}
    process_gb = {}
    for path, (fast, paced) in rows.items():
        mb_s = fast["bytes"] / fast["seconds"] / 1e6 if fast["seconds"] else 0
        gb = fast["bytes"] / 1e9
        usage = fast["usage"]
        relay_cpu = cpu(usage) - fast["idle_cpu"]
        cpu_gb[path] = relay_cpu / gb if usage else None
        process_gb[path] = cpu(usage) / gb if usage else None
        relaying = f"{cpu_gb[path]:.2f}" if usage else "—"
        process = f"{process_gb[path]:.2f}" if usage else "—"
        whole = f"{(relay_cpu + cpu(fast['source_usage']) + cpu(fast['reader_usage'])) / gb:.2f}"
        peak = fast["peak_rss_kib"]
        rss = f"{peak / 1024:.1f}" if peak else "—"
        growth = f"{(peak - fast['idle_rss_kib']) / 1024:.1f}" if peak and fast["idle_rss_kib"] else "—"
        lat = paced["latency_us"]
        added = "—" if path == "direct" else f"{lat['p50'] - base['p50']:.0f} / {lat['p99'] - base['p99']:.0f}"
        print(f"| {names[path]} | {mb_s:.0f} | {relaying} | {process} | {whole} | {lat['p50']:.0f} / {lat['p99']:.0f} | {added} "
              f"| {rss} | {growth} |")

    mb = {p: rows[p][0]["bytes"] / rows[p][0]["seconds"] for p in rows}
    relay_lat = rows["relay"][1]["latency_us"]
    relay_rss = rows["relay"][0]["peak_rss_kib"] / 1024
    relay_growth = relay_rss - rows["relay"][0]["idle_rss_kib"] / 1024
    source_ratio = mb["direct"] / mb["forwarder"]
    print(f"\nsource {source_ratio:.1f}x the forwarder's throughput (needs >= 1.5x for the ratios to mean "
          f"anything): {'ok' if source_ratio >= 1.5 else 'TOO SLOW, ratios not meaningful'}")
    cpu_ratio = cpu_gb["relay"] / cpu_gb["forwarder"]
    goals = [
        (f"throughput {mb['relay'] / mb['forwarder'] * 100:.0f}% of the forwarder", mb["relay"] >= 0.9 * mb["forwarder"], ">= 90%"),
        (f"CPU per GB {cpu_ratio:.2f}x the forwarder's, whole process "
         f"{process_gb['relay'] / process_gb['forwarder']:.2f}x", cpu_ratio <= 1.2, "<= 1.2x"),
        (f"throughput {mb['relay'] / mb['ffmpeg']:.1f}x ffmpeg", mb["relay"] >= 3 * mb["ffmpeg"], ">= 3x"),
        (f"added p99 latency {relay_lat['p99'] - base['p99']:.0f} µs", relay_lat["p99"] - base["p99"] <= 1000, "<= 1000 µs"),
        (f"RSS {relay_rss:.1f} MiB peak, {relay_growth:.1f} MiB for the relay", relay_growth <= 8, "<= 8 MiB"),
    ]
    print()
    for text, met, goal in goals:
        print(f"- {text} (goal {goal}): {'met' if met else 'NOT met'}")
    if "before" in rows:
        print(f"- the --before build: throughput {mb['before'] / mb['forwarder'] * 100:.0f}% of the forwarder, "
              f"CPU per GB {cpu_gb['before'] / cpu_gb['forwarder']:.2f}x the forwarder's, "
              f"whole process {process_gb['before'] / process_gb['forwarder']:.2f}x")


if __name__ == "__main__":
    main()
