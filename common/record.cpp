#include "common/record.h"

#include <cmath>

namespace q04 {

namespace {

// The value with `decimals` places. %.*f rounds the exact binary value correctly; a value
// that lies exactly halfway (12.25 to one place) is rounded away from zero, as a reader
// of the report expects, where printf would round it to even.
std::string roundedDecimal(double value, int decimals) {
    char buf[512];
    constexpr int kGuard = 30;  // exact halves of values the engine prints show as 5 then zeros
    int n = std::snprintf(buf, sizeof buf, "%.*f", decimals + kGuard, std::fabs(value));
    if (n < 0 || n >= static_cast<int>(sizeof buf)) return {};
    const std::string exact(buf, static_cast<size_t>(n));
    const size_t point = exact.find('.');
    const std::string tail = exact.substr(point + 1 + static_cast<size_t>(decimals));
    if (tail[0] == '5' && tail.find_first_not_of('0', 1) == std::string::npos) {
        std::string s = exact.substr(0, point + 1 + static_cast<size_t>(decimals));
        if (decimals == 0) s.pop_back();
        int i = static_cast<int>(s.size()) - 1;
        for (; i >= 0; --i) {
            if (s[i] == '.') continue;
            if (s[i] == '9') {
                s[i] = '0';
            } else {
                ++s[i];
                break;
            }
        }
        if (i < 0) s.insert(s.begin(), '1');
        return value < 0 ? "-" + s : s;
    }
    n = std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
    if (n < 0 || n >= static_cast<int>(sizeof buf)) return {};
    return std::string(buf, static_cast<size_t>(n));
}

}  // namespace

std::string formatI(std::int64_t value, int width) {
    std::string digits = std::to_string(value);
    if (static_cast<int>(digits.size()) > width) return std::string(static_cast<size_t>(width), '*');
    return std::string(static_cast<size_t>(width) - digits.size(), ' ') + digits;
}

std::string formatF(double value, int width, int decimals) {
    if (!std::isfinite(value)) return std::string(static_cast<size_t>(width), '*');
    std::string s = roundedDecimal(value, decimals);
    if (s.empty()) return std::string(static_cast<size_t>(width), '*');
    if (s[0] == '-' && s.find_first_not_of("-0.") == std::string::npos) s.erase(0, 1);
    if (static_cast<int>(s.size()) > width) {
        if (s.compare(0, 2, "0.") == 0) s.erase(0, 1);
        else if (s.compare(0, 3, "-0.") == 0) s.erase(1, 1);
    }
    if (static_cast<int>(s.size()) > width) return std::string(static_cast<size_t>(width), '*');
    return std::string(static_cast<size_t>(width) - s.size(), ' ') + s;
}

Record& Record::padded(std::string_view bytes, int width) {
    const size_t w = static_cast<size_t>(width > 0 ? width : 0);
    if (bytes.size() >= w) {
        buf_.append(bytes.substr(0, w));
    } else {
        buf_.append(bytes);
        buf_.append(w - bytes.size(), ' ');
    }
    return *this;
}

RecordFile::~RecordFile() { close(); }

bool RecordFile::open(const std::string& path) {
    close();
    file_ = std::fopen(path.c_str(), "wb");
    failed_ = file_ == nullptr;
    return file_ != nullptr;
}

void RecordFile::close() {
    if (file_) {
        if (std::fclose(file_) != 0) failed_ = true;
        file_ = nullptr;
    }
}

void RecordFile::write(std::string_view record) {
    if (!file_) return;
    if (std::fwrite(record.data(), 1, record.size(), file_) != record.size() || std::fputs("\r\n", file_) < 0)
        failed_ = true;
}

void RecordFile::writeList(std::string_view text) {
    std::string r(" ");
    r += text;
    write(r);
}

}  // namespace q04
