/*
 * Reads and writes INI text held as a vector of sections, each a vector of key/value entries in
 * file order. fromText fills that vector and stores, in firstSection_, the position of the first
 * section for each lower-cased name. findSection resolves names through that map, and value scans
 * the section's entries with sameName. readInteger, readBool and readReal parse a found value and
 * return the fallback when it is absent or unparseable. Every write method ends in writeString,
 * and text serializes the vector as it stands.
 */
#include "editor/inifile.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace q04::editor {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trim(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

// Folds only A to Z, so code-page bytes above ASCII are compared exactly as they are.
char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string lowerAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = lowerAscii(c);
    return out;
}

bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
    return true;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

int hexDigit(char c) {
    if (isDigit(c)) return c - '0';
    c = lowerAscii(c);
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

// Example: "-2147483648" reaches magnitude 0x80000000, the decimal limit, allowed because it is
// negative; negating leaves 0x80000000, which becomes INT_MIN. "-$1" gives -1. A blank between
// sign and digits fails, since trim only strips the ends.
std::optional<int> parseInteger(std::string_view text) {
    text = trim(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    int base = 10;
    if (text.starts_with('$')) {
        base = 16;
        text.remove_prefix(1);
    } else if (text.starts_with("0x") || text.starts_with("0X")) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty()) return std::nullopt;
    // Decimal: up to 2^31 (the magnitude of the smallest value); hexadecimal: a 32-bit pattern.
    const std::uint64_t limit = base == 16 ? 0xFFFFFFFFull : 0x80000000ull;
    std::uint64_t magnitude = 0;
    for (const char c : text) {
        const int d = base == 16 ? hexDigit(c) : (isDigit(c) ? c - '0' : -1);
        if (d < 0) return std::nullopt;
        // The check after every digit keeps the magnitude at most 0xFFFFFFFF before the next
        // multiplication, so the 64-bit arithmetic cannot overflow.
        magnitude = magnitude * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(d);
        if (magnitude > limit) return std::nullopt;
    }
    // 2147483648 is accepted only as a negative number; as a positive one it is one past INT_MAX.
    if (base == 10 && !negative && magnitude == limit) return std::nullopt;
    auto pattern = static_cast<std::uint32_t>(magnitude);
    if (negative) pattern = 0u - pattern;
    return static_cast<int>(pattern);  // two's complement, as the file's hexadecimal form means it
}

// Example: "+1.E+5" loses its leading sign, passes the check with one mantissa and one exponent
// digit, and is cleaned to "1E5", giving 100000; ".5" is accepted, while "." and "E5" have no
// mantissa digit.
std::optional<double> parseReal(std::string_view text) {
    text = trim(text);
    if (text.starts_with('+')) text.remove_prefix(1);
    // Check the whole form first: from_chars would accept "inf", "nan" and hexadecimal floats.
    size_t i = text.starts_with('-') ? 1 : 0;
    size_t mantissaDigits = 0;
    for (; i < text.size() && isDigit(text[i]); ++i) ++mantissaDigits;
    if (i < text.size() && text[i] == '.')
        for (++i; i < text.size() && isDigit(text[i]); ++i) ++mantissaDigits;
    if (mantissaDigits == 0) return std::nullopt;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
        size_t exponentDigits = 0;
        for (; i < text.size() && isDigit(text[i]); ++i) ++exponentDigits;
        if (exponentDigits == 0) return std::nullopt;
    }
    if (i != text.size()) return std::nullopt;

    // from_chars takes neither "+" in the exponent nor a bare trailing "."; give it a clean copy.
    std::string clean;
    // After the check, a '+' can only be the exponent's sign, and a '.' is dropped only when no
    // digit follows it.
    for (size_t k = 0; k < text.size(); ++k) {
        if (text[k] == '+') continue;
        if (text[k] == '.' && (k + 1 == text.size() || !isDigit(text[k + 1]))) continue;
        clean += text[k];
    }
    double value = 0;
    const auto [end, ec] = std::from_chars(clean.data(), clean.data() + clean.size(), value);
    if (ec != std::errc() || end != clean.data() + clean.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

// Example: 1234.5 prints as 1.23450000000000e+03, keeps the digits 12345 with exponent 3 and
// becomes "1234.5"; 100 keeps the single digit 1, padded to "100"; 0.000001 has exponent -6 and
// becomes "1E-6". Negative zero equals 0 and is written "0".
std::string formatReal(double value) {
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
    if (value == 0) return "0";

    // 15 significant digits, rounded: d.dddddddddddddde+XX.
    char buffer[40];
    // printf does the rounding, so a carry such as 999.9999999999999 becoming 1.00000000000000e+03
    // is already in the exponent read below.
    std::snprintf(buffer, sizeof buffer, "%.14e", std::fabs(value));
    std::string digits;
    const char* p = buffer;
    for (; *p != 'e'; ++p)
        if (isDigit(*p)) digits += *p;
    const int exponent = std::atoi(p + 1);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

    std::string out = value < 0 ? "-" : "";
    if (exponent >= -5 && exponent < 15) {
        if (exponent < 0) return out + "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
        const auto intDigits = static_cast<size_t>(exponent + 1);
        if (digits.size() <= intDigits) return out + digits + std::string(intDigits - digits.size(), '0');
        return out + digits.substr(0, intDigits) + "." + digits.substr(intDigits);
    }
    out += digits.substr(0, 1);
    if (digits.size() > 1) out += "." + digits.substr(1);
    return out + "E" + std::to_string(exponent);
}

// CR and LF each end a line, so a CR LF pair also yields an empty line, which is skipped like any
// line that is neither a section nor a key.
IniFile IniFile::fromText(std::string_view text, std::size_t maxSections, std::size_t maxKeys) {
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);  // a byte-order mark left by an editor
    IniFile ini;
    Section* current = nullptr;
    while (!text.empty()) {
        const size_t end = text.find_first_of("\r\n");
        const std::string_view line = trim(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);

        if (line.starts_with('[')) {
            // Past the limit, the section is dropped and current is cleared, so its keys are
            // skipped rather than joining the previous section.
            if (ini.sections_.size() >= maxSections) {
                ini.overLimit_ = true;
                current = nullptr;
                continue;
            }
            // The name is what lies between '[' and the first ']'; with no ']', find returns npos
            // and the rest of the line is taken, so "[Main" names Main.
            const std::string_view name = trim(line.substr(1, line.find(']') - 1));
            ini.sections_.push_back({std::string(name), {}});
            // emplace leaves an existing entry untouched, so a repeated name keeps the position of
            // its first section; the later one is still stored and written by text, but its keys
            // are never found.
            ini.firstSection_.emplace(lowerAscii(name), ini.sections_.size() - 1);
            current = &ini.sections_.back();
            continue;
        }
        const size_t equals = line.find('=');
        // Key lines before any section and lines without '=' are skipped; the split is at the
        // first '=', so a value may itself hold '='.
        if (current == nullptr || equals == std::string_view::npos) continue;
        if (current->entries.size() >= maxKeys) {
            ini.overLimit_ = true;
            continue;
        }
        current->entries.push_back(
            {std::string(trim(line.substr(0, equals))), std::string(trim(line.substr(equals + 1)))});
    }
    return ini;
}

std::vector<IniFile::Outline> IniFile::outline() const {
    std::vector<Outline> out;
    for (const Section& s : sections_) {
        Outline& o = out.emplace_back();
        o.name = s.name;
        for (const Entry& e : s.entries) o.keys.push_back(e.key);
    }
    return out;
}

// Here a CR LF pair is a single line end, so the numbers match the text's lines; the empty line
// fromText sees between CR and LF is blank and skipped in both. The limits of fromText are not
// applied. Example: for "a=1", CR LF, "[S]" the result is 1.
int IniFile::firstSkippedLine(std::string_view text) {
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    bool inSection = false;
    for (int number = 1; !text.empty(); ++number) {
        const size_t end = text.find_first_of("\r\n");
        const std::string_view line = trim(text.substr(0, end));
        if (end == std::string_view::npos) {
            text = {};
        } else {
            const bool crlf = text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n';
            text.remove_prefix(end + (crlf ? 2 : 1));
        }
        if (line.empty()) continue;
        if (line.starts_with('[')) {
            inSection = true;
            continue;
        }
        if (!inSection || line.find('=') == std::string_view::npos) return number;
    }
    return 0;
}

const IniFile::Section* IniFile::findSection(std::string_view name) const {
    const auto it = firstSection_.find(lowerAscii(name));
    return it == firstSection_.end() ? nullptr : &sections_[it->second];
}

std::optional<std::string> IniFile::value(std::string_view section, std::string_view key) const {
    const Section* s = findSection(section);
    if (s == nullptr) return std::nullopt;
    for (const Entry& e : s->entries)
        if (sameName(e.key, key)) return e.value;
    return std::nullopt;
}

// A lone quote character is not quoted, and both ends must be the same character: 'a' is quoted, a
// double quote closed by a single one is not.
bool IniFile::isQuoted(std::string_view value) {
    return value.size() >= 2 && value.front() == value.back() && (value.front() == '"' || value.front() == '\'');
}

// Only the outer pair is removed, so the value 'a', which writeText stores in double quotes, reads
// back as 'a'.
std::string IniFile::readString(std::string_view section, std::string_view key, std::string_view fallback) const {
    const auto v = value(section, key);
    if (!v) return std::string(fallback);
    // A value in quotes is read without them, as the profile functions read it.
    return isQuoted(*v) ? v->substr(1, v->size() - 2) : *v;
}

int IniFile::readInteger(std::string_view section, std::string_view key, int fallback) const {
    const auto v = value(section, key);
    if (!v) return fallback;
    return parseInteger(*v).value_or(fallback);
}

// The fallback passes through readInteger as 1 or 0, so it also applies when the value does not
// parse; "2" and "$FF" are true, "0" is false.
bool IniFile::readBool(std::string_view section, std::string_view key, bool fallback) const {
    return readInteger(section, key, fallback ? 1 : 0) != 0;
}

// kRoundsToMax lies halfway between the largest float and 2^128; below it, a double rounds to the
// largest float. Example: formatReal writes the largest float as 3.40282346638529E38, slightly
// above it, and the clamp returns the largest float exactly.
float IniFile::readReal(std::string_view section, std::string_view key, float fallback) const {
    const auto v = value(section, key);
    if (!v) return fallback;
    const auto parsed = parseReal(*v);
    // 15 digits of the largest single-precision value lie just above it, yet round to it.
    constexpr double kRoundsToMax = 0x1.ffffffp127;
    if (!parsed || !(std::fabs(*parsed) < kRoundsToMax)) return fallback;
    constexpr float kMax = std::numeric_limits<float>::max();
    if (std::fabs(*parsed) > kMax) return *parsed < 0 ? -kMax : kMax;
    return static_cast<float>(*parsed);
}

IniFile::Section& IniFile::sectionForWriting(std::string_view name) {
    if (const Section* s = findSection(name)) return sections_[static_cast<size_t>(s - sections_.data())];
    sections_.push_back({std::string(name), {}});
    firstSection_.emplace(lowerAscii(name), sections_.size() - 1);
    return sections_.back();
}

// A matched key keeps its stored spelling and only its value changes; a value with CR LF between a
// and b is stored as "a  b", with two blanks.
void IniFile::writeString(std::string_view section, std::string_view key, std::string_view value) {
    std::string oneLine(value);
    for (char& c : oneLine)
        if (c == '\r' || c == '\n') c = ' ';
    Section& s = sectionForWriting(section);
    for (Entry& e : s.entries) {
        if (!sameName(e.key, key)) continue;
        e.value = std::move(oneLine);
        return;
    }
    s.entries.push_back({std::string(key), std::move(oneLine)});
}

// Reading trims values, so " x" written plainly would come back as "x"; in double quotes it comes
// back whole through readString.
void IniFile::writeText(std::string_view section, std::string_view key, std::string_view value) {
    const bool blankAtEdge = !value.empty() && (isBlank(value.front()) || isBlank(value.back()));
    if (blankAtEdge || isQuoted(value))
        writeString(section, key, "\"" + std::string(value) + "\"");
    else
        writeString(section, key, value);
}

void IniFile::writeInteger(std::string_view section, std::string_view key, int value) {
    writeString(section, key, std::to_string(value));
}

void IniFile::writeBool(std::string_view section, std::string_view key, bool value) {
    writeString(section, key, value ? "1" : "0");
}

// Widening the float is exact, and 15 significant digits exceed the nine a float needs, so
// readReal gets the same float back.
void IniFile::writeReal(std::string_view section, std::string_view key, float value) {
    writeString(section, key, formatReal(static_cast<double>(value)));
}

// Sections and keys come out in stored order, with no blank lines or byte-order mark; repeated
// sections read by fromText are written again.
std::string IniFile::text() const {
    std::string out;
    for (const Section& s : sections_) {
        out += "[" + s.name + "]\r\n";
        for (const Entry& e : s.entries) out += e.key + "=" + e.value + "\r\n";
    }
    return out;
}

}  // namespace q04::editor
