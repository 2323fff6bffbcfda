"""A start that fails says why: with no X server to open a window on, the game
prints one line naming the cause on stderr, still writes its save (the start
counted) and its score board entry (no frame, so the date is all zero), and
exits with a non-zero code."""

import os
import struct
import subprocess

from e2e_support import (BOARD, SAVE, WorkFolder, board_entries, check, run, save_play_count,
                         sjis, unused_display)


def test(args):
    folder = WorkFolder(args.data)
    old = bytearray(240)
    struct.pack_into("<d", old, 0, 55555.0)
    struct.pack_into("<i", old, 168, 3)
    with open(folder.file(SAVE), "wb") as f:
        f.write(old)
    environment = dict(os.environ)
    environment["DISPLAY"] = unused_display()
    environment.pop("WAYLAND_DISPLAY", None)
    environment.pop("SDL_VIDEODRIVER", None)
    try:
        result = subprocess.run([args.game], cwd=folder.path, env=environment,
                                stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
        check(result.returncode != 0, "exit code 0 for a start without a window")
        ours = [line for line in result.stderr.decode("utf-8", "replace").splitlines()
                if "KESTRAVON" in line]
        check(len(ours) == 1, "expected one line from the game on stderr, got %r" % ours)
        check("display" in ours[0] and environment["DISPLAY"] in ours[0],
              "the line does not name the display: %r" % ours[0])
        check(result.stdout == b"", "the game printed on stdout: %r" % result.stdout[:80])

        check(save_play_count(folder) == 4, "play count %d, not 4" % save_play_count(folder))
        check(struct.unpack_from("<d", folder.read(SAVE), 0)[0] == 55555.0, "a high score was lost")
        check(board_entries(folder) == 1, "no score board entry")
        header = b"-----4" + sjis("回目") + b"-----0" + sjis("年") + b"0" + sjis("月") + b"0" + sjis("日")
        check(header in folder.read(BOARD), "score board entry %r" % folder.read(BOARD)[:40])
    finally:
        folder.remove()


run(test)
