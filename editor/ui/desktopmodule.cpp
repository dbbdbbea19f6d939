// The windows' half of Quorvex04 as a module the program loads only when it needs windows or
// painting (the desktop, or a PDF from the command line), so that a calculation from the
// command line starts without loading the GUI libraries.
#include <QApplication>
#include <QCoreApplication>

#include <cstdio>

#include "editor/qxcalccli.h"
#include "editor/ui/qx4main.h"
#include "editor/ui/qxresultspdf.h"

extern "C" {

__attribute__((visibility("default"))) int q04_run_desktop(int* argc, char** argv) {
    return q04::ui::RunDesktop(*argc, argv);
}

// The command line with a PDF among its outputs: the plots are painted with the windows'
// classes, on the offscreen platform when there is no display.
__attribute__((visibility("default"))) int q04_run_cli_painting(int* argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(*argc, argv);
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    const auto projects = q04::editor::ParseCliArguments(arguments);
    if (!projects) {
        std::fputs(q04::editor::kCliUsage, stderr);
        return q04::editor::cli::kUsage;
    }
    return q04::editor::RunCli(*projects, q04::ui::WriteResultsPdf);
}
}
