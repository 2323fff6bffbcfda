"""A whole run: start with Enter, let the player fall out of the band in each
of the four stages, go on with Enter, and finish after stage 4. The game ends
by itself with exit code 0 and the score board entry fits the scoring rules."""

import re
import struct
import time

from e2e_support import BOARD, SAVE, Game, WorkFolder, check, run, sjis


def test(args):
    folder = WorkFolder(args.data)
    game = Game(args.game, folder.path)
    try:
        game.wait_window()
        time.sleep(0.5)
        game.tap("Return")
        # Each stage: countdown (3 s), a fall out of the band (~1.3 s), then the
        # failed overlay waits for Enter. Tapping Enter now and then moves on.
        deadline = time.time() + 180
        while game.process.poll() is None and time.time() < deadline:
            time.sleep(0.7)
            game.tap("Return", hold=0.05)
        check(game.process.poll() is not None, "the run did not finish within 180 s")
        check(game.wait_exit() == 0, "exit code %s" % game.process.returncode)

        save = folder.read(SAVE)
        total, = struct.unpack_from("<d", save, 0)
        stage_high = struct.unpack_from("<10d", save, 8)
        board = folder.read(BOARD).decode("cp932")
        scores = []
        for stage in range(1, 5):
            m = re.search(r"ステージ%d:(\d+|noplay)" % stage, board)
            check(m is not None, "no line for stage %d in %r" % (stage, board))
            check(m.group(1) != "noplay", "stage %d was not played" % stage)
            scores.append(int(m.group(1)))
        m = re.search(r"総合スコア:(\d+)", board)
        check(m is not None, "no total line")
        check(abs(int(m.group(1)) - sum(scores)) <= 2, "total %s is not the sum of %r" % (m.group(1), scores))
        # First run: every stage score is a stage record, and the total the run record.
        for s in range(4):
            check(abs(stage_high[s] - scores[s]) <= 0.5, "stage %d high score %r vs %r" % (s + 1, stage_high[s], scores[s]))
        check(abs(total - sum(stage_high[:4])) < 1e-6, "total high score %r" % total)
        check(board.count("[ ★HIGHSCORE!★ ]") == 5, "HIGHSCORE markers: %r" % board)
        check("CLEAR" not in board, "no stage was cleared")
    finally:
        game.kill()
        folder.remove()


run(test)
