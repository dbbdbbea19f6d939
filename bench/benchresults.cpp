// Benchmark of the calculation as the window and the command line make it, against the engine's
// own whole-process time on the same job:
//   - round trip with the engine files already extracted (as in the window): job written, the
//     engine run as an asynchronous child, the report read into the results model;
//   - the results window with all its tabs built and shown;
//   - reading the largest report (159 sections) into the model;
//   - `Quorvex04 --calc` of one project.
// Cases: the sample project and a project of 16 lines with 9-10 sections each.
//
//   benchresults <Quorvex04> <sample.q04> [repetitions]
//
// Prints medians of wall-clock and of CPU times (ms; CPU of the process and its children).
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "editor/qxcalcasync.h"
#include "editor/qxresults.h"
#include "testing/results_testing.h"
#include "editor/ui/qxresultswnd.h"
#include "testing/generated_job.h"
#include "refdata/qxreg.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace q04::editor;

double msSince(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

// CPU time of this process and of its ended children, ms: on a busy machine the fair measure.
double cpuMs() {
    auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
    rusage self{}, children{};
    getrusage(RUSAGE_SELF, &self);
    getrusage(RUSAGE_CHILDREN, &children);
    return ms(self.ru_utime) + ms(self.ru_stime) + ms(children.ru_utime) + ms(children.ru_stime);
}

struct Times {
    std::vector<double> wall, cpu;
    void add(Clock::time_point start, double cpuStart) {
        wall.push_back(msSince(start));
        cpu.push_back(cpuMs() - cpuStart);
    }
};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Times of a child process started in `dir`; exits on failure.
void runProcess(const std::vector<std::string>& argv, const std::string& dir, Times& times) {
    const auto start = Clock::now();
    const double cpuStart = cpuMs();
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(127);
        if (!freopen("/dev/null", "r", stdin) || !freopen("/dev/null", "w", stdout) || !freopen("/dev/null", "w", stderr))
            _exit(127);
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || (WEXITSTATUS(status) != 0 && WEXITSTATUS(status) != 6)) {
        std::fprintf(stderr, "benchresults: %s exited with status %d\n", argv[0].c_str(), WEXITSTATUS(status));
        std::exit(1);
    }
    times.add(start, cpuStart);
}

// 16 lines of 9 or 10 sections: a trunk with a branch, dwellings, a pump on every fourth line.
TQuorv04_Project sixteenLines() {
    TQuorv04_Project p = testing::twoLineProject();
    p.Lines.clear();
    int node = 2;
    for (int l = 1; l <= 16; ++l) {
        TParcelList& line = p.AddLine();
        line.Numb = l;
        const int count = l % 2 ? 10 : 9;
        int prev = 1, branch = 0;
        for (int i = 0; i < count; ++i) {
            const int from = (i == count - 2 && branch) ? branch : prev;
            TUserKnot user{347, 2 + (i + l) % 4};
            if (l % 4 == 0 && i == 3) user = {219, 1, true, 0, false, 28, 180, 0, 0, 0};
            line.Parcels.push_back(testing::section(from, node, 40 + 10 * ((i + l) % 5), user));
            line.Parcels.back().LighDemand = 120;
            if (i == 4) branch = node;
            prev = node++;
        }
    }
    return p;
}

}  // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});  // platform notes
    if (argc < 3) {
        std::fprintf(stderr, "usage: benchresults <Quorvex04> <sample.q04> [repetitions]\n");
        return 2;
    }
    const std::string program = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath().toStdString();
    const int reps = argc > 3 ? std::max(1, std::atoi(argv[3])) : 21;
    TQuorv04_Project sample;
    if (!sample.LoadFromFile(QString::fromLocal8Bit(argv[2]))) {
        std::fprintf(stderr, "benchresults: cannot read %s\n", argv[2]);
        return 2;
    }
    testing::EngineRun run;  // the engine files extracted once, as the window does at start
    if (!run.ready()) return 1;
    const q04::refdata::TMainReg& reg = run.reg();
    QTemporaryDir projects;

    struct Case {
        const char* name;
        TQuorv04_Project project;
    };
    const Case cases[] = {{"sample project", sample}, {"16 lines x 9-10 sections", sixteenLines()}};
    for (const Case& c : cases) {
        // The engine alone on the same job, as a whole process.
        {
            const std::string job = JobText(c.project);
            QFile f(QFile::decodeName(reg.JobPath().c_str()));
            f.open(QIODevice::WriteOnly);
            f.write(job.data(), static_cast<qint64>(job.size()));
        }
        Times engine, roundTrip, window, cli;
        for (int r = 0; r < reps; ++r) runProcess({reg.EnginePath()}, reg.WorkDir(), engine);
        // The window's round trip and the results window.
        TCalcJob job;
        for (int r = 0; r < reps; ++r) {
            QEventLoop loop;
            TCalcResult result;
            job.OnFinished = [&](const TCalcResult& got) {
                result = got;
                loop.quit();
            };
            const auto start = Clock::now();
            const double cpuStart = cpuMs();
            if (job.Start(c.project, CalcSetupOf(reg, true))) return 1;
            loop.exec();
            const TResultsOrigin origin = OriginOf(c.project, result.Nodes);
            TReadResult read = ReadResults(result.Output, &origin);
            roundTrip.add(start, cpuStart);
            if (!read.Results) {
                std::fprintf(stderr, "benchresults: %s\n", read.Error.c_str());
                return 1;
            }
            const auto shown = Clock::now();
            const double cpuShown = cpuMs();
            {
                q04::ui::TFormResults w(std::move(*read.Results), LimitsOf(c.project, result.Nodes),
                                        QStringLiteral("bench"), QDateTime::currentDateTime());
                w.setAttribute(Qt::WA_DeleteOnClose, false);
                w.show();
                QCoreApplication::processEvents();
                window.add(shown, cpuShown);
            }
            QCoreApplication::processEvents();
        }
        // The command line on a project file.
        const QString path = projects.filePath(QStringLiteral("p.q04"));
        if (!c.project.SaveToFile(path)) return 1;
        for (int r = 0; r < reps; ++r)
            runProcess({program, "--calc", path.toStdString(), "--out", "/dev/null"}, projects.path().toStdString(), cli);
        for (int kind = 0; kind < 2; ++kind) {
            auto m = [&](const Times& t) { return median(kind == 0 ? t.wall : t.cpu); };
            const double e = m(engine), rt = m(roundTrip), w = m(window), cl = m(cli);
            std::printf("%-26s %s: engine %7.2f ms | round trip %7.2f ms (%.2fx) | window %7.2f ms | --calc %7.2f ms (%.2fx)\n",
                        c.name, kind == 0 ? "wall" : "cpu ", e, rt, rt / e, w, cl, cl / e);
        }
    }
    // Reading the largest report: 159 sections, every block printed.
    const std::string output = run.output(q04::engine::generatedJob(1), true);
    Times read;
    for (int r = 0; r < std::max(reps, 50); ++r) {
        const auto start = Clock::now();
        const double cpuStart = cpuMs();
        const TReadResult got = ReadResults(output);
        read.add(start, cpuStart);
        if (!got.Results || got.Results->Sections.size() != 159) return 1;
    }
    std::printf("%-26s reading %zu bytes into the model: %.3f ms wall, %.3f ms cpu\n", "largest report (159)",
                output.size(), median(read.wall), median(read.cpu));
    return 0;
}
