/* The data of the Linux programs: the link's own layout, with the large
   arrays moved behind everything else, in this order: the domain table
   and the read buffer, of which a run touches the first bytes, then the
   start-up's two names, which a run started by its file's own name never
   touches. Each page a run touches is a fault to the kernel: right behind
   the small data, the table's start lies on the small data's page; the
   start of the buffer, where a short configuration is read, takes one
   more. Compiled as one unit (-flto), the program's data come in no set
   order, so the arrays are found by their names, each in a line of its
   own (in one line they come in the link's order, which changes with the
   code). Should a name not match, the program is the same, only its data
   lie in the link's own order. */
SECTIONS
{
  .bss.large (NOLOAD) : {
    *(.bss.*quorlixMain*table*)
    *(.bss.*readBuffer*)
    *(.bss.*programFile* .bss.*linkTarget*)
  }
}
INSERT AFTER .bss;
