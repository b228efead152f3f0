# Start-up of KVELDAR.COM: checks the CPU and memory, enters "unreal mode" and calls the
# program.
#
# The check for a 386 comes first, in 8086 instructions only (up to cpu_check_passed): on
# an 8086 or a 286 the first 32-bit instruction would hang the machine, not say what is
# wrong.
#
# The program is 386 code built with gcc -m16: 32-bit instructions with prefixes, run in
# real mode. Its code, data and stack share one 64 KB segment (IP and SP are 16-bit), but
# its buffers lie above 64 KB and the screens at linear A0000h and B8000h. Real mode allows
# 32-bit offsets only up to each segment's limit, 64 KB after a reset; a moment in
# protected mode loads a 4 GB limit into DS, ES, FS, GS and SS, and back in real mode the
# segment registers take their usual values while the limits stay. Under a memory manager
# the CPU runs DOS in virtual 8086 mode, where this cannot be done; the program says so.

    .code16
    .section .startup, "ax"
    .globl _start
_start:
    cld
    .arch i8086
    # FLAGS bits 12-15 tell the CPU apart: an 8086 or 80186 always reads them set, a 286
    # in real mode always clear; a 386 keeps what was written. The flags go back as they
    # were afterwards.
    pushfw
    popw %bx
    movw %bx, %ax
    andw $0x0FFF, %ax
    pushw %ax
    popfw
    pushfw
    popw %ax
    andw $0xF000, %ax
    cmpw $0xF000, %ax
    je .Lnot_386
    movw %bx, %ax
    orw $0xF000, %ax
    pushw %ax
    popfw
    pushfw
    popw %ax
    pushw %bx
    popfw
    testw $0xF000, %ax
    jz .Lnot_386
    .globl cpu_check_passed
cpu_check_passed:
    .arch i386

    smsw %ax
    testb $1, %al
    jnz .Lv86

    # PSP:0002 holds the first segment past the memory DOS gave us.
    movw 2, %ax
    movw %cs, %bx
    subw %bx, %ax
    cmpw $__paragraphs_needed, %ax
    jb .Lno_memory

    xorl %eax, %eax
    movw %cs, %ax
    shll $4, %eax
    movl %eax, segment_base
    addl $gdt, %eax
    movl %eax, gdtr + 2

    cli
    lgdtl gdtr
    movl %cr0, %eax
    orb $1, %al
    movl %eax, %cr0
    jmp 1f
1:  movw $8, %bx
    movw %bx, %ds
    movw %bx, %es
    movw %bx, %fs
    movw %bx, %gs
    movw %bx, %ss
    andb $0xFE, %al
    movl %eax, %cr0
    jmp 2f
2:  movw %cs, %bx
    movw %bx, %ds
    movw %bx, %es
    movw %bx, %fs
    movw %bx, %gs
    movw %bx, %ss
    sti

    # The buffers start zero, as the program expects: four bytes a store, then the rest.
    movl $__bss_start, %edi
    movl $__bss_end, %ecx
    subl %edi, %ecx
    movl %ecx, %edx
    shrl $2, %ecx
    xorl %eax, %eax
    addr32 rep stosl
    movl %edx, %ecx
    andl $3, %ecx
    addr32 rep stosb

    # Ctrl-C and Ctrl-Break go to break_handler from now on; DOS puts back the handler it
    # had when the program ends.
    movw $0x2523, %ax
    movw $break_handler, %dx
    int $0x21

    movzwl %sp, %esp
    calll kveldar_main
    pushl %eax
    calll dos_exit              # never returns

# DOS's break handler (INT 23h). DOS calls it with the registers of the interrupted call
# and on the program's stack, where DS may hold a buffer's segment. dos_break (dos.cpp)
# ends the program or notes the break for later; then every register goes back as it was
# and DOS carries on with its call.
break_handler:
    pushal
    pushw %ds
    pushw %es
    movw %cs, %ax
    movw %ax, %ds
    movw %ax, %es
    cld
    calll dos_break
    popw %es
    popw %ds
    popal
    iret

    .arch i8086
.Lnot_386:
    movw $cpu_text, %dx
    jmp .Lfail
    .arch i386
.Lv86:
    movw $v86_text, %dx
    jmp .Lfail
.Lno_memory:
    movw $memory_text, %dx
    .arch i8086
.Lfail:
    movb $0x09, %ah
    int $0x21
    movw $0x4C01, %ax
    int $0x21
    .arch i386

    .section .data
    .globl segment_base
    .balign 4
segment_base:
    .long 0
    .balign 8
# A null descriptor and one data descriptor: base 0, limit 4 GB (4 KB granularity), 16-bit.
gdt:
    .quad 0
    .word 0xFFFF, 0x0000
    .byte 0x00, 0x92, 0x8F, 0x00
gdtr:
    .word 15
    .long 0
cpu_text:
    .ascii "KVELDAR needs a 386 or better, as DOOM does; this PC has an older CPU.\r\n$"
v86_text:
    .ascii "KVELDAR needs a CPU in real mode, but it runs in virtual 8086 mode here.\r\n"
    .ascii "Start DOS without EMM386 or another memory manager and try again.\r\n$"
memory_text:
    .ascii "KVELDAR needs about 250 KB of free conventional memory.\r\n$"
    .section .note.GNU-stack, "", @progbits
