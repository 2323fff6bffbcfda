"""Windows build: a computer whose driver offers no OpenGL 3.3. The game says
so in a message box; once the player has read it, the usual shutdown writes
the save (play count raised) and the score board, and the exit status is not
0. Mesa is told to offer OpenGL 3.0 only, as an old driver would.

Run against the Windows build through --launcher (Wine); not a Linux test."""

import struct
import time

from Xlib import X

from e2e_support import (BOARD, HEIGHT, SAVE, TITLE, WIDTH, Failure, Game, WorkFolder, check, run,
                         sjis, write_save)


def shown_window_titled(game, timeout):
    """The mapped window with the game's title (the game's own window may
    exist unshown beside the message box)."""
    deadline = time.time() + timeout
    while time.time() < deadline:
        check(game.process.poll() is None, "the game ended before the player read why")
        for window in game.display.screen().root.query_tree().children:
            try:
                shown = window.get_attributes().map_state == X.IsViewable
            except Exception:
                continue
            if shown and game._title_of(window) == TITLE:
                return window
        time.sleep(0.2)
    raise Failure("no message box titled %r within %.0f s" % (TITLE, timeout))


def test(args):
    folder = WorkFolder(args.data)
    write_save(folder.file(SAVE), 7)
    game = Game(args.game, folder.path,
                env={"MESA_GL_VERSION_OVERRIDE": "3.0", "MESA_GLSL_VERSION_OVERRIDE": "130"})
    try:
        # The message box carries the game's title; no game window shows.
        game.window = shown_window_titled(game, 60)
        time.sleep(1.0)
        check(game.drawing_area() != (WIDTH, HEIGHT), "a game window opened without OpenGL 3.3")
        check(game.process.poll() is None, "the game ended before the player read why")
        game.tap("Return")
        code = game.wait_exit(30)
        check(code != 0, "a start without OpenGL 3.3 reported success")

        save = folder.read(SAVE)
        check(len(save) == 240, "save file is %d bytes" % len(save))
        count = struct.unpack_from("<i", save, 168)[0]
        check(count == 8, "play count %d, not 8" % count)
        board = folder.read(BOARD)
        check(board.startswith(b"\r\n\r\n-----8" + sjis("回目") + b"-----"),
              "score board starts %r" % board[:40])
        check(b"\r\n" + sjis("ステージ1:noplay") in board, "no stage played, yet %r" % board)
    finally:
        game.kill()
        folder.remove()


run(test)
