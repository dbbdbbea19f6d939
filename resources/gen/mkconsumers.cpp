// mkconsumers: builds the consumer load catalogue "ElDemand.dat", the engine's consumer load
// directory "SPR5.DAT" and the engine's empty work file "WORK.FIL" from one readable table,
// resources/src/consumers.csv, so that the catalogue and the engine always agree.
//
//   mkconsumers <consumers.csv> [--spr5 <SPR5.DAT>] [--eldemand <ElDemand.dat>] [--work <WORK.FIL>]
//
// The whole table is checked before anything is written. The first fault is reported as
// "<table>:<line>: <what>" with exit status 1; a usage or output fault exits with status 2.
// With no output given the table is only checked.

#include "common/codepage.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

static_assert(sizeof(float) == 4 && std::numeric_limits<float>::is_iec559,
              "SPR5.DAT words are 4-byte IEEE floats");

constexpr int kMaxCode = 384;                    // SPR5.DAT has one record per code 1..384
constexpr std::size_t kSpr5RecordBytes = 224;    // of which the first 14 words are used
constexpr std::size_t kWorkRecords = 65;
constexpr std::size_t kWorkRecordBytes = 688;
constexpr std::size_t kMaxCatalogueLineBytes = 111;  // without the line end
constexpr std::string_view kCrLf = "\r\n";

// The count of a dwelling row is a number of separate houses or flats: the row must be an
// ordinary record, so that grouping the houses differently cannot change their load.
constexpr std::string_view kDwellingGroup = "Жилые дома, квартиры";

// Comment lines of the catalogue: written before its first group line, which the catalogue's
// reader skips; each is "; " and at most kMaxCommentChars characters.
constexpr std::string_view kCommentPrefix = "; ";
constexpr std::size_t kMaxCommentChars = 100;
// A line of code ranges wraps after this many bytes.
constexpr std::size_t kCodeListWrap = 96;

// Columns of an entry line: the 11 catalogue fields in catalogue order, then kind, k and basis.
enum Field : std::size_t {
    Code, Name, Installed, DayKw, DayCos, EveningKw, EveningCos, Winter, Spring, Summer, Autumn,
    Kind, Spread, Basis
};
constexpr std::size_t kTableFields = 14;
constexpr std::array<std::string_view, kTableFields> kColumns = {
    "code", "name", "installed_kW", "day_P_kW", "day_cos", "eve_P_kW", "eve_cos",
    "winter", "spring", "summer", "autumn", "kind", "k", "basis"};

// Words of an SPR5.DAT record, counted from 1.
enum Spr5Word : std::size_t {
    WordCode = 1, WordInstalled = 2,
    WordDayP = 3, WordDayQ = 5, WordEveningP = 7, WordEveningQ = 9,  // each a pair (a, b)
    WordWinter = 11,                                                 // then spring, summer, autumn
    WordsUsed = 14
};

// A decimal fraction with at most three decimals, held exactly in thousandths.
using Milli = std::int64_t;
constexpr Milli kOne = 1000;

double toReal(Milli v) { return static_cast<double>(v) / kOne; }

struct Entry {
    int line = 0;
    int code = 0;
    std::string name;
    std::optional<std::int64_t> installedKw;
    Milli dayKw = 0;
    Milli dayCos = 0;
    std::optional<Milli> eveningKw;
    std::optional<Milli> eveningCos;
    std::array<std::optional<Milli>, 4> seasons;  // winter, spring, summer, autumn
    bool specific = false;
    Milli spread = 0;  // k of an ordinary record: mean = maximum / (1 + k)
    std::string basis;  // key of the basis line the row's figures come from
    std::string catalogueLine;  // Windows-1251, without the line end
};

struct Group {
    int line = 0;
    std::string name;
    std::string catalogueLine;  // Windows-1251, without the line end
    std::vector<Entry> entries;
};

// Where figures come from: a key, its text (one comment line per piece) and the codes using it.
struct BasisNote {
    std::string key;
    std::vector<std::string> lines;  // Windows-1251
    std::vector<int> codes;
};

struct Comments {
    std::vector<std::string> notes;  // Windows-1251, without the prefix
    std::vector<BasisNote> bases;    // in order of first mention
};

struct Fault {
    int line = 0;  // 0: the table as a whole
    std::string what;
};

std::vector<std::string_view> splitFields(std::string_view line) {
    std::vector<std::string_view> fields;
    for (;;) {
        const auto end = line.find(';');
        fields.push_back(line.substr(0, end));
        if (end == std::string_view::npos) return fields;
        line.remove_prefix(end + 1);
    }
}

