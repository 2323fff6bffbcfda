"""The Windows zip holds kestravon/ with kestravon.exe, README.txt (the keys,
CR LF line ends), SD.kestravon (the first save) and DATA, whose files are the
generator's byte for byte, and the same bytes as a Linux build's DATA."""

import argparse
import os
import sys
import zipfile


def fail(message):
    print("FAILED:", message)
    sys.exit(1)


def data_files(folder):
    """{name: bytes} of a DATA folder, without the build's stamp files."""
    files = {}
    for name in sorted(os.listdir(folder)):
        if not name.startswith("."):
            with open(os.path.join(folder, name), "rb") as f:
                files[name] = f.read()
    return files


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--zip", required=True)
    parser.add_argument("--first-save", required=True)
    parser.add_argument("--data", required=True, help="the DATA this build generated")
    parser.add_argument("--linux-data", default="", help="a Linux build's DATA, to compare with")
    args = parser.parse_args()

    with zipfile.ZipFile(args.zip) as archive:
        if archive.testzip() is not None:
            fail("a damaged entry in the zip")
        entries = {info.filename: archive.read(info) for info in archive.infolist() if not info.is_dir()}

    generated = data_files(args.data)
    if len(generated) < 20:
        fail("only %d files in %s" % (len(generated), args.data))
    expected_names = {"kestravon/kestravon.exe", "kestravon/README.txt", "kestravon/SD.kestravon"}
    expected_names |= {"kestravon/DATA/" + name for name in generated}
    if set(entries) != expected_names:
        fail("zip entries differ: extra %r, missing %r"
             % (sorted(set(entries) - expected_names), sorted(expected_names - set(entries))))

    exe = entries["kestravon/kestravon.exe"]
    if exe[:2] != b"MZ":
        fail("kestravon.exe is not a Windows program")
    with open(args.first_save, "rb") as f:
        first_save = f.read()
    if len(first_save) != 240 or entries["kestravon/SD.kestravon"] != first_save:
        fail("SD.kestravon is not the 240-byte first save")
    readme = entries["kestravon/README.txt"]
    if b"\r\n" not in readme or b"\n" in readme.replace(b"\r\n", b""):
        fail("README.txt does not end its lines with CR LF")
    for key in (b"Enter", b"Space", b"Shift", b"F1", b"kestravon.exe", b"%LOCALAPPDATA%\\KESTRAVON"):
        if key not in readme:
            fail("README.txt does not mention %r" % key)

    for name, data in generated.items():
        if entries["kestravon/DATA/" + name] != data:
            fail("DATA/%s in the zip differs from the generator's" % name)
    if args.linux_data:
        linux = data_files(args.linux_data)
        if linux != generated:
            differing = sorted(n for n in set(linux) | set(generated) if linux.get(n) != generated.get(n))
            fail("DATA differs from the Linux build's in %r" % differing)
        print("DATA equals %s: %d files" % (args.linux_data, len(linux)))
    print("PASSED")


main()
