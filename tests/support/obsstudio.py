"""The real broadcaster for scripts: Debian's obs-studio in a private configuration folder
with obs-websocket 5 on a free port, and a small obs-websocket 5 client to ask it things.

    with ObsStudio(password="secret") as obs:      # needs an X display
        client = ObsWebSocket(obs.port, "secret")
        client.request("GetInputList")
"""

import base64
import hashlib
import json
import os
import shutil
import socket
import struct
import subprocess
import tempfile
import time

CANVAS = (1280, 720)


def _free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class ObsStudio:
    def __init__(self, password=None, display=None):
        """`display`: the X display OBS draws its window on (default: DISPLAY)."""
        self.password = password
        self.display = display
        self.port = _free_port()
        self.folder = tempfile.mkdtemp(prefix="tavimo-obs.")
        self.process = None
        root = os.path.join(self.folder, "config", "obs-studio")
        auth = "true" if password else "false"
        self._write(os.path.join(root, "global.ini"),
                    "[General]\nFirstRun=true\nEnableAutoUpdates=false\n"
                    "[Basic]\nProfile=Tavimo\nProfileDir=Tavimo\nSceneCollection=Tavimo\nSceneCollectionFile=Tavimo\n"
                    f"[OBSWebSocket]\nFirstLoad=false\nServerEnabled=true\nServerPort={self.port}\n"
                    f"AuthRequired={auth}\nServerPassword={password or ''}\nAlertsEnabled=false\n")
        self._write(os.path.join(root, "basic", "profiles", "Tavimo", "basic.ini"),
                    f"[General]\nName=Tavimo\n[Video]\nBaseCX={CANVAS[0]}\nBaseCY={CANVAS[1]}\n"
                    "OutputCX=640\nOutputCY=360\nFPSType=1\nFPSInt=30\n")
        self._write(os.path.join(root, "basic", "scenes", "Tavimo.json"), json.dumps({
            "name": "Tavimo", "current_scene": "Scene", "current_program_scene": "Scene",
            "scene_order": [{"name": "Scene"}],
            "sources": [{"id": "scene", "versioned_id": "scene", "name": "Scene",
                         "uuid": "6d1f3a52-7a3e-4f0b-9d55-1c2f7e0b9a10", "settings": {"items": [], "id_counter": 0}}]}))

    @staticmethod
    def _write(path, text):
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)

    def start(self, timeout=90):
        env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(self.folder, "config"), LIBGL_ALWAYS_SOFTWARE="1")
        if self.display:
            env["DISPLAY"] = self.display
        self.log = open(os.path.join(self.folder, "obs.log"), "w")
        self.process = subprocess.Popen(["obs", "--disable-updater", "--disable-shutdown-check",
                                         "--disable-missing-files-check", "--multi"], env=env, cwd=self.folder,
                                        stdout=self.log, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline and self.process.poll() is None:
            try:
                socket.create_connection(("127.0.0.1", self.port), timeout=1).close()
                return self
            except OSError:
                time.sleep(0.2)
        raise RuntimeError("OBS did not open its server")

    def stop(self):
        if self.process and self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=15)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        if self.process:
            self.log.close()

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.stop()
        shutil.rmtree(self.folder, ignore_errors=True)


class ObsWebSocket:
    """Hello, Identify (with authentication when asked), then requests one at a time."""

    def __init__(self, port, password=None, timeout=20):
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=timeout)
        key = base64.b64encode(os.urandom(16)).decode()
        self.sock.sendall((f"GET / HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\nUpgrade: websocket\r\n"
                           f"Connection: Upgrade\r\nSec-WebSocket-Key: {key}\r\nSec-WebSocket-Version: 13\r\n\r\n").encode())
        head = b""
        while b"\r\n\r\n" not in head:
            chunk = self.sock.recv(1)
            if not chunk:
                raise ConnectionError("closed during the upgrade")
            head += chunk
        if b" 101 " not in head.split(b"\r\n")[0]:
            raise ConnectionError(head.decode(errors="replace"))
        hello = self._receive()["d"]
        identify = {"rpcVersion": 1, "eventSubscriptions": 0}
        if "authentication" in hello:
            a = hello["authentication"]
            secret = base64.b64encode(hashlib.sha256((password + a["salt"]).encode()).digest())
            identify["authentication"] = base64.b64encode(
                hashlib.sha256(secret + a["challenge"].encode()).digest()).decode()
        self._send({"op": 1, "d": identify})
        self._receive()
        self.next_id = 1

    def _send(self, message):
        payload = json.dumps(message).encode()
        mask = os.urandom(4)
        n = len(payload)
        header = bytes([0x81]) + (bytes([0x80 | n]) if n < 126 else
                                  bytes([0x80 | 126]) + struct.pack(">H", n) if n < 65536 else
                                  bytes([0x80 | 127]) + struct.pack(">Q", n))
        self.sock.sendall(header + mask + bytes(b ^ mask[i % 4] for i, b in enumerate(payload)))

    def _exactly(self, n):
        data = b""
        while len(data) < n:
            chunk = self.sock.recv(n - len(data))
            if not chunk:
                raise ConnectionError("closed")
            data += chunk
        return data

    def _receive(self):
        message = b""
        while True:
            first, second = self._exactly(2)
            n = second & 0x7F
            if n == 126:
                n = struct.unpack(">H", self._exactly(2))[0]
            elif n == 127:
                n = struct.unpack(">Q", self._exactly(8))[0]
            payload = self._exactly(n)
            opcode = first & 0x0F
            if opcode == 0x8:
                code = struct.unpack(">H", payload[:2])[0] if len(payload) >= 2 else 0
                raise ConnectionError(f"closed by the server: {code} {payload[2:].decode(errors='replace')}")
            if opcode == 0x9:
                self.sock.sendall(bytes([0x8A, 0x80 | len(payload)]) + b"\0\0\0\0" + payload)
                continue
            message += payload
            if first & 0x80:
                return json.loads(message)

    def request(self, request_type, data=None):
        """The response's (status, data) of one request."""
        request_id = str(self.next_id)
        self.next_id += 1
        d = {"requestType": request_type, "requestId": request_id}
        if data:
            d["requestData"] = data
        self._send({"op": 6, "d": d})
        while True:
            message = self._receive()
            if message.get("op") == 7 and message["d"].get("requestId") == request_id:
                return message["d"]["requestStatus"], message["d"].get("responseData", {})

    def close(self):
        self.sock.close()
