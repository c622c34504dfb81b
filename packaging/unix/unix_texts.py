#!/usr/bin/env python3
"""Writes the texts every Unix delivery ships, as Unix text (LF line ends).

    unix_texts.py --source <source tree> --version 0.02 --date 2026-12-22
                  --output <folder>

The archive (package.py), the Debian packages (debian/) and
`cmake --install` all take their texts from this one folder:

  quorlix.1    the manual page, its version and date filled in
  quorlix.txt  the user's guide for Unix: docs/QUORLIX.TXT with the Unix
               quick start (docs/unix-quick-start.txt) in place of the DOS
               one, and sample.ctl quoted where the guide quotes SAMPLE.CTL
  sample.ctl   the Unix sample configuration
  quorlix.ctl  the configuration an installation starts with: the sample
               under an opening comment of its own, with its first entry,
               the outbound of Debian's binkd, and every other entry
               commented out
  HISTORY      packaging/HISTORY.TXT
  LICENSE      the tree's LICENSE
"""

import argparse
import os

# The pieces of docs/QUORLIX.TXT that the Unix guide replaces: the quick
# start (its first line up to the contents), and the quotation of the DOS
# sample after its line of introduction, up to the next empty line.
QUICK_START = "Quick start ("
CONTENTS = "Contents"
DOS_SAMPLE = "The sample configuration, BIN\\SAMPLE.CTL, reads:"
UNIX_SAMPLE = "The sample configuration, sample.ctl, reads:"

# The first character of a comment line of QUORLIX.CTL; every other
# non-empty line is an entry line.
COMMENT_STARTS = " ;%:"


def read(source, relative):
    with open(os.path.join(source, relative), "rb") as f:
        return f.read().decode("ascii").replace("\r\n", "\n")


def filled(text, version, date):
    return text.replace("@QUORLIX_VERSION@", version).replace("@QUORLIX_RELEASE_DATE@", date)


def is_entry(line):
    return line != "" and line[0] not in COMMENT_STARTS


# The opening comment of the configuration an installation starts with, in
# place of the sample's (up to its first line of ";" alone): what this file
# is and what an update does with it, under the Debian package (dpkg keeps
# an edited conffile, asking first if the package's own copy changed) and
# under cmake --install (which never replaces one).
INSTALLED_HEAD = """\
; quorlix.ctl - configuration of quorlix v@QUORLIX_VERSION@ (Unix)
; quorlix reads it through the link quorlix.ctl beside its program file.
; It starts as the sample (sample.ctl, with the documentation) with its
; first entry active only.  Edit it here: an update keeps your changes.
; dpkg asks before it replaces a file you changed, and cmake --install
; never replaces it.  See quorlix(1).
"""


def installed_configuration(sample, version):
    """The sample with its own opening comment and every entry line after
    the first commented out."""
    lines = sample.split("\n")
    lines[:lines.index(";")] = filled(INSTALLED_HEAD, version, "").rstrip("\n").split("\n")
    entries = [i for i, line in enumerate(lines) if is_entry(line)]
    if not entries:
        raise SystemExit("unix_texts: sample.ctl has no entry line")
    for i in entries[1:]:
        lines[i] = "; " + lines[i]
    return "\n".join(lines)


def unix_guide(guide, quick_start, sample):
    lines = guide.split("\n")
    try:
        first = next(i for i, line in enumerate(lines) if line.startswith(QUICK_START))
        contents = lines.index(CONTENTS, first)
        quote = lines.index(DOS_SAMPLE) + 2
        end = lines.index("", quote)
    except (StopIteration, ValueError):
        raise SystemExit("unix_texts: docs/QUORLIX.TXT has no quick start, contents or "
                         "quotation of SAMPLE.CTL where they are looked for")
    quoted = [("  " + line).rstrip() for line in sample.rstrip("\n").split("\n")]
    lines[quote - 2:end] = [UNIX_SAMPLE, ""] + quoted
    lines[first:contents] = quick_start.rstrip("\n").split("\n") + ["", ""]
    return "\n".join(lines)


def texts(source, version, date):
    sample = filled(read(source, "packaging/unix/sample.ctl"), version, date)
    guide = unix_guide(read(source, "docs/QUORLIX.TXT"),
                       filled(read(source, "docs/unix-quick-start.txt"), version, date), sample)
    return {
        "quorlix.1": filled(read(source, "packaging/unix/quorlix.1"), version, date),
        "quorlix.txt": guide,
        "sample.ctl": sample,
        "quorlix.ctl": installed_configuration(sample, version),
        "HISTORY": read(source, "packaging/HISTORY.TXT"),
        "LICENSE": read(source, "LICENSE"),
    }


def main():
    parser = argparse.ArgumentParser()
    for option in ("--source", "--version", "--date", "--output"):
        parser.add_argument(option, required=True)
    args = parser.parse_args()
    os.makedirs(args.output, exist_ok=True)
    for name, text in texts(args.source, args.version, args.date).items():
        path = os.path.join(args.output, name)
        with open(path + ".part", "wb") as f:
            f.write(text.encode("ascii"))
        os.replace(path + ".part", path)


if __name__ == "__main__":
    main()
