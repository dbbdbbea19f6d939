/*
 * Tests for the registry and the files the program carries. ScratchTempDir points TMPDIR at a
 * scratch folder, so each TMainReg makes its private work directory there. The tests check that
 * this directory is owner-only, that every path is built from it without a doubled separator, and
 * that the directory goes when the registry is destroyed. Other tests cover the zone and scheme
 * lookups, the mapping from resource numbers to carried files, byte-for-byte extraction against
 * the build's shipped sources, overwriting and link replacement, failure reporting and repeated
 * removal. The last test checks that the written engine runs a sample job.
 */
#include "refdata/qxreg.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <optional>

#include "common/codepage.h"
#include "common/textfile.h"

namespace q04::refdata {
namespace {

// The files this build embedded: the shipped set and the engine program.
std::string shippedDir() { return std::string(Q04_DEFAULT_SHIPPED_DIR) + "/"; }
std::string netcalcPath() { return Q04_EMBEDDED_NETCALC; }  // stripped, as carried
std::string sourceDir() { return std::string(Q04_DEFAULT_SOURCE_DIR) + "/"; }

// Points the system temporary directory (TMPDIR) at a fresh scratch folder, written as
// given plus `suffix`, for the life of the object.
class ScratchTempDir {
public:
    // dir_ is declared first, so it is built before the body runs: it lands in the old temporary
    // directory, and only then is TMPDIR changed. hadOld_ lets the destructor unset TMPDIR rather
    // than leave it set to an empty value. A suffix such as "/no-such-dir" points TMPDIR at a
    // folder that does not exist.
    explicit ScratchTempDir(const std::string& suffix = "")
        : old_(qgetenv("TMPDIR")), hadOld_(qEnvironmentVariableIsSet("TMPDIR")) {
        EXPECT_TRUE(dir_.isValid());
        qputenv("TMPDIR", QFile::encodeName(dir_.path()) + QByteArray::fromStdString(suffix));
    }
    ~ScratchTempDir() {
        if (hadOld_) qputenv("TMPDIR", old_);
        else qunsetenv("TMPDIR");
    }
    // The path is encoded like the registry's own paths, so starts_with comparisons match byte for
    // byte. The suffix is not included.
    std::string path() const { return QFile::encodeName(dir_.path()).toStdString() + "/"; }

private:
    QTemporaryDir dir_;
    QByteArray old_;
    bool hadOld_;
};

// With the "/" parameter, TMPDIR already ends in a separator, so a plain join would give "//".
bool hasDoubledSeparator(const std::string& path) { return path.find("//") != std::string::npos; }

// The engine entry (Executable) is compared with the build's engine file; every other file is
// compared with the shipped file of the same written name. resId must be one the program carries.
std::string shippedSource(std::int32_t resId) {
    const TEmbeddedFile* file = FindEmbeddedFile(resId);
    return file->Executable ? netcalcPath() : shippedDir() + file->WrittenName;
}

// The temporary directory may be reported with or without a final separator.
class MainRegPaths : public ::testing::TestWithParam<const char*> {};

TEST_P(MainRegPaths, EveryPathIsItsDirectoryFollowedByTheName) {
    // For the "/" case TMPDIR ends in a separator, yet the work directory must still be tmp.path()
    // + "Quorvex04-…" with a single "/".
    ScratchTempDir tmp(GetParam());
    std::string work;
    {
        // The inner block ends the registry's life, so the removal of its work directory can be
        // checked after it.
        const TMainReg reg;
        work = reg.WorkDir();
        // A private directory of its own inside the temporary directory, for the owner only.
        ASSERT_TRUE(work.starts_with(tmp.path() + "Quorvex04-")) << work;
        ASSERT_TRUE(work.ends_with('/'));
        EXPECT_FALSE(hasDoubledSeparator(work));
        const QFileInfo info(QString::fromStdString(work));
        EXPECT_TRUE(info.isDir());
        // No group or other permission bit may be set; the owner bits are not checked.
        EXPECT_EQ(info.permissions() & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                        QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther),
                  QFileDevice::Permissions());
        EXPECT_EQ(reg.JobPath(), work + "untitled1.txt");
        EXPECT_EQ(reg.OutputPath(), work + "outputg.DAT");
        EXPECT_EQ(reg.EnginePath(), work + kEngineFileName);
        // Each item's path is the work directory plus the carried file's written name, not its
        // resource number.
        for (const TFileResList* list : {&reg.CatalogueFiles(), &reg.EngineFiles()}) {
            for (const auto& item : *list) {
                EXPECT_EQ(item.Path, work + FindEmbeddedFile(item.ResId)->WrittenName) << item.ResId;
            }
        }
    }
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(work)));  // removed with the registry
    // A second registry, made after the first is gone, checks the paths that depend on the
    // program's location rather than on TMPDIR.
    const TMainReg reg;

    ASSERT_TRUE(reg.ExeDir().ends_with('/'));
    EXPECT_EQ(reg.FormsDir(), reg.ExeDir() + "Forms/");
    // /proc/self/exe resolves to the running test binary, so ExeDir must hold a file with that
    // binary's name.
    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(reg.ExeDir()) + QFileInfo(self).fileName()));
    for (const auto& path : {reg.ExeDir(), reg.FormsDir(), reg.JobPath(), reg.OutputPath()}) {
        EXPECT_FALSE(hasDoubledSeparator(path)) << path;
    }
}

