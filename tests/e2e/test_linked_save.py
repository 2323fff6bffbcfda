"""A save that is a symbolic link (to a synced folder, say) is written
through: after a run the link is still a link, the file it points at holds
the new record, and nothing is left beside either."""

import os
import shutil
import struct
import tempfile
import time

from e2e_support import SAVE, PLAY_COUNT_AT, Game, check, run, write_save


def test(args):
    base = tempfile.mkdtemp(prefix="kestravon-e2e-link-")
    try:
        game_folder = os.path.join(base, "game")
        cloud = os.path.join(base, "cloud")
        os.makedirs(game_folder)
        os.makedirs(cloud)
        os.symlink(os.path.abspath(args.data), os.path.join(game_folder, "DATA"))
        write_save(os.path.join(cloud, SAVE), 12, {0: 7777.0})
        link = os.path.join(game_folder, SAVE)
        os.symlink(os.path.join("..", "cloud", SAVE), link)

        game = Game(args.game, game_folder)
        try:
            game.wait_window()
            time.sleep(1.0)
            game.close()
            check(game.wait_exit() == 0, "exit code %s" % game.process.returncode)
        finally:
            game.kill()

        check(os.path.islink(link), "the save is no longer a link")
        check(os.readlink(link) == os.path.join("..", "cloud", SAVE), "the link points elsewhere")
        with open(os.path.join(cloud, SAVE), "rb") as f:
            save = f.read()
        check(len(save) == 240, "the linked save is %d bytes" % len(save))
        check(struct.unpack_from("<i", save, PLAY_COUNT_AT)[0] == 13,
              "the linked save counts %d plays, not 13" % struct.unpack_from("<i", save, PLAY_COUNT_AT)[0])
        check(struct.unpack_from("<d", save, 0)[0] == 7777.0, "the linked save lost its high score")
        check(os.listdir(cloud) == [SAVE], "beside the linked save: %r" % os.listdir(cloud))
        leftovers = [n for n in os.listdir(game_folder) if n.endswith(".tmp")]
        check(not leftovers, "temporary files beside the link: %r" % leftovers)
    finally:
        shutil.rmtree(base, ignore_errors=True)


run(test)
