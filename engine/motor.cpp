// NC0415: motor start check. Mode 1 strengthens the phase wires on the paths of motors that get
// too low a voltage while some motor starts; mode 2 keeps the motor voltages for the report.
#include "engine/motor.h"

#include <array>
#include <cmath>
#include <cstdint>

#include "engine/constants.h"
#include "engine/wires.h"

namespace q04::engine {

namespace {

constexpr Real kDropPerAmpOhm = 0.004558f;      // per-unit drop per A x ohm, 1 / 219.4 V phase voltage
constexpr Real kQuadDropPerAmpOhm = 0.003223f;  // 0.004558 / sqrt(2), for the quadrature part
constexpr Real kPhaseX_ohm_per_m = 0.0003f;     // reactance of the phase wires
constexpr Real kVoltageAtAllowedLoss = 0.925f;  // relative voltage of a node whose loss is the allowed one
constexpr Real kCurrentTolerance_A = 0.1f;      // the starting-current iteration stops below this change
constexpr Real kNoVoltageYet = 2.0f;            // start of the search for the lowest voltage

// The starting-current iteration settles in a few steps for any physical data; the cap only ends
// it for data on which it never settles (a NaN from a broken record compares false forever).
constexpr int kMaxCurrentIterations = 100;

// Every S002 call either upgrades a phase wire (a section can gain at most 2 phases and
// kMaxSizes - 1 cross-section steps) or marks the path as finished, so a consistent model needs
// fewer calls than this in one run; the cap guards against inconsistent phase data.
constexpr int kMaxUpgradeCalls = kMaxSections * (kMaxSizes + 3);

// ProtBits used here.
constexpr int kOnStartPath = 1;   // the section lies on the path of the starting motor
constexpr int kNoUpgrade = 2;     // S002 found nothing more to strengthen on the path
constexpr int kMotorFailed = 4;   // the motor cannot be brought to its minimum voltage


// Added resistance in the starting motor's own circuit, ohm, for a starting current of i A.
Real motorCircuitR_ohm(Real i) { return 0.614176f - 0.00378864f * i + 0.0000060641f * (i * i); }

// Distance from the substation to the section's end node: the low half of word 37 (the high
// half holds the report's cause node after mode 2).
std::uint32_t distance_m(const WorkRecord& rec) {
    return static_cast<std::uint32_t>(rec.integer(word::kDistance)) & 0xFFFFu;
}

struct Impedance {
    Real r_ohm = 0;
    Real x_ohm = 0;
};

// From the transformer to the end node of section k.
Impedance impedanceTo(const EngineState& s, int k) {
    const WorkRecord& rec = s.record(k);
    return {rec.real(word::kPhaseR) + transformerR(s),
            static_cast<Real>(distance_m(rec)) * kPhaseX_ohm_per_m + transformerX(s)};
}

// Relative voltage at the end node of section k before a start, season-period m.
Real voltageBeforeStart(const EngineState& s, int k, int m) {
    return kVoltageAtAllowedLoss + 0.01f * (s.job.allowedLossPhase - s.record(k).real(word::kLossFirst + m - 1));
}

struct Start {
    Real cos = 0;
    Real sin = 0;
    std::array<Real, 8> current_A{};  // per season-period
};

// Starting current of a motor rated imot A at a pre-start voltage uPre behind impedance z.
Real startingCurrent(Real imot, Real uPre, const Impedance& z, Real cos, Real sin) {
    Real i = imot;
    Real next = imot;
    for (int n = 0; n < kMaxCurrentIterations; ++n) {
        const Real r = z.r_ohm + motorCircuitR_ohm(i);
        const Real a = (r * cos + z.x_ohm * sin) * kDropPerAmpOhm;
        const Real b = (r * sin - z.x_ohm * cos) * kQuadDropPerAmpOhm;
        const Real inPhase = 1.0f + a * imot;
        const Real quadrature = b * imot;
        next = imot * uPre / (inPhase + quadrature * quadrature / inPhase);
        if (std::fabs(next - i) < kCurrentTolerance_A) break;
        i = next;
    }
    return next;
}

Start evaluateStart(const EngineState& s, int k) {
    Start st;
    st.cos = static_cast<Real>(s.net.attr(k, Attr::MotorStartCosPct)) * 0.01f;
    st.sin = std::sqrt(1.0f - st.cos * st.cos);
    const Impedance z = impedanceTo(s, k);
    const Real imot = static_cast<Real>(s.net.motorStartCurrent(k));
    for (int m = 1; m <= 8; ++m)
        st.current_A[static_cast<size_t>(m - 1)] = startingCurrent(imot, voltageBeforeStart(s, k, m), z, st.cos, st.sin);
    return st;
}

struct Lowest {
    Real u = kNoVoltageYet;
    int m = 1;  // the first season-period with the lowest voltage
};

// Lowest voltage over the season-periods at the motor of section k while the motor of `st`
// starts; `shared` is the impedance of the part of the path both motors share, `own` tells
// that k is the starting motor itself.
Lowest lowestVoltage(const EngineState& s, const Start& st, const Impedance& shared, int k, bool own) {
    Lowest low;
    for (int m = 1; m <= 8; ++m) {
        const Real i = st.current_A[static_cast<size_t>(m - 1)];
        const Real r = shared.r_ohm + (own ? motorCircuitR_ohm(i) : 0.0f);
        const Real dip = i * kDropPerAmpOhm * (r * st.cos + shared.x_ohm * st.sin);
        const Real u = voltageBeforeStart(s, k, m) - dip;
        if (u < low.u) {
            low.u = u;
            low.m = m;
        }
    }
    return low;
}

void markPath(Network& net, int p, bool on) {
    for (int r = p; r >= 1; r = net.dfsParent(r)) {
        if (on) setProtBit(net, net.dfsOrder(r), kOnStartPath);
        else clearProtBit(net, net.dfsOrder(r), kOnStartPath);
    }
}

// The first position from p toward the busbar (p included) on the starting motor's path.
int branchPoint(const Network& net, int p) {
    while (p > 1 && !(protBits(net, net.dfsOrder(p)) & kOnStartPath)) p = net.dfsParent(p);
    return p;
}

// Word 31 of every section with phase wires: the phase-wire resistance from the busbar, ohm.
void accumulatePhaseR(EngineState& s) {
    const Network& net = s.net;
    for (int p = 2; p <= net.sectionCount; ++p) {
        const int k = net.dfsOrder(p);
        if (net.attr(k, Attr::PhaseSection) == 0) continue;
        const Real r0 = r0Of(s, S001(s, k));
        const Real parentR = s.record(net.dfsOrder(net.dfsParent(p))).real(word::kPhaseR);
        s.record(k).setReal(word::kPhaseR, static_cast<Real>(net.sectionLength(k)) * r0 * kKmPerMetre + parentR);
    }
}

enum class Correction { Impossible, OnStartPath, Elsewhere };

// Strengthens the path of the motor at position i for season-period m; upgrades that leave the
// resistance unchanged are passed over.
Correction strengthen(EngineState& s, int i, int m, int& callsLeft) {
    const int k = s.net.dfsOrder(i);
    const int season = (m + 1) / 2;
    const int period = m - 2 * (season - 1);
    if (protBits(s.net, k) & kNoUpgrade) return Correction::Impossible;
    while (callsLeft > 0) {
        --callsLeft;
        const Upgrade up = S002(s, i, season, period);
        if (protBits(s.net, k) & kNoUpgrade) return Correction::Impossible;
        if (up.dR == 0) continue;
        applyUpgrade(s, up, /*resistance=*/true);
        return protBits(s.net, s.net.dfsOrder(up.u)) & kOnStartPath ? Correction::OnStartPath : Correction::Elsewhere;
    }
    return Correction::Impossible;
}

// Mode 2: the voltage at the motor's own start, and the lowest one while another motor starts.
void keepVoltage(EngineState& s, int k, bool own, Real u, int startingSection) {
    Design& d = s.design;
    if (own) {
        d.motorStartVoltage(k) = u;
        return;
    }
    if (d.motorRunVoltage(k) == 0 || d.motorRunVoltage(k) > u) {
        d.motorRunVoltage(k) = u;
        d.motorRunVoltageCause(k) = s.net.endNode(startingSection);
    }
}

// Checks the motor at position i while the motor at position P starts. True when a correction
// on the starting motor's path asks for the whole start to be evaluated again.
bool checkMotor(EngineState& s, const Start& st, int P, int i, int& callsLeft) {
    Network& net = s.net;
    const int k = net.dfsOrder(i);
    const bool own = i == P;
    const Impedance shared = impedanceTo(s, net.dfsOrder(branchPoint(net, i)));
    const bool correct = s.design.motorCheckMode == 1;
    while (true) {
        const Lowest low = lowestVoltage(s, st, shared, k, own);
        if (!correct) {
            keepVoltage(s, k, own, low.u, net.dfsOrder(P));
            return false;
        }
        const int limitPct = net.attr(k, own ? Attr::MotorStartMinPct : Attr::MotorRunMinPct);
        if (static_cast<Real>(limitPct) * 0.01f <= low.u) return false;
        switch (strengthen(s, i, low.m, callsLeft)) {
            case Correction::Impossible:
                setProtBit(net, k, kMotorFailed);
                s.run.jobError(JobError::MotorVoltage) = 1;
                return false;
            case Correction::OnStartPath:
                return true;
            case Correction::Elsewhere:
                break;  // the shared part is unchanged: only this motor's voltage again
        }
    }
}

// Every motor while the motor at position P starts.
void checkStart(EngineState& s, int P, int& callsLeft) {
    Network& net = s.net;
    const int starter = net.dfsOrder(P);
    markPath(net, P, /*on=*/true);
    bool again = true;
    while (again) {
        again = false;
        const Start st = evaluateStart(s, starter);
        for (int i = 2; i <= net.sectionCount && !again; ++i) {
            const int k = net.dfsOrder(i);
            if (net.motorStartCurrent(k) == 0 || (protBits(net, k) & kMotorFailed)) continue;
            again = checkMotor(s, st, P, i, callsLeft);
        }
    }
    markPath(net, P, /*on=*/false);
}

// Words 42, 43 and the high half of word 37 of every motor section.
void writeMotorResults(EngineState& s) {
    const Design& d = s.design;
    for (int k = 2; k <= s.net.sectionCount; ++k) {
        if (s.net.motorStartCurrent(k) == 0) continue;
        WorkRecord& rec = s.record(k);
        rec.setReal(word::kMotorStartU, d.motorStartVoltage(k));
        rec.setReal(word::kMotorRunU, d.motorRunVoltage(k));
        const auto cause = static_cast<std::uint16_t>(d.motorRunVoltageCause(k));
        rec.setInteger(word::kDistance, static_cast<std::int32_t>((std::uint32_t{cause} << 16) | distance_m(rec)));
    }
}

}  // namespace

void NC0415(EngineState& s) {
    Network& net = s.net;
    const bool correct = s.design.motorCheckMode == 1;
    if (correct) {
        if (s.protocol) s.say(" ПРОВЕРКА СЕТИ НА ЗАПУСК ЭЛЕКТРОДВИГАТЕЛЕЙ");
        accumulatePhaseR(s);
    } else {
        // Mode 2 runs once per job and is the only writer of the motor voltages.
        s.design.motorStartVoltage.fill(0);
        s.design.motorRunVoltage.fill(0);
        s.design.motorRunVoltageCause.fill(0);
    }
    int callsLeft = kMaxUpgradeCalls;
    for (int P = 2; P <= net.sectionCount; ++P)
        if (net.motorStartCurrent(net.dfsOrder(P)) != 0) checkStart(s, P, callsLeft);
    if (!correct) {
        writeMotorResults(s);
        return;
    }
    for (int k = 2; k <= net.sectionCount; ++k) clearProtBit(net, k, kNoUpgrade | kMotorFailed);
}

}  // namespace q04::engine
