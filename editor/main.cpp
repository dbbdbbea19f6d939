// Quorvex04: the desktop program (editor/ui/qx4main.h), or the calculation from the command
// line (editor/qxcalccli.h). Each run works in its own private work directory.
#include <QApplication>
#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "editor/qxcalccli.h"
#include "editor/ui/qx4main.h"
#include "editor/ui/qxresultspdf.h"

namespace {

// A PDF is painted with the windows' classes, which need a QApplication; without a display it
// runs on the offscreen platform.
std::unique_ptr<QCoreApplication> makeApplication(int& argc, char** argv, bool widgets) {
    if (!widgets) return std::make_unique<QCoreApplication>(argc, argv);
    if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    return std::make_unique<QApplication>(argc, argv);
}

}  // namespace

int main(int argc, char* argv[]) {
    QStringList raw;
    for (int i = 0; i < argc; ++i) raw << QString::fromLocal8Bit(argv[i]);
    if (q04::ui::IsDesktopCall(raw)) return q04::ui::RunDesktop(argc, argv);
    bool pdf = false;
    for (int i = 1; i < argc; ++i) pdf = pdf || std::string_view(argv[i]) == "--pdf";
    const auto app = makeApplication(argc, argv, pdf);
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    const auto projects = q04::editor::ParseCliArguments(arguments);
    if (!projects) {
        std::fputs(q04::editor::kCliUsage, stderr);
        return q04::editor::cli::kUsage;
    }
    return q04::editor::RunCli(*projects, q04::ui::WriteResultsPdf);
}
