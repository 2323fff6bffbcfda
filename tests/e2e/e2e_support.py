"""The real game in the X server named by DISPLAY, driven like a player would.

Keys are real X events (XTest) sent to the focused game window; closing sends
WM_DELETE_WINDOW, as a window manager does when the close button is pressed.
With --launcher the game is started through that program: the Windows build's
Wine launcher, under which the X keys reach the game as the same scan codes
and the close arrives as WM_CLOSE.
"""

import argparse
import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time

from Xlib import X, XK, display, protocol
from Xlib.error import XError
from Xlib.ext import xtest

# The version as the build defines it, once: project() in the top CMakeLists.txt.
with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "CMakeLists.txt"),
          encoding="utf-8") as _cmake:
    VERSION = re.search(r"project\(kestravon VERSION ([0-9.]+)", _cmake.read()).group(1)
TITLE = "KESTRAVON バージョン情報：" + VERSION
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
    parser.add_argument("--build", help="the build tree, for the tests that install it")
    parser.add_argument("--replay", help="the replay tool that verifies runs (default: the build tree's); "
                                         "a Windows one runs through --launcher")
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
    """One running copy of the game, on the X server of env's DISPLAY (or ours).
    With keep_stderr, what it says on stderr is kept for stderr_text();
    preexec runs in the new process before the game starts (limits)."""

    def __init__(self, binary, folder, env=None, stderr=None, keep_stderr=False, preexec=None,
                 arguments=(), title=None):
        environment = dict(os.environ)
        environment.update(env or {})
        self.display = display.Display(environment.get("DISPLAY"))
        self._stderr = tempfile.TemporaryFile() if keep_stderr else stderr
        # A session of its own, so kill() also ends what a launcher started.
        self.title = title or TITLE
        self.process = subprocess.Popen(LAUNCHER + [binary] + list(arguments), cwd=folder, env=environment,
                                        stdin=subprocess.DEVNULL, stderr=self._stderr,
                                        preexec_fn=preexec, start_new_session=True)
        self.window = None

    def stderr_text(self):
        self._stderr.seek(0)
        return self._stderr.read().decode("utf-8", "replace")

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
            if self._title_of(child) == self.title:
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
        raise Failure("no window titled %r within %.0f s" % (self.title, timeout))

    def lit_share(self):
        """The share of the drawing area's pixels that are not near black,
        read from the window itself (no file needed)."""
        width, height = self.drawing_area()
        image = self.window.get_image(0, 0, width, height, X.ZPixmap, 0xFFFFFFFF)
        data = image.data if isinstance(image.data, bytes) else image.data.encode("latin-1")
        samples = lit = 0
        for offset in range(0, len(data) - 3, 4 * 97):
            samples += 1
            if max(data[offset], data[offset + 1], data[offset + 2]) > 40:
                lit += 1
        return lit / max(samples, 1)

    def drawing_area(self):
        geometry = self.window.get_geometry()
        return geometry.width, geometry.height

    def focus(self):
        self.window.set_input_focus(X.RevertToParent, X.CurrentTime)
        self.display.sync()

    def unfocus(self):
        """Gives the focus to the root window, as clicking another program would."""
        self.display.screen().root.set_input_focus(X.RevertToParent, X.CurrentTime)
        self.display.sync()

    def windows_on_display(self):
        """Windows titled like the game on this copy's X server (none, or its own)."""
        found = []

        def walk(window):
            try:
                children = window.query_tree().children
            except Exception:
                return
            for child in children:
                if self._title_of(child) == TITLE:
                    found.append(child)
                walk(child)
        walk(self.display.screen().root)
        return found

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


class XServer:
    """A private X server of our own, for a copy of the game on another display.
    Xvfb picks a free display number itself and tells it through a pipe."""

    def __init__(self):
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-noreset", "-screen", "0", "1280x1024x24",
             "-nolisten", "tcp"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        deadline = time.time() + 20
        while not number.endswith(b"\n") and time.time() < deadline:
            chunk = os.read(read_end, 16)
            if not chunk:
                break
            number += chunk
        os.close(read_end)
        if not number.strip().isdigit():
            self.stop()
            raise Failure("the second X server did not start")
        self.name = ":" + number.strip().decode()

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait()


def unused_display():
    """A display name no X server answers to."""
    for number in range(300, 400):
        if not (os.path.exists("/tmp/.X%d-lock" % number) or
                os.path.exists("/tmp/.X11-unix/X%d" % number)):
            return ":%d" % number
    raise Failure("no unused display number")


PLAY_COUNT_AT = 168   # offset of the play count in the 240-byte save


def write_save(path, plays, scores=None):
    """Writes a 240-byte save of earlier runs: the play count and, for each
    offset in `scores`, a double; every other byte zero. Returns the bytes."""
    record = bytearray(240)
    for offset, value in (scores or {}).items():
        struct.pack_into("<d", record, offset, value)
    struct.pack_into("<i", record, PLAY_COUNT_AT, plays)
    with open(path, "wb") as f:
        f.write(record)
    return bytes(record)


def save_play_count(folder):
    return struct.unpack_from("<i", folder.read(SAVE), PLAY_COUNT_AT)[0]


def board_entries(folder):
    """Entries in the score board (each begins with an empty line)."""
    if not folder.exists(BOARD):
        return 0
    return folder.read(BOARD).count(b"\r\n\r\n-----")


def wait_title_shows(game, timeout=20):
    """Waits for the title picture: the window shows before the first frame
    (the longer so under Wine), and a key pressed before it is never seen."""
    def title_shows():
        try:
            return game.lit_share() > 0.1
        except XError:
            # The window found was not the one that stayed (Wine makes more
            # than one, or it is not shown yet): look again.
            game.wait_window()
            return False
    wait_for(title_shows, timeout, "the title picture never showed")


