#include "common/textfile.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

namespace q04 {
namespace {

// A file read as it goes gives the same lines as the whole file split at once, across the
// reader's block boundaries, and a line stays valid while the next one is read.
TEST(LineSource, StreamedLinesAreTheSplitLines) {
    const std::string path =
        (std::filesystem::temp_directory_path() / ("q04-lines-" + std::to_string(getpid()))).string();
    std::string longLine(70000, 'x');
    for (const std::string& text : {std::string("a\r\nb\n\n\r\nc"), std::string("one\r\n"), std::string(""),
                                   std::string("\n"), "x\n" + longLine + "\r\ny\n" + longLine}) {
        SCOPED_TRACE(text.substr(0, 20));
        ASSERT_TRUE(writeFileBytes(path, text));
        LineSource src;
        ASSERT_TRUE(src.open(path));
        std::vector<std::string> got;
        const std::string* previous = nullptr;
        while (const std::string* line = src.next()) {
            if (previous) EXPECT_EQ(*previous, got.back());
            got.push_back(*line);
            previous = line;
        }
        EXPECT_EQ(got, splitLines(text));
        EXPECT_FALSE(src.readFailed());
    }
    std::remove(path.c_str());
    LineSource missing;
    EXPECT_FALSE(missing.open(path));
}

}  // namespace
}  // namespace q04
