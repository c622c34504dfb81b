# The startup of QUORLIX.COM, where DOS enters it: the argument text and the
# program file, handed to the start every port shares (platform/start.h).
#
# DOS loads the image at offset 100h of one segment, with CS = DS = ES = SS
# = the PSP and SP near the top of that segment. The compiled code is 16-bit
# code that addresses through 32-bit registers, so the upper half of ESP
# must be zero before the first C++ call. In QUORLIX.COM the unpacking stub
# (unpack.S) runs first and jumps here with its own values in the general
# registers: nothing here reads them.
#
# Before C++ runs, the two texts are copied into .bss: the command tail from
# the PSP and the program's path, which is the program's file and not the
# name as typed, from behind the environment.
#
# The PSP, at offset 0 of the program's one segment, as far as it is read:
#
#   002Ch    +----------------------+
#            | environment segment  |  word
#            +----------------------+
#            :                      :
#   0080h    +----------------------+
#            | n                    |  length of the tail, 0..127
#   0081h    +----------------------+
#            | tail                 |  n bytes as typed after the name:
#            |                      |  leading blanks, case, quotes and TABs
#            |                      |  kept; the shell has taken out the
#            |                      |  redirections
#   0081h+n  +----------------------+
#            | CR (0Dh)             |  not counted in n
#            +----------------------+
#
# The environment block, at offset 0 of its own segment (DOS 3.0 on):
#
#   0        +----------------------+
#            | "NAME=value" NUL     |  one ASCIZ string per variable
#            | ...                  |
#            | "NAME=value" NUL     |
#   e        +----------------------+
#            | NUL                  |  an empty string ends the variables
#   e+1      +----------------------+
#            | count word (1)       |  strings that follow
#   e+3      +----------------------+
#            | "C:\SUB\QUORLIX.COM" |  the program's full path, upper case
#            | NUL                  |
#            +----------------------+
#
# With no variables at all, e is 0, and DOSBox then writes a second NUL
# before the count word (a count's low byte is never 0).

        .code16gcc

        .set    pspEnvironment, 0x2c
        .set    pspTailLength, 0x80
        .set    pspTail, 0x81
        .set    setVector, 0x25         # int 21h: set interrupt vector
        .set    criticalError, 0x24     # the vector DOS calls on a disk error
        .set    pathCapacity, 256       # 255 characters and the NUL
        .set    tailCapacity, 128       # 127 characters and the NUL

        .section .bss
dosProgramPath: .space  pathCapacity
dosCommandTail: .space  tailCapacity

        .section .text.start, "ax"
        .globl  _start
_start:
        cld
        # A write-protected or empty floppy, a drive that is not ready or a
        # failing network drive makes DOS call interrupt 24h, whose default
        # handler asks "Abort, Retry, Ignore, Fail?" and waits for a key, and
        # nobody is at the keyboard. Ours answers Fail (DOS 3.0 on): the call
        # that met the error fails, and the run ends with its own message and
        # exit code. DOS restores the old vector from the PSP at the end.
        # (The processor check ran before, in the unpacking stub.)
        movw    $setVector << 8 | criticalError, %ax
        movw    $failDiskError, %dx     # DS is our segment
        int     $0x21
        # .bss is not in the file: DOS leaves whatever lay in memory there.
        # Zeroed, it also ends both texts below with their NUL.
        movw    $__bss_start, %di
        movw    $__bss_end, %cx
        subw    %di, %cx
        xorb    %al, %al
        rep stosb

        # The tail first: the PSP keeps it where DOS's default transfer area
        # lies, which a find-first would overwrite.
        movw    $pspTail, %si
        movw    $dosCommandTail, %di
        movb    pspTailLength, %cl      # CH is still 0
        andb    $0x7f, %cl
        rep movsb

        # The path: DS to the environment for the scan (ES stays ours). EDX
        # is the program file for the start; nothing below uses DX.
        movl    $dosProgramPath, %edx
        movw    pspEnvironment, %ax
        pushw   %ds
        movw    %ax, %ds
        xorw    %si, %si
        movw    $0x8000, %cx            # an environment holds 32 KB at most:
1:      lodsb                           # a broken one cannot send the scan
        testb   %al, %al                # round the segment for ever
        jz      3f                      # an empty string: no more variables
2:      lodsb
        testb   %al, %al
        loopnz  2b
        jcxz    4f
        jmp     1b
3:      cmpb    $0, (%si)               # the second NUL of an empty block
        jne     6f
        incw    %si
6:      lodsw                           # the count word
        movw    $dosProgramPath, %di
        movw    $pathCapacity - 1, %cx
5:      lodsb
        testb   %al, %al
        jz      4f
        stosb
        loop    5b
        # Longer than the buffer: cutting it could name another directory,
        # so the program file cannot be named.
        xorl    %edx, %edx
4:      popw    %ds

        movzwl  %sp, %esp
        # startRunFromText(the command tail, the program file or null), with
        # its arguments in EAX and EDX as the build passes them
        # (-mregparm=3). It ends the process; should it ever come back, end
        # here.
        movl    $dosCommandTail, %eax
        calll   startRunFromText
        movw    $0x4cff, %ax
        int     $0x21

# The interrupt 24h handler: AL = 3 is Fail. Every other register, and the
# flags through IRET, go back to DOS as they came.
failDiskError:
        movb    $3, %al
        iretw

# g++ may emit calls to these two for copies and clears of records. Each in
# its own section, so that the linker drops the one nothing calls. The build
# passes arguments in registers (-mregparm=3): EAX, EDX, ECX in that order;
# the result is in EAX; EBX, ESI, EDI and EBP are preserved.
        .section .text.memcpy, "ax"
        .globl  memcpy
memcpy:                         # EAX = target, EDX = source, ECX = count
        pushl   %esi
        pushl   %edi
        movl    %eax, %edi
        movl    %edx, %esi
        rep movsb
        popl    %edi
        popl    %esi
        retl

        .section .text.memset, "ax"
        .globl  memset
memset:                         # EAX = target, EDX = byte, ECX = count
        pushl   %edi
        movl    %eax, %edi
        xchgl   %eax, %edx      # the byte to AL, the target kept in EDX
        rep stosb
        movl    %edx, %eax
        popl    %edi
        retl

        .section .note.GNU-stack, "", @progbits
