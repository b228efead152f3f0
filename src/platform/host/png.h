// Indexed PNG files: libpng on POSIX hosts (platform/posix/png.cpp), the Windows Imaging
// Component on Windows (platform/windows/png.cpp).
#pragma once

#include <stdint.h>

namespace png_file {

// Writes width x height palette indices, with `colours` 8-bit RGB palette entries, to
// path. Returns false on any error.
bool write_indexed(const char *path, int width, int height, const uint8_t *pixels,
                   const uint8_t *palette_rgb, int colours);

} // namespace png_file