// An empty parameter's first character is the terminating zero, so it is named "Bare".
INSTANTIATE_TEST_SUITE_P(TempDirForms, MainRegPaths, ::testing::Values("", "/"),
                         [](const auto& info) { return info.param[0] ? "TrailingSeparator" : "Bare"; });

// A temporary directory that does not exist (or is no directory): the system's own is used,
// never the current directory.
TEST(MainRegWorkDir, MissingTemporaryDirectoryFallsBackToTheSystemOne) {
    // Both a missing folder and a missing nested path ending in "/" must fall back to /tmp, and
    // the registry must not create the missing folder itself.
    for (const char* suffix : {"/no-such-dir", "/no-such-dir/deeper/"}) {
        ScratchTempDir tmp(suffix);
        const TMainReg reg;
        EXPECT_TRUE(reg.WorkDir().starts_with("/tmp/Quorvex04-")) << reg.WorkDir();
        EXPECT_TRUE(QFileInfo(QString::fromStdString(reg.WorkDir())).isDir());
        EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(tmp.path()) + "no-such-dir"));
    }
}

// There are five zones numbered 1..5 and eleven schemes numbered 1..11, so an absent number gives
// 5 or 11. -65535 has the same low 16 bits as 1 yet is not found, which shows the stored Number is
// widened rather than the argument narrowed.
TEST(NameLists, IndexOfNumberGivesCountWhenAbsent) {
    const TMainReg reg;
    struct Case {
        const TFNameList* list;
        std::int32_t number;
        int position;
    } cases[] = {
        {&reg.Zones(), 0, 5},        {&reg.Zones(), 6, 5},         {&reg.Zones(), 1, 0},
        {&reg.Zones(), 5, 4},        {&reg.Schemes(), 11, 10},     {&reg.Schemes(), 12, 11},
        {&reg.Schemes(), 65537, 11},  // 65537 is not 1: the argument is never cut to 16 bits
        {&reg.Zones(), -65535, 5},
    };
    for (const auto& c : cases) EXPECT_EQ(c.list->IndexOfNumber(c.number), c.position) << "number " << c.number;
}

