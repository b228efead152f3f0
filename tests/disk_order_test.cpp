// The order in which a real run puts its files on the disk, from the system calls that
// strace records: the backup whole on the disk and in its place before the WAD's first
// byte changes, and the WAD on the disk before the closing lines say it is done.
#include "support/headless_run.h"
#include "support/screen_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

using namespace headless_run;

namespace {

// The calls that succeeded, in order, as "write NAME", "fsync NAME" (NAME "." for the
// folder), "rename FROM TO" and "open NAME", each file named as it was opened.
std::vector<std::string> file_calls(const fs::path &trace) {
    static const std::regex open(R"re(^openat\(AT_FDCWD, "([^"]*)", .*\) = (\d+)$)re");
    static const std::regex on_descriptor(
        R"re(^(pwrite64|fsync|close)\((\d+)[,)].* = (-?\d+).*$)re");
    static const std::regex rename(
        R"re(^renameat2\(AT_FDCWD, "([^"]*)", AT_FDCWD, "([^"]*)", RENAME_NOREPLACE\) = 0$)re");
    static const std::regex replace(R"re(^rename\("([^"]*)", "([^"]*)"\) += 0$)re");
    std::ifstream in(trace);
    std::map<std::string, std::string> opened; // descriptor -> name
    std::vector<std::string> calls;
    std::smatch m;
    for (std::string line; std::getline(in, line);) {
        if (std::regex_match(line, m, open)) {
            opened[m[2]] = m[1];
            calls.push_back("open " + m[1].str());
        } else if (std::regex_match(line, m, on_descriptor) && m[3] != "-1") {
            const std::string name = opened[m[2]];
            if (m[1] == "close") {
                opened.erase(m[2]);
            } else {
                calls.push_back((m[1] == "pwrite64" ? "write " : "fsync ") + name);
            }
        } else if (std::regex_match(line, m, rename)) {
            calls.push_back("rename " + m[1].str() + " " + m[2].str());
        } else if (std::regex_match(line, m, replace)) {
            calls.push_back("replace " + m[1].str() + " " + m[2].str());
        }
    }
    return calls;
}

long first(const std::vector<std::string> &calls, const std::string &call, long from = 0) {
    const auto it = std::find(calls.begin() + from, calls.end(), call);
    return it == calls.end() ? -1 : it - calls.begin();
}

long last(const std::vector<std::string> &calls, const std::string &call) {
    const auto it = std::find(calls.rbegin(), calls.rend(), call);
    return it == calls.rend() ? -1 : calls.rend() - it - 1;
}

// The first screen that shows the closing lines, or 0.
int closing_screen(const fs::path &dir, int screens) {
    for (int n = 1; n <= screens; ++n) {
        const Png png = read_png(screen(dir, n));
        for (int row = 0; row < 25; ++row) {
            if (png.width == 320 &&
                screen_text::shows_text(png.pixels.data(), 0, row, "Completed. Have fun!")) {
                return n;
            }
        }
    }
    return 0;
}

const std::string traced = "ASAN_OPTIONS=detect_leaks=0 strace -o trace.txt "
                           "-e trace=openat,pwrite64,fsync,rename,renameat2,close";

} // namespace

TEST(DiskOrder, TheBackupIsOnTheDiskBeforeTheWadChangesAndTheWadBeforeTheClosingLines) {
    const fs::path dir = scratch();
    write_file(dir / "doom1.wad", freedoom());
    // LeakSanitizer cannot work under ptrace; the other sanitizer builds' checks still do.
    const Outcome run = run_in(dir, "3\n\n\n", traced);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> calls = file_calls(dir / "trace.txt");
    const int closing = closing_screen(dir, run.screens);
    ASSERT_NE(closing, 0) << "no screen shows the closing lines";

    const long backup_flushed = first(calls, "fsync KVELDAR.$$$");
    const long renamed = first(calls, "rename KVELDAR.$$$ KVELDAR.BAK");
    ASSERT_NE(backup_flushed, -1);
    ASSERT_NE(renamed, -1);
    const long folder_flushed = first(calls, "fsync .", renamed);
    const long wad_written = first(calls, "write doom1.wad");
    const long wad_flushed = last(calls, "fsync doom1.wad");
    const long closing_lines = first(calls, "open " + screen(fs::path(), closing).string());
    ASSERT_NE(folder_flushed, -1);
    ASSERT_NE(wad_written, -1);
    ASSERT_NE(wad_flushed, -1);
    EXPECT_LT(last(calls, "write KVELDAR.$$$"), backup_flushed) << "backup data after its flush";
    EXPECT_LT(backup_flushed, renamed);
    EXPECT_LT(folder_flushed, wad_written);
    EXPECT_LT(last(calls, "write doom1.wad"), wad_flushed) << "WAD data after its flush";
    EXPECT_LT(wad_flushed, closing_lines);
}

// The add-on as the backup: KVELDAR.$WD on the disk, then renamed over the old KVELDAR.WAD,
// the folder's entry on the disk, all before the closing lines; the WAD opened for reading
// only and never written.
TEST(DiskOrder, TheAddonIsOnTheDiskAndInPlaceBeforeTheClosingLines) {
    const fs::path dir = scratch();
    write_file(dir / "doom1.wad", freedoom());
    for (const char *keys : {"6\n\n\n", "3\n\n\n"}) { // the second replaces the first's
        const Outcome run = run_in(dir, keys, traced, KVELDAR_HEADLESS, {"--pwad"});
        ASSERT_EQ(run.status, 0) << run.err;
        const std::vector<std::string> calls = file_calls(dir / "trace.txt");
        const int closing = closing_screen(dir, run.screens);
        ASSERT_NE(closing, 0) << "no screen shows the closing lines";
        const long flushed = first(calls, "fsync KVELDAR.$WD");
        const long replaced = first(calls, "replace KVELDAR.$WD KVELDAR.WAD");
        ASSERT_NE(flushed, -1);
        ASSERT_NE(replaced, -1);
        const long folder_flushed = first(calls, "fsync .", replaced);
        ASSERT_NE(folder_flushed, -1);
        EXPECT_LT(last(calls, "write KVELDAR.$WD"), flushed) << "add-on data after its flush";
        EXPECT_LT(flushed, replaced);
        EXPECT_LT(folder_flushed, first(calls, "open " + screen(fs::path(), closing).string()));
        EXPECT_EQ(first(calls, "write doom1.wad"), -1);
        std::ifstream trace(dir / "trace.txt");
        for (std::string line; std::getline(trace, line);) {
            if (line.find("\"doom1.wad\"") != std::string::npos) {
                EXPECT_NE(line.find("O_RDONLY"), std::string::npos) << line;
            }
        }
    }
    EXPECT_TRUE(read_file(dir / "doom1.wad") == freedoom());
}
