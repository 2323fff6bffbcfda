"""Full screen and back, under a window manager: F11 and Alt+Enter switch, the
picture fills the screen with its 2:1 kept between black bars, F1 still saves
the 1200 x 600 picture, and the Enter of Alt+Enter never starts the game."""

import os
import time

from e2e_support import (HEIGHT, WIDTH, Game, PrivateXServer, WorkFolder, bmp_pixels, check,
                         check_bmp_header, has_life_label, root_pixels, run, screenshot, wait_for,
                         window_shows_play_hud)

SCREEN_W, SCREEN_H = 1920, 1080


def shows_play_hud(bmp):
    """The yellow LIFE label at the top of the play scene; the title has none."""
    _, _, rows = bmp_pixels(bmp)
    return has_life_label(rows)


def fills_screen(game):
    top = root_pixels(game.display, 0, 0, SCREEN_W, 60)
    bottom = root_pixels(game.display, 0, SCREEN_H - 60, SCREEN_W, 60)
    if any(p != (0, 0, 0) for band in (top, bottom) for row in band for p in row):
        return False
    middle = root_pixels(game.display, 0, 60, SCREEN_W, 960)
    lit = sum(1 for row in middle[::8] for p in row[::8] if sum(p) > 60)
    return lit > 1000


def test(args):
    server = PrivateXServer(SCREEN_W, SCREEN_H, window_manager="openbox")
    os.environ["DISPLAY"] = server.name
    folder = WorkFolder(args.data)
    game = Game(args.game, folder.path)
    try:
        game.wait_window()
        check(game.drawing_area() == (WIDTH, HEIGHT), "first window %dx%d" % game.drawing_area())
        time.sleep(1.0)

        game.tap("F11")
        wait_for(lambda: game.drawing_area() == (SCREEN_W, SCREEN_H), 10,
                 "F11 did not fill the screen (window %dx%d)" % game.drawing_area())
        # 1920 x 1080 shows the picture at 1920 x 960 between 60-pixel bars.
        wait_for(lambda: fills_screen(game), 15, "full screen does not show the picture between black bars")

        shot = screenshot(game, folder, 1)
        check_bmp_header(shot)
        check(not shows_play_hud(shot), "the title screen shows the play HUD")

        # Alt+Enter: back to a window, and the game is still on its title.
        game.key_down("Alt_L")
        game.tap("Return")
        game.key_up("Alt_L")
        wait_for(lambda: game.drawing_area() == (WIDTH, HEIGHT), 10,
                 "Alt+Enter did not leave full screen (window %dx%d)" % game.drawing_area())
        time.sleep(2.0)
        shot = screenshot(game, folder, 2)
        check(not shows_play_hud(shot), "the Enter of Alt+Enter started the game")

        # A plain Enter still starts it.
        game.tap("Return")
        wait_for(lambda: window_shows_play_hud(game), 20, "Enter did not start the game after Alt+Enter")

        game.close()
        check(game.wait_exit() == 0, "exit code is not 0")
    finally:
        game.kill()
        folder.remove()
        server.stop()


run(test)
