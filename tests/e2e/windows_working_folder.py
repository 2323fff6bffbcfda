"""Windows build: where the game keeps its files when it is not started in
its own folder. Started from another folder (a command prompt elsewhere, a
full path from Win+R, a shortcut with another "Start in") it works beside its
exe, where its DATA and first save are. Where that folder cannot be written
(unpacked under C:\\Program Files) it reads DATA from beside the exe and keeps
the save and the score board in %LOCALAPPDATA%\\KESTRAVON, seeded with the
first save; the start folder gains nothing either way.

The read-only folder is a folder without write permission; run as root, whom
file modes do not stop, it is a read-only bind mount of the folder onto itself
(made where Wine's server, which opens the files, sees it too).

Run against the Windows build through --launcher (Wine); not a Linux test."""

import os
import shutil
import subprocess
import tempfile
import time

from e2e_support import (BOARD, LAUNCHER, SAVE, Failure, Game, WorkFolder, board_entries, check,
                         run, save_play_count, write_save)


def game_folder(args):
    """The unpacked zip as a player has it: the exe, DATA, the first save."""
    folder = tempfile.mkdtemp(prefix="kestravon-e2e-game-")
    shutil.copy(args.game, folder)
    os.symlink(os.path.abspath(args.data), os.path.join(folder, "DATA"))
    write_save(os.path.join(folder, SAVE), 41)
    return folder


def wine_output(*command):
    result = subprocess.run(LAUNCHER + list(command), stdin=subprocess.DEVNULL,
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=120)
    return result.stdout.decode("utf-8", "replace").strip()


def local_app_data():
    """The Unix path of %LOCALAPPDATA% in the test run's prefix."""
    windows_path = wine_output("cmd", "/c", "echo %LOCALAPPDATA%")
    path = wine_output("winepath", "-u", windows_path)
    check(path.startswith("/") and os.path.isdir(path), "no LOCALAPPDATA folder: %r" % path)
    return path


def play_title_and_close(args, exe, start):
    """Starts the exe from `start`, checks that the title has its pictures
    (DATA was found), and closes it."""
    game = Game(exe, start)
    try:
        game.wait_window()
        time.sleep(2.5)  # the title fades in over the first second
        check(game.lit_share() > 0.05, "the title is dark: DATA was not found")
        game.close()
        check(game.wait_exit() == 0, "exit code")
    finally:
        game.kill()


def started_from_another_folder(args):
    folder = game_folder(args)
    start = WorkFolder(data=None)
    try:
        play_title_and_close(args, os.path.join(folder, "kestravon.exe"), start.path)
        check(os.listdir(start.path) == [], "the start folder gained %s" % os.listdir(start.path))
        beside = WorkFolder()
        beside.path = folder
        check(save_play_count(beside) == 42, "the save beside the exe counts %d plays, not 42"
              % save_play_count(beside))
        check(board_entries(beside) == 1, "no score board entry beside the exe")
    finally:
        shutil.rmtree(folder, ignore_errors=True)
        start.remove()


def started_from_a_read_only_folder(args):
    folder = game_folder(args)
    start = WorkFolder(data=None)
    kept = os.path.join(local_app_data(), "KESTRAVON")
    shutil.rmtree(kept, ignore_errors=True)
    exe = os.path.join(folder, "kestravon.exe")
    before = {name: open(os.path.join(folder, name), "rb").read() for name in (SAVE, "kestravon.exe")}
    mounted = False
    try:
        if os.geteuid() == 0:
            for command in (["mount", "--bind", folder, folder],
                            ["mount", "-o", "remount,bind,ro", folder, folder]):
                done = subprocess.run(command, stderr=subprocess.PIPE, timeout=30)
                check(done.returncode == 0, "cannot make a read-only folder: %s" % done.stderr)
                mounted = True
        else:
            os.chmod(folder, 0o555)
        check(not os.access(folder, os.W_OK) or _cannot_create(folder), "the folder is still writable")
        for plays in (42, 43):
            play_title_and_close(args, exe, start.path)
            records = WorkFolder()
            records.path = kept
            check(os.path.isfile(os.path.join(kept, SAVE)), "no save in %LOCALAPPDATA%\\KESTRAVON")
            # Seeded once from the first save (41 plays), then kept.
            check(save_play_count(records) == plays, "the kept save counts %d plays, not %d"
                  % (save_play_count(records), plays))
            check(board_entries(records) == plays - 41, "%d score board entries, not %d"
                  % (board_entries(records), plays - 41))
        check(sorted(os.listdir(folder)) == sorted([SAVE, "kestravon.exe", "DATA"]),
              "the game folder changed: %s" % os.listdir(folder))
        for name, data in before.items():
            check(open(os.path.join(folder, name), "rb").read() == data, "%s changed" % name)
        check(os.listdir(start.path) == [], "the start folder gained %s" % os.listdir(start.path))
    finally:
        if mounted:
            subprocess.run(["umount", folder], timeout=30)
        os.chmod(folder, 0o755)
        shutil.rmtree(kept, ignore_errors=True)
        shutil.rmtree(folder, ignore_errors=True)
        start.remove()


def _cannot_create(folder):
    try:
        with open(os.path.join(folder, "probe"), "wb"):
            pass
    except OSError:
        return True
    os.remove(os.path.join(folder, "probe"))
    return False


def test(args):
    check(LAUNCHER, "needs the Windows launcher (--launcher)")
    started_from_another_folder(args)
    started_from_a_read_only_folder(args)


run(test)
