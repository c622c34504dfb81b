// The eight operations of platform/system.h on Unix over the POSIX calls,
// and what Unix adds to them: the system's reason for a failure, told on
// standard error as the run ends; a run as root done as the outbound's
// owner; what is made in a shared outbound given its group. As a user, a
// directory made costs one call (mkdir), one found there two (mkdir, stat),
// the flow file one (open), the configuration four (open, fstat, read,
// close), each text one write; sharing what is made costs a few more, and
// root pays for its look at the way to the outbound and at the system's
// user files.
#include "core/text.h"
#include "platform/posix/posix.h"
#include "platform/system.h"

namespace {

const int standardOutput = 1;
const int standardError = 2;

// Writes all of text, going on after a short write (a terminal, a full
// disk). A failed write (the descriptor closed or full, a pipe whose
// reader has gone, a file at its size limit: SIGPIPE and SIGXFSZ are
// blocked) loses the text, and the run goes on: the poll matters more
// than its message.
void writeAll(int fd, const char* text, long length) {
    while (length > 0) {
        ssize_t written = write(fd, text, (size_t)length);
        if (written <= 0) return;
        text += written;
        length -= (long)written;
    }
}

// --- the reason of a failure ------------------------------------------------

// A path the system refused and its errno. The core reports a failure in
// its own words, the same on every system; Unix users also expect the
// path and the system's reason ("quorlix: PATH: Permission denied").
struct Failure {
    char path[limits::pathSize];
    int error;
};

// The reasons for which the system has no error number (no errno is 0 or
// negative): a configuration or a flow file's place taken by a FIFO, a
// device or a socket, and a flow file's by a symlink to nothing.
const int notRegular = 0;
const int danglingLink = -1;
// A flow file that could not be made new because its name is taken: what
// stands there is named when the reason is told, on a run's failing end
// only (blockingEntry). A run that finds its poll there already ends well
// and needs no look.
const int nameTaken = -2;

const int maxFailures = 2;

// The one directory the run knows best: the last one it tested or made.
// plain: a file made in it keeps the group and bits the system gives it,
// so it needs no look at its directory (shareLikeDirectory).
struct KnownDirectory {
    char path[limits::pathSize];   // empty: none
    bool plain;
};

// What the run keeps from one operation for a later one. The operations
// of platform.h carry no context of their own (the core calls them alike
// on every port), so what the Unix back-end learns on the way and needs
// later is kept here, in this one record of the run, and nowhere else.
struct Run {
    // The failures since the last operation that succeeded: what made the
    // run fail when it ends with 1, 2 or 3 (both configuration names
    // tried, or the one directory or flow file), told at the exit. A later
    // success forgets them: the second test for a directory another run
    // made meanwhile, say.
    Failure failures[maxFailures];
    int failureCount;
    // The group the run makes files with, and a failure to become the
    // outbound's owner, after which the run touches nothing (errno, 0:
    // none): enterOutbound.
    gid_t actingGroup;
    int refusal;
    // The outbound as configured (empty: not entered), and what stat told
    // of it (followed through symlinks), asked once, when the first thing
    // is made; outboundMade: this run made it itself.
    char outboundBase[limits::pathSize];
    struct stat outbound;
    enum { notAsked, absent, known } outboundKnown;
    bool outboundMade;
    KnownDirectory last;
    // The configuration (0: none; it is never a standard descriptor,
    // openAboveStandard) and the bytes of it not read yet, as fstat gave
    // its size: once they are read, the end of the file needs no further
    // read. A size of 0 (a file of /proc, say) is no size, and is read to
    // its end.
    int sizedFile;
    long long unread;
};

// Zero at the start: none of it takes room in the program file.
Run run;

void noteFailure(const char* path) {
    if (run.failureCount == maxFailures) {
        run.failures[0] = run.failures[1];
        run.failureCount = 1;
    }
    Failure& failure = run.failures[run.failureCount++];
    failure.error = errno;
    // Every path the core hands over fits the core's own buffers.
    copyText(failure.path, limits::pathSize, path);
}

void noteSuccess() {
    run.failureCount = 0;
}

// What stands where a flow file could not be made new, for its reason
// line: "File exists" reads like the poll that was already there.
int blockingEntry(const char* path) {
    struct stat info;
    if (lstat(path, &info) != 0) return EEXIST;   // gone meanwhile
    if (S_ISLNK(info.st_mode) && stat(path, &info) != 0) return danglingLink;
    if (S_ISDIR(info.st_mode)) return EISDIR;
    return S_ISREG(info.st_mode) ? EEXIST : notRegular;
}

// One line per failure, each in one write: quorlix: PATH: REASON. The
// longest reason is far shorter than the room left after a whole path.
void tellFailures() {
    for (int i = 0; i < run.failureCount; ++i) {
        const int size = limits::pathSize + 128;
        char line[size] = "quorlix: ";
        int error = run.failures[i].error;
        if (error == nameTaken) error = blockingEntry(run.failures[i].path);
        const char* reason = error == notRegular     ? "Not a regular file"
                             : error == danglingLink ? "Dangling symbolic link"
                                                     : strerror(error);
        appendText(line, size, run.failures[i].path);
        appendText(line, size, ": ");
        appendText(line, size, reason);
        appendText(line, size, "\n");
        writeAll(standardError, line, textLength(line));
    }
}

// --- the standard descriptors -----------------------------------------------

// A standard descriptor that is not open is taken by the next file opened:
// the configuration, then the flow file, into which the run's messages
// would go as mail to send. Only an open that hands back 0, 1 or 2 shows
// that one was closed: the file then moves above them, and each of the
// three that is closed is opened on /dev/null, as careful daemons do
// (where there is no /dev/null, on the root directory for reading, which
// takes no write). The lowest free number is the one opened, so each lands
// in its place. A run started as usual makes no call for this.
int openAboveStandard(const char* path, int flags, mode_t mode) {
    int fd = open(path, flags | O_NOCTTY, mode);
    if (fd < 0 || fd > 2) return fd;
    int moved = fcntl(fd, F_DUPFD, 3);
    int error = errno;
    close(fd);
    for (int standard = 0; standard <= 2; ++standard) {
        if (fcntl(standard, F_GETFD) >= 0) continue;
        if (open("/dev/null", O_RDWR | O_NOCTTY, 0) < 0) open("/", O_RDONLY, 0);
    }
    errno = error;
    return moved;
}

// The directory of path (a path the core made, which fits pathSize) into
// directory, or "." where path names none.
void copyDirectoryOf(const char* path, char* directory) {
    int end = directoryLength(path);
    if (end == 0) {
        copyText(directory, limits::pathSize, ".");
        return;
    }
    if (end > 1) --end;   // its last '/' goes, but the root directory's
    for (int i = 0; i < end; ++i) directory[i] = path[i];
    directory[end] = '\0';
}

// True when path names an entry of directory itself.
bool directlyIn(const char* path, const char* directory) {
    int length = textLength(directory);
    return length > 0 && directoryLength(path) == length + 1 && abbreviates(directory, path);
}

// --- a run as root ----------------------------------------------------------

// Root may do anything anywhere, and the outbound belongs to someone else
// (binkd's user ftn on Debian), who may put a symlink anywhere in it, or
// swap the outbound for one between two looks: root would then make, open
// or change whatever the link names. So before anything in or beside the
// outbound is looked at, a run as root becomes the outbound's owner (the
// group list, group and user of that user, as a mail delivery agent does
// before it writes a user's mailbox), and the kernel's own checks keep the
// rest of the run to what that user may do. What is made then belongs to
// that user too, as binkd needs it.
//
// The owner that counts is decided on the way to the outbound as
// configured, entry by entry from the root directory, each entry looked
// at itself (lstat), never through a symlink: of everyone who can change
// what the path names, the one deepest on the way. That is the owner of
// the last entry not root's on the way (the outbound itself, in the
// usual case); a symlink counts as its owner's, and its target is
// followed entry by entry in turn, but once a link of a user's is
// followed, that user stays the one (it could point anywhere, also into
// another user's directory); and a directory of root's that others may
// write to counts as no user's: the run then becomes the user nobody,
// with the directory's group where that group may write to it. Only a
// way that is root's from end to end leaves the run root's. Each look
// costs a call (four for /var/spool/ftn/outb), which only root pays.

// What the run acts as.
struct Actor {
    uid_t user;
    gid_t group;
    bool person;   // a user of /etc/passwd, whose group list is asked there
};

const uid_t nobodyUser = 65534;    // Debian's nobody and nogroup
const gid_t nobodyGroup = 65534;
const int wayCapacity = 1024;      // far more than a configured path (253)

bool othersMayWrite(const struct stat& info) {
    return S_ISDIR(info.st_mode) && info.st_uid == 0 && (info.st_mode & 022) != 0;
}

Actor noUserOf(const struct stat& directory) {
    gid_t group = (directory.st_mode & 020) ? directory.st_gid : nobodyGroup;
    return {nobodyUser, group, false};
}

// Who the run becomes where it cannot tell: a way too long or of too many
// links to follow.
const Actor noUser = {nobodyUser, nobodyGroup, false};

// What the way starts from where the outbound is configured from the root.
struct stat rootDirectory() {
    struct stat info = {};
    info.st_mode = S_IFDIR | 0755;
    return info;
}

Actor ownerOf(const struct stat& info) {
    return {info.st_uid, info.st_gid, true};
}

// Who may change what base names, as above; root when no one else can.
Actor outboundActor(const char* base) {
    Actor actor = {0, 0, false};
    // Once a user's symlink is followed, that user chose the rest of the
    // way, to wherever it likes: no one met there counts any more.
    bool chosen = false;
    char way[wayCapacity];     // what is still to be followed
    char at[wayCapacity];      // the entries followed so far
    char target[wayCapacity];
    if (!copyText(way, wayCapacity, base)) return noUser;
    struct stat directory = rootDirectory();
    struct stat info;
    if (way[0] == '/') {
        at[0] = '\0';
    } else {
        copyText(at, wayCapacity, ".");
        if (lstat(".", &directory) != 0) return noUser;
        if (directory.st_uid != 0) actor = ownerOf(directory);
    }
    int links = 0;
    for (int next = 0;;) {
        while (way[next] == '/') ++next;
        if (!way[next]) break;
        int end = next;
        while (way[end] && way[end] != '/') ++end;
        int atLength = textLength(at);
        if (atLength + 1 + (end - next) >= wayCapacity) return noUser;
        at[atLength] = '/';
        for (int i = next; i < end; ++i) at[atLength + 1 + i - next] = way[i];
        at[atLength + 1 + end - next] = '\0';

        bool found = lstat(at, &info) == 0;
        // A directory of root's that others may write to: they can put
        // anything in place of this entry but where the sticky bit keeps
        // root's own entries root's.
        if (!chosen && othersMayWrite(directory) &&
            !(found && info.st_uid == 0 && (directory.st_mode & S_ISVTX))) {
            actor = noUserOf(directory);
        }
        if (!found) return actor;   // the run itself makes or misses the rest
        if (!chosen && info.st_uid != 0) actor = ownerOf(info);
        if (S_ISLNK(info.st_mode)) {
            chosen = chosen || info.st_uid != 0;
            long got = readlink(at, target, wayCapacity);
            if (++links > maxSymlinks || got < 0 || got >= wayCapacity) return noUser;
            target[got] = '\0';
            // The link's target, then what followed the link.
            if (!appendText(target, wayCapacity, "/") || !appendText(target, wayCapacity, way + end))
                return noUser;
            copyText(way, wayCapacity, target);
            next = 0;
            if (target[0] == '/') {
                at[0] = '\0';
                directory = rootDirectory();
            } else {
                at[atLength] = '\0';   // read from the link's own directory
            }
            continue;
        }
        directory = info;
        next = end;
    }
    // The outbound itself, where others may write to it.
    if (!chosen && othersMayWrite(directory)) actor = noUserOf(directory);
    return actor;
}

// The lines of a file of the system (/etc/passwd, /etc/group), one at a
// time; a line longer than the buffer is cut there.
struct LineReader {
    int fd;
    int next;
    int filled;
    char block[4096];
};

bool readLine(LineReader& reader, char* line, int capacity) {
    int stored = 0;
    for (;;) {
        if (reader.next == reader.filled) {
            ssize_t got = read(reader.fd, reader.block, sizeof reader.block);
            if (got <= 0) {
                line[stored] = '\0';
                return stored > 0;
            }
            reader.next = 0;
            reader.filled = (int)got;
        }
        char c = reader.block[reader.next++];
        if (c == '\n') break;
        if (stored < capacity - 1) line[stored++] = c;
    }
    line[stored] = '\0';
    return true;
}

// The field'th field (from 0) of a line of fields separated by ':'.
const char* field(const char* line, int index) {
    for (; index > 0; --index) {
        line = findChar(line, ':');
        if (!line) return nullptr;
        ++line;
    }
    return line;
}

bool sameField(const char* text, const char* name) {
    for (; *name; ++text, ++name) {
        if (*text != *name) return false;
    }
    return *text == ':' || *text == ',' || *text == '\0';
}

// The number a field starts with; false when it has no digit.
bool number(const char* text, unsigned* value) {
    if (!text || *text < '0' || *text > '9') return false;
    unsigned n = 0;
    for (; *text >= '0' && *text <= '9'; ++text) n = n * 10 + (unsigned)(*text - '0');
    *value = n;
    return *text == ':' || *text == '\0';
}

const int lineCapacity = 4096;
const int maxGroups = 64;

// What a look at the system's files needs, on enterOutbound's stack: the
// file read, its line, the user's name, the group list.
struct Lookup {
    LineReader file;
    char line[lineCapacity];
    char userName[256];
    gid_t groups[maxGroups];
};

bool openSystemFile(LineReader& file, const char* path) {
    file.fd = openAboveStandard(path, O_RDONLY, 0);
    file.next = file.filled = 0;
    return file.fd >= 0;
}

// The user's name and group in /etc/passwd; false where it has none.
bool lookUpUser(Actor& actor, Lookup& lookup) {
    if (!openSystemFile(lookup.file, "/etc/passwd")) return false;
    char* line = lookup.line;
    bool found = false;
    while (!found && readLine(lookup.file, line, lineCapacity)) {
        unsigned user, group;
        if (!number(field(line, 2), &user) || user != actor.user) continue;
        if (!number(field(line, 3), &group)) continue;
        const char* colon = findChar(line, ':');
        if (!colon || colon == line || colon - line >= (long)sizeof lookup.userName) continue;
        for (int i = 0; line + i != colon; ++i) lookup.userName[i] = line[i];
        lookup.userName[colon - line] = '\0';
        actor.group = group;
        found = true;
    }
    close(lookup.file.fd);
    return found;
}

// The user's group, then every group of /etc/group that names the user
// among its members (as many as fit), in lookup.groups.
int groupList(const Actor& actor, Lookup& lookup) {
    int count = 0;
    lookup.groups[count++] = actor.group;
    if (!actor.person || !openSystemFile(lookup.file, "/etc/group")) return count;
    char* line = lookup.line;
    while (count < maxGroups && readLine(lookup.file, line, lineCapacity)) {
        unsigned group;
        const char* members = field(line, 3);
        if (!members || !number(field(line, 2), &group) || group == actor.group) continue;
        for (const char* member = members; member; member = findChar(member, ',')) {
            if (*member == ',') ++member;
            if (sameField(member, lookup.userName)) {
                lookup.groups[count++] = group;
                break;
            }
        }
    }
    close(lookup.file.fd);
    return count;
}

bool refused(const char* path) {
    if (!run.refusal) return false;
    errno = run.refusal;
    noteFailure(path);
    return true;
}

// --- a shared outbound ------------------------------------------------------

// An outbound that its group may write to is shared by the users of that
// group (binkd's user and the sysop's own login, say): what one makes the
// others must be able to use. So a directory made takes the group and the
// permission bits (read, write, search for each, set-group-ID) of the
// outbound, and a flow file the group and the read and write bits of its
// directory, as far as the system lets this user give them. Only what was
// just made is changed, through a descriptor of its own (a directory
// opened with O_NOFOLLOW | O_DIRECTORY, so that nothing put in its place
// meanwhile is touched). An outbound that is not shared keeps what the
// umask gives.

const struct stat* outboundInfo() {
    if (run.outboundKnown == Run::notAsked) {
        bool there = run.outboundBase[0] && stat(run.outboundBase, &run.outbound) == 0;
        run.outboundKnown = there ? Run::known : Run::absent;
    }
    return run.outboundKnown == Run::known ? &run.outbound : nullptr;
}

bool shared(const struct stat& info) {
    return S_ISDIR(info.st_mode) && (info.st_mode & 020) != 0;
}

// What the run learnt of the directory at path: whether a file made in it
// keeps what the system gives it (plain).
void learn(const char* path, bool plain) {
    if (!copyText(run.last.path, limits::pathSize, path)) run.last.path[0] = '\0';
    run.last.plain = plain;
}

// Gives the directory just made at path the outbound's group and bits
// where the outbound is shared; false where the directory is left as
// made. The outbound itself, and a directory made in the outbound that
// this run made, come out as sharing would leave them (the same umask,
// the same group from the same rules): nothing needs asking. Should the
// outbound be swapped meanwhile, what is made in it keeps what the umask
// gives: no group gets a right that no look showed.
bool shareLikeOutbound(const char* path) {
    if (sameText(path, run.outboundBase)) {
        run.outboundMade = true;
        return false;
    }
    if (run.outboundMade && directlyIn(path, run.outboundBase)) return false;
    const struct stat* info = outboundInfo();
    if (!info || !shared(*info)) return false;
    int fd = openAboveStandard(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW, 0);
    if (fd < 0) return true;
    fchown(fd, (uid_t)-1, info->st_gid);   // first: a change of group may clear set-group-ID
    fchmod(fd, info->st_mode & 02777);
    close(fd);
    return true;
}

// A flow file made in a shared directory is given the directory's group,
// where the directory does not pass it on itself (set-group-ID), and the
// directory's read and write bits: binkd opens a flow file for update
// (it marks the lines it has sent), and the umask's 0644 would keep
// every other user of the group out.
//
// The directory is looked at after the file is made, unless the run knows
// already that it is plain (found not shared, or made and left as made:
// run.last). Should it have been swapped for a shared one since, the file
// keeps the umask's bits and the run's group: the mailer may then not
// mark its lines, but no one gets a right to the file that its directory
// did not give; what is shared is always taken from a look after the make.
void shareLikeDirectory(int fd, const char* path) {
    if (run.last.plain && directlyIn(path, run.last.path)) return;
    char directory[limits::pathSize];
    copyDirectoryOf(path, directory);
    struct stat info;
    if (stat(directory, &info) != 0 || !shared(info)) return;
    if (!(info.st_mode & S_ISGID) && info.st_gid != run.actingGroup) fchown(fd, (uid_t)-1, info.st_gid);
    fchmod(fd, info.st_mode & 0666);
}

// Root becomes actor, the owner of the outbound: its groups, its group
// and its user. Out of line: its look at the system's files needs some
// kilobytes of stack, which no other run touches.
[[gnu::noinline]] void becomeOwner(Actor actor) {
    Lookup lookup;
    if (actor.person) actor.person = lookUpUser(actor, lookup);
    if (!actor.person && actor.group == 0) actor.group = nobodyGroup;
    int count = groupList(actor, lookup);
    // Groups first: once the user is no longer root, they cannot be set.
    if (setgroups((size_t)count, lookup.groups) != 0 ||
        setresgid(actor.group, actor.group, actor.group) != 0 ||
        setresuid(actor.user, actor.user, actor.user) != 0) {
        run.refusal = errno;
        return;
    }
    run.actingGroup = actor.group;
}

// Root acts for the owner of the outbound at base (outboundActor); an
// outbound of root's own needs no change. Out of line: a run as a user
// touches none of its stack, and a run in root's own outbound none of
// becomeOwner's.
[[gnu::noinline]] void actForOwner(const char* base) {
    Actor actor = outboundActor(base);
    if (actor.user != 0) becomeOwner(actor);
}

}  // namespace

