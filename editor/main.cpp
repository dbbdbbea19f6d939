// Quorvex04: the desktop program or a command. The program itself carries no Qt and is linked
// statically: the usual calculation of one project (editor/quickcalc.h) is done here at once;
// every other call is handed, with the same arguments, to the core (quorvex04-core beside the
// program, or in the library directory of an installation).
#include <unistd.h>

#include <cerrno>
#include <string>

#include "common/systemtext.h"
#include "editor/exitcodes.h"
#include "editor/qxsignals.h"
#include "editor/quickcalc.h"

namespace {

std::string programDir() {
    std::string path(4096, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= path.size()) return ".";
    path.resize(static_cast<std::size_t>(n));
    return path.substr(0, path.rfind('/'));
}

}  // namespace

int main(int argc, char* argv[]) {
    using namespace q04::editor;
    if (const int status = QuickCalc(argc, argv); status != kQuickDeclined) return status;
    // A signal noted while the quick path looked at the call ends the program here; the core
    // starts with the signals as they were given to the program (an ignored one stays ignored).
    if (TerminationRequested()) return FinishTermination(cli::kEngineFailed);
    const std::string dir = programDir();
    std::string core = dir + "/quorvex04-core";
    if (::access(core.c_str(), X_OK) != 0) core = dir + "/" Q04_MODULE_RELDIR "/quorvex04-core";
    ::execv(core.c_str(), argv);
    q04::PrintErrorText("не запускается программа " + core + ": " + q04::SystemReasonText(errno));
    return cli::kEngineFailed;
}
