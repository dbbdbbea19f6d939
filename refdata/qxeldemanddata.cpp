/*
 * Reads the consumer catalogue text into group names and entries. Load splits the file bytes into
 * lines at each LF and drops a CR just before it. It skips short lines, starts a new group at each
 * "#" line and passes every other line to AddEntry with the current group's position. AddEntry
 * splits the line with entryFields and converts each field with leadingNumber. The catalogue is
 * cleared only after the file has been read, so a file that cannot be read leaves the old contents
 * in place.
 */
#include "refdata/qxeldemanddata.h"

#include <QFile>

#include <charconv>

#include "common/textfile.h"

namespace q04::refdata {
namespace {

// AddEntry resizes the field list to this count: a short line gets empty fields, which read as 0
// or an empty name, and fields past the eleventh are dropped.
constexpr int kEntryFieldCount = 11;

std::string_view skipBlanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    // std::from_chars does not accept a leading plus sign, so it is stripped here; "+0.5" reads as
    // 0.5.
    if (s.starts_with('+')) s.remove_prefix(1);
    return s;
}

// The number at the start of a field, "." as decimal point; 0 when the field is empty or
// does not start with a number. What follows the number (a line end, blanks) is ignored.
template <typename T>
T leadingNumber(std::string_view field) {
    field = skipBlanks(field);
    T value{};
    // A number too large for T gives result_out_of_range, so it also yields 0.
    const auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), value);
    return ec == std::errc() ? value : T{};
}

// The fields of an entry line: empty pieces between separators are kept, those before the
// first value and after the last are dropped.
std::vector<std::string_view> entryFields(std::string_view line) {
    std::vector<std::string_view> fields;
    size_t start = 0;
    while (true) {
        const size_t end = line.find(';', start);
        // When no further ";" is found, substr with npos takes the rest of the line; "a;;b" gives
        // "a", "" and "b".
        fields.push_back(line.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    // Only empty pieces at the two ends are dropped: ";;5;A;;" gives "5", "A". A line of
    // separators alone gives no fields at all.
    size_t first = 0;
    while (first < fields.size() && fields[first].empty()) ++first;
    while (fields.size() > first && fields.back().empty()) fields.pop_back();
    fields.erase(fields.begin(), fields.begin() + static_cast<std::ptrdiff_t>(first));
    return fields;
}

std::string_view withoutTrailingBlanks(std::string_view s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

}  // namespace

QString TElDemandList::LoadFailureMessage(const std::string& path) {
    return QString::fromUtf8("Не открывается файл ") + QFile::decodeName(QByteArray::fromStdString(path));
}

bool TElDemandList::Load(const std::string& path, QString* error) {
    const auto bytes = readFileBytes(path);
    if (!bytes) {
        if (error) *error = LoadFailureMessage(path);
        return false;
    }
    Clear();
    const std::string_view text = *bytes;
    // Stays -1 until the first "#" line, so entry lines before it are dropped.
    int group = -1;
    for (size_t start = 0; start < text.size();) {
        const size_t lf = text.find('\n', start);
        const bool hasLineEnd = lf != std::string_view::npos;
        std::string_view line = text.substr(start, hasLineEnd ? lf - start : std::string_view::npos);
        start = hasLineEnd ? lf + 1 : text.size();
        if (hasLineEnd && line.ends_with('\r')) line.remove_suffix(1);
        if (!hasLineEnd) line = withoutTrailingBlanks(line);
        // The length test counts the line end as one character.
        if (line.size() + (hasLineEnd ? 1 : 0) < 3) continue;
        // With the length test, "#\r\n" (1 + 1 = 2) is skipped, but "#G\r\n" (2 + 1 = 3) starts a
        // group named "G".
        if (line.front() == '#') {
            group = AddGroup(std::string(line.substr(1)));
            continue;
        }
        if (group >= 0) AddEntry(group, line);
    }
    return true;
}

void TElDemandList::Clear() {
    items_.clear();
    groups_.clear();
}

int TElDemandList::AddGroup(std::string name) {
    groups_.push_back(std::move(name));
    return static_cast<int>(groups_.size()) - 1;
}

int TElDemandList::AddEntry(int group, std::string_view line) {
    std::vector<std::string_view> f = entryFields(line);
    // The missing fields are padded with empty views, which leadingNumber turns into 0.
    f.resize(kEntryFieldCount);
    TElDemand e;
    e.Code = leadingNumber<std::int32_t>(f[0]);
    e.Name = std::string(f[1]);
    e.InstalledPower = leadingNumber<std::int32_t>(f[2]);
    e.DayPower = leadingNumber<float>(f[3]);
    e.DayCosPhi = leadingNumber<float>(f[4]);
    e.EveningPower = leadingNumber<float>(f[5]);
    e.EveningCosPhi = leadingNumber<float>(f[6]);
    e.Winter = leadingNumber<float>(f[7]);
    e.Spring = leadingNumber<float>(f[8]);
    e.Summer = leadingNumber<float>(f[9]);
    e.Autumn = leadingNumber<float>(f[10]);
    e.Group = group;
    items_.push_back(std::move(e));
    return static_cast<int>(items_.size()) - 1;
}

// Linear scan; the first match wins, since codes are not checked for uniqueness.
int TElDemandList::IndexOfCode(int code) const {
    for (size_t i = 0; i < items_.size(); ++i) {
        if (items_[i].Code == code) return static_cast<int>(i);
    }
    return -1;
}

}  // namespace q04::refdata
