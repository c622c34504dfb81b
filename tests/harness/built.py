"""What the build hands the tests: the programs it made and a scratch
folder. CTest names them in environment variables; run by hand, a test
finds them in the build tree build/ at the top of the source tree."""

import os
import shutil

TOP = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def program(variable, default):
    """The absolute path of a built file: the one in the environment
    variable, else default relative to the top of the tree."""
    return os.path.abspath(os.environ.get(variable) or os.path.join(TOP, default))


def scratch(variable, default):
    """An empty folder for the test's own files, made afresh: the one in the
    environment variable, else default relative to the top of the tree.
    CTest places it in the build tree, whose file system keeps the user
    extended attributes of the stand-in (tmpfs may not)."""
    folder = program(variable, default)
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    return folder


def install(program, path):
    """The built program as the file path (its folders made): a hard link
    where the file system allows it, else a copy. The OS/2 and Unix
    programs read QUORLIX.CTL beside their own file, so a run needs the file
    itself in its folder, not just a name for it."""
    os.makedirs(os.path.dirname(os.fspath(path)), exist_ok=True)
    try:
        os.link(program, path)
    except OSError:
        shutil.copy2(program, path)
