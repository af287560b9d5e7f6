/* Linker script fragment of the component kit, added to the default script:
   the export table "jexport" among the read-only data, the import table
   "jimport" among the writable data (its slots are written at load), and the
   configuration block "config" after .bss, page-aligned, so that it is the
   last PT_LOAD and read-only. The section symbols ".text", ".got", ".jidata"
   and ".jedata" name the sections the kernel looks for; the post-link tool
   gives them their type and size. */
SECTIONS
{
  jexport : ALIGN(8) { KEEP(*(jexport)) }
}
INSERT AFTER .rodata;

SECTIONS
{
  jimport : ALIGN(8) { KEEP(*(jimport)) }
}
INSERT AFTER .data;

SECTIONS
{
  . = ALIGN(CONSTANT(MAXPAGESIZE));
  config : { KEEP(*(config)) }
  ".text" = ADDR(.text);
  ".got" = ADDR(.got);
  ".jidata" = ADDR(jimport);
  ".jedata" = ADDR(jexport);
}
INSERT AFTER .bss;
