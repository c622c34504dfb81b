// The part of the OS/2 API the back-end calls, under OS/2's own names and
// types, declared from the Control Program and Vio references: the calls,
// the records they fill, and the values the back-end passes or tests. The
// other values of those calls, which only the stand-in gives out, are in
// standin/os2_constants.h.
//
// No system header is read: the same file is compiled freestanding with
// -m32 for QUORLIX2.EXE, and with the host compiler for quorlix2. Widths
// are therefore spelt with the compiler's own types, so a ULONG stays 32
// bits on a 64-bit host too.
//
// How the calls are bound is decided here and nowhere else:
//   OS2API    the 32-bit DOSCALLS entries. OS/2's _System convention is
//             cdecl (arguments on the stack right to left, the caller
//             pops them, the result in EAX); a build that needs it spelt
//             out defines OS2API before including this header.
//   OS2API16  VioWrtTTY. On OS/2 it is a 16-bit entry of VIOCALLS, reached
//             through a thunk of the LX build; the back-end only sees the
//             32-bit prototype below.
// Both are empty unless a build defines them.
#ifndef QUORLIX_PLATFORM_OS2_OS2_H
#define QUORLIX_PLATFORM_OS2_OS2_H

#ifndef OS2API
#define OS2API
#endif
#ifndef OS2API16
#define OS2API16
#endif

typedef __UINT32_TYPE__ ULONG;
typedef __UINT16_TYPE__ USHORT;
typedef unsigned char UCHAR;
typedef char CHAR;
typedef void VOID;
typedef void* PVOID;
typedef ULONG* PULONG;
typedef ULONG APIRET;            // a DOSCALLS return code; 0 is success
typedef USHORT APIRET16;         // a VIOCALLS return code
typedef unsigned char* PSZ;      // a NUL-terminated name
typedef const unsigned char* PCSZ;
typedef CHAR* PCH;               // bytes with a count, not terminated
typedef CHAR* PCHAR;

typedef ULONG HFILE;             // file handle
typedef HFILE* PHFILE;
typedef ULONG HDIR;              // search handle
typedef HDIR* PHDIR;
typedef USHORT HVIO;             // video handle; 0 is the screen of the session
typedef ULONG HMODULE;           // a loaded module: the program or a DLL

// Extended attributes are never passed; only the null pointer is.
struct EAOP2;
typedef EAOP2* PEAOP2;

// Date and time of a directory entry, packed as FAT keeps them.
struct FDATE {
    USHORT day : 5;
    USHORT month : 4;
    USHORT year : 7;             // years since 1980
};
struct FTIME {
    USHORT twosecs : 5;
    USHORT minutes : 6;
    USHORT hours : 5;
};

const int CCHMAXPATH = 260;      // a full name, NUL included
const int CCHMAXPATHCOMP = 256;  // one component, NUL included

// One entry as DosFindFirst returns it at level FIL_STANDARD. OS/2 packs
// its records on 2-byte boundaries, which makes this 286 bytes: 29 bytes
// of fixed fields, the name, and one byte of tail padding.
struct __attribute__((packed, aligned(2))) FILEFINDBUF3 {
    ULONG oNextEntryOffset;      // 0 for the last entry in the buffer
    FDATE fdateCreation;
    FTIME ftimeCreation;
    FDATE fdateLastAccess;
    FTIME ftimeLastAccess;
    FDATE fdateLastWrite;
    FTIME ftimeLastWrite;
    ULONG cbFile;
    ULONG cbFileAlloc;
    ULONG attrFile;
    UCHAR cchName;
    CHAR achName[CCHMAXPATHCOMP];
};
static_assert(sizeof(FILEFINDBUF3) == 286, "FILEFINDBUF3 is 286 bytes on OS/2");

// File attributes, in searches, DosOpen and FILEFINDBUF3.
const ULONG FILE_NORMAL = 0x0000;
const ULONG FILE_HIDDEN = 0x0002;
const ULONG FILE_SYSTEM = 0x0004;
const ULONG FILE_DIRECTORY = 0x0010;

