/* One layout for .COM and .EXE: the program's segment is the PSP's (CS = DS = ES = SS), the code
   starts at offset 0100h, right after the PSP. An .EXE is the same image behind a 32-byte MZ
   header whose CS and SS are -10h relative to the load segment, i.e. the PSP's segment; a .COM
   is the image alone (the header section left out).

   The code, everything it addresses directly (GCC gives scalars 16-bit addresses) and the
   stacks lie in the first 64 KiB ("near"). Large arrays, reached through registers with 32-bit
   addresses, may lie above ("far"): dos_far_*.ld, written between the two passes of the link
   (DosFarSections.cmake), name those that have to move there for the rest to fit. */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(_start)
EXTERN(_start)

DOS_STACK_BYTES = DEFINED(DOS_STACK_BYTES) ? DOS_STACK_BYTES : 0x2000;
DOS_STUB_STACK_BYTES = 0x1000;

MEMORY
{
  header (r) : ORIGIN = 0xE0, LENGTH = 0x20
  near (rwx) : ORIGIN = 0x100, LENGTH = 0xFEF0
  far (rw) : ORIGIN = 0x10000, LENGTH = 0x90000
}

SECTIONS
{
  .mzheader :
  {
    SHORT(0x5A4D)
    SHORT((__image_end - 0xE0) % 512)
    SHORT((__image_end - 0xE0 + 511) / 512)
    SHORT(0)                                          /* relocations */
    SHORT(2)                                          /* header paragraphs */
    SHORT((__memory_end - __image_end + 15) / 16)     /* least memory beyond the image */
    SHORT(0xFFFF)                                     /* all the memory there is */
    SHORT(0xFFF0)                                     /* SS: the PSP's segment */
    SHORT(__stack_top)
    SHORT(0)
    SHORT(_start)                                     /* IP */
    SHORT(0xFFF0)                                     /* CS: the PSP's segment */
    SHORT(0x1C)
    SHORT(0)
    LONG(0)
  } > header

  /* First in the script, so that the input sections named there go nowhere else. */
  .far_rodata : { INCLUDE dos_far_rodata.ld } > far
  .far_data : { INCLUDE dos_far_data.ld } > far
  __far_image_end = .;
  .far_bss (NOLOAD) : ALIGN(16)
  {
    __far_bss_start = .;
    INCLUDE dos_far_bss.ld
    . = ALIGN(16);
    __far_bss_end = .;
  } > far

  .text :
  {
    KEEP(*(.text.dos_start))
    *(.text .text.*)
  } > near
  .rodata : { *(.rodata .rodata.*) } > near
  .init_array :
  {
    __init_array_start = .;
    KEEP(*(SORT_BY_INIT_PRIORITY(.init_array.*)))
    KEEP(*(.init_array))
    __init_array_end = .;
  } > near
  .data : { *(.data .data.*) } > near
  __near_image_end = .;

  .bss (NOLOAD) : ALIGN(16)
  {
    __bss_start = .;
    *(.bss .bss.*)
    *(COMMON)
    . = ALIGN(16);
    __bss_end = .;
  } > near
  .stack (NOLOAD) : ALIGN(16)
  {
    . += DOS_STUB_STACK_BYTES;
    __stub_stack_top = .;
    . += DOS_STACK_BYTES;
    __stack_top = .;
  } > near

  __image_end = SIZEOF(.far_rodata) + SIZEOF(.far_data) > 0 ? __far_image_end : __near_image_end;
  __memory_end = ALIGN(SIZEOF(.far_bss) + SIZEOF(.far_rodata) + SIZEOF(.far_data) > 0 ? __far_bss_end : __stack_top, 16);

  /DISCARD/ : { *(.comment) *(.note*) *(.eh_frame*) *(.gnu.hash) *(.dynsym) *(.dynstr) }
}
