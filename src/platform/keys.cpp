// Keys from redirected input: line ends made Enter, the end and Ctrl-C made breaks.
#include "platform/keys.h"

namespace platform::keys {

namespace {

constexpr uint8_t carriage_return = 13;
constexpr uint8_t line_feed = 10;
constexpr uint8_t control_c = 3;

} // namespace

Key next_key(Decoder &decoder, int (*read_byte)()) {
    for (;;) {
        const int byte = read_byte();
        const bool after_carriage_return = decoder.after_carriage_return;
        decoder.after_carriage_return = byte == carriage_return;
        if (byte == no_more_bytes) {
            return {Kind::end_of_input, 0};
        }
        if (byte == control_c) {
            return {Kind::break_key, 0};
        }
        if (byte == line_feed && after_carriage_return) {
            continue; // the second half of a CR LF
        }
        if (byte == line_feed) {
            return {Kind::key, carriage_return};
        }
        return {Kind::key, static_cast<uint8_t>(byte)};
    }
}

} // namespace platform::keys
