"""A save that is there but cannot be read (mode 0200, like a file a virus
scanner or a sync client holds) is not a first run: the game says so once on
stderr, plays from a zero record, appends its score board entry, and never
writes over the save, although the folder would let it."""

import os
import shutil
import tempfile
import time

from e2e_support import BOARD, SAVE, Game, check, run, sjis, write_save

NOBODY = 65534


def test(args):
    base = tempfile.mkdtemp(prefix="kestravon-e2e-unreadable-")
    try:
        os.chmod(base, 0o755)
        binary = os.path.join(base, "kestravon")
        shutil.copy2(args.game, binary)
        os.chmod(binary, 0o755)
        work = os.path.join(base, "work")
        shutil.copytree(args.data, os.path.join(work, "DATA"))
        save_path = os.path.join(work, SAVE)
        save = write_save(save_path, 7, {8: 12345.0})

        command = binary
        if os.geteuid() == 0:
            # Permission bits do not bind root: play as an unprivileged user
            # who owns the folder and the save.
            for root, dirs, files in os.walk(work):
                for name in dirs + files:
                    os.chown(os.path.join(root, name), NOBODY, NOBODY)
            os.chown(work, NOBODY, NOBODY)
            command = os.path.join(base, "as-nobody")
            with open(command, "w") as f:
                f.write("#!/bin/sh\nexec setpriv --reuid=%d --regid=%d --clear-groups %s\n"
                        % (NOBODY, NOBODY, binary))
            os.chmod(command, 0o755)
        os.chmod(save_path, 0o200)
        before = os.stat(save_path)

        game = Game(command, work, keep_stderr=True)
        try:
            game.wait_window()
            time.sleep(1.0)
            game.close()
            check(game.wait_exit() == 0, "exit code %s" % game.process.returncode)
        finally:
            game.kill()

        said = [line for line in game.stderr_text().splitlines() if line.startswith("kestravon")]
        check(len(said) == 1 and "cannot read the save file " + SAVE in said[0],
              "expected one line about the unreadable save, got %r" % said)
        after = os.stat(save_path)
        check((after.st_ino, after.st_size, after.st_mtime_ns) ==
              (before.st_ino, before.st_size, before.st_mtime_ns), "the save was written over")
        os.chmod(save_path, 0o600)
        with open(save_path, "rb") as f:
            check(f.read() == bytes(save), "the save's bytes changed")
        leftovers = [n for n in os.listdir(work) if n.startswith(SAVE + ".") and n.endswith(".tmp")]
        check(not leftovers, "temporary files left: %r" % leftovers)

        with open(os.path.join(work, BOARD), "rb") as f:
            board = f.read()
        check(board_entries_in(board) == 1, "no score board entry")
        check(board.startswith(b"\r\n\r\n-----1" + sjis("回目")),
              "the entry counts from a zero record: %r" % board[:30])
    finally:
        for root, dirs, _ in os.walk(base):
            os.chmod(root, 0o755)
        shutil.rmtree(base, ignore_errors=True)


def board_entries_in(board):
    return board.count(b"\r\n\r\n-----")


run(test)
