// Benchmark of whole processes, every one started the same way: by posix_spawn from this small
// program, its CPU time (user + system) taken from wait4 for that child alone and its peak
// resident memory from /proc while it runs.
// Nothing runs inside a large process, so no case carries another's start-up.
//
//   benchcalc <Quorvex04> <netcalc04 as carried> <shipped dir> <project.q04> [repetitions]
//
// Cases, each printed with its target:
//   - the engine on a file of 1000 jobs of 159 sections: CPU per job, peak memory;
//   - `Quorvex04 --calc P --out /dev/null` against the engine alone on the same job (the job
//     that --export-job writes, in a work directory holding the engine files), run in pairs;
//   - 1000 projects in one `--calc` call (shared engine runs): wall and CPU per project;
//   - the main window started with the sample: time to the first paint of its sections grid.
// Figures vary with the machine's load, the ratios less so; CPU time is the fair measure on a
// busy machine, and the medians are printed.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/codepage.h"
#include "testing/generated_job.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

struct Run {
    double cpuMs = 0, wallMs = 0;
    long peakKb = 0;
};

// Runs argv in `dir` with standard input and output on /dev/null; exits on a failure.
// `out`: where its standard output goes; `env`: settings added to this program's environment.
Run spawnOnce(const std::vector<std::string>& argv, const fs::path& dir, const std::string& out = "/dev/null",
              const std::vector<std::string>& env = {}, bool watchMemory = false) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<std::string> envText(env);
    for (char** e = environ; *e; ++e) envText.emplace_back(*e);
    std::vector<char*> envp;
    for (auto& e : envText) envp.push_back(e.data());
    envp.push_back(nullptr);
    const fs::path here = fs::current_path();
    fs::current_path(dir);  // the child starts in `dir`
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int err = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    fs::current_path(here);
    posix_spawn_file_actions_destroy(&actions);
    if (err != 0) {
        std::fprintf(stderr, "benchcalc: cannot start %s\n", args[0]);
        std::exit(1);
    }
    // The child's own peak resident memory: VmHWM of the process it became, read while it runs
    // (the peak wait4 reports would count this program's memory, shared until the exec).
    long hwmKb = 0;
    int status = 0;
    rusage usage{};
    const std::string comm = fs::path(argv[0]).filename().string().substr(0, 15);
    // Watching takes a share of the machine (a look every 0.5 ms), which a 2-core machine then
    // lacks for the child and the X server: only the case that reports memory watches.
    if (!watchMemory) {
        wait4(pid, &status, 0, &usage);
    } else {
        while (wait4(pid, &status, WNOHANG, &usage) == 0) {
            std::ifstream proc("/proc/" + std::to_string(pid) + "/status");
            bool started = false;  // the exec has happened: the name is the program's
            for (std::string l; std::getline(proc, l);) {
                if (l.rfind("Name:", 0) == 0) started = l.find(comm) != std::string::npos;
                if (started && l.rfind("VmHWM:", 0) == 0) hwmKb = std::max(hwmKb, std::atol(l.c_str() + 6));
            }
            usleep(500);
        }
    }
    const auto wall = std::chrono::steady_clock::now() - start;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "benchcalc: %s ended with status %d\n", argv[0].c_str(), status);
        std::exit(1);
    }
    auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
    return {ms(usage.ru_utime) + ms(usage.ru_stime), std::chrono::duration<double, std::milli>(wall).count(),
            hwmKb};
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

