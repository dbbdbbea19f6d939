/*
 * Tests ImportJob against JobText and against the engine itself: random and sample projects must
 * survive export and import unchanged, imported jobs must calculate like the job they came from,
 * and a multi-job file, notes and refusals must behave as the header describes. The suite fixture
 * extracts the engine's directory files once into the work directory of one TMainReg shared by
 * every test. import() hands that directory to ImportJob, and engineOutput() writes a job at the
 * registry's job path, runs the engine there and returns what it wrote. ImportRefuses reuses the
 * fixture and compares only the start of each refusal message.
 */
#include "editor/qximport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <random>

#include "common/codepage.h"
#include "editor/qxcalc.h"
#include "testing/generated_job.h"
#include "refdata/qxreg.h"
#include "refdata/qxwiresdata.h"

namespace q04::editor {
namespace {

// Job texts and engine output are Windows-1251; failure messages decode them to UTF-8 so they
// print readably.
std::string utf8(const std::string& cp1251Text) { return decode(cp1251Text, CodePage::Cp1251); }
std::string utf8(const QString& text) { return text.toStdString(); }

// The engine's directories in a private work directory, and the engine run on a job there.
class Import : public ::testing::Test {
protected:
    // Runs once before the suite's first test; every import and every engine run then reads the
    // directory files from WorkDir().
    static void SetUpTestSuite() {
        reg_ = new refdata::TMainReg;
        QString error;
        ASSERT_TRUE(reg_->EngineFiles().ExtractAll(&error)) << error.toStdString();
    }
    // Runs after the suite's last test, ImportRefuses included, since that suite inherits the same
    // static pointer.
    static void TearDownTestSuite() {
        delete reg_;
        reg_ = nullptr;
    }

    // Job 1 unless a test asks for another; the engine directory is always the fixture's work
    // directory.
    static TImportResult import(const std::string& job, int number = 1) {
        return ImportJob(job, number, reg_->WorkDir());
    }

    // What the engine writes for a job file.
    static std::string engineOutput(const std::string& job) {
        // The engine reads its job from the registry's fixed job path, so each call overwrites the
        // previous job.
        QFile file(QFile::decodeName(reg_->JobPath().c_str()));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(job.data(), static_cast<qint64>(job.size()));
        file.close();
        QProcess engine;
        engine.setWorkingDirectory(QFile::decodeName(reg_->WorkDir().c_str()));
        // With standard input at the null device, any read the engine makes from it ends at once
        // instead of waiting on the test process.
        engine.setStandardInputFile(QProcess::nullDevice());
        engine.start(QFile::decodeName(reg_->EnginePath().c_str()), {});
        // A failed or timed-out wait is only recorded; the output file is still read, so an
        // earlier run's output could be returned.
        EXPECT_TRUE(engine.waitForFinished(60000));
        QFile out(QFile::decodeName(reg_->OutputPath().c_str()));
        EXPECT_TRUE(out.open(QIODevice::ReadOnly));
        // Raw bytes in the engine's encoding; callers decode with utf8() only for messages.
        return out.readAll().toStdString();
    }

