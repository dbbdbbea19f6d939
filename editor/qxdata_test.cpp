/*
 * Tests the project document: its new-document and reset values, line and section editing, the
 * rows of the sections grid, deep comparison, and the INI file form in both directions.
 * sampleProject builds a document in which every stored field differs from its default, so a round
 * trip or an Equals check that drops or ignores a field fails. crlfLines builds expected file text
 * in Windows-1251 with CR LF line ends. File tests write bytes into a temporary directory and go
 * through LoadFromFile and SaveToFile; the others use ToIniText and FromIniText directly. Reading
 * tests check that damaged text takes the read defaults, stays within a project's bounds, and that
 * a refused file leaves the document unchanged.
 */
#include "editor/qxdata.h"

#include <gtest/gtest.h>

#include <limits>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <random>

#include "common/codepage.h"
#include "refdata/qxwiresdata.h"
#include "testing/test_support.h"

namespace q04::editor {
namespace {

// A document in which every stored field differs from its default.
TQuorv04_Project sampleProject() {
    TQuorv04_Project p;
    p.Name = cp1251("Заря-2");
    p.Zone = 4;
    p.NumbTP = 17;
    p.FixPower = 630;
    p.WireSplice = 2;
    p.TypeLoading = 12;
    p.MidTemp = -15;
    p.NegProfitF = 2.3f;
    p.NegProfitL = 0.35f;
    p.MaxNumbProfile = 3;
    p.bPhase = 1;
    // Record i takes the mark at position i of WireMarks, the cross-section of position i, code i
    // + 1, and Allowed alternating from true, so neighbouring records differ in every field.
    for (int i = 0; i < kWireMarkRecords; ++i)
        p.WMark[i] = {refdata::WireMarks().At(i).Mark, refdata::SectionOf(i), i + 1, i % 2 == 0};
    // A mark with blanks inside checks that the mark is read back as the whole rest of the text.
    p.WMark[7].MarkName = cp1251("ААБл 4 х 50");
    p.TransNumb = 2;
    p.bNewBuild = false;
    p.TypeZach = 7;
    p.ZachMask = {0x12, 0, 0, 0, 0, 0, 0, 0, 0x5a, 0x00, 0, 0, 0, 0, 0, 0xee};
    p.bIncSection = p.bReplDevice = p.bSelStandard = true;
    p.Span = 40;
    p.MinZone = 500;

    TParcelList& line = p.AddLine();
    line.Numb = 3;
    // CurrentRow is run-time only: a loaded copy has 0 here, and Equals does not look at it.
    line.CurrentRow = 2;
    TParcel& a = line.AddParcel();
    // Replaces the default section that AddParcel appended, with Beg 0.
    a = TParcel(0);
    a.End = 1;
    a.Length = 120;
    a.bPassage = a.bCable = a.bChangeWires = a.bChangeMarks = a.bSection = a.bExistentWires = true;
    a.bIncLamp = false;
    a.LighDemand = 400;
    a.Montage = 2;
    a.PhaseNumb = 3;
    a.Ucount = 2;
    a.Users[0] = {101, 12, true, 2.3f, true, 40, 280, 65, 70, 90};
    // A tiny real in the second group, which is in use because Ucount is 2, must survive the text
    // form exactly.
    a.Users[1] = {305, 1, false, 1e-6f, false, 0, 0, 0, 0, 0};
    // The phase wire is a cable name with type code 10, the neutral has an empty mark, and the
    // lamp wire has cross-section 0, meaning not given.
    a.Wires = {TProfileWires{cp1251("АСПЭ 4х95"), 95, 10, false}, TProfileWires{"", 50, 1, false},
               TProfileWires{cp1251("А"), 0, 3, false}};
    TParcel& b = line.AddParcel();
    b.Beg = 1;
    b.End = 2;
    b.Users[1].numb = 9;  // unused group (Ucount 1), still stored and compared
    p.AddLine().Numb = -7;  // a line without sections
    return p;
}

// Each UTF-8 line is converted to Windows-1251 and ended with CR LF, the form ToIniText writes.
std::string crlfLines(std::initializer_list<const char*> utf8Lines) {
    std::string out;
    for (const char* l : utf8Lines) out += cp1251(l) + "\r\n";
    return out;
}

TEST(Project, NewDocumentAndDefaultSection) {
    const TQuorv04_Project p;
    EXPECT_TRUE(p.Lines.empty());
    EXPECT_EQ(p.Zone, 1);
    EXPECT_EQ(p.TypeLoading, 1);
    EXPECT_EQ(p.NegProfitF, 1.0f);
    EXPECT_TRUE(p.bNewBuild);
    EXPECT_EQ(p.TransNumb, 0);
    EXPECT_EQ(p.TypeZach, 1);
    EXPECT_EQ(p.Span, 45);
    EXPECT_EQ(p.MinZone, 1000);
    // Every WMark record is the default record: an empty mark, 16 mm2, code 1, not allowed.
    for (const auto& w : p.WMark) EXPECT_EQ(w, (TProfileWires{"", 16, 1, false}));
    // The default bytes 8 and 9 are 0xff, so all 16 line bits are set.
    for (int n = 1; n <= kMaskLines; ++n) EXPECT_TRUE(p.IsLineMaskSet(n)) << n;

    const TParcel s;
    EXPECT_EQ(s.Length, 45);
    EXPECT_EQ(s.PhaseNumb, 1);
    EXPECT_EQ(s.Ucount, 1);
    EXPECT_TRUE(s.bIncLamp);
    for (const auto& w : s.Wires) EXPECT_EQ(w, (TProfileWires{"", 16, 1, false}));
    EXPECT_EQ(TParcel(5).Beg, 5);
}

TEST(Project, ResetsTouchOnlyTheirOwnFields) {
    const TQuorv04_Project sample = sampleProject();
    const TQuorv04_Project fresh;

    // ResetSettings must leave the lines and the protection fields as they were.
    TQuorv04_Project p = sample;
    p.ResetSettings();
    EXPECT_EQ(p.Lines, sample.Lines);
    EXPECT_EQ(p.TypeZach, sample.TypeZach);
    EXPECT_EQ(p.ZachMask, sample.ZachMask);
    EXPECT_EQ(p.MinZone, sample.MinZone);
    // After both resets and ClearLines, the document equals a new one, including the mask bytes
    // Equals skips.
    p.ResetProtection();
    p.ClearLines();
    EXPECT_TRUE(p.Equals(fresh));
    EXPECT_EQ(p.ZachMask, fresh.ZachMask);  // also the bytes Equals ignores

    p = sample;
    p.ResetProtection();
    EXPECT_EQ(p.Name, sample.Name);
    EXPECT_EQ(p.WMark, sample.WMark);
    EXPECT_EQ(p.bNewBuild, sample.bNewBuild);
    EXPECT_EQ(p.Lines, sample.Lines);
    EXPECT_EQ(p.Span, 45);
    EXPECT_EQ(p.ZachMask, fresh.ZachMask);
}

TEST(Project, LineOperations) {
    TQuorv04_Project p;
    EXPECT_EQ(p.MaxLineNumber(), 0);
    p.AddLine().Numb = -4;
    EXPECT_EQ(p.MaxLineNumber(), 0);  // all negative
    p.AddLine().Numb = 2;
    // Trace: [-4], then [-4, 2], inserting at 0 gives [9, -4, 2], inserting at count appends 5,
    // and inserting at 2 gives [9, -4, 1, 2, 5].
    p.InsertLine(0).Numb = 9;
    p.InsertLine(p.LineCount()).Numb = 5;  // before "the end": appends
    p.InsertLine(2).Numb = 1;
    auto numbers = [&] {
        std::vector<int> n;
        for (const auto& l : p.Lines) n.push_back(l.Numb);
        return n;
    };
    EXPECT_EQ(numbers(), (std::vector<int>{9, -4, 1, 2, 5}));
    EXPECT_EQ(p.MaxLineNumber(), 9);
    // Both positions lie outside the five lines, so nothing is removed.
    p.DeleteLine(-1);
    p.DeleteLine(5);
    EXPECT_EQ(p.LineCount(), 5);
    p.DeleteLine(0);
    // After removing position 0 the list is [-4, 1, 2, 5]; position 3 then removes 5.
    p.DeleteLine(3);
    EXPECT_EQ(numbers(), (std::vector<int>{-4, 1, 2}));
    p.ClearLines();
    EXPECT_EQ(p.LineCount(), 0);
}

TEST(Project, ParcelOperationsAndGridRows) {
    TParcelList line;
    line.AddParcel().Beg = 1;
    line.AddParcel().Beg = 2;
    // The reference is used before any other insert, since a later insert can move the vector's
    // elements.
    TParcel& inserted = line.InsertParcel(1);
    EXPECT_EQ(inserted, TParcel());
    inserted.Beg = 7;
    // Position 3 is outside the three sections [1, 7, 2] and is ignored.
    line.DeleteParcel(3);
    line.DeleteParcel(-1);
    ASSERT_EQ(line.ParcelCount(), 3);
    EXPECT_EQ(line.Parcels[1].Beg, 7);
    EXPECT_EQ(line.Parcels[2].Beg, 2);

    line.Parcels[0].Ucount = 2;
    line.Parcels[1].Ucount = 0;  // unreachable in the grid
    line.Parcels[2].Ucount = 5;  // damaged file: never more rows than consumer groups
    TParIndexList rows;
    rows.Build(line);
    // Section 0 with Ucount 2 gives two rows, section 1 with Ucount 0 gives none, and section 2
    // with Ucount 5 is capped at two rows by kUserGroups.
    EXPECT_EQ(rows.Items, (std::vector<TParIndex>{{0, 0}, {0, 1}, {2, 0}, {2, 1}}));

    line.CurrentRow = 4;
    line.ClearParcels();
    EXPECT_EQ(line.ParcelCount(), 0);
    EXPECT_EQ(line.CurrentRow, 0);
    rows.Build(line);
    EXPECT_EQ(rows.Count(), 0);
}

TEST(Project, EqualsSeesEveryKindOfStoredField) {
    const TQuorv04_Project base = sampleProject();
    // Each entry changes exactly one stored field of an equal copy; every kind of field is
    // covered, including the flags only carried through, the unused consumer group and the lamp
    // wire.
    const std::vector<std::pair<const char*, std::function<void(TQuorv04_Project&)>>> changes = {
        {"Name", [](auto& p) { p.Name += ' '; }},
        {"WMark mark", [](auto& p) { p.WMark[9].MarkName.clear(); }},
        {"WMark section", [](auto& p) { p.WMark[0].Section = 25; }},
        {"WMark code", [](auto& p) { p.WMark[4].MarkCode = 2; }},
        {"WMark allowed", [](auto& p) { p.WMark[9].Allowed = !p.WMark[9].Allowed; }},
        {"integer", [](auto& p) { p.MidTemp = 0; }},
        {"real", [](auto& p) { p.NegProfitL = std::nextafter(p.NegProfitL, 1.0f); }},
        {"flag", [](auto& p) { p.bSelStandard = false; }},
        {"mask line 16", [](auto& p) { p.SetLineMask(16, true); }},
        {"line count", [](auto& p) { p.AddLine(); }},
        {"line number", [](auto& p) { p.Lines[1].Numb = 7; }},
        {"section count", [](auto& p) { p.Lines[1].AddParcel(); }},
        {"carried flag", [](auto& p) { p.Lines[0].Parcels[1].bPassage = true; }},
        {"carried integer", [](auto& p) { p.Lines[0].Parcels[0].Montage = 0; }},
        {"unused consumer group", [](auto& p) { p.Lines[0].Parcels[1].Users[1].numb = 0; }},
        {"consumer real", [](auto& p) { p.Lines[0].Parcels[0].Users[1].FixPower = 0; }},
        {"lamp wire", [](auto& p) { p.Lines[0].Parcels[0].Wires[LampWire].Section = 16; }},
    };
    for (const auto& [name, change] : changes) {
        TQuorv04_Project p;
        // The ASSERT confirms that the copy equals base before the change, so a failure below
        // comes from the change alone.
        p.Assign(base);
        ASSERT_TRUE(p.Equals(base));
        change(p);
        EXPECT_FALSE(p.Equals(base)) << name;
        EXPECT_TRUE(IsModified(p, base)) << name;
    }

    // These are the fields Equals must ignore: CurrentRow and the mask bytes outside 8 and 9.
    TQuorv04_Project same = base;
    same.Lines[0].CurrentRow = 99;
    same.ZachMask[0] = 0xff;
    same.ZachMask[7] = 0x01;
    same.ZachMask[10] = 0x01;
    same.ZachMask[15] = 0x00;
    EXPECT_TRUE(same.Equals(base));
}

TEST(ProjectFile, WireText) {
    EXPECT_EQ(TProfileWires().ToText(), "16 1 0 ");
    EXPECT_EQ((TProfileWires{cp1251("АС"), 25, 7, true}.ToText()), cp1251("25 7 1 АС"));

    // The starting record differs from the defaults, so any field left as it was can be told
    // apart.
    const TProfileWires before{"old", 50, 3, true};
    const struct {
        const char* text;
        TProfileWires expected;
    } cases[] = {
        {"25 7 1 АС", {cp1251("АС"), 25, 7, true}},
        {"16 1 0 ", {"", 16, 1, false}},
        {"16 1 0", {"", 16, 1, false}},
        {"35 10 0 АСПЭ 4х95  б", {cp1251("АСПЭ 4х95  б"), 35, 10, false}},
        {"", {"", 50, 3, true}},
        {"70", {"", 70, 3, true}},
        {"70 2", {"", 70, 2, true}},
        {"x 5 0 M", {"M", 50, 5, false}},
        {"$10 0x2 7 M", {"M", 16, 2, true}},
    };
    for (const auto& c : cases) {
        TProfileWires w = before;
        w.FromText(cp1251(c.text));
        EXPECT_EQ(w, c.expected) << c.text;
    }
}

// The file form of a small project, key for key: a line with one section.
TEST(ProjectFile, WrittenText) {
    TQuorv04_Project p;
    p.Name = cp1251("Деревня");
    p.Zone = 3;
    p.WMark[0] = {cp1251("СИП"), 16, 1, true};
    p.NegProfitF = 7.5f;
    p.NegProfitL = 2.3f;
    TParcelList& line = p.AddLine();
    line.Numb = 1;
    TParcel& s = line.AddParcel();
    s.Beg = 1;
    s.End = 2;
    s.Users[0].code = 101;
    s.Users[0].numb = 3;
    s.Users[0].FixPower = 5;

    // The keys come in the order written: the WMark records directly after Zone.
    std::string expected = crlfLines({"[Project]", "Name=Деревня", "Zone=3", "WMark_0=16 1 1 СИП"});
    for (int i = 1; i < kWireMarkRecords; ++i) expected += "WMark_" + std::to_string(i) + "=16 1 0 \r\n";
    // NegProfitL 2.3f appears as the nearest float printed with 15 significant digits, while 7.5,
    // exact in binary, is written as is. ZachMask is 32 lowercase hexadecimal digits, two per byte
    // in order.
    expected += crlfLines({"FixPower=0", "NegProfitF=7.5", "NegProfitL=2.29999995231628", "TransNumb=0", "bNewBuild=1",
                           "WireSplice=0", "TypeLoading=1", "MidTemp=0", "MaxNumbProfile=0", "bPhase=0", "NumbTP=0",
                           "ZachMask=0000000000000000ffff000000000000", "TypeZach=1", "bIncSection=0",
                           "bReplDevice=0", "bSelStandard=0", "Span=45", "MinZone=1000", "LineCount=1", "[PL_0]",
                           "Numb=1", "PL_Count=1", "[Par_0_0]", "Beg=1", "End=2", "Length=45", "bCable=0",
                           "bPassage=0", "bChangeWires=0", "bChangeMarks=0", "bSection=0", "bIncLamp=1",
                           "bExistentWires=0", "Montage=0", "PhaseNumb=1", "Ucount=1", "LighDemand=0",
                           "WMark_0=16 1 0 ", "WMark_1=16 1 0 ", "WMark_2=16 1 0 "});
    const char* userKeys[] = {"code", "numb", "bED", "FixPower", "bSpecific", "WorkCurrent", "InitCurrent",
                              "PowerFactor", "InitLegVoltage", "WorkLegVoltage"};
    // Both consumer groups are written even though Ucount is 1.
    for (int k = 0; k < 2; ++k) {
        expected += "[Par_0_0_uk" + std::to_string(k) + "]\r\n";
        const int values[] = {k == 0 ? 101 : 0, k == 0 ? 3 : 0, 0, k == 0 ? 5 : 0, 0, 0, 0, 0, 0, 0};
        for (int i = 0; i < 10; ++i) expected += std::string(userKeys[i]) + "=" + std::to_string(values[i]) + "\r\n";
    }
    EXPECT_EQ(p.ToIniText(), expected);
}

TEST(ProjectFile, ExtremeRealsAndBlanksAtTheEdgesRoundTrip) {
    TQuorv04_Project p = sampleProject();
    // Blanks at both ends of the name and of the marks must come back unchanged.
    p.Name = "  " + cp1251("Село") + "  ";
    // The largest finite floats of both signs and the smallest denormal must survive the text
    // form.
    p.NegProfitF = std::numeric_limits<float>::max();
    p.NegProfitL = -std::numeric_limits<float>::max();
    p.WMark[0].MarkName = cp1251(" АС ");
    p.WMark[1].MarkName = "";
    p.Lines[0].Parcels[0].Wires[PhaseWire].MarkName = cp1251("ААБл 4х70  ");
    p.Lines[0].Parcels[0].Users[0].FixPower = std::numeric_limits<float>::denorm_min();
    TQuorv04_Project back;
    back.FromIniText(p.ToIniText());
    EXPECT_TRUE(back.Equals(p)) << p.ToIniText();
    EXPECT_EQ(back.Name, p.Name);
    EXPECT_EQ(back.NegProfitF, p.NegProfitF);
    EXPECT_EQ(back.WMark[0].MarkName, p.WMark[0].MarkName);
    EXPECT_NE(p.ToIniText().find("WMark_1=25 "), std::string::npos);  // an empty mark keeps its format
}

TEST(ProjectFile, FilesBeyondWhatAProjectHoldsAreRefused) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string head = "[Project]\r\nName=x\r\nLineCount=1\r\n[PL_0]\r\nNumb=1\r\nPL_Count=";
    // Each case goes beyond one bound: 20 MB against 2 MB; LineCount above 999; 999 sections on
    // one line against 998; 5000 file sections against 1 + 999 + 3 * 998 = 3994; and 100 keys
    // against 64 in one file section.
    const std::string cases[] = {
        head + "2000000000\r\n" + std::string(20 * 1024 * 1024, ' '),  // 20 MB
        "[Project]\r\nLineCount=2000000000\r\n",
        head + "999\r\n",                                           // more sections than nodes
        [] { std::string many; for (int i = 0; i < 5000; ++i) many += "[S" + std::to_string(i) + "]\r\n"; return many; }(),
        "[Project]\r\n" + [] { std::string keys; for (int i = 0; i < 100; ++i) keys += "K" + std::to_string(i) + "=1\r\n"; return keys; }(),
    };
    for (const std::string& text : cases) {
        const QString path = dir.filePath("damaged.q04");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.data(), static_cast<qint64>(text.size()));
        file.close();
        // The document holds the sample before the attempt, so "unchanged" is checked against real
        // content.
        TQuorv04_Project p = sampleProject();
        QString error;
        EXPECT_FALSE(p.LoadFromFile(path, &error)) << text.substr(0, 60);
        EXPECT_TRUE(error.contains(QStringLiteral("больше, чем может быть в проекте"))) << error.toStdString();
        EXPECT_TRUE(p.Equals(sampleProject()));  // unchanged
    }
    // Read from text, the counts stay within a project's bounds whatever the file says.
    TQuorv04_Project p;
    std::string text = "[Project]\r\nLineCount=2000000000\r\n";
    for (int i = 0; i < 1200; ++i) text += "[PL_" + std::to_string(i) + "]\r\nPL_Count=2000000000\r\n";
    // Here the counts are announced, but 1200 line sections with huge PL_Count values must still
    // give at most 999 lines and 998 sections.
    p.FromIniText(text);
    EXPECT_LE(p.LineCount(), kMaxProjectLines);
    int sections = 0;
    for (const auto& line : p.Lines) sections += line.ParcelCount();
    EXPECT_LE(sections, kMaxProjectSections);
}

