#include "editor/quickcalc.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "common/codepage.h"
#include "common/safewrite.h"
#include "common/systemtext.h"
#include "common/textfile.h"
#include "common/tempdirs.h"
#include "editor/exitcodes.h"
#include "editor/qxjob.h"
#include "editor/qxsignals.h"
#include "refdata/carried.h"

namespace q04::editor {
namespace {

bool isOption(std::string_view s) { return s.starts_with("--"); }

// The run's private work directory, removed with everything in it when the call ends.
struct TWorkDir {
    std::string Path = MakeWorkDirName();
    ~TWorkDir() { RemoveTree(Path); }
};

enum class TEngineEnd { Normal, Failed, Interrupted };

// Runs the engine in `workDir` without arguments, standard input from /dev/null and its console
// discarded, as the full command runs it; waits for it, ending it when the program is asked to
// end or the time is up.
TEngineEnd runEngine(const std::string& workDir) {
    const std::string engine = workDir + refdata::kEngineFileName;
    char* const argv[] = {const_cast<char*>(engine.c_str()), nullptr};
    const pid_t parent = ::getpid();
    // vfork: the child only makes system calls until it executes the engine, and the parent's
    // pages need not be copied for that.
    const pid_t pid = ::vfork();
    if (pid < 0) return TEngineEnd::Failed;
    if (pid == 0) {
        // Should this program die without a chance to end the engine, the engine ends with it.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) ::_exit(127);
        const int null = ::open("/dev/null", O_RDWR);
        if (null < 0 || ::chdir(workDir.c_str()) != 0) ::_exit(127);
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::execv(engine.c_str(), argv);
        ::_exit(127);
    }
    // Woken when the engine ends (its pidfd) or a signal arrives; asked again every 100 ms.
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    timespec start {};
    ::clock_gettime(CLOCK_MONOTONIC, &start);
    TEngineEnd end = TEngineEnd::Failed;
    for (;;) {
        int status = 0;
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            end = WIFEXITED(status) && WEXITSTATUS(status) == 0 ? TEngineEnd::Normal : TEngineEnd::Failed;
            break;
        }
        if (done < 0 && errno != EINTR) break;
        timespec now {};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        const long long elapsedMs = (now.tv_sec - start.tv_sec) * 1000LL + (now.tv_nsec - start.tv_nsec) / 1000000;
        const bool interrupted = TerminationRequested() != 0;
        if (interrupted || elapsedMs >= kEngineTimeoutMs) {
            ::kill(pid, SIGKILL);
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            end = interrupted ? TEngineEnd::Interrupted : TEngineEnd::Failed;
            break;
        }
        if (pidfd >= 0) {
            pollfd p{pidfd, POLLIN, 0};
            ::poll(&p, 1, 100);
        } else {
            const timespec step{0, 2'000'000};
            ::nanosleep(&step, nullptr);
        }
    }
    if (pidfd >= 0) ::close(pidfd);
    return end;
}

// The call after its arguments are taken: kQuickDeclined before anything the user sees.
int calculate(const std::string& projectPath, const std::string& out) {
    if (!out.empty() && !MayWriteFileText(out, nullptr, TFileRules{{projectPath}})) return kQuickDeclined;
    TQuorv04_Project project;
    if (!project.LoadFromName(projectPath, nullptr)) return kQuickDeclined;
    const std::string cache = refdata::IntactEngineCache(refdata::DefaultEngineCacheRoot());
    if (cache.empty()) return kQuickDeclined;  // the full command writes it
    // The engine's reference files as the cache holds them: the carried ones, byte for byte.
    std::map<std::string, std::optional<std::string>> read;
    const engine::ReferenceFiles refs = [&](const std::string& name) {
        const auto known = read.find(name);
        return known != read.end() ? known->second : read.emplace(name, readFileBytes(cache + name)).first->second;
    };
    if (ProjectProblem(project, refs)) return kQuickDeclined;
    const std::optional<TNodeMap> nodes = NodeNumbering(project);
    if (!nodes) return kQuickDeclined;

    const TWorkDir work;
    if (work.Path.empty() || !refdata::LinkEngineFiles(work.Path, cache)) return kQuickDeclined;
    const std::string outputPath = work.Path + "outputg.DAT";
    if (!WriteJobFile(JobText(project), work.Path + "untitled1.txt", nullptr)) return kQuickDeclined;
    switch (runEngine(work.Path)) {
        case TEngineEnd::Normal: break;
        case TEngineEnd::Failed: return kQuickDeclined;
        case TEngineEnd::Interrupted:
            PrintErrorText(projectPath + ": Расчёт прерван: программа завершается");
            return cli::kEngineFailed;
    }
    const std::optional<std::string> output = readFileBytes(outputPath);
    if (!output) return kQuickDeclined;
    TEngineFindings findings;
    findings.NameLines = JobNameLines(project.Name);
    FindDiagnostics(findings, *output);
    if (!findings.ReportWritten) return kQuickDeclined;  // the full command says what stopped the job
    const std::string text = decode(*output, CodePage::Cp1251) + RunSummary(findings, *nodes, true);
    int status = WriteRunText(text, out, projectPath) ? cli::kDone : cli::kEngineFailed;
    // Asked to end (while the output waited for its reader, say).
    if (TerminationRequested()) status = cli::kEngineFailed;
    return status;
}

}  // namespace

int QuickCalc(int argc, char** argv) {
    if ((argc != 3 && argc != 5) || std::strcmp(argv[1], "--calc") != 0) return kQuickDeclined;
    const std::string project = argv[2];
    const std::string out = argc == 5 ? argv[4] : "";
    if (project.empty() || isOption(project) || !isUtf8(project)) return kQuickDeclined;
    if (argc == 5 && (std::strcmp(argv[3], "--out") != 0 || out.empty() || !isUtf8(out))) return kQuickDeclined;
    InstallTerminationHandlers();
    RemoveDeadWorkDirs();
    const int status = calculate(project, out);
    if (status == kQuickDeclined && !TerminationRequested()) return kQuickDeclined;
    // The work directory is gone: a signal that came now ends the program with it.
    return FinishTermination(status == kQuickDeclined ? cli::kEngineFailed : status);
}

}  // namespace q04::editor
