// Indexed PNG files through libpng.
#include "platform/host/png.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>

namespace png_file {

// Writes pixels as an 8-bit palette PNG: height rows of width index bytes, each naming one of
// colours RGB triples from palette_rgb. Returns false if the file will not open, libpng fails or
// the close fails.
bool write_indexed(const char *path, int width, int height, const uint8_t *pixels,
                   const uint8_t *palette_rgb, int colours) {
    FILE *out = std::fopen(path, "wb");
    if (out == nullptr) {
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // libpng reports errors by longjmp back here; this branch then frees both structs and closes
    // the file. A failed png_create_write_struct leaves info null and takes the same path.
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(out);
        return false;
    }
    png_init_io(png, out);
    // Screens are small and written often; fast compression keeps a run quick.
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_color palette[256];
    for (int i = 0; i < colours; ++i) {
        palette[i].red = palette_rgb[3 * i];
        palette[i].green = palette_rgb[3 * i + 1];
        palette[i].blue = palette_rgb[3 * i + 2];
    }
    png_set_PLTE(png, info, palette, colours);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        // Row y starts at y*width bytes; with width 320, row 2 starts at 640.
        png_write_row(png, pixels + static_cast<long>(y) * width);
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    // fclose flushes the last buffered bytes, so its result decides success.
    return std::fclose(out) == 0;
}

} // namespace png_file
