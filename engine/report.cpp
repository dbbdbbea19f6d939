// NC0431: the result report. The column map of every record follows the headers of HAP.DAT
// (docs/report-layout.md).
#include "engine/report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "common/codepage.h"
#include "common/fields.h"
#include "common/textfile.h"
#include "engine/constants.h"
#include "engine/consumption.h"
#include "engine/diagnostics.h"
#include "engine/directory1.h"
#include "engine/protection.h"

namespace q04::engine {

namespace {

// Header lines the report needs. header() spends them in five ranges, 1-6, 7-15, 16-26, 27-37 and
// 38-48, one in front of each block.
constexpr int kHeaderLines = 48;
// Each header line is cut to this many characters before it is written.
constexpr size_t kHeaderLineUsed = 128;
constexpr Real kKiloamperePerAmpere = 0.001f;  // short-circuit currents are printed in kA

// The record without its trailing blanks; a view into `r`, to be written at once.
std::string_view trimmed(const Record& r) { return trimRight(r.str()); }

// Rounded to the nearest integer, halves up. A value no field can show (from damaged consumer
// records) becomes one too wide for every field, so it prints as the field's overflow.
std::int64_t roundHalfUp(Real v) {
    // Adding 0.5 before floor sends halves toward plus infinity: 13.5 gives 14, and -2.5 gives -2.
    // The sum is taken in double, so float inputs keep their exact halves.
    const double rounded = std::floor(static_cast<double>(v) + 0.5);
    constexpr std::int64_t kTooWide = std::int64_t{1} << 60;
    // The negated comparison also catches NaN, which takes the positive branch because NaN < 0 is
    // false.
    if (!(std::fabs(rounded) < 1e18)) return rounded < 0 ? -kTooWide : kTooWide;
    return static_cast<std::int64_t>(rounded);
}

// Largest of the given words of r. The first word seeds the maximum, so the list must not be
// empty; every call here passes four words.
Real maxOf(const WorkRecord& r, std::initializer_list<int> words) {
    Real m = r.real(*words.begin());
    for (const int w : words) m = std::max(m, r.real(w));
    return m;
}

class Report {
public:
    // net_ is a shortcut to s.net. The report owns its header lines.
    Report(EngineState& s, std::vector<std::string> hap) : s_(s), net_(s.net), hap_(std::move(hap)) {}
    void write();

private:
    // Header lines are numbered from 1, as in the block ranges.
    void header(int first, int last) {
        for (int i = first; i <= last; ++i) s_.out.write(hap_[static_cast<size_t>(i - 1)]);
    }
    // A wire of a result column is new when its kept mark is 0 and it has a cross-section.
    std::string newWire(Attr mark, Attr section, int k) const {
        const int sec = net_.attr(k, section);
        // A kept wire or a missing one leaves the 8 columns of the field blank.
        if (net_.attr(k, mark) != 0 || sec == 0) return std::string(8, ' ');
        return MARKA(s_, 0, sec);
    }
    std::string existingWire(Attr mark, Attr section, int k) const {
        const int sec = net_.attr(k, section);
        // An existing wire prints with its own mark; only a zero cross-section blanks the field.
        return sec == 0 ? std::string(8, ' ') : MARKA(s_, net_.attr(k, mark), sec);
    }
    void block1();
    void block2();
    void lengthAndConsumption();
    void block3();
    void block4();
    void block5();

