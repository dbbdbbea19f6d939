// NC0422 (checks of the line-start devices, sectioning devices along every branch), NC0425 (a
// smaller line-start device from the typical scheme) and NC0427 (the table of selected
// protections).
#include "engine/protcheck.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "common/codepage.h"
#include "common/engine_texts.h"
#include "engine/constants.h"
#include "engine/diagnostics.h"
#include "engine/merge.h"
#include "engine/protection.h"
#include "engine/split.h"
#include "engine/tree.h"
#include "engine/wires.h"

namespace q04::engine {

namespace {

// Bits of ProtBits.
using namespace protbit;  // kEndDone: the branch end's path is covered

// "+" flags of a priority row (bit i - 1 for value i): values 4 and 5 are absolute currents.
constexpr int kAbsoluteRelease = 1 << 3, kAbsoluteZeroSeq = 1 << 4;

// Kinds of fault for a split.
constexpr int kTwoPhaseFault = 2, kSinglePhaseFault = 1;

// Distance from the substation to the section's end node, m: the low half of word 37 (the
// high half holds a motor result).
int distanceM(const WorkRecord& r) {
    return static_cast<int>(static_cast<std::uint32_t>(r.integer(word::kDistance)) & 0xFFFFu);
}

// num / den >= k, where a zero denominator counts as an infinite (or undefined) ratio.
bool ratioAtLeast(Real num, Real den, Real k) {
    if (den == 0) return num > 0;
    return num / den >= k;
}

// What the checks need of a device (protection row, release row).
struct DeviceData {
    bool valid = false;
    int kind = 0;         // 1: breaker with the ЗТИ0.4 attachment
    int checks = 0;       // bit 0 release against I2, bit 1 cut-off efficiency
    Real ratedA = 0;      // In
    Real breakingA = 0;   // Ibr
    Real releaseA = 0;    // Iem; 0 = no electromagnetic release (a fuse)
    Real zeroSeqA = 0;    // Izs; 0 = no zero-sequence protection
};

DeviceData deviceData(const EngineState& s, Device d) {
    if (d.row < 1 || d.row > kMaxProtRows || d.release < 1 || d.release > kMaxReleases) return {};
    const ProtectionDirectory& prot = s.prot;
    DeviceData v;
    v.valid = true;
    v.kind = prot.protRow(d.row, 2);
    v.checks = prot.protRow(d.row, 3);
    v.ratedA = s.dir1.releaseInom(d.release);
    v.breakingA = static_cast<Real>(s.dir1.releaseIbreakA(d.release));
    const int flags = prot.protRow(d.row, 8);
    auto current = [&](int value, int absoluteFlag) {
        const auto stored = static_cast<Real>(prot.protRow(d.row, value));
        return (flags & absoluteFlag) != 0 ? stored : stored * v.ratedA / 10.0f;
    };
    v.releaseA = current(4, kAbsoluteRelease);
    v.zeroSeqA = current(5, kAbsoluteZeroSeq);
    return v;
}

// Short-circuit currents at the start of the section at position p: those at its parent's end.
struct StartCurrents {
    Real ik1 = 0, ik2 = 0, ik3 = 0;
    Real largest() const { return std::max({ik2, ik3, ik1}); }
};

StartCurrents startCurrents(const EngineState& s, int p) {
    const int q = s.net.dfsOrder(s.net.dfsParent(p));
    const WorkRecord& r = s.record(q);
    StartCurrents c;
    c.ik1 = r.real(word::kShortCircuit1);
    c.ik2 = r.real(word::kShortCircuit2);
    c.ik3 = s.net.attr(q, Attr::PhaseCount) == 3 ? kThreePhaseFactor * c.ik2 : 0.0f;
    return c;
}

bool breakingFails(const DeviceData& d, const StartCurrents& c) { return c.largest() > d.breakingA; }

bool releaseFails(const DeviceData& d, Real settingA) {
    return d.releaseA != 0 && (d.checks & 1) != 0 && d.releaseA < settingA;
}

// The largest cross-section number with a wire allowed in this pass; 0 when none is.
int largestAllowedSize(const EngineState& s) {
    const int n = std::min<int>(s.dir1.dirConst(DirConst::Sizes), kMaxSizes);
    int amax = 0;
    for (int i = 1; i <= n; ++i)
        if (s.design.allowedCost(i, 1) != kNoWire) amax = i;
    return amax;
}

// Checks of one outgoing line (positions head..last): the line-start device, then every branch
// from the substation out, placing sectioning devices where the device upstream stops
// protecting. Positions (last, endpos, cur, pos) follow the sections when splits and merges
// shift them; section indices are taken afresh from the positions after every such change.
class LineCheck {
public:
    LineCheck(EngineState& s, int amax, int line, int head, int last)
        : s_(s),
          net_(s.net),
          amax_(amax),
          line_(line),
          head_(head),
          last_(last),
          lminM_(s.job.options(JobOption::MinProtectedLength)),
          kco_(s.prot.protConst(ProtConst::MinCutoffRatio)),
          kth_(s.prot.protConst(ProtConst::MinSensitivityThermal)),
          kzti_(s.prot.protConst(ProtConst::MinSensitivityMagnetic)),
          kzs_(s.prot.protConst(ProtConst::MinSensitivityZero)) {}

