"""The real game in the X server named by DISPLAY, driven like a player would.

Keys are real X events (XTest) sent to the focused game window; closing sends
WM_DELETE_WINDOW, as a window manager does when the close button is pressed.
With --launcher the game is started through that program: the Windows build's
Wine launcher, under which the X keys reach the game as the same scan codes
and the close arrives as WM_CLOSE.
"""

import argparse
import os
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time

from Xlib import X, XK, display, protocol
from Xlib.ext import xtest

TITLE = "KESTRAVON バージョン情報：1.12"
SAVE = "SD.kestravon"
BOARD = "KESTRAVONSCOREBOAD.txt"
WIDTH, HEIGHT = 1200, 600
BMP_SIZE = 54 + 3600 * 600


# The command that starts a game binary (set from --launcher by run()).
LAUNCHER = []


def parse_args():
    parser = argparse.ArgumentParser()
    parser.add_argument("--game", required=True)
    parser.add_argument("--data", required=True)
    parser.add_argument("--launcher", default="",
                        help="program that starts the game, such as a Windows build's wine-run")
    return parser.parse_args()


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def run(test):
    """Runs test(args) and turns the outcome into an exit code for CTest."""
    args = parse_args()
    LAUNCHER[:] = [os.path.abspath(args.launcher)] if args.launcher else []
    try:
        test(args)
    except Failure as failure:
        print("FAILED:", failure)
        sys.exit(1)
    print("PASSED")


class WorkFolder:
    """A fresh working folder, with DATA linked in unless told otherwise."""

    def __init__(self, data=None):
        self.path = tempfile.mkdtemp(prefix="kestravon-e2e-")
        if data:
            os.symlink(os.path.abspath(data), os.path.join(self.path, "DATA"))

    def file(self, name):
        return os.path.join(self.path, name)

    def read(self, name):
        with open(self.file(name), "rb") as f:
            return f.read()

    def exists(self, name):
        return os.path.exists(self.file(name))

    def remove(self):
        shutil.rmtree(self.path, ignore_errors=True)


