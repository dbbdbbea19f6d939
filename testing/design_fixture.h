// A small hand-built job for the wire-step tests: directory 1 with one mark (the СИП series
// of resistances and currents), the construction costs of that mark, and a network given as
// (start node, end node, length, load kVA, power factor) per section.
#pragma once

#include <initializer_list>
#include <memory>
#include <vector>

#include "engine/constants.h"
#include "engine/model.h"
#include "engine/phasewires.h"
#include "engine/topology.h"

namespace q04::engine::testing {

struct SectionDef {
    int start, end, lengthM;
    Real loadKva, cosPhi = 1.0f;
};

inline constexpr Real kR0[10] = {1.91f, 1.2f, 0.868f, 0.641f, 0.443f, 0.32f, 0.253f, 0.206f, 0.164f, 0.125f};
inline constexpr std::int16_t kIadm[10] = {100, 130, 160, 195, 240, 300, 340, 380, 436, 515};
inline constexpr std::int16_t kCost[10][2] = {{337, 15}, {341, 19}, {347, 25}, {355, 33}, {370, 45},
                                              {382, 57}, {398, 73}, {408, 83}, {418, 93}, {428, 103}};
inline constexpr int kSizes[10] = {16, 25, 35, 50, 70, 95, 120, 150, 185, 240};

// `allowed`: the cross-section numbers (1..10) the job allows; the others have no mark.
inline std::unique_ptr<EngineState> designJob(const std::vector<SectionDef>& sections,
                                              std::initializer_list<int> allowed = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
                                              Real allowedLossPct = 5.0f) {
    auto s = std::make_unique<EngineState>();
    Directory1& d = s->dir1;
    d.dirConst(DirConst::Marks) = 1;
    d.dirConst(DirConst::Sizes) = 10;
    d.markName(1) = "\xD1\xC8\xCF";  // СИП
    for (int i = 1; i <= 10; ++i) {
        d.nominalSection(i) = static_cast<std::int16_t>(kSizes[i - 1]);
        d.wireR0(i, 1) = kR0[i - 1];
        d.wireIadm(i, 1) = kIadm[i - 1];
    }
    JobInput& j = s->job;
    for (int i = 1; i <= 10; ++i) {
        j.wireChoice(10 + i) = 1;
        j.sectionCost(i, 1) = j.sectionCost(i, 2) = kNoWire;
    }
    for (const int i : allowed) {
        j.wireChoice(i) = 1;
        j.wireChoice(10 + i) = 0;
        j.chosenR0(i) = kR0[i - 1];
        j.chosenIadm(i) = kIadm[i - 1];
        j.sectionCost(i, 1) = kCost[i - 1][0];
        j.sectionCost(i, 2) = kCost[i - 1][1];
    }
    j.allowedLossPhase = allowedLossPct;
    Network& net = s->net;
    net.startNode(1) = 0;
    net.endNode(1) = 1;
    int k = 1;
    for (const auto& section : sections) {
        ++k;
        net.startNode(k) = static_cast<std::int16_t>(section.start);
        net.endNode(k) = static_cast<std::int16_t>(section.end);
        net.sectionLength(k) = static_cast<std::int16_t>(section.lengthM);
        net.sectionMaxLoad(k) = section.loadKva;
        for (int m = 1; m <= 8; ++m) {
            s->record(k).setReal(2 * m - 1, section.loadKva);
            s->record(k).setReal(2 * m, section.cosPhi);
        }
    }
    net.sectionCount = k;
    NC0407(*s);
    NC0411(*s);
    return s;
}

// A star-star transformer at power index 3: R1 = 0.0315, X1 = 0.0647, Zf = 0.779 ohm.
inline void setTransformer(EngineState& s) {
    s.job.header(JobHeader::WindingConnection) = 0;
    s.job.transformerStandard = 1;
    s.job.transformerIndex = 3;
    auto& z = s.dir1.transformerZ(1);
    z(1, 3) = 0.0315f;
    z(2, 3) = 0.0647f;
    z(3, 3) = 0.779f;
}

// Section index of the section ending at `node`.
inline int sectionTo(const EngineState& s, int node) {
    for (int k = 1; k <= s.net.sectionCount; ++k)
        if (s.net.endNode(k) == node) return k;
    return 0;
}

}  // namespace q04::engine::testing