// A file the document cannot hold whole (from a newer program, or damaged) is refused naming
// what is wrong, never read in part and then saved over; the shipped samples and the program's
// own files open.
TEST(ProjectFile, FilesThatDoNotReadWholeAreRefused) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string sample = sampleProject().ToIniText();
    // Replaces the first occurrence in the sample, or in the given text. The EXPECT_NE catches a
    // pattern that is no longer in the sample, which would otherwise leave a case testing the
    // unchanged file.
    const auto replaced = [&](const std::string& from, const std::string& to, std::string text = {}) {
        if (text.empty()) text = sample;
        const std::size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? text : text.replace(at, from.size(), to);
    };
    const struct {
        const char* name;
        std::string text;
        const char* reason;  // UTF-8; nullptr: the file opens
    } cases[] = {
        {"key of a newer program", replaced("[PL_0]", "Voltage=0.4\r\n[PL_0]"), "в разделе [Project] неизвестный ключ Voltage"},
        {"section of a newer program", sample + "[Cables]\r\nCount=1\r\n", "раздел [Cables] не из этого проекта"},
        {"section beyond the counts", sample + "[Par_0_7]\r\nBeg=1\r\n", "раздел [Par_0_7] не из этого проекта"},
        {"section twice", sample + "[pl_1]\r\nNumb=5\r\n", "раздел [pl_1] повторяется"},
        {"key twice", replaced("Zone=4", "Zone=4\r\nzone=5"), "в разделе [Project] ключ zone повторяется"},
        {"integer that does not parse", replaced("Length=120", "Length=12O"), "значение Length=12O не читается"},
        {"real that does not parse", replaced("NegProfitF=2.29999995231628", "NegProfitF=2,3"), "NegProfitF=2,3 не читается"},
        {"real beyond single precision", replaced("NegProfitL=", "NegProfitL=1e39\r\nX="), "NegProfitL=1e39 не читается"},
        {"mask that is not hexadecimal", replaced("ZachMask=12", "ZachMask=1g"), "ZachMask=1g"},
        {"wire number that does not parse", replaced("WMark_1=25 2 0", "WMark_1=25 2x 0"), "значение WMark_1=25 2x 0 "},
        {"line that is not read", replaced("MidTemp=-15", "MidTemp -15"), "строка 21 не читается"},
        {"hexadecimal, blanks, other letter case, LF",
         replaced("[Project]\r\nName", "[PROJECT]\nname", replaced("Zone=4", " Zone = $4 ")) + "\r\n", nullptr},
        {"keys left out", replaced("bSelStandard=1\r\n", ""), nullptr},
    };
    for (const auto& c : cases) {
        const QString path = dir.filePath("newer.q04");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.text.data(), static_cast<qint64>(c.text.size()));
        file.close();
        // A known name shows whether a refused load touched the document.
        TQuorv04_Project p;
        p.Name = "before";
        QString error;
        if (c.reason == nullptr) {
            EXPECT_TRUE(p.LoadFromFile(path, &error)) << c.name << ": " << error.toStdString();
            continue;
        }
        EXPECT_FALSE(p.LoadFromFile(path, &error)) << c.name;
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.reason))) << c.name << ": " << error.toStdString();
        EXPECT_TRUE(error.contains(QStringLiteral("newer.q04"))) << c.name << ": " << error.toStdString();
        EXPECT_EQ(p.Name, "before") << c.name;  // unchanged
    }
    // The shipped example files and the fuzz corpus seed must load without a complaint.
    for (const char* sampleFile : {"examples/village.q04", "examples/village-70.q04", "fuzz/corpus/project/village"}) {
        TQuorv04_Project p;
        QString error;
        EXPECT_TRUE(p.LoadFromFile(QString::fromStdString(engine::testing::sourceDir() + "/" + sampleFile), &error))
            << sampleFile << ": " << error.toStdString();
    }
}

