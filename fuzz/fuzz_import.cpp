// The job import: a job text imported into a project; the project written and read back
// unchanged and written as a job again. A project that passes the calculation's checks must
// give a job the engine's own reader accepts, and that job must import back to the same job.
#include <cstdio>
#include <sstream>
#include <string>

#include "common/textfile.h"
#include "editor/qxcalc.h"
#include "editor/qximport.h"
#include "engine/directory1.h"
#include "engine/jobreader.h"
#include "engine/model.h"
#include "fuzz/fuzz_support.h"

namespace {

[[noreturn]] void fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "import: %s\n%s\n", what, detail.c_str());
    __builtin_trap();
}

// Reads the first job of `job` with the engine's directory and job readers, as the engine
// does without a console; the engine's records when it does not accept the job.
std::string engineRefusal(const std::string& job) {
    using namespace q04::engine;
    EngineState s;
    s.dir = q04::fuzz::workDir();
    const std::string outPath = s.path("import-accept.out");
    if (!s.out.open(outPath)) std::abort();
    std::istringstream noConsole;
    s.console = &noConsole;
    s.jobFile = q04::LineSource(q04::splitLines(job));
    s.run.jobNumber = 1;
    try {
        NC0401(s);
        NC0402(s);
    } catch (const FatalStop&) {
        s.run.jobStatus = 2;
    }
    s.out.close();
    const std::string output = q04::readFileBytes(outPath).value_or(std::string());
    std::remove(outPath.c_str());
    return s.run.jobStatus == 1 ? std::string() : output.empty() ? std::string("(no output)") : output;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace q04::editor;
    const std::string text(q04::fuzz::asText(data, size));
    const TImportResult imported = ImportJob(text, 1, q04::fuzz::workDir());
    if (!imported.Ok) return 0;

    TQuorv04_Project project;
    project.FromIniText(imported.Project.ToIniText());
    if (!project.Equals(imported.Project)) fail("the project file round trip changed the imported project", text);
    if (CheckProject(project)) return 0;  // the calculation would refuse it with its message

    const std::string job = JobText(project);
    const std::string refusal = engineRefusal(job);
    if (!refusal.empty()) fail("the engine refuses the job of an imported project that passes the checks", job + "\n--\n" + refusal);

    const TImportResult again = ImportJob(job, 1, q04::fuzz::workDir());
    if (!again.Ok) fail("the job written for an imported project does not import", job + "\n--\n" + again.Message.toStdString());
    if (JobText(again.Project) != job) fail("job -> project -> job changed the job", job + "\n--\n" + JobText(again.Project));
    return 0;
}