class Game:
    """One running copy of the game."""

    def __init__(self, binary, folder, env=None):
        self.display = display.Display()
        environment = dict(os.environ)
        environment.update(env or {})
        # A session of its own, so kill() also ends what a launcher started.
        self.process = subprocess.Popen(LAUNCHER + [binary], cwd=folder, env=environment,
                                        stdin=subprocess.DEVNULL, start_new_session=True)
        self.window = None

    # --- window -----------------------------------------------------------
    def _title_of(self, window):
        try:
            net_name = self.display.intern_atom("_NET_WM_NAME")
            utf8 = self.display.intern_atom("UTF8_STRING")
            prop = window.get_full_property(net_name, utf8)
            if prop and prop.value:
                value = prop.value
                return value.decode("utf-8") if isinstance(value, bytes) else str(value)
            name = window.get_wm_name()
            return name if isinstance(name, str) else (name or b"").decode("latin-1")
        except Exception:
            return ""

    def _find(self, window):
        try:
            children = window.query_tree().children
        except Exception:
            return None
        for child in children:
            if self._title_of(child) == TITLE:
                return child
            found = self._find(child)
            if found:
                return found
        return None

    def wait_window(self, timeout=20.0):
        deadline = time.time() + timeout
        while time.time() < deadline:
            check(self.process.poll() is None,
                  "the game exited (code %s) before its window appeared" % self.process.returncode)
            window = self._find(self.display.screen().root)
            if window is not None:
                self.window = window
                return window
            time.sleep(0.1)
        raise Failure("no window titled %r within %.0f s" % (TITLE, timeout))

    def drawing_area(self):
        geometry = self.window.get_geometry()
        return geometry.width, geometry.height

    def focus(self):
        self.window.set_input_focus(X.RevertToParent, X.CurrentTime)
        self.display.sync()

    def close(self):
        """Asks the window to close, as the window manager's close button does."""
        protocols = self.display.intern_atom("WM_PROTOCOLS")
        delete = self.display.intern_atom("WM_DELETE_WINDOW")
        event = protocol.event.ClientMessage(window=self.window, client_type=protocols,
                                             data=(32, [delete, X.CurrentTime, 0, 0, 0]))
        self.window.send_event(event, event_mask=X.NoEventMask)
        self.display.sync()

    def wait_exit(self, timeout=20.0):
        try:
            return self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.kill()
            raise Failure("the game did not exit within %.0f s" % timeout)

    def kill(self):
        if self.process.poll() is None:
            try:
                os.killpg(self.process.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            self.process.wait()

    # --- keys -------------------------------------------------------------
    def _keycode(self, name):
        keysym = XK.string_to_keysym(name)
        check(keysym != 0, "unknown key " + name)
        return self.display.keysym_to_keycode(keysym)

    def key_down(self, name):
        self.focus()
        xtest.fake_input(self.display, X.KeyPress, self._keycode(name))
        self.display.sync()

    def key_up(self, name):
        xtest.fake_input(self.display, X.KeyRelease, self._keycode(name))
        self.display.sync()

    def tap(self, name, hold=0.15):
        """Down for a few frames, so the game's once-a-frame key test sees it."""
        self.key_down(name)
        time.sleep(hold)
        self.key_up(name)


def wait_for(predicate, timeout, message):
    deadline = time.time() + timeout
    while time.time() < deadline:
        if predicate():
            return
        time.sleep(0.1)
    raise Failure(message)


def screenshot(game, folder, number):
    """Presses F1 and returns the bytes of the screenshot file it should make."""
    name = "KestravonSystemImage%d.bmp" % number
    game.tap("F1")
    wait_for(lambda: folder.exists(name), 10, "no " + name)
    time.sleep(0.5)  # the file appears before its last bytes are written
    return folder.read(name)


def bmp_pixels(data):
    """(width, height, rows top first of (r, g, b)) of a 24-bit bottom-up BMP."""
    check(data[:2] == b"BM", "not a BMP file")
    width, height = struct.unpack_from("<ii", data, 18)
    bits = struct.unpack_from("<H", data, 28)[0]
    check(bits == 24, "BMP is not 24-bit")
    offset = struct.unpack_from("<I", data, 10)[0]
    row_bytes = (width * 3 + 3) // 4 * 4
    rows = []
    for y in range(height):
        base = offset + (height - 1 - y) * row_bytes
        row = data[base:base + width * 3]
        rows.append([(row[i + 2], row[i + 1], row[i]) for i in range(0, width * 3, 3)])
    return width, height, rows


def check_bmp_header(data):
    check(len(data) == BMP_SIZE, "screenshot is %d bytes, not %d" % (len(data), BMP_SIZE))
    fields = struct.unpack_from("<2sIHHIIiiHHIIiiII", data, 0)
    expected = (b"BM", BMP_SIZE, 0, 0, 54, 40, 1200, 600, 1, 24, 0, 0, 0, 0, 0, 0)
    check(fields == expected, "screenshot header %r differs from %r" % (fields, expected))


def sjis(text):
    return text.encode("cp932")


class PrivateXServer:
    """An X server of the test's own (Xvfb), optionally with a window manager,
    for what the shared server cannot show: other screen sizes, full screen."""

    def __init__(self, width, height, window_manager=None):
        self.process = None
        self.manager = None
        for number in range(300, 400):
            if os.path.exists("/tmp/.X%d-lock" % number) or os.path.exists("/tmp/.X11-unix/X%d" % number):
                continue
            self.name = ":%d" % number
            self.process = subprocess.Popen(
                ["Xvfb", self.name, "-screen", "0", "%dx%dx24" % (width, height), "-nolisten", "tcp"],
                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            if self._wait_ready():
                break
            self.process.kill()
            self.process.wait()
            self.process = None
        check(self.process is not None, "could not start a private Xvfb")
        if window_manager:
            env = dict(os.environ, DISPLAY=self.name)
            self.manager = subprocess.Popen([window_manager], env=env, stdout=subprocess.DEVNULL,
                                            stderr=subprocess.DEVNULL)
            time.sleep(1.0)

    def _wait_ready(self):
        for _ in range(50):
            if self.process.poll() is not None:
                return False
            try:
                display.Display(self.name).close()
                return True
            except Exception:
                time.sleep(0.1)
        return False

    def stop(self):
        for proc in (self.manager, self.process):
            if proc is not None and proc.poll() is None:
                proc.terminate()
                proc.wait()


def root_pixels(x_display, x, y, width, height):
    """Rows of (r, g, b) of the screen rectangle, as a player would see it."""
    root = x_display.screen().root
    image = root.get_image(x, y, width, height, X.ZPixmap, 0xFFFFFFFF)
    data = image.data
    rows = []
    for row in range(height):
        base = row * width * 4
        rows.append([(data[base + i + 2], data[base + i + 1], data[base + i])
                     for i in range(0, width * 4, 4)])
    return rows
