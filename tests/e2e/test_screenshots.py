"""F1 saves the picture as numbered BMP files, on the title screen and in play;
the flash that answers the key is never in the picture."""

import time

from e2e_support import (Game, WorkFolder, bmp_pixels, check, check_bmp_header, run, screenshot)


def mean_brightness(rows):
    total = count = 0
    for row in rows[::10]:
        for r, g, b in row[::10]:
            total += r + g + b
            count += 3
    return total / count


def trail_green(rows):
    """Samples of the light trail's bright green, every other pixel."""
    return sum(1 for row in rows[::2] for (r, g, b) in row[::2] if g > 150 and r < 120 and b < 120)


def test(args):
    folder = WorkFolder(args.data)
    game = Game(args.game, folder.path)
    try:
        game.wait_window()
        time.sleep(3.0)  # the title fades in over the first second
        title = screenshot(game, folder, 1)
        check_bmp_header(title)
        _, _, rows = bmp_pixels(title)
        brightness = mean_brightness(rows)
        check(brightness > 8, "title screenshot is black (mean %.1f)" % brightness)
        check(brightness < 180, "title screenshot looks flashed (mean %.1f)" % brightness)

        # A second press during the flash: the new picture has no trace of it.
        second = mean_brightness(bmp_pixels(screenshot(game, folder, 2))[2])
        check(abs(second - brightness) < 25,
              "second title screenshot differs in brightness: %.1f vs %.1f" % (second, brightness))

        # Into play: the countdown shows the HUD and no trail yet. The game's
        # clock never runs ahead of the wall clock, so 3 s after Enter it is
        # still in the countdown (title 1 s, countdown 3 s).
        game.tap("Return")
        time.sleep(3.0)
        play = screenshot(game, folder, 3)
        check_bmp_header(play)
        _, _, rows = bmp_pixels(play)
        # HUD: the cyan score text in the top-left corner.
        cyan = sum(1 for row in rows[0:24] for (r, g, b) in row[0:200] if g > 150 and b > 150 and r < 100)
        check(cyan > 20, "no cyan SCORE text in the play screenshot (%d pixels)" % cyan)
        # No fan: before the player has moved there is no path to draw.
        green = trail_green(rows)
        check(green < 20, "the countdown shows trail green (%d pixels)" % green)

        # Once the stage runs, the player falls through the band for about a
        # second with the trail behind; a failed stage is retried with Shift
        # until a picture has caught the trail.
        number = 3
        green = 0
        deadline = time.time() + 40
        while green <= 50 and time.time() < deadline:
            number += 1
            green = trail_green(bmp_pixels(screenshot(game, folder, number))[2])
            game.tap("Shift_L", hold=0.05)
        check(green > 50, "no green light trail in %d play screenshots" % (number - 3))

        game.close()
        check(game.wait_exit() == 0, "exit code")
        check(not folder.exists("KestravonSystemImage%d.bmp" % (number + 1)), "an extra screenshot was taken")
    finally:
        game.kill()
        folder.remove()


run(test)
