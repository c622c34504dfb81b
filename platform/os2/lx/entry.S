/* Where OS/2 starts QUORLIX2.EXE (the LX header's EIP). The loader calls the
   entry with, on the stack above the return address: the module handle, a
   zero, the environment and the command line (program name, NUL, argument
   text, NUL, NUL). os2Start never returns: it ends through DosExit. */
    .section .text.lxentry, "ax", @progbits
    .globl lxEntry
lxEntry:
    cld
    pushl 16(%esp)              /* the command line */
    call os2Start
    hlt                         /* not reached */

    .section .note.GNU-stack, "", @progbits
