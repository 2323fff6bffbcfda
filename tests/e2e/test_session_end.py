"""The end of a session is a close. The terminal that ran the game closing
(SIGHUP), a request to terminate (SIGTERM) and Ctrl+C (SIGINT) end the run as
closing the window does: exit code 0, the save written with this run's start
counted, the score board entry appended. More signals during the shutdown do
not cut the writing short, and a signal reaches a game that waits, paused,
for its window to be active again."""

import os
import signal
import struct
import time

from e2e_support import (BOARD, SAVE, Game, WorkFolder, board_entries, check, run,
                         save_play_count, sjis, write_save)


def ends_like_a_close(args, name, signals, before_signal):
    folder = WorkFolder(args.data)
    write_save(folder.file(SAVE), 20, {8: 4321.0})
    game = Game(args.game, folder.path)
    try:
        game.wait_window()
        time.sleep(1.0)
        before_signal(game)
        for number in signals:
            os.kill(game.process.pid, number)
            time.sleep(0.01)
        code = game.wait_exit(timeout=10)
        check(code == 0, "%s: exit code %d" % (name, code))
        save = folder.read(SAVE)
        check(len(save) == 240, "%s: the save is %d bytes" % (name, len(save)))
        check(save_play_count(folder) == 21, "%s: play count %d, not 21"
              % (name, save_play_count(folder)))
        check(struct.unpack_from("<d", save, 8)[0] == 4321.0, "%s: a high score was lost" % name)
        check(board_entries(folder) == 1, "%s: no score board entry" % name)
        board = folder.read(BOARD)
        check(board.startswith(b"\r\n\r\n-----21" + sjis("回目")), "%s: board starts %r"
              % (name, board[:30]))
        check(board.split(b"\r\n")[-1].startswith(sjis("総合スコア:0")),
              "%s: the entry was cut short: %r" % (name, board[-40:]))
    finally:
        game.kill()
        folder.remove()


def ignored_at_start_passes_by(args):
    """Started under nohup (SIGHUP ignored from the start), the hang-up that
    nohup is for leaves the game running; closing the window still ends the
    run as usual."""
    folder = WorkFolder(args.data)
    write_save(folder.file(SAVE), 20, {8: 4321.0})
    game = Game(args.game, folder.path,
                preexec=lambda: signal.signal(signal.SIGHUP, signal.SIG_IGN))
    try:
        game.wait_window()
        time.sleep(1.0)
        os.kill(game.process.pid, signal.SIGHUP)
        time.sleep(1.5)
        check(game.process.poll() is None,
              "nohup: the game ended on a hang-up it was started to ignore (code %s)"
              % game.process.returncode)
        check(not folder.exists(BOARD), "nohup: the hang-up wrote the score board")
        game.close()
        check(game.wait_exit() == 0, "nohup: exit code %s" % game.process.returncode)
        check(save_play_count(folder) == 21, "nohup: play count %d" % save_play_count(folder))
        check(board_entries(folder) == 1, "nohup: %d score board entries" % board_entries(folder))
    finally:
        game.kill()
        folder.remove()


def in_play(game):
    game.tap("Return")
    time.sleep(2.0)


def waiting_for_focus(game):
    game.focus()
    time.sleep(0.5)
    game.unfocus()
    time.sleep(1.0)


def test(args):
    ends_like_a_close(args, "hang-up in play", [signal.SIGHUP], in_play)
    ends_like_a_close(args, "terminate, then more signals during shutdown",
                      [signal.SIGTERM, signal.SIGHUP, signal.SIGINT, signal.SIGTERM, signal.SIGTERM],
                      in_play)
    ends_like_a_close(args, "interrupt while waiting for the focus", [signal.SIGINT],
                      waiting_for_focus)
    ignored_at_start_passes_by(args)


run(test)
