// One call path into DOS and the BIOS (see interrupt.h).
#include "platform/dos/interrupt.h"

extern "C" uint32_t segment_base; // linear address of the program's segment (startup.S)

namespace platform::dos {

namespace {

// The layout the assembly below relies on: six general registers, ds, es, the flags.
static_assert(sizeof(Registers) == 18, "Registers is nine 16-bit words");

// Loads every register from r, raises interrupt `number` and stores what comes back in r.
// The structure stays reachable through edi, saved on the stack across the call, and SS
// (the program's segment) while DS may belong to the caller's buffer. EBP is saved too: a
// BIOS may change it.
template <uint8_t number> void raise(Registers &r) {
    asm volatile("pushl %%ebp\n\t"
                 "pushw %%ds\n\t"
                 "pushw %%es\n\t"
                 "pushl %%edi\n\t"
                 "movw 0(%%edi), %%ax\n\t"
                 "movw 2(%%edi), %%bx\n\t"
                 "movw 4(%%edi), %%cx\n\t"
                 "movw 6(%%edi), %%dx\n\t"
                 "movw 8(%%edi), %%si\n\t"
                 "movw 14(%%edi), %%es\n\t"
                 "pushw 12(%%edi)\n\t"
                 "movw 10(%%edi), %%di\n\t"
                 "popw %%ds\n\t"
                 "int %[number]\n\t"
                 "pushfw\n\t"
                 "pushw %%di\n\t"
                 "movl 4(%%esp), %%edi\n\t"
                 "popw %%ss:10(%%edi)\n\t"
                 "popw %%ss:16(%%edi)\n\t"
                 "movw %%ax, %%ss:0(%%edi)\n\t"
                 "movw %%bx, %%ss:2(%%edi)\n\t"
                 "movw %%cx, %%ss:4(%%edi)\n\t"
                 "movw %%dx, %%ss:6(%%edi)\n\t"
                 "movw %%si, %%ss:8(%%edi)\n\t"
                 "popl %%edi\n\t"
                 "popw %%es\n\t"
                 "popw %%ds\n\t"
                 "popl %%ebp"
                 :
                 : "D"(&r), [number] "i"(number)
                 : "eax", "ebx", "ecx", "edx", "esi", "memory", "cc");
}

} // namespace

Registers registers(uint16_t ax, uint16_t bx, uint16_t cx, uint16_t dx) {
    const uint16_t segment = static_cast<uint16_t>(segment_base >> 4);
    return {ax, bx, cx, dx, 0, 0, segment, segment, 0};
}

void int21(Registers &r) {
    raise<0x21>(r);
}

void int10(Registers &r) {
    raise<0x10>(r);
}

Far far(const void *p) {
    const uint32_t address = segment_base + reinterpret_cast<uint32_t>(p);
    return {static_cast<uint16_t>(address >> 4), static_cast<uint16_t>(address & 15)};
}

uint8_t *linear(uint32_t address) {
    return reinterpret_cast<uint8_t *>(address - segment_base);
}

} // namespace platform::dos
