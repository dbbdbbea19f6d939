#include "common/tempdirs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace q04 {
namespace {

namespace fs = std::filesystem;

// A work directory goes with everything in it, and nothing a link in it names: the engine's
// cache is reached from every work directory through a link.
TEST(TempDirs, RemovingATreeRemovesItsLinksNeverWhatTheyName) {
    const std::string work = MakeWorkDirName();
    ASSERT_FALSE(work.empty());
    struct stat st {};
    ASSERT_EQ(::stat(work.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    const fs::path outside = fs::path(work).parent_path().string() + "-outside";
    fs::create_directories(outside / "kept");
    std::ofstream(outside / "kept" / "file") << "x";
    fs::create_directories(fs::path(work) / "a" / "b");
    std::ofstream(fs::path(work) / "a" / "b" / "deep") << "y";
    std::ofstream(fs::path(work) / "top") << "z";
    fs::create_directory_symlink(outside / "kept", fs::path(work) / "dirlink");
    fs::create_directory_symlink(outside / "kept", fs::path(work) / "a" / "dirlink");
    fs::create_symlink(outside / "kept" / "file", fs::path(work) / "filelink");
    fs::create_symlink(outside / "missing", fs::path(work) / "dangling");

    EXPECT_TRUE(RemoveTree(work));
    EXPECT_FALSE(fs::exists(fs::symlink_status(work)));
    EXPECT_TRUE(fs::exists(outside / "kept" / "file"));
    fs::remove_all(outside);
    EXPECT_TRUE(RemoveTree(work));  // nothing there: nothing to do
}

// TMPDIR is taken only when it names a writable directory; otherwise /tmp, never the current
// directory.
TEST(TempDirs, TheTemporaryDirectoryIsUsableOrTmp) {
    const char* saved = std::getenv("TMPDIR");
    const std::string keep = saved ? saved : "";
    const fs::path own = fs::temp_directory_path() / ("q04-tmpdir-" + std::to_string(::getpid()));
    fs::create_directories(own);
    for (const auto& [value, expected] : {std::pair{own.string() + "//", own.string() + "/"},
                                          std::pair{own.string() + "/missing", std::string("/tmp/")},
                                          std::pair{std::string("relative"), std::string("/tmp/")},
                                          std::pair{std::string(), std::string("/tmp/")}}) {
        SCOPED_TRACE(value);
        ::setenv("TMPDIR", value.c_str(), 1);
        EXPECT_EQ(TempDirName(), expected);
    }
    if (saved) ::setenv("TMPDIR", keep.c_str(), 1);
    else ::unsetenv("TMPDIR");
    fs::remove_all(own);
}

}  // namespace
}  // namespace q04
