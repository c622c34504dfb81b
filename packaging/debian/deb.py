#!/usr/bin/env python3
"""Builds the Debian package of one Unix program, quorlix_<version>_<arch>.deb.

    deb.py --program build/quorlix --architecture amd64
           --texts <folder of unix_texts.py> --source <source tree>
           --date 2026-12-22 --tree <scratch folder> --output <package>

Lays out the package's tree and hands it to dpkg-deb --root-owner-group
--build; no debhelper is needed. The program keeps reading its
configuration beside its own file, and the files lie where the Filesystem
Hierarchy Standard and Debian policy put them:

  /usr/lib/quorlix/quorlix       the program
  /usr/bin/quorlix               -> ../lib/quorlix/quorlix (relative: the
                                 program finds its own file through
                                 /proc/self/exe, the link resolved)
  /usr/lib/quorlix/quorlix.ctl   -> /etc/quorlix/quorlix.ctl (absolute,
                                 across top-level folders)
  /etc/quorlix/quorlix.ctl       the configuration, a conffile
  /usr/share/man/man1/quorlix.1.gz, /usr/share/doc/quorlix/ (copyright,
  changelog.Debian.gz, the history as changelog.gz, the guide as
  quorlix.txt.gz) and the lintian overrides.

The version and the maintainer are those of the newest entry of
packaging/debian/changelog, whose date must be the release date. The same
inputs give the same bytes: every entry carries the release date (as the
Unix archive does) and SOURCE_DATE_EPOCH is set to it, dpkg-deb sorts the
entries, the modes are fixed, gzip -9n stores no name or time, and xz runs
in one thread.
"""

import argparse
import hashlib
import os
import re
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "unix"))
from package import release_time  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
PROGRAM_DIR = "usr/lib/quorlix"
CONFIGURATION = "etc/quorlix/quorlix.ctl"
DOC_DIR = "usr/share/doc/quorlix"


def newest_entry(changelog):
    """(version, maintainer, date) of the first entry of a Debian changelog."""
    head = re.match(r"quorlix \(([^)]+)\) ", changelog)
    trailer = re.search(r"^ -- (.+ <[^>]+>)  (.+)$", changelog, re.M)
    if not head or not trailer:
        raise SystemExit("deb: packaging/debian/changelog has no entry")
    return head.group(1), trailer.group(1), trailer.group(2)


def copyright_file(licence):
    """The licence in Debian's machine-readable copyright format."""
    lines = licence.rstrip("\n").split("\n")
    holder = next(re.match(r"Copyright \(c\) (.+)$", line).group(1)
                  for line in lines if line.startswith("Copyright (c) "))
    body = lines[next(i for i, line in enumerate(lines) if line.startswith("Permission ")):]
    return ("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
            "Upstream-Name: quorlix\n"
            "\n"
            "Files: *\n"
            "Copyright: %s\n"
            "License: Expat\n" % holder
            + "".join(" %s\n" % line if line else " .\n" for line in body))


def write(tree, relative, data, mode=0o644):
    path = os.path.join(tree, relative)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)
    os.chmod(path, mode)


def link(tree, relative, target):
    path = os.path.join(tree, relative)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    os.symlink(target, path)


def gzipped(data):
    return subprocess.run(["gzip", "-9n"], input=data, stdout=subprocess.PIPE,
                          check=True).stdout