void enterOutbound(const char* base) {
    copyText(run.outboundBase, limits::pathSize, base);   // a configured base fits
    run.outboundKnown = Run::notAsked;
    run.actingGroup = getegid();
    if (geteuid() == 0) actForOwner(base);
}

void sysWriteConsole(Console kind, const char* text, int length) {
    // The report on standard output, the words of a failure on standard
    // error, as Unix tools write them: cron's >/dev/null then mails only
    // failures, and 2>&1 keeps both in the order written. A text is at most
    // limits::consoleTextSize bytes, less than the PIPE_BUF (at least 512)
    // a pipe writes whole: two runs' texts never interleave.
    writeAll(kind == Console::failure ? standardError : standardOutput, text, length);
}

[[noreturn]] void sysExit(QInt code) {
    if (code != 0) tellFailures();
    _exit((int)code);
}

bool entryExists(const char* path, bool matchDirectories) {
    // Unix has no hidden or system attribute. stat follows symlinks: a
    // link to the outbound counts as the outbound. A device, FIFO or socket
    // is neither an ordinary file nor a directory.
    struct stat info;
    if (refused(path) || stat(path, &info) != 0) return false;
    if (matchDirectories && S_ISDIR(info.st_mode)) learn(path, !shared(info));
    bool found = S_ISREG(info.st_mode) || (matchDirectories && S_ISDIR(info.st_mode));
    if (found) noteSuccess();
    return found;
}

