// Fuzz target: the picture decoder and the title. The input is every title lump at once:
// the palette, the flats and the five pictures all hold the same bytes, so one input drives
// the flat, palette and picture paths.
#include "display/title.h"
#include "fuzz_common.h"
#include "support/wad_image.h"
#include "wad/wad.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::fresh_platform();
    const wad_image::Bytes lump(data, data + size);
    std::vector<wad_image::Lump> lumps;
    for (const char *name : {"PLAYPAL", "FLOOR4_8", "DEM1_1", "DEM1_2", "DEM1_3", "DEM1_4",
                             "SHTGD0", "M_DOOM", "M_NMARE", "BOSSE8", "BOSSF1"}) {
        lumps.push_back({name, lump});
    }
    fake::files["doom1.wad"].bytes = wad_image::make_wad(lumps);
    fuzz::require(wad::open_wad() == 0, "open");
    display::set_video_mode(0x13);
    display::load_title_palette();
    display::draw_title();
    fuzz::require(display::text_column == 0 && display::text_row == 0, "cursor after the title");
    wad::close_wad();
    fuzz::require(fake::open_handles() == 0, "a stream left open");
    return 0;
}
