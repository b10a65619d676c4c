#!/usr/bin/python3
"""The files a first run needs, fetched by the real program: a local HTTP server stands in for
the release host (the installation's Config.ini beside the program copy points there), and the
window is driven over AT-SPI with simulated phones behind the real adb.

Runs under tests/support/isolated.sh and xvfb-run (see tests/e2e/CMakeLists.txt); the case to
run is the first argument (one program run per CTest entry). With TAVIMO_SHOTS set to a folder
and TAVIMO_LANGUAGE "en" or "zh", the case Pictures saves the window with a download under way
and with a refused file there (download-progress-<language>.png, download-refused-<language>.png).
"""

import glob
import hashlib
import http.server
import io
import os
import sys
import threading
import time
import unittest
import zipfile

sys.path.insert(0, os.path.join(os.environ["TAVIMO_SOURCE_DIR"], "tests", "support"))
sys.path.insert(0, os.path.join(os.environ["TAVIMO_SOURCE_DIR"], "tools"))
import atspi  # noqa: E402
import devicetest  # noqa: E402
import screenshots  # noqa: E402
from devicetest import CODE, DATA, adb, log_lines  # noqa: E402

SHOTS = os.environ.get("TAVIMO_SHOTS", "")
LANGUAGE = os.environ.get("TAVIMO_LANGUAGE", "en")
# A stand-in for the capture server (the simulated phone runs any file), large enough to be
# seen arriving.
SERVER_BYTES = b"stand-in for the capture server\n" + bytes(range(256)) * 2048
NOTHING_KEPT = "Nothing was kept."
STALL_S = 15  # the program's no-data limit


class ReleaseHost(http.server.ThreadingHTTPServer):
    """Serves /server and /sndcpy.zip the way `plan` says: "file" sends the body in paced
    chunks (about 4 s), "slow" the same in about 20 s, "page" an HTML error page, "hold" a
    quarter of the body and then nothing until released. `bodies` may be changed between
    downloads; `requests` counts them by path."""

    daemon_threads = True

    def __init__(self):
        super().__init__(("127.0.0.1", 0), Handler)
        self.plan = "file"
        self.requests = {}
        self.bodies = {"/server": SERVER_BYTES, "/sndcpy.zip": b""}
        self.release = threading.Event()
        self.thread = threading.Thread(target=self.serve_forever, daemon=True)
        self.thread.start()

    def url(self, path):
        return f"http://127.0.0.1:{self.server_address[1]}{path}"

    def stop(self):
        self.release.set()
        self.shutdown()
        self.server_close()


