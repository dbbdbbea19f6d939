/*
 * Reads the job-dependent reference data: the zone directory row for the job's zone and load kind,
 * the construction costs of the chosen wire marks from a built-in table, and the protection
 * directory named by a job option. Zone rows and protection directories are first looked up in the
 * read cache kept in the engine state, and are read from disk only on a miss. A successful read is
 * stored in the cache for later jobs. Zone faults are reported and returned as false, while each
 * fault inside a protection directory goes through ProtectionReader, which prints the message and
 * ends the run. The three protection tables must be read in order, because each later check uses
 * counts and ranges read before it.
 */
#include "engine/refdirs.h"

#include <cstdio>
#include <optional>
#include <string_view>
#include <tuple>
#include <vector>

#include "common/codepage.h"
#include "common/fields.h"
#include "common/textfile.h"
#include "engine/constants.h"
#include "engine/readcache.h"

namespace q04::engine {

namespace {

// A colon in the first column marks a comment line, which every reader here skips; an empty line
// is not a comment and counts as data.
bool isComment(const std::string& line) { return !line.empty() && line.front() == ':'; }

// The zone and protection directories are kept in code page 866; the output is 1251.
std::string echoLine(std::string_view cp866Line) {
    // When conversion fails the raw bytes are echoed unchanged; either way a leading space is
    // added, like every other output line.
    if (auto converted = encode(decode(cp866Line, CodePage::Cp866), CodePage::Cp1251)) return " " + *converted;
    return " " + std::string(cp866Line);
}

std::optional<std::int16_t> toInt16(std::string_view piece) { return parseInt16Field(piece); }

// The pieces of a line split at commas, with at least `count` of them (missing ones empty
// when `padMissing`, otherwise nothing).
std::optional<std::vector<std::string_view>> pieces(std::string_view text, size_t count, bool padMissing) {
    // Pieces beyond `count` are kept; callers read only the first `count`, so trailing text after
    // the values is ignored.
    auto parts = splitAtCommas(text);
    if (parts.size() < count) {
        if (!padMissing) return std::nullopt;
        // A short scheme line is thus read as if its missing trailing values were empty pieces.
        parts.resize(count);
    }
    return parts;
}

// The offset is clamped, so a line shorter than the skipped columns gives an empty view instead of
// throwing out_of_range.
std::string_view from(std::string_view line, size_t skipped) { return line.substr(std::min(skipped, line.size())); }

// Reads one zone directory data line (columns 1-7 skipped); false when it does not convert.
bool readZoneRow(std::string_view line, int powers, ZoneRow& row) {
    // A row holds `powers` economic limits, one limit power, six load coefficients and a design
    // temperature, which is powers + 8 values. With 3 powers that is 11 values. `k` walks them in
    // that order, and a failure may leave `row` partly written.
    const auto parts = pieces(from(line, 7), static_cast<size_t>(powers) + 8, false);
    if (!parts) return false;
    size_t k = 0;
    for (int i = 1; i <= powers; ++i) {
        const auto v = toInt16((*parts)[k++]);
        if (!v) return false;
        row.econLimit(i) = *v;
    }
    const auto limit = toInt16((*parts)[k++]);
    if (!limit) return false;
    row.limitPower = *limit;
    for (int i = 1; i <= 6; ++i) {
        const auto v = parseRealField((*parts)[k++]);
        if (!v) return false;
        row.loadCoef(i) = *v;
    }
    const auto temp = toInt16((*parts)[k++]);
    if (!temp) return false;
    row.designTemp = *temp;
    return true;
}

// Cost table of 1 km of line by mark (rows) and nominal cross-section 16..240 mm2; {0, 0}
// where the wire is not offered.
constexpr int kCostMarks = 7;
// Indexed as [mark - 1][size - 1]; an empty brace value-initializes to {0, 0}, which
// CostPair::offered() reports as not offered.
constexpr CostPair kCosts[kCostMarks][kMaxSizes] = {
    // СИП
    {{337, 15}, {341, 19}, {347, 25}, {355, 33}, {370, 45}, {382, 57}, {398, 73}, {408, 83}, {418, 93}, {428, 103}},
    // AsXSn
    {{337, 15}, {341, 20}, {347, 25}, {355, 34}, {370, 46}, {382, 58}, {398, 74}, {408, 83}, {418, 93}, {428, 103}},
    // А
    {{337, 15}, {341, 20}, {347, 25}, {355, 34}, {370, 46}, {382, 58}, {}, {}, {}, {}},
    // АП
    {{}, {341, 19}, {347, 25}, {355, 33}, {370, 45}, {382, 57}, {398, 73}, {}, {}, {}},
    // АН
    {{337, 15}, {341, 20}, {347, 25}, {355, 34}, {370, 46}, {382, 58}, {}, {}, {}, {}},
    // АЖ
    {{337, 15}, {341, 20}, {347, 25}, {355, 34}, {370, 46}, {382, 58}, {}, {}, {}, {}},
    // АС
    {{337, 15}, {341, 20}, {347, 25}, {355, 34}, {370, 46}, {382, 58}, {398, 74}, {408, 83}, {418, 93}, {428, 103}},
};

// Reader of one protection directory; every fault of the file ends the run.
class ProtectionReader {
public:
    ProtectionReader(EngineState& s, LineSource& src) : s_(s), src_(src) {}