bool makeDirectory(const char* path) {
    if (refused(path)) return false;
    // The umask takes off what the sysop does not want.
    if (mkdir(path, 0777) != 0) {
        noteFailure(path);
        return false;
    }
    noteSuccess();
    learn(path, !shareLikeOutbound(path));
    return true;
}

bool sysCreateNew(const char* path, SysFile* file) {
    if (refused(path)) return false;
    // O_EXCL: fails on any entry of that name, also on a symlink, which is
    // never followed: nothing outside the outbound is ever made or cut.
    int fd = openAboveStandard(path, O_WRONLY | O_CREAT | O_EXCL, 0666);
    if (fd < 0) {
        if (errno == EEXIST) errno = nameTaken;
        noteFailure(path);
        return false;
    }
    noteSuccess();
    shareLikeDirectory(fd, path);
    *file = (SysFile)fd;
    return true;
}

bool sysOpenRead(const char* path, SysFile* file) {
    // Only an ordinary file is a configuration. O_NONBLOCK: opening a FIFO
    // of that name must not wait for a writer that never comes; O_NOCTTY:
    // a terminal of that name never becomes cron's job's terminal.
    int fd = openAboveStandard(path, O_RDONLY | O_NONBLOCK, 0);
    if (fd < 0) {
        noteFailure(path);
        return false;
    }
    struct stat info;
    bool known = fstat(fd, &info) == 0;
    if (!known || !S_ISREG(info.st_mode)) {
        if (known) errno = S_ISDIR(info.st_mode) ? EISDIR : notRegular;
        noteFailure(path);
        close(fd);
        return false;
    }
    noteSuccess();
    run.sizedFile = info.st_size > 0 ? fd : 0;
    run.unread = info.st_size;
    *file = (SysFile)fd;
    return true;
}

int sysRead(SysFile file, char* buffer, int size) {
    bool sized = (int)file == run.sizedFile;
    if (sized && run.unread <= 0) return 0;
    ssize_t got = read((int)file, buffer, (size_t)size);
    if (sized && got > 0) run.unread -= got;
    return got < 0 ? -1 : (int)got;
}

void sysClose(SysFile file) {
    if ((int)file == run.sizedFile) run.sizedFile = 0;
    close((int)file);
}
