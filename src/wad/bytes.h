// Little-endian fields read from and written to byte arrays.
#pragma once

#include <stdint.h>

namespace bytes {

inline uint16_t u16(const uint8_t *p, uint32_t at) {
    // The low byte comes first, so bytes 0x34, 0x12 give 0x1234. The caller keeps at + 1 inside
    // the array.
    return static_cast<uint16_t>(p[at] | (p[at + 1] << 8));
}

inline int16_t s16(const uint8_t *p, uint32_t at) {
    // The same bits are read as signed, so 0xFF, 0xFF gives -1.
    return static_cast<int16_t>(u16(p, at));
}

inline uint32_t u32(const uint8_t *p, uint32_t at) {
    return static_cast<uint32_t>(p[at]) | (static_cast<uint32_t>(p[at + 1]) << 8) |
           (static_cast<uint32_t>(p[at + 2]) << 16) | (static_cast<uint32_t>(p[at + 3]) << 24);
}

inline void put16(uint8_t *p, uint32_t at, uint16_t v) {
    // The low byte is written first, the inverse of u16.
    p[at] = static_cast<uint8_t>(v);
    p[at + 1] = static_cast<uint8_t>(v >> 8);
}

} // namespace bytes
