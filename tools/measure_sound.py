#!/usr/bin/python3
"""What the phone's sound in the stream costs the picture in the real broadcaster, run by hand
(not a test). OBS 29 under the virtual display plays the Tavimo code in an ffmpeg_source
input, once for a stream with sound (the timestamps that sound needs) and once video only.
The simulated phone sends a clip that is white for the first 200 ms of every second and black
otherwise, and, with sound, a 100 ms beep that starts on the same presentation time as each
flash:

  delay   the picture's delay: the input's picture is polled (GetSourceScreenshot) and each
          white onset, less the second it was sent on, is one delay. Median of 5 each;
  meters  with sound, whether the input's audio meters move (obs-websocket 5's
          InputVolumeMeters event, asked for at Identify with eventSubscriptions 65536);
  sync    with sound, OBS records its own output for a few seconds (simple output, x264 in
          Matroska) and ffmpeg reads the recording: each beep's onset less its flash's, the
          offset as OBS plays them (positive: the sound is late);
  buffer  the audio buffering OBS added for the input, from its log.

    tests/support/isolated.sh xvfb-run -a /usr/bin/python3 tools/measure_sound.py [--build build] \
        [--ffmpeg-options "key=value ..."]

The delay includes the encoder-free simulator's pacing, the relay, OBS's demuxer, decoder and
frame pacing and the polling step (about one screenshot request); only the difference between
the two modes is the timestamps' cost. Everything the script starts ends with it.
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from measure_reconnect import Obs, ObsSocket, free_port, stop, wait_until  # noqa: E402

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ONSETS = 5
GOAL_MS = 50
RECORD_SECONDS = 8
INPUT_VOLUME_METERS = 65536


def make_clips(folder):
    """flash.h264: 30 fps, white for 6 frames of every 30, a key frame each second; beep.aac: a
    1000 Hz beep for the first 100 ms of every second, written 1024 samples early to cancel
    the encoder's priming, so that decoded each begins on its second."""
    video = os.path.join(folder, "flash.h264")
    sound = os.path.join(folder, "beep.aac")
    subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                    "color=c=black:s=360x640:r=30,drawbox=c=white:t=fill:enable='lt(mod(n\\,30)\\,6)'",
                    "-frames:v", "300", "-c:v", "libx264", "-preset", "veryfast", "-bf", "0", "-g", "30",
                    "-bsf:v", "h264_mp4toannexb", "-f", "h264", video], check=True)
    subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                    "aevalsrc='if(lt(mod(t+1024/48000\\,1)\\,0.1)\\,0.5*sin(2*PI*1000*t)\\,0)':s=48000:d=10", "-ac", "2", "-c:a", "aac", "-b:a", "128k",
                    "-f", "adts", sound], check=True)
    return video, sound


class Phone:
    """tavimo-capturesim looping the clip, tavimo-relay in front of it; the time the relay
    reached the phone (its code 0) starts the clip's clock."""

    def __init__(self, build, video, sound):
        args = [os.path.join(build, "tools", "capturesim", "tavimo-capturesim"), "--clip", video, "--fps", "30",
                "--loop", "1000"]
        if sound:
            args += ["--audio", sound]
        self.sim = subprocess.Popen(args, stdout=subprocess.PIPE, text=True)
        device_port = int(self.sim.stdout.readline())
        self.code = f"tcp://:{free_port()}"
        relay = [os.path.join(build, "tools", "relay", "tavimo-relay")] + (["--audio"] if sound else [])
        self.relay = subprocess.Popen(relay + ["measure", self.code.rsplit(":", 1)[1], str(device_port)],
                                      stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.codes = []
        threading.Thread(target=self._read_codes, daemon=True).start()

    def _read_codes(self):
        for line in self.relay.stdout:
            self.codes.append((int(line), time.monotonic()))

    def started(self):
        return wait_until(lambda: next((t for c, t in self.codes if c == 0), None), 60, "the relay to reach the phone")

    def close(self):
        stop(self.relay, self.sim)


def brightness(pixels):
    return sum(pixels) / max(1, len(pixels))


def meters_move(obs, seconds=5):
    """Whether the input's audio meters show sound within `seconds`."""
    events = ObsSocket(obs.port, obs.password, INPUT_VOLUME_METERS)
    try:
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            message = events.receive()
            if message["op"] != 5 or message["d"]["eventType"] != "InputVolumeMeters":
                continue
            for source in message["d"]["eventData"]["inputs"]:
                levels = [level for channel in source["inputLevelsMul"] for level in channel]
                if source["inputName"] == Obs.INPUT and any(level > 0.01 for level in levels):
                    return max(levels)
        return 0.0
    finally:
        events.sock.close()


RECORDING = ("\n[Output]\nMode=Simple\n\n[SimpleOutput]\nFilePath={folder}\nRecFormat=mkv\n"
             "RecQuality=Stream\nStreamEncoder=x264\nRecEncoder=x264\nPreset=veryfast\nVBitrate=1500\n"
             "ABitrate=128\n")


def onsets(lines, key, threshold):
    """The times at which the value `key` of ffmpeg's metadata print first rises over
    `threshold` after being under it."""
    times, time, above = [], None, True
    for line in lines:
        if line.startswith("frame:"):
            time = float(line.rsplit("pts_time:", 1)[1])
        elif line.startswith(key + "="):
            value = line.split("=", 1)[1]
            now_above = value not in ("-inf", "inf", "nan") and float(value) > threshold
            if now_above and not above:
                times.append(time)
            above = now_above
    return times


def recorded_offsets(path):
    """Each beep's onset less its flash's in OBS's recording `path`, in seconds; the picture fills
    the top left quarter of the canvas."""
    def metadata(filters, stream):
        run = subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-i", path, stream[0], filters, stream[1],
                              "-f", "null", "-"], capture_output=True, text=True, check=True)
        return run.stdout.splitlines()
    video = metadata("crop=iw/2:ih/2:0:0,scale=36:64,signalstats,metadata=print:key=lavfi.signalstats.YAVG:file=-", ("-vf", "-an"))
    audio = metadata("asetnsamples=n=240:p=0,astats=metadata=1:reset=1,"
                     "ametadata=print:key=lavfi.astats.Overall.RMS_level:file=-", ("-af", "-vn"))
    flashes = onsets(video, "lavfi.signalstats.YAVG", 128)
    beeps = onsets(audio, "lavfi.astats.Overall.RMS_level", -30)
    offsets = []
    for flash in flashes:
        near = [beep - flash for beep in beeps if abs(beep - flash) < 0.5]
        if near:
            offsets.append(min(near, key=abs))
    return offsets


