// The texts of the DOS stubs in front of QUORLIX2.EXE and QUORLIXW.EXE,
// exactly as the user sees them: started under DOS, each writes its line
// and ends with STUB_EXIT_CODE. The build's tools write them into the files
// (tools/elf2lx, tools/mzstub); the programs' own texts are in
// core/messages.h.
#ifndef QUORLIX_TOOLS_MZSTUB_STUB_MESSAGES_H
#define QUORLIX_TOOLS_MZSTUB_STUB_MESSAGES_H

#define MSG_STUB_OS2 "QUORLIX2.EXE needs OS/2; under DOS use QUORLIX.COM.\r\n"
#define MSG_STUB_WIN32 "QUORLIXW.EXE needs Windows; under DOS use QUORLIX.COM.\r\n"

// Not 1, the code of a missing QUORLIX.CTL, which a batch file would take
// for the program's own answer.
#define STUB_EXIT_CODE 255

#endif
