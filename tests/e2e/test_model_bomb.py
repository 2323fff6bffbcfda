"""A model file that would expand past any memory (a 13 MB .mqo of quads
mirrored on all three axes, as a damaged or hostile download might hold) is
refused like any broken model: under a 1.5 GB address-space limit the game
still opens, plays without that model, and ends with its files written; the
refused model never costs the memory its expansion would have."""

import os
import resource
import time

from e2e_support import SAVE, Game, WorkFolder, check, run, save_play_count

ADDRESS_SPACE = 1536 * 1024 * 1024
PEAK_RESIDENT_KB = 400 * 1024


def write_bomb(path, size):
    head = ("Metasequoia Document\r\nFormat Text Ver 1.0\r\n\r\n"
            "Object \"bomb\" {\r\n\tmirror 1\r\n\tmirror_axis 7\r\n\tvertex 4 {\r\n"
            "\t\t1 1 1\r\n\t\t1 2 1\r\n\t\t2 2 1\r\n\t\t2 1 1\r\n\t}\r\n").encode()
    face = b"\t\t4 V(0 1 2 3)\r\n"
    count = (size - len(head)) // len(face)
    with open(path, "wb") as f:
        f.write(head + b"\tface %d {\r\n" % count + face * count + b"\t}\r\n}\r\nEof\r\n")


def limit_address_space():
    resource.setrlimit(resource.RLIMIT_AS, (ADDRESS_SPACE, ADDRESS_SPACE))


def test(args):
    folder = WorkFolder()
    data = folder.file("DATA")
    os.mkdir(data)
    for name in os.listdir(args.data):
        if name != "back.mqo":
            os.symlink(os.path.join(os.path.abspath(args.data), name), os.path.join(data, name))
    write_bomb(os.path.join(data, "back.mqo"), 13 * 1024 * 1024)
    game = Game(args.game, folder.path, preexec=limit_address_space)
    try:
        game.wait_window(timeout=60)
        game.tap("Return")
        time.sleep(3.0)
        check(game.process.poll() is None, "the game stopped with code %s" % game.process.returncode)
        # The whole game peaks near 140 MB; a refused model may cost a little
        # on the way, never the hundreds of megabytes its expansion would.
        with open("/proc/%d/status" % game.process.pid) as f:
            peak_kb = int(next(line for line in f if line.startswith("VmHWM:")).split()[1])
        check(peak_kb < PEAK_RESIDENT_KB, "peak resident memory %d MB" % (peak_kb // 1024))
        game.close()
        check(game.wait_exit() == 0, "exit code %s" % game.process.returncode)
        check(save_play_count(folder) == 1, "no save written")
    finally:
        game.kill()
        folder.remove()


run(test)
