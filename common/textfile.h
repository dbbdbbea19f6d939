// Whole-file reading for the small text and binary files of the system.
#pragma once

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

// Sequential reader over the lines of a text file.
class LineSource {
public:
    LineSource() = default;
    explicit LineSource(std::vector<std::string> lines) : lines_(std::move(lines)) {}
    bool load(const std::string& path);
    // The next line, or nothing at the end of the file.
    const std::string* next() { return pos_ < lines_.size() ? &lines_[pos_++] : nullptr; }
    bool atEnd() const { return pos_ >= lines_.size(); }
    size_t lineNumber() const { return pos_; }

private:
    std::vector<std::string> lines_;
    size_t pos_ = 0;
};

}  // namespace q04