class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def do_GET(self):
        host = self.server
        host.requests[self.path] = host.requests.get(self.path, 0) + 1
        body = host.bodies.get(self.path)
        if body is None:
            self.send_error(404)
            return
        if host.plan == "page":
            page = b"<!DOCTYPE html><html><body><h1>Sign in to continue</h1></body></html>"
            self.send_response(200)
            self.send_header("Content-Type", "text/html; charset=utf-8")
            self.send_header("Content-Length", str(len(page)))
            self.end_headers()
            self.wfile.write(page)
            return
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        try:
            if host.plan == "hold":
                self.wfile.write(body[:len(body) // 4])
                self.wfile.flush()
                host.release.wait(120)
                return
            # Paced, so the progress is seen moving.
            step = max(1, len(body) // 40)
            pause = 0.5 if host.plan == "slow" else 0.1
            for start in range(0, len(body), step):
                self.wfile.write(body[start:start + step])
                self.wfile.flush()
                time.sleep(pause)
        except (BrokenPipeError, ConnectionResetError):
            pass  # the program cancelled


def sha256(data):
    return hashlib.sha256(data).hexdigest()


def sound_archive():
    """A release archive with the sound app inside a folder, as a release packs it."""
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w") as archive:
        archive.writestr("sndcpy-v1.1/sndcpy", "#!/bin/sh\n")
        archive.writestr("sndcpy-v1.1/sndcpy.apk", b"stand-in for the sound app " * 4000)
    return out.getvalue()


def leftovers():
    """Downloaded files in the data folder, finished or not."""
    return sorted(os.path.basename(p) for p in glob.glob(os.path.join(DATA, "*"))
                  if os.path.basename(p).startswith(("scrcpy-server", "sndcpy")))


class DownloadTest(devicetest.ProgramTest):
    """A program run whose installation fetches from a local release host; no capture server
    beside the program."""

    SERVER_FILE = False
    # Checksums the installation's Config.ini names (None: of what the host serves).
    SERVER_SHA = None

    @classmethod
    def prepare_folder(cls, folder):
        cls.host = ReleaseHost()
        cls.addClassCleanup(cls.host.stop)
        cls.host.bodies["/sndcpy.zip"] = sound_archive()
        with open(os.path.join(folder, "Config.ini"), "a") as ini:
            ini.write(f"\n[download]\nserverUrl={cls.host.url('/server')}\n"
                      f"serverSha256={cls.SERVER_SHA or sha256(SERVER_BYTES)}\n"
                      f"sndcpyUrl={cls.host.url('/sndcpy.zip')}\n"
                      f"sndcpySha256={sha256(cls.host.bodies['/sndcpy.zip'])}\n")
        if LANGUAGE == "zh":
            os.makedirs(DATA, exist_ok=True)
            with open(os.path.join(DATA, "Config.ini"), "w", encoding="utf-8") as ini:
                ini.write("[default]\nlanguage=ChineseSimp\n")

    def t(self, english, chinese):
        return chinese if LANGUAGE == "zh" else english

    def server_missing(self, name):
        self.plug("a", name, "TAVDL001")
        self.press(name, self.t("Start", "开始"))
        self.row_says(name, self.t("The capture server is missing", "缺少采集服务"))

    def bar(self, name=None):
        """The row's progress bar (the guide's without a name), once it shows."""
        return atspi.wait_until(lambda: (self.session.items(self.row(name) if name else self.app, "progress bar")
                                         or [None])[0], what="the progress bar")

    def value(self, bar):
        return bar.queryValue().currentValue

    def says(self, text, timeout=atspi.DEFAULT_TIMEOUT):
        """A label of the window that starts with text."""
        return atspi.wait_until(lambda: [t for t in self.session.items(self.app, "label") if t.name.startswith(text)],
                                timeout, f"a label saying {text!r}")[0]

    def shot(self, name):
        if not SHOTS:
            return
        # The row, not a toast over it.
        atspi.wait_until(lambda: not self.session.items(self.app, "alert"), 20, "the toasts to go")
        time.sleep(0.6)  # let the window draw what it shows
        os.makedirs(SHOTS, exist_ok=True)
        screenshots.grab(os.environ["DISPLAY"], screenshots.union(screenshots.mapped_windows()),
                         os.path.join(SHOTS, f"{name}-{LANGUAGE}.png"))


class ServerDownload(DownloadTest):
    """"Download" in the connection guide fetches the capture server; the phone's row, once
    there, shows that same download, its progress bar moving; the checked file goes into the
    data folder and Start then streams with it."""

    def test_download_then_start(self):
        name = "Tavimo Download"
        self.says("The capture server (the scrcpy 3.0.2 server file) is missing.")
        self.session.find(self.app, "push button", "Choose file…")
        self.host.plan = "slow"
        self.session.press(self.session.find(self.app, "push button", "Download"))
        guide_bar = self.bar()
        self.assertEqual(guide_bar.name, "Download progress")
        atspi.wait_until(lambda: self.value(guide_bar) > 0, 20, "the guide's bar to move")

        self.server_missing(name)
        # The row shows the download under way: no second one.
        bar = self.bar(name)
        self.assertEqual(bar.name, "Download progress")
        self.assertEqual(self.session.items(self.row(name), "push button", "Download"), [])
        first = atspi.wait_until(lambda: self.value(bar) > 0 and self.value(bar), 20, "a first value")
        atspi.wait_until(lambda: self.value(bar) > first, 20, f"the value to move on from {first}")
        self.assertLessEqual(self.value(bar), 100)
        self.told("The capture server was downloaded and checked. Press Start again.", 40)
        self.assertEqual(self.host.requests, {"/server": 1})
        self.session.gone(self.row(name), "progress bar", "Download progress")
        with open(os.path.join(DATA, "scrcpy-server"), "rb") as f:
            self.assertEqual(f.read(), SERVER_BYTES)
        self.assertEqual(leftovers(), ["scrcpy-server"])
        # The notice and the offer went with the missing file.
        self.assertNotIn("missing", self.row(name).name)
        self.assertEqual(self.session.items(self.row(name), "push button", "Download"), [])
        # The first press puts the new file on the phone; a later one starts.
        def start_until_code():
            self.press(name, "Start")
            said = atspi.wait_until(lambda: CODE.search(self.row(name).name)
                                    or "Press Start again in a moment" in self.row(name).name, what="an answer to Start")
            return said if said is not True else None
        code = "tcp://:" + atspi.wait_until(start_until_code, 60, "the code").group(1)
        self.phones["a"].wait_server_ready(self.scid(self.phones["a"]))
        frames = devicetest.Broadcaster(code, frames=5)
        frames.wait_frames(5)
        self.assertEqual(frames.finish()[0], 5)


class Refusals(DownloadTest):
    """Whatever is not the right file is refused with its reason, and nothing stays."""

    def refused(self, plan, message, timeout=30):
        name = "Tavimo Refused"
        if "a" not in self.phones:
            self.server_missing(name)
        self.host.plan = plan
        self.press(name, "Download")
        # The row's label and the toast come together; the toast goes after a few seconds, so
        # both are looked for in one walk of the window (a slow machine walks it slowly).
        seen = {}

        def look():
            for item in self.session.items(self.app):
                if item.getRoleName() == "label" and item.name.startswith(message):
                    seen["label"] = item
                elif item.getRoleName() == "alert" and message in item.name:
                    seen["toast"] = item
            return seen.get("label") if len(seen) == 2 else None
        label = atspi.wait_until(look, timeout, f"a label and a toast saying {message!r}")
        self.assertTrue(label.name.endswith(NOTHING_KEPT), label.name)
        self.assertEqual(leftovers(), [])
        self.assertTrue(self.button(name, "Download"))
        return label

    def test_1_another_checksum(self):
        self.host.bodies["/server"] = SERVER_BYTES + b"changed"
        try:
            label = self.refused("file", "The file that came is not the expected release (its SHA-256 is "
                                 + sha256(SERVER_BYTES + b"changed"))
        finally:
            self.host.bodies["/server"] = SERVER_BYTES
        self.assertIn("Nothing was kept", label.name)

    def test_2_web_page(self):
        self.refused("page", "The server sent a web page, not the file.")

    def test_3_cancel_midway(self):
        name = "Tavimo Refused"
        self.host.plan = "hold"
        self.press(name, "Download")
        bar = self.bar(name)
        atspi.wait_until(lambda: self.value(bar) >= 25, 20, "a quarter arrived")
        self.assertTrue(glob.glob(os.path.join(DATA, "*.part")))
        self.press(name, "Cancel")
        self.says("The download was cancelled. " + NOTHING_KEPT)
        self.assertEqual(leftovers(), [])

    def test_4_stalling_server(self):
        started = time.monotonic()
        self.refused("hold", f"The download stopped: no data came for {STALL_S} seconds.", STALL_S + 30)
        self.assertGreaterEqual(time.monotonic() - started, STALL_S)


class ClosedMidway(DownloadTest):
    """The program closed while it downloads: the download ends with it and leaves nothing."""

    def test_close_while_downloading(self):
        name = "Tavimo Closing"
        self.server_missing(name)
        self.host.plan = "hold"
        self.press(name, "Download")
        bar = self.bar(name)
        atspi.wait_until(lambda: self.value(bar) >= 25, 20, "a quarter arrived")
        self.assertTrue(glob.glob(os.path.join(DATA, "*.part")))
        # Closed as a user closes it.
        atspi.request_close(atspi.top_level_windows("Tavimo")[0][0])
        self.assertEqual(self.program.wait(timeout=30), 0)
        self.assertEqual(leftovers(), [])
        self.assertTrue([line for line in log_lines() if "ended: CANCELLED" in line and "(nothing kept)" in line],
                        "the log says the download was cancelled and nothing kept")

    def setUp(self):
        pass  # the program is ended by the test itself


class SoundApp(DownloadTest):
    """A phone without the sound app and no app file at hand: its row offers the download of
    the sndcpy release archive, the app is taken out of it into the data folder, and the
    sound forwarder installs it from there."""

    @classmethod
    def prepare_folder(cls, folder):
        super().prepare_folder(folder)
        import shutil
        shutil.copy(os.path.join(devicetest.BUILD, "sndcpy"), folder)
        cls.put_server_file()

    def test_sound_app_fetched_and_installed(self):
        name = "Tavimo Sound"
        self.plug("a", name, "TAVDL002")
        self.press(name, "Start Audio")
        self.row_says(name, "The phone needs the sound app", 40)
        self.press(name, "Download")
        self.told("The sound app was downloaded and checked. Press Start Audio again.", 30)
        with zipfile.ZipFile(io.BytesIO(self.host.bodies["/sndcpy.zip"])) as archive:
            app = archive.read("sndcpy-v1.1/sndcpy.apk")
        with open(os.path.join(DATA, "sndcpy.apk"), "rb") as f:
            self.assertEqual(f.read(), app)
        self.assertEqual(leftovers(), ["sndcpy.apk"])
        self.press(name, "Install Audio")
        self.told("The audio app is installed on the phone.", 40)
        self.assertIn("package:com.rom1v.sndcpy", adb("-s", self.phones["a"].serial, "shell", "pm", "list", "packages"))


class Pictures(DownloadTest):
    """The pictures of a download under way and of a refused file (by hand, see above)."""

    def test_pictures(self):
        name = "Tavimo Phone"
        self.says(self.t("The capture server (the scrcpy 3.0.2 server file) is missing.", "缺少采集服务"))
        self.shot("download-guide")
        self.server_missing(name)
        self.host.plan = "hold"
        self.press(name, self.t("Download", "下载"))
        bar = self.bar(name)
        atspi.wait_until(lambda: self.value(bar) >= 25, 20, "a quarter arrived")
        self.shot("download-progress")
        self.press(name, self.t("Cancel", "取消"))
        self.session.gone(self.row(name), "progress bar", bar.name)
        self.host.plan = "file"
        self.host.bodies["/server"] = SERVER_BYTES + b"changed"
        self.press(name, self.t("Download", "下载"))
        atspi.wait_until(lambda: [t for t in self.session.items(self.app, "label") if "SHA-256" in t.name], 30,
                         "the refusal")
        self.shot("download-refused")


if __name__ == "__main__":
    # The one argument, when given, names the case (a class) to run.
    unittest.main(verbosity=2, failfast=True)
