// Calls into DOS (INT 21h) and the video BIOS (INT 10h) from the program's unreal mode:
// one register structure and one call path for every interrupt the DOS backend raises.
//
// The program's pointers are 32-bit offsets from segment_base (startup.S); DOS and the
// BIOS take buffers as segment:offset pairs, which far() makes.
#pragma once

#include <stdint.h>

namespace platform::dos {

// The registers an interrupt takes and gives back. ds and es go in as set here and come
// back as they were before the call (no call of this program takes segments back).
struct Registers {
    uint16_t ax, bx, cx, dx, si, di;
    uint16_t ds, es;
    uint16_t flags; // as the interrupt returned them

    // DOS reports failure with the carry flag, and the error code in ax.
    bool carry() const {
        return (flags & 1) != 0;
    }
};

// Registers with ds and es on the program's own segment and the rest as given (0 if not).
Registers registers(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0);

// Raises INT 21h or INT 10h with r, and leaves in r what the interrupt returned.
void int21(Registers &r);
void int10(Registers &r);

// A buffer's address as DOS and the BIOS take it: offset below 16, so that a transfer of
// up to 64 KB - 16 bytes from it stays inside its segment.
struct Far {
    uint16_t segment, offset;
};
Far far(const void *p);

// The program's pointer to linear address `address` (the screens at A0000h and B8000h).
uint8_t *linear(uint32_t address);

} // namespace platform::dos
