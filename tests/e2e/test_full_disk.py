"""Writes that fail are told and never leave half an entry. On a full disk
(a small tmpfs, where the test may mount one) and under a file size limit
(which any user may set), a run ends with the save and the score board
exactly as they were, or as they were plus one whole entry; the game says on
stderr what it could not write, and a screenshot leaves no cut-short file.
Once there is room again, the next run appends its entry right after the
last whole one."""

import os
import resource
import signal
import subprocess
import tempfile
import time

from e2e_support import (BOARD, SAVE, Game, check, run, save_play_count, sjis, write_save,
                         board_entries)


class Folder:
    def __init__(self, path, data):
        self.path = path
        os.symlink(os.path.abspath(data), os.path.join(path, "DATA"))

    def file(self, name):
        return os.path.join(self.path, name)

    def read(self, name):
        with open(self.file(name), "rb") as f:
            return f.read()

    def exists(self, name):
        return os.path.exists(self.file(name))


# An earlier board whose last page has 46 bytes left: a new entry fits only in part.
EARLIER_BOARD = b"\r\n\r\n-----1" + sjis("回目") + b"-" * (4050 - 14)


def prepare(folder):
    old_save = write_save(folder.file(SAVE), 41, {0: 5555.0})
    with open(folder.file(BOARD), "wb") as f:
        f.write(EARLIER_BOARD)
    return old_save


def play(binary, folder, preexec=None):
    """Starts the game, takes a screenshot, closes the window. Returns the
    exit code and the game's own lines on stderr."""
    # A pipe, not a file: the file size limit would cut a file short.
    read_end, write_end = os.pipe()
    with os.fdopen(write_end, "wb") as errors:
        game = Game(binary, folder.path, stderr=errors, preexec=preexec)
    try:
        game.wait_window()
        time.sleep(1.0)
        game.tap("F1", hold=0.6)
        time.sleep(1.0)
        game.close()
        code = game.wait_exit()
    finally:
        game.kill()
    with os.fdopen(read_end, "rb") as errors:
        said = errors.read().decode("utf-8", "replace")
    return code, [line for line in said.splitlines() if line.startswith("kestravon")]


def check_nothing_half_written(name, folder, old_save, said, save_fails):
    check(folder.read(BOARD) == EARLIER_BOARD,
          "%s: the board is %d bytes, not the old %d" % (name, len(folder.read(BOARD)), len(EARLIER_BOARD)))
    check(any("score board" in line and BOARD in line for line in said),
          "%s: nothing said about the board: %r" % (name, said))
    if save_fails:
        check(folder.read(SAVE) == old_save, "%s: the old save changed" % name)
        check(any("save file " + SAVE in line for line in said),
              "%s: nothing said about the save: %r" % (name, said))
    else:
        check(save_play_count(folder) == 42, "%s: the save was not written" % name)
    leftovers = [n for n in os.listdir(folder.path)
                 if n.endswith(".tmp") or n.startswith("KestravonSystemImage")]
    check(not leftovers, "%s: files left behind: %r" % (name, leftovers))


def check_next_entry_follows(name, folder, run_number):
    board = folder.read(BOARD)
    check(board.startswith(EARLIER_BOARD), "%s: the earlier board changed" % name)
    added = board[len(EARLIER_BOARD):]
    check(added.startswith(b"\r\n\r\n-----%d" % run_number + sjis("回目")) and board_entries(folder) == 2,
          "%s: the next entry does not follow the last whole one: %r" % (name, added[:40]))
    check(added.split(b"\r\n")[-1].startswith(sjis("総合スコア:0")), "%s: the next entry is cut short" % name)


def on_a_full_tmpfs(args):
    mount = tempfile.mkdtemp(prefix="kestravon-e2e-tmpfs-")
    if subprocess.run(["mount", "-t", "tmpfs", "-o", "size=300k", "tmpfs", mount],
                      stderr=subprocess.DEVNULL).returncode != 0:
        os.rmdir(mount)
        print("no tmpfs could be mounted here: the full disk is only simulated")
        return
    try:
        folder = Folder(mount, args.data)
        old_save = prepare(folder)
        filler = folder.file("filler")
        fd = os.open(filler, os.O_WRONLY | os.O_CREAT)
        try:
            while True:
                os.write(fd, b"\0" * 4096)
        except OSError:
            pass
        os.close(fd)

        code, said = play(args.game, folder)
        check(code == 0, "full tmpfs: exit code %d" % code)
        check_nothing_half_written("full tmpfs", folder, old_save, said, save_fails=True)

        os.unlink(filler)
        code, said = play(args.game, folder)
        check(code == 0 and said == [], "tmpfs with room: exit code %d, said %r" % (code, said))
        check(save_play_count(folder) == 42, "tmpfs with room: play count %d" % save_play_count(folder))
        check_next_entry_follows("tmpfs with room", folder, 42)
    finally:
        subprocess.run(["umount", mount])
        os.rmdir(mount)


def under_a_file_size_limit(args):
    cases = [
        # name, largest file the game may write, whether the save (240 bytes) fails
        ("limit just past the board's last page", 4096, False),
        ("limit below a save's size", 100, True),
    ]
    for name, limit, save_fails in cases:
        path = tempfile.mkdtemp(prefix="kestravon-e2e-limit-")
        try:
            folder = Folder(path, args.data)
            old_save = prepare(folder)

            def limited():
                signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
                resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))

            code, said = play(args.game, folder, preexec=limited)
            check(code == 0, "%s: exit code %d" % (name, code))
            check_nothing_half_written(name, folder, old_save, said, save_fails)
            code, said = play(args.game, folder)
            check(code == 0 and said == [], "%s, no limit: exit code %d, said %r" % (name, code, said))
            check_next_entry_follows(name + ", no limit", folder, 42 if save_fails else 43)
        finally:
            subprocess.run(["rm", "-rf", path])


def test(args):
    on_a_full_tmpfs(args)
    under_a_file_size_limit(args)


run(test)
