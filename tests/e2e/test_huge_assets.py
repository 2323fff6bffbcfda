"""An image and a WAV in DATA too large for the memory the game may use (two
of 250 MB under a 900 MB address-space limit, as a damaged or foreign file
might be) fail to load like damaged files, on the thread that reads ahead as
in the game's own loads: the game opens, plays without them, and ends with
its files written."""

import os
import resource
import time

from e2e_support import Game, WorkFolder, check, run, save_play_count

ADDRESS_SPACE = 900 * 1024 * 1024
HUGE = 250 * 1024 * 1024
HEADS = {
    # A JPEG's start of image, the title's backdrop.
    "titleback.jpg": b"\xff\xd8\xff\xe0",
    # A WAV header claiming the whole file, the first stage's music.
    "space1.wav": b"RIFF" + (HUGE - 8).to_bytes(4, "little") + b"WAVEfmt " +
                  (16).to_bytes(4, "little") + (1).to_bytes(2, "little") + (1).to_bytes(2, "little") +
                  (44100).to_bytes(4, "little") + (88200).to_bytes(4, "little") +
                  (2).to_bytes(2, "little") + (16).to_bytes(2, "little") + b"data" +
                  (HUGE - 44).to_bytes(4, "little"),
}


def limit_address_space():
    resource.setrlimit(resource.RLIMIT_AS, (ADDRESS_SPACE, ADDRESS_SPACE))


def test(args):
    folder = WorkFolder()
    data = folder.file("DATA")
    os.mkdir(data)
    for name in os.listdir(args.data):
        if name not in HEADS:
            os.symlink(os.path.join(os.path.abspath(args.data), name), os.path.join(data, name))
    for name, head in HEADS.items():
        # Sparse: the disk holds next to nothing of it.
        with open(os.path.join(data, name), "wb") as f:
            f.write(head)
            f.truncate(HUGE)
    game = Game(args.game, folder.path, preexec=limit_address_space, keep_stderr=True)
    try:
        game.wait_window(timeout=60)
        game.tap("Return")
        time.sleep(3.0)
        check(game.process.poll() is None,
              "the game stopped with code %s: %r" % (game.process.returncode, game.stderr_text()[-300:]))
        game.close()
        check(game.wait_exit() == 0, "exit code %s" % game.process.returncode)
        check(save_play_count(folder) == 1, "no save written")
    finally:
        game.kill()
        folder.remove()


run(test)
