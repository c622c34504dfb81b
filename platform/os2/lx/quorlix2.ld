/* QUORLIX2.EXE before conversion: an i386 ELF linked with its relocations
   kept (ld -q), which tools/elf2lx turns into an LX executable. Each PT_LOAD
   segment becomes one LX object:
     code    32-bit code and read-only data, at 10000h where OS/2 loads programs
     data    initialised data and .bss, on the next 64 KB boundary as OS/2
             places objects
     code16  the 16-bit half of the VioWrtTTY thunk, linked at 0 so that its
             addresses are its 16-bit offsets (elf2lx gives it the next base)
   Imports stay undefined symbols named MODULE.ORDINAL; elf2lx makes them LX
   imports and refuses any other undefined symbol. */
OUTPUT_FORMAT(elf32-i386)
OUTPUT_ARCH(i386)
ENTRY(lxEntry)

PHDRS
{
    code PT_LOAD FLAGS(5);
    data PT_LOAD FLAGS(6);
    code16 PT_LOAD FLAGS(5);
}

SECTIONS
{
    .text 0x10000 : {
        KEEP(*(.text.lxentry))
        *(.text .text.*)
        *(.rodata .rodata.*)
    } :code
    .text16 0 : { KEEP(*(.text16 .text16.*)) } :code16
    . = ALIGN(ADDR(.text) + SIZEOF(.text), 0x10000);
    .data : { *(.data .data.*) } :data
    .bss : { *(.bss .bss.*) *(COMMON) } :data
    /* Nothing runs constructors here: a static object needing one would
       silently start unconstructed, so the link refuses it. */
    .init_array : { *(.init_array .init_array.* .ctors .ctors.*) } :data
    ASSERT(SIZEOF(.init_array) == 0, "static constructors are not supported")
    /DISCARD/ : { *(.eh_frame*) *(.comment) *(.note*) }
}
