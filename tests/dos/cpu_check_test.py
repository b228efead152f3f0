#!/usr/bin/env python3
"""KVELDAR.COM's first instructions on an 8086, a 286 and a 386, run in a small emulator of
the few 8086 instructions they may use.

The CPUs differ in FLAGS bits 12-15: an 8086 always reads them set, a 286 in real mode
always clear, a 386 keeps bits 12-14 as written. From its first byte at 100h the program
must, on the 8086 and the 286, print that it needs a 386 through DOS and end with status
1; on the 386 reach cpu_check_passed without a DOS call and with the flags as they were.
Every instruction from 100h to cpu_check_passed, run or not, must be one of the emulated
8086 instructions: no 0Fh opcode, no 66h or 67h prefix.

    cpu_check_test.py KVELDAR.COM kveldar.elf NM
"""
import subprocess
import sys

com_path, elf_path, nm = sys.argv[1:4]
image = open(com_path, "rb").read()
symbols = {}
listing = subprocess.run([nm, elf_path], capture_output=True, text=True, check=True).stdout
for line in listing.splitlines():
    fields = line.split()
    if len(fields) == 3:
        symbols[fields[2]] = int(fields[0], 16)
passed_at = symbols["cpu_check_passed"]

# Length of each instruction the emulator knows, by opcode; mov r/m16, r16 (89h) only
# between registers.
LENGTHS = {0x9C: 1, 0x9D: 1, 0xFC: 1, 0x89: 2, 0x25: 3, 0x0D: 3, 0x3D: 3, 0xA9: 3,
           0xE9: 3, 0xEB: 2, 0xCD: 2}
LENGTHS.update({op: 1 for op in range(0x50, 0x60)})  # push, pop r16
LENGTHS.update({op: 3 for op in range(0xB8, 0xC0)})  # mov r16, imm16
LENGTHS.update({op: 2 for op in range(0xB0, 0xB8)})  # mov r8, imm8
LENGTHS.update({op: 2 for op in (0x74, 0x75)})       # jz, jnz


def length(ip):
    op = image[ip - 0x100]
    if op not in LENGTHS or (op == 0x89 and image[ip - 0x100 + 1] < 0xC0):
        raise SystemExit(f"{ip:04X}h: {image[ip - 0x100:ip - 0x100 + 4].hex(' ')} is no "
                         "instruction of the 8086 emulator (a 386 one before the CPU is known?)")
    return LENGTHS[op]


def run(model):
    """Returns ('passed', flags) or ('exit', status, printed)."""
    memory = bytearray(0x10000)
    memory[0x100:0x100 + len(image)] = image
    regs = [0, 0, 0, 0, 0xFFFE, 0, 0, 0]  # ax cx dx bx sp bp si di
    # 386: bit 15 reads clear; 286 in real mode: 12-15 clear; 8086: 12-15 set. Bit 1 is 1.
    keep, force = {"8086": (0x0FD5, 0xF002), "286": (0x0FD5, 0x0002),
                   "386": (0x7FD5, 0x0002)}[model]
    flags = 0x0202 & keep | force
    printed = ""
    ip = 0x100

    def push(value):
        regs[4] = (regs[4] - 2) & 0xFFFF
        memory[regs[4]:regs[4] + 2] = value.to_bytes(2, "little")

    def pop():
        value = int.from_bytes(memory[regs[4]:regs[4] + 2], "little")
        regs[4] = (regs[4] + 2) & 0xFFFF
        return value

    def set_zf_sf(value):
        nonlocal flags
        flags = flags & ~0x08C1 | (0x40 if value == 0 else 0) | (0x80 if value & 0x8000 else 0)

    for _ in range(1000):
        if ip == passed_at:
            return ("passed", flags)
        n = length(ip)
        op, code = image[ip - 0x100], image[ip - 0x100 + 1:ip - 0x100 + n]
        imm = int.from_bytes(code, "little")
        ip += n
        if op == 0x9C:
            push(flags)
        elif op == 0x9D:
            flags = pop() & keep | force
        elif op == 0xFC:
            flags &= ~0x0400
        elif 0x50 <= op < 0x58:
            push(regs[op - 0x50])
        elif 0x58 <= op < 0x60:
            regs[op - 0x58] = pop()
        elif op == 0x89:
            regs[code[0] & 7] = regs[(code[0] >> 3) & 7]
        elif 0xB8 <= op < 0xC0:
            regs[op - 0xB8] = imm
        elif 0xB0 <= op < 0xB8:
            r = op - 0xB0
            shift = 8 if r >= 4 else 0
            regs[r & 3] = regs[r & 3] & ~(0xFF << shift) | imm << shift
        elif op == 0x25:
            regs[0] &= imm
            set_zf_sf(regs[0])
        elif op == 0x0D:
            regs[0] |= imm
            set_zf_sf(regs[0])
        elif op == 0xA9:
            set_zf_sf(regs[0] & imm)
        elif op == 0x3D:
            set_zf_sf((regs[0] - imm) & 0xFFFF)
            flags |= 0x01 if regs[0] < imm else 0
        elif op in (0x74, 0x75):
            if bool(flags & 0x40) == (op == 0x74):
                ip += imm - 0x100 if imm & 0x80 else imm
        elif op == 0xE9:
            ip = (ip + imm) & 0xFFFF
        elif op == 0xEB:
            ip += imm - 0x100 if imm & 0x80 else imm
        elif op == 0xCD and imm == 0x21 and regs[0] >> 8 == 0x09:
            end = memory.index(b"$", regs[2])
            printed += memory[regs[2]:end].decode("ascii")
        elif op == 0xCD and imm == 0x21 and regs[0] >> 8 == 0x4C:
            return ("exit", regs[0] & 0xFF, printed)
        else:
            raise SystemExit(f"{ip - n:04X}h: an interrupt the emulator does not offer")
    raise SystemExit(f"{model}: no end after 1000 instructions")


# Every instruction before the CPU is known, in the order they lie.
ip = 0x100
while ip < passed_at:
    ip += length(ip)
if ip != passed_at:
    raise SystemExit("the instructions before cpu_check_passed do not end at it")

failed = False
refusal = "KVELDAR needs a 386 or better, as DOOM does; this PC has an older CPU.\r\n"
for model in ("8086", "286", "386"):
    result = run(model)
    expected = ("passed", 0x0202) if model == "386" else ("exit", 1, refusal)
    print(f"{model}: {result!r}")
    if result != expected:
        print(f"  expected {expected!r}")
        failed = True
sys.exit(1 if failed else 0)
