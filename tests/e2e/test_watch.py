"""Watching a run: `kestravon --watch FILE` (or the file alone) opens a window
named after the run, plays it back to its end and exits 0 by itself, and the
folder is left exactly as it was: no save, no board, no run kept, no lock.
Esc ends it early; P pauses it; the Right arrow holds 4x. A file that is no
run of these rules is refused in one line with exit code 2, before any
window (on Windows, where a program opened from Explorer has no terminal,
in a message box too). The Windows game, under Wine, watches the same way."""

import os
import shutil
import struct
import time
import zlib

from e2e_support import SAVE, Game, WorkFolder, check, listing, refused_start, run, wait_title_shows, write_save

GOLDEN = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "runs", "golden")
# The golden runs start at 2027-01-01 18:30:05.
TITLE = "KESTRAVON watching the run of 2027-01-01T18:30:05"


def folder_with_run(args, name):
    folder = WorkFolder(args.data)
    write_save(folder.file(SAVE), 3, {0: 5000.0})
    shutil.copy(os.path.join(GOLDEN, name), folder.file(name))
    return folder, listing(folder.path), folder.read(SAVE)


def unchanged(folder, before, save, what):
    check(listing(folder.path) == before, "%s: the folder changed: %r" % (what, listing(folder.path)))
    check(folder.read(SAVE) == save, "%s: the save changed" % what)


def plays_to_the_end(args):
    folder, before, save = folder_with_run(args, "failed_stage.krun")
    # 1656 frames: 27.6 s at 60 a second.
    game = Game(args.game, folder.path, arguments=["--watch", "failed_stage.krun"], title=TITLE)
    try:
        game.wait_window()
        started = time.time()
        wait_title_shows(game)
        game.tap("F1", hold=0.6)   # the watcher's own picture is taken
        code = game.wait_exit(timeout=90)
        took = time.time() - started
        check(code == 0, "to the end: exit code %s" % code)
        check(took > 20, "to the end: over in %.1f s, faster than the run was played" % took)
        pictures = [name for name in os.listdir(folder.path) if name.startswith("KestravonSystemImage")]
        check(pictures == ["KestravonSystemImage1.bmp"], "to the end: pictures %r" % pictures)
        os.unlink(folder.file(pictures[0]))
        unchanged(folder, before, save, "to the end")
    finally:
        game.kill()
        folder.remove()


def watched(args, name, arguments, keys):
    """Watches `name` with `keys(game)` acting on the window; the seconds it took."""
    folder, before, save = folder_with_run(args, name)
    game = Game(args.game, folder.path, arguments=arguments, title=TITLE)
    try:
        game.wait_window()
        started = time.time()
        keys(game)
        code = game.wait_exit(timeout=120)
        check(code == 0, "%r: exit code %s" % (arguments, code))
        unchanged(folder, before, save, repr(arguments))
        return time.time() - started
    finally:
        game.kill()
        folder.remove()


def window_keys(args):
    # failed_stage.krun is 1656 frames: 27.6 s at the normal pace.
    def pause(game):
        wait_title_shows(game)
        game.tap("p")
        time.sleep(8.0)
        game.tap("p")
    took = watched(args, "failed_stage.krun", ["failed_stage.krun"], pause)
    check(took > 33, "P: the run went on while paused (over in %.1f s)" % took)

    took = watched(args, "failed_stage.krun", ["--watch", "failed_stage.krun"],
                    lambda game: game.key_down("Right"))
    check(took < 20, "Right arrow: %.1f s, not faster than the normal pace" % took)

    # The daily run is 7000 frames (117 s): Esc ends it at once.
    def escape(game):
        wait_title_shows(game)
        time.sleep(2.0)
        game.tap("Escape")
    took = watched(args, "daily.krun", ["daily.krun"], escape)
    check(took < 15, "Esc: the watch went on for %.1f s" % took)


def refused(args):
    folder = WorkFolder(args.data)
    good = open(os.path.join(GOLDEN, "failed_stage.krun"), "rb").read()
    damaged = bytearray(good)
    damaged[len(good) // 2] ^= 0x20
    # Another rules version, sealed right: refused by name, never played out of step.
    other = bytearray(good)
    check(other[9] == 1, "the golden run's rules version is not 1")
    other[9] = 7
    other[-4:] = struct.pack("<I", zlib.crc32(bytes(other[:-4])))
    cases = [("notes.krun", b"not a run at all", "not a run file"),
             ("damaged.krun", bytes(damaged), "damaged"),
             ("other.krun", bytes(other), "rules version 7; this game plays rules version 1"),
             ("missing.krun", None, "cannot open")]
    try:
        for name, data, said in cases:
            if data is not None:
                with open(folder.file(name), "wb") as f:
                    f.write(data)
            before = listing(folder.path)
            for arguments in (["--watch", name], [name]):
                code, lines = refused_start(args.game, folder.path, arguments)
                check(code == 2, "%r: exit code %d" % (arguments, code))
                check(len(lines) == 1 and said in lines[0] and name in lines[0],
                      "%r said %r" % (arguments, lines))
                check(listing(folder.path) == before, "%r changed the folder" % arguments)
    finally:
        folder.remove()


def test(args):
    refused(args)
    plays_to_the_end(args)
    window_keys(args)


run(test)