template <typename Fields>
std::string joinFields(const Fields& fields) {
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) line += ';';
        line.append(fields[i]);
    }
    return line;
}

bool allDigits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// Digits, optionally "." and one to three decimals; no sign, no exponent.
std::optional<Milli> parseMilli(std::string_view s) {
    const auto dot = s.find('.');
    const std::string_view whole = s.substr(0, dot);
    const std::string_view frac = dot == std::string_view::npos ? std::string_view{} : s.substr(dot + 1);
    if (!allDigits(whole) || whole.size() > 9) return std::nullopt;
    if (dot != std::string_view::npos && (!allDigits(frac) || frac.size() > 3)) return std::nullopt;
    Milli v = std::stoll(std::string(whole)) * kOne;
    Milli scale = kOne / 10;
    for (char c : frac) {
        v += (c - '0') * scale;
        scale /= 10;
    }
    return v;
}

std::optional<std::int64_t> parseWhole(std::string_view s) {
    if (!allDigits(s) || s.size() > 9) return std::nullopt;
    return std::stoll(std::string(s));
}

// Stable form: at least one decimal, trailing zeros dropped ("0.3", "1.0", "0.89").
std::string formatMilli(Milli v) {
    std::string text = std::to_string(v / kOne) + "." + std::to_string(1000 + v % kOne).substr(1);
    while (text.back() == '0' && text[text.size() - 2] != '.') text.pop_back();
    return text;
}

std::string formatOptional(const std::optional<Milli>& v) { return v ? formatMilli(*v) : std::string(); }

class TableReader {
public:
    // Reads the whole table; returns the first fault, if any.
    std::optional<Fault> read(std::string_view text, std::vector<Group>& groups, Comments& comments);

private:
    std::optional<Fault> readLine(int line, std::string_view text, std::vector<Group>& groups);
    std::optional<Fault> readComment(int line, std::string_view text, bool afterGroups);
    std::optional<Fault> readEntry(int line, const std::vector<std::string_view>& f, Entry& e);
    std::optional<Fault> finishEntry(const Group& group, Entry& e);

    bool headerSeen_ = false;
    std::map<int, int> codeLines_;  // code -> line of its first use
    Comments* comments_ = nullptr;
};

std::optional<Fault> TableReader::read(std::string_view text, std::vector<Group>& groups, Comments& comments) {
    comments_ = &comments;
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    int line = 0;
    while (!text.empty()) {
        ++line;
        const auto end = text.find('\n');
        std::string_view current = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (current.ends_with('\r')) current.remove_suffix(1);
        if (auto fault = readLine(line, current, groups)) return fault;
    }
    if (groups.empty()) return Fault{0, "the table has no group"};
    for (const Group& g : groups)
        if (g.entries.empty()) return Fault{g.line, "group \"" + g.name + "\" has no entry"};
    for (const BasisNote& b : comments.bases)
        if (b.codes.empty()) return Fault{0, "basis \"" + b.key + "\" is given to no entry"};
    return std::nullopt;
}

// "note;<text>" or "basis;<key>;<text>"; the text is the rest of the line, ";" included.
std::optional<Fault> TableReader::readComment(int line, std::string_view text, bool afterGroups) {
    if (afterGroups) return Fault{line, "note and basis lines come before the first group"};
    const bool isNote = text.starts_with("note;");
    std::string_view key;
    text.remove_prefix(text.find(';') + 1);
    if (!isNote) {
        const auto end = text.find(';');
        if (end == 0 || end == std::string_view::npos)
            return Fault{line, "a basis line is \"basis;<key>;<text>\""};
        key = text.substr(0, end);
        text.remove_prefix(end + 1);
    }
    std::string error;
    const auto encoded = q04::encode(std::string(text), q04::CodePage::Cp1251, &error);
    if (!encoded) return Fault{line, "comment is not Windows-1251 text: " + error};
    if (encoded->size() > kMaxCommentChars)
        return Fault{line, "comment is " + std::to_string(encoded->size()) + " characters, at most " +
                               std::to_string(kMaxCommentChars) + " allowed"};
    if (isNote) {
        comments_->notes.push_back(*encoded);
        return std::nullopt;
    }
    auto& bases = comments_->bases;
    auto it = std::find_if(bases.begin(), bases.end(), [&](const BasisNote& b) { return b.key == key; });
    if (it == bases.end()) it = bases.insert(bases.end(), BasisNote{std::string(key), {}, {}});
    it->lines.push_back(*encoded);
    return std::nullopt;
}

