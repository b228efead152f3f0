// Fuzz target: number entry. The input is the keys typed; read_number must end, keep to its
// buffers and leave the cursor at the start of a row below the field.
#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::fresh_platform();
    fake::keys.assign(reinterpret_cast<const char *>(data), size);
    display::text_column = 17;
    display::text_row = 12;
    display::read_number();
    fuzz::require(display::text_column == 0, "the cursor is not at the start of a row");
    fuzz::require(display::text_row > 12, "the cursor did not move down");
    fuzz::require(fake::keys_read <= size + 1, "more keys read than typed and one Enter");
    return 0;
}
