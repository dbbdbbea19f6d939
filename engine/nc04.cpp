// NC04: start-up order, the job loop and the step chain.
#include "engine/nc04.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <cstdio>

#include "common/engine_texts.h"
#include "engine/diagnostics.h"
#include "engine/dialogue.h"
#include "engine/directory1.h"
#include "engine/consumption.h"
#include "engine/jobreader.h"
#include "engine/lampwires.h"
#include "engine/neutral.h"
#include "engine/protection.h"
#include "engine/report.h"
#include "engine/losses.h"
#include "engine/motor.h"
#include "engine/phasewires.h"
#include "engine/protcheck.h"
#include "engine/topology.h"
#include "engine/transformer.h"

namespace q04::engine {

namespace {

void clearJobFlags(RunState& run) {
    run.jobError.fill(0);
    run.jobFlag.fill(0);
}

// Skips job-file lines up to and including the next one starting with "*" or ":".
// False at the end of the file.
bool skipToNextJob(EngineState& s) {
    while (const std::string* line = s.jobFile.next())
        if (!line->empty() && ((*line)[0] == '*' || (*line)[0] == ':')) return true;
    return false;
}

}  // namespace

void runStepChain(EngineState& s) {
    const auto& err = s.run.jobError;
    NC0407(s);  // the section tree
    if (err(JobError::NetworkBroken) || err(JobError::ExistingWires)) return;
    NC0408(s);  // loads summed up the tree
    NC0409(s);  // transformer
    if (err(JobError::NoTransformer)) return;
    NC0410(s);  // typical protection scheme
    if (err(JobError::NoSchemeForPower) || err(JobError::NoSchemeForSubstation)) return;

    // Wire-selection passes, repeated while the wire consumption asks for another one.
    constexpr int kMaxPasses = 64;  // each repeat excludes a cross-section; 10 exist
    for (int pass = 0; pass < kMaxPasses; ++pass) {
        NC0411(s);  // cross-sections allowed in this pass
        if (s.job.phaseMethod == 0) {
            NC0412(s);
            s.sayList(enginetext::kPhaseStep);
        } else {
            NC0412C(s);
            s.sayList(enginetext::kPhaseStepReduced);
        }
        if (err(JobError::NoWireByHeating)) return;
        NC0413(s);  // voltage losses
        if (err(JobError::NoMarkFrom35)) return;
        NC0414(s);  // correction of the phase wires
        s.design.motorCheckMode = 1;
        NC0415(s);  // motor starting, with corrections
        NC0416(s);  // levelling
        NC0417(s);  // neutral wires
        if (err(JobError::NoMarkFrom35)) return;
        NC0418(s);  // their share of the lighting loss
        NC0419(s);  // levelled, kept for the protection steps
        accumulatePhaseR(s);  // word 31 of the wires now hung (the levelling changed some)
        NC0420(s);  // currents for the protection
        if (s.run.jobFlag(JobFlag::RepeatedPasses) == 0) {
            NC0421(s);  // line-start devices, in the first pass only
            if (err(JobError::NoLineStartDevice)) return;
        }
        NC0422(s);  // protection checks, sectioning devices (and the table in the first pass)
        if (err(JobError::NoRoomForSection)) return;
        NC0428(s);  // lamp wires
        NC0429(s);  // wire consumption: another pass?
        if (s.run.jobFlag(JobFlag::AnotherPass) == 0) break;
    }
    s.design.motorCheckMode = 2;
    accumulatePhaseR(s);  // word 31 of the wires finally hung
    NC0415(s);  // motor voltages for the report
}

bool saveWorkFile(const EngineState& s) {
    std::FILE* f = std::fopen(s.path("WORK.FIL").c_str(), "wb");
    if (!f) return false;
    bool ok = true;
    const int n = std::max(1, std::min(s.net.sectionCount, kMaxSections));
    for (int k = 1; k <= n; ++k) {
        unsigned char bytes[kWorkRecordBytes] = {};
        const auto& words = s.work[static_cast<size_t>(k)].words();
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(bytes, words.data(), sizeof(words));
        } else {
            for (size_t w = 0; w < words.size(); ++w)
                for (int b = 0; b < 4; ++b) bytes[4 * w + static_cast<size_t>(b)] = static_cast<unsigned char>(words[w] >> (8 * b));
        }
        ok = ok && std::fwrite(bytes, 1, sizeof bytes, f) == sizeof bytes;
    }
    return std::fclose(f) == 0 && ok;
}

int NC04(EngineState& s) {
    try {
        if (!s.answers.load(s.path("inputg.DAT"))) {
            std::fprintf(stderr, "netcalc04: cannot open the answers file %sinputg.DAT\n", s.dir.c_str());
            return static_cast<int>(ExitCode::AnswersFile);
        }
        if (!s.out.isOpen() && !s.out.open(s.path("outputg.DAT"))) {
            std::fprintf(stderr, "netcalc04: cannot write %soutputg.DAT\n", s.dir.c_str());
            return static_cast<int>(ExitCode::Output);
        }
        NC0400(s);
        NC0401(s);
        // The work file holds the records of the job last calculated; it is written when the
        // run ends (not after every job: nothing reads it meanwhile).
        if (!saveWorkFile(s)) {
            std::fprintf(stderr, "netcalc04: cannot write %sWORK.FIL\n", s.dir.c_str());
            s.stop(ExitCode::Output);
        }
        s.run.jobNumber = 1;
        s.run.jobBit = 1;
        while (true) {
            clearJobFlags(s.run);
            s.design = Design{};  // nothing of the previous job's design carries over
            NC0402(s);
            if (s.run.jobStatus == 1) {
                --s.net.sectionCount;
                runStepChain(s);
                NC0430(s);
                if (reportAllowed(s.run)) NC0431(s);
                s.say(enginetext::kJobEnd);
                clearJobFlags(s.run);
            }
            if (!skipToNextJob(s)) {
                // The job file is read as the jobs go: a read failure must not pass for its end.
                if (s.jobFile.readFailed()) {
                    s.sayList("ОШИБКА В СПЕЦИФИКАЦИИ ЛИБО ДОСТУПА  К ВНД");
                    s.stop(ExitCode::JobFile);
                }
                break;
            }
            s.run.jobBit <<= 1;
            ++s.run.jobNumber;
        }
    } catch (const FatalStop& stop) {
        s.out.close();
        if (stop.code != ExitCode::Output) saveWorkFile(s);
        return static_cast<int>(stop.code);
    }
    s.out.close();
    if (!saveWorkFile(s)) {
        std::fprintf(stderr, "netcalc04: cannot write %sWORK.FIL\n", s.dir.c_str());
        return static_cast<int>(ExitCode::Output);
    }
    if (s.out.failed()) {
        std::fprintf(stderr, "netcalc04: writing %soutputg.DAT failed\n", s.dir.c_str());
        return static_cast<int>(ExitCode::Output);
    }
    return static_cast<int>(ExitCode::Normal);
}

}  // namespace q04::engine
