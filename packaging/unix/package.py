#!/usr/bin/env python3
"""Builds the Unix release archive, quorlix-<version>-<system>.tar.gz.

    package.py --output <archive> --version 0.02 --date 2026-12-22
               --program build/quorlix --texts <folder of unix_texts.py>

Everything lies in one folder, quorlix-<version>/, to be unpacked where the
program is to live (its QUORLIX.CTL goes beside it): the program, its
manual page, the sample configuration, the user's guide for Unix, the
licence and the history, the texts as unix_texts.py wrote them (LF line
ends). The same inputs give the same bytes: every entry carries the
release date (its time the version, 0:02 for v0.02, in UTC), root as
owner, a fixed mode, and the gzip header no name and no time.
"""

import argparse
import calendar
import gzip
import io
import os
import tarfile
import time


def entries(args):
    """(name in the folder, bytes, mode), in the order of the archive."""
    def text(name):
        with open(os.path.join(args.texts, name), "rb") as f:
            return f.read()

    with open(args.program, "rb") as f:
        program = f.read()
    return [("quorlix", program, 0o755)] + [
        (name, text(name), 0o644)
        for name in ("quorlix.1", "quorlix.txt", "sample.ctl", "LICENSE", "HISTORY")]


def release_time(version, date):
    """Seconds since 1970 (UTC) of the release date at the version's time."""
    hours, minutes = version.split(".")
    stamp = time.strptime("%s %s:%s" % (date, int(hours), int(minutes)), "%Y-%m-%d %H:%M")
    return calendar.timegm(stamp)


def member(name, size, mode, mtime, directory=False):
    info = tarfile.TarInfo(name)
    info.type = tarfile.DIRTYPE if directory else tarfile.REGTYPE
    info.size = 0 if directory else size
    info.mode, info.mtime = mode, mtime
    info.uid = info.gid = 0
    info.uname = info.gname = "root"
    return info


def main():
    parser = argparse.ArgumentParser()
    for option in ("--output", "--version", "--date", "--program", "--texts"):
        parser.add_argument(option, required=True)
    args = parser.parse_args()
    top = "quorlix-%s" % args.version
    mtime = release_time(args.version, args.date)
    raw = io.BytesIO()
    with tarfile.open(fileobj=raw, mode="w", format=tarfile.USTAR_FORMAT) as tar:
        tar.addfile(member(top + "/", 0, 0o755, mtime, directory=True))
        for name, data, mode in entries(args):
            tar.addfile(member("%s/%s" % (top, name), len(data), mode, mtime), io.BytesIO(data))
    packed = io.BytesIO()
    with gzip.GzipFile(filename="", mode="wb", compresslevel=9, fileobj=packed, mtime=0) as z:
        z.write(raw.getvalue())
    with open(args.output + ".part", "wb") as f:
        f.write(packed.getvalue())
    os.replace(args.output + ".part", args.output)


if __name__ == "__main__":
    main()