TEST(ProjectFile, RoundTripThroughTheFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The file name has two dots, so its project name is cut at the first one.
    const QString path = dir.filePath(QString::fromUtf8("Село.Новое.q04"));
    const TQuorv04_Project sample = sampleProject();
    QString error;
    ASSERT_TRUE(sample.SaveToFile(path, &error)) << error.toStdString();

    TQuorv04_Project loaded;
    ASSERT_TRUE(loaded.LoadFromFile(path, &error)) << error.toStdString();
    EXPECT_TRUE(loaded.Equals(sample));
    EXPECT_EQ(loaded.ZachMask, sample.ZachMask);  // all 16 bytes are stored
    EXPECT_EQ(loaded.Lines[0].CurrentRow, 0);
    // A real written and read back gives the same single value, not just a close one.
    EXPECT_EQ(loaded.Lines[0].Parcels[0].Users[0].FixPower, 2.3f);
    EXPECT_EQ(loaded.NegProfitL, 0.35f);
    EXPECT_EQ(ProjectNameOf(path), QString::fromUtf8("Село"));

    // A line without sections is only its number.
    EXPECT_NE(sample.ToIniText().find("[PL_1]\r\nNumb=-7\r\n"), std::string::npos);
    EXPECT_EQ(sample.ToIniText().find("[Par_1_"), std::string::npos);

    // Written anew: lines removed since the previous save do not come back.
    TQuorv04_Project empty;
    // Saving replaces the file whole: an empty document writes no LineCount, and reading it gives
    // no lines.
    ASSERT_TRUE(empty.SaveToFile(path));
    EXPECT_EQ(empty.ToIniText().find("LineCount"), std::string::npos);
    ASSERT_TRUE(loaded.LoadFromFile(path));
    EXPECT_EQ(loaded.LineCount(), 0);
}

