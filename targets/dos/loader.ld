/* SPDX-License-Identifier: MIT */
/* LOADER.EXE's memory, as offsets in the one segment of CS = DS = ES = SS
   (the PSP's). The first 64 KB hold everything the code reaches by absolute
   address: code, small data, the small records, the stacks. The assets and
   the large records come after it and are reached through 32-bit offsets. */
OUTPUT_FORMAT(elf32-i386)
OUTPUT_ARCH(i386)
ENTRY(dosStart)

SECTIONS
{
    . = 0x100;
    .text : {
        KEEP(*(.text.dosstart))
        *(.text .text.*)
    }
    .rodata : { *(.rodata .rodata.*) }
    .data : {
        *(.data .data.*)
        . = ALIGN(4);
        __init_array_start = .;
        KEEP(*(SORT_BY_INIT_PRIORITY(.init_array.*)))
        KEEP(*(.init_array))
        __init_array_end = .;
    }
    . = ALIGN(16);
    __bss_start = .;
    .bss : { *(EXCLUDE_FILE(*assets.cpp.o) .bss EXCLUDE_FILE(*assets.cpp.o) .bss.* COMMON) }
    __low_bss_end = .;
    .stack (NOLOAD) : { *(.stack) }
    __low_end = .;
    ASSERT(__low_end <= 0x10000, "code, small data, records and stacks must fit in the first 64 KB")

    . = ALIGN(16);
    .assets : { KEEP(*(.assets)) }
    __load_end = .;
    . = ALIGN(16);
    __high_bss_start = .;
    .highbss (NOLOAD) : { *(.bss .bss.*) }
    __bss_end = .;
    __memory_end = ALIGN(16);
    ASSERT(__memory_end <= 0x90000, "LOADER.EXE needs more memory than DOS can give")

    /* What the EXE writer needs: not part of the program image. */
    .mzinfo 0x1000000 : {
        LONG(dosStart) LONG(__stack_top) LONG(__load_end) LONG(__memory_end)
        LONG((__mzrelocs_end - __mzrelocs_start) / 4)
        __mzrelocs_start = .;
        KEEP(*(.mzrelocs))
        __mzrelocs_end = .;
    }
    /DISCARD/ : { *(.comment) *(.note*) *(.eh_frame*) }
}
