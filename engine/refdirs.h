// The job-dependent reference data: zone directory (NC0403), construction costs (NC0404)
// and protection directory (NC0405). Each returns false on a failure that the job reader
// reports as an error of the value that called it; failures that end the run throw
// FatalStop after their message.
#pragma once

#include "engine/model.h"

namespace q04::engine {

bool NC0403(EngineState& s);
bool NC0404(EngineState& s);
bool NC0405(EngineState& s);

// Reduced construction cost of 1 km of line for mark m (1..16) and cross-section number
// s (1..10): (fixed part, part per phase wire); {0, 0} when the wire is not offered.
struct CostPair {
    std::int16_t fixed = 0, perPhase = 0;
    bool offered() const { return fixed != 0 || perPhase != 0; }
};
CostPair constructionCost(int m, int s);

}  // namespace q04::engine
