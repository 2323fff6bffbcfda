"""A start that fails says why: with no X server to open a window on, or no
OpenGL 3.3 to draw with, the game prints one line naming the cause on stderr,
still writes its save (the start counted) and its score board entry (no
frame, so the date is all zero), and exits with a non-zero code."""

import os
import struct
import subprocess

from e2e_support import (BOARD, SAVE, WorkFolder, board_entries, check, run, save_play_count,
                         sjis, unused_display, write_save)


def fails_and_says(args, name, changes, words):
    folder = WorkFolder(args.data)
    write_save(folder.file(SAVE), 3, {0: 55555.0})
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

        check(save_play_count(folder) == 4, "%s: play count %d, not 4" % (name, save_play_count(folder)))
        check(struct.unpack_from("<d", folder.read(SAVE), 0)[0] == 55555.0,
              "%s: a high score was lost" % name)
        check(board_entries(folder) == 1, "%s: no score board entry" % name)
        header = (b"-----4" + sjis("回目") + b"-----0" + sjis("年") + b"0" + sjis("月") + b"0" +
                  sjis("日"))
        check(header in folder.read(BOARD), "%s: score board entry %r" % (name, folder.read(BOARD)[:40]))
    finally:
        folder.remove()


def test(args):
    no_server = unused_display()
    fails_and_says(args, "no display", {"DISPLAY": no_server}, ["display", no_server])
    # Mesa told to offer OpenGL 3.0 at most, on the X server of the tests.
    fails_and_says(args, "no OpenGL 3.3", {"MESA_GL_VERSION_OVERRIDE": "3.0"}, ["OpenGL 3.3"])


run(test)
