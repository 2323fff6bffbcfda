"""Windows build: Windows ends the session (a logoff) while the game runs.
Wine's wineboot ends it as Windows does: every window is asked, then told,
and a program may be ended once its windows have answered. The run ends as a
close does: the save counts the start and the score board gains one whole
entry before Windows ends the program.

Run against the Windows build through --launcher (Wine); not a Linux test."""

import subprocess
import time

from e2e_support import (BOARD, LAUNCHER, SAVE, Game, WorkFolder, board_entries, check, run,
                         save_play_count, sjis, write_save)


def test(args):
    check(LAUNCHER, "needs the Windows launcher (--launcher)")
    folder = WorkFolder(args.data)
    write_save(folder.file(SAVE), 7)
    game = Game(args.game, folder.path)
    try:
        game.wait_window()
        time.sleep(2.0)  # into the title screen's frames
        ended = subprocess.run(LAUNCHER + ["wineboot", "--end-session"], stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)
        check(ended.returncode == 0, "wineboot --end-session failed (%d)" % ended.returncode)
        # Once it has answered, Windows ends the program itself (wineboot
        # kills it), so how it ended tells nothing; that it ended does.
        game.wait_exit(30)
        check(save_play_count(folder) == 8, "play count %d, not 8" % save_play_count(folder))
        check(board_entries(folder) == 1, "%d score board entries" % board_entries(folder))
        board = folder.read(BOARD)
        check(board.startswith(b"\r\n\r\n-----8" + sjis("回目") + b"-----"),
              "score board starts %r" % board[:40])
        # A whole entry ends with the run's total.
        check(board.split(b"\r\n")[-1].startswith(sjis("総合スコア:")),
              "the entry is cut short: %r" % board[-40:])
    finally:
        game.kill()
        folder.remove()


run(test)