    EngineState& s_;
    Network& net_;
    std::vector<std::string> hap_;
};

void Report::block1() {
    header(1, 6);
    const WorkRecord& bus = s_.record(1);
    Record r;
    // Eight fields of 8 columns, taken from the odd words 1, 3, ..., 15 of record 1.
    for (int m = 1; m <= 8; ++m) r.i(roundHalfUp(bus.real(2 * m - 1)), 8);
    s_.out.write(trimmed(r));
}

void Report::block2() {
    header(7, 15);
    // Position 1 is skipped. Sections are visited from position 2 in depth-first order, as in
    // every table block.
    for (int p = 2; p <= net_.sectionCount; ++p) {
        const int k = net_.dfsOrder(p);
        Record r;
        r.blanks(1).i(net_.startNode(k), 4).i(net_.endNode(k), 4).i(net_.sectionLength(k), 5);
        // The phase count prints only for a new phase wire, by the same rule that newWire uses.
        const bool phaseNew = net_.attr(k, Attr::PhaseMarkKept) == 0 && net_.attr(k, Attr::PhaseSection) != 0;
        const int phases = net_.attr(k, Attr::PhaseCount);
        if (phaseNew && phases != 0) r.i(phases, 2);
        else r.blanks(2);
        r.text(newWire(Attr::PhaseMarkKept, Attr::PhaseSection, k)).blanks(1);
        r.text(newWire(Attr::NeutralMark, Attr::NeutralSection, k)).blanks(2);
        r.text(newWire(Attr::LampMark, Attr::LampSection, k));
        // The protection device at the section's start: 24 columns.
        const Device dev = deviceOf(s_.record(k));
        // Both indices are range-checked before the tables are read. An out-of-range row or
        // release blanks all 24 columns.
        if (dev.row >= 1 && dev.row <= kMaxProtRows && dev.release >= 1 && dev.release <= kMaxReleases) {
            const int code = s_.prot.protRow(dev.row, 1);
            // A device code outside 1..kMaxDevices prints an empty name, padded to 16 so the
            // columns stay aligned.
            r.blanks(1).padded(code >= 1 && code <= kMaxDevices ? s_.dir1.deviceName(code) : "", 16);
            const Real inom = s_.dir1.releaseInom(dev.release);
            // A whole current prints as a 4-wide integer plus 2 blanks, so 63 gives "  63  ". Any
            // other value takes 6 columns with one decimal. Both forms fill 6 columns.
            if (inom == std::trunc(inom) && std::fabs(inom) < 1e9f) r.i(static_cast<std::int64_t>(inom), 4).blanks(2);
            else r.f(inom, 6, 1);
            r.blanks(1);
        } else {
            r.blanks(24);
        }
        const int exPhases = net_.attr(k, Attr::ExPhaseCount);
        if (exPhases != 0) r.i(exPhases, 1);
        else r.blanks(1);
        r.blanks(1).text(existingWire(Attr::ExPhaseMark, Attr::ExPhaseSection, k)).blanks(1);
        r.text(existingWire(Attr::ExNeutralMark, Attr::ExNeutralSection, k)).blanks(1);
        r.text(existingWire(Attr::ExLampMark, Attr::ExLampSection, k));
        // Written untrimmed, so every row of this block keeps its full width, trailing blanks
        // included.
        s_.out.write(r);
    }
}

void Report::lengthAndConsumption() {
    s_.out.write("");
    s_.out.write("");
    // Sums the lengths of sections whose neutral wire is new (mark 0, nonzero cross-section). For
    // example, 250 m prints as 0.250 km.
    Real metres = 0;
    for (int p = 2; p <= net_.sectionCount; ++p) {
        const int k = net_.dfsOrder(p);
        if (net_.attr(k, Attr::NeutralMark) == 0 && net_.attr(k, Attr::NeutralSection) != 0)
            metres += static_cast<Real>(net_.sectionLength(k));
    }
    s_.out.write(Record().blanks(11).text(cp1251("ОБЩАЯ ДЛИНА ВЛ")).f(metres * kKmPerMetre, 7, 3).text(cp1251(" КМ")));
    s_.out.write(Record().blanks(14).text(cp1251("ПРОВОД  РАСХОД,КМ")));
    const Arr1<Real, kMaxSizes> hung = hungWireUse(s_);
    // Sizes run up to the directory's count, capped at the array bound. Sizes without a positive
    // use are not listed.
    for (int i = 1; i <= std::min<int>(s_.dir1.dirConst(DirConst::Sizes), kMaxSizes); ++i) {
        const Real use = hung(i);
        if (use > 0) s_.out.write(Record().blanks(14).text(MARKA(s_, 0, i)).f(use * kKmPerMetre, 9, 3));
    }
}

void Report::block3() {
    header(16, 26);
    const WorkRecord& bus = s_.record(1);
    // The busbar's short-circuit currents are held in A and printed in kA.
    const Real ik1 = bus.real(word::kShortCircuit1), ik2 = bus.real(word::kShortCircuit2);
    s_.out.write(trimmed(Record()
                             .blanks(79)
                             .f(ik1 * kKiloamperePerAmpere, 7, 3)
                             .f(ik2 * kKiloamperePerAmpere, 7, 3)
                             .f(kThreePhaseFactor * ik2 * kKiloamperePerAmpere, 7, 3)));
    for (int p = 2; p <= net_.sectionCount; ++p) {
        const int k = net_.dfsOrder(p);
        const WorkRecord& rec = s_.record(k);
        Record r;
        r.i(net_.startNode(k), 4).i(net_.endNode(k), 4);
        // A section with zero max load prints only its two node numbers; the trim removes
        // everything after them.
        if (net_.sectionMaxLoad(k) != 0) {
            // Each column shows the largest of four words of the section's record.
            r.blanks(4).f(maxOf(rec, {1, 5, 9, 13}), 6, 1).blanks(2).f(maxOf(rec, {3, 7, 11, 15}), 6, 1);
            r.blanks(4).f(maxOf(rec, {19, 21, 23, 25}), 7, 2).blanks(2).f(maxOf(rec, {20, 22, 24, 26}), 7, 2);
            r.blanks(4).f(rec.real(word::kProtCurrent), 7, 1).blanks(2).f(rec.real(word::kSettingCurrent), 7, 1);
            r.blanks(2).f(rec.real(word::kNeutralCurrent), 7, 1).blanks(4);
            const int phases = net_.attr(k, Attr::PhaseCount);
            const Real k1 = rec.real(word::kShortCircuit1), k2 = rec.real(word::kShortCircuit2);
            r.f(k1 * kKiloamperePerAmpere, 7, 3);
            // The two-phase current is shown only on sections with at least two phases, and the
            // three-phase one only with three. Otherwise blanks of the same width keep later
            // columns in place.
            if (phases >= 2)
                r.f(k2 * kKiloamperePerAmpere, 7, 3);
            else r.blanks(7);
            if (phases >= 3)
                r.f(kThreePhaseFactor * k2 * kKiloamperePerAmpere, 7, 3);
            else r.blanks(7);
            r.blanks(2);
            const Real uStart = rec.real(word::kMotorStartU), uRun = rec.real(word::kMotorRunU);
            // Motor voltages are stored as fractions and printed multiplied by 100. A zero value
            // leaves its columns blank.
            if (uStart != 0) r.f(uStart * 100.0f, 6, 1);
            else r.blanks(6);
            r.blanks(2);
            if (uRun != 0) {
                // The high half of the distance word, read as a signed 16-bit number; the low half
                // of that word holds the distance.
                const auto cause = static_cast<std::int16_t>(static_cast<std::uint32_t>(rec.integer(word::kDistance)) >> 16);
                r.f(uRun * 100.0f, 6, 1).blanks(2).i(cause, 4);
            }
        }
        s_.out.write(trimmed(r));
    }
}

void Report::block4() {
    header(27, 37);
    for (int p = 2; p <= net_.sectionCount; ++p) {
        const int k = net_.dfsOrder(p);
        const WorkRecord& rec = s_.record(k);
        Record r;
        r.i(net_.startNode(k), 4).i(net_.endNode(k), 4);
        // Nine pairs from words 1..18: the odd word with one decimal in 7 columns, then the even
        // word with two decimals in 6.
        for (int w = 1; w <= 18; w += 2) r.f(rec.real(w), 7, 1).f(rec.real(w + 1), 6, 2);
        s_.out.write(trimmed(r));
    }
}

void Report::block5() {
    header(38, 48);
    for (int p = 2; p <= net_.sectionCount; ++p) {
        const int k = net_.dfsOrder(p);
        const WorkRecord& rec = s_.record(k);
        Record r;
        r.i(net_.endNode(k), 5);
        // One 8-wide column for each word from kLossFirst through kLampLoss.
        for (int w = word::kLossFirst; w <= word::kLampLoss; ++w) r.f(rec.real(w), 8, 2);
        s_.out.write(trimmed(r));
    }
}

void Report::write() {
    const JobInput& job = s_.job;
    for (int i = 0; i < 3; ++i) s_.out.write("");
    s_.out.write("1" + job.nameLine1);
    s_.out.write(" " + job.nameLine2);
    s_.out.write("");
    s_.out.write(Record()
                     .blanks(10)
                     .text(cp1251("ТП N"))
                     .i(job.header(JobHeader::SubstationNumber), 4)
                     .blanks(3)
                     .text(cp1251("МОЩНОСТЬ"))
                     .i(job.header(JobHeader::TransformerCount), 2)
                     .text("*")
                     .i(transformerPowerKva(s_), 4)
                     .text(cp1251(" КВА  ГОСТ "))
                     .text(standardName(job.transformerStandard)));
    s_.out.write("");
    block1();
    block2();
    lengthAndConsumption();
    block3();
    // Prints both values of the extended-print test. Blocks 4 and 5 follow only when the two
    // values share a bit.
    s_.out.write(Record().blanks(1).i(s_.run.extendedPrintJobs, 7).i(s_.run.jobBit, 12));
    if (s_.run.extendedPrintJobs & s_.run.jobBit) {
        block4();
        block5();
    }
}

}  // namespace

void NC0431(EngineState& s) {
    // A file that cannot be read yields no lines, so it fails the short-file check below.
    const auto bytes = readFileBytes(s.path("HAP.DAT"));
    std::vector<std::string> lines;
    if (bytes) lines = splitLines(*bytes);
    if (lines.size() < static_cast<size_t>(kHeaderLines)) {
        std::fprintf(stderr, "netcalc04: cannot read the report headers %sHAP.DAT\n", s.dir.c_str());
        s.stop(ExitCode::Template);
    }
    // Lines past the 48th are dropped.
    lines.resize(kHeaderLines);
    for (auto& l : lines)
        if (l.size() > kHeaderLineUsed) l.resize(kHeaderLineUsed);
    Report(s, std::move(lines)).write();
}

}  // namespace q04::engine
