/*
 * Converts between UTF-8 and the two single-byte code pages through one 128-entry table per page
 * for bytes 0x80..0xFF, passing ASCII through unchanged. Decoding looks each high byte up in the
 * table and writes that character as UTF-8. Encoding reads UTF-8 one code point at a time with
 * nextCodePoint, which isUtf8 also uses, and byteOf turns each point back into a byte by searching
 * the same table. Because both directions share the one table, decoded text encodes back to the
 * same bytes as long as no character appears twice in a table.
 */
#include "common/codepage.h"

#include <cstdio>
#include <cstdlib>

namespace q04 {
namespace {

// Characters of bytes 0x80..0xFF. Bytes below 0x80 are ASCII in both code pages.
// Windows-1251 leaves 0x98 undefined; it is carried as U+0098 so that no byte is lost.
constexpr char16_t kHigh1251[128] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
};

constexpr char16_t kHigh866[128] = {
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
    0x0401, 0x0451, 0x0404, 0x0454, 0x0407, 0x0457, 0x040E, 0x045E,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x2116, 0x00A4, 0x25A0, 0x00A0,
};

// Any value other than Cp1251 selects the 866 table.
const char16_t* highHalf(CodePage cp) { return cp == CodePage::Cp1251 ? kHigh1251 : kHigh866; }

// Only the one-, two- and three-byte forms exist here, because decode passes only ASCII bytes or
// char16_t table entries, and every one of those is below 0x10000.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Reads one UTF-8 sequence at text[pos]; returns the code point and advances pos, or
// returns U+FFFFFFFF for a malformed sequence.
char32_t nextCodePoint(std::string_view text, size_t& pos) {
    // The caller must keep pos below text.size(), and both loops in this file do.
    const auto b0 = static_cast<unsigned char>(text[pos]);
    int extra = 0;
    char32_t c = 0;
    if (b0 < 0x80) {
        ++pos;
        return b0;
    } else if ((b0 & 0xE0) == 0xC0) {
        extra = 1;
        c = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        extra = 2;
        c = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        extra = 3;
        c = b0 & 0x07;
    } else {
        return 0xFFFFFFFF;
    }
    // A lead byte whose continuation bytes would run past the end is malformed rather than read
    // out of bounds; for example, a lone 0xD0 in a one-byte text gives 0 + 1 >= 1.
    if (pos + extra >= text.size()) return 0xFFFFFFFF;
    for (int i = 1; i <= extra; ++i) {
        const auto b = static_cast<unsigned char>(text[pos + i]);
        // Each continuation byte must match 10xxxxxx, and pos has not moved yet, so on failure it
        // still points at the lead byte.
        if ((b & 0xC0) != 0x80) return 0xFFFFFFFF;
        c = (c << 6) | (b & 0x3F);
    }
    // Overlong forms and surrogates are malformed.
    static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    // kMin[extra] is the smallest value that needs that many continuation bytes: C0 80 builds 0,
    // which is below kMin[1] = 0x80, so it is rejected as overlong.
    if (c < kMin[extra] || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return 0xFFFFFFFF;
    pos += extra + 1;
    return c;
}

// Returns the byte for c in the code page, or -1 when the page has no place for it.
int byteOf(char32_t c, CodePage cp) {
    if (c < 0x80) return static_cast<int>(c);
    // The letters А..я lie in one run in either code page (866: А..п, then р..я).
    if (c >= 0x0410 && c <= 0x044F) {
        const int i = static_cast<int>(c - 0x0410);
        // For example, U+0412 gives i = 2, which is 0xC2 here and 0x82 in 866; U+0440 gives i =
        // 48, which in 866 jumps to 0xE0.
        if (cp == CodePage::Cp1251) return 0xC0 + i;
        return i < 48 ? 0x80 + i : 0xE0 + (i - 48);
    }
    const char16_t* high = highHalf(cp);
    // Every character outside the letter run costs a linear scan of the 128 entries, and the first
    // matching position wins.
    for (int i = 0; i < 128; ++i)
        if (high[i] == c) return 0x80 + i;
    return -1;
}

}  // namespace

std::optional<std::string> encode(std::string_view utf8, CodePage cp, std::string* error) {
    std::string out;
    out.reserve(utf8.size());
    size_t pos = 0;
    // Encoding stops at the first bad character and never returns partial text; `at` is the offset
    // in the UTF-8 input where that character begins.
    while (pos < utf8.size()) {
        const size_t at = pos;
        const char32_t c = nextCodePoint(utf8, pos);
        if (c == 0xFFFFFFFF) {
            if (error) *error = "malformed UTF-8 at byte " + std::to_string(at);
            return std::nullopt;
        }
        const int b = byteOf(c, cp);
        if (b < 0) {
            if (error) {
                char buf[80];
                std::snprintf(buf, sizeof buf, "character U+%04X at byte %zu has no place in code page %s",
                              static_cast<unsigned>(c), at, cp == CodePage::Cp1251 ? "1251" : "866");
                *error = buf;
            }
            return std::nullopt;
        }
        out += static_cast<char>(b);
    }
    return out;
}

std::string decode(std::string_view bytes, CodePage cp) {
    const char16_t* high = highHalf(cp);
    std::string out;
    // This is only a size hint: Cyrillic letters take two UTF-8 bytes each, and some symbols take
    // three.
    out.reserve(bytes.size() * 2);
    for (const char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        appendUtf8(out, b < 0x80 ? b : high[b - 0x80]);
    }
    return out;
}

bool isUtf8(std::string_view text) {
    for (size_t pos = 0; pos < text.size();)
        if (nextCodePoint(text, pos) == 0xFFFFFFFF) return false;
    return true;
}

std::string cp1251(std::string_view utf8) {
    std::string error;
    auto bytes = encode(utf8, CodePage::Cp1251, &error);
    if (!bytes) {
        std::fprintf(stderr, "internal error: program text cannot be written in code page 1251: %s\n",
                     error.c_str());
        // Aborts instead of returning partial bytes, so callers can take the result as the whole
        // text.
        std::abort();
    }
    return *std::move(bytes);
}

}  // namespace q04
