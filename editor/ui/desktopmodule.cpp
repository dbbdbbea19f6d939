// The windows' half of Quorvex04 as a module the program loads only when it needs windows or
// painting (the desktop, or a PDF from the command line), so that a command starts without
// loading the GUI libraries. Its one entry takes the request the program parsed. The module
// carries no core of its own: the core's symbols (and so the termination state the program's
// signal handlers write) are the program's.
#include <QApplication>

#include "editor/qxcalccli.h"
#include "editor/qxsignals.h"
#include "editor/ui/qx4main.h"
#include "editor/ui/qxresultspdf.h"

extern "C" __attribute__((visibility("default"))) int q04_run(const q04::editor::TModuleCall* call) {
    using namespace q04::editor;
    if (!call || call->Version != TModuleCall::kVersion || !call->Request) return cli::kUsage;
    const TCliRequest& request = *call->Request;
    if (request.Command == TCommand::Desktop)
        return q04::ui::RunDesktop(*call->Argc, call->Argv);
    // The plots of a PDF are painted with the windows' classes, on the offscreen platform when
    // there is no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int status = 0;
    {
        QApplication app(*call->Argc, call->Argv);
        status = RunRequest(request, [](const auto&... args) { return q04::ui::WriteResultsPdf(args...); });
    }
    return FinishTermination(status);
}
