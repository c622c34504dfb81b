# The front of a packed QUORLIX.COM: it unpacks the image that follows it
# to offset 100h, where DOS would have loaded the image itself, and jumps
# there. tools/pack.py appends the packed image and fills in the header.
#
# The packed stream is groups of one flag byte and eight items, the flag's
# low bit first: a set bit is a literal byte, a clear bit a match word whose
# low 12 bits are the distance back minus 1 and whose high 4 bits are the
# length minus 3. A group may end early with the stream.
#
# While unpacking, the output grows over the stub and the packed stream, so
# both are first copied up to offset `high`, past the end of the unpacked
# image, and run from there; the copy is then overwritten by .bss.
# startup.S reads no register but the segment registers and SP, so that
# nothing of the stub's register use reaches the program.

        .code16
        .text
        .globl  _start
_start:
        # The program proper is code that needs an 80386, and so is this
        # stub below the check (shifts by a count). On an 8086 or 286 it
        # would hang the machine: first the classic FLAGS test, in 8086
        # instructions only. Bits 12-15 of FLAGS cannot be cleared on an
        # 8086/8088 and cannot be set in real mode on a 286.
        pushf
        popw    %ax
        movw    %ax, %cx                # FLAGS as DOS left them
        andw    $0x0fff, %ax
        pushw   %ax
        popf
        pushf
        popw    %ax
        andw    $0xf000, %ax
        cmpw    $0xf000, %ax
        je      old                     # 8086 or 8088
        movw    %cx, %ax
        orw     $0xf000, %ax
        pushw   %ax
        popf
        pushf
        popw    %ax
        pushw   %cx
        popf                            # FLAGS back as they were
        testw   $0xf000, %ax
        jnz     unpack                  # 80386 or later
old:
        movw    $tooOld, %dx
        movb    $0x09, %ah
        int     $0x21
        movw    $0x4cff, %ax
        int     $0x21
unpack:
        cld
        movw    $0x100, %si
        movw    header + 2, %bx         # high
        movw    %bx, %di
        movw    header, %cx             # bytes in the file
        movw    %cx, %bp
        addw    %bx, %bp                # end of the copied stream
        rep movsb
        leaw    decode - _start(%bx), %ax
        jmp     *%ax
decode:
        leaw    stream - _start(%bx), %si
        movw    $0x100, %di
group:
        cmpw    %bp, %si
        jae     done
        lodsb
        movb    %al, %dl
        movb    $8, %dh
item:
        shrb    $1, %dl
        jnc     match
        movsb
        jmp     next
match:
        lodsw
        movw    %ax, %cx
        shrw    $12, %cx
        addw    $3, %cx
        andw    $0x0fff, %ax
        incw    %ax
        pushw   %si
        movw    %di, %si
        subw    %ax, %si
        rep movsb                       # forward, so overlapping runs repeat
        popw    %si
next:
        cmpw    %bp, %si
        jae     done
        decb    %dh
        jnz     item
        jmp     group
done:
        movw    $0x100, %ax
        jmp     *%ax

tooOld:
        .ascii  "Quorlix needs an 80386 or later processor.\r\n$"

# Filled in by pack.py: the file's length and `high`.
header:
        .word   0, 0
stream:

        .section .note.GNU-stack, "", @progbits
