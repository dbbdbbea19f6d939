// The INI text of project files: sections of "key=value" lines read the way the Windows
// profile functions read them, and written anew in insertion order with CR LF line ends.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace q04::editor {

// Integer text: optional blanks around it, an optional sign, then decimal digits or hexadecimal
// digits after "$", "0x" or "0X". Decimal text must fit 32 bits; hexadecimal text up to FFFFFFFF
// is taken as the 32-bit pattern ($FFFFFFFF is -1). Nothing when the text is anything else.
std::optional<int> parseInteger(std::string_view text);

// Real text with "." as separator: optional sign, digits with an optional point and an optional
// exponent ("1E-6"). Nothing for other text, and for "inf", "nan" or a value out of double range.
std::optional<double> parseReal(std::string_view text);

// A real as the project file writes it: 15 significant digits, trailing zeros dropped; fixed
// notation from 0.00001 up to below 10^15, otherwise the exponent form ("1E-6", "1.5E20").
std::string formatReal(double value);

// One INI text in memory. Section and key names are matched without regard to the case of
// Latin letters; a lookup finds the first section of that name and the first key in it. Values
// are bytes in the file's code page, read without surrounding blanks and tabs.
class IniFile {
public:
    // Reads INI text; never fails. Lines end in LF, CR LF or CR; a line "[name]" starts a
    // section, a line holding "=" is a key of the current section, anything else is skipped.
    // At most `maxSections` sections and `maxKeys` keys in each are kept; further ones are
    // skipped and overLimit() tells so.
    static IniFile fromText(std::string_view text, std::size_t maxSections = SIZE_MAX, std::size_t maxKeys = SIZE_MAX);
    bool overLimit() const { return overLimit_; }

    // The value of `key` in `section`, or nothing when either is absent.
    std::optional<std::string> value(std::string_view section, std::string_view key) const;

    // A value in matching double or single quotes is read without them.
    std::string readString(std::string_view section, std::string_view key, std::string_view fallback) const;
    // The fallback also when the value does not parse.
    int readInteger(std::string_view section, std::string_view key, int fallback) const;
    // Any non-zero integer is true.
    bool readBool(std::string_view section, std::string_view key, bool fallback) const;
    // A value outside the single-precision range does not parse either.
    float readReal(std::string_view section, std::string_view key, float fallback) const;

    // Sets a value: replaces the first matching key, else appends the key to the section, else
    // appends a new section. CR and LF inside the value become blanks, so a value stays one line.
    void writeString(std::string_view section, std::string_view key, std::string_view value);
    // As writeString, but a value with a blank or tab at either end, or one that is itself in
    // quotes, is written in double quotes, so that it reads back whole.
    void writeText(std::string_view section, std::string_view key, std::string_view value);
    void writeInteger(std::string_view section, std::string_view key, int value);
    void writeBool(std::string_view section, std::string_view key, bool value);
    void writeReal(std::string_view section, std::string_view key, float value);

    int sectionCount() const { return static_cast<int>(sections_.size()); }
    // What was read, in file order: each section's name and its keys as written.
    struct Outline {
        std::string name;
        std::vector<std::string> keys;
    };
    std::vector<Outline> outline() const;
    // The first line (from 1; CR LF, LF or CR ending a line) that fromText skips: neither a
    // section line nor a key line inside a section, and not blank. 0 when there is none.
    static int firstSkippedLine(std::string_view text);
    bool hasSection(std::string_view name) const { return findSection(name) != nullptr; }

    // The whole text: "[name]" lines and "key=value" lines, each ending in CR LF.
    std::string text() const;

private:
    struct Entry {
        std::string key;
        std::string value;
    };
    struct Section {
        std::string name;
        std::vector<Entry> entries;
    };

    static bool isQuoted(std::string_view value);
    const Section* findSection(std::string_view name) const;
    Section& sectionForWriting(std::string_view name);

    std::vector<Section> sections_;
    std::unordered_map<std::string, size_t> firstSection_;  // lower-case name -> position
    bool overLimit_ = false;
};

}  // namespace q04::editor