// What DosGetInfoBlocks hands out: the records OS/2 keeps for the calling
// thread and its process. Only pib_hmte is read here.
struct TIB2 {
    ULONG tib2_ultid;            // thread id
    ULONG tib2_ulpri;            // priority
    ULONG tib2_version;
    USHORT tib2_usMCCount;
    USHORT tib2_fMCForceFlag;
};
struct TIB {
    PVOID tib_pexchain;          // head of the exception handler chain
    PVOID tib_pstack;            // base of the thread's stack
    PVOID tib_pstacklimit;       // end of the thread's stack
    TIB2* tib_ptib2;
    ULONG tib_version;
    ULONG tib_ordinal;
};
struct PIB {
    ULONG pib_ulpid;             // process id
    ULONG pib_ulppid;            // parent's process id
    HMODULE pib_hmte;            // the module of the program's own .EXE
    PCHAR pib_pchcmd;            // the command-line block
    PCHAR pib_pchenv;            // the environment
    ULONG pib_flstatus;
    ULONG pib_ultype;            // kind of session: full-screen, window, ...
};
typedef TIB* PTIB;
typedef PIB* PPIB;

const HDIR HDIR_CREATE = (HDIR)-1;   // ask DosFindFirst for a new handle
const ULONG FIL_STANDARD = 1;

// DosOpen open flags: what to do when the file exists (low nibble) and
// when it does not (high nibble).
const ULONG OPEN_ACTION_FAIL_IF_EXISTS = 0x0000;
const ULONG OPEN_ACTION_OPEN_IF_EXISTS = 0x0001;
const ULONG OPEN_ACTION_FAIL_IF_NEW = 0x0000;
const ULONG OPEN_ACTION_CREATE_IF_NEW = 0x0010;

// DosOpen open mode: access (bits 0-2) and sharing (bits 4-6).
const ULONG OPEN_ACCESS_READONLY = 0x0000;
const ULONG OPEN_ACCESS_WRITEONLY = 0x0001;
const ULONG OPEN_SHARE_DENYNONE = 0x0040;

// DosExit actions.
const ULONG EXIT_PROCESS = 1;

// Return codes the back-end tests for.
const APIRET NO_ERROR = 0;
const APIRET ERROR_BAD_LENGTH = 24;
const APIRET ERROR_EAS_DIDNT_FIT = 275;

extern "C" {

APIRET OS2API DosFindFirst(PCSZ pszFileSpec, PHDIR phdir, ULONG flAttribute,
                           PVOID pfindbuf, ULONG cbBuf, PULONG pcFileNames,
                           ULONG ulInfoLevel);
APIRET OS2API DosFindClose(HDIR hDir);
APIRET OS2API DosCreateDir(PCSZ pszDirName, PEAOP2 peaop2);
APIRET OS2API DosOpen(PCSZ pszFileName, PHFILE pHf, PULONG pulAction,
                      ULONG cbFile, ULONG ulAttribute, ULONG fsOpenFlags,
                      ULONG fsOpenMode, PEAOP2 peaop2);
APIRET OS2API DosRead(HFILE hFile, PVOID pBuffer, ULONG cbRead, PULONG pcbActual);
APIRET OS2API DosClose(HFILE hFile);
APIRET OS2API DosGetInfoBlocks(PTIB* pptib, PPIB* pppib);
// The fully qualified name of a module's file, NUL-terminated, into a
// buffer of cbName bytes; ERROR_BAD_LENGTH when it does not fit.
APIRET OS2API DosQueryModuleName(HMODULE hmod, ULONG cbName, PCHAR pch);
// With one thread in the process, neither action returns.
[[noreturn]] VOID OS2API DosExit(ULONG action, ULONG result);

APIRET16 OS2API16 VioWrtTTY(PCH pch, USHORT cb, HVIO hvio);

}

#endif