    // False when the step must end at once (JobError(16): no room for a section).
    bool run();

private:
    enum class Go { LineStart, NextBranch, Sectioning, Walk, Judge, Pass, LineDone, StepEnd };
    enum class Split { Stop, None, Cut };

    Go startLine();
    Go checkHead();
    Go nextBranch();
    Go chooseSectioning();
    Go startWalk();
    Go judge();
    Go passed();

    Go ztiPhaseToPhase();
    Go ztiZeroSequence();
    Go twoPhase();
    Go singlePhase();
    Go fuse();

    Go newDevice();
    Go noSplit();
    Go closeDevice();
    Split split(int kind, Real requiredA);
    Go splitThenPass(int kind, Real requiredA);
    std::optional<Go> raise();
    std::optional<Go> replace();

    int section(int p) const { return net_.dfsOrder(p); }
    const WorkRecord& recordAt(int p) const { return s_.record(section(p)); }
    Real atPos(int w) const { return recordAt(pos_).real(w); }
    void headDefect(int bit, JobError error);
    void raiseReach();
    void closeSubtree(int p);
    void clearPath() { markPath(net_, endpos_, head_, kOnPath, false); }

    EngineState& s_;
    Network& net_;
    const int amax_, line_, head_;
    int last_;
    int endpos_ = 0, cur_ = 0, pos_ = 0;
    int protM_ = 0;  // distance protected so far by the device at cur, m
    int baseM_ = 0;  // distance from the substation to the device at cur, m
    DeviceData dev_;
    const int lminM_;
    const Real kco_, kth_, kzti_, kzs_;
};

bool LineCheck::run() {
    // Every state either moves the walk down a path, closes a branch, places a device further
    // down, raises a neutral (each only upward), takes a smaller line-start device or uses up a
    // section slot, so a real line ends long before this bound; it guards against broken data.
    constexpr long kMaxStates = 1'000'000;
    Go go = Go::LineStart;
    for (long n = 0; n < kMaxStates; ++n) {
        switch (go) {
            case Go::LineStart: go = startLine(); break;
            case Go::NextBranch: go = nextBranch(); break;
            case Go::Sectioning: go = chooseSectioning(); break;
            case Go::Walk: go = startWalk(); break;
            case Go::Judge: go = judge(); break;
            case Go::Pass: go = passed(); break;
            case Go::LineDone: return true;
            case Go::StepEnd: return false;
        }
    }
    return true;
}

void LineCheck::headDefect(int bit, JobError error) {
    setProtBit(net_, section(head_), bit);
    s_.design.lineDefects(line_) = static_cast<std::uint8_t>(s_.design.lineDefects(line_) | bit);
    s_.run.jobError(error) = 1;
}

void LineCheck::raiseReach() {
    if (cur_ != head_) return;
    std::int16_t& reach = s_.design.lineReach(line_);
    reach = static_cast<std::int16_t>(std::clamp<int>(protM_, reach, INT16_MAX));
}

// Every branch end in the subtree of position p counts as covered.
void LineCheck::closeSubtree(int p) {
    const int end = std::min(subtreeEnd(net_, p), last_ + 1);
    for (int j = p; j < end; ++j)
        if (net_.attr(section(j), Attr::ChangePoint) == -1) setProtBit(net_, section(j), kEndDone);
}

LineCheck::Go LineCheck::startLine() {
    Design& d = s_.design;
    d.lineCutoffRatio(line_) = 0;
    d.lineReach(line_) = 0;
    d.lineDefects(line_) = 0;
    if (d.lineNeutralRaised(line_) != 0) {
        NC0423(s_, head_, last_);
        d.lineNeutralRaised(line_) = 0;
    }
    cur_ = head_;
    return checkHead();
}

LineCheck::Go LineCheck::checkHead() {
    const WorkRecord& rec = recordAt(head_);
    const DeviceData d = deviceData(s_, deviceOf(rec));
    if (!d.valid) return Go::LineDone;  // no device at the line's start: nothing to check
    const StartCurrents c = startCurrents(s_, head_);
    if (d.ratedA < rec.real(word::kProtCurrent)) headDefect(kRatingLow, JobError::LineDeviceRating);
    if (breakingFails(d, c)) headDefect(kBreakingLow, JobError::BreakingCurrent);
    if (releaseFails(d, rec.real(word::kSettingCurrent))) headDefect(kReleaseLow, JobError::ReleaseCurrent);
    if (d.releaseA != 0 && (d.checks & 2) != 0 && d.kind != 1) {
        const Real ratio = c.ik3 / d.releaseA;
        s_.design.lineCutoffRatio(line_) = ratio;
        if (ratio < kco_) headDefect(kCutoffLow, JobError::CutoffCurrent);
    }
    return Go::NextBranch;
}

// The open branch end with the largest current-length moment; its path is marked and the walk
// starts from the nearest device on it.
LineCheck::Go LineCheck::nextBranch() {
    int best = 0;
    Real bestMoment = 0;
    for (int p = head_; p <= last_; ++p) {
        const int k = section(p);
        if (net_.attr(k, Attr::ChangePoint) != -1 || (protBits(net_, k) & kEndDone) != 0) continue;
        const Real moment = s_.record(k).real(word::kCurrentMoment);
        if (moment > bestMoment) {
            bestMoment = moment;
            best = p;
        }
    }
    if (best == 0) return Go::LineDone;
    endpos_ = best;
    markPath(net_, endpos_, head_, kOnPath, true);
    cur_ = 0;
    for (int t = endpos_, steps = 0; t >= head_ && steps < kMaxSections; t = net_.dfsParent(t), ++steps) {
        if (recordAt(t).integer(word::kDevice) != 0) {
            cur_ = t;
            break;
        }
    }
    if (cur_ == 0) {  // not even the line head has a device: broken data
        setProtBit(net_, section(endpos_), kEndDone);
        clearPath();
        return Go::NextBranch;
    }
    return Go::Walk;
}

// The first device of the sectioning set that carries I1 and passes the checks at cur.
LineCheck::Go LineCheck::chooseSectioning() {
    const ProtectionDirectory& prot = s_.prot;
    const int k = section(cur_);
    const WorkRecord& rec = s_.record(k);
    const Real ratedNeedA = rec.real(word::kProtCurrent), settingA = rec.real(word::kSettingCurrent);
    const StartCurrents c = startCurrents(s_, cur_);
    const int lastRow = std::min(kMaxProtRows, static_cast<int>(prot.protConst(ProtConst::SectioningLast)));
    for (int r = std::max(1, static_cast<int>(prot.protConst(ProtConst::SectioningFirst))); r <= lastRow; ++r) {
        const int lastRelease = std::min<int>(kMaxReleases, prot.protRow(r, 7));
        for (int e = std::max<int>(1, prot.protRow(r, 6)); e <= lastRelease; ++e) {
            const DeviceData d = deviceData(s_, {r, e});
            if (d.ratedA < ratedNeedA || breakingFails(d, c) || releaseFails(d, settingA)) continue;
            setDevice(s_.record(k), {r, e});
            return Go::Walk;
        }
    }
    setProtBit(net_, k, kRatingLow);
    s_.run.jobError(JobError::DeviceNotChosen) = 1;
    closeSubtree(cur_);
    clearPath();
    return Go::NextBranch;
}

LineCheck::Go LineCheck::startWalk() {
    const int k = section(cur_);
    dev_ = deviceData(s_, deviceOf(s_.record(k)));
    if (!dev_.valid) {  // a device word that names no device: broken data
        closeSubtree(cur_);
        clearPath();
        return Go::NextBranch;
    }
    baseM_ = distanceM(s_.record(k)) - net_.sectionLength(k);
    protM_ = 0;
    pos_ = cur_;
    return Go::Judge;
}

LineCheck::Go LineCheck::judge() {
    if (dev_.kind == 1) return ztiPhaseToPhase();
    if (dev_.zeroSeqA != 0) return twoPhase();
    return fuse();
}

// The section at pos is protected: on to the next section of the path, or the branch is done.
LineCheck::Go LineCheck::passed() {
    protM_ = distanceM(recordAt(pos_)) - baseM_;
    while (true) {
        const int k = section(pos_);
        if (net_.attr(k, Attr::ChangePoint) == -1) {
            raiseReach();
            setProtBit(net_, k, kEndDone);
            clearPath();
            return Go::NextBranch;
        }
        int next = pos_ + 1;
        while (next <= last_ && (protBits(net_, section(next)) & kOnPath) == 0) ++next;
        if (next > last_) {  // the path ends without a branch end: broken data
            setProtBit(net_, section(endpos_), kEndDone);
            clearPath();
            return Go::NextBranch;
        }
        pos_ = next;
        // A section without phase wires is not judged.
        if (net_.attr(section(pos_), Attr::PhaseCount) != 0) return Go::Judge;
    }
}

LineCheck::Go LineCheck::newDevice() {
    raiseReach();
    cur_ = pos_;
    return Go::Sectioning;
}

// The device at cur cannot protect its own section.
LineCheck::Go LineCheck::closeDevice() {
    setProtBit(net_, section(cur_), kUnprotected);
    s_.run.jobError(JobError::DeviceCoverage) = 1;
    if (cur_ == head_) {
        s_.design.lineDefects(line_) = static_cast<std::uint8_t>(s_.design.lineDefects(line_) | kUnprotected);
        clearPath();
        return Go::LineDone;
    }
    closeSubtree(cur_);
    clearPath();
    return Go::NextBranch;
}

LineCheck::Go LineCheck::noSplit() { return protM_ != 0 ? newDevice() : closeDevice(); }

LineCheck::Split LineCheck::split(int kind, Real requiredA) {
    const int cutM = NC0426(s_, last_, endpos_, pos_, kind, requiredA);
    if (s_.run.jobError(JobError::NoRoomForSection) != 0) return Split::Stop;
    return cutM > 0 ? Split::Cut : Split::None;
}

LineCheck::Go LineCheck::splitThenPass(int kind, Real requiredA) {
    switch (split(kind, requiredA)) {
        case Split::Stop: return Go::StepEnd;
        case Split::None: return noSplit();
        case Split::Cut: return Go::Pass;
    }
    return Go::StepEnd;
}

// A larger neutral on the path; nothing (go on) when the job forbids it or nothing was raised.
std::optional<LineCheck::Go> LineCheck::raise() {
    if (s_.job.options(JobOption::KeepNeutrals) != 0) return std::nullopt;
    switch (NC0424(s_, amax_, line_, last_, endpos_, cur_, pos_)) {
        case 2: return Go::Judge;  // raised at or below the device: judge the same section again
        case 3: return Go::Walk;   // raised above it: walk again from the device upstream
        default: return std::nullopt;
    }
}

// A smaller line-start device; the line starts afresh when one was taken.
std::optional<LineCheck::Go> LineCheck::replace() {
    if (s_.job.options(JobOption::KeepLineStartDevices) != 0 || cur_ != head_) return std::nullopt;
    if (NC0425(s_, head_, last_) == 2) return Go::LineStart;
    return std::nullopt;
}

// Breaker with the ЗТИ0.4 attachment, phase-to-phase faults.
LineCheck::Go LineCheck::ztiPhaseToPhase() {
    const Real ik2 = atPos(word::kShortCircuit2);
    if (ik2 == 0 || ratioAtLeast(ik2, dev_.releaseA, kzti_)) return ztiZeroSequence();
    if (protM_ >= lminM_) return newDevice();
    switch (split(kTwoPhaseFault, dev_.releaseA * kzti_)) {
        case Split::Stop: return Go::StepEnd;
        case Split::None: return noSplit();
        case Split::Cut: return ztiZeroSequence();
    }
    return Go::StepEnd;
}

// Breaker with the ЗТИ0.4 attachment, zero-sequence protection.
LineCheck::Go LineCheck::ztiZeroSequence() {
    const Real i0 = atPos(word::kNeutralCurrent);
    if (ratioAtLeast(atPos(word::kShortCircuit1) - i0, dev_.zeroSeqA, kzs_)) return Go::Pass;
    if (protM_ >= lminM_) return newDevice();
    if (const auto go = raise()) return *go;
    return splitThenPass(kSinglePhaseFault, dev_.zeroSeqA * kzs_ + i0);
}

// Device with zero-sequence protection, two-phase faults against the thermal release.
LineCheck::Go LineCheck::twoPhase() {
    const Real ik2 = atPos(word::kShortCircuit2);
    if (ik2 == 0 || ratioAtLeast(ik2, dev_.ratedA, kth_)) return singlePhase();
    if (protM_ >= lminM_) return newDevice();
    if (const auto go = replace()) return *go;
    switch (split(kTwoPhaseFault, dev_.ratedA * kth_)) {
        case Split::Stop: return Go::StepEnd;
        case Split::None: return noSplit();
        case Split::Cut: return singlePhase();
    }
    return Go::StepEnd;
}

// Device with zero-sequence protection, single-phase faults: thermal release or zero sequence.
LineCheck::Go LineCheck::singlePhase() {
    const Real ik1 = atPos(word::kShortCircuit1), i0 = atPos(word::kNeutralCurrent);
    if (ratioAtLeast(ik1, dev_.ratedA, kth_) || ratioAtLeast(ik1 - i0, dev_.zeroSeqA, kzs_)) return Go::Pass;
    if (protM_ >= lminM_) return newDevice();
    if (const auto go = raise()) return *go;
    const Real byRatedA = dev_.ratedA * kth_, byZeroSeqA = dev_.zeroSeqA * kzs_ + atPos(word::kNeutralCurrent);
    if (byRatedA <= byZeroSeqA)
        if (const auto go = replace()) return *go;
    return splitThenPass(kSinglePhaseFault, std::min(byRatedA, byZeroSeqA));
}

// Fuse, or breaker without zero-sequence protection: the smaller fault current.
LineCheck::Go LineCheck::fuse() {
    const Real ik1 = atPos(word::kShortCircuit1), ik2 = atPos(word::kShortCircuit2);
    const Real m = ik2 == 0 ? ik1 : std::min(ik1, ik2);
    if (ratioAtLeast(m, dev_.ratedA, kth_)) return Go::Pass;
    if (protM_ >= lminM_) return newDevice();
    const Real requiredA = dev_.ratedA * kth_;
    if (ik2 != 0 && ik2 < ik1) {
        if (const auto go = replace()) return *go;
        return splitThenPass(kTwoPhaseFault, requiredA);
    }
    if (const auto go = raise()) return *go;
    if (const auto go = replace()) return *go;
    return splitThenPass(kSinglePhaseFault, requiredA);
}

// ---- the table of selected protections ----

bool tableWanted(const EngineState& s) {
    if ((s.run.protectionControlJobs & s.run.jobBit) != 0) return true;
    if (!s.run.showProtectionTable) return false;
    for (int c = 1; c <= kMaxLines; ++c)
        if (s.design.lineDefects(c) >= kRatingLow) return true;
    return false;
}

std::string deviceName(const EngineState& s, Device d) {
    if (d.row < 1 || d.row > kMaxProtRows) return {};
    const int code = s.prot.protRow(d.row, 1);
    return code >= 1 && code <= kMaxDevices ? s.dir1.deviceName(code) : std::string();
}

// Fw.0 whose decimal point (its last column) is blanked.
std::string wholeAmperes(double v, int width) { return formatF(v, width - 1, 0) + " "; }

void blank(std::string& line, int firstCol, int lastCol) {
    for (int col = firstCol; col <= lastCol && col <= static_cast<int>(line.size()); ++col)
        line[static_cast<size_t>(col - 1)] = ' ';
}

void writeTableHeader(EngineState& s) {
    const JobInput& job = s.job;
    const int standard = job.transformerStandard;
    const int powerKva = transformerPowerKva(s);
    for (int i = 0; i < 3; ++i) s.out.write("");
    s.out.write(Record()
                    .blanks(21)
                    .text(cp1251("ТП"))
                    .i(job.header(JobHeader::SubstationNumber), 4)
                    .blanks(3)
                    .text(cp1251("МОЩН. "))
                    .i(job.header(JobHeader::TransformerCount), 1)
                    .text("*")
                    .i(powerKva, 4)
                    .text(cp1251(" КВА  ГОСТ "))
                    .text(standardName(standard)));
}

void writeScheme(EngineState& s) {
    const auto& pairs = s.prot.schemeFeeder;
    s.sayList(enginetext::kTableTypical);
    for (int f = 1; f <= s.design.schemeFeederCount; ++f) {
        const int d = s.design.schemeFirstPair + f - 1;
        if (d < 1 || d > static_cast<int>(pairs.size())) break;
        const Device dev{pairs[static_cast<size_t>(d - 1)].first, pairs[static_cast<size_t>(d - 1)].second};
        const DeviceData v = deviceData(s, dev);
        std::string line(Record()
                               .text(cp1251("ФИДЕР"))
                               .i(f, 3)
                               .text(". ")
                               .padded(deviceName(s, dev), 16)
                               .f(v.ratedA, 7, 1)
                               .text(wholeAmperes(v.breakingA, 8))
                               .f(v.releaseA, 7, 1)
                               .f(v.zeroSeqA, 7, 1)
                               .str());
        if (v.releaseA == 0) blank(line, 46, 48);
        if (v.zeroSeqA == 0) blank(line, 53, 55);
        s.out.write(" " + line);
    }
    if (s.design.schemeFeederCount + 2 * s.design.outgoingLineCount >= 18) {
        s.out.write("");
        s.say(enginetext::kTableMore);
    }
}

struct TableLine {
    int line = 0;  // 1..16
    int head = 0;  // section
    Real i1A = 0;
};

void writeSelected(EngineState& s) {
    const Network& net = s.net;
    const Design& design = s.design;
    s.out.write("");
    s.say(enginetext::kTableSelected);
    s.say(enginetext::kTableColumns);

    std::vector<TableLine> lines;
    for (int p = 2; p <= net.sectionCount && static_cast<int>(lines.size()) < kMaxLines; ++p) {
        if (!isLineHead(net, p)) continue;
        const int k = net.dfsOrder(p);
        lines.push_back({static_cast<int>(lines.size()) + 1, k, s.record(k).real(word::kProtCurrent)});
    }
    std::stable_sort(lines.begin(), lines.end(), [](const TableLine& a, const TableLine& b) { return a.i1A < b.i1A; });

    const WorkRecord& bus = s.record(1);
    const Real imaxA = std::max(kThreePhaseFactor * bus.real(word::kShortCircuit2), bus.real(word::kShortCircuit1));
    for (const TableLine& l : lines) {
        const WorkRecord& rec = s.record(l.head);
        const Device dev = deviceOf(rec);
        const DeviceData v = deviceData(s, dev);
        const Real ratio = design.lineCutoffRatio(l.line);
        std::string line(Record()
                               .i(l.line, 2)
                               .blanks(1)
                               .padded(deviceName(s, dev), 16)
                               .f(v.ratedA, 7, 1)
                               .f(l.i1A, 8, 1)
                               .text(wholeAmperes(v.breakingA, 8))
                               .text(wholeAmperes(imaxA, 8))
                               .f(v.releaseA, 6, 1)
                               .f(rec.real(word::kSettingCurrent), 8, 1)
                               .f(ratio, 7, 3)
                               .i(design.lineReach(l.line), 6)
                               .blanks(1)
                               .str());
        if (v.releaseA == 0) blank(line, 54, 56);
        if (ratio == 0) blank(line, 67, 71);
        const int defects = design.lineDefects(l.line);
        const int marks[][2] = {{kRatingLow, 27}, {kBreakingLow, 42}, {kReleaseLow, 57}, {kCutoffLow, 72}, {kUnprotected, 78}};
        for (const auto& [bit, col] : marks)
            if ((defects & bit) != 0 && col <= static_cast<int>(line.size())) line[static_cast<size_t>(col - 1)] = '*';
        s.out.write(" " + line);
    }
}

}  // namespace

void NC0422(EngineState& s) {
    if (s.protocol) s.say(" ПРОВЕРКА ЗАЩИТ В НАЧАЛЕ ЛИНИЙ.ВЫБОР СЕКЦИ-ЩИХ УСТРОЙСТВ");
    const Network& net = s.net;
    s.design.lineNeutralRaised.fill(0);
    const int amax = largestAllowedSize(s);

    // Lines from the last to the first, so that sections inserted into or merged out of a line
    // move only the positions of the lines already done.
    int line = s.design.outgoingLineCount;
    for (int last = net.sectionCount; last > 1; --line) {
        int head = last;
        while (head > 2 && net.dfsParent(head) != 1) --head;
        if (line < 1 || line > kMaxLines) break;  // more line heads than lines: broken data
        LineCheck check(s, amax, line, head, last);
        if (!check.run()) return;  // no room for an inserted section
        last = head - 1;
    }
    if (s.run.jobFlag(JobFlag::RepeatedPasses) == 0) NC0427(s);
}

int NC0425(EngineState& s, int head, int& last) {
    Network& net = s.net;
    WorkRecord& rec = s.record(net.dfsOrder(head));
    const DeviceData now = deviceData(s, deviceOf(rec));
    const Real nowA = now.valid ? now.ratedA : 0.0f;
    const Real i1A = rec.real(word::kProtCurrent);

    // The scheme's feeders from the last: the first that carries I1 and is rated below the present.
    const auto& pairs = s.prot.schemeFeeder;
    std::optional<Device> smaller;
    for (int f = s.design.schemeFeederCount; f >= 1 && !smaller; --f) {
        const int d = s.design.schemeFirstPair + f - 1;
        if (d < 1 || d > static_cast<int>(pairs.size())) continue;
        const Device dev{pairs[static_cast<size_t>(d - 1)].first, pairs[static_cast<size_t>(d - 1)].second};
        if (dev.release < 1 || dev.release > kMaxReleases) continue;
        const Real newA = s.dir1.releaseInom(dev.release);
        if (newA >= i1A && newA < nowA) smaller = dev;
    }
    if (!smaller) return 1;
    setDevice(rec, *smaller);

    // The line starts afresh: no marks but the inserted ones, no sectioning devices, no pieces.
    for (int p = head; p <= last; ++p) {
        const int k = net.dfsOrder(p);
        net.attr(k, Attr::ProtBits) = static_cast<std::int8_t>(protBits(net, k) & kInserted);
        if (p != head) s.record(k).setInteger(word::kDevice, 0);
    }
    for (int p = head; p < last;) {
        if ((protBits(net, net.dfsOrder(p)) & kInserted) != 0)
            mergeAt(s, p, {&last});
        else
            ++p;
    }
    return 2;
}

void NC0427(EngineState& s) {
    if (!tableWanted(s)) return;
    writeTableHeader(s);
    if (s.job.options(JobOption::ByCurrent) == 0) writeScheme(s);
    writeSelected(s);
    s.out.write("");
    s.say(enginetext::kTableQuestion);
}

}  // namespace q04::engine
