// The exit statuses of the program's commands.
#pragma once

namespace q04::editor {

// Exit statuses, from the best to the worst (see CliWorst).
namespace cli {
constexpr int kDone = 0;             // the engine ran and ended normally, the report was read
constexpr int kEngineFailed = 1;     // the engine failed, timed out, left a damaged output; a file not written
constexpr int kUsage = 2;            // no calculation asked for, or bad arguments
constexpr int kProjectUnreadable = 3;
constexpr int kCheckFailed = 4;      // the project failed a check of the calculation command
constexpr int kNotPrepared = 5;      // work directory, engine files or job file not written
constexpr int kNoReport = 6;         // the engine ran, but a blocking diagnostic left no report
}  // namespace cli

}  // namespace q04::editor
