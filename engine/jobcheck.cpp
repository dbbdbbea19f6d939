#include "engine/jobcheck.h"

#include <sstream>

#include "engine/directory1.h"
#include "engine/jobreader.h"
#include "engine/topology.h"

namespace q04::engine {

namespace {

// An engine state that reads its reference files from `files` and writes no output: what the
// reader would write is not wanted here, only where it refuses.
std::unique_ptr<EngineState> checkState(const ReferenceFiles& files) {
    auto s = std::make_unique<EngineState>();
    s->files = files;
    return s;
}

}  // namespace

namespace {

// Reads the job as the main program does; the refusal, or nothing when the reader accepts it.
std::optional<JobRefusal> readChecked(EngineState& s, std::vector<std::string> lines, int jobNumber) {
    s.jobFile = LineSource(std::move(lines));
    s.run.jobNumber = jobNumber;
    JobRefusal refusal;
    refusal.kind = JobRefusal::Kind::References;
    try {
        NC0401(s);
    } catch (const FatalStop&) {
        return refusal;  // directory 1 cannot be read
    }
    refusal = JobRefusal{};
    refusal.kind = JobRefusal::Kind::References;
    bool stopped = false;
    try {
        readJob(s, refusal);
    } catch (const FatalStop&) {
        stopped = true;
    }
    if (s.run.jobStatus == 1 && !stopped) return std::nullopt;
    return refusal;
}

// The network model's rule for the existing wires, on a job the reader accepted.
std::optional<ExistingWireFault> wireFault(EngineState& s) {
    --s.net.sectionCount;  // as the main program leaves it for the model
    NC0407(s);
    if (!s.run.jobError(JobError::ExistingWires)) return std::nullopt;
    ExistingWireFault fault = findExistingWireFault(s.net);
    if (fault.section == 0) return std::nullopt;
    fault.section -= 1;  // section 1 is the busbar; section k is the job's section line k - 1
    fault.parent -= 1;
    return fault;
}

}  // namespace

std::optional<JobRefusal> checkJob(std::vector<std::string> lines, const ReferenceFiles& files, int jobNumber) {
    const std::unique_ptr<EngineState> s = checkState(files);
    std::istringstream noConsole;  // a refused line is never corrected
    s->console = &noConsole;
    return readChecked(*s, std::move(lines), jobNumber);
}

std::optional<ExistingWireFault> checkExistingWires(std::vector<std::string> lines, const ReferenceFiles& files) {
    return checkJobAndWires(std::move(lines), files).wires;
}

JobCheck checkJobAndWires(std::vector<std::string> lines, const ReferenceFiles& files) {
    const std::unique_ptr<EngineState> s = checkState(files);
    std::istringstream noConsole;
    s->console = &noConsole;
    JobCheck check;
    check.refusal = readChecked(*s, std::move(lines), 1);
    if (!check.refusal) check.wires = wireFault(*s);
    return check;
}

std::optional<Directory1> readDirectory1(const ReferenceFiles& files) {
    const std::unique_ptr<EngineState> s = checkState(files);
    try {
        NC0401(*s);
    } catch (const FatalStop&) {
        return std::nullopt;
    }
    return s->dir1;
}

enginerule::DirBounds dirBounds(const Directory1& d) {
    enginerule::DirBounds b;
    b.loadKinds = d.dirConst(DirConst::LoadKinds);
    b.zones = d.dirConst(DirConst::Zones);
    b.marks = d.dirConst(DirConst::Marks);
    b.sizes = d.dirConst(DirConst::Sizes);
    b.costRegions = d.dirConst(DirConst::CostRegions);
    b.maxPhaseLoss = d.dirConst(DirConst::MaxPhaseLoss);
    return b;
}

bool wireMade(const Directory1& d, int mark, int size) {
    if (mark < 1 || mark > d.dirConst(DirConst::Marks) || mark > kMaxMarks) return false;
    if (size < 1 || size > d.dirConst(DirConst::Sizes) || size > kMaxSizes) return false;
    return d.wireR0(size, mark) != 0 && d.wireIadm(size, mark) != 0;
}

bool markSelectable(const Directory1& d, int mark) {
    return mark >= 1 && mark <= d.dirConst(DirConst::Marks) && mark <= kMaxMarks && d.markSelectable(mark) == 1;
}

}  // namespace q04::engine
