// Whole runs on the Freedoom WAD in the fake file system: with one read or one write of the
// disk failing, the run must stop with status 1, leave no record made of a failed read's
// 255s, and setting 0 must then give the original WAD back byte for byte; and the reads
// before the menu must each have been asked for ahead.
#include "main/sequence.h"

#include "display/screen.h"
#include "episode/episode.h"
#include "support/fake_platform.h"
#include "support/wad_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

using namespace wad_image;

namespace {

// Sets the fake's files to these. The WAD's bytes are copied into the vector already there,
// which keeps hundreds of runs on a 27 MB WAD from allocating it afresh each time.
void set_files(const std::map<std::string, fake::File> &files) {
    for (auto it = fake::files.begin(); it != fake::files.end();) {
        it = files.count(it->first) != 0 ? std::next(it) : fake::files.erase(it);
    }
    for (const auto &[name, file] : files) {
        fake::files[name].bytes.assign(file.bytes.begin(), file.bytes.end());
        fake::files[name].read_only = file.read_only;
    }
}

episode::Outcome last_outcome; // how the last run() ended

// A run with the files there are now and these keys, Enter for every key wait past them,
// and the raw read or write of that number failing. Returns the exit status.
int run(const std::string &keys, long failing_read = -1, long failing_write = -1) {
    fake::reset_keeping_files(keys, failing_read, failing_write);
    display::text_column = display::text_row = 0;
    last_outcome = sequence::run();
    return sequence::exit_status(last_outcome);
}

bool has_record_of_255s(const Bytes &bytes, size_t from, size_t size) {
    const Bytes all_255(wad::ThingRecord::bytes, 0xFF);
    for (size_t at = from; at + all_255.size() <= from + size; at += all_255.size()) {
        if (std::equal(all_255.begin(), all_255.end(), bytes.begin() + static_cast<long>(at))) {
            return true;
        }
    }
    return false;
}

// After a run that failed: no record of 255s in the maps or in a backup, no temporary file
// left, and setting 0 then gives the original WAD.
void expect_recoverable(const Bytes &original, const std::string &what) {
    const Bytes wad = fake::files["doom1.wad"].bytes;
    for (const auto &[filepos, size] : things_lumps(wad)) {
        EXPECT_FALSE(has_record_of_255s(wad, filepos, size)) << what << ": in the WAD";
    }
    if (fake::files.count("KVELDAR.BAK") != 0) {
        const Bytes &backup = fake::files["KVELDAR.BAK"].bytes;
        EXPECT_FALSE(has_record_of_255s(backup, 0, backup.size())) << what << ": in the backup";
    }
    EXPECT_EQ(fake::files.count("KVELDAR.$$$"), 0u) << what;
    static const Bytes original_backup = backup_of(original);
    ASSERT_EQ(run("0\r"), sequence::exit_ok) << what;
    EXPECT_TRUE(fake::files["doom1.wad"].bytes == original) << what << ": setting 0";
    EXPECT_TRUE(fake::files["KVELDAR.BAK"].bytes == original_backup) << what;
}

} // namespace

TEST(FailingDisk, AnyReadOrWriteThatFailsStopsTheRunAndSettingZeroRestores) {
    const Bytes &original = freedoom();
    ASSERT_FALSE(original.empty()) << KVELDAR_FREEDOOM_WAD;
    // The files of a first run, and of a later one (the maps at setting 6, their backup).
    const std::map<std::string, fake::File> first = {{"doom1.wad", {original, false}}};
    set_files(first);
    ASSERT_EQ(run("6\r"), sequence::exit_ok);
    const std::map<std::string, fake::File> later = fake::files;
    ASSERT_FALSE(later.at("doom1.wad").bytes == original);

    for (const auto &[name, files] : {std::pair{"first run", first}, {"later run", later}}) {
        set_files(files);
        ASSERT_EQ(run("3\r"), sequence::exit_ok) << name;
        const long reads = fake::raw_reads, writes = fake::raw_writes;
        ASSERT_GT(reads, 10) << name;
        ASSERT_GT(writes, 1) << name;
        for (long n = 0; n < reads + writes; ++n) {
            const bool reading = n < reads;
            const std::string what = std::string(name) + (reading ? ", read " : ", write ") +
                                     std::to_string(reading ? n : n - reads) + " failing";
            set_files(files);
            EXPECT_EQ(run("3\r", reading ? n : -1, reading ? -1 : n - reads), sequence::exit_failed)
                << what;
            EXPECT_EQ(fake::open_handles(), 0) << what;
            // Named as what it was, with its reason: never a missing map or a bad backup.
            const episode::FileFailure &failure = last_outcome.file_failure;
            EXPECT_NE(failure.file, nullptr) << what;
            EXPECT_EQ(failure.failed, reading ? platform::Failed::read : platform::Failed::write)
                << what;
            EXPECT_EQ(failure.reason, fake::io_error) << what;
            EXPECT_FALSE(last_outcome.maps_written) << what;
            // The run stops at the failure: no lump search goes on on the failed stream to
            // report lumps "not found" (the Freedoom WAD has every lump the run looks for).
            EXPECT_EQ(fake::console.find("Error, not found."), std::string::npos) << what;
            expect_recoverable(original, what);
        }
    }
}

// Before the menu the run reads the title's lumps and the maps' THINGS one after another.
// Each is asked for ahead (a prefetch), so that where every read waits on the browser they
// are read together: every read of the WAD before the first key wait, other than of its
// header and directory, starts in a range asked for before it.
TEST(FreedoomRun, EveryLumpReadBeforeTheMenuWasAskedForAhead) {
    set_files({{"doom1.wad", {freedoom()}}});
    ASSERT_EQ(run("0\r"), sequence::exit_ok);
    const uint32_t directory_start = read_directory(freedoom()).header.infotableofs;
    std::vector<fake::Access> asked;
    size_t lump_reads = 0;
    for (const fake::Access &access : fake::accesses) {
        if (access.after_waits > 0 || access.name != "doom1.wad") {
            continue;
        }
        if (access.hint) {
            asked.push_back(access);
            continue;
        }
        if (access.offset < wad::WadHeader::bytes || access.offset >= directory_start) {
            continue;
        }
        ++lump_reads;
        EXPECT_TRUE(std::any_of(asked.begin(), asked.end(),
                                [&](const fake::Access &a) {
                                    return access.offset >= a.offset &&
                                           access.offset - a.offset < a.n;
                                }))
            << "the read at " << access.offset << " was not asked for";
    }
    EXPECT_GT(lump_reads, 9u); // the title's lumps and the maps' THINGS, some sharing a read
}
