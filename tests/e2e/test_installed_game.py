"""The installed game: `cmake --install` lays out the prefix; the install is
moved, then started from a folder without DATA, with a home of its own. It
reads DATA from its install and keeps its save, score board and screenshots in
the player's data folder; beside a DATA folder it works right there; and when
its data folder cannot be made it says so on stderr and plays without saving."""

import os
import shutil
import struct
import subprocess
import tempfile

from e2e_support import BOARD, SAVE, check, listing, play_title_and_close, run, write_save

APP_ID = "org.kestravon.Kestravon"
PLAY_COUNT = 168
ANCHORS = slice(172, 236)


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    check(head[:8] == b"\x89PNG\r\n\x1a\n", path + " is not a PNG")
    return struct.unpack(">II", head[16:24])


def check_layout(prefix):
    share = os.path.join(prefix, "share")
    for name in ["bin/kestravon", "share/kestravon/SD.kestravon",
                 "share/applications/%s.desktop" % APP_ID,
                 "share/metainfo/%s.metainfo.xml" % APP_ID,
                 "share/mime/packages/%s.xml" % APP_ID,
                 "share/doc/kestravon/README.md", "share/man/man6/kestravon.6.gz"]:
        check(os.path.isfile(os.path.join(prefix, name)), "not installed: " + name)
    check(os.access(os.path.join(prefix, "bin/kestravon"), os.X_OK), "bin/kestravon is not executable")
    data = sorted(os.listdir(os.path.join(share, "kestravon", "DATA")))
    # 22 assets, the arrangement beside each of the 9 models, and the marker.
    check(len(data) == 32 and "kestravon-data.txt" in data and "block.mqo" in data
          and "block.mqo.arranged" in data and "reflectable.wav" in data and "titleback.jpg" in data,
          "DATA holds %r" % data)
    for size in (48, 128, 256):
        icon = os.path.join(share, "icons/hicolor/%dx%d/apps/%s.png" % (size, size, APP_ID))
        check(png_size(icon) == (size, size), "icon %s is %r" % (icon, png_size(icon)))
    with open(os.path.join(share, "applications/%s.desktop" % APP_ID), encoding="utf-8") as f:
        entry = f.read().splitlines()
    for line in ["Name=KESTRAVON", "Exec=kestravon %f", "Icon=" + APP_ID,
                 "Categories=Game;ArcadeGame;", "MimeType=application/x-kestravon-run;"]:
        check(line in entry, "desktop entry lacks " + line)
    for command in (["desktop-file-validate", os.path.join(share, "applications/%s.desktop" % APP_ID)],
                    ["appstreamcli", "validate", "--no-net",
                     os.path.join(share, "metainfo/%s.metainfo.xml" % APP_ID)]):
        result = subprocess.run(command, capture_output=True, text=True)
        check(result.returncode == 0, "%s failed:\n%s%s" % (command[0], result.stdout, result.stderr))
    # The run files' type, as the desktop's MIME database learns it.
    mime = os.path.join(share, "mime")
    result = subprocess.run(["update-mime-database", mime], capture_output=True, text=True)
    check(result.returncode == 0, "update-mime-database failed:\n%s" % result.stderr)
    with open(os.path.join(mime, "globs2"), encoding="utf-8") as f:
        check("application/x-kestravon-run:*.krun" in f.read(), "no *.krun in the MIME globs")
    with open(os.path.join(mime, "magic"), "rb") as f:
        check(b"KRUN\r\n\x1a\n" in f.read(), "no run file magic in the MIME database")


