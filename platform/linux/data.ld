/* The data of the Linux programs: the link's own layout, with the two large
   arrays, the read buffer and the domain table, moved behind everything
   else. A run touches the first bytes of each and all of the small data:
   laid out so, those are two pages (the small data and the start of the
   buffer, where a short configuration is read; the table's start), and
   each page a run touches is a fault to the kernel. Compiled as one unit
   (-flto), the program's data come in no set order, so the two are found
   by their names. Should a name not match, the program is the same, only
   its data lie in the link's own order. */
SECTIONS
{
  .bss.large (NOLOAD) : { *(.bss.*readBuffer* .bss.*quorlixMain*table*) }
}
INSERT AFTER .bss;
