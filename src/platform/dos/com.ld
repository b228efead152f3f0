/* KVELDAR.COM: code, data and stack in the first 64 KB of the program's segment (loaded
   at 100h after the PSP), the zero-filled buffers from 64 KB on, reached with 32-bit
   offsets in unreal mode. */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(_start)

/* The command line DOS leaves in the PSP, before the program. */
psp_command_tail = 0x80;

SECTIONS
{
    . = 0x100;
    .text : { *(.startup) *(.text .text.*) }
    .rodata : { *(.rodata .rodata.*) }
    .data : { *(.data .data.*) *(.got) *(.got.plt) *(.igot .igot.*) }
    __image_end = .;

    /* Nothing runs before or after kveldar_main: startup.S calls no constructors and no
       destructors, and nothing resolves indirect functions. Rather than leave such code
       out of the program without a word, the link fails (see the ASSERT below). Every
       other section has its place here or is discarded; --orphan-handling=error refuses
       any the script does not name. */
    .never_run : {
        __never_run_start = .;
        *(.preinit_array .preinit_array.*) *(.init_array .init_array.*)
        *(.fini_array .fini_array.*) *(.ctors .ctors.*) *(.dtors .dtors.*)
        *(.init) *(.fini) *(.iplt) *(.tm_clone_table)
        __never_run_end = .;
    }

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

ASSERT(__never_run_end == __never_run_start, "KVELDAR.COM: a static constructor, destructor or indirect function would never run; make the object constant-initialised")

/* The stack grows down from FFFEh; 8 KB are kept for it. */
ASSERT(__image_end <= 0xE000, "KVELDAR.COM: code and data leave less than 8 KB for the stack below 64 KB")
ASSERT(__bss_end <= 0x50000, "KVELDAR.COM: the buffers pass 320 KB")
