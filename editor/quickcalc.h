// The command line's quick path: `Quorvex04 --calc P.q04 [--out F]`, the call a batch of
// scripts makes most, done without loading Qt. It takes the call only when everything is
// plain: the per-user engine cache is intact, the project reads and passes every check, the
// output may be written, and the engine ends normally with a report. It then does what the
// full command does (the same checks, job, findings, summary and write rules, shared with it)
// and gives the same output and exit status. Anything else (a message to tell, a cache to
// write, a run that failed) is left to the full command before anything the user sees is done:
// it starts over and says what is wrong.
#pragma once

namespace q04::editor {

// Returned when the call is left to the full command.
inline constexpr int kQuickDeclined = -1;

// Runs the call and returns its exit status, or kQuickDeclined. A signal that asks the program
// to end is handled as the full command handles it (the engine ended, the work directory
// removed, the program ended by the signal).
int QuickCalc(int argc, char** argv);

}  // namespace q04::editor
