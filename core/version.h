// The release: the banner, the archive's name (QUORLX02.ZIP: the version's
// last two digits), the LSM entry and FILE_ID.DIZ are made from these two
// lines, which the build reads as they stand here.
#ifndef QUORLIX_CORE_VERSION_H
#define QUORLIX_CORE_VERSION_H

#define QUORLIX_VERSION "0.02"
#define QUORLIX_RELEASE_DATE "2026-12-22"

#endif
