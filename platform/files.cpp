// The open-file list and the text-mode line reader, shared by every back-end.
#include "platform/platform.h"
#include "platform/system.h"

struct OpenFile {
    bool inUse;
    bool failed;            // a read error was seen: every later read fails
    SysFile system;
    int next;               // next unread byte in buffer
    int filled;             // bytes in buffer
    char buffer[128];
};

namespace {

// The run needs two at most (the configuration file, the poll file).
const int maxOpenFiles = 2;
OpenFile openFiles[maxOpenFiles];

FileHandle claim(SysFile system) {
    for (OpenFile& file : openFiles) {
        if (!file.inUse) {
            file.inUse = true;
            file.failed = false;
            file.system = system;
            file.next = file.filled = 0;
            return &file;
        }
    }
    sysClose(system);
    return nullptr;
}

// Next byte of the file: 0..255, -1 at the end of the file, -2 on an error.
int nextByte(OpenFile& file) {
    if (file.failed) return -2;
    if (file.next == file.filled) {
        int got = sysRead(file.system, file.buffer, (int)sizeof file.buffer);
        if (got < 0 || got > (int)sizeof file.buffer) {
            file.failed = true;
            return -2;
        }
        if (got == 0) return -1;
        file.next = 0;
        file.filled = got;
    }
    return (unsigned char)file.buffer[file.next++];
}

}  // namespace

[[noreturn]] void exitProgram(QInt code) {
    // Nothing is ever written through a buffer of ours, so closing is all
    // there is to write out; closeFile passes over an entry not in use.
    for (OpenFile& file : openFiles) closeFile(&file);
    sysExit(code);
}

FileHandle createOutputFile(const char* path) {
    SysFile system;
    if (!sysCreateNew(path, &system)) return nullptr;
    return claim(system);
}

FileHandle openTextFile(const char* path) {
    SysFile system;
    if (!sysOpenRead(path, &system)) return nullptr;
    return claim(system);
}

bool readTextLine(FileHandle file, char* buffer, QInt capacity) {
    if (!file || capacity < 1) return false;
    QInt stored = 0;
    while (stored < capacity - 1) {
        int c = nextByte(*file);
        if (c == '\r') c = nextByte(*file);   // the byte after a CR is taken unchecked
        if (c == -2) {
            buffer[stored] = '\0';
            return false;
        }
        if (c == -1 || c == 0x1A) break;      // Ctrl-Z: the end of this call, as the end of file
        buffer[stored++] = (char)c;
        if (c == '\n') break;
    }
    buffer[stored] = '\0';
    return stored > 0;
}

void closeFile(FileHandle file) {
    if (!file || !file->inUse) return;
    file->inUse = false;
    sysClose(file->system);
}
