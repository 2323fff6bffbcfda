"""The Debian package, unpacked into a temporary root (dpkg-deb -x): the game
started from another folder with a home of its own shows its title, takes a
screenshot and closes, and its save, score board and screenshot are in the
player's data folder, the save seeded from the package's first save.

Usage: test_unpacked_package.py --deb PACKAGE  (in an X server named by DISPLAY)
"""

import argparse
import glob
import os
import shutil
import struct
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))

from e2e_support import BOARD, SAVE, Failure, check, play_title_and_close  # noqa: E402

PLAY_COUNT = 168
ANCHORS = slice(172, 236)


def test(deb):
    base = tempfile.mkdtemp(prefix="kestravon-package-")
    try:
        os.chmod(base, 0o755)
        root = os.path.join(base, "root")
        subprocess.run(["dpkg-deb", "-x", deb, root], check=True)
        binaries = glob.glob(os.path.join(root, "usr", "games", "kestravon")) + \
            glob.glob(os.path.join(root, "usr", "bin", "kestravon"))
        check(len(binaries) == 1, "the package holds %r" % binaries)
        with open(os.path.join(root, "usr", "share", "kestravon", SAVE), "rb") as f:
            first_save = f.read()

        start = os.path.join(base, "start")
        home = os.path.join(base, "home")
        os.makedirs(start)
        os.makedirs(home)
        told = play_title_and_close(binaries[0], start, {"HOME": home})
        check(told == [], "the game said %r" % told)

        folder = os.path.join(home, ".local", "share", "kestravon")
        check(os.path.isdir(folder), "no %s" % folder)
        check(sorted(os.listdir(folder)) ==
              sorted([SAVE, SAVE + ".lock", BOARD, "KestravonSystemImage1.bmp"]),
              "the data folder holds %r" % os.listdir(folder))
        with open(os.path.join(folder, SAVE), "rb") as f:
            save = f.read()
        check(len(save) == 240 and struct.unpack_from("<i", save, PLAY_COUNT)[0] == 1,
              "the save is not a first run's")
        check(save[ANCHORS] == first_save[ANCHORS], "the save was not seeded from the package")
        check(os.path.getsize(os.path.join(folder, BOARD)) > 0, "the score board holds no entry")
        check(os.listdir(start) == [], "files in the start folder: %r" % os.listdir(start))
    finally:
        shutil.rmtree(base, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--deb", required=True)
    args = parser.parse_args()
    try:
        test(os.path.abspath(args.deb))
    except (Failure, subprocess.CalledProcessError) as failure:
        print("FAILED:", failure)
        sys.exit(1)
    print("PASSED")


main()
