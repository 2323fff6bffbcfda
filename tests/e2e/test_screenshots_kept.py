"""A new run never replaces an earlier run's screenshots: its first F1 takes
the first free number, beside the pictures already there."""

import time

from e2e_support import Game, WorkFolder, check, check_bmp_header, run, screenshot


def one_run(args, folder, numbers):
    game = Game(args.game, folder.path)
    try:
        game.wait_window()
        time.sleep(1.5)
        shots = [screenshot(game, folder, n) for n in numbers]
        game.close()
        check(game.wait_exit() == 0, "exit code")
        return shots
    finally:
        game.kill()


def test(args):
    folder = WorkFolder(args.data)
    try:
        first = one_run(args, folder, [1, 2])
        second = one_run(args, folder, [3])
        for data in first + second:
            check_bmp_header(data)
        for number, data in [(1, first[0]), (2, first[1])]:
            name = "KestravonSystemImage%d.bmp" % number
            check(folder.read(name) == data, "the second run changed %s" % name)
        check(not folder.exists("KestravonSystemImage4.bmp"), "an extra screenshot was taken")
    finally:
        folder.remove()


run(test)