def lay_out(tree, args, version, maintainer):
    def text(name):
        with open(os.path.join(args.texts, name), "rb") as f:
            return f.read()

    def source(relative):
        with open(os.path.join(HERE, relative), "rb") as f:
            return f.read()

    with open(args.program, "rb") as f:
        write(tree, PROGRAM_DIR + "/quorlix", f.read(), 0o755)
    link(tree, "usr/bin/quorlix", "../lib/quorlix/quorlix")
    link(tree, PROGRAM_DIR + "/quorlix.ctl", "/" + CONFIGURATION)
    write(tree, CONFIGURATION, text("quorlix.ctl"))
    write(tree, "usr/share/man/man1/quorlix.1.gz", gzipped(text("quorlix.1")))
    write(tree, DOC_DIR + "/copyright", copyright_file(text("LICENSE").decode("ascii")).encode())
    write(tree, DOC_DIR + "/changelog.Debian.gz", gzipped(source("changelog")))
    write(tree, DOC_DIR + "/changelog.gz", gzipped(text("HISTORY")))
    write(tree, DOC_DIR + "/quorlix.txt.gz", gzipped(text("quorlix.txt")))
    write(tree, "usr/share/lintian/overrides/quorlix", source("lintian-overrides"))

    # What dpkg keeps of the files: the conffile (dpkg records its sum when
    # it installs it) and the sums of the others, for dpkg --verify.
    sums, kilobytes = [], 0
    for folder, dirs, files in os.walk(tree):
        dirs.sort()
        for name in sorted(files) + dirs:
            path = os.path.join(folder, name)
            relative = os.path.relpath(path, tree)
            if os.path.isfile(path) and not os.path.islink(path):
                kilobytes += (os.path.getsize(path) + 1023) // 1024
                if relative != CONFIGURATION:
                    with open(path, "rb") as f:
                        sums.append("%s  %s\n" % (hashlib.md5(f.read()).hexdigest(), relative))
            else:
                kilobytes += 1
    control = (source("control.in").decode("ascii")
               .replace("@VERSION@", version).replace("@ARCHITECTURE@", args.architecture)
               .replace("@MAINTAINER@", maintainer)
               .replace("@INSTALLED_SIZE@", str(kilobytes)))
    write(tree, "DEBIAN/control", control.encode("ascii"))
    write(tree, "DEBIAN/conffiles", ("/%s\n" % CONFIGURATION).encode())
    write(tree, "DEBIAN/md5sums", "".join(sums).encode())


def main():
    parser = argparse.ArgumentParser()
    for option in ("--program", "--architecture", "--texts", "--version", "--date", "--tree",
                   "--output"):
        parser.add_argument(option, required=True)
    args = parser.parse_args()
    if not shutil.which("dpkg-deb"):
        raise SystemExit("deb: dpkg-deb is not installed (Debian package dpkg)")

    with open(os.path.join(HERE, "changelog"), encoding="ascii") as f:
        version, maintainer, date = newest_entry(f.read())
    epoch = release_time(args.version, args.date)
    released = time.gmtime(epoch)
    if date != time.strftime("%a, %d %b %Y %H:%M:%S +0000", released):
        raise SystemExit("deb: the newest entry of packaging/debian/changelog is not of the "
                         "release, %s at %s UTC" % (args.date, time.strftime("%H:%M", released)))
    if not version.startswith(args.version + "-"):
        raise SystemExit("deb: packaging/debian/changelog is at %s, the release at %s"
                         % (version, args.version))

    shutil.rmtree(args.tree, ignore_errors=True)
    os.makedirs(args.tree)
    os.chmod(args.tree, 0o755)
    lay_out(args.tree, args, version, maintainer)
    for folder, dirs, files in os.walk(args.tree):
        for name in dirs:
            os.chmod(os.path.join(folder, name), 0o755)
        for name in dirs + files:
            os.utime(os.path.join(folder, name), (epoch, epoch), follow_symlinks=False)
    os.utime(args.tree, (epoch, epoch))

    environment = dict(os.environ, SOURCE_DATE_EPOCH=str(epoch))
    subprocess.run(["dpkg-deb", "--root-owner-group", "-Zxz", "-z6", "--threads-max=1",
                    "--build", args.tree, args.output + ".part"],
                   env=environment, stdout=subprocess.DEVNULL, check=True)
    os.replace(args.output + ".part", args.output)


if __name__ == "__main__":
    main()