// Positions count from 0, so At(4) is scheme 5. For captions that hold a line feed, the expected
// text has a space in its place.
TEST(NameLists, DisplayTextJoinsTheCaptionLines) {
    const TMainReg reg;
    const auto& schemes = reg.Schemes();
    EXPECT_EQ(schemes.At(0).DisplayText(), cp1251("1 - КТП 25 - 1000 кВА с ВА57-35, ВА52-37, ВА52-39, ВА55-41"));
    EXPECT_EQ(schemes.At(4).DisplayText(), cp1251("5 - КТП 25 - 630 кВА с ВА04-36"));
    EXPECT_EQ(schemes.At(6).DisplayText(), cp1251("7 - КТП 25 - 63 кВА с АП50Б"));
    EXPECT_EQ(schemes.At(8).DisplayText(), cp1251("9 - КТП 25 - 1000 кВА Защита RBK c ППН"));
    EXPECT_EQ(reg.Zones().At(2).DisplayText(), cp1251("3 - ЗОНА 3. ОЭС КАЗАХСТАНА"));

    // The Cyrillic "с" (0xF1) is in every scheme caption but that of scheme 9, whose "c" is
    // Latin; only schemes 5 and 7 have one line.
    for (const auto& scheme : schemes) {
        const bool cyrillicS = scheme.Caption.find('\xF1') != std::string::npos;
        EXPECT_EQ(cyrillicS, scheme.Number != 9) << "scheme " << scheme.Number;
        const auto lineFeeds = std::count(scheme.Caption.begin(), scheme.Caption.end(), '\n');
        EXPECT_EQ(lineFeeds, scheme.Number == 5 || scheme.Number == 7 ? 0 : 1) << "scheme " << scheme.Number;
        // The file name is "Z" plus the number padded to two digits: scheme 9 gives "Z09.DAT" and
        // scheme 11 gives "Z11.DAT".
        EXPECT_EQ(scheme.FileName, (scheme.Number < 10 ? "Z0" : "Z") + std::to_string(scheme.Number) + ".DAT");
    }
    EXPECT_NE(schemes.At(8).Caption.find(" c \xCF\xCF\xCD"), std::string::npos);
}

// 2015 is a gap in the numbering and is neither listed nor embedded. The engine list holds 23
// numbers in ascending order, ending with the engine itself (2039); the catalogue list holds only
// 2040.
TEST(EmbeddedFiles, NumbersMapToTheirFiles) {
    const std::pair<std::int32_t, std::string> cases[] = {
        {2001, "EI1.DAT"}, {2005, "EI5.DAT"},    {2006, "FORMAT.DAT"}, {2017, "SPR5.DAT"},
        {2018, "SPRAV1.DAT"}, {2023, "Z01.DAT"}, {2033, "Z11.DAT"},    {2034, "HAP.DAT"},
        {2036, "inputg.DAT"}, {2038, "WORK.FIL"}, {2039, "netcalc04"}, {2040, "ElDemand.dat"},
    };
    for (const auto& [id, name] : cases) {
        const TEmbeddedFile* file = FindEmbeddedFile(id);
        ASSERT_NE(file, nullptr) << id;
        EXPECT_EQ(file->WrittenName, name) << id;
        EXPECT_EQ(file->Executable, id == 2039) << id;
    }
    EXPECT_EQ(FindEmbeddedFile(2015), nullptr);
    EXPECT_FALSE(EmbeddedBytes(2015).has_value());

    const TMainReg reg;
    std::vector<std::int32_t> engineIds;
    for (const auto& item : reg.EngineFiles()) engineIds.push_back(item.ResId);
    EXPECT_EQ(engineIds, (std::vector<std::int32_t>{2001, 2002, 2003, 2004, 2005, 2006, 2017, 2018, 2023, 2024, 2025, 2026,
                                                    2027, 2028, 2029, 2030, 2031, 2032, 2033, 2034, 2036, 2038, 2039}));
    ASSERT_EQ(reg.CatalogueFiles().Count(), 1);
    EXPECT_EQ(reg.CatalogueFiles().At(0).ResId, 2040);
}

// Both lists written into a scratch temporary directory.
class Extracted : public ::testing::Test {
protected:
    // The catalogue is written first. An ASSERT failure here ends the test before its body runs.
    void SetUp() override {
        QString error;
        ASSERT_TRUE(reg.CatalogueFiles().ExtractAll(&error)) << error.toStdString();
        ASSERT_TRUE(reg.EngineFiles().ExtractAll(&error)) << error.toStdString();
    }
    static std::optional<std::string> bytesAt(const std::string& path) { return readFileBytes(path); }

    // tmp is declared before reg, so TMPDIR is changed before the registry makes its work
    // directory. On destruction the registry removes that directory before TMPDIR is restored.
    ScratchTempDir tmp;
    TMainReg reg;
};

TEST_F(Extracted, EveryFileIsByteIdenticalToItsSource) {
    for (const TFileResList* list : {&reg.CatalogueFiles(), &reg.EngineFiles()}) {
        for (const auto& item : *list) {
            const auto source = bytesAt(shippedSource(item.ResId));
            ASSERT_TRUE(source.has_value()) << shippedSource(item.ResId);
            EXPECT_EQ(bytesAt(item.Path), source) << item.Path;
            // Only the engine, 2039, may carry the executable permission.
            EXPECT_EQ(QFileInfo(QFile::decodeName(item.Path.c_str())).isExecutable(), item.ResId == 2039) << item.Path;
        }
    }
}

