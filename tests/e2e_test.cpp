// End to end: kveldar-headless in scratch folders, on a copy of the Freedoom WAD and on
// built WADs, checked through the files and screens it leaves.
#include "support/screen_text.h"
#include "support/wad_image.h"

#include <png.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

namespace fs = std::filesystem;
using screen_text::shows_text;
using wad_image::Bytes;

namespace {

Bytes read_file(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void write_file(const fs::path &path, const Bytes &bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

const Bytes &freedoom() {
    static const Bytes bytes = read_file(KVELDAR_FREEDOOM_WAD);
    return bytes;
}

struct Png {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;  // palette indices
    std::vector<uint8_t> palette; // 8-bit RGB triples
};

Png read_png(const fs::path &path) {
    Png image;
    FILE *in = std::fopen(path.c_str(), "rb");
    if (in == nullptr) {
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
        image.palette.insert(image.palette.end(),
                             {colours[i].red, colours[i].green, colours[i].blue});
    }
    image.pixels.resize(static_cast<size_t>(image.width) * image.height);
    for (int y = 0; y < image.height; ++y) {
        png_read_row(png, image.pixels.data() + static_cast<size_t>(y) * image.width, nullptr);
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(in);
    return image;
}

// A scratch folder of its own for each test.
fs::path scratch() {
    const auto *test = ::testing::UnitTest::GetInstance()->current_test_info();
    const fs::path dir =
        fs::path(KVELDAR_SCRATCH) / (std::string(test->test_suite_name()) + "." + test->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

struct Outcome {
    int status;
    std::string out;
    int screens;
};

// Runs kveldar-headless in dir with keys on standard input.
Outcome run_in(const fs::path &dir, const std::string &keys) {
    write_file(dir / "keys", Bytes(keys.begin(), keys.end()));
    for (const auto &entry : fs::directory_iterator(dir)) {
        if (entry.path().extension() == ".png") {
            fs::remove(entry.path());
        }
    }
    const std::string command =
        "cd '" + dir.string() + "' && '" KVELDAR_HEADLESS "' < keys > out 2> err";
    const int raw = std::system(command.c_str());
    Outcome run{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, {}, 0};
    const Bytes out = read_file(dir / "out");
    run.out.assign(out.begin(), out.end());
    while (fs::exists(dir / (std::string("screen-") + (run.screens < 9 ? "0" : "") +
                             std::to_string(run.screens + 1) + ".png"))) {
        ++run.screens;
    }
    return run;
}

fs::path screen(const fs::path &dir, int n) {
    char name[32];
    std::snprintf(name, sizeof name, "screen-%02d.png", n);
    return dir / name;
}

// Where the THINGS lumps of E1M1..E1M9 lie in a WAD image: (offset, size).
std::vector<std::pair<uint32_t, uint32_t>> things_lumps(const Bytes &wad) {
    auto u32 = [&](size_t at) {
        return wad[at] | wad[at + 1] << 8 | wad[at + 2] << 16 | uint32_t(wad[at + 3]) << 24;
    };
    const uint32_t count = u32(4), directory = u32(8);
    std::vector<std::pair<uint32_t, uint32_t>> found;
    for (int map = 1; map <= 9; ++map) {
        const std::string marker = "E1M" + std::to_string(map);
        bool seen = false;
        for (uint32_t i = 0; i < count; ++i) {
            const char *name = reinterpret_cast<const char *>(&wad[directory + 16 * i + 8]);
            if (!seen && std::string(name, strnlen(name, 8)) == marker) {
                seen = true;
            } else if (seen && std::string(name, strnlen(name, 8)) == "THINGS") {
                found.push_back({u32(directory + 16 * i), u32(directory + 16 * i + 4)});
                break;
            }
        }
    }
    return found;
}

int16_t type_at(const Bytes &wad, size_t at) {
    return static_cast<int16_t>(wad[at + 6] | wad[at + 7] << 8);
}

// Checks that `after` differs from `before` only in the type fields of the nine THINGS
// lumps, and that protected objects kept their types.
void expect_only_types_changed(const Bytes &before, const Bytes &after, const std::string &what) {
    ASSERT_EQ(before.size(), after.size()) << what;
    std::vector<bool> may_change(before.size(), false);
    for (const auto &[offset, size] : things_lumps(before)) {
        for (uint32_t k = 0; k + 10 <= size; k += 10) {
            may_change[offset + k + 6] = may_change[offset + k + 7] = true;
            const int16_t type = type_at(before, offset + k);
            if ((type >= 1 && type <= 6) || type == 13) {
                EXPECT_EQ(type_at(after, offset + k), type) << what;
            }
        }
    }
    size_t differing = 0;
    for (size_t i = 0; i < before.size(); ++i) {
        if (before[i] != after[i] && !may_change[i]) {
            ++differing;
        }
    }
    EXPECT_EQ(differing, 0u) << what << ": bytes outside the type fields changed";
}

} // namespace

TEST(Headless, WithoutAWadShowsTheErrorAndEndsWithStatusOne) {
    const fs::path dir = scratch();
    const Outcome run = run_in(dir, "");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.screens, 1);
    const Png png = read_png(screen(dir, 1));
    EXPECT_EQ(png.width, 320);
    EXPECT_TRUE(shows_text(png.pixels.data(), 0, 0, "Error opening .WAD file."));
    EXPECT_EQ(run.out, "");
}

TEST(Headless, FreedoomTitleMenuClosingLinesAndTextScreen) {
    const fs::path dir = scratch();
    write_file(dir / "doom1.wad", freedoom());
    const Outcome run = run_in(dir, "3\r\n\r\n\r\n"); // CR LF is one Enter
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, ""); // every lump was found
    ASSERT_EQ(run.screens, 4);

    // The first screen: the title under the welcome text and the menu, in palette 7.
    const Png first = read_png(screen(dir, 1));
    ASSERT_EQ(first.width, 320);
    ASSERT_EQ(first.height, 200);
    EXPECT_TRUE(
        shows_text(first.pixels.data(), 0, 0,
                   "Welcome to DOOM VARKSHADE\", this program will make DOOM even harder!"));
    EXPECT_TRUE(shows_text(first.pixels.data(), 0, 12, "Enter a number : "));
    EXPECT_TRUE(shows_text(first.pixels.data(), 59, 23, "QIRN"));
    const Bytes &wad = freedoom();
    auto u32 = [&](size_t at) {
        return wad[at] | wad[at + 1] << 8 | wad[at + 2] << 16 | uint32_t(wad[at + 3]) << 24;
    };
    uint32_t playpal = 0;
    for (uint32_t i = 0; i < u32(4); ++i) {
        if (std::memcmp(&wad[u32(8) + 16 * i + 8], "PLAYPAL", 8) == 0) {
            playpal = u32(u32(8) + 16 * i);
        }
    }
    ASSERT_EQ(first.palette.size(), 768u);
    for (int i = 0; i < 765; ++i) {
        const uint8_t v = wad[playpal + 5376 + i] & 63;
        ASSERT_EQ(first.palette[i], (v * 255 + 31) / 63) << "component " << i;
    }
    EXPECT_EQ(first.palette[765] + first.palette[766] + first.palette[767], 0);
    std::map<uint8_t, int> colours;
    for (uint8_t p : first.pixels) {
        ++colours[p];
    }
    EXPECT_GT(colours.size(), 50u) << "the title is a picture, not a plain screen";

    const Png closing = read_png(screen(dir, 3));
    EXPECT_TRUE(shows_text(closing.pixels.data(), 0, 24,
                           "Read KVELDAR.DOC for the settings and how to undo them."));
    const Png text = read_png(screen(dir, 4));
    EXPECT_EQ(text.width, 720);
    EXPECT_EQ(text.height, 400);
    EXPECT_EQ(text.palette.size(), 48u);
}

TEST(Headless, EndOfInputActsAsABreak) {
    const fs::path dir = scratch();
    write_file(dir / "doom1.wad", freedoom());
    const Outcome run = run_in(dir, "");
    EXPECT_EQ(run.status, 130);
    EXPECT_EQ(run.screens, 1); // the menu, written at the wait; nothing after the break
    EXPECT_TRUE(fs::exists(dir / "KVELDAR.BAK"));
    EXPECT_EQ(read_file(dir / "doom1.wad"), freedoom());
}

TEST(Headless, EverySettingOnFreedoomAndZeroAfterEach) {
    const fs::path dir = scratch();
    const Bytes &original = freedoom();
    write_file(dir / "doom1.wad", original);
    std::map<int, Bytes> results;
    for (int setting : {-1, 1, 2, 3, 4, 5, 6}) {
        const std::string what = "setting " + std::to_string(setting);
        ASSERT_EQ(run_in(dir, std::to_string(setting) + "\n\n\n").status, 0) << what;
        results[setting] = read_file(dir / "doom1.wad");
        expect_only_types_changed(original, results[setting], what);
        EXPECT_NE(results[setting], original) << what;
        ASSERT_EQ(run_in(dir, "0\n\n\n").status, 0) << what;
        EXPECT_EQ(read_file(dir / "doom1.wad"), original) << "0 after " << what;
    }
    // The backup holds the whole records of the nine maps, in order.
    Bytes saved;
    for (const auto &[offset, size] : things_lumps(original)) {
        saved.insert(saved.end(), original.begin() + offset,
                     original.begin() + offset + size / 10 * 10);
    }
    EXPECT_EQ(read_file(dir / "KVELDAR.BAK"), saved);

    // Easy: no monster left, only barrels where monsters stood.
    for (const auto &[offset, size] : things_lumps(original)) {
        for (uint32_t k = 0; k + 10 <= size; k += 10) {
            const int16_t type = type_at(results[-1], offset + k);
            for (int16_t monster : {3004, 9, 3001, 3002, 58, 3003}) {
                EXPECT_NE(type, monster);
            }
        }
    }
    // Settings do not build on each other: 3 after 6 equals 3 on the untouched WAD.
    ASSERT_EQ(run_in(dir, "6\n\n\n").status, 0);
    ASSERT_EQ(run_in(dir, "3\n\n\n").status, 0);
    EXPECT_EQ(read_file(dir / "doom1.wad"), results[3]);
}

TEST(Headless, ARefusedRunLeavesTheWadAsItWas) {
    const fs::path dir = scratch();
    write_file(dir / "doom1.wad", freedoom());
    write_file(dir / "KVELDAR.BAK", Bytes(1234, 0));
    const Outcome run = run_in(dir, "3\n\n\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(read_file(dir / "doom1.wad"), freedoom());
    EXPECT_EQ(read_file(dir / "KVELDAR.BAK"), Bytes(1234, 0));
    ASSERT_EQ(run.screens, 1);
    const Png png = read_png(screen(dir, 1));
    EXPECT_TRUE(shows_text(png.pixels.data(), 0, 2,
                           "Error: KVELDAR.BAK does not fit this WAD (wrong size)."));
}
