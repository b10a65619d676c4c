#!/usr/bin/python3
"""How fast a broadcaster that reconnects to a running stream gets its picture back, run by
hand (not a test). Median of 5 reconnects each:

  ffmpeg  ffmpeg opens the Tavimo code again after the last one left, as a broadcaster's
          media source does; "picture" is the first frame it decodes (also with
          -fpsprobesize 0, as ffmpeg-fpsprobesize0);
  obs     OBS 29 under the virtual display plays the code in an ffmpeg_source input
          (reconnect_delay_sec 1, close_when_inactive: the input closes its connection
          while its scene item is hidden, as a streamer sets it to); the reconnect is the
          item hidden, then shown again; "picture" is the first new, non-black screenshot
          of the input through obs-websocket 5 (GetSourceScreenshot, polled); also with
          the input's ffmpeg_options "fpsprobesize=0", as obs-fpsprobesize0.

    tests/support/isolated.sh xvfb-run -a /usr/bin/python3 tools/measure_reconnect.py [--build build] [--sound] [ffmpeg|ffmpeg-fpsprobesize0|obs|obs-fpsprobesize0]

With --sound the phone also sends a tone and the relay puts it into the stream (timed tags).

The phone is tavimo-capturesim serving a clip whose key frames are 10 s apart (the capture
server's default interval), straight behind tavimo-relay. Every time is taken twice: from the
moment the broadcaster was told to reconnect, and from the moment its connection reached the
relay (the relay's code 9, read from its output as it comes). Everything the script starts
ends with it.
"""

import argparse
import base64
import hashlib
import json
import os
import random
import secrets
import shutil
import socket
import statistics
import struct
import subprocess
import sys
import tempfile
import threading
import time
import uuid

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
RUNS = 5
GOAL_S = 1.5


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def stop(*processes, wait=10):
    """Asks each process to end, and kills the one that has not after `wait` seconds."""
    for process in processes:
        process.terminate()
        try:
            process.wait(wait)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def wait_until(condition, timeout, what):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(0.01)
    raise TimeoutError(f"waited {timeout} s for {what}")


def make_once(path, command):
    """Runs the ffmpeg `command` that writes `path`, unless an earlier call has."""
    if not os.path.exists(path):
        subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-y"] + command + [path], check=True)
    return path


