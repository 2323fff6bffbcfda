"""Every run is kept. The real game, played with real key events (thrust,
camera, a retry, going on), writes its run into runs/ at the close, named
after the score board entry's time and total; the replay tool, simulating the
file again without drawing, comes to that same total. Once for a run closed
by the window, once for a run that finishes by itself; a run closed on the
title keeps nothing. The Windows game, under Wine, keeps its runs the same
way, and they verify with its own replay tool."""

import json
import os
import re
import time

from e2e_support import BOARD, Game, WorkFolder, check, run, verify_run, wait_title_shows

NAME = re.compile(r"^(\d{4})-(\d\d)-(\d\d)_(\d\d)-(\d\d)-(\d\d)_(\d+)\.krun$")


def board_entry(folder):
    """The last entry's date and time (six numbers) and total, as printed."""
    board = folder.read(BOARD).decode("cp932")
    m = re.findall(r"回目-----(\d+)年(\d+)月(\d+)日(\d+)時(\d+)分(\d+)秒", board)
    total = re.findall(r"総合スコア:(\d+)", board)
    check(m and total, "no whole score board entry in %r" % board)
    return tuple(int(x) for x in m[-1]), total[-1]


def kept_run_verifies(args, folder, name):
    runs = os.listdir(folder.file("runs")) if folder.exists("runs") else []
    check(len(runs) == 1, "%s: runs/ holds %r, not one run" % (name, runs))
    m = NAME.match(runs[0])
    check(m is not None, "%s: the run file is named %r" % (name, runs[0]))
    when, total = board_entry(folder)
    check(tuple(int(x) for x in m.groups()[:6]) == when,
          "%s: %s is not dated as the board entry %r" % (name, runs[0], when))
    check(m.group(7) == total, "%s: %s does not carry the board's total %s" % (name, runs[0], total))

    code, out, err = verify_run(args, os.path.join(folder.file("runs"), runs[0]))
    check(code == 0, "%s: the run does not verify (%d): %s" % (name, code, err))
    verdict = json.loads(out)
    check("%.0f" % verdict["total"] == total,
          "%s: verified total %r, board total %s" % (name, verdict["total"], total))
    check(verdict["daily"] is None and verdict["frames"] > 0, "%s: verdict %r" % (name, verdict))
    return verdict


def closed_in_play(args):
    folder = WorkFolder(args.data)
    game = Game(args.game, folder.path)
    try:
        game.wait_window()
        wait_title_shows(game)
        game.tap("Return")
        time.sleep(4.5)              # the title's start and the countdown
        for i in range(6):
            game.tap("space", hold=0.3)
            time.sleep(0.25)
        game.tap("v")
        time.sleep(4.0)              # fallen out of the band: the failed screen
        game.tap("Shift_L")          # retry
        time.sleep(3.5)
        game.tap("space", hold=0.5)
        game.tap("Shift_R")
        time.sleep(1.0)
        game.close()
        check(game.wait_exit() == 0, "closed: exit code %s" % game.process.returncode)
        verdict = kept_run_verifies(args, folder, "closed")
        check(verdict["stageScores"][0] > 0, "closed: stage 1 has no score: %r" % verdict)
    finally:
        game.kill()
        folder.remove()


def finished(args):
    folder = WorkFolder(args.data)
    game = Game(args.game, folder.path)
    try:
        game.wait_window()
        wait_title_shows(game)
        game.tap("Return")
        deadline = time.time() + 180
        while game.process.poll() is None and time.time() < deadline:
            time.sleep(0.7)
            game.tap("Return", hold=0.05)
        check(game.process.poll() is not None, "finished: the run did not end within 180 s")
        check(game.wait_exit() == 0, "finished: exit code %s" % game.process.returncode)
        verdict = kept_run_verifies(args, folder, "finished")
        check(all(s > 0 for s in verdict["stageScores"]), "finished: a stage unplayed: %r" % verdict)
    finally:
        game.kill()
        folder.remove()


def closed_on_title(args):
    folder = WorkFolder(args.data)
    game = Game(args.game, folder.path)
    try:
        game.wait_window()
        wait_title_shows(game)
        game.close()
        check(game.wait_exit() == 0, "title: exit code %s" % game.process.returncode)
        check(folder.exists(BOARD), "title: no score board entry")
        check(not folder.exists("runs"), "title: a run was kept of no stage")
    finally:
        game.kill()
        folder.remove()


def test(args):
    check(args.build or args.replay, "--build or --replay is needed: the replay tool verifies the runs")
    closed_in_play(args)
    finished(args)
    closed_on_title(args)


run(test)
