// Merging an inserted section back into the section it was cut from.
#include "engine/merge.h"

#include <cmath>

namespace q04::engine {

// Works by depth-first position, not section index. Position 1 (the busbar) and the last position,
// which has no following section, are left alone; the section at u + 1 is taken as the
// continuation.
void mergeAt(EngineState& s, int u, std::initializer_list<int*> held) {
    Network& net = s.net;
    const int n = net.sectionCount;
    if (u < 2 || u >= n) return;
    const int k = net.dfsOrder(u);
    const int k2 = net.dfsOrder(u + 1);

    // Length, protection marks, own lighting and the device pass to the section that follows.
    net.sectionLength(k2) = static_cast<std::int16_t>(net.sectionLength(k2) + net.sectionLength(k));
    // Defect bits pass to the continuation; walk bits 1 and 2 and the inserted mark 4 are dropped,
    // so the merged section is not merged again.
    const auto bits =
        static_cast<std::uint8_t>(net.attr(k, Attr::ProtBits) & ~(protbit::kEndDone | protbit::kOnPath | protbit::kInserted));
    net.attr(k2, Attr::ProtBits) = static_cast<std::int8_t>(static_cast<std::uint8_t>(net.attr(k2, Attr::ProtBits)) | bits);
    WorkRecord& into = s.record(k2);
    const WorkRecord& from = s.record(k);
    into.setReal(word::kOwnLightP, into.real(word::kOwnLightP) + from.real(word::kOwnLightP));
    into.setReal(word::kOwnLightQ, into.real(word::kOwnLightQ) + from.real(word::kOwnLightQ));
    // S and cos are rebuilt from downstream plus the summed own lighting: p 0.15, q 0 gives S
    // 0.15, cos 1; with no lighting cos is 0 rather than a division by zero.
    const Real p = into.real(word::kLightP) + into.real(word::kOwnLightP);
    const Real q = into.real(word::kLightQ) + into.real(word::kOwnLightQ);
    const Real light = std::sqrt(p * p + q * q);
    into.setReal(word::kLightS, light);
    into.setReal(word::kLightCos, light != 0 ? p / light : 0.0f);
    into.setInteger(word::kDevice, from.integer(word::kDevice));
    net.startNode(k2) = net.startNode(k);

    // Close up the depth-first arrays.
    for (int j = u; j < n; ++j) {
        net.dfsOrder(j) = net.dfsOrder(j + 1);
        // Position u keeps its old parent, so the continuation moving there inherits the inserted
        // section's parent.
        if (j > u) net.dfsParent(j) = net.dfsParent(j + 1);
    }
    // In the test, the section 3-4 had parent 4 and now gets 3, the continuation's new position.
    for (int j = u; j < n; ++j)
        if (net.dfsParent(j) > u) --net.dfsParent(j);
    for (int* pos : held)
        if (*pos > u) --*pos;

    // Keep the section indices compact: the last index moves into the freed slot.
    if (k != n) {
        net.startNode(k) = net.startNode(n);
        net.endNode(k) = net.endNode(n);
        net.sectionLength(k) = net.sectionLength(n);
        net.motorRunCurrent(k) = net.motorRunCurrent(n);
        net.motorStartCurrent(k) = net.motorStartCurrent(n);
        for (int j = 1; j <= kAttrColumns; ++j) net.attrs(k, j) = net.attrs(n, j);
        net.sectionMaxLoad(k) = net.sectionMaxLoad(n);
        s.record(k) = s.record(n);
        for (int j = 1; j < n; ++j)
            if (net.dfsOrder(j) == n) net.dfsOrder(j) = static_cast<std::int16_t>(k);
    }
    net.startNode(n) = net.endNode(n) = 0;
    net.sectionLength(n) = 0;
    for (int j = 1; j <= kAttrColumns; ++j) net.attrs(n, j) = 0;
    s.record(n).clear();
    net.sectionCount = n - 1;
}

void mergeInsertedSections(EngineState& s) {
    Network& net = s.net;
    // sectionCount is reread on every round because each merge lowers it.
    for (int p = 2; p < net.sectionCount; ++p) {
        if ((static_cast<std::uint8_t>(net.attr(net.dfsOrder(p), Attr::ProtBits)) & protbit::kInserted) == 0) continue;
        mergeAt(s, p);
        --p;  // look again at the position that moved here
    }
}

}  // namespace q04::engine