std::optional<Fault> TableReader::readLine(int line, std::string_view text, std::vector<Group>& groups) {
    if (text.find_first_not_of(" \t") == std::string_view::npos || text.starts_with('#')) return std::nullopt;
    if (text.starts_with("note;") || text.starts_with("basis;")) return readComment(line, text, !groups.empty());
    if (!headerSeen_) {
        const std::string header = joinFields(kColumns);
        if (text != header) return Fault{line, "expected the column header \"" + header + "\""};
        headerSeen_ = true;
        return std::nullopt;
    }
    const auto fields = splitFields(text);
    if (fields[0] == "group") {
        if (fields.size() != 2 || fields[1].empty())
            return Fault{line, "a group line is \"group;<name>\""};
        Group g{line, std::string(fields[1]), {}, {}};
        std::string error;
        const auto encoded = q04::encode("#" + g.name, q04::CodePage::Cp1251, &error);
        if (!encoded) return Fault{line, "group name is not Windows-1251 text: " + error};
        if (encoded->size() > kMaxCatalogueLineBytes)
            return Fault{line, "group line is " + std::to_string(encoded->size()) + " bytes, at most " +
                                   std::to_string(kMaxCatalogueLineBytes) + " allowed"};
        g.catalogueLine = *encoded;
        groups.push_back(std::move(g));
        return std::nullopt;
    }
    if (groups.empty()) return Fault{line, "entry before the first group line"};
    if (fields.size() != kTableFields)
        return Fault{line, "entry has " + std::to_string(fields.size()) + " fields, expected " +
                               std::to_string(kTableFields) + " (11 catalogue fields, kind, k, basis)"};
    Entry e;
    if (auto fault = readEntry(line, fields, e)) return fault;
    if (auto fault = finishEntry(groups.back(), e)) return fault;
    groups.back().entries.push_back(std::move(e));
    return std::nullopt;
}

std::optional<Fault> TableReader::readEntry(int line, const std::vector<std::string_view>& f, Entry& e) {
    auto bad = [line, &f](Field column, std::string_view what) {
        return Fault{line, std::string(kColumns[column]) + " \"" + std::string(f[column]) + "\": " +
                               std::string(what)};
    };
    // Optional fraction in 0..max (thousandths); *ok false on a malformed or out-of-range value.
    auto fraction = [](std::string_view s, Milli max, bool* ok) -> std::optional<Milli> {
        *ok = true;
        if (s.empty()) return std::nullopt;
        const auto v = parseMilli(s);
        *ok = v && *v <= max;
        return v;
    };
    constexpr Milli kNoLimit = std::numeric_limits<Milli>::max();
    bool ok = true;

    e.line = line;
    const auto code = parseWhole(f[Code]);
    if (!code || *code < 1 || *code > kMaxCode)
        return bad(Code, "not a whole number 1.." + std::to_string(kMaxCode));
    e.code = static_cast<int>(*code);
    if (const auto [it, fresh] = codeLines_.emplace(e.code, line); !fresh)
        return bad(Code, "already used on line " + std::to_string(it->second));

    e.name = std::string(f[Name]);
    if (e.name.empty() || e.name.front() == ' ' || e.name.back() == ' ')
        return bad(Name, "empty or with blanks at its ends");

    if (!f[Installed].empty()) {
        e.installedKw = parseWhole(f[Installed]);
        if (!e.installedKw) return bad(Installed, "not a whole number of kW");
    }

    const auto dayKw = fraction(f[DayKw], kNoLimit, &ok);
    if (!ok || !dayKw || *dayKw == 0)
        return bad(DayKw, "required, a number above 0 (a given load is scaled by it)");
    e.dayKw = *dayKw;
    const auto dayCos = fraction(f[DayCos], kOne, &ok);
    if (!ok || !dayCos || *dayCos == 0)
        return bad(DayCos, "required, a power factor above 0 and at most 1");
    e.dayCos = *dayCos;

    e.eveningKw = fraction(f[EveningKw], kNoLimit, &ok);
    if (!ok) return bad(EveningKw, "not a number");
    e.eveningCos = fraction(f[EveningCos], kOne, &ok);
    if (!ok || (e.eveningCos && *e.eveningCos == 0))
        return bad(EveningCos, "not a power factor above 0 and at most 1");
    if (e.eveningKw && *e.eveningKw > 0 && !e.eveningCos)
        return bad(EveningCos, "required with an evening maximum");
    if (!e.eveningKw && e.eveningCos) return bad(EveningCos, "given without an evening maximum");

    for (std::size_t s = 0; s < 4; ++s) {
        e.seasons[s] = fraction(f[Winter + s], kOne, &ok);
        if (!ok) return bad(static_cast<Field>(Winter + s), "not a coefficient 0..1");
    }
    // The catalogue reader cannot take an empty last field.
    if (!e.seasons[3]) return bad(Autumn, "required (the last catalogue field must not be empty)");

    if (f[Kind] == "specific") {
        e.specific = true;
        if (!f[Spread].empty()) return bad(Spread, "must be empty for a specific record");
    } else if (f[Kind] == "ordinary") {
        const auto spread = fraction(f[Spread], 20 * kOne, &ok);
        if (!ok || !spread) return bad(Spread, "required for an ordinary record, a number 0..20");
        e.spread = *spread;
    } else {
        return bad(Kind, "neither \"ordinary\" nor \"specific\"");
    }

    auto& bases = comments_->bases;
    const auto basis = std::find_if(bases.begin(), bases.end(), [&](const BasisNote& b) { return b.key == f[Basis]; });
    if (basis == bases.end()) return bad(Basis, "no basis line gives this key");
    basis->codes.push_back(e.code);
    e.basis = basis->key;
    return std::nullopt;
}

