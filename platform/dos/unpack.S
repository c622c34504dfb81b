# The front of a packed QUORLIX.COM: it unpacks the image that follows it
# to offset 100h, where DOS would have loaded the image itself, and jumps
# there. tools/pack.py appends the packed image and fills in the header.
#
# The packed stream is items, each opened by one or two flag bits:
#
#   1    a literal: the byte that follows is copied
#   01   a near match: the byte that follows holds the distance back minus 1
#        in its low 7 bits and the length minus 2 in its top bit
#   00   a far match: the little-endian word that follows holds the
#        distance back minus 1 in its low 12 bits and the length minus 3 in
#        its high 4
#
# The flag bits come eight to a byte, the top bit first; a flag byte lies in
# the stream just where the first of its bits is wanted, ahead of that
# item's bytes. The stream ends after the last item's bytes.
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
        movb    $0x80, %dl              # no flag bits left: only the marker
item:
        cmpw    %bp, %si
        jae     done
        call    flag
        jnc     match
        movsb
        jmp     item
match:
        call    flag
        jnc     far
        lodsb                           # near: length - 2 in the top bit
        movw    $2, %cx
        shlb    $1, %al
        adcw    $0, %cx
        shrb    $1, %al
        xorb    %ah, %ah
        jmp     copy
far:
        lodsw
        movw    %ax, %cx
        shrw    $12, %cx
        addw    $3, %cx
        andw    $0x0fff, %ax
copy:
        incw    %ax
        pushw   %si
        movw    %di, %si
        subw    %ax, %si
        rep movsb                       # forward, so overlapping runs repeat
        popw    %si
        jmp     item
# The next flag bit into CF. DL holds the bits left, top first, above a
# marker bit; when only the marker is left, the next byte of the stream is
# the next eight bits, and the marker goes in below them. Uses AL.
flag:
        addb    %dl, %dl
        jnz     1f
        lodsb
        adcb    %al, %al
        movb    %al, %dl
1:      ret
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
