"""The real game on a save of hostile values: text anchors at the ends of int,
scores and distances no int can hold. Run against the sanitizer build, any
overflow in placing the texts ends the game with an error; it must instead
play a failed stage, show its overlay, finish and write the record back."""

import struct
import time

from e2e_support import SAVE, Game, WorkFolder, check, run, wait_for, window_shows_play_hud

INT_MAX, INT_MIN = 2**31 - 1, -2**31


def hostile_record():
    record = bytearray(240)
    struct.pack_into("<d", record, 0, 1e308)
    for i in range(10):
        struct.pack_into("<d", record, 8 + 8 * i, -1e308 if i % 2 else 1e308)
        struct.pack_into("<d", record, 88 + 8 * i, 1e308 if i % 2 else -1e308)
    struct.pack_into("<i", record, 168, 41)
    for i in range(8):
        struct.pack_into("<ii", record, 172 + 8 * i, INT_MAX if i % 2 else INT_MIN, INT_MIN)
    record[236:240] = b"\xab\xcd\xef\x01"
    return bytes(record)


def test(args):
    folder = WorkFolder(args.data)
    record = hostile_record()
    with open(folder.file(SAVE), "wb") as f:
        f.write(record)
    game = Game(args.game, folder.path)
    try:
        game.wait_window()
        time.sleep(1.0)
        game.tap("Return")
        wait_for(lambda: window_shows_play_hud(game), 60, "Enter did not start the game")
        # The countdown, then the fall out of the band with no Space: the
        # failed overlay shows, with every anchored text, for a while.
        time.sleep(10.0)
        check(game.process.poll() is None, "the game ended (code %s) on the hostile save"
              % game.process.returncode)
        game.tap("Return")   # next stage, and its HUD with the anchored high score
        time.sleep(5.0)
        game.close()
        code = game.wait_exit(120)
        check(code == 0, "exit code %d" % code)
        written = folder.read(SAVE)
        check(len(written) == 240, "save is %d bytes" % len(written))
        check(written[172:240] == record[172:240], "anchors or padding were not written back")
        check(struct.unpack_from("<i", written, 168)[0] == 42, "play count not raised")
    finally:
        game.kill()
        folder.remove()


run(test)
