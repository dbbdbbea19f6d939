// Benchmark of netcalc04: the full design of a generated job of 159 sections on 16 lines
// with motors and street lighting, one job and a file of 1000 such jobs, against the time of
// a process that merely reads the same input files.
//
//   benchjob <netcalc04> <shipped dir> [repetitions]
//
// Prints the median process time (user + system CPU of the child) and wall time of each case.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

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

namespace fs = std::filesystem;

namespace {

// The job file in the engine's code page, CR LF line ends.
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

struct Sample {
    double cpuMs, wallMs;
};

Sample runOnce(const std::vector<std::string>& argv, const fs::path& dir) {
    const auto start = std::chrono::steady_clock::now();
    rusage before{};
    getrusage(RUSAGE_CHILDREN, &before);
    std::fflush(stdout);  // the child must not repeat what is still buffered
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(127);
        if (!freopen("/dev/null", "r", stdin) || !freopen("/dev/null", "w", stdout)) _exit(127);
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    rusage after{};
    getrusage(RUSAGE_CHILDREN, &after);
    const auto wall = std::chrono::steady_clock::now() - start;
    auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "benchjob: %s exited with status %d\n", argv[0].c_str(), WEXITSTATUS(status));
        std::exit(1);
    }
    return {ms(after.ru_utime) - ms(before.ru_utime) + ms(after.ru_stime) - ms(before.ru_stime),
            std::chrono::duration<double, std::milli>(wall).count()};
}

Sample median(std::vector<Sample> v) {
    std::sort(v.begin(), v.end(), [](const Sample& a, const Sample& b) { return a.cpuMs < b.cpuMs; });
    Sample cpu = v[v.size() / 2];
    std::sort(v.begin(), v.end(), [](const Sample& a, const Sample& b) { return a.wallMs < b.wallMs; });
    return {cpu.cpuMs, v[v.size() / 2].wallMs};
}

// Reads every input file of the engine and nothing else: the floor a run cannot go below.
int readInputs() {
    long total = 0;
    for (const auto& e : fs::directory_iterator(".")) {
        std::ifstream in(e.path(), std::ios::binary);
        char buf[65536];
        while (in.read(buf, sizeof buf) || in.gcount() > 0) total += in.gcount();
    }
    return total > 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::string(argv[1]) == "--read-inputs") return readInputs();
    if (argc == 5 && std::string(argv[1]) == "--prepare") {
        // benchjob --prepare <shipped dir> <target dir> <jobs>: the benchmark's work directory,
        // for comparing the outputs of two engines (bench/compare_outputs.sh).
        const fs::path target = argv[3];
        fs::create_directories(target);
        for (const auto& e : fs::directory_iterator(argv[2]))
            fs::copy_file(e.path(), target / e.path().filename(), fs::copy_options::overwrite_existing);
        std::ofstream(target / "untitled1.txt", std::ios::binary) << jobFile(std::max(1, std::atoi(argv[4])));
        return 0;
    }
    if (argc < 3) {
        std::fprintf(stderr, "usage: benchjob <netcalc04> <shipped dir> [repetitions]\n");
        return 2;
    }
    const std::string engine = fs::absolute(argv[1]).string();
    const fs::path shipped = argv[2];
    const int reps = argc > 3 ? std::max(1, std::atoi(argv[3])) : 21;
    const std::string self = fs::absolute(fs::read_symlink("/proc/self/exe")).string();

    const fs::path dir = fs::temp_directory_path() / ("benchjob-" + std::to_string(getpid()));
    fs::create_directories(dir);
    for (const auto& e : fs::directory_iterator(shipped)) fs::copy_file(e.path(), dir / e.path().filename());

    struct Case {
        const char* name;
        int jobs;
        int reps;
    } cases[] = {{"1 job of 159 sections", 1, reps}, {"1000 jobs of 159 sections", 1000, std::max(1, reps / 7)}};
    for (const auto& c : cases) {
        std::ofstream(dir / "untitled1.txt", std::ios::binary) << jobFile(c.jobs);
        std::vector<Sample> run, read;
        for (int r = 0; r < c.reps; ++r) {
            run.push_back(runOnce({engine}, dir));
            read.push_back(runOnce({self, "--read-inputs"}, dir));
        }
        const Sample m = median(run), b = median(read);
        std::printf("%-28s netcalc04: %8.2f ms cpu %8.2f ms wall | reading the inputs: %6.2f ms cpu %6.2f ms wall | ratio %.1f\n",
                    c.name, m.cpuMs, m.wallMs, b.cpuMs, b.wallMs, b.wallMs > 0 ? m.wallMs / b.wallMs : 0.0);
    }
    fs::remove_all(dir);
    return 0;
}
