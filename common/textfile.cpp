#include "common/textfile.h"

#include <sys/stat.h>

#include <cstdio>

namespace q04 {

std::optional<std::string> readFileBytes(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return std::nullopt;
    // Read in one piece when the size is known (a byte more, to see the end), so that a large
    // directory is not copied over and over as it grows.
    struct stat st {};
    std::string bytes(::fstat(::fileno(f), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0
                          ? static_cast<std::size_t>(st.st_size) + 1
                          : 65536,
                      '\0');
    std::size_t got = 0;
    for (;;) {
        if (got == bytes.size()) bytes.resize(2 * bytes.size());
        const std::size_t n = std::fread(bytes.data() + got, 1, bytes.size() - got, f);
        got += n;
        if (n == 0) break;
    }
    const bool bad = std::ferror(f) != 0;
    std::fclose(f);
    if (bad) return std::nullopt;
    bytes.resize(got);
    return bytes;
}

bool writeFileBytes(const std::string& path, std::string_view bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

std::vector<std::string> splitLines(std::string_view text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        const bool last = end == std::string_view::npos;
        if (last) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.emplace_back(line);
        start = last ? text.size() : end + 1;
    }
    return lines;
}

bool LineSource::load(const std::string& path) {
    auto bytes = readFileBytes(path);
    if (!bytes) return false;
    lines_ = splitLines(*bytes);
    pos_ = 0;
    file_.reset();
    return true;
}

bool LineSource::open(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    file_.reset(f, [](std::FILE* p) { std::fclose(p); });
    lines_.clear();
    pos_ = 0;
    chunk_.clear();
    chunkPos_ = 0;
    failed_ = false;
    return true;
}

// Reads the next block of the file behind what is left of the current one; false at the end.
bool LineSource::fill() {
    constexpr size_t kBlock = 65536;
    chunk_.erase(0, chunkPos_);
    chunkPos_ = 0;
    const size_t had = chunk_.size();
    chunk_.resize(had + kBlock);
    const size_t n = std::fread(chunk_.data() + had, 1, kBlock, file_.get());
    chunk_.resize(had + n);
    if (n == 0 && std::ferror(file_.get())) failed_ = true;
    return n > 0;
}

const std::string* LineSource::nextFromFile() {
    size_t end;
    bool more = true;
    while ((end = chunk_.find('\n', chunkPos_)) == std::string::npos && (more = fill())) {
    }
    if (end == std::string::npos) end = chunk_.size();  // the last line has no line end
    if (end == chunkPos_ && !more) return nullptr;      // nothing after the last line end
    std::string& line = recent_[turn_ ^= 1];
    line.assign(chunk_, chunkPos_, end - chunkPos_);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    chunkPos_ = end < chunk_.size() ? end + 1 : end;
    return &line;
}

}  // namespace q04
