// Quorvex04: the desktop program (editor/ui/qx4main.h), or the calculation from the command
// line (editor/qxcalccli.h). Each run works in its own private work directory.
//
// The windows live in a module beside the program (libquorvex04-desktop.so, loaded with
// dlopen): a calculation from the command line then starts with QtCore alone, which keeps it
// close to the engine's own time.
#include <dlfcn.h>

#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>
#include <string>
#include <optional>
#include <string_view>

#include "editor/qxcalccli.h"
#include "editor/qxcomparecli.h"
#include "editor/qximport.h"
#include "editor/qxsignals.h"

namespace {

// The desktop program: no arguments, or one that is not an option (the project to open); the
// same rule as q04::ui::IsDesktopCall, which lives with the windows.
bool isDesktopCall(int argc, char** argv) { return argc <= 1 || (argc == 2 && !std::string_view(argv[1]).starts_with("--")); }

// Runs an entry point of the windows' module, found beside the program (build tree) or in the
// library directory of an installation.
int runModule(const char* entry, int& argc, char** argv) {
    const std::string exe = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().toStdString();
    const std::string dir = exe.empty() ? std::string(".") : exe.substr(0, exe.rfind('/'));
    std::string path = dir + "/libquorvex04-desktop.so";
    if (!QFileInfo::exists(QString::fromStdString(path)))
        path = dir + "/" Q04_MODULE_RELDIR "/libquorvex04-desktop.so";
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        std::fprintf(stderr, "Quorvex04: cannot load %s: %s\n", path.c_str(), dlerror());
        return q04::editor::cli::kEngineFailed;
    }
    using Entry = int (*)(int*, char**);
    const auto run = reinterpret_cast<Entry>(dlsym(module, entry));
    if (!run) {
        std::fprintf(stderr, "Quorvex04: %s has no %s\n", path.c_str(), entry);
        return q04::editor::cli::kEngineFailed;
    }
    return run(&argc, argv);  // the module stays loaded until the process ends
}

// --help, --version, --import and --export-job; nothing when the arguments ask for none of them.
std::optional<int> otherCommand(const QStringList& args) {
    using namespace q04::editor::cli;
    if (args.size() == 2 && args[1] == "--help") {
        std::fputs(q04::editor::kCliUsage, stdout);
        return kDone;
    }
    if (args.size() == 2 && args[1] == "--version") {
        std::printf("Quorvex04 %s\n", Q04_VERSION);
        return kDone;
    }
    if (args.size() < 2 || (args[1] != "--import" && args[1] != "--export-job")) return std::nullopt;
    const bool import = args[1] == "--import";
    QString out, job;
    for (int i = 3; i < args.size(); i += 2) {
        if (i + 1 >= args.size()) return kUsage;
        if (args[i] == "--out" && out.isEmpty()) out = args[i + 1];
        else if (import && args[i] == "--job" && job.isEmpty()) job = args[i + 1];
        else return kUsage;
    }
    const QString input = args.size() > 2 ? args[2] : QString();
    bool jobOk = true;
    const int jobNumber = job.isEmpty() ? 1 : job.toInt(&jobOk);
    if (input.isEmpty() || input.startsWith("--") || out.isEmpty() || !jobOk || jobNumber < 1) return kUsage;
    return import ? q04::editor::ImportCommand(input, out, jobNumber)
                                 : q04::editor::ExportJobCommand(input, out);
}

}  // namespace

int main(int argc, char* argv[]) {
    q04::editor::InstallTerminationHandlers();
    if (isDesktopCall(argc, argv)) return runModule("q04_run_desktop", argc, argv);
    for (int i = 1; i < argc; ++i)
        if (std::string_view(argv[i]) == "--pdf") return runModule("q04_run_cli_painting", argc, argv);
    QCoreApplication app(argc, argv);
    if (const std::optional<int> status = otherCommand(QCoreApplication::arguments())) {
        if (*status == q04::editor::cli::kUsage) std::fputs(q04::editor::kCliUsage, stderr);
        return *status;
    }
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    if (q04::editor::IsCompareCall(arguments)) {
        const auto compare = q04::editor::ParseCompareArguments(arguments);
        if (!compare) std::fputs(q04::editor::kCompareUsage, stderr);
        return compare ? q04::editor::FinishTermination(q04::editor::RunCompare(*compare)) : q04::editor::cli::kUsage;
    }
    const auto projects = q04::editor::ParseCliArguments(arguments);
    if (!projects) {
        std::fputs(q04::editor::kCliUsage, stderr);
        return q04::editor::cli::kUsage;
    }
    return q04::editor::FinishTermination(q04::editor::RunCli(*projects, nullptr));
}