TEST_F(Extracted, OverwritesLongerFilesAndReplacesLinks) {
    const TResourceItem format{2006, reg.WorkDir() + "FORMAT.DAT"};
    // A file this long would leave a tail behind if Extract only overwrote in place, and that tail
    // would show up as a byte difference.
    ASSERT_TRUE(writeFileBytes(format.Path, std::string(100000, 'x')));

    // A link planted at the path is replaced; the file it points to stays as it was.
    const TResourceItem answers{2036, reg.WorkDir() + "inputg.DAT"};
    const std::string victim = tmp.path() + "victim.txt";
    ASSERT_TRUE(writeFileBytes(victim, "keep"));
    // QFile::link does not overwrite, so the extracted inputg.DAT is removed first to make room
    // for the link.
    QFile::remove(QString::fromStdString(answers.Path));
    ASSERT_TRUE(QFile::link(QString::fromStdString(victim), QString::fromStdString(answers.Path)));

    for (const auto& item : {format, answers}) {
        QString error;
        ASSERT_TRUE(item.Extract(&error)) << error.toStdString();
        EXPECT_EQ(bytesAt(item.Path), bytesAt(shippedSource(item.ResId))) << item.Path;
    }
    EXPECT_FALSE(QFileInfo(QString::fromStdString(answers.Path)).isSymLink());
    EXPECT_EQ(bytesAt(victim), "keep");
}

TEST_F(Extracted, FailuresAreReportedAndStopTheSequence) {
    TFileResList list;
    // The unavailable 2015 item stops the sequence: the first file exists, the third is never
    // written, and the message names the number.
    list.Add(2006, tmp.path() + "first.dat");
    list.Add(2015, tmp.path() + "missing.dat");  // not carried
    list.Add(2036, tmp.path() + "third.dat");
    QString error;
    EXPECT_FALSE(list.ExtractAll(&error));
    EXPECT_TRUE(error.contains(QStringLiteral("2015"))) << error.toStdString();
    EXPECT_TRUE(bytesAt(list.At(0).Path).has_value());
    EXPECT_FALSE(bytesAt(list.At(2).Path).has_value());

    error.clear();
    // A missing parent directory is not created, and the message names the path.
    const TResourceItem nowhere{2006, tmp.path() + "no-such-dir/FORMAT.DAT"};
    EXPECT_FALSE(nowhere.Extract(&error));
    EXPECT_TRUE(error.contains(QStringLiteral("no-such-dir"))) << error.toStdString();
}

TEST_F(Extracted, RemoveAllTwiceIsHarmless) {
    reg.EngineFiles().RemoveAll();
    reg.EngineFiles().RemoveAll();
    for (const auto& item : reg.EngineFiles()) EXPECT_FALSE(bytesAt(item.Path).has_value()) << item.Path;
    // Removing the engine files leaves the catalogue list's file in place.
    EXPECT_TRUE(bytesAt(reg.CatalogueFiles().At(0).Path).has_value());
}

// Writes the sample job to JobPath and runs the engine without arguments, with WorkDir as its
// working directory. Success is a normal exit with code 0 and an output file holding the
// end-of-job line.
TEST_F(Extracted, TheWrittenEngineRunsAJob) {
    ASSERT_TRUE(writeFileBytes(reg.JobPath(), *readFileBytes(sourceDir() + "resources/samples/village.txt")));
    QProcess engine;
    engine.setWorkingDirectory(QString::fromStdString(reg.WorkDir()));
    engine.start(QString::fromStdString(reg.EnginePath()), {});
    ASSERT_TRUE(engine.waitForStarted(10000)) << engine.errorString().toStdString();
    ASSERT_TRUE(engine.waitForFinished(60000));
    EXPECT_EQ(engine.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(engine.exitCode(), 0) << engine.readAllStandardError().toStdString();
    const auto output = bytesAt(reg.OutputPath());
    ASSERT_TRUE(output.has_value());
    EXPECT_NE(output->find(cp1251(" КОНЕЦ ЗАДАНИЯ")), std::string::npos);
}

}  // namespace
}  // namespace q04::refdata
