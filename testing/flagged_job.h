// An engine state on which every diagnostic has something to report: a line head from the
// busbar to node 5 and a section 5-7 behind it, both with every protection defect; a busbar
// load of 10.5 kVA; two 160 kVA transformers of GOST 12022-76 on three outgoing lines. Used by
// the tests of the diagnostics and of the editor that recognises them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "common/textfile.h"
#include "engine/diagnostics.h"
#include "engine/model.h"
#include "testing/test_support.h"

namespace q04::engine::testing {

inline std::unique_ptr<EngineState> flaggedJob(const WorkDir& dir) {
    auto s = makeState(dir);
    Network& net = s->net;
    net.sectionCount = 3;
    net.startNode(1) = 0, net.endNode(1) = 1;
    net.startNode(2) = 1, net.endNode(2) = 5;
    net.startNode(3) = 5, net.endNode(3) = 7;
    for (int p = 1; p <= 3; ++p) {
        net.dfsOrder(p) = static_cast<std::int16_t>(p);
        net.dfsParent(p) = static_cast<std::int16_t>(p - 1);
    }
    const int defects = protbit::kRatingLow | protbit::kBreakingLow | protbit::kReleaseLow | protbit::kCutoffLow |
                        protbit::kUnprotected;
    for (const int k : {2, 3}) net.attr(k, Attr::ProtBits) = static_cast<std::int8_t>(defects);
    net.sectionMaxLoad(1) = 10.5f;
    s->job.transformerStandard = 1;
    s->job.transformerIndex = 5;
    s->dir1.transformerPower(1, 5) = 160;
    s->job.header(JobHeader::TransformerCount) = 2;
    s->design.outgoingLineCount = 3;
    return s;
}

// The bytes of outputg.DAT after NC0430 has reported the job errors `errors` (1..18) of the
// flagged job.
inline std::string diagnosticsOutput(const std::vector<int>& errors) {
    WorkDir dir(false);
    auto s = flaggedJob(dir);
    for (const int i : errors) s->run.jobError.at(i) = 1;
    NC0430(*s);
    s->out.close();
    return readFileBytes(dir.path() + "outputg.DAT").value_or("");
}

}  // namespace q04::engine::testing
