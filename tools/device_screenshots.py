#!/usr/bin/python3
"""Screenshots of the device list page, in English and in Chinese, into docs/screenshots/:
the connection guide (no phone), the list with two simulated phones, one streaming and one
waiting for the broadcaster, the list after the waiting one was unplugged (its stream waits
for it), the second step of the broadcaster guide, the streaming phone added to OBS ("In OBS"),
its Source choice open, and that phone streaming its screen and its back camera at once.

    python3 tools/device_screenshots.py [--build build] [--out docs/screenshots]

Each language runs a copy of the program with its own home folder, a private adb server and
two simulated phones; ffmpeg plays the broadcaster for the streaming one, and the real OBS
(obs-studio, on a virtual display of its own, its WebSocket server on without a password)
for the second. The program is driven over AT-SPI, as a screen reader would. Needs what
tools/screenshots.py needs, plus adb and obs-studio.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(TOP, "tests", "support"))
sys.path.insert(0, os.path.join(TOP, "tools"))
import screenshots  # noqa: E402  the window grabbing is shared with the shell's screenshots
from obsstudio import ObsStudio  # noqa: E402

LANGUAGES = {
    "en": {"stored": "English", "note": "Note:", "start": "Start", "stop": "Stop", "steps": "Steps of mirror to OBS",
           "next": "Next step", "waiting": "Waiting for the broadcaster", "streaming": "Streaming",
           "away": "Phone disconnected", "add": "Add to OBS", "in_obs": "In OBS", "close": "Close",
           "added": "Added to OBS.", "screen": "Screen", "back": "Back camera"},
    "zh": {"stored": "ChineseSimp", "note": "注意：", "start": "开始", "stop": "停止", "steps": "投屏到 OBS 的步骤",
           "next": "下一步", "waiting": "等待直播软件连接", "streaming": "推流中", "away": "手机已断开",
           "add": "添加到 OBS", "in_obs": "已在 OBS 中", "close": "关闭", "added": "已添加到 OBS。",
           "screen": "屏幕", "back": "后置摄像头"},
}


def shoot_language(atspi, build, out, display, lang, obs):
    texts = LANGUAGES[lang]
    work = tempfile.mkdtemp(prefix="tavimo-shots.")
    processes = []
    env = None
    try:
        with open(os.path.join(build, "Config.ini"), encoding="utf-8") as ini:
            installation_ini = ini.read()
        program, env = screenshots.program_copy(work, build, display, texts["stored"], installation_ini,
                                                stand_in_server=True)
        subprocess.run(["adb", "start-server"], env=env, check=True, capture_output=True)
        # Where the program finds OBS (the settings store; no password: the server asks for none).
        store = os.path.join(env["XDG_CONFIG_HOME"], "Orvale")
        os.makedirs(store, exist_ok=True)
        with open(os.path.join(store, "Tavimo.conf"), "w", encoding="utf-8") as conf:
            conf.write(f"[General]\nobsHost=127.0.0.1\nobsPort={obs.port}\n")

        def shot(name):
            time.sleep(0.6)  # the page's fade
            boxes = atspi.wait_until(screenshots.mapped_windows, what=f"the window for {name}")
            screenshots.grab(display, screenshots.union(boxes), os.path.join(out, f"{name}-{lang}.png"))

        with atspi.Session() as session:
            session.launch([program], env=env, cwd=os.path.dirname(program))
            app = session.find_app("Tavimo", timeout=30)
            session.find(app, "label", texts["note"])
            shot("device-guide")

            notes = []
            sims = []
            for model, wifi in (("Pixel 7", "127.77.0.2"), ("Pixel 8", "127.77.0.3")):
                sim = subprocess.Popen([os.path.join(build, "tools", "phonesim", "tavimo-phonesim"), "--model", model,
                                        "--serial", model.replace(" ", "").upper() + "01", "--wifi-ip", wifi,
                                        "--screen", "720x1600"],
                                       env=env, stdout=subprocess.PIPE, text=True)
                processes.append(sim)
                sims.append(sim)
                threading.Thread(target=lambda s=sim: notes.extend(s.stdout), daemon=True).start()
            def named_rows():
                return sorted((r for r in session.items(app, "list item") if r.name.startswith("Pixel")),
                              key=lambda r: r.name)
            atspi.wait_until(lambda: len(named_rows()) == 2, 30, "two named rows")
            codes = []
            for index in (0, 1):
                session.press(session.items(named_rows()[index], "push button", texts["start"])[0])
                codes.append(atspi.wait_until(lambda: re.search(r"tcp://:\d+", named_rows()[index].name),
                                              what="the Tavimo code").group(0))
                atspi.wait_until(lambda: sum("capture server ready" in n for n in notes) > index, 60,
                                 "the capture server")
            viewer = subprocess.Popen(["ffmpeg", "-nostdin", "-v", "error", "-i", codes[0], "-fps_mode",
                                       "passthrough", "-f", "null", "-"], stdin=subprocess.DEVNULL)
            processes.append(viewer)
            atspi.wait_until(lambda: texts["streaming"] in named_rows()[0].name, 30, "the first phone streaming")
            atspi.wait_until(lambda: texts["waiting"] in named_rows()[1].name, 30, "the second phone waiting")
            shot("device-list")
            # The waiting phone is unplugged: its row stays and says its stream waits for it.
            sims[1].terminate()
            sims[1].wait()
            atspi.wait_until(lambda: texts["away"] in named_rows()[1].name, 30, "the second phone away")
            shot("device-disconnected")
            session.press(session.find(app, "push button", texts["steps"]))
            session.press(session.find(app, "push button", texts["next"]))
            session.gone(app, "push button", texts["next"])
            shot("device-obs-guide")
            session.press(session.find(app, "push button", texts["close"]))
            session.gone(app, "push button", texts["next"])
            # OBS takes the first phone's stream over from the ffmpeg viewer.
            viewer.terminate()
            viewer.wait()
            session.press(atspi.wait_until(lambda: (session.items(named_rows()[0], "push button", texts["add"])
                                                    or [None])[0], 30, "Add to OBS"))
            session.find(named_rows()[0], "label", texts["in_obs"], timeout=60)
            session.gone(app, None, texts["added"], timeout=15)
            time.sleep(1)  # the toast's fade
            shot("device-in-obs")

            # The first phone's Source choice open, its cameras listed.
            def source_field():
                return session.items(named_rows()[0], "combo box")[0]
            box = source_field().queryComponent().getExtents(0)
            subprocess.run(["xdotool", "mousemove", str(box.x + box.width // 2), str(box.y + box.height // 2),
                            "click", "1"], check=True, timeout=10, env=env)
            session.find(app, "list item", texts["back"])
            shot("device-source-choice")
            # The back camera beside the screen: two streams, each with its code.
            session.press(session.find(app, "list item", texts["back"]))
            atspi.wait_until(lambda: source_field().description == texts["back"], what="the back camera chosen")
            session.press(session.items(named_rows()[0], "push button", texts["start"])[0])
            camera = atspi.wait_until(lambda: (set(re.findall(r"tcp://:\d+", named_rows()[0].name)) - {codes[0]}
                                               or {None}).pop(), what="the camera's code")
            atspi.wait_until(lambda: sum("capture server ready" in n for n in notes) > 2, 60, "the camera's server")
            camera_viewer = subprocess.Popen(["ffmpeg", "-nostdin", "-v", "error", "-i", camera, "-fps_mode",
                                              "passthrough", "-f", "null", "-"], stdin=subprocess.DEVNULL)
            processes.append(camera_viewer)
            atspi.wait_until(lambda: named_rows()[0].name.count(texts["streaming"]) == 2, 30, "both streams playing")
            # The grown row scrolled whole into view by the mouse wheel, the mouse then out of the picture.
            view = session.find(app, "list", None).queryComponent().getExtents(0)
            for _ in range(10):
                box = named_rows()[0].queryComponent().getExtents(0)
                wheel = "4" if box.y < view.y else "5" if box.y + box.height > view.y + view.height else None
                if not wheel:
                    break
                subprocess.run(["xdotool", "mousemove", str(view.x + view.width // 2), str(view.y + view.height // 2),
                                "click", wheel], check=True, timeout=10, env=env)
                time.sleep(0.3)  # the list's scrolling
            subprocess.run(["xdotool", "mousemove", "1270", "1010"], check=True, timeout=10, env=env)
            shot("device-two-streams")
    finally:
        for process in processes:
            process.terminate()
            process.wait()
        if env:
            subprocess.run(["adb", "kill-server"], env=env, capture_output=True)
        shutil.rmtree(work, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(TOP, "build"))
    parser.add_argument("--out", default=os.path.join(TOP, "docs", "screenshots"))
    parser.add_argument("--lang", choices=sorted(LANGUAGES))
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    if not args.lang:
        # One process per language: a second accessibility session in the same process does
        # not find the second program.
        for lang in LANGUAGES:
            subprocess.run([sys.executable, os.path.abspath(__file__), "--build", args.build, "--out", args.out,
                            "--lang", lang], check=True)
        return

    display = screenshots.free_display()
    xvfb = subprocess.Popen(["Xvfb", display, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        os.environ["DISPLAY"] = display
        import atspi
        atspi.wait_until(lambda: os.path.exists(f"/tmp/.X11-unix/X{display[1:]}"), what="Xvfb")
        # OBS on a display of its own, so its window stays out of the pictures.
        obs_display = screenshots.free_display()
        obs_xvfb = subprocess.Popen(["Xvfb", obs_display, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            atspi.wait_until(lambda: os.path.exists(f"/tmp/.X11-unix/X{obs_display[1:]}"), what="Xvfb for OBS")
            with ObsStudio(display=obs_display) as obs:
                shoot_language(atspi, args.build, args.out, display, args.lang, obs)
        finally:
            obs_xvfb.terminate()
            obs_xvfb.wait()
    finally:
        xvfb.terminate()
        xvfb.wait()


if __name__ == "__main__":
    main()
