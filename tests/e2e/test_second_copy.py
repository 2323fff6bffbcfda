"""One copy at a time: a second copy started while the game runs exits at once
with code 0, and the first copy's save wins when it shuts down."""

import struct
import time

from e2e_support import SAVE, Game, WorkFolder, check, run


def test(args):
    folder = WorkFolder(args.data)
    first = Game(args.game, folder.path)
    second = None
    try:
        first.wait_window()
        # The window appears before the assets load and the save is read; let
        # the first copy finish its start-up before the second one writes.
        time.sleep(2.0)
        started = time.time()
        second = Game(args.game, folder.path)
        code = second.wait_exit(timeout=15)
        check(code == 0, "second copy exit code %d" % code)
        check(time.time() - started < 10, "second copy took %.1f s to give up" % (time.time() - started))
        check(first.process.poll() is None, "the first copy stopped")
        # The refused copy still counted its start and wrote its save.
        check(struct.unpack_from("<i", folder.read(SAVE), 168)[0] == 1, "refused copy's play count")
        first.close()
        check(first.wait_exit() == 0, "first copy exit code")
        check(struct.unpack_from("<i", folder.read(SAVE), 168)[0] == 1,
              "the first copy's save (play count 1) should overwrite the second's")
    finally:
        first.kill()
        if second:
            second.kill()
        folder.remove()


run(test)
