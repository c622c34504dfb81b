/* The data of the Linux programs: the link's own layout, with the large
   arrays moved behind everything else: the read buffer and the domain
   table, of which a run touches the first bytes, and the start-up's two
   names, which a run started by its file's own name never touches. With
   all of the small data, those first bytes lie on two pages (the small
   data and the start of the buffer, where a short configuration is read;
   the table's start), and each page a run touches is a fault to the
   kernel. Compiled as one unit (-flto), the program's data come in no set
   order, so the arrays are found by their names. Should a name not match,
   the program is the same, only its data lie in the link's own order. */
SECTIONS
{
  .bss.large (NOLOAD) : {
    *(.bss.*readBuffer* .bss.*quorlixMain*table*)
    *(.bss.*programFile* .bss.*linkTarget*)
  }
}
INSERT AFTER .bss;