TEST(ProjectFile, FailuresLeaveTheDocumentAndTheOldFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const TQuorv04_Project sample = sampleProject();

    TQuorv04_Project p = sample;
    QString error;
    EXPECT_FALSE(p.LoadFromFile(dir.filePath("missing.q04"), &error));
    // The message starts with the Russian "cannot be read" text and ends with the system's reason
    // for a missing file.
    EXPECT_TRUE(error.startsWith(QStringLiteral("Не читается файл "))) << error.toStdString();
    EXPECT_TRUE(error.endsWith(QStringLiteral(": Нет такого файла или каталога"))) << error.toStdString();
    EXPECT_FALSE(p.LoadFromFile(dir.path(), &error));  // a directory
    EXPECT_TRUE(error.endsWith(QStringLiteral(": Это каталог"))) << error.toStdString();
    EXPECT_TRUE(p.Equals(sample));
    EXPECT_EQ(p.LineCount(), 2);

    // Saving into a directory that does not exist fails with the writing message and the system's
    // reason.
    EXPECT_FALSE(sample.SaveToFile(dir.filePath("no/such/dir/a.q04"), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("Не записывается файл"))) << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("Нет такого файла или каталога"))) << error.toStdString();
    // Saving over a directory fails and leaves the directory in place.
    EXPECT_FALSE(sample.SaveToFile(dir.path(), &error));  // the path is a directory
    EXPECT_TRUE(QDir(dir.path()).exists());
}

