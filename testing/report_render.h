// The report written back from the results model, for the tests of the results reader: what
// the reader took from a report must give that report again.
#pragma once

#include <string>
#include <vector>

#include "editor/qxresults.h"

namespace q04::testing {

// The report part of the output written back from the model (Windows-1251, records without
// line ends), from the three empty records before the object name to the last record of
// block 5: identical to what the engine wrote for a model read from it.
std::vector<std::string> RenderReport(const editor::TResults& results);
// The protection table's device rows written back the same way.
std::vector<std::string> RenderProtectionRows(const editor::TResults& results);

}  // namespace q04::testing
