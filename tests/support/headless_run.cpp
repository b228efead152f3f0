// Running kveldar-headless in scratch folders and reading back what it leaves.
#include "support/headless_run.h"

#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace headless_run {

namespace {

// No program these tests start may meet the machine's own WADs where DOOM engines look
// (/usr/share/games/doom, ~/.local/share/games/doom): a run without a WAD must find none,
// and no add-on may land in the home folder. Set once as the test program starts, for every
// program it starts; a test that wants the search sets its own variables on the command.
const bool no_wads_found = [] {
    // Every path the variables name lies in a folder under the scratch root, and DOOMWADDIR and
    // DOOMWADPATH are set but empty.
    const std::string no_wads = std::string(KVELDAR_SCRATCH) + "/no-wads";
    setenv("DOOMWADDIR", "", 1);
    setenv("DOOMWADPATH", "", 1);
    setenv("XDG_DATA_HOME", (no_wads + "/data").c_str(), 1);
    setenv("XDG_DATA_DIRS", (no_wads + "/system").c_str(), 1);
    // Run once during static initialisation, before any test starts a program, and inherited by
    // every child process.
    return true;
}();

} // namespace

Bytes read_file(const fs::path &path) {
    // Opened at the end so tellg gives the size. A file that cannot be opened gives empty Bytes,
    // and the read of 0 bytes does nothing.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    Bytes bytes(in ? static_cast<size_t>(in.tellg()) : 0);
    in.seekg(0);
    in.read(reinterpret_cast<char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

void write_file(const fs::path &path, const Bytes &bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

Png read_png(const fs::path &path) {
    Png image;
    FILE *in = std::fopen(path.c_str(), "rb");
    if (in == nullptr) {
        // A missing file records a test failure and gives an empty Png (0 by 0), so the calling
        // test goes on.
        ADD_FAILURE() << "no " << path;
        return image;
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, in);
    png_read_info(png, info);
    image.width = static_cast<int>(png_get_image_width(png, info));
    image.height = static_cast<int>(png_get_image_height(png, info));
    EXPECT_EQ(png_get_color_type(png, info), PNG_COLOR_TYPE_PALETTE);
    png_colorp colours = nullptr;
    int count = 0;
    png_get_PLTE(png, info, &colours, &count);
    for (int i = 0; i < count; ++i) {
        // The palette is flattened into RGB triples, so entry i sits at 3 * i.
        image.palette.insert(image.palette.end(),
                             {colours[i].red, colours[i].green, colours[i].blue});
    }
    image.pixels.resize(static_cast<size_t>(image.width) * image.height);
    for (int y = 0; y < image.height; ++y) {
        // Row y goes to offset y * width, so each pixel is one byte in row-major order.
        png_read_row(png, image.pixels.data() + static_cast<size_t>(y) * image.width, nullptr);
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(in);
    return image;
}

fs::path scratch() {
    const auto *test = ::testing::UnitTest::GetInstance()->current_test_info();
    const fs::path dir =
        fs::path(KVELDAR_SCRATCH) / (std::string(test->test_suite_name()) + "." + test->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

fs::path screen(const fs::path &dir, int n) {
    char name[32];
    // Two digits with zero padding: n 3 gives screen-03.png.
    std::snprintf(name, sizeof name, "screen-%02d.png", n);
    return dir / name;
}

Outcome run_in(const fs::path &dir, const std::string &keys, const std::string &env,
               const std::string &program, const std::vector<std::string> &args) {
    write_file(dir / "keys", Bytes(keys.begin(), keys.end()));
    // Old screens are removed first so that the count below reflects only this run.
    for (const auto &entry : fs::directory_iterator(dir)) {
        if (entry.path().extension() == ".png") {
            fs::remove(entry.path());
        }
    }
    // The command runs through the shell from dir. env is pasted in unquoted so that it can set
    // variables, and the program and args are quoted.
    std::string command = "cd " + quoted(dir.string()) + " && " + env + " " + quoted(program);
    for (const std::string &arg : args) {
        command += " " + quoted(arg);
    }
    command += " < keys > out 2> err";
    const int raw = std::system(command.c_str());
    // A child ended by a signal is not WIFEXITED and gets status -1.
    Outcome run{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, {}, {}, 0};
    const Bytes out = read_file(dir / "out");
    run.out.assign(out.begin(), out.end());
    const Bytes err = read_file(dir / "err");
    run.err.assign(err.begin(), err.end());
    // Counting starts at screen-01 and stops at the first missing number, so a gap ends the count.
    while (fs::exists(screen(dir, run.screens + 1))) {
        ++run.screens;
    }
    return run;
}

std::string quoted(const std::string &s) {
    std::string q = "'";
    for (char c : s) {
        // Each ' becomes '\'' (close the quote, add an escaped quote, reopen), so it's becomes
        // 'it'\''s'.
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return q + "'";
}

Ran run(const std::string &program, const fs::path &dir, const std::vector<std::string> &args,
        const std::string &keys, bool unprivileged, const std::string &prelude) {
    // The io folder sits beside dir, as dir.io, so the keys and streams never appear among the
    // program's own files.
    const fs::path io = dir.string() + ".io";
    fs::create_directories(io);
    write_file(io / "keys", Bytes(keys.begin(), keys.end()));
    std::string command =
        "cd " + quoted(dir.string()) + " && " + prelude + " env -u DISPLAY -u WAYLAND_DISPLAY ";
    if (unprivileged && geteuid() == 0) {
        // The program runs as uid and gid 65534 with no extra groups, and only when the tests run
        // as root, where permissions would not otherwise apply.
        command += "setpriv --reuid=65534 --regid=65534 --clear-groups ";
    }
    command += quoted(program);
    for (const std::string &arg : args) {
        command += " " + quoted(arg);
    }
    command += " < " + quoted((io / "keys").string()) + " > " + quoted((io / "out").string()) +
               " 2> " + quoted((io / "err").string());
    const int raw = std::system(command.c_str());
    const Bytes out = read_file(io / "out"), err = read_file(io / "err");
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, std::string(out.begin(), out.end()),
            std::string(err.begin(), err.end())};
}

} // namespace headless_run
