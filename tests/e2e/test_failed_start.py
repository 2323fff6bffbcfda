"""A start that fails says why: with no X server to open a window on, or no
OpenGL 3.3 to draw with, the game prints one line naming the cause on stderr
and exits with a non-zero code. No play took place, so it writes nothing: the
save keeps its bytes (the start is not counted), no score board entry is
added, and the folder holds exactly what it held before."""

import os
import subprocess

from e2e_support import BOARD, SAVE, WorkFolder, check, run, unused_display, write_save


def fails_and_says(args, name, changes, words):
    folder = WorkFolder(args.data)
    old_save = write_save(folder.file(SAVE), 3, {0: 55555.0})
    before = sorted(os.listdir(folder.path))
    environment = dict(os.environ)
    environment.pop("WAYLAND_DISPLAY", None)
    environment.pop("SDL_VIDEODRIVER", None)
    environment.update(changes)
    try:
        result = subprocess.run([args.game], cwd=folder.path, env=environment,
                                stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
        check(result.returncode != 0, "%s: exit code 0 for a start without a window" % name)
        ours = [line for line in result.stderr.decode("utf-8", "replace").splitlines()
                if line.startswith("kestravon")]
        check(len(ours) == 1, "%s: expected one line from the game on stderr, got %r" % (name, ours))
        for word in words:
            check(word in ours[0], "%s: the line does not name %r: %r" % (name, word, ours[0]))
        check(result.stdout == b"", "%s: the game printed on stdout: %r" % (name, result.stdout[:80]))

        check(folder.read(SAVE) == old_save, "%s: the save changed" % name)
        check(not folder.exists(BOARD), "%s: a score board was written" % name)
        check(sorted(os.listdir(folder.path)) == before,
              "%s: the folder changed: %r" % (name, sorted(os.listdir(folder.path))))
    finally:
        folder.remove()


def test(args):
    no_server = unused_display()
    fails_and_says(args, "no display", {"DISPLAY": no_server}, ["display", no_server])
    # Mesa told to offer OpenGL 3.0 at most, on the X server of the tests.
    fails_and_says(args, "no OpenGL 3.3", {"MESA_GL_VERSION_OVERRIDE": "3.0"}, ["OpenGL 3.3"])


run(test)