    // Owned by the suite: created in SetUpTestSuite, deleted in TearDownTestSuite.
    static refdata::TMainReg* reg_;
};

refdata::TMainReg* Import::reg_ = nullptr;

// A project holding only what a job holds, drawn at random: lines as trees of sections with
// houses, pumps, second consumer groups, street lighting and given wires.
TQuorv04_Project randomProject(unsigned seed) {
    // A fixed seed makes each generated project reproducible, so a failing seed reported by
    // SCOPED_TRACE can be rerun; pick() includes both bounds.
    std::mt19937 rng(seed);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    TQuorv04_Project p;
    // Odd seeds get a non-ASCII prefix, even seeds none. Then 0 to 120 'x' characters follow, so
    // name lengths vary widely.
    p.Name = cp1251(seed % 2 ? "Село" : "") + std::string(static_cast<std::size_t>(pick(0, 120)), 'x');
    p.NumbTP = pick(0, 9999);
    p.bNewBuild = pick(0, 1) == 1;
    // A fixed power of 0 is drawn only for a new build; otherwise it is one of PowerTable entries
    // 1 to 9.
    p.FixPower = p.bNewBuild && pick(0, 1) ? 0 : PowerTable[static_cast<std::size_t>(pick(1, 9))];
    p.TransNumb = pick(1, 2);
    p.WireSplice = pick(0, 1);
    p.TypeLoading = pick(1, 28);
    p.Zone = pick(1, 5);
    p.MidTemp = pick(-40, 30);
    p.bPhase = pick(0, 1);
    for (int i = 0; i < kWireMarkRecords; ++i) {
        TProfileWires& m = p.WMark[static_cast<std::size_t>(i)];
        m.Section = refdata::SectionOf(i);
        m.MarkCode = 1;
        m.MarkName = refdata::WireMarks().At(0).Mark;
        // The first six marks are always allowed, so ProjectProblem's need for at least one
        // allowed cross-section always holds.
        m.Allowed = i < 6 || pick(0, 1);
    }
    p.MaxNumbProfile = pick(0, 3);
    p.NegProfitF = static_cast<float>(pick(10, 150)) / 10.0f;
    // Both losses are whole tenths, and NegProfitL never exceeds NegProfitF, which ProjectProblem
    // requires.
    p.NegProfitL = static_cast<float>(pick(0, static_cast<int>(p.NegProfitF * 10))) / 10.0f;
    p.TypeZach = pick(1, 3);
    p.Span = pick(20, 60);
    p.MinZone = pick(1, 3) * 500;
    p.bIncSection = pick(0, 1);
    p.bReplDevice = pick(0, 1);
    p.bSelStandard = pick(0, 1);

    // Node numbers rise across the whole project, so no node but the busbar appears in two lines.
    // Apart from the range check, this is the case in which NodeNumbering leaves the numbers as
    // they are.
    int node = 2;
    const int lines = pick(1, 5);
    for (int l = 1; l <= lines; ++l) {
        TParcelList& line = p.AddLine();
        line.Numb = l;
        // Three draws in four set the line's mask.
        p.SetLineMask(l, pick(0, 3) != 0);
        std::vector<int> ends;  // only the line's first section starts at the busbar
        const int count = pick(1, 8);
        for (int k = 0; k < count; ++k) {
            // Only the first section starts at node 1; each later one branches from the end of a
            // section already placed, so every section's parent comes earlier in table order and
            // the line is a tree fed from the busbar.
            TParcel s(k == 0 ? 1 : ends[static_cast<std::size_t>(pick(0, static_cast<int>(ends.size()) - 1))]);
            s.End = node++;
            ends.push_back(s.End);
            s.Length = pick(20, 300);
            const bool pump = pick(0, 4) == 0;
            TUserKnot& u = s.Users[0];
            // One section in five has a pump (219); of the rest, three in four get code 347 and
            // the others have no consumer (code 0, count 0).
            u.code = pump ? 219 : (pick(0, 3) ? 347 : 0);
            u.numb = u.code ? pick(1, 12) : 0;
            // About one house group in three gets a fixed power in tenths, with or without
            // bSpecific.
            if (u.code == 347 && pick(0, 2) == 0) {
                u.FixPower = static_cast<float>(pick(1, 40)) / 10.0f;
                u.bSpecific = pick(0, 1);
            }
            // A pump's record is replaced whole, including its motor values, which putMotor writes
            // only when bED is set.
            if (pump) u = {219, 1, true, 0, false, 28, 180, pick(0, 60), pick(0, 90), pick(0, 90)};
            // A second group (356, count 1 to 3) is only added where the section has a first
            // consumer, about one time in four.
            if (u.code && pick(0, 3) == 0) {
                s.Ucount = 2;
                s.Users[1] = {356, pick(1, 3)};
            }
            s.bSection = pick(0, 4) == 0;
            s.bChangeMarks = pick(0, 4) == 0;
            // Two sections in three have no street-lighting demand.
            s.LighDemand = pick(0, 2) ? 0 : pick(1, 900);
            s.bIncLamp = pick(0, 1);
            // Every wire's section is cleared first; only the first section of a line may then get
            // given wires.
            for (TProfileWires& w : s.Wires) w.Section = 0;
            // Existing wires the same on the whole line, as the network model wants them inside
            // a run of sections.
            if (k == 0 && pick(0, 3) == 0) {
                s.PhaseNumb = pick(1, 3);
                s.Wires[PhaseWire] = {refdata::WireMarks().At(0).Mark, refdata::SectionOf(pick(0, 4)), 1, false};
                if (pick(0, 1)) s.Wires[NeutralWire].Section = refdata::SectionOf(pick(0, 3));
                if (pick(0, 1)) s.Wires[LampWire].Section = refdata::SectionOf(0);
            } else if (k > 0) {
                // Later sections copy the first section's phase count and wires, including when
                // the first has none given.
                s.PhaseNumb = line.Parcels.front().PhaseNumb;
                s.Wires = line.Parcels.front().Wires;
            }
            line.Parcels.push_back(s);
        }
    }
    return p;
}

// For each of 25 seeds, the project must pass CheckProject, import with no notes, equal the
// original field by field, and export to exactly the same job text.
TEST_F(Import, ExportThenImportGivesTheSameProjectAndTheSameJob) {
    for (unsigned seed = 1; seed <= 25; ++seed) {
        SCOPED_TRACE(seed);
        const TQuorv04_Project project = randomProject(seed);
        ASSERT_FALSE(CheckProject(project));
        const std::string job = JobText(project);
        const TImportResult result = import(job);
        ASSERT_TRUE(result.Ok) << utf8(result.Message) << "\n" << utf8(job);
        EXPECT_TRUE(result.Notes.empty());
        EXPECT_TRUE(result.Project == project) << utf8(job) << "\n" << utf8(result.Project.ToIniText());
        EXPECT_EQ(JobText(result.Project), job);
    }
}

TEST_F(Import, TheSampleProjectsJobComesBackUnchanged) {
    TQuorv04_Project sample;
    ASSERT_TRUE(sample.LoadFromFile(QStringLiteral(Q04_DEFAULT_SOURCE_DIR "/examples/village.q04")));
    const std::string job = JobText(sample);
    const TImportResult result = import(job);
    ASSERT_TRUE(result.Ok) << utf8(result.Message);
    EXPECT_EQ(JobText(result.Project), job);
    EXPECT_EQ(result.Project.Name, sample.Name);
    // The job tells a star-star transformer from the others only: the sample's Y/Zн-11 comes
    // back as the first of those, Д/Yн-11, and calculates alike.
    ASSERT_EQ(sample.WireSplice, 2);
    TQuorv04_Project expected = sample;
    expected.WireSplice = 1;
    EXPECT_TRUE(result.Project == expected) << utf8(result.Project.ToIniText());
}

// Control characters in the name lines (a lone carriage return, say) become blanks: a project
// file's value cannot hold them, and the project must come back from its file unchanged.
TEST_F(Import, ControlCharactersInTheNameBecomeBlanks) {
    TQuorv04_Project sample;
    ASSERT_TRUE(sample.LoadFromFile(QStringLiteral(Q04_DEFAULT_SOURCE_DIR "/examples/village.q04")));
    std::string job = JobText(sample);
    const std::size_t end = job.find("\r\n");
    ASSERT_NE(end, std::string::npos);
    // Inserts a carriage return, '9' and a control byte just before the end of the first name
    // line; JobNameLines and the import must turn both control bytes into blanks, leaving " 9" in
    // the name.
    job.insert(end, "\r9\x04");
    const TImportResult result = import(job);
    ASSERT_TRUE(result.Ok) << utf8(result.Message);
    EXPECT_EQ(result.Project.Name.find_first_of("\r\x04"), std::string::npos);
    EXPECT_NE(result.Project.Name.find(" 9"), std::string::npos);
    TQuorv04_Project back;
    // Round trip through the project file's text: a name still holding a control character would
    // not compare equal here.
    back.FromIniText(result.Project.ToIniText());
    EXPECT_TRUE(back.Equals(result.Project));
}

// A job not written by the program (empty lighting fields, lines interleaved in the table, a
// minimum zone of 0) imports into a project whose job the engine calculates to the same output.
TEST_F(Import, AnImportedJobCalculatesToTheSameOutputAsTheJobItself) {
    for (const std::string& job : {cp1251(engine::generatedJob(1)),
                                  cp1251("ДВЕ ЛИНИИ ВПЕРЕМЕШКУ\n\n"
                                         "7,0,1,0,0,1,1,-5,0,\n"
                                         "1,1,1,1,1,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,3,1,7.5,5.0,\n"
                                         "1,40,0,0,1,0,0,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,\n"
                                         "1,2,120,347,6,0.0,0,0,,0,0,0,0,0,0,0,0,0,0,0,0,\n"
                                         "1,6,80,356,1,0.0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,\n"
                                         "2,3,160,347,8,0.0,2,1,480,0,0,0,0,0,0,0,0,0,0,0,0,\n"
                                         "6,7,240,219,1,0.0,0,0,+720,28,180,0,0,0,0,0,0,0,0,0,0,\n"
                                         "0,0,0,347,3,1.5,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,\n"
                                         "3,4,200,355,4,0.0,0,0,0,0,0,0,0,0,3,1,2,1,1,1,1,\n"
                                         " \n")}) {
        const TImportResult result = import(job);
        ASSERT_TRUE(result.Ok) << utf8(result.Message);
        const std::string exported = JobText(result.Project);
        const std::string fromJob = engineOutput(job);
        // The engine must have reached its seasonal-load results for the job itself, or the
        // comparison below would compare no report at all.
        EXPECT_NE(fromJob.find(cp1251("СЕЗОННЫЕ НАГРУЗКИ,КВА")), std::string::npos) << utf8(fromJob);
        // The report proper: the echo of table 4 follows the table's order, which the import
        // regroups by line.
        auto report = [](const std::string& output) { return utf8(output.substr(output.find(cp1251(" ТАБЛИЦА 4")) + 1)); };
        const std::string fromExport = engineOutput(exported);
        // Only the text from the seasonal-load heading on is compared; the table echo before it
        // differs because the export regroups sections by line.
        EXPECT_EQ(report(fromExport).substr(report(fromExport).find("СЕЗОННЫЕ")),
                  report(fromJob).substr(report(fromJob).find("СЕЗОННЫЕ")));
    }
}

// Two name lines (the second empty) and tables 1 to 3 with every production mark 0; kSection is
// one section 1-2 with six consumers of code 347.
const std::string kHead = cp1251("ТЕСТ\n\n1,0,1,0,0,1,1,0,0,\n1,1,1,1,1,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,3,1,7.5,5.0,\n"
                                 "1,40,0,0,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,\n");
const std::string kSection = "1,2,120,347,6,0.0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,\n";

TEST_F(Import, AMultiJobFileGivesTheJobAskedFor) {
    // Two jobs separated by a blank line and a "*" line; the second job has sections 1-2 and 2-3.
    const std::string two = kHead + kSection + " \n*\n" + kHead + kSection + "2,3,50,0,0,0.0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,\n";
    EXPECT_EQ(JobCountOf(two), 2);
    EXPECT_EQ(JobCountOf(kHead + kSection), 1);
    const TImportResult second = import(two, 2);
    ASSERT_TRUE(second.Ok) << utf8(second.Message);
    EXPECT_EQ(second.Project.Lines.at(0).ParcelCount(), 2);
    EXPECT_EQ(import(two, 1).Project.Lines.at(0).ParcelCount(), 1);
    // The same file written in UTF-8 reads the same.
    const TImportResult utf8Job = import(decode(two, CodePage::Cp1251), 2);
    ASSERT_TRUE(utf8Job.Ok) << utf8(utf8Job.Message);
    EXPECT_EQ(utf8Job.Project.Name, second.Project.Name);
    EXPECT_EQ(utf8(utf8Job.Project.Name), "ТЕСТ");
    // There are only two jobs, so job 3 is refused with the count in the message.
    const TImportResult third = import(two, 3);
    EXPECT_FALSE(third.Ok);
    EXPECT_EQ(utf8(third.Message), "В файле заданий: 2; задания 3 в нём нет.");
}

TEST_F(Import, ValuesWrittenLessPreciselyAndProductionMarksOfMissingLinesAreNoted) {
    std::string job = kHead + "1,2,120,347,6,1.25,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,\n";
    job.replace(job.find("1,40,0,0,1,0,0,0,0"), 18, "1,40,0,0,1,0,0,0,1");
    const TImportResult result = import(job);
    ASSERT_TRUE(result.Ok) << utf8(result.Message);
    ASSERT_EQ(result.Notes.size(), 2u);
    EXPECT_EQ(utf8(result.Notes[0]), "Строка 6 файла задания: нагрузка одного потребителя 1.25 записывается в задание "
                                      "проекта как 1.2 (один знак после точки).");
    EXPECT_EQ(utf8(result.Notes[1]),
              "Строка 5 файла задания: признак производственных потребителей линии 3 не перенесён: в задании 1 линий.");
}

// Without the engine's directory files the engine cannot judge the job: refused, saying so.
TEST_F(Import, WithoutTheEngineFilesTheJobIsRefusedSayingWhy) {
    QTemporaryDir empty;
    ASSERT_TRUE(empty.isValid());
    // The path ends with "/" as ImportJob requires, but the directory is empty, so the engine's
    // reader finds no directory files.
    const TImportResult result = ImportJob(kHead + kSection, 1, empty.path().toStdString() + "/");
    EXPECT_FALSE(result.Ok);
    EXPECT_EQ(utf8(result.Message), "Справочные файлы расчётной программы не читаются.");
}

struct Refused {
    const char* name;
    std::string job;
    // Compared only up to its own length, so a case pins down the start of the message and not the
    // details after it.
    const char* message;  // UTF-8, the start of the message
};

// gtest prints a case by its name instead of dumping the struct's bytes.
void PrintTo(const Refused& c, std::ostream* os) { *os << c.name; }

class ImportRefuses : public Import, public ::testing::WithParamInterface<Refused> {};

TEST_P(ImportRefuses, WithItsMessage) {
    const TImportResult result = import(GetParam().job);
    EXPECT_FALSE(result.Ok);
    EXPECT_EQ(utf8(result.Message).substr(0, std::string(GetParam().message).size()), GetParam().message)
        << utf8(result.Message);
}

std::string withTable1(const char* line) {
    std::string job = kHead + kSection;
    // All nine table 1 values are two characters each, 18 in all, so the whole table 1 line is
    // replaced.
    job.replace(job.find("1,0,1,0,0,1,1,0,0,"), 18, line);
    return job;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ImportRefuses,
    ::testing::Values(
        Refused{"bad value with the engine's text",
                kHead + "1,2,50,219,1,0.0,0,0,0,28,28,0,0,0,0,0,0,0,0,0,0,\n",
                "Задание не принято расчётной программой:\nОШИБКА В ГРАФЕ 11 СТРОКИ   1 ТАБЛИЦЫ 4\n"
                "Строка: 1,2,50,219,1,0.0,0,0,0,28,28,"},
        Refused{"incomplete job", cp1251("ТЕСТ\n\n1,0,1,0,0,1,1,0,0,\n"),
                "Задание не принято расчётной программой:\nНАБОР ИСХОДНЫХ ДАННЫХ В ЗАДАНИИ  1 НЕПОЛНЫЙ"},
        Refused{"no section", kHead + " \n",
                "Задание не принято расчётной программой:\nЗАДАНИЕ  1 СНЯТО ПО НЕДОСТАТКУ ДАННЫХ"},
        Refused{"cost region", [] {
                    std::string job = kHead + kSection;
                    // In table 2 ",3,1,7.5" is the maximum profile count 3, then cost region 1,
                    // then the first loss; only the region becomes 2.
                    job.replace(job.find(",3,1,7.5"), 8, ",3,2,7.5");
                    return job;
                }(),
                "Строка 4 файла задания: район стоимости строительства 2"},
        Refused{"transformer of the other standard", withTable1("1,1,1,+100,0,1,1,0,0,"),
                "Строка 3 файла задания: трансформатор по ГОСТ 401-41"},
        Refused{"odd section code", kHead + "1,2,120,347,6,0.0,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,\n",
                "Строка 6 файла задания: код участка 1"},
        Refused{"third consumer group",
                kHead + kSection + "0,0,0,347,3,0.0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,\n" +
                    "0,0,0,356,1,0.0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,\n",
                "Строка 8 файла задания: третья группа потребителей на участке 1-2"},
        Refused{"colliding end node", kHead + kSection + "1,2,60,0,0,0.0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,\n",
                "Строка 7 файла задания: узел 2 уже конец участка в строке 6"},
        Refused{"section fed from nowhere", kHead + kSection + "8,9,60,0,0,0.0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,\n",
                "Строка 7 файла задания: участок 8-9 не питается от шин ТП"},
        Refused{"neutral of another mark", kHead + "1,2,120,347,6,0.0,0,0,0,0,0,0,0,0,3,1,2,7,1,0,0,\n",
                "Строка 6 файла задания: марка нулевого провода (7) отличается от марки фазного (1)"},
        Refused{"lamp wire without phase wire", kHead + "1,2,120,347,6,0.0,0,0,0,0,0,0,0,0,0,0,0,0,0,1,1,\n",
                "Строка 6 файла задания: сечение фонарного провода задано без фазного"}));

}  // namespace
}  // namespace q04::editor
