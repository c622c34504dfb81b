"""Snapshots of a host folder, to prove what a run changed and what not."""

import dataclasses
import os
from typing import Optional

# The stand-in keeps an entry's DOS attributes in this extended attribute.
DOS_ATTRIBUTES = "user.DOSATTRIB"


@dataclasses.dataclass(frozen=True)
class Entry:
    """One entry of a snapshot."""
    directory: bool
    mode: int                      # st_mode, as lstat gives it
    attributes: Optional[bytes]    # the kept DOS attributes; None: none kept
    data: Optional[bytes]          # a file's bytes, a link's target; None for a directory


def snapshot(top):
    """Every entry below top: {path relative to top: Entry}, names, kinds,
    modes, DOS attributes and bytes. Links are not followed: a symbolic
    link is an entry of its own holding the name it points to."""
    found = {}
    for folder, dirs, files in os.walk(top):
        for name in dirs + files:
            path = os.path.join(folder, name)
            info = os.lstat(path)
            try:
                attributes = os.getxattr(path, DOS_ATTRIBUTES, follow_symlinks=False)
            except OSError:
                attributes = None
            directory = os.path.isdir(path) and not os.path.islink(path)
            data = None
            if os.path.islink(path):
                data = os.fsencode(os.readlink(path))
            elif not directory:
                with open(path, "rb") as f:
                    data = f.read()
            found[os.path.relpath(path, top)] = Entry(directory, info.st_mode, attributes, data)
    return found


def dos_names(top):
    """snapshot(top) keyed by DOS names: upper case, backslashes, a
    directory's name ending in a backslash."""
    return {path.replace(os.sep, "\\").upper() + ("\\" if entry.directory else ""): entry
            for path, entry in snapshot(top).items()}
