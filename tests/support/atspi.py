"""Drive the real program from outside, the way a screen reader does.

    with atspi.Session() as session:            # private D-Bus and accessibility bus
        proc = session.launch([program])        # started with accessibility switched on
        app = session.find_app("Tavimo")
        menu = session.find(app, "push button", "Menu")
        session.press(menu)
        session.find(app, "push button", "Settings")

One session per process: the accessibility library stays bound to the first session's bus.
Needs an X display (xvfb-run) and the Debian packages at-spi2-core, dbus-x11,
python3-pyatspi and x11-utils. Every process the session starts is ended when it closes.
Every lookup polls with a deadline and raises TimeoutError with what it saw.
"""

import ctypes
import os
import re
import signal
import subprocess
import time

DEFAULT_TIMEOUT = 20.0
METHOD_CALL_TIMEOUT_MS = 20000
_POLL = 0.1


def _die_with_parent():
    """Runs in each child before it starts: the kernel ends it when this process ends, also
    when this process is killed before it can close its session."""
    pr_set_pdeathsig = 1
    ctypes.CDLL(None, use_errno=True).prctl(pr_set_pdeathsig, signal.SIGTERM)


def wait_until(condition, timeout=DEFAULT_TIMEOUT, what="condition"):
    """Calls condition() until it gives a true value, and returns that value. A failed check
    (AssertionError) inside the condition fails at once; other errors are retried."""
    deadline = time.monotonic() + timeout
    last_error = None
    while True:
        try:
            value = condition()
            if value:
                return value
        except AssertionError:
            raise
        except Exception as error:  # the tree changes under us while a window opens
            last_error = error
        if time.monotonic() >= deadline:
            detail = f" (last error: {last_error})" if last_error else ""
            raise TimeoutError(f"timed out after {timeout} s waiting for {what}{detail}")
        time.sleep(_POLL)


