"""Windows build: a computer whose driver offers no OpenGL 3.3. The game says
so in a message box; once the player has read it, the game ends with an exit
status that is not 0 and writes nothing: no play took place, so the save
keeps its play count and the score board gains no entry. Mesa is told to
offer OpenGL 3.0 only, as an old driver would.

Run against the Windows build through --launcher (Wine); not a Linux test."""

import os
import struct
import time

from e2e_support import (BOARD, HEIGHT, SAVE, TITLE, WIDTH, Game, WorkFolder, check, run, shown_window_titled,
                         write_save)


def test(args):
    folder = WorkFolder(args.data)
    write_save(folder.file(SAVE), 7)
    game = Game(args.game, folder.path,
                env={"MESA_GL_VERSION_OVERRIDE": "3.0", "MESA_GLSL_VERSION_OVERRIDE": "130"})
    try:
        # The message box carries the game's title; no game window shows.
        game.window = shown_window_titled(game, TITLE, 60)
        time.sleep(1.0)
        check(game.drawing_area() != (WIDTH, HEIGHT), "a game window opened without OpenGL 3.3")
        check(game.process.poll() is None, "the game ended before the player read why")
        game.tap("Return")
        code = game.wait_exit(30)
        check(code != 0, "a start without OpenGL 3.3 reported success")

        save = folder.read(SAVE)
        check(len(save) == 240, "save file is %d bytes" % len(save))
        count = struct.unpack_from("<i", save, 168)[0]
        check(count == 7, "play count %d, not 7: a start that failed was counted" % count)
        check(not os.path.exists(folder.file(BOARD)), "a start that failed wrote a score board")
    finally:
        game.kill()
        folder.remove()


run(test)