std::string jobFile(int jobs) {
    std::string text;
    for (int j = 1; j <= jobs; ++j) text += q04::engine::generatedJob(j) + (j < jobs ? "*\n" : "");
    std::string crlf;
    for (const char c : text) {
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    return q04::cp1251(crlf);
}

void line(const char* what, double value, const char* unit, const char* target, bool met) {
    std::printf("%-52s %9.3f %-8s target %-10s %s\n", what, value, unit, target, met ? "met" : "NOT MET");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: benchcalc <Quorvex04> <netcalc04> <shipped dir> <project.q04> [repetitions]\n");
        return 2;
    }
    const std::string program = fs::absolute(argv[1]).string();
    const std::string engine = fs::absolute(argv[2]).string();
    const fs::path shipped = fs::absolute(argv[3]);
    const std::string project = fs::absolute(argv[4]).string();
    const int reps = argc > 5 ? std::max(3, std::atoi(argv[5])) : 21;

    const fs::path work = fs::temp_directory_path() / ("benchcalc-" + std::to_string(getpid()));
    fs::create_directories(work);
    for (const auto& e : fs::directory_iterator(shipped))
        fs::copy_file(e.path(), work / e.path().filename(), fs::copy_options::overwrite_existing);

    // The engine on 1000 jobs.
    {
        std::ofstream(work / "untitled1.txt", std::ios::binary) << jobFile(1000);
        std::vector<double> perJob;
        long rss = 0;
        for (int r = 0; r < std::max(3, reps / 5); ++r) {
            const Run run = spawnOnce({engine}, work, "/dev/null", {}, true);
            perJob.push_back(run.cpuMs / 1000);
            rss = std::max(rss, run.peakKb);
        }
        line("engine, 1000 jobs of 159 sections: CPU per job", median(perJob), "ms", "<= 0.25", median(perJob) <= 0.25);
        line("engine, 1000 jobs of 159 sections: peak memory", rss / 1024.0, "MiB", "<= 3", rss <= 3 * 1024);
    }

    // One project: the program against the engine alone, in pairs.
    spawnOnce({program, "--export-job", project, "--out", (work / "untitled1.txt").string()}, work);
    {
        std::vector<double> prog, alone, ratio;
        for (int r = 0; r < reps; ++r) {
            const Run a = spawnOnce({program, "--calc", project, "--out", "/dev/null"}, work);
            const Run b = spawnOnce({engine}, work);
            prog.push_back(a.cpuMs);
            alone.push_back(b.cpuMs);
            if (b.cpuMs > 0) ratio.push_back(a.cpuMs / b.cpuMs);
        }
        std::printf("%-52s %9.3f ms (the engine alone %.3f ms)\n", "Quorvex04 --calc of the sample: CPU", median(prog),
                    median(alone));
        line("Quorvex04 --calc against the engine alone (paired)", median(ratio), "x", "<= 3", median(ratio) <= 3);
    }

    // Several projects in one call: the jobs of shared engine runs, as many runs at once as
    // there are cores. Wall time per project is the figure (the machine's cores at work), CPU
    // per project beside it.
    {
        const int n = 1000;
        std::vector<std::string> args = {program};
        for (int i = 0; i < n; ++i) args.insert(args.end(), {"--calc", project, "--out", "/dev/null"});
        std::vector<double> wall, cpu;
        for (int r = 0; r < std::max(3, reps / 7); ++r) {
            const Run run = spawnOnce(args, work);
            wall.push_back(run.wallMs / n);
            cpu.push_back(run.cpuMs / n);
        }
        std::printf("%-52s %9.3f ms (CPU %.3f ms per project, %ld cores)\n", "Quorvex04 --calc of 1000 projects in one call: wall",
                    median(wall), median(cpu), sysconf(_SC_NPROCESSORS_ONLN));
        line("Quorvex04 --calc of 1000 projects: wall per project", median(wall), "ms", "<= 2", median(wall) <= 2);
    }
    // The main window with the sample drawn: the program started as the desktop program with
    // the sample, and told to print at the first paint of its sections grid how long after its
    // start (CLOCK_MONOTONIC, taken here just before the spawn) that came, and to end. On the
    // virtual display when DISPLAY is set (xvfb-run), otherwise on the offscreen platform.
    {
        std::vector<double> ms;
        const fs::path out = work / "startup.txt";
        const char* platform = std::getenv("DISPLAY") ? "QT_QPA_PLATFORM=xcb" : "QT_QPA_PLATFORM=offscreen";
        for (int r = 0; r < std::max(3, reps / 2); ++r) {
            timespec now{};
            clock_gettime(CLOCK_MONOTONIC, &now);
            const long long ns = now.tv_sec * 1000000000LL + now.tv_nsec;
            spawnOnce({program, project}, work, out.string(), {"Q04_STARTUP_TIME=" + std::to_string(ns), platform});
            std::ifstream in(out);
            std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            const auto colon = text.find(": ");
            if (colon != std::string::npos) ms.push_back(std::atof(text.c_str() + colon + 2));
        }
        if (ms.empty()) {
            std::fprintf(stderr, "benchcalc: the window did not report its first paint\n");
            return 1;
        }
        line(std::getenv("DISPLAY") ? "main window with the sample drawn (X display)"
                                    : "main window with the sample drawn (offscreen)",
             median(ms), "ms", "<= 150", median(ms) <= 150);
    }
    fs::remove_all(work);
    return 0;
}
