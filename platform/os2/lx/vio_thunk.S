/* The 16-bit call of VioWrtTTY (VIOCALLS entry 19) from 32-bit flat code.

   unsigned lxVioWrtTTY16(ULONG text1616, ULONG length, ULONG handle,
                          ULONG stack1616)      -- 32-bit system convention

   A 16-bit entry point runs on a 16-bit stack, takes its arguments in the
   Pascal order (pushed left to right, popped by the callee) and returns by a
   16-bit far return, which must land in 16-bit code: so the far call is made
   from the small 16-bit object below, which then goes back to flat code by a
   32-bit far return. The caller converts the text pointer and the top of the
   16-bit stack to their 16:16 form (tiled.h); no selector is computed here. */

    .text
    .globl lxVioWrtTTY16
lxVioWrtTTY16:
    pushl %ebp
    movl %esp, %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    /* 16-bit code may load any selector; FS holds the thread's exception
       chain in flat code, DS, ES and GS the flat data selector. */
    pushl %ds
    pushl %es
    pushl %fs
    pushl %gs
    movl %esp, %edi             /* flat stack pointer and selector, for the way back */
    xorl %esi, %esi
    movw %ss, %si
    movl 20(%ebp), %eax         /* 16-bit stack top, selector:offset */
    movzwl %ax, %ecx
    shrl $16, %eax
    movl 8(%ebp), %ebx          /* text, 16:16 */
    movl 12(%ebp), %edx         /* length */
    movl 16(%ebp), %ebp         /* video handle; the frame is back from the flat stack */
    movw %ax, %ss
    movl %ecx, %esp             /* SS load holds interrupts for this one instruction */
    pushl %esi                  /* flat SS:ESP, taken back by lss below */
    pushl %edi
    pushl %cs                   /* 16:32 return into flat code for the lretl of the 16-bit part */
    pushl $lxVioReturn
    pushl %ebx                  /* PCH: offset at the lower address, selector above it */
    pushw %dx                   /* USHORT cb */
    pushw %bp                   /* HVIO */
    pushl lxVio16Entry          /* 16:16 of the 16-bit part, written by the loader */
    lretw
lxVioReturn:
    movzwl %sp, %esp            /* 16-bit code may leave the high half of ESP undefined */
    lss (%esp), %esp
    popl %gs
    popl %fs
    popl %es
    popl %ds
    movzwl %ax, %eax            /* the 16-bit return code */
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    ret

    .section .rodata
    .balign 4
/* A 16:16 pointer: two 16-bit relocations against one symbol, offset then
   selector, which elf2lx makes one 16:16 fixup. */
lxVio16Entry:
    .word lxVio16
    .word lxVio16

    .section .text16, "ax", @progbits
    .code16
lxVio16:
    lcall $VIOCALLS.19, $VIOCALLS.19   /* 16:16 import fixup; the callee pops its 8 bytes */
    lretl
    .code32

    .section .note.GNU-stack, "", @progbits