def test(args):
    base = tempfile.mkdtemp(prefix="kestravon-e2e-install-")
    try:
        os.chmod(base, 0o755)
        installed = os.path.join(base, "prefix")
        result = subprocess.run(["cmake", "--install", args.build, "--prefix", installed],
                                capture_output=True, text=True)
        check(result.returncode == 0, "cmake --install failed:\n" + result.stdout + result.stderr)
        check_layout(installed)

        # A moved install still finds its DATA.
        prefix = os.path.join(base, "moved", "games")
        os.makedirs(os.path.dirname(prefix))
        shutil.move(installed, prefix)
        binary = os.path.join(prefix, "bin", "kestravon")
        share = os.path.join(prefix, "share", "kestravon")
        with open(os.path.join(share, SAVE), "rb") as f:
            first_save = f.read()
        install_before = listing(prefix)
        start = os.path.join(base, "start")
        os.makedirs(start)

        # From a folder without DATA, with a fresh home: ~/.local/share/kestravon.
        home = os.path.join(base, "home")
        os.makedirs(home)
        told = play_title_and_close(binary, start, {"HOME": home})
        check(told == [], "unexpected messages: %r" % told)
        folder = os.path.join(home, ".local", "share", "kestravon")
        check(sorted(os.listdir(folder)) ==
              sorted([SAVE, SAVE + ".lock", BOARD, "KestravonSystemImage1.bmp"]),
              "the data folder holds %r" % os.listdir(folder))
        with open(os.path.join(folder, SAVE), "rb") as f:
            save = f.read()
        check(len(save) == 240, "save of %d bytes" % len(save))
        check(struct.unpack_from("<i", save, PLAY_COUNT)[0] == 1, "play count is not 1")
        check(save[ANCHORS] == first_save[ANCHORS] and any(save[ANCHORS]),
              "the save does not start from the first save")
        check(os.listdir(start) == [], "files in the start folder: %r" % os.listdir(start))
        check(listing(prefix) == install_before, "the install changed")

        # $XDG_DATA_HOME, with a save from earlier runs: kept and counted on.
        xdg = os.path.join(base, "xdg")
        folder = os.path.join(xdg, "kestravon")
        os.makedirs(folder)
        write_save(os.path.join(folder, SAVE), 41, {0: 98765.0})
        told = play_title_and_close(binary, start, {"HOME": home, "XDG_DATA_HOME": xdg})
        check(told == [], "unexpected messages: %r" % told)
        with open(os.path.join(folder, SAVE), "rb") as f:
            save = f.read()
        check(struct.unpack_from("<i", save, PLAY_COUNT)[0] == 42, "the earlier save was not kept")
        check(struct.unpack_from("<d", save, 0)[0] == 98765.0, "the earlier high score was lost")
        check(os.path.exists(os.path.join(folder, BOARD)), "no score board in $XDG_DATA_HOME")

        # Beside a DATA folder the installed game works right there, as a zip does.
        here = os.path.join(base, "here")
        os.makedirs(here)
        os.symlink(os.path.join(share, "DATA"), os.path.join(here, "DATA"))
        other_home = os.path.join(base, "home-unused")
        os.makedirs(other_home)
        play_title_and_close(binary, here, {"HOME": other_home})
        check(os.path.exists(os.path.join(here, SAVE)) and os.path.exists(os.path.join(here, BOARD)),
              "no save or score board beside DATA: %r" % os.listdir(here))
        check(listing(other_home) == [], "the home was used: %r" % listing(other_home))

        # A DATA that is not the game's does not take the installed game
        # over: an empty folder, a file, a dangling link. The game reads its
        # install's DATA (the title shows) and keeps its files in the data
        # folder; the start folder gains nothing.
        stray = os.path.join(base, "stray")
        for kind in ("empty folder", "file", "dangling link"):
            shutil.rmtree(stray, ignore_errors=True)
            os.makedirs(stray)
            data = os.path.join(stray, "DATA")
            if kind == "empty folder":
                os.makedirs(data)
            elif kind == "file":
                with open(data, "w") as f:
                    f.write("not the game's")
            else:
                os.symlink(os.path.join(base, "gone", "DATA"), data)
            stray_home = os.path.join(base, "home-stray")
            shutil.rmtree(stray_home, ignore_errors=True)
            os.makedirs(stray_home)
            told = play_title_and_close(binary, stray, {"HOME": stray_home})
            check(told == [], "%s named DATA: unexpected messages: %r" % (kind, told))
            check(os.listdir(stray) == ["DATA"], "%s named DATA: the start folder holds %r"
                  % (kind, os.listdir(stray)))
            check(os.path.exists(os.path.join(stray_home, ".local", "share", "kestravon", BOARD)),
                  "%s named DATA: no score board in the data folder" % kind)

        # A data folder that cannot be made (a file stands in the way): one
        # line on stderr, the game plays, nothing is written anywhere, and at
        # the end it says what it could not write. As an
        # ordinary player the game plays in its install; root, who could
        # write there, plays in a folder where nothing can be made.
        blocked = os.path.join(base, "plain-file")
        with open(blocked, "w"):
            pass
        players = [False] + ([True] if os.geteuid() == 0 else [])
        for as_nobody in players:
            before = listing(base)
            told = play_title_and_close(binary, start, {"HOME": home, "XDG_DATA_HOME": os.path.join(blocked, "data")},
                        as_nobody)
            check(len(told) >= 1 and "cannot create the save folder" in told[0]
                  and os.path.join(blocked, "data", "kestravon") in told[0],
                  "the message was %r" % told)
            # At the end, the save and the board it could not write, once each.
            check(sorted(line.split(" (")[0] for line in told[1:]) ==
                  ["kestravon: cannot add this run to the score board " + BOARD,
                   "kestravon: cannot write the save file " + SAVE],
                  "the messages at the end were %r" % told[1:])
            check(listing(base) == before, "files were written: %r" % sorted(set(listing(base)) - set(before)))
    finally:
        shutil.rmtree(base, ignore_errors=True)


run(test)