TEST(ProjectFile, ReadDefaultsOfAnEmptyFile) {
    TQuorv04_Project p = sampleProject();
    // Empty text gives the read defaults, which differ from a new document's: Zone 0, TransNumb 1,
    // bNewBuild false.
    p.FromIniText("");
    EXPECT_EQ(p.Name, "");
    EXPECT_EQ(p.Zone, 0);
    EXPECT_EQ(p.TypeLoading, 0);
    EXPECT_EQ(p.NegProfitF, 0.0f);
    EXPECT_EQ(p.TransNumb, 1);
    EXPECT_FALSE(p.bNewBuild);
    EXPECT_EQ(p.TypeZach, 0);
    EXPECT_EQ(p.Span, 0);
    EXPECT_EQ(p.MinZone, 0);
    EXPECT_FALSE(p.bSelStandard);
    EXPECT_EQ(p.LineCount(), 0);
    // Kept where the file gives none: the numbers of WMark and the bytes of ZachMask.
    const TQuorv04_Project sample = sampleProject();
    // The marks become empty, but the section, code and Allowed of each record keep their earlier
    // values.
    for (int i = 0; i < kWireMarkRecords; ++i)
        EXPECT_EQ(p.WMark[i], (TProfileWires{"", sample.WMark[i].Section, sample.WMark[i].MarkCode,
                                             sample.WMark[i].Allowed}));
    EXPECT_EQ(p.ZachMask, sample.ZachMask);
}

