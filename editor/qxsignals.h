// Ending on SIGTERM, SIGINT and SIGHUP like a well-behaved program: the signal is only noted;
// the running calculation ends its engine, a write waiting for a reader gives up, the work
// directory is removed as the objects go out of scope, and the program then ends with the
// signal it received. SIGXFSZ is ignored, so that a file-size limit fails the write that hits
// it (with a message) instead of killing the program.
#pragma once

#include <csignal>
#include <functional>

class QObject;

namespace q04::editor {

// Installs the handlers (once; later calls do nothing).
void InstallTerminationHandlers();

// The signal received since the handlers were installed, or 0.
int TerminationRequested();

// The read end of the pipe the handler writes each signal to (-1 without one), and a byte
// written to it again for a signal that came before anybody watched it.
int TerminationPipe();
void RepeatTermination();

// For a program with an event loop: calls `onSignal` from the loop when a signal arrives
// (also from the loop of a modal dialog), through a notifier owned by `parent`. A signal that
// came before is handled as soon as the loop runs.
void WatchTermination(QObject* parent, std::function<void()> onSignal);

// To be called last, after everything has been cleaned up: when a signal was received, ends
// the process with that signal (default action), so the parent sees how it ended; otherwise
// returns `status`.
int FinishTermination(int status);

}  // namespace q04::editor
