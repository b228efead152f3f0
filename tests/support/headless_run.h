// Running kveldar-headless in scratch folders and reading back what it leaves, for the
// end-to-end tests.
#pragma once

#include "support/wad_image.h"

#include <filesystem>
#include <string>
#include <vector>

namespace headless_run {

namespace fs = std::filesystem;
using wad_image::Bytes;

Bytes read_file(const fs::path &path);
void write_file(const fs::path &path, const Bytes &bytes);

using wad_image::freedoom;

struct Png {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;  // palette indices
    std::vector<uint8_t> palette; // 8-bit RGB triples
};
Png read_png(const fs::path &path);

// An empty scratch folder named after the running test.
fs::path scratch();

struct Outcome {
    int status;      // the exit status, or -1 when the program did not exit
    std::string out; // its standard output
    std::string err; // its standard error
    int screens;     // screen-NN.png files written
};

// Runs program (kveldar-headless by default) in dir with keys on standard input; env is
// put before the command ("NAME=value ...").
Outcome run_in(const fs::path &dir, const std::string &keys, const std::string &env = "",
               const std::string &program = KVELDAR_HEADLESS);

fs::path screen(const fs::path &dir, int n);

} // namespace headless_run
