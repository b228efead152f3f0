// What the fuzz targets share: a fresh fake platform per input, and invariants that end
// the process (so that libFuzzer reports the input) when broken.
#pragma once

#include "display/screen.h"
#include "support/fake_platform.h"

#include <cstdio>
#include <cstdlib>

namespace fuzz {

inline void require(bool ok, const char *what) {
    if (!ok) {
        std::fprintf(stderr, "broken: %s\n", what);
        std::abort();
    }
}

// No files, no keys, Enter for every key past the end of the script.
inline void fresh_platform() {
    fake::reset();
    fake::break_ends_process = false;
    display::text_column = display::text_row = 0;
}

} // namespace fuzz
