# The front of a packed QUORLIX.COM: it unpacks the image that follows it
# to offset 100h, where DOS would have loaded the image itself, and jumps
# there. tools/pack.py appends the packed image and fills in the header.
#
# The packed stream is bits and bytes. A number of 1 or more is an Elias
# gamma code, interlaced: for each bit below its top one, from the highest,
# a 0 and then that bit; a 1 ends it. The stream opens with literals:
#
#   literals     n, then the n bytes to copy
#   last match   n: n bytes from the distance of the last new match
#   new match    h, a byte b, then n: length n + 1 from distance
#                (h - 1) * 256 + b + 1; h = 257 ends the stream
#
# After literals a bit says what comes next, 0 a last match, 1 a new match;
# after a match, 0 literals, 1 a new match. The bits come eight to a byte,
# the top bit first; such a byte lies in the stream just where the first of
# its bits is wanted.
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
        rep movsb
        leaw    decode - _start(%bx), %ax
        jmp     *%ax
decode:
        leaw    stream - _start(%bx), %si
        movw    $0x100, %di
        movb    $0x80, %dl              # no flag bits left: only the marker
literals:
        call    gamma
        rep movsb
        call    flag
        jc      new
        call    gamma                   # a match at the last distance, in BP
copy:
        pushw   %si
        movw    %di, %si
        subw    %bp, %si
        rep movsb                       # forward, so overlapping runs repeat
        popw    %si
        call    flag
        jnc     literals
new:
        call    gamma
        decw    %cx                     # the distance's high byte
        testb   %ch, %ch
        jnz     done                    # 257: the end
        movb    %cl, %ah
        lodsb
        incw    %ax
        xchgw   %ax, %bp
        call    gamma
        incw    %cx
        jmp     copy
# The next gamma code into CX. Uses AL.
gamma:
        movw    $1, %cx
1:      call    flag
        jc      2f
        call    flag
        adcw    %cx, %cx
        jmp     1b
# The next flag bit into CF. DL holds the bits left, top first, above a
# marker bit; when only the marker is left, the next byte of the stream is
# the next eight bits, and the marker goes in below them. Uses AL.
flag:
        addb    %dl, %dl
        jnz     2f
        lodsb
        adcb    %al, %al
        movb    %al, %dl
2:      ret
done:
        pushw   $0x100
        ret

tooOld:
        .ascii  "Quorlix needs an 80386 or later processor.\r\n$"

# Filled in by pack.py: the file's length and `high`.
header:
        .word   0, 0
stream:

        .section .note.GNU-stack, "", @progbits
