// Whole-file reading for the small text and binary files of the system.
#pragma once

#include <array>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace q04 {

// The file's bytes, or nothing when it cannot be opened or read.
std::optional<std::string> readFileBytes(const std::string& path);

// Writes bytes to a file, replacing it; false on failure.
bool writeFileBytes(const std::string& path, std::string_view bytes);

// Splits text into lines at LF; a CR before the LF is removed. A last line without a line
// end is a line; the empty piece after a final line end is not.
std::vector<std::string> splitLines(std::string_view text);

// Sequential reader over the lines of a text file (the line rules of splitLines). `load`
// holds the whole file; `open` reads it as it goes, so that a long file costs no more memory
// than its longest line: then a line returned stays valid until the second call after it.
class LineSource {
public:
    LineSource() = default;
    explicit LineSource(std::vector<std::string> lines) : lines_(std::move(lines)) {}
    bool load(const std::string& path);
    bool open(const std::string& path);
    // The next line, or nothing at the end of the file.
    const std::string* next() {
        if (file_) return nextFromFile();
        return pos_ < lines_.size() ? &lines_[pos_++] : nullptr;
    }
    // False when reading the opened file failed (the lines up to the failure were returned).
    bool readFailed() const { return failed_; }

private:
    const std::string* nextFromFile();
    bool fill();

    std::vector<std::string> lines_;
    size_t pos_ = 0;
    std::shared_ptr<std::FILE> file_;
    std::string chunk_;                 // bytes read from the file, not yet returned
    size_t chunkPos_ = 0;
    std::array<std::string, 2> recent_;  // the last two lines returned from the file
    size_t turn_ = 0;
    bool failed_ = false;
};

}  // namespace q04
