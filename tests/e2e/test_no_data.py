"""Without the DATA folder the game still runs: the title is black, Enter
starts play, the trail and the HUD show, and closing ends it cleanly."""

import shutil
import time

from e2e_support import (LAUNCHER, SAVE, Game, WorkFolder, bmp_pixels, check, check_bmp_header,
                         run, screenshot)


def test(args):
    folder = WorkFolder(data=None)
    binary = args.game
    if LAUNCHER:
        # The Windows game also looks beside its exe: a copy alone has no DATA
        # there either.
        binary = shutil.copy(args.game, folder.path)
    game = Game(binary, folder.path)
    try:
        game.wait_window()
        time.sleep(1.5)
        _, _, rows = bmp_pixels(screenshot(game, folder, 1))
        lit = sum(1 for row in rows[::4] for px in row[::4] if max(px) > 30)
        check(lit == 0, "the title without DATA should be black (%d lit samples)" % lit)

        game.tap("Return")
        time.sleep(3.0)
        play = screenshot(game, folder, 2)
        check_bmp_header(play)
        _, _, rows = bmp_pixels(play)
        hud = sum(1 for row in rows[0:45] for px in row[::2] if max(px) > 100)
        check(hud > 50, "no HUD in play without DATA (%d lit pixels)" % hud)

        game.close()
        check(game.wait_exit() == 0, "exit code")
        check(len(folder.read(SAVE)) == 240, "save file")
    finally:
        game.kill()
        folder.remove()


run(test)
