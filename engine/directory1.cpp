#include "engine/directory1.h"

#include <cstdio>
#include <optional>
#include <string_view>
#include <vector>

#include "common/fields.h"
#include "common/textfile.h"

namespace q04::engine {

namespace {

constexpr size_t kUsedColumns = 80;  // the rest of a directory line is a reminder text
constexpr int kFieldWidth = 9;

// Sequential reader of SPRAV1.DAT: hands out data lines (comments skipped) and ends the
// run with the directory's messages on any fault.
class Directory1Reader {
public:
    Directory1Reader(EngineState& s, std::vector<std::string> lines) : s_(s), src_(std::move(lines)) {}

    // The next data line, cut to the columns that are read.
    std::string_view next() {
        while (const std::string* line = src_.next()) {
            last_ = std::string_view(*line).substr(0, kUsedColumns);
            if (last_.empty() || last_.front() != ':') return last_;
        }
        s_.sayList("СПРАВОЧНИК 1 - НЕПОЛНЫЙ");
        reject();
    }

    // The line just read is wrong: name it and end the run.
    [[noreturn]] void reject() {
        s_.say(" ОШИБКА В СТРОКЕ СПРАВОЧНИКА 1");
        s_.out.write(" " + std::string(last_));
        s_.stop(ExitCode::Directory1);
    }

    // `count` integers of a data line, each in [min, max].
    std::vector<std::int64_t> integers(std::string_view line, int count, std::int64_t min, std::int64_t max) {
        FieldCursor cursor(line, kFieldWidth);
        std::vector<std::int64_t> values;
        for (int n = 0; n < count; ++n) {
            const auto v = parseIntField(cursor.next(), min, max);
            if (!v) reject();
            values.push_back(*v);
        }
        return values;
    }

