#include "editor/qxsignals.h"

#include <gtest/gtest.h>

#include <csignal>

namespace q04::editor {
namespace {

// A termination signal is only noted; the program ends with it once it has cleaned up.
TEST(TerminationSignals, AreNotedThenEndTheProgramAfterCleanUp) {
    EXPECT_EXIT(
        {
            InstallTerminationHandlers();
            std::raise(SIGHUP);
            if (TerminationRequested() != SIGHUP) std::_Exit(1);  // the handler did not note it
            std::_Exit(FinishTermination(0));
        },
        ::testing::KilledBySignal(SIGHUP), "");
    EXPECT_EQ(FinishTermination(7), 7);  // no signal: the status as it was
}

}  // namespace
}  // namespace q04::editor
