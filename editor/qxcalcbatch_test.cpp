#include "editor/qxcalcbatch.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include "common/codepage.h"
#include "editor/qxcalccli.h"
#include "testing/test_support.h"

namespace q04::editor {
namespace {

std::string readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string("<missing>");
}

class CalcBatch : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
    QString file(const QString& name) const { return dir_.filePath(name); }

    // A project written from the sample with a few values of its own.
    QString variant(const QString& name, int midTemp, const std::string& title, int lines = -1) {
        TQuorv04_Project p;
        EXPECT_TRUE(p.LoadFromFile(QString::fromStdString(engine::testing::sourceDir() + "/examples/village.q04")));
        p.MidTemp = midTemp;
        p.Name = cp1251(title);
        if (lines == 0) p.Lines.clear();
        EXPECT_TRUE(p.SaveToFile(file(name)));
        return file(name);
    }
    // The calculation as one call of several projects, each written to its .out and .json.
    int calculate(const QStringList& projects, const QString& tag, const TBatchSettings& settings) {
        std::vector<TCliProject> args;
        for (const QString& p : projects) {
            TCliProject a;
            a.Project = p;
            a.Out = p + "." + tag + ".out";
            a.Json = p + "." + tag + ".json";
            args.push_back(a);
        }
        return RunCalculations(args, nullptr, settings);
    }
    // A stand-in engine: the carried one, which then fails for a file holding a project named
    // FAILME; every start is counted in runs.log.
    std::string failingEngine() {
        const QString path = file("engine.sh");
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("#!/bin/sh\necho run >> '") + QFile::encodeName(file("runs.log")) +
                "'\n./netcalc04 || exit $?\n! grep -q FAILME untitled1.txt || exit 7\n");
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return QFile::encodeName(path).toStdString();
    }

    QTemporaryDir dir_;
};

// Outputs of projects calculated together are byte for byte those of the projects calculated
// alone: several files, two engines at once, the last file shorter.
TEST_F(CalcBatch, SeveralProjectsGiveWhatEachGivesAlone) {
    QStringList projects;
    for (int i = 0; i < 7; ++i)
        projects << variant(QStringLiteral("p%1.q04").arg(i), -20 + 5 * i, "Поселок " + std::to_string(i));
    projects << QString::fromStdString(engine::testing::sourceDir() + "/examples/village-70.q04");
    ASSERT_EQ(calculate(projects, "batch", {2, 3, failingEngine()}), cli::kDone);
    EXPECT_EQ(readAll(file("runs.log")), "run\nrun\nrun\n");  // three files, no project again alone
    for (const QString& p : projects) ASSERT_EQ(calculate({p}, "alone", {}), cli::kDone);
    for (const QString& p : projects) {
        const std::string alone = readAll(p + ".alone.out");
        EXPECT_NE(alone.find("Итог: отчёт получен"), std::string::npos) << p.toStdString();
        EXPECT_EQ(readAll(p + ".batch.out"), alone) << p.toStdString();
        EXPECT_EQ(readAll(p + ".batch.json"), readAll(p + ".alone.json")) << p.toStdString();
    }
}

// A project that cannot be read, one that fails a check and one whose engine run fails never
// disturb the others: the good ones give what they give alone, each project its own status,
// and a failed run's projects are calculated again one by one.
TEST_F(CalcBatch, RefusedAndFailingProjectsLeaveTheOthersAlone) {
    const QString a = variant("a.q04", -10, "Поселок А"), b = variant("b.q04", -15, "Поселок Б"),
                  c = variant("c.q04", -5, "Поселок В");
    const QString failing = variant("f.q04", -10, "FAILME"), empty = variant("e.q04", -10, "Пусто", 0);
    const QString missing = file("missing.q04");
    TBatchSettings settings{2, 16, failingEngine()};
    EXPECT_EQ(calculate({a, missing, empty, failing, b, c}, "batch", settings), cli::kEngineFailed);
    // Runs: a alone in its file (the next two are refused before any run), then f, b, c in
    // one file, which fails, then f, b and c one by one.
    EXPECT_EQ(readAll(file("runs.log")), "run\nrun\nrun\nrun\nrun\n");
    EXPECT_FALSE(QFile::exists(missing + ".batch.out"));
    EXPECT_FALSE(QFile::exists(empty + ".batch.out"));
    EXPECT_NE(readAll(failing + ".batch.out").find("Итог: расчёт не завершён"), std::string::npos);
    EXPECT_FALSE(QFile::exists(failing + ".batch.json"));
    for (const QString& p : {a, b, c}) {
        ASSERT_EQ(calculate({p}, "alone", {}), cli::kDone);
        EXPECT_EQ(readAll(p + ".batch.out"), readAll(p + ".alone.out")) << p.toStdString();
        EXPECT_EQ(readAll(p + ".batch.json"), readAll(p + ".alone.json")) << p.toStdString();
    }
}

// An output that does not come apart into the jobs of its file is refused as a whole.
TEST(CalcBatchOutput, OnlyAnOutputOfExactlyItsJobsComesApart) {
    const std::string dialogue =
        cp1251("$УКАЖИТЕ НОМЕРА ЗАДАНИЙ: \r\n       1       2       0       0       0       0       0       0       0       0"
               "       0       0       0       0       0       0\r\n");
    const std::string tail = cp1251("$НЕСООТ-ВИЯ ИХ ПАРАМЕТРОВ РАСЧЕТНЫМ ПАР-РАМ СЕТИ ? [Y/N D:N] \r\n Y\r\n");
    const std::string job = cp1251("имя\r\n       3           2\r\n КОНЕЦ ЗАДАНИЯ\r\n");
    const std::string two = dialogue + dialogue + tail + job + job;
    const auto parts = SplitBatchOutput(two, 2);
    ASSERT_TRUE(parts);
    EXPECT_NE((*parts)[1].find("       1           1\r\n"), std::string::npos);
    EXPECT_NE((*parts)[1].find("       1       0       0"), std::string::npos);
    EXPECT_FALSE(SplitBatchOutput(two, 3));                                  // a job missing
    EXPECT_FALSE(SplitBatchOutput(two + cp1251("ЗАДАНИЕ  3 НЕПОЛНЫЙ\r\n"), 2));  // the run stopped after them
    EXPECT_FALSE(SplitBatchOutput(dialogue + tail + job + job, 2));           // a job list not echoed
}

}  // namespace
}  // namespace q04::editor