    std::vector<Real> reals(std::string_view line, int count) {
        FieldCursor cursor(line, kFieldWidth);
        std::vector<Real> values;
        for (int n = 0; n < count; ++n) {
            const auto v = parseRealField(cursor.next());
            if (!v) reject();
            values.push_back(*v);
        }
        return values;
    }

private:
    EngineState& s_;
    LineSource src_;
    std::string_view last_;  // blank until a line has been read
};

// Text of `line` from 1-based column `first`, `width` characters, padded with blanks.
std::string columns(std::string_view line, size_t first, size_t width) {
    std::string text(line.substr(std::min(first - 1, line.size()), width));
    text.resize(width, ' ');
    return text;
}

// Table 1: the sizes of the other tables; each must fit the engine's arrays.
void readConstants(Directory1Reader& r, Directory1& d) {
    const std::string_view line = r.next();
    const auto v = r.integers(line, 10, INT32_MIN, INT32_MAX);
    for (int i = 1; i <= 10; ++i) d.dirConst.at(i) = static_cast<std::int32_t>(v[static_cast<size_t>(i - 1)]);
    constexpr int kLimit[10] = {kMaxPowers1, kMaxPowers2, kMaxZones, kMaxLoadKinds, kMaxMarks,
                                kMaxSizes,   kMaxRegions, INT32_MAX, kMaxDevices,   kMaxReleases};
    for (int i = 1; i <= 10; ++i)
        if (d.dirConst.at(i) < 0 || d.dirConst.at(i) > kLimit[i - 1]) r.reject();
}

// Tables 2 and 3: transformer power series.
void readPowers(Directory1Reader& r, Directory1& d) {
    for (int standard = 1; standard <= 2; ++standard) {
        const int count = d.dirConst.at(standard);  // the powers of that standard
        const auto v = r.integers(r.next(), count, INT16_MIN, INT16_MAX);
        for (int i = 1; i <= count; ++i) d.transformerPower(standard, i) = static_cast<std::int16_t>(v[static_cast<size_t>(i - 1)]);
    }
}

// Tables 4 to 9: mark names, nominal cross-sections, resistance and admissible current per
// mark and cross-section, the marks open to the choice by reduced costs, and the neutral
// cross-section range by phase cross-section.
void readWires(Directory1Reader& r, Directory1& d) {
    const int marks = d.dirConst(DirConst::Marks), sizes = d.dirConst(DirConst::Sizes);
    for (int m = 1; m <= marks; ++m) d.markName(m) = columns(r.next(), 1, 8);
    {
        const auto v = r.integers(r.next(), sizes, INT16_MIN, INT16_MAX);
        for (int i = 1; i <= sizes; ++i) d.nominalSection(i) = static_cast<std::int16_t>(v[static_cast<size_t>(i - 1)]);
    }
    for (int m = 1; m <= marks; ++m) {
        const auto v = r.reals(r.next(), sizes);
        for (int i = 1; i <= sizes; ++i) d.wireR0(i, m) = v[static_cast<size_t>(i - 1)];
    }
    for (int m = 1; m <= marks; ++m) {
        const auto v = r.integers(r.next(), sizes, INT16_MIN, INT16_MAX);
        for (int i = 1; i <= sizes; ++i) d.wireIadm(i, m) = static_cast<std::int16_t>(v[static_cast<size_t>(i - 1)]);
    }
    if (marks > 0) {
        const auto v = r.integers(r.next(), marks, INT16_MIN, INT16_MAX);
        for (int m = 1; m <= marks; ++m) d.markSelectable(m) = static_cast<std::int16_t>(v[static_cast<size_t>(m - 1)]);
    }
    // The values of the neutral range index table 5.
    for (int row = 1; row <= 2; ++row) {
        const auto v = r.integers(r.next(), sizes, 1, sizes);
        for (int i = 1; i <= sizes; ++i) d.neutralRange(row, i) = static_cast<std::int16_t>(v[static_cast<size_t>(i - 1)]);
    }
}

// Tables 10-12: transformer impedances referred to 0.38 kV.
void readImpedances(Directory1Reader& r, Directory1& d) {
    for (int t = 1; t <= 3; ++t) {
        const int count = t == 3 ? d.dirConst(DirConst::Powers2) : d.dirConst(DirConst::Powers1);
        for (int q = 1; q <= 3; ++q) {
            const auto v = r.reals(r.next(), count);
            for (int i = 1; i <= count; ++i) d.transformerZ(t)(q, i) = v[static_cast<size_t>(i - 1)];
        }
    }
}

// Tables 13 and 14: protection devices, releases and fuse links; the breaking current is kept
// in hundreds of amperes.
void readDevices(Directory1Reader& r, Directory1& d) {
    for (int dev = 1; dev <= d.dirConst(DirConst::Devices); ++dev) d.deviceName(dev) = columns(r.next(), 7, 16);
    for (int rel = 1; rel <= d.dirConst(DirConst::Releases); ++rel) {
        const std::string_view line = r.next();
        const std::string_view values = line.substr(std::min<size_t>(6, line.size()));
        FieldCursor cursor(values, kFieldWidth);
        const auto inom = parseRealField(cursor.next());
        const auto breaking = parseIntField(cursor.next(), INT16_MIN * 100LL - 99, INT16_MAX * 100LL + 99);
        if (!inom || !breaking) r.reject();
        d.releaseInom(rel) = *inom;
        d.releaseIbreakHundredsA(rel) = static_cast<std::int16_t>(*breaking / 100);
    }
}

}  // namespace

void NC0401(EngineState& s) {
    const auto bytes = s.readFile("SPRAV1.DAT");
    if (!bytes) {
        s.sayList("НЕТ ФАЙЛА SPRAV1.DAT");
        s.stop(ExitCode::Directory1);
    }
    Directory1Reader r(s, splitLines(*bytes));
    Directory1& d = s.dir1;
    d = Directory1{};
    readConstants(r, d);
    readPowers(r, d);
    readWires(r, d);
    readImpedances(r, d);
    readDevices(r, d);
}

std::string MARKA(const EngineState& s, int m, int section) {
    if (m > 0) {
        const std::string& stored = s.dir1.markName(m);
        const std::string name = stored.substr(0, stored.find(' '));
        if (name.empty() || name.size() > 5) {
            std::fputs("1\n", stdout);
            std::fflush(stdout);
            throw FatalStop{ExitCode::MarkName};
        }
        std::string wire = name + std::to_string(s.dir1.nominalSection(section));
        wire.resize(8, ' ');
        return wire;
    }
    if (section > 0) {
        std::string wire = s.job.chosenMarkName(section);
        wire.resize(8, ' ');
        return wire;
    }
    return std::string(8, ' ');
}

}  // namespace q04::engine
