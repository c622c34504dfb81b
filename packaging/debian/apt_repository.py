#!/usr/bin/env python3
"""Makes the signed apt repository of the Debian packages with reprepro.

    apt_repository.py --packages <folder of dpkg_build.py> --key <key id>
                      --output <folder> [--suite stable]
                      --architecture <Debian architecture> [--architecture ...]

One suite (stable), one component (main), the architectures given (those
of the processor table) and the source; every .deb and the .dsc found in
the packages folder go in, a newer version replacing an older. reprepro
signs the Release file (InRelease and Release.gpg) with the key given,
from gpg's keyring (GNUPGHOME); its public key lies at the top as
quorlix.gpg, for /etc/apt/keyrings/. Given an existing repository, the
packages are added to it.
"""

import argparse
import glob
import os
import shutil
import subprocess

DISTRIBUTIONS = """\
Origin: Quorlix
Label: Quorlix
Suite: {suite}
Codename: {suite}
Architectures: {architectures} source
Components: main
Description: quorlix, a poll requester for FidoNet Binkley Style Outbounds
SignWith: {key}
"""


def main():
    parser = argparse.ArgumentParser()
    for option in ("--packages", "--key", "--output"):
        parser.add_argument(option, required=True)
    parser.add_argument("--suite", default="stable")
    parser.add_argument("--architecture", action="append", required=True)
    args = parser.parse_args()
    for tool in ("reprepro", "gpg"):
        if not shutil.which(tool):
            raise SystemExit("apt_repository: %s is not installed (scripts/install-packages)"
                             % tool)
    os.makedirs(os.path.join(args.output, "conf"), exist_ok=True)
    with open(os.path.join(args.output, "conf", "distributions"), "w") as f:
        f.write(DISTRIBUTIONS.format(suite=args.suite, architectures=" ".join(args.architecture),
                                     key=args.key))

    def reprepro(*words):
        subprocess.run(["reprepro", "--silent", "--basedir", args.output] + list(words),
                       check=True)

    for dsc in sorted(glob.glob(os.path.join(args.packages, "*.dsc"))):
        reprepro("includedsc", args.suite, dsc)
    debs = sorted(glob.glob(os.path.join(args.packages, "*.deb")))
    if not debs:
        raise SystemExit("apt_repository: no package in %s" % args.packages)
    reprepro("includedeb", args.suite, *debs)
    key = subprocess.run(["gpg", "--batch", "--export", args.key], stdout=subprocess.PIPE,
                         check=True).stdout
    if not key:
        raise SystemExit("apt_repository: gpg has no key %s" % args.key)
    with open(os.path.join(args.output, "quorlix.gpg"), "wb") as f:
        f.write(key)


if __name__ == "__main__":
    main()
