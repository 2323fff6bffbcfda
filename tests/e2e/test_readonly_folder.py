"""A working folder the game may not write to: the game runs as usual, F1 and
shutdown write nothing, the exit code is 0, the save file that was there is
left exactly as it was, and the game says once each that it could not write
the save, the score board and the run file."""

import os
import re
import shutil
import tempfile
import time

from e2e_support import SAVE, Game, check, run, write_save


def test(args):
    base = tempfile.mkdtemp(prefix="kestravon-e2e-ro-")
    try:
        # Everything the game needs, readable by the user it runs as.
        game_dir = os.path.join(base, "game")
        work = os.path.join(base, "work")
        os.makedirs(game_dir)
        os.makedirs(work)
        binary = os.path.join(game_dir, "kestravon")
        shutil.copy2(args.game, binary)
        shutil.copytree(args.data, os.path.join(work, "DATA"))
        old_save = write_save(os.path.join(work, SAVE), 41, {0: 123456.0})
        for root, dirs, files in os.walk(base):
            for d in dirs:
                os.chmod(os.path.join(root, d), 0o555)
            for name in files:
                os.chmod(os.path.join(root, name), 0o555 if name == "kestravon" else 0o444)
        os.chmod(base, 0o555)
        before = sorted(os.listdir(work))

        env = {}
        command = binary
        if os.geteuid() == 0:
            # Permission bits do not bind root: play as an unprivileged user.
            command = "/tmp/kestravon-e2e-as-nobody-%d" % os.getpid()
            with open(command, "w") as f:
                f.write("#!/bin/sh\nexec setpriv --reuid=65534 --regid=65534 --clear-groups %s\n" % binary)
            os.chmod(command, 0o755)
        try:
            game = Game(command, work, env, keep_stderr=True)
            try:
                game.wait_window()
                time.sleep(1.0)
                game.tap("F1")
                game.tap("Return")
                time.sleep(2.0)
                game.close()
                check(game.wait_exit() == 0, "exit code %s" % game.process.returncode)
            finally:
                game.kill()
        finally:
            if command != binary:
                os.unlink(command)
        check(sorted(os.listdir(work)) == before, "the folder changed: %r" % os.listdir(work))
        said = [line for line in game.stderr_text().splitlines() if line.startswith("kestravon")]
        # The run file is named after the run's end, to the second.
        told = sorted(re.sub(r"runs/[0-9_-]+\.krun", "runs/RUN.krun", line.split(" (")[0]) for line in said)
        check(told ==
              ["kestravon: cannot add this run to the score board KESTRAVONSCOREBOAD.txt",
               "kestravon: cannot write the run file runs/RUN.krun",
               "kestravon: cannot write the save file " + SAVE],
              "the game said %r" % said)
        with open(os.path.join(work, SAVE), "rb") as f:
            check(f.read() == bytes(old_save), "the old save file changed")
    finally:
        for root, dirs, _ in os.walk(base):
            os.chmod(root, 0o755)
        os.chmod(base, 0o755)
        shutil.rmtree(base, ignore_errors=True)


run(test)
