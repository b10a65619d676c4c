#!/usr/bin/python3
"""Screenshots of the real program, in English and in Chinese, into docs/screenshots/.

    python3 tools/screenshots.py [--build build] [--out docs/screenshots]

Starts a virtual display, and for each language a copy of the program with its own home
folder and an installation Config.ini whose update address points at a local HTTP server
offering a newer version. The program is driven over AT-SPI, as a screen reader would, and
each picture is the part of the screen its windows cover (ffmpeg's x11grab). Without a
window manager the windows have no system frame in the pictures.

Needs: xvfb, x11-utils, ffmpeg, at-spi2-core, dbus-x11, python3-pyatspi.
"""

import argparse
import http.server
import json
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(TOP, "tests", "support"))

# Texts the program shows in each language, used to find and press its controls.
LANGUAGES = {
    "en": {"stored": "English", "menu": "Menu", "settings": "Settings", "update": "Check for Updates",
           "about": "About", "cancel": "Cancel"},
    "zh": {"stored": "ChineseSimp", "menu": "菜单", "settings": "设置", "update": "检测更新",
           "about": "关于", "cancel": "取消"},
}
NEW_VERSION = "9.9.9"


def free_display():
    for number in range(90, 200):
        if not os.path.exists(f"/tmp/.X11-unix/X{number}") and not os.path.exists(f"/tmp/.X{number}-lock"):
            return f":{number}"
    raise RuntimeError("no free X display number")


def serve_update_description():
    """A local HTTP server offering a newer release; returns (server, address)."""
    body = json.dumps({"version": NEW_VERSION, "url": "https://orvale.com/tavimo/download",
                       "description": "", "must": False}).encode()

    class Handler(http.server.BaseHTTPRequestHandler):
        def do_GET(self):
            self.send_response(200)
            self.send_header("Content-Type", "application/json")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def log_message(self, *args):
            pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server, f"http://127.0.0.1:{server.server_port}/version.json"


def mapped_windows():
    """(x, y, width, height) of every top-level window on the screen."""
    children = subprocess.run(["xwininfo", "-root", "-children"], capture_output=True, text=True).stdout
    boxes = []
    for window in re.findall(r"^\s+(0x[0-9a-f]+) ", children, re.MULTILINE):
        info = subprocess.run(["xwininfo", "-id", window], capture_output=True, text=True).stdout
        if "IsViewable" not in info:
            continue
        numbers = {key: int(re.search(key + r":\s+(-?\d+)", info).group(1))
                   for key in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height")}
        if numbers["Width"] > 1 and numbers["Height"] > 1:
            boxes.append((numbers["Absolute upper-left X"], numbers["Absolute upper-left Y"],
                          numbers["Width"], numbers["Height"]))
    return boxes


def union(boxes):
    left = min(b[0] for b in boxes)
    top = min(b[1] for b in boxes)
    right = max(b[0] + b[2] for b in boxes)
    bottom = max(b[1] + b[3] for b in boxes)
    return left, top, right - left, bottom - top


def grab(display, box, path):
    x, y, w, h = box
    x, y = max(x, 0), max(y, 0)
    subprocess.run(["ffmpeg", "-loglevel", "error", "-y", "-f", "x11grab", "-video_size", f"{w}x{h}",
                    "-i", f"{display}+{x},{y}", "-frames:v", "1", path], check=True)
    print("saved", os.path.relpath(path, TOP))


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def program_copy(work, build, display, language, installation_ini, stand_in_server=False):
    """A copy of the program in work/program with its own home folder, which holds the stored
    interface language, and its own adb server port (the program polls adb; the caller ends
    that server with `adb kill-server` in the returned environment). Returns the program's
    path and its environment."""
    home = os.path.join(work, "home")
    data_dir = os.path.join(home, ".local", "share", "Orvale", "Tavimo")
    os.makedirs(data_dir)
    with open(os.path.join(data_dir, "Config.ini"), "w", encoding="utf-8") as ini:
        ini.write(f"[default]\nlanguage={language}\n")
    program_dir = os.path.join(work, "program")
    os.makedirs(program_dir)
    shutil.copy2(os.path.join(build, "tavimo"), program_dir)
    with open(os.path.join(program_dir, "Config.ini"), "w", encoding="utf-8") as ini:
        ini.write(installation_ini)
    if stand_in_server:
        with open(os.path.join(program_dir, "scrcpy-server"), "w") as f:
            f.write("stand-in: the simulated phone accepts any file\n")
    runtime = os.path.join(work, "run")
    os.makedirs(runtime, mode=0o700)
    env = dict(os.environ, HOME=home, XDG_RUNTIME_DIR=runtime, XDG_CONFIG_HOME=os.path.join(home, ".config"),
               XDG_DATA_HOME=os.path.join(home, ".local", "share"), DISPLAY=display,
               LANG="en_US.UTF-8", LC_ALL="en_US.UTF-8", ANDROID_ADB_SERVER_PORT=str(free_port()))
    env.pop("QT_QPA_PLATFORM", None)
    return os.path.join(program_dir, "tavimo"), env


def shoot_language(atspi, session, build, out, display, lang, update_url):
    texts = LANGUAGES[lang]
    work = tempfile.mkdtemp(prefix="tavimo-shots.")
    try:
        program, env = program_copy(work, build, display, texts["stored"],
                                    f"[default]\nversion=2.2.4\nupdateVersionUrl={update_url}\n")

        def shot(name, windows=1):
            # Let the opening animations end, then take what the windows cover.
            time.sleep(0.5)
            boxes = atspi.wait_until(lambda: len(mapped_windows()) >= windows and mapped_windows(),
                                     what=f"{windows} windows for {name}")
            grab(display, union(boxes), os.path.join(out, f"{name}-{lang}.png"))

        process = session.launch([program], env=env)
        try:
            app = session.find_app("Tavimo", timeout=30)
            # The start-up check finds the newer release and offers it.
            cancel = session.find(app, "push button", texts["cancel"], timeout=30)
            shot("update", 2)
            session.press(cancel)
            session.gone(app, "push button", texts["cancel"])
            shot("main")

            def open_menu():
                session.press(session.find(app, "push button", texts["menu"]))
                return session.find(app, "push button", texts["settings"])

            settings_entry = open_menu()
            shot("menu", 2)
            session.press(settings_entry)
            settings_cancel = session.find(app, "push button", texts["cancel"])
            shot("settings", 2)
            session.press(settings_cancel)
            session.gone(app, "push button", texts["cancel"])

            open_menu()
            session.press(session.find(app, "push button", texts["about"]))
            session.find(app, "label", "V2.2.4")
            shot("about", 2)
        finally:
            process.terminate()
            process.wait()
            subprocess.run(["adb", "kill-server"], env=env, capture_output=True)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(TOP, "build"))
    parser.add_argument("--out", default=os.path.join(TOP, "docs", "screenshots"))
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)

    display = free_display()
    xvfb = subprocess.Popen(["Xvfb", display, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    server, update_url = serve_update_description()
    try:
        os.environ["DISPLAY"] = display
        import atspi
        atspi.wait_until(lambda: os.path.exists(f"/tmp/.X11-unix/X{display[1:]}"), what="Xvfb")
        # One session for both runs: the accessibility library binds to the first bus it meets.
        with atspi.Session() as session:
            for lang in LANGUAGES:
                shoot_language(atspi, session, args.build, args.out, display, lang, update_url)
    finally:
        server.shutdown()
        xvfb.terminate()
        xvfb.wait()


if __name__ == "__main__":
    main()
