# Entry of QUORLIX.COM. DOS loads the image at offset 100h of one segment,
# with CS = DS = ES = SS = the PSP and SP near the top of that segment.
# The compiled code is 16-bit code that addresses through 32-bit registers,
# so the upper half of ESP must be zero before the first C++ call.

        .code16gcc

        .section .text.start, "ax"
        .globl  _start
_start:
        cld
        # .bss is not in the file: DOS leaves whatever lay in memory there.
        movw    $__bss_start, %di
        movw    $__bss_end, %cx
        subw    %di, %cx
        xorb    %al, %al
        rep stosb
        movzwl  %sp, %esp
        calll   dosStart
        # dosStart ends the process; should it ever come back, end here.
        movw    $0x4cff, %ax
        int     $0x21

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
