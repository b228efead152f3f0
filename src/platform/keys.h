// Keys from redirected input (a pipe or a file instead of a keyboard), for the backends
// that read them as bytes: kveldar-headless and the DOS program. Freestanding: no system
// headers, no heap, so the DOS program builds it too.
//
// A keyboard gives Enter as CR (13) alone; a text file ends its lines with CR LF (DOS) or
// LF (Unix), and may have been written with CR alone. Each of the three is one Enter here.
// Byte 3 is what Ctrl-C types; like the end of the input it stands for a break, never for
// a character the program would see.
#pragma once

#include <stdint.h>

namespace platform::keys {

// What read_byte gives when the input has no more bytes.
constexpr int no_more_bytes = -1;

enum class Kind : uint8_t {
    key,          // `byte` holds the key
    end_of_input, // the input ended before a key
    break_key,    // byte 3 (Ctrl-C) was read
};

struct Key {
    Kind kind;
    uint8_t byte; // the key's byte when kind is Kind::key, else 0
};

// What the decoder carries from one key to the next: whether the last byte read was a
// CR, so that an LF right after it belongs to the same Enter. Zero at the start.
struct Decoder {
    bool after_carriage_return;
};

// Reads bytes with read_byte (0..255, or no_more_bytes at the end) until they make one
// key, and returns it. After end_of_input or break_key the caller should stop reading.
Key next_key(Decoder &decoder, int (*read_byte)());

} // namespace platform::keys
