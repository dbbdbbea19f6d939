// Depth-first idioms shared by the steps. Positions p count from 1 (the busbar) in the
// depth-first order of the network model.
#pragma once

#include "engine/model.h"

namespace q04::engine {

// One past the last position of the subtree of p: the first later position whose parent
// lies before p.
inline int subtreeEnd(const Network& net, int p) {
    int e = p + 1;
    while (e <= net.sectionCount && net.dfsParent(e) >= p) ++e;
    return e;
}

// True for the first section of an outgoing line (fed directly from the busbar).
inline bool isLineHead(const Network& net, int p) { return p >= 2 && net.dfsParent(p) == 1; }

// The number (1..16) of the outgoing line position p belongs to, by the depth-first order of
// the line heads; 0 for the busbar.
inline int lineOf(const Network& net, int p) {
    int line = 0;
    for (int q = 2; q <= p; ++q)
        if (isLineHead(net, q)) ++line;
    return line;
}

}  // namespace q04::engine