def holds(condition, seconds, what="condition"):
    """Checks condition() all through `seconds`; AssertionError the first time it is false."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if not condition():
            raise AssertionError(f"{what}: no longer true")
        time.sleep(_POLL)


class Session:
    """A private session bus with the accessibility bus and registry on it.

    Owns the processes it starts (bus daemons and launched programs) and ends them, each by
    its own id, when closed.
    """

    def __init__(self):
        if not os.environ.get("DISPLAY"):
            raise RuntimeError("an X display is needed (run under xvfb-run)")
        self._processes = []
        self._pyatspi = None

    def __enter__(self):
        self.start()
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def start(self):
        bus = self._spawn(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                          stdout=subprocess.PIPE)
        address = bus.stdout.readline().decode().strip()
        if not address:
            raise RuntimeError("dbus-daemon gave no address")
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = address
        self._spawn(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"])
        a11y_address = wait_until(self._a11y_bus_address, what="the accessibility bus")
        self._spawn(["/usr/libexec/at-spi2-registryd"])
        # Qt reads the address from the root window; without it a window built before Qt has
        # found the bus is never registered. An X server resets when its last client leaves,
        # which clears the root window, so one client stays connected for the session: it
        # prints the property's state once it is connected.
        wait_until(self._watch_root_window, what=f"a connection to the X display {os.environ['DISPLAY']}")
        subprocess.run(["xprop", "-root", "-f", "AT_SPI_BUS", "8s", "-set", "AT_SPI_BUS", a11y_address],
                       check=True)
        import pyatspi  # noqa: E402  connects to the bus named in the environment above
        from gi.repository import Atspi  # noqa: E402  loaded by pyatspi
        # The program answers a press only after its handler has run; on a loaded machine that
        # can take longer than the library's default wait for a reply (0.8 s), which then
        # reports a press that did happen as failed.
        Atspi.set_timeout(METHOD_CALL_TIMEOUT_MS, METHOD_CALL_TIMEOUT_MS)
        self._pyatspi = pyatspi

    def _watch_root_window(self):
        """Starts the client that stays connected; false when it could not connect."""
        watcher = self._spawn(["xprop", "-root", "-spy", "AT_SPI_BUS"], stdout=subprocess.PIPE)
        if watcher.stdout.readline():
            return True
        watcher.wait()
        watcher.stdout.close()
        self._processes.remove(watcher)
        return False

    @staticmethod
    def _a11y_bus_address():
        reply = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus",
                                "/org/a11y/bus", "org.a11y.Bus.GetAddress"],
                               capture_output=True, text=True)
        found = re.search(r'"(unix:[^"]*)"', reply.stdout)
        return found.group(1) if found else None

    def _spawn(self, argv, **kwargs):
        kwargs.setdefault("stdout", subprocess.DEVNULL)
        kwargs.setdefault("stderr", subprocess.DEVNULL)
        process = subprocess.Popen(argv, preexec_fn=_die_with_parent, **kwargs)
        self._processes.append(process)
        return process

    def launch(self, argv, env=None, **kwargs):
        """Starts a program with Qt's accessibility switched on; ended when the session closes."""
        full_env = dict(os.environ if env is None else env)
        full_env["DBUS_SESSION_BUS_ADDRESS"] = os.environ["DBUS_SESSION_BUS_ADDRESS"]
        full_env["QT_ACCESSIBILITY"] = "1"
        full_env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
        return self._spawn(argv, env=full_env, **kwargs)

    def close(self):
        for process in reversed(self._processes):
            if process.poll() is None:
                process.send_signal(signal.SIGTERM)
                try:
                    process.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
            for stream in (process.stdout, process.stderr):
                if stream:
                    stream.close()
        self._processes.clear()

    # Lookups. Items are read fresh on every poll: without an event loop the library's cache
    # would not follow windows opening and closing.

    def desktop(self):
        return self._pyatspi.Registry.getDesktop(0)

    def find_app(self, name, timeout=DEFAULT_TIMEOUT):
        """The application registered under name."""
        def look():
            desktop = self.desktop()
            for i in range(desktop.childCount):
                app = desktop.getChildAtIndex(i)
                if app is not None and app.name == name:
                    return app
            return None
        return wait_until(look, timeout, f"application {name!r}")

    def items(self, root, role=None, name=None, showing_only=True):
        """Every item under root with that role name and name (None matches any)."""
        found = []
        states = self._pyatspi.STATE_SHOWING

        def walk(item):
            if item is None:
                return
            try:
                item.clearCache()
            except AttributeError:
                pass
            if ((role is None or item.getRoleName() == role)
                    and (name is None or item.name == name)
                    and (not showing_only or item.getState().contains(states))):
                found.append(item)
            for i in range(item.childCount):
                walk(item.getChildAtIndex(i))

        walk(root)
        return found

    def find(self, root, role, name, timeout=DEFAULT_TIMEOUT):
        """The first showing item under root with that role name and name."""
        def look():
            hits = self.items(root, role, name)
            return hits[0] if hits else None
        try:
            return wait_until(look, timeout, f"{role} {name!r}")
        except TimeoutError as error:
            raise TimeoutError(f"{error}; showing: {self.describe(root)}") from None

    def gone(self, root, role, name, timeout=DEFAULT_TIMEOUT):
        """Waits until no showing item under root has that role name and name."""
        wait_until(lambda: not self.items(root, role, name), timeout, f"{role} {name!r} to go")

    def describe(self, root):
        """Role and name of every showing named item under root, for failure messages."""
        return [(item.getRoleName(), item.name) for item in self.items(root) if item.name]

    @staticmethod
    def press(item):
        """Runs the item's first action (press for a button)."""
        action = item.queryAction()
        if action.nActions < 1:
            raise RuntimeError(f"{item.getRoleName()} {item.name!r} has no action")
        if not action.doAction(0):
            raise RuntimeError(f"{item.getRoleName()} {item.name!r} refused its action")

    @staticmethod
    def text(item):
        """The item's text: its Text interface when it has one, else its name."""
        try:
            text = item.queryText()
            return text.getText(0, text.characterCount)
        except NotImplementedError:
            return item.name


def top_level_windows(title):
    """(id, width, height) of every viewable top-level window with that title."""
    children = subprocess.run(["xwininfo", "-root", "-children"], capture_output=True, text=True).stdout
    found = []
    for window, name in re.findall(r'^\s+(0x[0-9a-f]+) "(.*)":', children, re.MULTILINE):
        if name != title:
            continue
        info = subprocess.run(["xwininfo", "-id", window], capture_output=True, text=True).stdout
        size = re.search(r"Width:\s+(\d+).*?Height:\s+(\d+)", info, re.S)
        if "IsViewable" in info and size:
            found.append((int(window, 16), int(size.group(1)), int(size.group(2))))
    return found


def request_close(window):
    """Asks the window (an id from top_level_windows) to close, as a window manager's close
    button does (a WM_DELETE_WINDOW message), for displays that have no window manager."""
    class ClientMessage(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                    ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                    ("message_type", ctypes.c_ulong), ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]

    class Event(ctypes.Union):
        _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]

    xlib = ctypes.CDLL("libX11.so.6")
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    xlib.XInternAtom.restype = ctypes.c_ulong
    xlib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    xlib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
    xlib.XFlush.argtypes = [ctypes.c_void_p]
    xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = xlib.XOpenDisplay(None)
    if not display:
        raise RuntimeError("cannot open the X display")
    try:
        event = Event()
        event.xclient.type = 33  # ClientMessage
        event.xclient.window = window
        event.xclient.message_type = xlib.XInternAtom(display, b"WM_PROTOCOLS", 0)
        event.xclient.format = 32
        event.xclient.data[0] = xlib.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
        if not xlib.XSendEvent(display, window, 0, 0, ctypes.byref(event)):
            raise RuntimeError("the close request could not be sent")
        xlib.XFlush(display)
    finally:
        xlib.XCloseDisplay(display)