    // Returns the next non-comment line and remembers it for reject(); at end of file it reports
    // the directory incomplete and stops the run.
    const std::string& next() {
        while (const std::string* line = src_.next())
            if (!isComment(*line)) return *(last_ = line);
        s_.say(" СПРАВОЧНИК ЗАЩИТ " + s_.prot.fileName + " - НЕПОЛНЫЙ");
        s_.stop(ExitCode::ProtectionDir);
    }

    // Echoes the whole last line returned by next(), including the columns that the table readers
    // skip.
    [[noreturn]] void reject() {
        s_.say(" ОШИБКА В СТРОКЕ СПРАВОЧНИКА ЗАЩИТ " + s_.prot.fileName);
        s_.out.write(echoLine(*last_));
        s_.stop(ExitCode::ProtectionDir);
    }

    std::int16_t integer(std::string_view piece) {
        const auto v = toInt16(piece);
        if (!v) reject();
        return *v;
    }
    Real real(std::string_view piece) {
        const auto v = parseRealField(piece);
        if (!v) reject();
        return *v;
    }
    void require(bool condition) {
        if (!condition) reject();
    }

private:
    EngineState& s_;
    LineSource& src_;
    // Points into the LineSource's storage, so it stays valid only while `src_` lives.
    const std::string* last_ = nullptr;
};

// Release current of a priority row: a multiple of the thermal release current kept in
// tenths, or (marked "+") an absolute current in amperes.
std::int16_t releaseSetting(ProtectionReader& r, Real value, bool absolute) {
    // Multiples are scaled by 10 and truncated: 1.5 becomes 15 and 10 becomes 100. An absolute +80
    // stays 80.
    const Real stored = absolute ? value : value * Real{10};
    // The check is made in Real before truncation, so the int16 cast cannot overflow. The bounds
    // lie one past the int16 range because truncation still maps values such as 32767.9 to 32767.
    r.require(stored > Real{INT16_MIN} - 1 && stored < Real{INT16_MAX} + 1);
    return static_cast<std::int16_t>(truncToInt(stored));
}

// Table 1: sizes, row ranges of the two sets, sensitivity coefficients.
void readProtConstants(ProtectionReader& r, ProtectionDirectory& p) {
    // The first data line needs at least ten values: six integers followed by four reals.
    const auto parts = pieces(r.next(), 10, false);
    r.require(parts.has_value());
    for (int i = 1; i <= 6; ++i) p.protConst.at(i) = r.integer((*parts)[static_cast<size_t>(i - 1)]);
    for (int i = 7; i <= 10; ++i) p.protConst.at(i) = r.real((*parts)[static_cast<size_t>(i - 1)]);
    // The protection and scheme counts bound the loops of the next two tables, so they are checked
    // before those tables are read.
    r.require(p.protConst(ProtConst::Protections) >= 0 && p.protConst(ProtConst::Protections) <= kMaxProtRows);
    r.require(p.protConst(ProtConst::Schemes) >= 0 && p.protConst(ProtConst::Schemes) <= kMaxSchemes);
    for (int i = 2; i <= 5; ++i) r.require(p.protConst.at(i) >= 0 && p.protConst.at(i) <= kMaxProtRows);
    // Cleared here because readSchemes only increments it.
    p.schemeCount.fill(0);
}

// Table 2: the priority rows (columns 1-9 hold the row code).
void readPriorityRows(ProtectionReader& r, ProtectionDirectory& p) {
    const int rows = static_cast<int>(p.protConst(ProtConst::Protections));
    for (int n = 1; n <= rows; ++n) {
        // Columns 1-9 hold the row code; `values` keeps the raw text so the '+' markers can still
        // be found.
        const std::string_view values = from(r.next(), 9);
        const auto parts = pieces(values, 7, false);
        r.require(parts.has_value());
        const auto& v = *parts;
        std::int16_t flags = 0;
        // A '+' before value i sets bit i - 1. The test row "+1, 0, 2, +80" thus gets flags 1 | 8
        // = 9.
        for (int i = 1; i <= 5; ++i)
            if (plusBeforeValue(values, i)) flags = static_cast<std::int16_t>(flags | (1 << (i - 1)));
        p.protRow(n, 1) = r.integer(v[0]);
        p.protRow(n, 2) = r.integer(v[1]);
        p.protRow(n, 3) = r.integer(v[2]);
        // Bits 8 and 16 are the '+' markers of values 4 and 5 and select an absolute current for
        // that release.
        p.protRow(n, 4) = releaseSetting(r, r.real(v[3]), flags & 8);
        p.protRow(n, 5) = releaseSetting(r, r.real(v[4]), flags & 16);
        p.protRow(n, 6) = r.integer(v[5]);
        p.protRow(n, 7) = r.integer(v[6]);
        p.protRow(n, 8) = flags;
        // The codes index directory 1.
        r.require(p.protRow(n, 1) >= 0 && p.protRow(n, 1) <= kMaxDevices);
        // Columns 6 and 7 give the range of release codes that readSchemes accepts for a feeder
        // using this row.
        for (int i = 6; i <= 7; ++i) r.require(p.protRow(n, i) >= 0 && p.protRow(n, i) <= kMaxReleases);
    }
}

// Table 3: typical schemes, ordered by standard, power, transformers, feeders.
void readSchemes(const EngineState& s, ProtectionReader& r, ProtectionDirectory& p) {
    const int schemes = static_cast<int>(p.protConst(ProtConst::Schemes));
    constexpr size_t kSchemeValues = 36;
    // Starts at the smallest valid key, so the first scheme always passes the order check.
    std::tuple<int, int, int, int> previous{1, 1, 1, 2};
    for (int n = 1; n <= schemes; ++n) {
        // Padding guarantees a value here. Each of the 36 pieces must still convert, and the
        // trailing check below then demands zeros.
        const auto parts = pieces(r.next(), kSchemeValues, true);
        std::vector<int> v;
        for (size_t i = 0; i < kSchemeValues; ++i) v.push_back(r.integer((*parts)[i]));
        const int standard = v[0], power = v[1], transformers = v[2], feeders = v[3];
        r.require(standard >= 1 && standard <= 2);
        r.require(power >= 1 && power <= s.dir1.dirConst.at(standard));  // the powers of that standard
        r.require(transformers >= 1 && transformers <= 2);
        r.require(feeders >= 2 && feeders <= kMaxLines);
        const std::tuple<int, int, int, int> key{standard, power, transformers, feeders};
        // Tuples compare lexicographically and equal keys are allowed. For example, (1, 3, 1, 2)
        // after (1, 3, 2, 3) is rejected.
        r.require(key >= previous);
        previous = key;
        // Exactly the first 2 * feeders values after the four key values must be nonzero. With 2
        // feeders, v[4..7] are nonzero and v[8..35] are zero.
        for (size_t i = 4; i < kSchemeValues; ++i) r.require((v[i] != 0) == (i < 4 + 2 * static_cast<size_t>(feeders)));
        // Checked before any pair is appended, so schemeFeeder never grows past kMaxSchemePairs.
        r.require(p.schemeFeeder.size() + static_cast<size_t>(feeders) <= kMaxSchemePairs);
        for (int f = 0; f < feeders; ++f) {
            const int row = v[static_cast<size_t>(4 + 2 * f)], release = v[static_cast<size_t>(5 + 2 * f)];
            r.require(row >= p.protConst(ProtConst::LineStartFirst) && row <= p.protConst(ProtConst::LineStartLast));
            // `row` was range-checked on the line above, so its columns 6 and 7 are read from a
            // loaded priority row.
            r.require(release >= p.protRow(row, 6) && release <= p.protRow(row, 7));
            // Pairs are stored flat in scheme order. The pairs of scheme n start after the feeder
            // counts of all earlier schemes.
            p.schemeFeeder.emplace_back(static_cast<std::int16_t>(row), static_cast<std::int16_t>(release));
        }
        p.schemes.push_back({static_cast<std::int16_t>(standard), static_cast<std::int16_t>(power),
                             static_cast<std::int16_t>(transformers), static_cast<std::int16_t>(feeders)});
        ++p.schemeCount(power, standard);
    }
}

}  // namespace

CostPair constructionCost(int m, int s) {
    // Mark 0, marks past the table and bad size numbers all yield {0, 0}, that is, not offered.
    if (m < 1 || m > kCostMarks || s < 1 || s > kMaxSizes) return {};
    return kCosts[m - 1][s - 1];
}

bool NC0403(EngineState& s) {
    // Zone 0 is read as zone 1, so the file is EI1.DAT.
    const int zone = s.job.header(JobHeader::Zone) == 0 ? 1 : s.job.header(JobHeader::Zone);
    const int kind = s.job.header(JobHeader::LoadKind);
    const std::string name = "EI" + std::to_string(zone) + ".DAT";
    auto& rows = readCache(s).zoneRows;
    // The cache key includes the load kind, so another kind of an already-read file is still read
    // from disk.
    if (const auto known = rows.find({name, kind}); known != rows.end()) {
        s.zone = known->second;
        return true;
    }
    const std::optional<std::string> bytes = s.readFile(name);
    LineSource src(bytes ? splitLines(*bytes) : std::vector<std::string>{});
    if (!bytes) {
        std::string padded = name;
        // The file name is padded to 8 characters, so "EI3.DAT" is printed with one trailing
        // space.
        padded.resize(8, ' ');
        s.say(" НЕДИАГНОСТИРУЕМАЯ ОШИБКА ПРИ ЧТЕНИИ ФАЙЛА " + padded);
        s.sayList("СПРАВОЧНИК 2 - НЕПОЛНЫЙ");
        return false;
    }
    int count = 0;
    while (const std::string* line = src.next()) {
        // `count` counts data lines only, so comments never shift the row. A kind of 0 or less, or
        // one larger than the data line count, never matches, and the loop ends as incomplete.
        if (isComment(*line) || ++count != kind) continue;
        ZoneRow row;
        if (!readZoneRow(*line, s.dir1.dirConst(DirConst::Powers1), row)) {
            s.say(" ОШИБКА В СТРОКЕ СПРАВОЧНИКА 2");
            s.out.write(echoLine(*line));
            return false;
        }
        s.zone = row;
        // Only a row that converts is cached; after a failure the file is read again by the next
        // job.
        rows.emplace(std::make_pair(name, kind), row);
        return true;
    }
    s.sayList("СПРАВОЧНИК 2 - НЕПОЛНЫЙ");
    return false;
}

bool NC0404(EngineState& s) {
    bool ok = true;
    for (int i = 1; i <= s.dir1.dirConst(DirConst::Sizes); ++i) {
        const int m = s.job.wireChoice(i);
        const CostPair cost = constructionCost(m, i);
        // A mark needs costs; "no mark" (0) must not have any.
        if ((m != 0) != cost.offered()) ok = false;
        s.job.sectionCost(i, 1) = m == 0 ? kNoWire : cost.fixed;
        s.job.sectionCost(i, 2) = m == 0 ? kNoWire : cost.perPhase;
    }
    if (!ok) s.sayList("kerr=1");
    return ok;
}

bool NC0405(EngineState& s) {
    char name[16];
    // The option is printed with two digits, so option 7 names Z07.DAT.
    std::snprintf(name, sizeof name, "Z%02d.DAT", static_cast<int>(s.job.options(JobOption::ProtectionDirectory)));
    ProtectionDirectory& p = s.prot;
    // Reset before the cache lookup, so no tables from the previous job remain.
    p = ProtectionDirectory{};
    p.fileName = name;
    // The file name is listed whether it comes from the cache or from disk.
    s.sayList(p.fileName);
    auto& known = readCache(s).protectionDirectories;
    if (const auto it = known.find(p.fileName); it != known.end()) {
        p = it->second;
        return true;
    }
    const std::optional<std::string> bytes = s.readFile(p.fileName);
    LineSource src(bytes ? splitLines(*bytes) : std::vector<std::string>{});
    if (!bytes) {
        s.say(" НЕДИАГНОСТИРУЕМАЯ ОШИБКА ПРИ ЧТЕНИИ ФАЙЛА " + p.fileName);
        return false;
    }
    ProtectionReader r(s, src);
    readProtConstants(r, p);
    readPriorityRows(r, p);
    readSchemes(s, r, p);
    // Reached only when all three tables passed, because any fault in them stops the run before
    // this line.
    known.emplace(p.fileName, p);
    return true;
}

}  // namespace q04::engine
