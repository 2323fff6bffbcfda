"""The X server going away under a running game (a logout stops it, often
before any signal arrives) ends the run as a close does: the save counts the
start and keeps the records, the score board gains one whole entry, and the
game exits with a non-zero code and one line on stderr saying why. This
holds on the title screen and in play."""

import os
import struct
import time

from e2e_support import (BOARD, SAVE, Game, PrivateXServer, WorkFolder, board_entries, check,
                         run, save_play_count, sjis, write_save)


def lost_under_the_game(args, name, before_loss):
    folder = WorkFolder(args.data)
    write_save(folder.file(SAVE), 7, {0: 98765.0, 8: 4321.0})
    server = PrivateXServer(1280, 1024)
    game = None
    try:
        game = Game(args.game, folder.path, env={"DISPLAY": server.name}, keep_stderr=True)
        game.wait_window()
        time.sleep(1.0)
        before_loss(game)
        # Our own connection goes first, so only the game sees the loss.
        game.display.close()
        server.stop()
        code = game.wait_exit(timeout=20)
        check(code > 0, "%s: exit code %d (a negative code is a signal)" % (name, code))
        said = [line for line in game.stderr_text().splitlines() if line.startswith("kestravon")]
        # The records were written: the line says the run ended as a close.
        check(said == ["kestravon: the connection to the display was lost; the run ended as a close"],
              "%s: stderr said %r" % (name, said))

        save = folder.read(SAVE)
        check(len(save) == 240, "%s: the save is %d bytes" % (name, len(save)))
        check(save_play_count(folder) == 8, "%s: play count %d, not 8" % (name, save_play_count(folder)))
        check(struct.unpack_from("<d", save, 0)[0] == 98765.0 and
              struct.unpack_from("<d", save, 8)[0] == 4321.0, "%s: a high score was lost" % name)
        check(board_entries(folder) == 1, "%s: %d score board entries" % (name, board_entries(folder)))
        board = folder.read(BOARD)
        check(board.startswith(b"\r\n\r\n-----8" + sjis("回目")), "%s: board starts %r" % (name, board[:30]))
        check(board.split(b"\r\n")[-1].startswith(sjis("総合スコア:0")),
              "%s: the entry was cut short: %r" % (name, board[-40:]))
        leftovers = [n for n in os.listdir(folder.path) if n.endswith(".tmp")]
        check(not leftovers, "%s: temporary files left: %r" % (name, leftovers))
    finally:
        if game:
            game.kill()
        server.stop()
        folder.remove()


def on_title(game):
    pass


def in_play(game):
    game.tap("Return")
    time.sleep(2.0)


def test(args):
    lost_under_the_game(args, "title screen", on_title)
    lost_under_the_game(args, "in play", in_play)


run(test)
