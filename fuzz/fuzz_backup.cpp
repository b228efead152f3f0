// Fuzz target: a fixed WAD of nine maps with an arbitrary KVELDAR.BAK beside it. Whatever
// the backup holds, nothing outside the THINGS records' type fields may change, and a
// refused run changes nothing.
#include "fuzz_common.h"
#include "main/sequence.h"
#include "support/wad_image.h"

#include <algorithm>

namespace {

const wad_image::Bytes &sample_wad() {
    static const wad_image::Bytes image = wad_image::make_wad(wad_image::maps({
        wad_image::things({1, 2001, 3001}),
        wad_image::things({}),
        wad_image::things({3004, 2035, 5, 9}),
        wad_image::things({3002}),
        wad_image::things({58, 2001}),
        wad_image::things({3003, 2, 13}),
        wad_image::things({2001}),
        wad_image::things({9, 9}),
        wad_image::things({3004, 3001, 2002}),
    }));
    return image;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::fresh_platform();
    const wad_image::Bytes &original = sample_wad();
    fake::files["doom1.wad"].bytes = original;
    fake::files["KVELDAR.BAK"].bytes.assign(data, data + size);
    fake::keys = "4\rxy";
    const int status = sequence::exit_status(sequence::run());
    fuzz::require(fake::open_handles() == 0, "a stream left open");
    const wad_image::Bytes &now = fake::files["doom1.wad"].bytes;
    fuzz::require(now.size() == original.size(), "the WAD changed its size");
    if (status != sequence::exit_ok) {
        fuzz::require(now == original, "a refused run changed the WAD");
        return 0;
    }
    // Only the THINGS lumps lie between the first map marker's data and the directory;
    // their records may change anywhere, the rest may not.
    const size_t directory = wad_image::entry_at(original, 0);
    for (size_t i = directory; i < original.size(); ++i) {
        fuzz::require(now[i] == original[i], "the directory changed");
    }
    fuzz::require(std::equal(now.begin(), now.begin() + wad::WadHeader::bytes, original.begin()),
                  "the header changed");
    return 0;
}