def verify_run(args, path):
    """kestravon-replay --verify on the run file at path: (exit code, stdout, stderr)."""
    tool = args.replay or (os.path.join(args.build, "tools", "kestravon-replay") if args.build else None)
    check(tool, "--replay or --build is needed: the replay tool verifies the runs")
    command = (LAUNCHER if tool.endswith(".exe") else []) + [os.path.abspath(tool), "--verify", path]
    done = subprocess.run(command, stdin=subprocess.DEVNULL, capture_output=True, timeout=120)
    return done.returncode, done.stdout.decode(errors="replace"), done.stderr.decode(errors="replace")


def shown_window_titled(game, title, timeout):
    """The mapped top-level window titled `title` (a message box; the game's
    own window may exist unshown beside it)."""
    deadline = time.time() + timeout
    while time.time() < deadline:
        check(game.process.poll() is None, "the game ended before the player read why")
        for window in game.display.screen().root.query_tree().children:
            try:
                shown = window.get_attributes().map_state == X.IsViewable
            except XError:
                continue
            if shown and game._title_of(window) == title:
                return window
        time.sleep(0.2)
    raise Failure("no window titled %r within %.0f s" % (title, timeout))


def refused_start(binary, folder, arguments):
    """Starts the game with arguments it must refuse before any window:
    (exit code, the lines the game said on stderr). Linux: with no display at
    all, so a window could not even be tried. Windows (a launcher): the player
    is told in a message box, read and closed with Enter, and no game window
    shows meanwhile."""
    if not LAUNCHER:
        environment = {key: value for key, value in os.environ.items() if key != "DISPLAY"}
        done = subprocess.run([os.path.abspath(binary)] + list(arguments), cwd=folder, env=environment,
                              stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=20)
        return done.returncode, done.stderr.splitlines()
    game = Game(binary, folder, keep_stderr=True, arguments=arguments, title="KESTRAVON")
    try:
        game.window = shown_window_titled(game, "KESTRAVON", 60)
        check(game.windows_on_display() == [], "%r: a game window opened" % (arguments,))
        time.sleep(0.5)
        game.tap("Return")
        code = game.wait_exit(30)
    finally:
        game.kill()
    lines = [line for line in game.stderr_text().splitlines() if line.startswith("kestravon")]
    return code, lines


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
    # Held for many frames: on a busy machine a short tap can fall between
    # two of the game's key tests (F1 acts once per press however long it is held).
    game.tap("F1", hold=0.6)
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
                # -noreset: the readiness probe below is the server's first client,
                # and a server that resets when it leaves drops the next connection.
                ["Xvfb", self.name, "-noreset", "-screen", "0", "%dx%dx24" % (width, height),
                 "-nolisten", "tcp"],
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
                try:
                    proc.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    proc.kill()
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


def has_life_label(rows):
    """The yellow LIFE label at the top of the play scene (picture rows, top
    first); the title screen has none."""
    yellow = 0
    for y in range(2, 20):
        for x in range(250, 300):
            r, g, b = rows[y][x]
            if r > 200 and g > 200 and b < 80:
                yellow += 1
    return yellow > 20


def window_shows_play_hud(game):
    """The LIFE label read off the screen, from a window of the picture's own size."""
    origin = game.window.translate_coords(game.display.screen().root, 0, 0)
    return has_life_label(root_pixels(game.display, -origin.x, -origin.y, 300, 20))


def listing(root):
    """Every folder and file under root, sorted."""
    entries = []
    for folder, dirs, files in os.walk(root):
        entries += [os.path.join(folder, name) for name in dirs + files]
    return sorted(entries)


def play_title_and_close(binary, folder, env, as_nobody=False):
    """Starts the game in folder with env added to the environment (and
    XDG_DATA_HOME empty unless env sets it), checks that the title picture
    shows, takes a screenshot with F1 and closes the window; as_nobody plays
    as an unprivileged user. Returns the lines the game itself wrote on stderr
    (not the sound library's)."""
    # Caches and settings of the libraries (shaders, fonts, sound) go to a
    # folder of their own, so the folders a test looks at hold only what the
    # game writes.
    elsewhere = tempfile.mkdtemp(prefix="kestravon-e2e-cache-")
    os.chmod(elsewhere, 0o777)
    env = dict(env, XDG_CACHE_HOME=elsewhere, XDG_CONFIG_HOME=elsewhere)
    command = binary
    if as_nobody:
        command = os.path.join(tempfile.gettempdir(), "kestravon-e2e-as-nobody-%d" % os.getpid())
        with open(command, "w") as f:
            f.write("#!/bin/sh\nexec setpriv --reuid=65534 --regid=65534 --clear-groups %s\n" % binary)
        os.chmod(command, 0o755)
    errors = tempfile.TemporaryFile()
    environment = {"XDG_DATA_HOME": ""}
    environment.update(env)
    try:
        game = Game(command, folder, environment, stderr=errors)
        try:
            game.wait_window()

            def title_shows():
                try:
                    return game.lit_share() > 0.25
                except XError:
                    # The window found was not the one that stayed: look again.
                    game.wait_window()
                    return False

            # The title picture fades in; without DATA the title stays black.
            wait_for(title_shows, 15, "no title picture: DATA was not read")
            game.tap("F1")
            time.sleep(1.0)
            game.close()
            check(game.wait_exit() == 0, "exit code %s" % game.process.returncode)
        finally:
            game.kill()
    finally:
        if as_nobody:
            os.unlink(command)
        shutil.rmtree(elsewhere, ignore_errors=True)
    errors.seek(0)
    lines = errors.read().decode("utf-8", "replace").splitlines()
    return [line for line in lines if line.startswith("kestravon")]
