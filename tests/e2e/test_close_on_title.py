"""First run ever, window closed on the title screen: exit 0, a fresh save file
and a score board entry with no stage played."""

import struct
import time

from e2e_support import (BOARD, HEIGHT, SAVE, WIDTH, Game, WorkFolder, check, run, sjis)


def test(args):
    folder = WorkFolder(args.data)
    game = Game(args.game, folder.path)
    try:
        game.wait_window()
        check(game.drawing_area() == (WIDTH, HEIGHT),
              "drawing area is %dx%d" % game.drawing_area())
        time.sleep(1.0)
        game.close()
        code = game.wait_exit()
        check(code == 0, "exit code %d" % code)

        save = folder.read(SAVE)
        check(len(save) == 240, "save file is %d bytes" % len(save))
        expected = bytearray(240)
        expected[168:172] = struct.pack("<i", 1)
        check(save == bytes(expected), "first-run save bytes differ: %r" % save[160:180])

        board = folder.read(BOARD)
        entry_head = b"\r\n\r\n-----1" + sjis("回目") + b"-----"
        check(board.startswith(entry_head), "score board starts %r" % board[:40])
        highscore = sjis(" [ ★HIGHSCORE!★ ]")
        for stage in range(1, 5):
            line = b"\r\n" + sjis("ステージ%d:noplay" % stage) + highscore
            check(line in board, "missing %r" % line)
        check(board.endswith(b"\r\n" + sjis("総合スコア:0") + highscore),
              "score board ends %r" % board[-40:])
        check(not board.endswith(b"\n"), "score board ends with a line break")
    finally:
        game.kill()
        folder.remove()


run(test)
