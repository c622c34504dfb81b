/* The sections of QUORLIXW.EXE, for ld's PE linker: code and constants in
   one section, then the zero-filled data and the imports. With three
   sections the PE headers and our DOS stub fit in the file's first 512
   bytes, and the constants share the code's last 512-byte block: the file
   is a kilobyte shorter than with ld's own layout of four sections. The
   code section is readable as well as executable, which is all the
   constants need; the imports stay writable, as the loader fills them in.

   The imports are laid out as the PE format has them, from the pieces
   dlltool's import library holds, section by section, each in the order
   of the names of the library's members (one for each function), so that
   the entries of every table line up: the directory (.idata$2), its
   closing entry of zeros, the lookup table (.idata$4), the address table
   the loader fills (.idata$5, also the IAT directory), the hints and
   names (.idata$6) and the DLL's name (.idata$7). */
SECTIONS
{
  .text __image_base__ + __section_alignment__ : {
    *(.text) *(SORT(.text$*)) *(.text.*)
    *(.rdata) *(SORT(.rdata$*)) *(.rodata) *(.rodata.*)
  }
  /* Data with contents: the program has none, and ld leaves out an
     empty section. */
  .data BLOCK(__section_alignment__) : {
    *(.data) *(.data.*)
  }
  .bss BLOCK(__section_alignment__) : {
    *(.bss) *(.bss.*) *(COMMON)
  }
  .idata BLOCK(__section_alignment__) : {
    KEEP(SORT(*)(.idata$2))
    KEEP(SORT(*)(.idata$3))
    LONG(0); LONG(0); LONG(0); LONG(0); LONG(0);
    KEEP(SORT(*)(.idata$4))
    __IAT_start__ = .;
    KEEP(SORT(*)(.idata$5))
    __IAT_end__ = .;
    KEEP(SORT(*)(.idata$6))
    KEEP(SORT(*)(.idata$7))
  }
  /* No unwind tables, no debugging data (the link strips it). */
  /DISCARD/ : {
    *(.eh_frame) *(.comment) *(.note*) *(.debug*) *(.gnu.lto_*)
  }
}
