#include "refdata/qxcablesdata.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "common/codepage.h"
#include "common/textfile.h"

namespace q04::refdata {
namespace {

class CableFile : public ::testing::Test {
protected:
    std::string path(const std::string& name = "base_cable.dat") const { return dir.path().toStdString() + "/" + name; }
    QTemporaryDir dir;
};

TEST_F(CableFile, SaveAndLoadRoundTrip) {
    TCableList list;
    list.Add({cp1251("АБПИ"), 0, 0});
    list.Add({cp1251("ААБл 4х95 "), 1, 0});  // the blank before ";" is part of the mark
    list.Add({cp1251("АБПИ"), 1, 1});          // a duplicate mark is kept
    list.Add({"", 0, 1});                     // so is an empty one
    QString error;
    ASSERT_TRUE(list.Save(path(), &error)) << error.toStdString();
    EXPECT_EQ(readFileBytes(path()), cp1251("АБПИ;0;0\r\nААБл 4х95 ;1;0\r\nАБПИ;1;1\r\n;0;1\r\n"));

    TCableList back;
    ASSERT_TRUE(back.Load(path()));
    EXPECT_EQ(back.FileName(), path());
    EXPECT_TRUE(std::equal(back.begin(), back.end(), list.begin(), list.end()));

    // The first of two equal marks is found; an unknown mark has type code 0.
    EXPECT_EQ(back.IndexOfMark(cp1251("АБПИ")), 0);
    EXPECT_EQ(back.TypeCodeOf(cp1251("АБПИ")), 8);
    EXPECT_EQ(back.TypeCodeOf(cp1251("ААБл 4х95 ")), 9);
    EXPECT_EQ(back.IndexOfMark(cp1251("абпи")), -1);  // case matters
    EXPECT_EQ(back.TypeCodeOf("XYZ"), 0);

    // An emptied directory is written as an empty file, so deleted cables do not come back.
    back.Clear();
    ASSERT_TRUE(back.Save(path(), &error)) << error.toStdString();
    ASSERT_TRUE(list.Load(path()));
    EXPECT_EQ(list.Count(), 0);
}

TEST(Cable, TypeCodeByMaterialAndInsulation) {
    struct Case {
        std::int16_t material, insulation;
        int typeCode;
    } cases[] = {{0, 0, 8}, {1, 0, 9}, {0, 1, 10}, {1, 1, 11}};
    for (const auto& c : cases) EXPECT_EQ((TCable{"X", c.material, c.insulation}.TypeCode()), c.typeCode);
}

TEST_F(CableFile, DamagedLinesAreSkipped) {
    const std::string text = cp1251(
        "  АСБ ;1;1  \r\n"   // outer blanks go, the inner one stays
        "\r\n"               // empty line
        "АБ;1\r\n"           // two fields
        "АВ;2;0\r\n"         // material out of range
        "АГ;0;-1\r\n"        // insulation out of range
        "АД;x;1z;extra\r\n"  // fields that do not start with a number give 0; a fourth is ignored
        "АЕ;1;0");           // the last line needs no line end
    ASSERT_TRUE(writeFileBytes(path(), text));
    TCableList list;
    list.Add({"stale", 0, 0});
    ASSERT_TRUE(list.Load(path()));
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.At(0), (TCable{cp1251("АСБ "), 1, 1}));
    EXPECT_EQ(list.At(1), (TCable{cp1251("АД"), 0, 1}));
    EXPECT_EQ(list.At(2), (TCable{cp1251("АЕ"), 1, 0}));
}

TEST_F(CableFile, MissingFileAndUnwritablePath) {
    TCableList list;
    list.Add({"kept", 1, 1});
    EXPECT_FALSE(list.Load(path()));
    EXPECT_EQ(list.FileName(), path());
    EXPECT_EQ(list.Count(), 1);

    QString error;
    EXPECT_FALSE(list.Save(path("no-such-dir/base_cable.dat"), &error));
    EXPECT_FALSE(error.isEmpty());
}

// The shipped directory beside the program is read until the user has a copy of his own; the
// directory is always written to the user's data directory, which is created when missing.
TEST_F(CableFile, UserCopyIsReadFirstAndWritten) {
    QCoreApplication::setApplicationName(QStringLiteral("Quorvex04"));
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.path() + QStringLiteral("/data")));
    const std::string exeDir = path("exe/");
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(exeDir)));
    ASSERT_TRUE(writeFileBytes(CableFilePath(exeDir), "shipped;0;0\r\n"));

    const std::string user = UserCableFilePath();
    EXPECT_TRUE(user.starts_with(path("data/"))) << user;
    EXPECT_EQ(CableFileToRead(exeDir), CableFilePath(exeDir));

    TCableList list;
    ASSERT_TRUE(list.Load(CableFileToRead(exeDir)));
    list.Add({"own", 1, 1});
    QString error;
    ASSERT_TRUE(SaveToUserFile(list, &error)) << error.toStdString();
    EXPECT_EQ(readFileBytes(user), "shipped;0;0\r\nown;1;1\r\n");
    EXPECT_EQ(readFileBytes(CableFilePath(exeDir)), "shipped;0;0\r\n");  // the program's copy is untouched
    EXPECT_EQ(CableFileToRead(exeDir), user);
    qunsetenv("XDG_DATA_HOME");
}

// Neither the user's copy nor one beside the program: the directory the program carries, which
// reads back from the user's copy unchanged once written there.
TEST_F(CableFile, DefaultDirectoryWhenThereIsNoFile) {
    QCoreApplication::setApplicationName(QStringLiteral("Quorvex04"));
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.path() + QStringLiteral("/data")));
    const std::string exeDir = path("exe/");
    EXPECT_EQ(CableFileToRead(exeDir), DefaultCableFilePath());
    TCableList list;
    ASSERT_TRUE(list.Load(CableFileToRead(exeDir)));
    ASSERT_EQ(list.Count(), 16);
    EXPECT_EQ(list.At(0).Mark, cp1251("ААБл-1 (4 жилы)"));
    EXPECT_EQ(list.TypeCodeOf(cp1251("ПвБбШп-1 (3+1 жилы)")), 11);

    QString error;
    ASSERT_TRUE(SaveToUserFile(list, &error)) << error.toStdString();
    QFile shipped(QString::fromStdString(DefaultCableFilePath()));
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
    EXPECT_EQ(readFileBytes(UserCableFilePath()), shipped.readAll().toStdString());  // byte for byte
    EXPECT_EQ(CableFileToRead(exeDir), UserCableFilePath());
    qunsetenv("XDG_DATA_HOME");
}

TEST(Cable, StorableMarks) {
    EXPECT_TRUE(IsStorableMark(cp1251("АБПИ 3х120")));
    EXPECT_TRUE(IsStorableMark(cp1251("АБПИ ")));
    EXPECT_FALSE(IsStorableMark("A;B"));
    EXPECT_FALSE(IsStorableMark(" A"));
    EXPECT_FALSE(IsStorableMark("A\tB"));
}

TEST(Cable, DeleteAtOutsideTheListDoesNothing) {
    TCableList list;
    list.Add({"A", 0, 0});
    list.Add({"B", 0, 0});
    list.DeleteAt(2);
    list.DeleteAt(-1);
    ASSERT_EQ(list.Count(), 2);
    list.DeleteAt(0);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.At(0).Mark, "B");
}

}  // namespace
}  // namespace q04::refdata