TEST(ProjectFile, ReadDefaultsOfASectionWithoutKeys) {
    TQuorv04_Project p;
    // Section and key names are matched without letter case. The section's own file section is
    // absent, so every field takes its read default.
    p.FromIniText("[project]\r\nlinecount=1\r\n[pl_0]\r\nPL_COUNT=1\r\n");
    ASSERT_EQ(p.LineCount(), 1);
    ASSERT_EQ(p.Lines[0].ParcelCount(), 1);
    const TParcel& s = p.Lines[0].Parcels[0];
    EXPECT_EQ(s.Length, 0);
    EXPECT_FALSE(s.bIncLamp);  // a new section has true
    EXPECT_EQ(s.Ucount, 1);
    EXPECT_EQ(s.PhaseNumb, 0);
    for (const auto& w : s.Wires) EXPECT_EQ(w, (TProfileWires{"", 16, 1, false}));
    EXPECT_EQ(s.Users[1], TUserKnot{});
}

TEST(ProjectFile, MaskText) {
    const struct {
        const char* value;
        std::array<std::uint8_t, kMaskBytes> expected;
    } cases[] = {
        {"ffff", {0xff, 0xff, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3}},
        {"", {3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3}},
        {"0a1", {0x0a, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3}},
        {"zz11", {3, 0x11, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3}},  // a pair that is not hexadecimal
        {"000102030405060708090a0b0c0d0e0fAABB", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
    };
    for (const auto& c : cases) {
        TQuorv04_Project p;
        // Filling with 3 shows which bytes the text left alone.
        p.ZachMask.fill(3);
        p.FromIniText(std::string("[Project]\r\nZachMask=") + c.value + "\r\n");
        EXPECT_EQ(p.ZachMask, c.expected) << c.value;
    }
}

TEST(ProjectFile, DamagedValuesTakeTheReadDefaults) {
    const struct {
        const char* name;
        const char* text;
        int zone;
        float negProfitF;
        int lines;
        int firstLineParcels;
    } cases[] = {
        {"hex and blanks", "[Project]\r\nZone = $3 \r\nNegProfitF= 2.5\r\nLineCount=0x1\r\n", 3, 2.5f, 1, 0},
        {"not numbers", "[Project]\r\nZone=three\r\nNegProfitF=2,5\r\nLineCount=one\r\n", 0, 0, 0, 0},
        {"no finite real", "[Project]\r\nNegProfitF=nan\r\n", 0, 0, 0, 0},
        {"negative counts", "[Project]\r\nLineCount=-2\r\n", 0, 0, 0, 0},
        {"negative sections", "[Project]\r\nLineCount=1\r\n[PL_0]\r\nPL_Count=-1\r\n", 0, 0, 1, 0},
        {"huge counts", "[Project]\r\nLineCount=2147483647\r\n[PL_0]\r\nPL_Count=$7FFFFFFF\r\n", 0, 0, 1, 1},
        {"unix line ends", "[Project]\nZone=2\nLineCount=1\n[PL_0]\nPL_Count=1\n", 2, 0, 1, 1},
        {"no sections at all", "Zone=4\r\n", 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        TQuorv04_Project p;
        p.FromIniText(c.text);
        EXPECT_EQ(p.Zone, c.zone) << c.name;
        EXPECT_EQ(p.NegProfitF, c.negProfitF) << c.name;
        ASSERT_EQ(p.LineCount(), c.lines) << c.name;
        if (c.lines > 0) {
            EXPECT_EQ(p.Lines[0].ParcelCount(), c.firstLineParcels) << c.name;
        }
    }
}

// Reading is total: every prefix of a file, and files with bytes changed at random, read
// without fault and never yield more lines and sections than the file has sections.
TEST(ProjectFile, TruncatedAndGarbledFilesReadSafely) {
    const std::string text = sampleProject().ToIniText();
    const auto parcels = [](const TQuorv04_Project& p) {
        int n = 0;
        for (const auto& l : p.Lines) n += l.ParcelCount();
        return n;
    };
    // Every prefix is read, from empty to the whole text. The sample has two lines and two
    // sections, and neither limit may be exceeded.
    for (size_t cut = 0; cut <= text.size(); ++cut) {
        TQuorv04_Project p;
        p.FromIniText(std::string_view(text).substr(0, cut));
        ASSERT_LE(p.LineCount(), 2) << cut;
        ASSERT_LE(parcels(p), 2) << cut;
    }
    // A fixed seed makes every run damage the same bytes.
    std::mt19937 random(42);
    // Even rounds write characters of INI structure and numbers so that the syntax is hit; odd
    // rounds write any byte.
    const std::string alphabet = "[]=\r\n _0123456789$xf-";
    for (int round = 0; round < 300; ++round) {
        std::string garbled = text;
        for (int k = 0; k < 8; ++k)
            garbled[random() % garbled.size()] =
                round % 2 ? static_cast<char>(random()) : alphabet[random() % alphabet.size()];
        TQuorv04_Project p;
        p.FromIniText(garbled);
        TParIndexList rows;
        // Building grid rows from damaged sections must not fault either.
        for (const auto& l : p.Lines) rows.Build(l);
        ASSERT_LE(p.LineCount() + parcels(p), 9) << round;  // the sample file has 9 sections
    }
}

TEST(Project, TablesAndProjectName) {
    // 630 is at position 8 of PowerTable and 500 is not in it; 0, the automatic choice, is at
    // position 0.
    EXPECT_EQ(IndexOfPower(630), 8);
    EXPECT_EQ(IndexOfPower(500), -1);
    EXPECT_EQ(IndexOfPower(0), 0);
    EXPECT_EQ(PowerOf(12), 2500);
    // Position 13 is just past the 13 entries, so the result is 0.
    EXPECT_EQ(PowerOf(13), 0);
    EXPECT_EQ(WindingText(2), cp1251("Зв/Зиг"));
    EXPECT_EQ(WindingText(3), "");

    const struct {
        const char* path;
        const char* name;
    } cases[] = {
        {"/tmp/Село.Новое.q04", "Село"}, {"", ""},          {"proj/Nameless", "Nameless"},
        {"a.q04", "a"},                  {"/tmp/.q04", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProjectNameOf(QString::fromUtf8(c.path)), QString::fromUtf8(c.name)) << c.path;
}

}  // namespace
}  // namespace q04::editor