std::optional<Fault> TableReader::finishEntry(const Group& group, Entry& e) {
    if (group.name == kDwellingGroup && e.specific)
        return Fault{e.line, "kind: dwellings (group \"" + group.name + "\") count separate houses, "
                             "they must be ordinary records"};
    const std::string text = joinFields(std::array<std::string, 11>{
        std::to_string(e.code), e.name, e.installedKw ? std::to_string(*e.installedKw) : std::string(),
        formatMilli(e.dayKw), formatMilli(e.dayCos), formatOptional(e.eveningKw), formatOptional(e.eveningCos),
        formatOptional(e.seasons[0]), formatOptional(e.seasons[1]), formatOptional(e.seasons[2]),
        formatOptional(e.seasons[3])});
    std::string error;
    const auto encoded = q04::encode(text, q04::CodePage::Cp1251, &error);
    if (!encoded) return Fault{e.line, "name is not Windows-1251 text: " + error};
    if (encoded->size() > kMaxCatalogueLineBytes)
        return Fault{e.line, "catalogue line is " + std::to_string(encoded->size()) + " bytes, at most " +
                                 std::to_string(kMaxCatalogueLineBytes) + " allowed (shorten the name)"};
    e.catalogueLine = *encoded;
    return std::nullopt;
}

// "101-108, 111, 113-114": the codes in ascending order, runs of consecutive codes joined.
std::vector<std::string> codeRanges(std::vector<int> codes) {
    std::sort(codes.begin(), codes.end());
    std::vector<std::string> ranges;
    for (std::size_t i = 0; i < codes.size();) {
        std::size_t j = i;
        while (j + 1 < codes.size() && codes[j + 1] == codes[j] + 1) ++j;
        ranges.push_back(j == i ? std::to_string(codes[i])
                                : std::to_string(codes[i]) + "-" + std::to_string(codes[j]));
        i = j + 1;
    }
    return ranges;
}

// The comment lines at the head of the catalogue: the notes, then each basis with its text and
// the codes resting on it.
std::string buildComments(const Comments& comments) {
    std::string out;
    auto put = [&out](std::string_view text) { out.append(kCommentPrefix).append(text).append(kCrLf); };
    for (const std::string& note : comments.notes) put(note);
    for (const BasisNote& b : comments.bases) {
        put("[" + b.key + "] " + b.lines.front());
        for (std::size_t i = 1; i < b.lines.size(); ++i) put(b.lines[i]);
        std::string line = *q04::encode("[" + b.key + "] шифры:", q04::CodePage::Cp1251);
        bool first = true;
        for (const std::string& range : codeRanges(b.codes)) {
            if (!first && line.size() + range.size() + 2 > kCodeListWrap) {
                put(line + ",");
                line = " ";
            } else if (!first) {
                line += ",";
            }
            line += " " + range;
            first = false;
        }
        put(line);
    }
    return out;
}

std::string buildCatalogue(const std::vector<Group>& groups, const Comments& comments) {
    std::string out = buildComments(comments);
    for (const Group& g : groups) {
        out.append(g.catalogueLine).append(kCrLf);
        for (const Entry& e : g.entries) out.append(e.catalogueLine).append(kCrLf);
    }
    out.append(kCrLf);  // the catalogue ends with one empty line
    return out;
}

double tanPhi(Milli cosPhi) {
    const double c = toReal(cosPhi);
    return std::sqrt(1.0 - c * c) / c;
}

