// Build tool: turns a PSF console font (version 1 or 2, gzip-compressed or not, 8x16,
// at least 256 glyphs in code page 437 order) into the C++ table of the text-mode
// renderer.
//
//   psf_to_cpp FONT.psf[.gz] OUT.cpp
#include <zlib.h>

#include <cstdio>
#include <vector>

int main(int argc, char **argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: psf_to_cpp FONT.psf[.gz] OUT.cpp\n");
        return 2;
    }
    // zlib's gzopen reads plain files as they are, so one path handles both compressed and
    // uncompressed fonts.
    gzFile in = gzopen(argv[1], "rb");
    if (in == nullptr) {
        std::fprintf(stderr, "psf_to_cpp: cannot open %s\n", argv[1]);
        return 1;
    }
    std::vector<unsigned char> data;
    unsigned char chunk[4096];
    int got;
    // gzread returns 0 at the end and -1 on an error. Either one ends the loop, and a short result
    // is then rejected by the size check below.
    while ((got = gzread(in, chunk, sizeof chunk)) > 0) {
        data.insert(data.end(), chunk, chunk + got);
    }
    gzclose(in);

    // The top byte is made unsigned before it is shifted into bit 31, so the shift does not
    // overflow int.
    auto u32 = [&](size_t at) {
        return data[at] | data[at + 1] << 8 | data[at + 2] << 16 | unsigned(data[at + 3]) << 24;
    };
    size_t first = 0, glyphs = 0, height = 0, width = 8, stride = 0;
    // In this header, bit 0 of byte 2 selects 512 glyphs, byte 3 is the height, and the width is
    // fixed at 8, so each row is one byte and the stride equals the height.
    if (data.size() >= 4 && data[0] == 0x36 && data[1] == 0x04) {
        first = 4;
        glyphs = (data[2] & 1) ? 512 : 256;
        height = data[3];
        stride = height;
    } else if (data.size() >= 32 && u32(0) == 0x864ab572u) {
        first = u32(8);
        glyphs = u32(16);
        stride = u32(20);
        height = u32(24);
        width = u32(28);
    }
    // A file matching neither header leaves the height at 0 and fails here. Only the first 256
    // glyphs must be present, at one byte per row.
    if (height != 16 || width != 8 || stride != 16 || glyphs < 256 ||
        data.size() < first + 256 * stride) {
        std::fprintf(stderr, "psf_to_cpp: %s is not an 8x16 PSF font of 256 glyphs\n", argv[1]);
        return 1;
    }

    FILE *out = std::fopen(argv[2], "w");
    if (out == nullptr) {
        std::fprintf(stderr, "psf_to_cpp: cannot write %s\n", argv[2]);
        return 1;
    }
    std::fprintf(out, "// Generated from %s by psf_to_cpp.\n", argv[1]);
    std::fprintf(out, "#include \"platform/host/adapter.h\"\n\nnamespace adapter {\n\n");
    std::fprintf(out, "const uint8_t cp437_glyphs[256 * 16] = {\n");
    for (size_t g = 0; g < 256; ++g) {
        std::fprintf(out, "   ");
        for (size_t row = 0; row < 16; ++row) {
            // Glyph g's row r is the single byte at first + 16g + r.
            std::fprintf(out, " 0x%02X,", data[first + g * stride + row]);
        }
        std::fprintf(out, "\n");
    }
    std::fprintf(out, "};\n\n} // namespace adapter\n");
    // The result of fclose is checked, so output that fails to flush still fails the tool.
    return std::fclose(out) == 0 ? 0 : 1;
}
