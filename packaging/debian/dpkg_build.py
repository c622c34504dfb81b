#!/usr/bin/env python3
"""Builds the Debian source package and the binary packages from a copy of
the source tree, as a Debian maintainer does, with dpkg-buildpackage.

    dpkg_build.py --source <source tree> --work <folder>
                  [--architecture <Debian architecture>]... [--jobs N]

dpkg-buildpackage writes beside the tree it builds, so the tree is copied
into a temporary folder's quorlix-<upstream version>/ first: the files git
knows of (tracked, or new and not ignored), never a build tree; all of it
is moved into <folder> at the end. Beside the copy go
the upstream tarball quorlix_<upstream>.orig.tar.xz (every file but
debian/, the same bytes for the same files: sorted, owned by root, dated
by the changelog's newest entry), then what dpkg-buildpackage makes: the
source package (.dsc, .debian.tar.xz) and the package of this machine's
architecture, with the tests of the build (`dpkg-buildpackage -us -uc`),
and each other architecture cross-built from the same source by Debian's
cross compiler, its tests left out as in any cross build
(`dpkg-buildpackage -us -uc -B -a <architecture> -Pcross,nocheck`); an
architecture whose cross compiler is missing is left out, with a note.
Each build's log is <folder>/<architecture>.log; DEB_BUILD_OPTIONS passes
through to the native build.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile


def run(command, **options):
    return subprocess.run(command, check=True, stdout=subprocess.PIPE, **options).stdout


def changelog(source, field):
    return run(["dpkg-parsechangelog", "-l", os.path.join(source, "debian", "changelog"),
                "-S", field]).decode().strip()


def source_files(source):
    """The files git knows of, as paths relative to the tree."""
    listed = run(["git", "-C", source, "ls-files", "-z", "--cached", "--others",
                  "--exclude-standard"])
    return sorted({name for name in listed.decode().split("\0")
                   if name and os.path.lexists(os.path.join(source, name))})


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--source", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--architecture", action="append", default=[])
    parser.add_argument("--jobs", default="auto")
    args = parser.parse_args()
    for tool in ("dpkg-buildpackage", "dh", "git"):
        if not shutil.which(tool):
            raise SystemExit("dpkg_build: %s is not installed (scripts/install-packages)" % tool)

    version = changelog(args.source, "Version")
    upstream = version.rsplit("-", 1)[0]
    epoch = changelog(args.source, "Timestamp")
    native = run(["dpkg", "--print-architecture"]).decode().strip()

    shutil.rmtree(args.work, ignore_errors=True)
    os.makedirs(args.work)
    # The build runs in a short temporary folder: the build's tests write
    # configuration lines that hold their scratch folders' paths, and a
    # deep build tree would make those longer than a line of QUORLIX.CTL.
    # Open to all, as a build tree is: the tests run the program as other
    # users too, in scratch folders below it.
    stage = tempfile.mkdtemp(prefix="quorlix-deb-")
    os.chmod(stage, 0o755)
    try:
        build(args, stage, upstream, epoch, native)
    finally:
        for name in sorted(os.listdir(stage)):
            shutil.move(os.path.join(stage, name), args.work)
        os.rmdir(stage)


def build(args, stage, upstream, epoch, native):
    tree = os.path.join(stage, "quorlix-" + upstream)
    os.makedirs(tree)
    files = source_files(args.source)
    for name in files:
        path = os.path.join(tree, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        shutil.copy2(os.path.join(args.source, name), path, follow_symlinks=False)
    upstream_files = ["quorlix-%s/%s" % (upstream, name) for name in files
                      if not name.startswith("debian/")]
    run(["tar", "--create", "--file", "quorlix_%s.orig.tar" % upstream, "--format=gnu",
         "--sort=name", "--owner=0", "--group=0", "--numeric-owner",
         "--mode=u+rw,go+r,go-w", "--mtime=@" + epoch, "--no-recursion", "--null",
         "--files-from=-"], input="\0".join(upstream_files).encode(), cwd=stage)
    run(["xz", "-6", "--threads=1", "quorlix_%s.orig.tar" % upstream], cwd=stage)

    builds = [(native, ["-us", "-uc"], {})]
    for architecture in args.architecture:
        if architecture == native:
            continue
        compiler = run(["dpkg-architecture", "-a", architecture, "-qDEB_HOST_GNU_TYPE"],
                       stderr=subprocess.DEVNULL).decode().strip() + "-g++"
        if not shutil.which(compiler):
            print("dpkg_build: no package for %s: %s is not installed "
                  "(scripts/install-packages)" % (architecture, compiler))
            continue
        builds.append((architecture,
                       ["-us", "-uc", "-B", "-a", architecture, "-Pcross,nocheck"],
                       {"DEB_BUILD_OPTIONS": "nocheck"}))
    for architecture, options, environment in builds:
        log = os.path.join(stage, architecture + ".log")
        with open(log, "wb") as f:
            done = subprocess.run(["dpkg-buildpackage", "-j" + args.jobs] + options, cwd=tree,
                                  stdout=f, stderr=subprocess.STDOUT,
                                  env=dict(os.environ, **environment))
        if done.returncode != 0:
            with open(log, "rb") as f:
                sys.stderr.write(f.read()[-4000:].decode(errors="replace"))
            raise SystemExit("dpkg_build: dpkg-buildpackage for %s failed, see %s"
                             % (architecture, os.path.join(args.work, architecture + ".log")))


if __name__ == "__main__":
    main()