class Relay:
    """tavimo-capturesim with a clip of sparse key frames, and tavimo-relay in front of it;
    the relay's codes are kept with the time each arrived. `relay`: another tavimo-relay
    program to run; `port`: its listen port (default: a free one)."""

    def __init__(self, build, folder, sound=False, fps=30, relay=None, port=None):
        # One key frame per 10 s, as a phone's encoder by default.
        clip = make_once(os.path.join(folder, f"sparse{fps}.h264"),
                         ["-f", "lavfi", "-i", f"testsrc2=size=720x1280:rate={fps}", "-frames:v", str(10 * fps),
                          "-c:v", "libx264", "-preset", "veryfast", "-bf", "0", "-g", str(10 * fps), "-x264-params",
                          "scenecut=0", "-bsf:v", "h264_mp4toannexb", "-f", "h264"])
        phone = ["--clip", clip, "--fps", str(fps), "--loop", "100000"]
        if sound:
            tone = make_once(os.path.join(folder, "tone.aac"),
                             ["-f", "lavfi", "-i", "sine=frequency=1000:sample_rate=48000:duration=10", "-ac", "2",
                              "-c:a", "aac", "-f", "adts"])
            phone += ["--audio", tone]
        self.sim = subprocess.Popen([os.path.join(build, "tools", "capturesim", "tavimo-capturesim")] + phone,
                                    stdout=subprocess.PIPE, text=True)
        device_port = int(self.sim.stdout.readline())
        self.port = port or free_port()
        self.code = f"tcp://:{self.port}"
        self.relay = subprocess.Popen([relay or os.path.join(build, "tools", "relay", "tavimo-relay")]
                                      + (["--audio"] if sound else []) + ["measure", str(self.port), str(device_port)],
                                      stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.codes = []
        threading.Thread(target=self._read_codes, daemon=True).start()
        wait_until(lambda: 20 in self.seen(), 10, "the relay to start")

    def _read_codes(self):
        for line in self.relay.stdout:
            self.codes.append((int(line), time.monotonic()))

    def seen(self):
        return [code for code, _ in self.codes]

    def wait_code(self, code, after, timeout=30):
        """The time of the first `code` reported after the first `after` codes."""
        def found():
            return next((t for c, t in self.codes[after:] if c == code), None)
        return wait_until(found, timeout, f"relay code {code}")

    def close(self):
        stop(self.relay, self.sim)


def ffmpeg_broadcaster(code, options):
    """ffmpeg as a broadcaster: decodes and prints one line per frame, at once."""
    return subprocess.Popen(["ffmpeg", "-nostdin", "-v", "error"] + options
                            + ["-i", code, "-fps_mode", "passthrough", "-flush_packets", "1", "-f", "framemd5", "-"],
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)


def first_frame(process):
    for line in process.stdout:
        if not line.startswith("#"):
            return time.monotonic()
    raise RuntimeError("ffmpeg ended before its first frame")


def end(process):
    process.kill()
    process.wait()


def measure_ffmpeg(relay, options):
    first = ffmpeg_broadcaster(relay.code, options)
    first_frame(first)
    after = len(relay.codes)
    end(first)
    relay.wait_code(8, after)
    times = []
    for run in range(RUNS):
        # Anywhere in the phone's 10 s between key frames.
        time.sleep(random.uniform(1, 3))
        after = len(relay.codes)
        asked = time.monotonic()
        viewer = ffmpeg_broadcaster(relay.code, options)
        shown = first_frame(viewer)
        connected = relay.wait_code(9, after)
        times.append((shown - asked, shown - connected))
        print(f"  ffmpeg {' '.join(options)} run {run + 1}: {1000 * (shown - asked):.0f} ms after the reconnect, "
              f"{1000 * (shown - connected):.0f} ms after its connection", flush=True)
        end(viewer)
        relay.wait_code(8, after)
    return times


class ObsSocket:
    """Just enough of a WebSocket client for obs-websocket 5's JSON requests."""

    def __init__(self, port, password, events=0):
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=30)
        key = base64.b64encode(os.urandom(16)).decode()
        self.sock.sendall((f"GET / HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\nUpgrade: websocket\r\n"
                           f"Connection: Upgrade\r\nSec-WebSocket-Key: {key}\r\nSec-WebSocket-Version: 13\r\n"
                           "Sec-WebSocket-Protocol: obswebsocket.json\r\n\r\n").encode())
        reply = b""
        while b"\r\n\r\n" not in reply:
            reply += self.sock.recv(4096)
        head, self.pending = reply.split(b"\r\n\r\n", 1)
        if b" 101 " not in head.split(b"\r\n")[0]:
            raise RuntimeError(f"obs-websocket refused the upgrade: {head[:80]!r}")
        hello = self.receive()["d"]
        identify = {"rpcVersion": 1, "eventSubscriptions": events}
        if "authentication" in hello:
            challenge = hello["authentication"]
            secret = base64.b64encode(hashlib.sha256((password + challenge["salt"]).encode()).digest())
            identify["authentication"] = base64.b64encode(
                hashlib.sha256(secret + challenge["challenge"].encode()).digest()).decode()
        self.send({"op": 1, "d": identify})
        if self.receive()["op"] != 2:
            raise RuntimeError("obs-websocket did not identify us")
        self.next_id = 0

    def _read(self, count):
        while len(self.pending) < count:
            chunk = self.sock.recv(65536)
            if not chunk:
                raise ConnectionError("obs-websocket closed the connection")
            self.pending += chunk
        data, self.pending = self.pending[:count], self.pending[count:]
        return data

    def _frame(self, opcode, payload):
        mask = os.urandom(4)
        length = len(payload)
        if length < 126:
            head = struct.pack("!BB", 0x80 | opcode, 0x80 | length)
        elif length < 65536:
            head = struct.pack("!BBH", 0x80 | opcode, 0xFE, length)
        else:
            head = struct.pack("!BBQ", 0x80 | opcode, 0xFF, length)
        self.sock.sendall(head + mask + bytes(b ^ mask[i % 4] for i, b in enumerate(payload)))

    def send(self, message):
        self._frame(1, json.dumps(message).encode())

    def receive(self):
        message = b""
        while True:
            first, second = self._read(2)
            length = second & 0x7F
            if length == 126:
                length = struct.unpack("!H", self._read(2))[0]
            elif length == 127:
                length = struct.unpack("!Q", self._read(8))[0]
            payload = self._read(length)
            opcode = first & 0x0F
            if opcode == 9:  # ping
                self._frame(10, payload)
                continue
            if opcode == 8:
                raise ConnectionError("obs-websocket closed the connection")
            message += payload
            if first & 0x80:
                return json.loads(message)

    def request(self, kind, data=None):
        self.next_id += 1
        request_id = str(self.next_id)
        self.send({"op": 6, "d": {"requestType": kind, "requestId": request_id, "requestData": data or {}}})
        while True:
            message = self.receive()
            if message["op"] == 7 and message["d"]["requestId"] == request_id:
                status = message["d"]["requestStatus"]
                if not status["result"]:
                    raise RuntimeError(f"{kind}: {status}")
                return message["d"].get("responseData", {})