def buffering(obs_config):
    """The audio buffering lines of OBS's log."""
    logs = os.path.join(obs_config, "obs-studio", "logs")
    found = []
    for name in sorted(os.listdir(logs)) if os.path.isdir(logs) else []:
        with open(os.path.join(logs, name), errors="replace") as f:
            found += [line.strip() for line in f if "audio buffering" in line]
    return found


def measure(build, folder, video, sound, options):
    """(delays in s, meter peak or None, flash-to-beep offsets in s or None, OBS's audio
    buffering lines) of one mode, the input's ffmpeg_options `options`."""
    phone = Phone(build, video, sound)
    obs = None
    try:
        obs = Obs(phone.code, folder, options, RECORDING.format(folder=folder) if sound else "")
        start = phone.started()
        wait_until(lambda: brightness(obs.picture()) > 40, 60, "OBS to show the phone")
        peak = meters_move(obs) if sound else None
        delays = []
        white = brightness(obs.picture()) > 128
        while len(delays) < ONSETS:
            now_white = brightness(obs.picture()) > 128
            seen = time.monotonic()
            if now_white and not white:
                delays.append((seen - start) % 1.0)
                print(f"  {'sound' if sound else 'video only'}: flash {len(delays)} "
                      f"{1000 * delays[-1]:.0f} ms", flush=True)
            white = now_white
        offsets = None
        if sound:
            obs.ws.request("StartRecord", {})
            time.sleep(RECORD_SECONDS)
            path = obs.ws.request("StopRecord", {})["outputPath"]
            wait_until(lambda: not obs.ws.request("GetRecordStatus", {})["outputActive"], 30, "the recording's end")
            offsets = recorded_offsets(path)
            print(f"  recorded flash-to-beep: {' '.join(f'{1000 * o:+.0f}' for o in offsets)} ms", flush=True)
        return delays, peak, offsets, buffering(obs.config)
    finally:
        if obs:
            obs.close()
        phone.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default=os.path.join(TOP, "build"))
    parser.add_argument("--ffmpeg-options", default="",
                        help="the media source's ffmpeg_options (space-separated key=value for the demuxer)")
    args = parser.parse_args()
    folder = tempfile.mkdtemp(prefix="tavimo-sound.")
    try:
        video, sound = make_clips(folder)
        build = os.path.abspath(args.build)
        plain, _, _, _ = measure(build, folder, video, None, args.ffmpeg_options)
        with_sound, peak, offsets, buffered = measure(build, folder, video, sound, args.ffmpeg_options)
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    print(f"audio meters with sound: {'move, peak ' + format(peak, '.3f') if peak else 'still'}")
    if offsets:
        print(f"flash-to-beep as OBS recorded it: median {1000 * statistics.median(offsets):+.0f} ms "
              f"(min {1000 * min(offsets):+.0f}, max {1000 * max(offsets):+.0f}, {len(offsets)} pairs)")
    else:
        print("flash-to-beep as OBS recorded it: no pairs found")
    print("OBS's audio buffering: " + ("; ".join(buffered) if buffered else "none added"))
    a, b = statistics.median(plain), statistics.median(with_sound)
    print(f"picture delay, video only: median {1000 * a:.0f} ms (min {1000 * min(plain):.0f}, "
          f"max {1000 * max(plain):.0f})")
    print(f"picture delay, with sound: median {1000 * b:.0f} ms (min {1000 * min(with_sound):.0f}, "
          f"max {1000 * max(with_sound):.0f})")
    print(f"added by the sound's timestamps: {1000 * (b - a):.0f} ms, goal under {GOAL_MS} ms: "
          f"{'met' if 1000 * (b - a) < GOAL_MS else 'missed'}")


if __name__ == "__main__":
    main()
