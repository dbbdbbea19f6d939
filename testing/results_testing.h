// Test support for the results: the embedded engine run on a job or a project in a scratch
// work directory, jobs of any size cut from the generated job, a small two-line project.
#pragma once

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <string>

#include "common/codepage.h"
#include "editor/qxcalc.h"
#include "refdata/qxreg.h"

namespace q04::editor::testing {

class EngineRun {
public:
    EngineRun() {
        reg_.SetWorkDir(QFile::encodeName(dir_.path() + "/").toStdString());
        QString error;
        extracted_ = reg_.EngineFiles().ExtractAll(&error);
    }
    bool ready() const { return extracted_; }
    const refdata::TMainReg& reg() const { return reg_; }

    // The engine's output for a job (Windows-1251 bytes, or UTF-8 text with LF line ends
    // converted first); empty when the engine could not run.
    std::string output(const std::string& job, bool utf8 = false) {
        std::string bytes = job;
        if (utf8) {
            bytes.clear();
            for (char c : cp1251(job)) {
                if (c == '\n') bytes += '\r';
                bytes += c;
            }
        }
        QFile jobFile(QFile::decodeName(reg_.JobPath().c_str()));
        if (!jobFile.open(QIODevice::WriteOnly)) return {};
        jobFile.write(bytes.data(), static_cast<qint64>(bytes.size()));
        jobFile.close();
        QFile::remove(QFile::decodeName(reg_.OutputPath().c_str()));
        QProcess engine;
        engine.setWorkingDirectory(QFile::decodeName(reg_.WorkDir().c_str()));
        engine.setStandardInputFile(QProcess::nullDevice());
        engine.start(QFile::decodeName(reg_.EnginePath().c_str()), {});
        engine.waitForFinished(60000);
        QFile out(QFile::decodeName(reg_.OutputPath().c_str()));
        last_ = out.open(QIODevice::ReadOnly) ? out.readAll().toStdString() : std::string();
        return last_;
    }
    const std::string& lastOutput() const { return last_; }

    TCalcResult calculate(const TQuorv04_Project& project) {
        return RunCalculation(project, CalcSetupOf(reg_, extracted_));
    }

private:
    QTemporaryDir dir_;
    refdata::TMainReg reg_;
    bool extracted_ = false;
    std::string last_;
};

// The generated job (UTF-8) cut after its first `sections` section lines.
inline std::string firstSections(const std::string& job, int sections) {
    std::size_t at = 0;
    for (int line = 0; line < 5 + sections; ++line) at = job.find('\n', at) + 1;
    return job.substr(0, at) + "\n";
}

inline TParcel section(int beg, int end, int length, TUserKnot user) {
    TParcel s(beg);
    s.End = end;
    s.Length = length;
    s.Users[0] = user;
    for (TProfileWires& wire : s.Wires) wire.Section = 0;
    return s;
}

// A village on two lines: houses on line 1 (number 1), an office and a pump with a starting
// motor on line 2 (number 2), street lighting. The houses with electric water heaters (350) load
// line 1 so that its device does not protect the whole line: a diagnostic names a section.
inline TQuorv04_Project twoLineProject() {
    TQuorv04_Project p;
    p.Name = cp1251("Поселок Лесной");
    p.NumbTP = 1;
    p.TypeLoading = 1;
    p.MidTemp = -10;
    p.NegProfitF = 7.5f;
    p.MaxNumbProfile = 3;
    for (TProfileWires& mark : p.WMark) mark.Allowed = true;
    p.Span = 40;
    TParcelList& one = p.AddLine();
    one.Numb = 1;
    one.Parcels = {section(1, 2, 120, {350, 6}), section(2, 3, 160, {350, 8}), section(3, 4, 200, {355, 4}),
                   section(3, 5, 120, {350, 5})};
    one.Parcels[1].LighDemand = 480;
    TParcelList& two = p.AddLine();
    two.Numb = 2;
    two.Parcels = {section(1, 6, 80, {356, 1}), section(6, 7, 240, {219, 1, true, 0, false, 28, 180, 0, 0, 0})};
    two.Parcels[1].LighDemand = 720;
    return p;
}

}  // namespace q04::editor::testing
