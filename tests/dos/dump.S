# DUMP.COM, a helper of the DOSBox test: run after KVELDAR.COM in the same batch file, it
# writes what the program left behind to SCREEN.DMP:
#     256 bytes   the BIOS data area (0040:0000), with the video mode at 49h, the cursor
#                 position of page 0 at 50h (column, row) and the cursor shape at 60h
#     768 bytes   the DAC, 256 RGB triples of 6-bit components
#   64000 bytes   the mode-13h screen at A000:0000
#    4000 bytes   the text screen at B800:0000
# It exits with status 1 when the file cannot be written.
    .code16
    .text
    .globl _start
_start:
    movb $0x3C, %ah                 # create SCREEN.DMP
    xorw %cx, %cx
    movw $name, %dx
    int $0x21
    jc .Lfail
    movw %ax, %bx

    movw $0x0040, %ax
    xorw %dx, %dx
    movw $256, %cx
    call write_far

    movw $0x3C7, %dx                # read the DAC from register 0 on
    xorb %al, %al
    outb %al, %dx
    movw $0x3C9, %dx
    movw $dac, %di
    movw $768, %cx
1:  inb %dx, %al
    movb %al, (%di)
    incw %di
    loop 1b
    movw %cs, %ax
    movw $dac, %dx
    movw $768, %cx
    call write_far

    movw $0xA000, %ax
    xorw %dx, %dx
    movw $64000, %cx
    call write_far

    movw $0xB800, %ax
    xorw %dx, %dx
    movw $4000, %cx
    call write_far

    movb $0x3E, %ah
    int $0x21
    jc .Lfail
    movw $0x4C00, %ax
    int $0x21
.Lfail:
    movw $0x4C01, %ax
    int $0x21

# Writes CX bytes from AX:DX to the file BX; on a failure ends the program.
write_far:
    pushw %ds
    pushw %cx
    movw %ax, %ds
    movb $0x40, %ah
    int $0x21
    popw %cx
    popw %ds
    jc .Lfail
    cmpw %cx, %ax
    jne .Lfail
    ret

name:
    .asciz "SCREEN.DMP"
dac:
    .space 768
    .section .note.GNU-stack, "", @progbits
