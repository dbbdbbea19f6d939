// Exact, table-driven conversion between UTF-8 and the single-byte Cyrillic code pages
// used by the engine's files (Windows-1251 and DOS 866). No dependence on the locale.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace q04 {

enum class CodePage { Cp1251, Cp866 };

// Encodes UTF-8 text into the code page. A character the code page cannot hold, or a
// malformed UTF-8 sequence, is reported: the result is empty and *error (when given)
// names the character and its byte offset.
std::optional<std::string> encode(std::string_view utf8, CodePage cp, std::string* error = nullptr);

// Decodes code-page bytes to UTF-8. Every byte maps to a character (the one position
// that Windows-1251 leaves undefined, 0x98, maps to U+0098), so decode/encode round-trips.
std::string decode(std::string_view bytes, CodePage cp);

// Encodes a text the program itself supplies (a literal); such a text always fits, so a
// failure is a programming error and aborts with a message.
std::string cp1251(std::string_view utf8);

// True when `text` is well-formed UTF-8 (no overlong forms, surrogates or values beyond U+10FFFF).
bool isUtf8(std::string_view text);

}  // namespace q04
