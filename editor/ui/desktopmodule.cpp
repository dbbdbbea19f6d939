// The windows' half of Quorvex04 as a module the program loads only when it needs windows or
// painting (the desktop, or a PDF from the command line), so that a command starts without
// loading the GUI libraries. Its one entry takes the request the program parsed. The module
// carries no core of its own: the core's symbols (and so the termination state the program's
// signal handlers write) are the program's.
#include <QAbstractItemModel>
#include <QApplication>
#include <QTableView>

#include <time.h>

#include <cstdio>

#include "editor/qxcalccli.h"
#include "editor/qxsignals.h"
#include "editor/ui/qx4main.h"
#include "editor/ui/qxresultspdf.h"

namespace {

// Q04_STARTUP_TIME=<CLOCK_MONOTONIC at the program's start, ns> (as a benchmark sets it): at
// the first paint of the sections grid holding rows (the project drawn) the program prints the
// milliseconds since then and ends.
class TStartupProbe : public QObject {
public:
    explicit TStartupProbe(long long startNs) : QObject(qApp), startNs_(startNs) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (done_ || event->type() != QEvent::Paint || watched->objectName() != QLatin1String("qt_scrollarea_viewport"))
            return false;
        const auto* grid = qobject_cast<const QTableView*>(watched->parent());
        if (!grid || grid->objectName() != QLatin1String("LineBodyGrid") || !grid->model() || grid->model()->rowCount() == 0)
            return false;
        done_ = true;
        timespec now {};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        const double ms = static_cast<double>(now.tv_sec * 1000000000LL + now.tv_nsec - startNs_) / 1e6;
        std::printf("first paint of the sections grid: %.1f ms after start\n", ms);
        std::fflush(stdout);
        QMetaObject::invokeMethod(qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
        return false;
    }

private:
    long long startNs_;
    bool done_ = false;
};

void installStartupProbe() {
    bool ok = false;
    const long long start = qEnvironmentVariable("Q04_STARTUP_TIME").toLongLong(&ok);
    if (ok) qApp->installEventFilter(new TStartupProbe(start));
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int q04_run(const q04::editor::TModuleCall* call) {
    using namespace q04::editor;
    if (!call || call->Version != TModuleCall::kVersion || !call->Request) return cli::kUsage;
    const TCliRequest& request = *call->Request;
    if (request.Command == TCommand::Desktop) {
        if (qEnvironmentVariableIsSet("Q04_STARTUP_TIME")) qAddPreRoutine(installStartupProbe);
        return q04::ui::RunDesktop(*call->Argc, call->Argv);
    }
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
