"""One copy at a time. A second copy, whether it would share the first one's
folder or its desktop (the window title), leaves at once with code 0 and
writes nothing: no save, no score board entry. The first copy's records are
the ones that stay."""

import time

from e2e_support import (BOARD, SAVE, Game, WorkFolder, board_entries, check, run,
                         save_play_count)


def refused(args, folder, what):
    started = time.time()
    second = Game(args.game, folder.path)
    try:
        code = second.wait_exit(timeout=15)
    finally:
        second.kill()
    check(code == 0, "%s: second copy exit code %d" % (what, code))
    check(time.time() - started < 10, "%s: the second copy took %.1f s to give up"
          % (what, time.time() - started))


def test(args):
    folder = WorkFolder(args.data)
    other = WorkFolder(args.data)
    first = Game(args.game, folder.path)
    try:
        first.wait_window()
        time.sleep(2.0)  # let the first copy finish its start-up
        before = folder.read(SAVE) if folder.exists(SAVE) else None

        # Same folder (and desktop): refused by the folder lock.
        refused(args, folder, "same folder")
        # Another folder on the same desktop: refused by the window title.
        refused(args, other, "same desktop")

        check(first.process.poll() is None, "the first copy stopped")
        check((folder.read(SAVE) if folder.exists(SAVE) else None) == before,
              "a refused copy wrote the save")
        check(not folder.exists(BOARD), "a refused copy appended to the score board")
        check(not other.exists(SAVE) and not other.exists(BOARD),
              "a copy refused on the desktop wrote into its own folder")

        first.close()
        check(first.wait_exit() == 0, "first copy exit code")
        check(save_play_count(folder) == 1, "the first copy's save counts one start")
        check(board_entries(folder) == 1, "one score board entry, the first copy's")
    finally:
        first.kill()
        folder.remove()
        other.remove()


run(test)
