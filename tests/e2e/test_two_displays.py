"""Two copies on two X servers, one folder: the second leaves at once with code
0, shows no window and writes nothing, so it can never overwrite the first
copy's records when it ends; also when the lock file was deleted meanwhile."""

import os
import struct
import time

from e2e_support import (BOARD, SAVE, Game, WorkFolder, XServer, board_entries, check, run,
                         save_play_count, write_save)


def test(args):
    folder = WorkFolder(args.data)
    # A save with records of earlier runs.
    old = write_save(folder.file(SAVE), 7, {0: 98765.0})
    server = XServer()
    first = Game(args.game, folder.path)
    second = None
    try:
        first.wait_window()
        time.sleep(2.0)  # the first copy has read the save and counted its start
        started = time.time()
        second = Game(args.game, folder.path, env={"DISPLAY": server.name})
        code = second.wait_exit(timeout=15)
        check(code == 0, "second copy (display %s) exit code %d" % (server.name, code))
        check(time.time() - started < 10, "the second copy took %.1f s to give up"
              % (time.time() - started))
        check(not second.windows_on_display(), "the second copy opened a window")
        check(folder.read(SAVE) == bytes(old), "the second copy wrote the save")
        check(not folder.exists(BOARD), "the second copy appended to the score board")
        check(first.process.poll() is None, "the first copy stopped")

        # Deleting the lock file under the first copy does not let a second in.
        os.unlink(folder.file(SAVE + ".lock"))
        second = Game(args.game, folder.path, env={"DISPLAY": server.name})
        code = second.wait_exit(timeout=15)
        check(code == 0, "second copy after the lock file was deleted: exit code %d" % code)
        check(not second.windows_on_display(), "the second copy opened a window")
        check(folder.read(SAVE) == bytes(old), "the second copy wrote the save")
        check(not folder.exists(BOARD), "the second copy appended to the score board")
        check(first.process.poll() is None, "the first copy stopped")

        first.close()
        check(first.wait_exit() == 0, "first copy exit code")
        check(save_play_count(folder) == 8, "the first copy's save counts its start: %d"
              % save_play_count(folder))
        check(struct.unpack_from("<d", folder.read(SAVE), 0)[0] == 98765.0,
              "the best run total was lost")
        check(board_entries(folder) == 1, "one score board entry, the first copy's")
    finally:
        first.kill()
        if second:
            second.kill()
        server.stop()
        folder.remove()


run(test)
