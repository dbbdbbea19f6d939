// Quorvex04: the desktop program or a command. The program itself carries no Qt: the usual
// calculation of one project (editor/quickcalc.h) is done here at once; every other call goes to
// the core (libquorvex04-core.so beside the program, or in the library directory of an
// installation), loaded with its symbols global so that the windows' module it loads in turn
// takes the core from it.
#include <dlfcn.h>
#include <unistd.h>

#include <string>

#include "common/systemtext.h"
#include "editor/exitcodes.h"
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
    const std::string dir = programDir();
    std::string path = dir + "/libquorvex04-core.so";
    if (::access(path.c_str(), F_OK) != 0) path = dir + "/" Q04_MODULE_RELDIR "/libquorvex04-core.so";
    void* core = ::dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL);
    const auto run = core ? reinterpret_cast<int (*)(int, char**)>(::dlsym(core, "q04_core_main")) : nullptr;
    if (!run) {
        const char* why = ::dlerror();
        q04::PrintErrorText("не загружается библиотека программы " + path + ": " + (why ? why : "нет точки входа"));
        return cli::kEngineFailed;
    }
    return run(argc, argv);  // the core stays loaded until the process ends
}
