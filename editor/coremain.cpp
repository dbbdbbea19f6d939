// The program's core (quorvex04-core, executed by the program, editor/main.cpp, for every call
// its quick path does not take, with the same arguments): the desktop program (editor/ui/qx4main.h), or a command
// (editor/qxcalccli.h). Each run works in its own private work directory; those of killed runs
// are removed first.
//
// The windows live in a module beside the core (libquorvex04-desktop.so, loaded with dlopen):
// a command then loads QtCore alone. The arguments are parsed here once; the module gets the
// parsed request through its one entry. It holds the windows alone and takes the core from this
// program (whose symbols are exported for it), so the process has one core: one termination
// state, one set of write rules.
#include <dlfcn.h>

#include <QCoreApplication>
#include <QFileInfo>

#include <string>

#include "common/messages.h"
#include "common/workdirs.h"
#include "editor/qxcalccli.h"
#include "editor/qxcomparecli.h"
#include "editor/qxsignals.h"

namespace {

using namespace q04::editor;

// Runs the request in the windows' module, found beside the program (build tree) or in the
// library directory of an installation.
int runModule(int& argc, char** argv, const TCliRequest& request) {
    const std::string exe = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().toStdString();
    const std::string dir = exe.empty() ? std::string(".") : exe.substr(0, exe.rfind('/'));
    std::string path = dir + "/libquorvex04-desktop.so";
    if (!QFileInfo::exists(QString::fromStdString(path)))
        path = dir + "/" Q04_MODULE_RELDIR "/libquorvex04-desktop.so";
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        q04::PrintError(QStringLiteral("не загружается библиотека окон %1: %2").arg(q04::PathOfName(path), QString::fromLocal8Bit(dlerror())));
        return cli::kEngineFailed;
    }
    const auto run = reinterpret_cast<TModuleEntry>(dlsym(module, kModuleEntryName));
    if (!run) {
        q04::PrintError(QStringLiteral("в библиотеке окон %1 нет точки входа %2").arg(q04::PathOfName(path), QLatin1String(kModuleEntryName)));
        return cli::kEngineFailed;
    }
    TModuleCall call;
    call.Argc = &argc;
    call.Argv = argv;
    call.Request = &request;
    return run(&call);  // the module stays loaded until the process ends
}

}  // namespace

int main(int argc, char* argv[]) {
    InstallTerminationHandlers();
    q04::RemoveDeadWorkDirs();
    // A file name is the argument's bytes: one that text cannot carry is refused, never
    // replaced by a look-alike.
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        const QByteArray bytes(argv[i]);
        if (i > 0 && !q04::NameIsText(bytes)) {
            q04::PrintError(QStringLiteral("аргумент «%1» не в кодировке UTF-8: файл с таким именем программа не может "
                                           "ни открыть, ни записать; переименуйте его")
                                .arg(QString::fromUtf8(bytes)));
            return cli::kUsage;
        }
        arguments << q04::PathOfName(bytes);
    }
    if (IsCompareCall(arguments.mid(1))) {
        QCoreApplication app(argc, argv);
        const std::optional<TCompareArgs> compare = ParseCompareArguments(arguments.mid(1));
        if (!compare) {
            std::fputs(kCompareUsage, stderr);
            return cli::kUsage;
        }
        return FinishTermination(RunCompare(*compare));
    }
    const std::optional<TCliRequest> request = ParseArguments(arguments);
    if (!request) {
        std::fputs(kCliUsage, stderr);
        return cli::kUsage;
    }
    if (request->Command == TCommand::Desktop || request->NeedsPainting()) return runModule(argc, argv, *request);
    QCoreApplication app(argc, argv);
    return FinishTermination(RunRequest(*request, nullptr));
}
