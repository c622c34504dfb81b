/* A 16-bit stand-in for VIOCALLS entry 19 (VioWrtTTY), for lx_run: copied
   into a 16-bit code segment and reached through the program's 16:16 import
   fixup. It appends the text to the capture segment (its selector in the
   first word of this code, patched by lx_run):
     word 0: bytes captured, word 2: every video handle ORed, then the bytes.
   Pascal convention: the callee pops its 8 bytes of arguments. */
    .text
    .globl fakeVio16Start, fakeVio16End
    .code16
fakeVio16Start:
    jmp 1f
captureSelector:
    .word 0
1:  pushw %bp
    movw %sp, %bp
    pushw %ds
    pushw %es
    pushw %si
    pushw %di
    pushw %cx
    movw %cs:captureSelector - fakeVio16Start, %ax
    movw %ax, %es
    movw 6(%bp), %ax            /* HVIO */
    orw %ax, %es:2
    movw 8(%bp), %cx            /* USHORT cb */
    ldsw 10(%bp), %si           /* PCH, 16:16 */
    movw %es:0, %di
    addw %cx, %es:0
    addw $4, %di
    cld
    rep movsb
    popw %cx
    popw %di
    popw %si
    popw %es
    popw %ds
    popw %bp
    xorw %ax, %ax
    lretw $8
fakeVio16End:
    .code32

    .section .note.GNU-stack, "", @progbits
