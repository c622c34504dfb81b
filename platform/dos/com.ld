/* QUORLIX.COM: a flat image that DOS loads at offset 100h of one segment.
   .bss follows the image in memory but is not in the file; startup.S zeroes it. */
OUTPUT_FORMAT(binary)
OUTPUT_ARCH(i386)
ENTRY(_start)


SECTIONS
{
    . = 0x100;
    .text : {
        KEEP(*(.text.start))
        *(.text .text.*)
    }
    .rodata : { *(.rodata .rodata.*) }
    .data : { *(.data .data.*) }
    /* Nothing runs constructors here: a static object needing one would
       silently start unconstructed, so the link refuses it. */
    .init_array : { *(.init_array .init_array.* .ctors .ctors.*) }
    ASSERT(SIZEOF(.init_array) == 0, "static constructors are not supported")

    __bss_start = .;
    .bss (NOLOAD) : { *(.bss .bss.* COMMON) }
    __bss_end = .;
    /* The stack grows down from near FFFEh in the same 64 KB. */
    ASSERT(__bss_end <= 0xE000, "image and .bss leave too little stack")

    /DISCARD/ : { *(.eh_frame*) *(.comment) *(.note*) }
}
