// The host file layer on a real folder: names in any letter case, the folder the program
// works in, and the reasons it keeps for failures.
#include "platform/host/files.h"
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

fs::path scratch() {
    const auto *test = ::testing::UnitTest::GetInstance()->current_test_info();
    const fs::path dir = fs::path(KVELDAR_SCRATCH) / (std::string("HostFiles.") + test->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

void touch(const fs::path &path, const std::string &text = "x") {
    std::ofstream(path) << text;
}

std::string name_of(const char *path) {
    return fs::path(path).filename().string();
}

} // namespace

TEST(HostFiles, TheExactNameFirstThenOtherSpellingsInByteOrder) {
    const fs::path dir = scratch();
    ASSERT_TRUE(host_files::set_folder(dir.c_str()));
    EXPECT_EQ(name_of(host_files::path_of("doom1.wad")), "doom1.wad"); // nothing there yet
    for (const char *name : {"dOOM1.wad", "doom1.WAD", "Doom1.wad"}) {
        touch(dir / name);
    }
    EXPECT_EQ(name_of(host_files::path_of("doom1.wad")), "Doom1.wad");
    touch(dir / "DOOM1.WAD");
    EXPECT_EQ(name_of(host_files::path_of("doom1.wad")), "DOOM1.WAD");
    touch(dir / "doom1.wad");
    EXPECT_EQ(name_of(host_files::path_of("doom1.wad")), "doom1.wad");
    EXPECT_EQ(fs::path(host_files::path_of("doom1.wad")).parent_path(), dir);
    ASSERT_TRUE(host_files::set_folder((dir.string() + "//").c_str()));
    EXPECT_EQ(std::string(host_files::path_of("doom1.wad")), (dir / "doom1.wad").string());
    // A longer or shorter name is no other spelling.
    EXPECT_EQ(name_of(host_files::path_of("doom1.wa")), "doom1.wa");
}

TEST(HostFiles, StreamsOpenRenameAndRemoveInAnyLetterCase) {
    const fs::path dir = scratch();
    ASSERT_TRUE(host_files::set_folder(dir.c_str()));
    touch(dir / "Doom.Wad", "WAD");
    touch(dir / "kveldar.bak", "BAK");
    platform::Stream *wad = platform::open("doom.wad", platform::OpenMode::update);
    ASSERT_NE(wad, nullptr);
    char got[4] = {};
    EXPECT_EQ(platform::read(wad, got, 3), 3u);
    EXPECT_STREQ(got, "WAD");
    EXPECT_TRUE(platform::close(wad));
    EXPECT_TRUE(platform::file_exists("KVELDAR.BAK"));

    // A new file is made under the name as the program spells it; a rename never replaces
    // a file that has the target's name in another letter case.
    platform::Stream *temp = platform::open("KVELDAR.$$$", platform::OpenMode::write);
    ASSERT_NE(temp, nullptr);
    EXPECT_TRUE(platform::close(temp));
    EXPECT_TRUE(fs::exists(dir / "KVELDAR.$$$"));
    EXPECT_FALSE(platform::rename_file("KVELDAR.$$$", "KVELDAR.BAK"));
    EXPECT_TRUE(platform::remove_file("KVELDAR.BAK"));
    EXPECT_FALSE(fs::exists(dir / "kveldar.bak"));
    EXPECT_TRUE(platform::rename_file("KVELDAR.$$$", "KVELDAR.BAK"));
    EXPECT_TRUE(fs::exists(dir / "KVELDAR.BAK"));
}

TEST(HostFiles, AFailureKeepsItsPathAndTheSystemsReason) {
    const fs::path dir = scratch();
    ASSERT_TRUE(host_files::set_folder(dir.c_str()));
    fs::create_directory(dir / "DOOM1.WAD");
    EXPECT_EQ(platform::open("doom1.wad", platform::OpenMode::update), nullptr);
    // A name that is not there leaves the reason for the one that is.
    EXPECT_EQ(platform::open("doom.wad", platform::OpenMode::update), nullptr);
    const host_files::Failure *failure = host_files::last_failure();
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(fs::path(failure->path), dir / "DOOM1.WAD");
    EXPECT_STREQ(failure->reason, "Is a directory");

    touch(dir / "KVELDAR.$$$");
    touch(dir / "KVELDAR.BAK");
    EXPECT_FALSE(platform::rename_file("KVELDAR.$$$", "KVELDAR.BAK"));
    EXPECT_STREQ(platform::reason_text(platform::file_reason()), "File exists");
}

TEST(HostFiles, AFolderPathTooLongIsRefused) {
    const std::string long_path(5000, 'a');
    EXPECT_TRUE(host_files::set_folder("."));
    EXPECT_FALSE(host_files::set_folder(long_path.c_str()));
    EXPECT_STREQ(host_files::folder(), ".");
}

TEST(HostFiles, MakeFoldersMakesEveryMissingFolderAndStopsAtAFile) {
    const fs::path dir = scratch();
    const fs::path deep = dir / "share" / "games" / "doom";
    int error = -1;
    ASSERT_TRUE(host_files::make_folders((deep.string() + "/").c_str(), &error));
    EXPECT_EQ(error, 0);
    EXPECT_TRUE(fs::is_directory(deep));
    touch(deep / "KVELDAR.WAD");
    EXPECT_TRUE(host_files::make_folders(deep.c_str(), &error)); // there already: kept as it is
    EXPECT_TRUE(fs::exists(deep / "KVELDAR.WAD"));

    touch(dir / "file");
    EXPECT_FALSE(host_files::make_folders((dir / "file" / "games" / "doom").c_str(), &error));
    EXPECT_EQ(error, ENOTDIR);
    EXPECT_FALSE(host_files::make_folders(std::string(5000, 'a').c_str(), &error));
    EXPECT_EQ(error, ENAMETOOLONG);
}

TEST(HostFiles, FindIwadLooksWhereEnginesLookOnRealFolders) {
    // The search itself is iwad_search's (its own table); here the system's side of it: the
    // environment read, names in any letter case, and a folder of a WAD's name passed over.
    const fs::path dir = scratch();
    fs::create_directories(dir / "a" / "doom.wad");
    fs::create_directories(dir / "b");
    touch(dir / "b" / "FreeDoom1.Wad");
    fs::create_directories(dir / "data" / "games" / "doom");
    touch(dir / "data" / "games" / "doom" / "doom.wad");
    setenv("DOOMWADDIR", (dir / "none").c_str(), 1);
    setenv("DOOMWADPATH", ((dir / "a").string() + ":" + (dir / "b").string()).c_str(), 1);
    setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
    iwad_search::Found found;
    ASSERT_TRUE(host_files::find_iwad(&found));
    EXPECT_EQ(fs::path(found.folder), dir / "b");
    EXPECT_STREQ(found.name, "FreeDoom1.Wad");

    unsetenv("DOOMWADPATH");
    ASSERT_TRUE(host_files::find_iwad(&found));
    EXPECT_EQ(fs::path(found.folder), dir / "data" / "games" / "doom");

    char folder[host_files::path_max];
    int error = -1;
    setenv("XDG_DATA_HOME", (dir / "home-data").c_str(), 1);
    ASSERT_TRUE(host_files::addon_folder_for(found.folder, true, folder, &error));
    EXPECT_EQ(fs::path(folder), dir / "home-data" / "games" / "doom");
    EXPECT_TRUE(fs::is_directory(folder));
    unsetenv("XDG_DATA_HOME");
    unsetenv("HOME");
    EXPECT_FALSE(host_files::addon_folder_for(found.folder, true, folder, &error));
    EXPECT_STREQ(folder, "");
}
