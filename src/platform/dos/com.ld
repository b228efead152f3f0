/* KVELDAR.COM: code, data and stack in the first 64 KB of the program's segment (loaded
   at 100h after the PSP), the zero-filled buffers from 64 KB on, reached with 32-bit
   offsets in unreal mode. */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(_start)

SECTIONS
{
    . = 0x100;
    .text : { *(.startup) *(.text .text.*) }
    .rodata : { *(.rodata .rodata.*) }
    .data : { *(.data .data.*) *(.got) *(.got.plt) *(.igot .igot.*) }
    __image_end = .;

    . = 0x10000;
    .bss (NOLOAD) : {
        __bss_start = .;
        *(.bss .bss.*) *(COMMON)
        __bss_end = .;
    }
    __paragraphs_needed = (__bss_end + 15) / 16;

    /DISCARD/ : { *(.eh_frame*) *(.comment) *(.note*) *(.rel.*) *(.dynamic) *(.interp)
                  *(.dynsym) *(.dynstr) *(.hash) *(.gnu.hash) }
}

/* The stack grows down from FFFEh; 8 KB are kept for it. */
ASSERT(__image_end <= 0xE000, "KVELDAR.COM: code and data leave less than 8 KB for the stack below 64 KB")
ASSERT(__bss_end <= 0x50000, "KVELDAR.COM: the buffers pass 320 KB")
