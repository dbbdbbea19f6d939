// The noting of termination signals (no Qt: the command line's quick path shares it).
#include "editor/qxsignals.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "common/safewrite.h"

namespace q04::editor {
namespace {

// Written by the handler, read by the calculation, the writers and the event loop.
volatile std::sig_atomic_t g_signal = 0;
int g_pipe[2] = {-1, -1};
std::atomic<bool> g_installed{false};
constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

void onSignal(int signal) {
    if (g_signal == 0) g_signal = signal;
    const int saved = errno;
    const char byte = static_cast<char>(signal);
    if (g_pipe[1] >= 0) [[maybe_unused]] auto n = ::write(g_pipe[1], &byte, 1);
    errno = saved;
}

bool writeCancelled() { return TerminationRequested() != 0; }

}  // namespace

void InstallTerminationHandlers() {
    if (g_installed.exchange(true)) return;
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) g_pipe[0] = g_pipe[1] = -1;
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : kSignals) {
        struct sigaction old {};
        // A signal the caller's parent chose to ignore (nohup) stays ignored.
        if (::sigaction(signal, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
        ::sigaction(signal, &action, nullptr);
    }
    std::signal(SIGXFSZ, SIG_IGN);
    SetWriteCancellation(writeCancelled);
}

int TerminationRequested() { return g_signal; }

int TerminationPipe() { return g_pipe[0]; }

void RepeatTermination() {
    if (g_signal == 0 || g_pipe[1] < 0) return;
    const char byte = static_cast<char>(g_signal);
    [[maybe_unused]] auto n = ::write(g_pipe[1], &byte, 1);
}

int FinishTermination(int status) {
    const int signal = g_signal;
    if (signal == 0) return status;
    std::signal(signal, SIG_DFL);
    std::raise(signal);
    return 128 + signal;  // only when the default action did not end the process
}

}  // namespace q04::editor
