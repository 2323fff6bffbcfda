"""Racing a run: `kestravon --race FILE` opens the game on that run's courses
with the run's light trail drawn as a translucent ghost. The player here
taps its own way, while the golden four-stage clear it races hovers under the
top line: a screenshot shows the ghost's pale, see-through ribbon up
beside the player's own (pixels of its colour mixed with what is behind
them), which pictures of the raced run watched, with no ghost, do not show. The race is
kept as a run of its own on the raced run's courses, which verifies, and the
game exits cleanly. A file that is no run is refused as --watch refuses it.
The Windows game, under Wine, races the same way."""

import json
import os
import shutil
import time

from e2e_support import (SAVE, Game, WorkFolder, bmp_pixels, check, refused_start, run, verify_run, wait_for,
                          wait_title_shows, window_shows_play_hud, write_save)

GOLDEN = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "runs", "golden")
RACED = "four_stage_clear.krun"


def ghost_pixels(rows):
    """Pixels of the ghost's pale green-white seen through: green strongest,
    blue and red raised well above black, blue above red. The player's trail
    adds pure green; the backdrop and the blocks are darker or of other hues."""
    count = 0
    for row in rows:
        for r, g, b in row:
            if g > 110 and b > 70 and r > 55 and g > b > r and g - r > 25:
                count += 1
    return count


# Seconds after the play scene shows: the countdown takes three, and the
# pictures are taken early in the flight, while the two trails part (a busy
# machine may run behind the clock: a few pictures over a few seconds).
FIRST_SHOT, LAST_SHOT = 3.1, 6.0


def pictures(args, arguments, folder):
    """Starts the game with `arguments`, presses Enter, and once the play
    scene shows, taps Space now and then (so the player flies a while, on a
    path of its own) and F1 every other tap; closes the window.
    (The pictures' pixel rows, exit code.)"""
    racing = arguments[0] == "--race"
    game = Game(args.game, folder.path, arguments=arguments,
                title=None if racing else "KESTRAVON watching the run of 2027-01-01T18:30:05")
    try:
        game.wait_window()
        wait_title_shows(game)
        # Held for many frames, so a busy machine's frame still sees it.
        game.tap("Return", hold=0.6)
        wait_for(lambda: window_shows_play_hud(game), 20, "%r: the play scene never showed" % arguments)
        started = time.time()
        taps = 0
        while time.time() - started < LAST_SHOT:
            since = time.time() - started
            if since >= FIRST_SHOT and taps % 2 == 0:
                game.tap("F1", hold=0.1)
            game.tap("space", hold=0.1)
            taps += 1
            time.sleep(0.15)
        time.sleep(1.0)   # the last file appears before its last bytes are written
        game.close()
        code = game.wait_exit(timeout=20)
        names = sorted(name for name in os.listdir(folder.path) if name.startswith("KestravonSystemImage"))
        check(len(names) >= 3, "%r: pictures %r" % (arguments, names))
        rows = []
        # KESTRAVON_E2E_KEEP=DIR keeps the pictures, to look at them.
        keep = os.environ.get("KESTRAVON_E2E_KEEP")
        for name in names:
            rows.append(bmp_pixels(folder.read(name))[2])
            if keep:
                shutil.copy(folder.file(name), os.path.join(keep, "%s-%s" % (arguments[0].strip("-"), name)))
            os.unlink(folder.file(name))
        return rows, code
    finally:
        game.kill()


def races_the_golden_run(args):
    folder = WorkFolder(args.data)
    write_save(folder.file(SAVE), 3, {0: 5000.0})
    shutil.copy(os.path.join(GOLDEN, RACED), folder.file(RACED))
    try:
        shots, code = pictures(args, ["--race", RACED], folder)
        check(code == 0, "the race exited with code %s" % code)
        seen = max(ghost_pixels(rows) for rows in shots)
        check(seen > 500, "the race's pictures show at most %d ghost pixels" % seen)

        runs = os.listdir(folder.file("runs")) if folder.exists("runs") else []
        check(len(runs) == 1, "runs/ holds %r, not the race's one run" % runs)
        code, out, err = verify_run(args, os.path.join(folder.file("runs"), runs[0]))
        check(code == 0, "the race's run does not verify (%d): %s" % (code, err))
        raced_code, raced_out, _ = verify_run(args, folder.file(RACED))
        check(raced_code == 0, "the raced run does not verify (%d)" % raced_code)
        verdict, raced_verdict = json.loads(out), json.loads(raced_out)
        check(verdict["seed"] == raced_verdict["seed"],
              "the race ran on seed %r, the raced run on %r" % (verdict["seed"], raced_verdict["seed"]))
        check(verdict["total"] < raced_verdict["total"], "the player's short flight scored %r" % verdict["total"])

        # The raced run itself, watched: its own trail, no ghost. Watching
        # writes nothing, so the folder keeps the race's one run.
        shots, code = pictures(args, ["--watch", RACED], folder)
        check(code == 0, "the watch exited with code %s" % code)
        plain = max(ghost_pixels(rows) for rows in shots)
        check(plain * 10 < seen, "pictures without a ghost show %d ghost pixels" % plain)
        check(os.listdir(folder.file("runs")) == runs, "the watch kept a run")
    finally:
        folder.remove()


def refused(args):
    folder = WorkFolder(args.data)
    try:
        with open(folder.file("notes.krun"), "wb") as f:
            f.write(b"not a run at all")
        for name, said in (("notes.krun", "not a run file"), ("missing.krun", "cannot open")):
            code, lines = refused_start(args.game, folder.path, ["--race", name])
            check(code == 2, "--race %s: exit code %d" % (name, code))
            check(len(lines) == 1 and "cannot race" in lines[0] and said in lines[0] and name in lines[0],
                  "--race %s said %r" % (name, lines))
        check(sorted(os.listdir(folder.path)) == ["DATA", "notes.krun"], "a refused race wrote files")
    finally:
        folder.remove()


def test(args):
    refused(args)
    races_the_golden_run(args)


run(test)
