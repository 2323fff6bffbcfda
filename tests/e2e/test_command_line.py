"""The command line: --version, --help and a run's --link answer on stdout
and exit 0, any other argument prints the usage on stderr and exits 2, all
without opening a window or touching a file. The game is started beside DATA
with no display, so a start that went on to play would leave a save file
behind. The Windows game, a window program, answers on the output it was
given just the same."""

import base64
import os
import subprocess

from e2e_support import LAUNCHER, VERSION, WorkFolder, check, run

GOLDEN_RUN = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "runs", "golden", "failed_stage.krun")


def link_of(path, site):
    with open(path, "rb") as f:
        encoded = base64.urlsafe_b64encode(f.read()).decode().rstrip("=")
    return site + "index.html#run=" + encoded


def test(args):
    folder = WorkFolder(data=args.data)
    environment = {key: value for key, value in os.environ.items()
                   if key not in ("DISPLAY", "WAYLAND_DISPLAY")}
    cases = [
        # arguments, exit code, stdout test, stderr test
        (["--version"], 0, lambda out: out == "KESTRAVON " + VERSION + "\n", lambda err: err == ""),
        (["--help"], 0,
         lambda out: out.startswith("Usage: kestravon [--help | --version | --daily")
         and all(key in out for key in ("Enter", "Space", "V ", "Shift", "F1", "--watch FILE", "--race FILE")),
         lambda err: err == ""),
        (["--fullscreen"], 2, lambda out: out == "",
         lambda err: "'--fullscreen'" in err and "Usage: kestravon" in err),
        (["--version", "--help"], 2, lambda out: out == "", lambda err: "'--help'" in err),
        (["-v"], 2, lambda out: out == "", lambda err: "'-v'" in err),
        ([""], 2, lambda out: out == "", lambda err: "Usage: kestravon" in err),
        (["--daily", "now"], 2, lambda out: out == "", lambda err: "'now'" in err),
        # A race needs exactly one run.
        (["--race"], 2, lambda out: out == "", lambda err: "'--race'" in err and "Usage: kestravon" in err),
        (["--race", "a.krun", "b.krun"], 2, lambda out: out == "", lambda err: "'b.krun'" in err),
        # A link needs a run and a site; neither is there.
        (["--link", "README.md"], 2, lambda out: out == "", lambda err: "README.md" in err),
        (["--link", "DATA", "--site", "https://example.org/"], 2, lambda out: out == "",
         lambda err: "DATA" in err),
        (["--link", GOLDEN_RUN, "--site", "https://example.org/k/"], 0,
         lambda out: out == link_of(GOLDEN_RUN, "https://example.org/k/") + "\n", lambda err: err == ""),
    ]
    try:
        for arguments, code, out_ok, err_ok in cases:
            result = subprocess.run(LAUNCHER + [os.path.abspath(args.game)] + arguments, cwd=folder.path, env=environment,
                                    stdin=subprocess.DEVNULL, capture_output=True, text=True,
                                    timeout=20)
            check(result.returncode == code,
                  "%r exited with %d, not %d" % (arguments, result.returncode, code))
            check(out_ok(result.stdout), "%r printed %r" % (arguments, result.stdout))
            check(err_ok(result.stderr), "%r told %r" % (arguments, result.stderr))
            check(sorted(os.listdir(folder.path)) == ["DATA"],
                  "%r left %r" % (arguments, os.listdir(folder.path)))
    finally:
        folder.remove()


run(test)
