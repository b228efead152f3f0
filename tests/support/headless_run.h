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

// Runs program (kveldar-headless by default) with args in dir, keys on standard input; env
// is put before the command ("NAME=value ...").
Outcome run_in(const fs::path &dir, const std::string &keys, const std::string &env = "",
               const std::string &program = KVELDAR_HEADLESS,
               const std::vector<std::string> &args = {});

fs::path screen(const fs::path &dir, int n);

// s quoted for the shell, as one word.
std::string quoted(const std::string &s);

// What run left: its exit status (-1 when it did not exit) and its standard streams.
struct Ran {
    int status;
    std::string out, err;
};

// Runs program in dir with args and keys, without a display. Its standard streams are files
// beside dir, so that the folder holds only what the program leaves. unprivileged: as user
// nobody when the test runs as root, so that file permissions hold. prelude: shell words put
// before the command (variables set or unset).
Ran run(const std::string &program, const fs::path &dir, const std::vector<std::string> &args,
        const std::string &keys, bool unprivileged = false, const std::string &prelude = "");

} // namespace headless_run