class Obs:
    """OBS 29 with a private configuration: one scene holding the Tavimo code as a media
    source, obs-websocket on a free port with a password drawn for this run."""

    SCENE = "Tavimo"
    INPUT = "Phone"

    def __init__(self, code, folder, ffmpeg_options, profile="", settings=None, visible=True):
        """`profile`: more lines for the profile's basic.ini (an output's settings); `settings`:
        more settings of the media source; `visible`: whether its scene item is shown at start."""
        self.config = os.path.join(folder, "config")
        shutil.rmtree(self.config, ignore_errors=True)
        base = os.path.join(self.config, "obs-studio")
        os.makedirs(os.path.join(base, "basic", "profiles", "Measure"))
        os.makedirs(os.path.join(base, "basic", "scenes"))
        self.port = free_port()
        self.password = secrets.token_hex(16)
        with open(os.path.join(base, "global.ini"), "w") as f:
            f.write("[General]\nFirstRun=true\n\n"
                    f"[OBSWebSocket]\nFirstLoad=false\nServerEnabled=true\nServerPort={self.port}\n"
                    f"AuthRequired=true\nServerPassword={self.password}\nAlertsEnabled=false\n\n"
                    "[Basic]\nProfile=Measure\nProfileDir=Measure\nSceneCollection=Measure\n"
                    "SceneCollectionFile=Measure\nConfigOnNewProfile=false\n")
        with open(os.path.join(base, "basic", "profiles", "Measure", "basic.ini"), "w") as f:
            f.write("[General]\nName=Measure\n\n[Video]\nBaseCX=720\nBaseCY=1280\nOutputCX=720\nOutputCY=1280\n"
                    "FPSType=1\nFPSInt=30\n" + profile)
        scene_uuid, input_uuid = str(uuid.uuid4()), str(uuid.uuid4())
        item = {"name": self.INPUT, "source_uuid": input_uuid, "visible": visible, "locked": False, "id": 1,
                "pos": {"x": 0.0, "y": 0.0}, "scale": {"x": 1.0, "y": 1.0}, "rot": 0.0, "align": 5,
                "bounds_type": 0, "bounds": {"x": 0.0, "y": 0.0}, "bounds_align": 0}
        collection = {
            "name": "Measure", "current_scene": self.SCENE, "current_program_scene": self.SCENE,
            "scene_order": [{"name": self.SCENE}], "groups": [], "transitions": [],
            "current_transition": "Cut", "transition_duration": 0,
            "sources": [
                {"id": "scene", "versioned_id": "scene", "name": self.SCENE, "uuid": scene_uuid,
                 "settings": {"id_counter": 1, "items": [item], "custom_size": False}},
                {"id": "ffmpeg_source", "versioned_id": "ffmpeg_source", "name": self.INPUT, "uuid": input_uuid,
                 "settings": {"is_local_file": False, "input": code, "input_format": "",
                              "reconnect_delay_sec": 1, "restart_on_activate": True,
                              "close_when_inactive": True, "ffmpeg_options": ffmpeg_options, **(settings or {})}},
            ],
        }
        with open(os.path.join(base, "basic", "scenes", "Measure.json"), "w") as f:
            json.dump(collection, f)
        env = dict(os.environ, XDG_CONFIG_HOME=self.config, LIBGL_ALWAYS_SOFTWARE="1")
        # --multi: another OBS on the machine (another user's measurement) would otherwise stop
        # this one at its "already running" question.
        self.process = subprocess.Popen(["obs", "--disable-updater", "--disable-shutdown-check",
                                         "--disable-missing-files-check", "--multi"], env=env, cwd=folder,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.ws = wait_until(self._connect, 120, "obs-websocket")
        self.item = self.ws.request("GetSceneItemId", {"sceneName": self.SCENE, "sourceName": self.INPUT})["sceneItemId"]

    def _connect(self):
        if self.process.poll() is not None:
            raise RuntimeError(f"obs exited with {self.process.returncode}")
        try:
            return ObsSocket(self.port, self.password)
        except OSError:
            return None

    def show(self, visible):
        self.ws.request("SetSceneItemEnabled", {"sceneName": self.SCENE, "sceneItemId": self.item,
                                                "sceneItemEnabled": visible})

    def picture(self):
        """The input's picture, small, as uncompressed pixels (BMP rows)."""
        data = self.ws.request("GetSourceScreenshot", {"sourceName": self.INPUT, "imageFormat": "bmp",
                                                       "imageWidth": 36, "imageHeight": 64})["imageData"]
        bmp = base64.b64decode(data.split(",", 1)[1])
        return bmp[struct.unpack_from("<I", bmp, 10)[0]:]

    def close(self):
        stop(self.process, wait=20)


def lit(pixels):
    return max(pixels) > 40


def measure_obs(relay, folder, ffmpeg_options):
    obs = Obs(relay.code, folder, ffmpeg_options)
    try:
        relay.wait_code(6, 0, timeout=60)
        wait_until(lambda: lit(obs.picture()), 60, "OBS to show the phone")
        times = []
        for run in range(RUNS):
            before = obs.picture()
            after = len(relay.codes)
            obs.show(False)
            relay.wait_code(8, after)
            time.sleep(random.uniform(1, 3))
            after = len(relay.codes)
            asked = time.monotonic()
            obs.show(True)
            wait_until(lambda: (lambda p: lit(p) and p != before)(obs.picture()), 30, "the picture back in OBS")
            shown = time.monotonic()
            connected = relay.wait_code(9, after)
            times.append((shown - asked, shown - connected))
            print(f"  obs {ffmpeg_options} run {run + 1}: {1000 * (shown - asked):.0f} ms after the reconnect, "
                  f"{1000 * (shown - connected):.0f} ms after its connection", flush=True)
        return times
    finally:
        obs.close()


# What each broadcaster is: ffmpeg with its options, or OBS with its media source's
# ffmpeg_options. ffmpeg probes a stream whose tags all carry time 0 for about 90 frames before
# its first picture; fpsprobesize 0 stops that.
BROADCASTERS = {"ffmpeg": ["ffmpeg"], "ffmpeg-fpsprobesize0": ["ffmpeg", "-fpsprobesize", "0"],
                "obs": ["obs", ""], "obs-fpsprobesize0": ["obs", "fpsprobesize=0"]}


def summary(name, times):
    for label, values in (("from the reconnect", [t[0] for t in times]),
                          ("from its connection", [t[1] for t in times])):
        median = statistics.median(values)
        print(f"{name}, picture back {label}: median {1000 * median:.0f} ms "
              f"(min {1000 * min(values):.0f}, max {1000 * max(values):.0f}), "
              f"goal {1000 * GOAL_S:.0f} ms: {'met' if median <= GOAL_S else 'missed'}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default=os.path.join(TOP, "build"))
    parser.add_argument("--sound", action="store_true", help="the phone's sound in the stream")
    parser.add_argument("which", nargs="*", help="any of " + ", ".join(BROADCASTERS) + " (default: all)")
    args = parser.parse_args()
    unknown = set(args.which) - set(BROADCASTERS)
    if unknown:
        parser.error("unknown: " + ", ".join(sorted(unknown)))
    folder = tempfile.mkdtemp(prefix="tavimo-reconnect.")
    results = {}
    try:
        for which in args.which or list(BROADCASTERS):
            relay = Relay(os.path.abspath(args.build), folder, args.sound)
            try:
                kind, *options = BROADCASTERS[which]
                results[which] = (measure_obs(relay, folder, options[0]) if kind == "obs"
                                  else measure_ffmpeg(relay, options))
            finally:
                relay.close()
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    for which, times in results.items():
        summary(which, times)


if __name__ == "__main__":
    main()
