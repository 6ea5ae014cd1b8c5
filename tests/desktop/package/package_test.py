#!/usr/bin/env python3
"""The Debian package: built by CPack from the build tree, unpacked with dpkg, checked file
by file and by Debian's own validators, and its program started.

package_test.py --cpack PATH --cpack-config PATH

The package is built into a temporary folder, the same way `make package` builds it, so
the test always checks the program of this build. Every tool it needs must be there: a
missing one fails the test and names the Debian package that brings it.
"""

import argparse
import configparser
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "support"))
from desktop import Failure, check  # noqa: E402

# The desktop tests, whose "installed" scenario starts the unpacked program.
DESKTOP_TEST = os.path.join(HERE, "..", "gtk", "desktop_test.py")

IDENTIFIER = "com.quorvanel.app"
PACKAGE = "quorvanel"
VERSION = "1.0.0"
DESCRIPTION = "A personal AI Second Brain / Thought Companion"
ICON_SIZES = (32, 128, 256)
# The glyphs the page draws on a plain system: emoji (the ambient sounds, notes) and its
# typeface when the web-font service cannot be reached.
RECOMMENDS = {"fonts-noto-color-emoji", "fonts-inter"}

EXPECTED_FILES = {
    "usr/bin/quorvanel",
    "usr/share/applications/%s.desktop" % IDENTIFIER,
    "usr/share/metainfo/%s.metainfo.xml" % IDENTIFIER,
    # What Debian asks of every package.
    "usr/share/doc/quorvanel/copyright",
    "usr/share/doc/quorvanel/changelog.gz",
} | {"usr/share/icons/hicolor/%dx%d/apps/%s.png" % (n, n, IDENTIFIER) for n in ICON_SIZES}

TOOLS = {
    "dpkg-deb": "dpkg",
    "dpkg-shlibdeps": "dpkg-dev",
    "desktop-file-validate": "desktop-file-utils",
    "appstreamcli": "appstream",
    "lintian": "lintian",
}


def run(*command, timeout=240):
    """The command's result; a command that fails is a test failure with its output."""
    result = subprocess.run(command, capture_output=True, text=True, timeout=timeout)
    check(result.returncode == 0, "%s failed (status %d):\n%s%s" % (
        " ".join(command), result.returncode, result.stdout, result.stderr))
    return result


def build_package(options, out):
    run(options.cpack, "--config", options.cpack_config, "-B", out)
    debs = [name for name in os.listdir(out) if name.endswith(".deb")]
    check(debs == ["%s_%s_%s.deb" % (PACKAGE, VERSION, architecture())], "packages built: %r" % debs)
    return os.path.join(out, debs[0])


def architecture():
    return run("dpkg", "--print-architecture").stdout.strip()


def check_control(deb):
    field = lambda name: run("dpkg-deb", "--field", deb, name).stdout.strip()
    check(field("Package") == PACKAGE, "Package: %r" % field("Package"))
    check(field("Version") == VERSION, "Version: %r" % field("Version"))
    check(field("Description").splitlines()[0] == DESCRIPTION, "Description: %r" % field("Description"))
    # Worked out from the program's libraries: the runtime ones, never the build-only -dev ones.
    depends = [re.split(r"[\s(]", alternative.strip())[0]
               for alternative in re.split(r"[,|]", field("Depends"))]
    check({"libc6", "libgtk-3-0", "libwebkit2gtk-4.1-0", "libsqlite3-0"} <= set(depends), "Depends: %r" % depends)
    check(not [name for name in depends if name.endswith("-dev")], "build-only dependencies: %r" % depends)
    recommends = {name.strip() for name in field("Recommends").split(",") if name.strip()}
    check(recommends == RECOMMENDS, "Recommends: %r" % sorted(recommends))


def unpacked_files(root):
    files = set()
    for folder, _, names in os.walk(root):
        files |= {os.path.relpath(os.path.join(folder, name), root) for name in names}
    return files


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    check(head[:8] == b"\x89PNG\r\n\x1a\n" and head[12:16] == b"IHDR", "%s is not a PNG image" % path)
    return struct.unpack(">II", head[16:24])


def desktop_entry(root):
    """The desktop entry's keys, after desktop-file-validate found nothing to say about it."""
    path = os.path.join(root, "usr/share/applications/%s.desktop" % IDENTIFIER)
    report = run("desktop-file-validate", path).stdout.strip()
    check(report == "", "desktop-file-validate:\n" + report)
    parser = configparser.ConfigParser(interpolation=None)
    parser.optionxform = str  # keys are case-sensitive
    parser.read(path, encoding="utf-8")
    return parser["Desktop Entry"]


def check_unpacked(root):
    files = unpacked_files(root)
    check(files == EXPECTED_FILES, "unexpected files: %r; missing: %r" % (
        sorted(files - EXPECTED_FILES), sorted(EXPECTED_FILES - files)))
    for n in ICON_SIZES:
        icon = os.path.join(root, "usr/share/icons/hicolor/%dx%d/apps/%s.png" % (n, n, IDENTIFIER))
        check(png_size(icon) == (n, n), "%s is %r pixels" % (icon, png_size(icon)))
    entry = desktop_entry(root)
    check(entry.get("Name") == "Quorvanel", "Name: %r" % entry.get("Name"))
    check(entry.get("Icon") == IDENTIFIER, "Icon: %r" % entry.get("Icon"))
    program = os.path.join(root, "usr/bin", entry.get("Exec", ""))
    check(os.path.isfile(program) and os.access(program, os.X_OK), "Exec %r is not the program" % entry.get("Exec"))
    check(entry.get("StartupWMClass"), "the desktop entry names no StartupWMClass")
    metainfo = os.path.join(root, "usr/share/metainfo/%s.metainfo.xml" % IDENTIFIER)
    run("appstreamcli", "validate", "--no-net", metainfo)
    # The tree too: the metadata's launchable must find the desktop entry beside it.
    run("appstreamcli", "validate-tree", "--no-net", root)
    return program, entry["StartupWMClass"]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cpack", required=True)
    parser.add_argument("--cpack-config", required=True)
    options = parser.parse_args()

    missing = ["%s (Debian package %s)" % (tool, package) for tool, package in TOOLS.items() if not shutil.which(tool)]
    if missing:
        print("package test: FAILED: missing " + ", ".join(missing) + "; scripts/install-deps installs them")
        return 1

    work = tempfile.mkdtemp(prefix="qv-package-")
    try:
        deb = build_package(options, os.path.join(work, "out"))
        check_control(deb)
        root = os.path.join(work, "root")
        run("dpkg", "-x", deb, root)
        program, wm_class = check_unpacked(root)
        lint = run("lintian", "--fail-on", "error", deb).stdout
        print("lintian (no errors):\n" + lint)
        started = subprocess.run([sys.executable, DESKTOP_TEST, "installed", "--program", program,
                                  "--wm-class", wm_class], timeout=240)
        check(started.returncode == 0, "the unpacked program did not start as it should")
    except Failure as error:
        print("package test: FAILED: %s" % error)
        print("(kept %s)" % work)
        return 1
    shutil.rmtree(work, ignore_errors=True)
    print("package test: %s built, unpacked, validated and started" % os.path.basename(deb))
    return 0


if __name__ == "__main__":
    sys.exit(main())