// Words 1..14 of the consumer's record (index 0 = word 1).
std::array<double, WordsUsed> spr5Words(const Entry& e) {
    std::array<double, WordsUsed> w{};
    auto word = [&w](std::size_t n) -> double& { return w[n - 1]; };
    const double dayP = toReal(e.dayKw);
    const double eveningP = e.eveningKw ? toReal(*e.eveningKw) : 0.0;
    const double dayTan = tanPhi(e.dayCos);
    const double eveningTan = e.eveningCos ? tanPhi(*e.eveningCos) : 0.0;

    word(WordCode) = e.code;
    word(WordInstalled) = e.installedKw ? static_cast<double>(*e.installedKw) : 0.0;
    if (e.specific) {
        // All means 0; the design values are day P, day tan(phi), evening P, evening tan(phi).
        word(WordDayP + 1) = dayP;
        word(WordDayQ + 1) = dayTan;
        word(WordEveningP + 1) = eveningP;
        word(WordEveningQ + 1) = eveningTan;
    } else {
        // estimate: b = design maximum of one consumer, a = b / (1 + k), so that
        // a + sqrt((b - a)^2) gives back the maximum for a single consumer.
        const double meanShare = 1.0 / (1.0 + toReal(e.spread));
        auto pair = [&](std::size_t first, double maximum) {
            word(first) = maximum * meanShare;
            word(first + 1) = maximum;
        };
        pair(WordDayP, dayP);
        pair(WordDayQ, dayP * dayTan);
        pair(WordEveningP, eveningP);
        pair(WordEveningQ, eveningP * eveningTan);
    }
    for (std::size_t s = 0; s < 4; ++s) word(WordWinter + s) = e.seasons[s] ? toReal(*e.seasons[s]) : 0.0;
    return w;
}

void putFloat(std::string& bytes, std::size_t offset, float value) {
    const auto bits = std::bit_cast<std::uint32_t>(value);
    for (std::size_t i = 0; i < 4; ++i) bytes[offset + i] = static_cast<char>((bits >> (8 * i)) & 0xFFu);
}

std::string buildSpr5(const std::vector<Group>& groups) {
    std::string out(kMaxCode * kSpr5RecordBytes, '\0');
    for (const Group& g : groups) {
        for (const Entry& e : g.entries) {
            const std::size_t record = (static_cast<std::size_t>(e.code) - 1) * kSpr5RecordBytes;
            const auto words = spr5Words(e);
            for (std::size_t i = 0; i < words.size(); ++i)
                putFloat(out, record + 4 * i, static_cast<float>(words[i]));
        }
    }
    return out;
}

bool writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    file.close();
    if (file) return true;
    std::fprintf(stderr, "mkconsumers: cannot write %s\n", path.c_str());
    return false;
}

int usage(const char* why) {
    std::fprintf(stderr,
                 "mkconsumers: %s\n"
                 "usage: mkconsumers <consumers.csv> [--spr5 <SPR5.DAT>] [--eldemand <ElDemand.dat>]"
                 " [--work <WORK.FIL>]\n",
                 why);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string tablePath;
    std::map<std::string, std::string> outputs;  // option -> path
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--spr5" || arg == "--eldemand" || arg == "--work") {
            if (i + 1 >= argc) return usage(("missing path after " + arg).c_str());
            if (!outputs.emplace(arg, argv[++i]).second) return usage((arg + " given twice").c_str());
        } else if (arg.starts_with("--") || !tablePath.empty()) {
            return usage(("unexpected argument " + arg).c_str());
        } else {
            tablePath = arg;
        }
    }
    if (tablePath.empty()) return usage("no table given");

    std::ifstream in(tablePath, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "mkconsumers: cannot open %s\n", tablePath.c_str());
        return 2;
    }
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};

    std::vector<Group> groups;
    Comments comments;
    if (const auto fault = TableReader{}.read(text, groups, comments)) {
        if (fault->line > 0)
            std::fprintf(stderr, "%s:%d: %s\n", tablePath.c_str(), fault->line, fault->what.c_str());
        else
            std::fprintf(stderr, "%s: %s\n", tablePath.c_str(), fault->what.c_str());
        return 1;
    }

    bool written = true;
    if (const auto it = outputs.find("--eldemand"); it != outputs.end())
        written = writeFile(it->second, buildCatalogue(groups, comments)) && written;
    if (const auto it = outputs.find("--spr5"); it != outputs.end())
        written = writeFile(it->second, buildSpr5(groups)) && written;
    if (const auto it = outputs.find("--work"); it != outputs.end())
        written = writeFile(it->second, std::string(kWorkRecords * kWorkRecordBytes, '\0')) && written;
    return written ? 0 : 2;
}
