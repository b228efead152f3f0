// The decoder for keys from redirected input.
#include "platform/keys.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string input;
size_t input_read;

int next_input_byte() {
    if (input_read == input.size()) {
        return platform::keys::no_more_bytes;
    }
    return static_cast<uint8_t>(input[input_read++]);
}

// The keys the decoder makes of `bytes`, then "<end>" or "<break>" for what stopped it.
std::string decode(const std::string &bytes) {
    input = bytes;
    input_read = 0;
    platform::keys::Decoder decoder = {};
    std::string keys;
    for (;;) {
        const platform::keys::Key key = platform::keys::next_key(decoder, next_input_byte);
        switch (key.kind) {
        case platform::keys::Kind::key:
            keys += static_cast<char>(key.byte);
            break;
        case platform::keys::Kind::end_of_input:
            return keys + "<end>";
        case platform::keys::Kind::break_key:
            return keys + "<break>";
        }
    }
}

} // namespace

TEST(Keys, LineEndsAreEnterAndCtrlCAndTheEndAreBreaks) {
    const struct {
        std::string bytes, keys;
    } cases[] = {
        {"", "<end>"},
        {"5\r", "5\r<end>"},
        {"5\n", "5\r<end>"},
        {"5\r\n", "5\r<end>"},
        {"\r\r\n\n\n\r", "\r\r\r\r\r<end>"}, // CR, CR LF, LF, LF, CR
        {"\n\r", "\r\r<end>"},               // LF CR is two line ends
        {"\r\x03\n", "\r<break>"},
        {"-1\x03\r", "-1<break>"},
        {std::string("\0H5\r", 4), std::string("\0H5\r<end>", 9)}, // an extended key's bytes
        {"\xe9\xff\x1b\b", "\xe9\xff\x1b\b<end>"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(decode(c.bytes), c.keys) << testing::PrintToString(c.bytes);
    }
}
