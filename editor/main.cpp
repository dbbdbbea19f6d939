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
#include <string_view>

#include "editor/qxcalccli.h"

namespace {

// The desktop program: no arguments, or one that is not an option (the project to open); the
// same rule as q04::ui::IsDesktopCall, which lives with the windows.
bool isDesktopCall(int argc, char** argv) { return argc <= 1 || (argc == 2 && !std::string_view(argv[1]).starts_with("--")); }

// Runs an entry point of the windows' module, found beside the program.
int runModule(const char* entry, int& argc, char** argv) {
    const std::string exe = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().toStdString();
    const std::string dir = exe.empty() ? std::string(".") : exe.substr(0, exe.rfind('/'));
    const std::string path = dir + "/libquorvex04-desktop.so";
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

}  // namespace

int main(int argc, char* argv[]) {
    if (isDesktopCall(argc, argv)) return runModule("q04_run_desktop", argc, argv);
    for (int i = 1; i < argc; ++i)
        if (std::string_view(argv[i]) == "--pdf") return runModule("q04_run_cli_painting", argc, argv);
    QCoreApplication app(argc, argv);
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    const auto projects = q04::editor::ParseCliArguments(arguments);
    if (!projects) {
        std::fputs(q04::editor::kCliUsage, stderr);
        return q04::editor::cli::kUsage;
    }
    return q04::editor::RunCli(*projects, nullptr);
}
