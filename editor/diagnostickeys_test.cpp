// The calculation command recognises every diagnostic the engine writes: the engine reports each
// job error alone, and the command must find it by its own text.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "editor/qxcalc.h"
#include "refdata/qxreg.h"
#include "testing/flagged_job.h"

namespace q04::editor {
namespace {

TEST(EngineDiagnostics, TheCommandRecognisesEveryMessageOfTheEngine) {
    // Job error 2..18 -> its text's position in EngineDiagnosticKeys (error 1 has a text of its own).
    const int keyOfError[] = {-1, -1, 0, 1, 3, 4, 5, 6, 7, 8, 9, 2, 10, 11, 12, 13, 14, 15, 16};
    std::vector<bool> recognised(refdata::EngineDiagnosticKeys().size(), false);
    for (int error = 1; error <= engine::kJobErrors; ++error) {
        SCOPED_TRACE("JobError " + std::to_string(error));
        TCalcResult result;
        // The command looks only after the engine's echo of the object name (here empty).
        const std::string blankName(78, ' ');
        const std::string echo = blankName + "\r\n" + blankName + "\r\n " + blankName + "\r\n " + blankName + "\r\n\r\n";
        const std::string diagnostics = engine::testing::diagnosticsOutput({error});
        ASSERT_FALSE(diagnostics.empty());
        result.Output = echo + diagnostics;
        FindDiagnostics(result);
        EXPECT_EQ(result.NetworkBroken, error == 1);
        if (error == 1) continue;
        const int key = keyOfError[error];
        EXPECT_NE(std::find(result.Diagnostics.begin(), result.Diagnostics.end(), key), result.Diagnostics.end())
            << "not found: " << refdata::EngineDiagnosticKeys()[static_cast<size_t>(key)];
        recognised[static_cast<size_t>(key)] = true;
    }
    EXPECT_EQ(std::count(recognised.begin(), recognised.end(), false), 0);
}

}  // namespace
}  // namespace q04::editor
