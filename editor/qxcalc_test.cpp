/*
 * Tests the calculation command through CheckProject, CheckProjectAt, JobText, JobNameLines,
 * NodeNumbering, FindDiagnostics and RunCalculation. Most tests take village(), a small two-line
 * project that passes every check, change one thing, and expect one message, job line or outcome.
 * The CalcRun fixture gives each test its own temporary directory as the work directory of a
 * TMainReg. Tests there either extract the real engine files or write a shell script as the engine
 * program, which lets them force each way a run can end. Windows-1251 texts are turned into UTF-8
 * by utf8 before being compared with the literals.
 */
#include "editor/qxcalc.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <csignal>
#include <cstring>

#include <sys/resource.h>
#include <signal.h>
#include <ostream>

#include "common/codepage.h"
#include "editor/qxjobcheck.h"
#include "refdata/qxreg.h"
#include "refdata/qxwiresdata.h"

namespace q04::editor {
namespace {

// Engine output and project names are Windows-1251; this decodes them so they compare with the
// UTF-8 literals.
std::string utf8(const std::string& cp1251Text) { return decode(cp1251Text, CodePage::Cp1251); }
std::string utf8(const QString& text) { return text.toStdString(); }

// A section from beg to end with one consumer. Section 0 on every wire means no existing wire is
// given.
TParcel section(int beg, int end, int length, TUserKnot user) {
    TParcel s(beg);
    s.End = end;
    s.Length = length;
    s.Users[0] = user;
    for (TProfileWires& wire : s.Wires) wire.Section = 0;  // no wire given
    return s;
}

// A village fed from a new substation: line 1 with houses and a school, line 2 with a pump
// whose motor starts from the line, street lighting on both.
TQuorv04_Project village() {
    TQuorv04_Project p;
    p.Name = cp1251("Поселок Лесной");
    p.NumbTP = 1;
    p.TypeLoading = 1;
    p.MidTemp = -10;
    p.NegProfitF = 7.5f;
    p.MaxNumbProfile = 3;
    for (TProfileWires& mark : p.WMark) mark.Allowed = true;  // СИП for every cross-section
    p.Span = 40;

    TParcelList& one = p.AddLine();
    one.Numb = 1;
    one.Parcels = {section(1, 2, 120, {347, 6}), section(2, 3, 160, {347, 8}), section(3, 4, 200, {355, 4}),
                   section(3, 5, 120, {347, 5})};
    one.Parcels[1].LighDemand = 480;
    TParcelList& two = p.AddLine();
    two.Numb = 2;
    // Read from the engine-limit messages below, the sixth and seventh fields of this consumer are
    // the motor's running current (28 A) and starting current (180 A). Node numbers are unique
    // across both lines (1 to 5, then 6 and 7), so NodeNumbering keeps them.
    two.Parcels = {section(1, 6, 80, {356, 1}), section(6, 7, 240, {219, 1, true, 0, false, 28, 180, 0, 0, 0})};
    two.Parcels[1].Ucount = 2;
    two.Parcels[1].Users[1] = {347, 3};
    two.Parcels[1].LighDemand = 720;
    two.Parcels[1].bIncLamp = false;
    return p;
}

// ---- checks -------------------------------------------------------------------------------------

struct CheckCase {
    const char* name;
    std::function<void(TQuorv04_Project&)> change;
    const char* message;  // UTF-8; nullptr: the project passes
};

// Lets gtest name a failing case by its name instead of printing the struct's bytes.
void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }

class CalcCheck : public ::testing::TestWithParam<CheckCase> {};

TEST_P(CalcCheck, FirstFailingCheckGivesItsMessage) {
    TQuorv04_Project p = village();
    GetParam().change(p);
    const std::optional<QString> message = CheckProject(p);
    if (GetParam().message == nullptr) {
        // The streamed text is evaluated only when the expectation fails, which is exactly when
        // message holds a value.
        EXPECT_FALSE(message) << utf8(*message);
        return;
    }
    ASSERT_TRUE(message);
    EXPECT_EQ(utf8(*message), GetParam().message);
}

// The last argument names each instance after CheckCase::name.
INSTANTIATE_TEST_SUITE_P(
    Cases, CalcCheck,
    ::testing::Values(
        CheckCase{"Passes", [](TQuorv04_Project&) {}, nullptr},
        CheckCase{"NoLines", [](TQuorv04_Project& p) { p.ClearLines(); }, "Не введены линии."},
        CheckCase{"LineWithoutSections", [](TQuorv04_Project& p) { p.AddLine().Numb = 3; }, "Не введены участки (линия 3)."},
        CheckCase{"NoAllowedCrossSection",
                  [](TQuorv04_Project& p) {
                      for (TProfileWires& mark : p.WMark) mark.Allowed = false;
                      p.Lines[1].Parcels[0].Beg = 2;  // also failing, but checked later
                  },
                  "Не выбраны сечения проводов."},
        CheckCase{"OneAllowedCrossSectionIsEnough",
                  [](TQuorv04_Project& p) {
                      for (TProfileWires& mark : p.WMark) mark.Allowed = false;
                      p.WMark[9].Allowed = true;
                      p.MaxNumbProfile = 1;  // the engine uses at most the allowed ones
                  },
                  nullptr},
        CheckCase{"SecondLineStartsAtNode2", [](TQuorv04_Project& p) { p.Lines[1].Parcels[0].Beg = 2; },
                  "Начало первого участка на линии должно иметь значение 1 (линия 2, участок 2-6)"},
        CheckCase{"LightingLossAbovePhaseLoss",
                  [](TQuorv04_Project& p) {
                      // Phase loss below lighting loss fails, and the next case shows equal losses
                      // pass, so the rule is NegProfitF >= NegProfitL.
                      p.NegProfitF = 5.0f;
                      p.NegProfitL = 7.5f;
                  },
                  "Допустимые потери напряжения в фазных проводах должны быть не меньше,\n"
                  "чем от осветительной нагрузки."},
        CheckCase{"EqualLossesPass", [](TQuorv04_Project& p) { p.NegProfitL = 7.5f; }, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// The engine's limits: each value the engine's own reader would refuse, or could not read as it
// is written, is refused before the job is written, naming the line, the section and the field.
TEST(CalcCheck, EngineLimitsAreCheckedWithLineAndSection) {
    // Each case expects a fragment of the message, not its whole text.
    struct Case {
        const char* name;
        std::function<void(TQuorv04_Project&)> change;
        const char* fragment;  // UTF-8
    };
    const Case cases[] = {
        {"TooManySections",
         [](TQuorv04_Project& p) {
             for (int i = 0; p.Lines[0].ParcelCount() < 158; ++i) p.Lines[0].Parcels.push_back(section(5 + i, 100 + i, 10, {}));
         },
         "В проекте 160 участков; расчётная программа принимает не более 159."},
        {"TooManyLineHeads",
         [](TQuorv04_Project& p) {
             for (int i = 0; i < 15; ++i) p.Lines[0].Parcels.push_back(section(1, 200 + i, 10, {}));
         },
         "отходят 17 участков"},
        {"LoadWiderThanItsField", [](TQuorv04_Project& p) { p.Lines[0].Parcels[1].Users[0].FixPower = 123456789.0f; },
         "Линия 1, участок 2-3: мощность одного потребителя, кВт: значение 123456792.0 длиннее поля задания (10 знаков)."},
        {"LineLongerThanTheEngineReads",
         [](TQuorv04_Project& p) {
             // Every field of 600-700 is pushed to its widest (five-digit nodes, lengths and
             // loads, three-phase wires) so that its job line passes 80 characters. The first
             // section's end moves to 600 to keep the line connected.
             p.Lines[1].Parcels[0].End = 600;
             TParcel& s = p.Lines[1].Parcels[1];
             s.Beg = 600;
             s.End = 700;
             s.Length = 32000;
             s.LighDemand = 32000;
             s.Users[0] = {219, 32000, true, 9999.5f, true, 30000, 32000, 100, 100, 100};
             s.PhaseNumb = 3;
             for (TProfileWires& w : s.Wires) w = {"", 240, 7};
         },
         "Линия 2, участок 600-700: сечение фонарного провода: строка задания длиннее 80 знаков"},
        {"LoadLostByRounding", [](TQuorv04_Project& p) { p.Lines[0].Parcels[1].Users[0].FixPower = 0.04f; },
         "Линия 1, участок 2-3: мощность одного потребителя меньше 0,05 кВт"},
        {"MotorInTheSecondGroup",
         [](TQuorv04_Project& p) { p.Lines[1].Parcels[1].Users[1] = {347, 3, true, 0, false, 20, 100, 0, 0, 0}; },
         "Линия 2, участок 6-7: другой по шифру: рабочий ток двигателя, А: расчётная программа не принимает значение 20 "
         "(двигатель может быть только у первого потребителя узла)."},
        {"StartingCurrentNotAboveRunning", [](TQuorv04_Project& p) { p.Lines[1].Parcels[1].Users[0].InitCurrent = 28; },
         "Линия 2, участок 6-7: ток запуска двигателя, А: расчётная программа не принимает значение 28 (ток запуска "
         "должен быть больше рабочего"},
        {"NumberWithoutConsumer", [](TQuorv04_Project& p) { p.Lines[0].Parcels[0].Users[0] = {0, 4}; },
         "Линия 1, участок 1-2: количество потребителей: расчётная программа не принимает значение 4 (задано без шифра"},
        {"ConsumerCodeOutside", [](TQuorv04_Project& p) { p.Lines[0].Parcels[0].Users[0].code = 385; },
         "Линия 1, участок 1-2: шифр потребителя: расчётная программа не принимает значение 385 (допустимо от 0 до 384)."},
        {"ConsumerCodeWithoutLoads", [](TQuorv04_Project& p) { p.Lines[0].Parcels[0].Users[0].code = 384; },
         "шифр потребителя: расчётная программа не принимает значение 384 (шифр не описан в справочнике нагрузок)."},
        {"LongSection", [](TQuorv04_Project& p) { p.Lines[0].Parcels[2].Length = 40000; },
         "Линия 1, участок 3-4: длина, м: расчётная программа не принимает значение 40000 (допустимо больше 0 и не "
         "больше 32767)."},
        {"SectionToItself", [](TQuorv04_Project& p) { p.Lines[0].Parcels[2].End = 3; },
         "Линия 1, участок 3-3: конец участка: расчётная программа не принимает значение 3 (конец участка совпадает с "
         "началом)."},
        {"CableMarkForCostChoice", [](TQuorv04_Project& p) { p.WMark[0].MarkCode = 9; },
         "Общие данные проекта: марка провода сечения 16 мм2: расчётная программа не принимает значение 9"},
        {"WireNotMade", [](TQuorv04_Project& p) { p.WMark[8].MarkCode = 3; },
         "марка провода сечения 185 мм2: расчётная программа не принимает значение 3 (провод этой марки такого сечения "
         "не выпускается"},
        {"ExistingWireUnknown",
         [](TQuorv04_Project& p) {
             p.Lines[0].Parcels[0].PhaseNumb = 3;
             p.Lines[0].Parcels[0].Wires[PhaseWire] = {"", 240, 3};
         },
         "Линия 1, участок 1-2: марка фазного провода: расчётная программа не принимает значение 3 (расчётной "
         "программе не известен провод такой марки и сечения)."},
        {"LossAboveDirectory", [](TQuorv04_Project& p) { p.NegProfitF = 16.0f; },
         "допустимые потери напряжения в фазных проводах, %: расчётная программа не принимает значение 16.0 (допустимо "
         "больше 0 и не больше 15)."},
        {"LossRoundedToZero", [](TQuorv04_Project& p) { p.NegProfitF = 0.04f; }, "меньше 0,05 % записываются в задание как 0"},
        {"LoadKindMissing", [](TQuorv04_Project& p) { p.TypeLoading = 0; },
         "тип преобладающей нагрузки: расчётная программа не принимает значение 0 (допустимо от 1 до 28)."},
        {"ExistingSubstationWithoutPower", [](TQuorv04_Project& p) { p.bNewBuild = false; },
         "мощность трансформатора: расчётная программа не принимает значение 0"},
        {"SpanOutside", [](TQuorv04_Project& p) { p.Span = 101; },
         "Защита линий: расчётный пролёт, м: расчётная программа не принимает значение 101 (допустимо от 1 до 100)."},
    };
    // A fresh village per case means each message comes from that case's change alone.
    for (const Case& c : cases) {
        TQuorv04_Project p = village();
        c.change(p);
        const std::optional<QString> message = CheckProject(p);
        ASSERT_TRUE(message) << c.name;
        EXPECT_NE(utf8(*message).find(c.fragment), std::string::npos) << c.name << ": " << utf8(*message);
    }
    // A value at the edge of the engine's range passes.
    TQuorv04_Project edges = village();
    // The range edges are inclusive: length 32767, span 100 and loss 15 pass. The loss range is
    // open only at 0, as FieldRangeOf's minOpen shows below.
    edges.Lines[0].Parcels[2].Length = 32767;
    edges.Span = 100;
    edges.NegProfitF = 15.0f;
    EXPECT_FALSE(CheckProject(edges)) << utf8(CheckProject(edges).value_or(QString()));
}

// Existing wires that break the engine's network model stop the command before the engine
// runs, naming the first section the model finds, with its line and section positions.
TEST(CalcCheck, ExistingWiresAgainstTheNetworkModelNameTheirSection) {
    // Sets the phase count and gives all three wires the same existing 16 mm2 wire of mark 1.
    const auto give = [](TParcel& s, int phases) {
        s.PhaseNumb = phases;
        for (TProfileWires& w : s.Wires) w = {"", 16, 1};
    };
    const struct {
        const char* name;
        std::function<void(TQuorv04_Project&)> change;
        int line, parcel;      // -1: the project passes
        const char* fragment;  // UTF-8
    } cases[] = {
        {"differ inside a run",
         [&](TQuorv04_Project& p) {
             p.Lines[0].Parcels[0].Ucount = 2;  // an extra-consumer line of the job before it
             p.Lines[0].Parcels[0].Users[1] = {347, 3};
             // Section 1-2 has no existing wire and 2-3 has one, with no branch point between
             // them, so the model stops at 2-3.
             give(p.Lines[0].Parcels[1], 1);
         },
         0, 1,
         "Линия 1, участок 2-3: существующие провода не такие, как на участке 1-2; между узлами ветвления"},
        {"more phases downstream",
         [&](TQuorv04_Project& p) {
             give(p.Lines[1].Parcels[0], 1);
             give(p.Lines[1].Parcels[1], 3);
         },
         1, 1, "Линия 2, участок 6-7: число фаз существующего провода 3, а ближе к ТП — 1"},
        {"branches after a branch point differ",
         [&](TQuorv04_Project& p) {
             give(p.Lines[0].Parcels[2], 1);  // 3-4; 3-5 has none
             give(p.Lines[1].Parcels[0], 3);
             give(p.Lines[1].Parcels[1], 1);  // fewer phases downstream
         },
         -1, -1, nullptr},
    };
    for (const auto& c : cases) {
        TQuorv04_Project p = village();
        c.change(p);
        const std::optional<TCheckFailure> failure = CheckProjectAt(p);
        if (c.line < 0) {
            EXPECT_FALSE(failure) << c.name << ": " << utf8(failure->Message);
            continue;
        }
        ASSERT_TRUE(failure) << c.name;
        // Line and Parcel are 0-based positions in Lines and Parcels, while the message uses the
        // 1-based line number and the node numbers.
        EXPECT_EQ(failure->Line, c.line) << c.name;
        EXPECT_EQ(failure->Parcel, c.parcel) << c.name;
        EXPECT_NE(utf8(failure->Message).find(c.fragment), std::string::npos) << c.name << ": " << utf8(failure->Message);
    }
}

// The ranges and the wires the dialogs offer are those of the directory the engine reads.
TEST(CalcCheck, RangesAndWiresComeFromTheCarriedDirectory) {
    // LoadKind's 28 and AllowedLossPhase's open lower bound and maximum of 15 are the same ranges
    // the limit messages quote. The second argument of WireMade and MarkOffered is a
    // cross-section's index: per the comments, 9 is 240 mm2 and 7 is 150 mm2.
    EXPECT_EQ(FieldRangeOf(enginerule::JobField::LoadKind).max, 28);
    EXPECT_EQ(FieldRangeOf(enginerule::JobField::AllowedLossPhase).max, 15);
    EXPECT_TRUE(FieldRangeOf(enginerule::JobField::AllowedLossPhase).minOpen);
    EXPECT_EQ(FieldRangeOf(enginerule::JobField::Length).max, 32767);
    EXPECT_TRUE(WireMade(7, 9));      // 240 mm2 of mark 7
    EXPECT_FALSE(WireMade(3, 7));     // mark 3 is not made in 150 mm2
    EXPECT_TRUE(MarkOffered(7, 9));
    EXPECT_FALSE(MarkOffered(8, 0));  // a cable mark: the costs do not choose it
}

// ---- the job file -------------------------------------------------------------------------------

std::vector<std::string> linesOf(const std::string& text) {
    // Splits at CRLF and decodes each line to UTF-8. The final check asks that the text end right
    // after a CRLF: text after the last break would leave start short of the size.
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(utf8(text.substr(start, end - start)));
    EXPECT_EQ(start, text.size()) << "the last line must end with CR LF";
    return lines;
}

TEST(CalcJob, EveryTableLineFollowsItsPattern) {
    // Covers an existing substation, a production line (SetLineMask), a section with two
    // consumers, a cable and a wire cross-section that is not nominal. Each of them changes its
    // own field or line in the table.
    TQuorv04_Project p;
    p.Name = cp1251("Заречье");
    p.NumbTP = 5;
    p.bNewBuild = false;
    p.TransNumb = 2;
    p.FixPower = 160;
    p.WireSplice = 2;
    p.TypeLoading = 3;
    p.Zone = 2;
    p.MidTemp = -10;
    p.bPhase = 1;
    for (int i = 0; i < kWireMarkRecords; ++i) p.WMark[i] = {"", 16, i < 2 ? 1 : 7, i == 1 || i == 4};
    p.MaxNumbProfile = 2;
    p.NegProfitF = 7.5f;
    p.NegProfitL = 2.35f;  // single precision 2.3499999
    p.TypeZach = 3;
    p.Span = 40;
    p.MinZone = 500;
    p.bIncSection = true;
    p.bSelStandard = true;
    p.SetLineMask(2, false);  // line 2 marked "production"

    // Line 2 comes first in the list and has two sections at the busbar: the engine sees three
    // outgoing lines, the first two of them production lines.
    TParcelList& two = p.AddLine();
    two.Numb = 2;
    two.Parcels = {section(1, 2, 120, {347, 6, false, 0, false, 50, 300, 40, 80, 80}),
                   section(2, 3, 200, {355, 1, true, 12.5f, true, 28, 180, 45, 80, 85}),
                   section(1, 4, 60, {})};
    TParcel& b = two.Parcels[1];
    b.bSection = b.bChangeMarks = true;
    b.bIncLamp = false;
    b.LighDemand = 360;
    b.PhaseNumb = 3;
    b.Wires = {TProfileWires{cp1251("АС"), 50, 7}, TProfileWires{"", 35, 1}, TProfileWires{"", 0, 1}};
    b.Ucount = 2;
    b.Users[1] = {219, 1, true, 0.0f, false, 20, 120, 0, 0, 0};
    TParcel& c = two.Parcels[2];
    c.PhaseNumb = 3;
    c.Wires[PhaseWire] = {"", 30, 1};  // not a nominal cross-section: no wire given
    c.Users[1] = {219, 1};             // Ucount 1: not written
    c.bIncLamp = true;
    c.LighDemand = 90;

    TParcelList& one = p.AddLine();
    one.Numb = 1;
    one.Parcels = {section(1, 10, 300, {356, 2, false, 4.25f, false})};
    TParcel& cable = one.Parcels[0];
    cable.bCable = true;
    cable.PhaseNumb = 3;
    cable.Wires = {TProfileWires{cp1251("ААБл 4х70"), 70, 9}, TProfileWires{"", 70, 1}, TProfileWires{"", 0, 1}};

    // The fourth line holds the ten mark codes (1, 1, then 7), then a 0/1 per record that is 0
    // exactly for records 1 and 4. NegProfitL 2.35f is 2.3499999 as a float, so with one decimal
    // it becomes 2.3. Section 2-3's second consumer follows it on a line starting 0,0,0. Section
    // 1-4's Users[1] is left out because its Ucount is 1. Its wire fields are 0 because 30 mm2 is
    // no nominal cross-section. The table ends with a line holding one blank.
    const std::vector<std::string> expected{
        "Заречье",
        "",
        "5,1,2,160,1,3,2,-10,1,",
        "1,1,7,7,7,7,7,7,7,7,1,0,1,1,0,1,1,1,1,1,2,1,7.5,2.3,",
        "3,40,500,0,1,0,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,",  // production marks by line
        "1,2,120,347,6,0.0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,",
        "2,3,200,355,1,+12.5,2,1,+360,28,180,45,80,85,3,7,4,7,3,0,0,",
        "0,0,0,219,1,0.0,0,0,0,20,120,0,0,0,0,0,0,0,0,0,0,",
        "1,4,60,0,0,0.0,0,0,90,0,0,0,0,0,0,0,0,0,0,0,0,",
        "1,10,300,356,2,4.2,0,0,0,0,0,0,0,0,3,9,5,9,5,0,0,",
        " ",
    };
    const std::vector<std::string> actual = linesOf(JobText(p));
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(actual[i], expected[i]) << "job line " << i + 1;
}

// The name fills a first line of up to 78 characters and the rest goes on the second, cut at 78,
// with no word wrapping. For example, the 104-character name splits after character 78 and leaves
// 26 for the second line. Each control character becomes one blank, so "a\tb\r\nc" gives "a b  c".
TEST(CalcJob, NameIsLaidOutOnTwoLinesOf78Characters) {
    const std::string word(50, 'a');
    const std::string long78(78, 'b');
    struct Case {
        std::string name, first, second;
    } cases[] = {
        {"", "", ""},
        {long78, long78, ""},
        {word + "  " + word + " c", (word + "  " + word).substr(0, 78), (word + "  " + word + " c").substr(78)},
        {long78 + "cd", long78, "cd"},                                      // the rest on the second line
        {"a\tb\r\nc", "a b  c", ""},                                        // control characters
        {long78 + long78 + "x", long78, long78},                            // second line cut at 78
    };
    for (const Case& c : cases) {
        const auto [first, second] = JobNameLines(c.name);
        EXPECT_EQ(first, c.first) << "name: " << c.name;
        EXPECT_EQ(second, c.second) << "name: " << c.name;
    }
}

TEST(CalcJob, NodesSharedByTwoLinesAreRenumberedAndMappedBack) {
    TQuorv04_Project p = village();
    // Line 2 now uses the node numbers 2 and 3 of line 1 again.
    p.Lines[1].Parcels = {section(1, 2, 80, {356, 1}), section(2, 3, 240, {347, 2})};
    const auto nodes = NodeNumbering(p);
    ASSERT_TRUE(nodes);
    ASSERT_TRUE(nodes->Renumbered);
    const std::vector<std::string> job = linesOf(JobText(p));
    // Line 1: 2, 3, 4, 5 keep their numbers (first come); line 2's 2 and 3 become 6 and 7.
    EXPECT_EQ(job[5].substr(0, 4), "1,2,");
    EXPECT_EQ(job[8].substr(0, 4), "3,5,");
    EXPECT_EQ(job[9].substr(0, 4), "1,6,");
    EXPECT_EQ(job[10].substr(0, 4), "6,7,");
    ASSERT_EQ(nodes->Entries.size(), 6u);
    EXPECT_EQ(nodes->Entries[4].EngineNode, 6);
    EXPECT_EQ(nodes->Entries[4].LineNumb, 2);
    EXPECT_EQ(nodes->Entries[4].UserNode, 2);

    // Unique numbers are written as entered.
    EXPECT_FALSE(NodeNumbering(village())->Renumbered);
    // More nodes than the engine can number: refused before the engine runs (the sections the
    // engine holds are fewer still).
    TQuorv04_Project big = village();
    // Six more lines, each a chain 1-2, 2-3, …, 170-171, bring about a thousand more nodes than
    // the village: too many for the engine's numbering.
    for (int l = 0; l < 6; ++l) {
        TParcelList& line = big.AddLine();
        line.Numb = 3 + l;
        for (int k = 0; k < 170; ++k) line.Parcels.push_back(section(k == 0 ? 1 : 2 + k - 1, 2 + k, 10, {}));
    }
    EXPECT_FALSE(NodeNumbering(big));
    // The section-count check runs before the node numbering, so the message names the 159-section
    // limit rather than TooManyNodesMessage. The empty setup is never reached.
    const TCalcResult refused = RunCalculation(big, TCalcSetup{});
    EXPECT_EQ(refused.Outcome, TCalcOutcome::CheckFailed);
    EXPECT_NE(refused.Message.toStdString().find("не более 159"), std::string::npos) << refused.Message.toStdString();
}

// ---- running the engine -------------------------------------------------------------------------

class CalcRun : public ::testing::Test {
protected:
    // Each test gets a new temporary directory as the registry's work directory, in the file
    // system's encoding.
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        reg_.SetWorkDir(QFile::encodeName(dir_.path()).toStdString());
    }
    std::string workFile(const char* name) const { return reg_.WorkDir() + name; }
    bool exists(const std::string& path) const { return QFile::exists(QFile::decodeName(path.c_str())); }

    // A stand-in engine: a shell script in the work directory.
    TCalcSetup fakeEngine(const char* script) {
        const QString path = dir_.filePath("fake-engine");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("#!/bin/sh\n") + script + "\n");
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        TCalcSetup setup = CalcSetupOf(reg_, /*engineFilesOnDisk=*/true);
        setup.EnginePath = QFile::encodeName(path).toStdString();
        return setup;
    }

    // QTemporaryDir removes the directory and its contents when the fixture is destroyed.
    QTemporaryDir dir_;
    refdata::TMainReg reg_;
};

TEST_F(CalcRun, TheEngineCalculatesTheVillage) {
    QString error;
    ASSERT_TRUE(reg_.EngineFiles().ExtractAll(&error)) << error.toStdString();
    const TQuorv04_Project project = village();
    const TCalcResult result = RunCalculation(project, CalcSetupOf(reg_, /*engineFilesOnDisk=*/true));

    EXPECT_EQ(result.Outcome, TCalcOutcome::Finished) << result.Message.toStdString() << "\n" << result.EngineConsole;
    EXPECT_TRUE(result.EndedNormally());
    EXPECT_EQ(result.ExitCode, 0);
    const std::string report = utf8(result.Output);
    EXPECT_NE(report.find("СЕЗОННЫЕ НАГРУЗКИ,КВА"), std::string::npos) << report;
    EXPECT_NE(report.find(" КОНЕЦ ЗАДАНИЯ"), std::string::npos);
    EXPECT_FALSE(result.NetworkBroken);
    EXPECT_TRUE(result.ReportWritten);
    QFile job(QFile::decodeName(reg_.JobPath().c_str()));
    ASSERT_TRUE(job.open(QIODevice::ReadOnly));
    // The job file left on disk has to be byte for byte what JobText produces.
    EXPECT_EQ(job.readAll().toStdString(), JobText(project));
}

// The records with which the engine refuses a value or drops the job are named, and only those
// written after the echo of the name.
TEST(CalcOutput, StopsOfTheEngineAreFoundAfterTheEcho) {
    // The output copies the engine's layout: a first line, the two name lines padded to 78
    // characters, their echo with a leading blank, then the tables. The name holds the same words
    // as the stop record, so only the record after the echo may count, giving exactly one stop.
    TCalcResult result;
    result.NameLines = {cp1251("СНЯТО ПО ИЗБЫТКУ ДАННЫХ"), ""};
    const std::string name = result.NameLines.first + std::string(78 - result.NameLines.first.size(), ' ');
    const std::string blank(78, ' ');
    result.Output = cp1251(" untitled1.txt\r\n") + name + "\r\n" + blank + "\r\n " + name + "\r\n " + blank +
                    "\r\n\r\n" + cp1251(" ТАБЛИЦА 4\r\n ЗАДАНИЕ  1 СНЯТО ПО ИЗБЫТКУ ДАННЫХ\r\n");
    FindDiagnostics(result);
    ASSERT_EQ(result.EngineStops.size(), 1u);
    EXPECT_EQ(utf8(result.EngineStops[0]), "ЗАДАНИЕ  1 СНЯТО ПО ИЗБЫТКУ ДАННЫХ");
    EXPECT_FALSE(result.ReportWritten);
    // Without the echo (the engine stopped before the job) only the engine's own records count.
    result.Output = cp1251(" НЕТ ФАЙЛА SPRAV1.DAT\r\n");
    FindDiagnostics(result);
    ASSERT_EQ(result.EngineStops.size(), 1u);
    EXPECT_FALSE(result.ReportWritten);
}

TEST_F(CalcRun, DiagnosticsAndReportAreFoundOnlyWhereTheEngineWritesThem) {
    QString error;
    ASSERT_TRUE(reg_.EngineFiles().ExtractAll(&error)) << error.toStdString();
    // Object names that hold the report's header or a diagnostic text, on either name line, must
    // not turn a closed network into a report nor a report into a diagnostic.
    const std::string padding(78, '.');
    // The names are: none (the village's own), the report header, 78 dots followed by header and
    // diagnostic (so both fall on the second name line), and the diagnostic text alone.
    for (const std::string& name : {std::string(), std::string("СЕЗОННЫЕ НАГРУЗКИ,КВА"),
                                    padding + "СЕЗОННЫЕ НАГРУЗКИ,КВА СЕТЬ ЗАМКНУТА ЛИБО ИМЕЕТ РАЗРЫВ",
                                    std::string("СЕТЬ ЗАМКНУТА ЛИБО ИМЕЕТ РАЗРЫВ ПО РАСЧЕТНОЙ НАГРУЗКЕ")}) {
        TQuorv04_Project project = village();
        if (!name.empty()) project.Name = cp1251(name);
        const TCalcResult good = RunCalculation(project, CalcSetupOf(reg_, /*engineFilesOnDisk=*/true));
        EXPECT_TRUE(good.ReportWritten) << name;
        EXPECT_FALSE(good.NetworkBroken) << name;
        EXPECT_TRUE(good.EngineStops.empty()) << name;

        // With 6-7 turned into 8-7, node 8 has no feed, and the engine's broken-network diagnostic
        // blocks the report.
        project.Lines[1].Parcels[1].Beg = 8;  // 8 -> 7: node 8 is fed from nowhere
        const TCalcResult broken = RunCalculation(project, CalcSetupOf(reg_, /*engineFilesOnDisk=*/true));
        EXPECT_TRUE(broken.NetworkBroken) << name << utf8(broken.Output);
        EXPECT_FALSE(broken.ReportWritten) << name;  // a blocking diagnostic: no report
    }
}

// "touch started" would create a file in the engine's working directory, so its absence proves the
// script never ran. The job file is not written either, neither for the failed check nor for the
// missing engine files.
TEST_F(CalcRun, NothingIsWrittenOrStartedWhenTheProjectFailsOrTheEngineFilesAreMissing) {
    TQuorv04_Project noLines = village();
    noLines.ClearLines();
    TCalcSetup setup = fakeEngine("touch started");
    EXPECT_EQ(RunCalculation(noLines, setup).Outcome, TCalcOutcome::CheckFailed);
    setup.EngineFilesOnDisk = false;
    EXPECT_EQ(RunCalculation(village(), setup).Outcome, TCalcOutcome::EngineNotReady);
    EXPECT_FALSE(exists(reg_.JobPath()));
    EXPECT_FALSE(exists(workFile("started")));
}

struct EngineFailure {
    const char* name;
    // For nullptr an empty script is still written, but EnginePath points at a file that does not
    // exist.
    const char* script;  // nullptr: no engine program at all
    TCalcOutcome outcome;
};

void PrintTo(const EngineFailure& f, std::ostream* os) { *os << f.name; }

class CalcEngineFailure : public CalcRun, public ::testing::WithParamInterface<EngineFailure> {};

// Every way an engine run can go wrong is reported as a failure, never as a result.
TEST_P(CalcEngineFailure, IsReportedAsAFailure) {
    // An output left behind by an earlier run must not be taken for this run's.
    QFile stale(QFile::decodeName(reg_.OutputPath().c_str()));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.write(cp1251(" КОНЕЦ ЗАДАНИЯ\r\n").c_str());
    stale.close();

    TCalcSetup setup = fakeEngine(GetParam().script ? GetParam().script : "");
    if (!GetParam().script) setup.EnginePath = workFile("no-such-engine");
    // A 300 ms limit kills "sleep 30" long before the 10 s bound checked below.
    setup.Timeout = std::chrono::milliseconds(300);
    int waits = 0;
    setup.WhileWaiting = [&waits] { ++waits; };
    QElapsedTimer clock;
    clock.start();

    const TCalcResult result = RunCalculation(village(), setup);
    EXPECT_EQ(result.Outcome, GetParam().outcome) << result.Message.toStdString();
    EXPECT_FALSE(result.EndedNormally());
    EXPECT_FALSE(result.Message.isEmpty());
    EXPECT_EQ(result.Output.find(cp1251("КОНЕЦ ЗАДАНИЯ")), std::string::npos) << "stale output read";
    EXPECT_LT(clock.elapsed(), 10000) << "the engine was not stopped";
    // Only the timed-out run waits long enough for the roughly 100 ms WhileWaiting calls to be
    // counted for certain.
    if (GetParam().outcome == TCalcOutcome::EngineTimedOut) {
        EXPECT_GT(waits, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CalcEngineFailure,
    ::testing::Values(EngineFailure{"Missing", nullptr, TCalcOutcome::EngineNotStarted},
                      EngineFailure{"NeverEnds", "exec sleep 30", TCalcOutcome::EngineTimedOut},
                      EngineFailure{"Crashes", "kill -KILL $$", TCalcOutcome::EngineCrashed},
                      EngineFailure{"EndsWithAnError", "echo 'NO SPRAV1' > outputg.DAT; exit 5",
                                    TCalcOutcome::EngineFailed},
                      EngineFailure{"WritesNoOutput", "exit 0", TCalcOutcome::OutputUnreadable},
                      // Standard input is closed: a read ends at once instead of waiting.
                      EngineFailure{"AsksTheConsole", "read answer; exit 3", TCalcOutcome::EngineFailed}),
    [](const auto& info) { return std::string(info.param.name); });

// The relative paths in the script work only because the engine runs in the work directory. On a
// failed run, Output and ExitCode are kept.
TEST_F(CalcRun, AnEngineErrorKeepsItsOutputAndRunsInTheWorkDirectory) {
    const TCalcResult result = RunCalculation(village(), fakeEngine("cat untitled1.txt > outputg.DAT; exit 3"));
    EXPECT_EQ(result.Outcome, TCalcOutcome::EngineFailed);
    EXPECT_EQ(result.ExitCode, 3);
    EXPECT_EQ(result.Output, JobText(village()));
}

// A project that passes the checks is never refused by the engine's job reader: damaged
// projects (values pushed past their ranges) either fail a check or reach a calculation.
TEST_F(CalcRun, ProjectsThatPassTheChecksAreNeverRefusedByTheEngine) {
    QString error;
    ASSERT_TRUE(reg_.EngineFiles().ExtractAll(&error)) << error.toStdString();
    // The fixed seed makes every run draw the same projects. The value is taken from bit 8 upward
    // because the low bits of this kind of generator repeat quickly.
    std::uint32_t seed = 16;
    auto random = [&seed](int n) {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<int>((seed >> 8) % static_cast<std::uint32_t>(n));
    };
    // Values at the edges of the checked ranges: 0 and 1, 100 and 101 for the span, 384 and 385
    // for codes, 32767 and 32768 for lengths, and 123456789, wider than a field.
    const int extremes[] = {-1, 0, 1, 2, 3, 99, 100, 101, 384, 385, 999, 1000, 32767, 32768, 123456789};
    int calculated = 0;
    for (int run = 0; run < 40; ++run) {
        TQuorv04_Project p = village();
        for (int change = 0; change < 2; ++change) {
            TParcel& s = p.Lines[static_cast<size_t>(random(2))].Parcels[1];
            TUserKnot& u = s.Users[static_cast<size_t>(random(2))];
            const int v = extremes[random(std::size(extremes))];
            switch (random(12)) {
                case 0: u.code = v; break;
                case 1: u.numb = v; break;
                // Dividing by 100 gives loads such as 0.01 kW, which would be rounded to 0 in the
                // job.
                case 2: u.FixPower = static_cast<float>(v) / (random(2) ? 1.0f : 100.0f); break;
                case 3: u.bED = true; u.WorkCurrent = v; break;
                case 4: u.bED = true; u.InitCurrent = v; break;
                case 5: u.bED = true; u.PowerFactor = v; break;
                case 6: s.Length = v; break;
                case 7: s.LighDemand = v; break;
                case 8: s.Ucount = 2; break;
                // PhaseNumb 0 to 3 and one wire with a cross-section from
                // refdata::SectionOf(0..10) and a mark from 0 to 11, known wires and unknown ones
                // alike.
                case 9: s.PhaseNumb = random(4); s.Wires[random(3)] = {"", refdata::SectionOf(random(11)), random(12)}; break;
                case 10: p.WMark[static_cast<size_t>(random(10))].MarkCode = random(12); break;
                case 11: p.Span = v; break;
            }
        }
        // Projects the checks refuse are skipped; the claim is only about those that pass.
        if (CheckProject(p)) continue;
        const TCalcResult result = RunCalculation(p, CalcSetupOf(reg_, /*engineFilesOnDisk=*/true));
        ASSERT_EQ(result.Outcome, TCalcOutcome::Finished) << run << ": " << result.Message.toStdString();
        EXPECT_TRUE(result.EngineStops.empty()) << run << ": " << utf8(result.EngineStops.front());
        ++calculated;
    }
    // At least six of the 40 projects must reach the engine, so the claim cannot hold merely
    // because nothing was calculated.
    EXPECT_GT(calculated, 5);
}

// Asked to end (a termination signal), the command ends the engine at once.
TEST_F(CalcRun, AnInterruptedRunEndsTheEngine) {
    // exec makes the sleeping process keep the shell's pid, the one written to engine.pid.
    TCalcSetup setup = fakeEngine("echo $$ > engine.pid; exec sleep 30");
    int asked = 0;
    // Cancelled says yes from the fourth call on, which is well under a second at one call about
    // every 100 ms.
    setup.Cancelled = [&asked] { return ++asked > 3; };
    QElapsedTimer clock;
    clock.start();
    const TCalcResult result = RunCalculation(village(), setup);
    EXPECT_EQ(result.Outcome, TCalcOutcome::Interrupted);
    EXPECT_LT(clock.elapsed(), 5000);
    QFile pidFile(QFile::decodeName(workFile("engine.pid").c_str()));
    ASSERT_TRUE(pidFile.open(QIODevice::ReadOnly));
    const int pid = pidFile.readAll().trimmed().toInt();
    ASSERT_GT(pid, 0);
    // Signal 0 only tests whether the process exists. A failure means the engine was ended and
    // reaped.
    EXPECT_NE(::kill(pid, 0), 0) << "the engine still runs";
}

// What the engine says on its console, and why a file could not be written, reach the message.
TEST_F(CalcRun, FailuresShowTheEnginesConsoleAndTheReason) {
    const TCalcResult failed =
        RunCalculation(village(), fakeEngine("echo 'netcalc04: cannot write /x/outputg.DAT' >&2; exit 9"));
    EXPECT_EQ(failed.Outcome, TCalcOutcome::EngineFailed);
    // The engine's standard error reaches the message.
    EXPECT_TRUE(failed.Message.contains("netcalc04: cannot write /x/outputg.DAT")) << failed.Message.toStdString();

    // With SIGXFSZ ignored, a write past RLIMIT_FSIZE fails with an error instead of ending the
    // test process.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    small.rlim_cur = 100;  // the job is longer: its writing fails part-way, as on a full disk
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const TCalcResult unwritten = RunCalculation(village(), fakeEngine("touch started"));
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(unwritten.Outcome, TCalcOutcome::JobNotWritten);
    // The message is "Не записывается файл", the job path, and the system's reason for the failed
    // write.
    EXPECT_EQ(unwritten.Message.toStdString(), "Не записывается файл " + reg_.JobPath() + ": Файл больше, чем разрешено");
}

// An engine that wrote its whole report but then failed (a work file it could not write, say)
// has no report: what it left is never taken for one.
TEST_F(CalcRun, AFailedRunHasNoReportWhateverItsOutputHolds) {
    QString error;
    ASSERT_TRUE(reg_.EngineFiles().ExtractAll(&error)) << error.toStdString();
    // The script runs the real engine, which writes its whole report, then exits 1. The run must
    // still be EngineFailed with no report, and its message must start with the exit code text.
    const std::string script = "./" + std::string(refdata::kEngineFileName) + "; exit 1";
    const TCalcResult result = RunCalculation(village(), fakeEngine(script.c_str()));
    EXPECT_EQ(result.Outcome, TCalcOutcome::EngineFailed);
    EXPECT_NE(result.Output.find(cp1251("СЕЗОННЫЕ НАГРУЗКИ,КВА")), std::string::npos);
    EXPECT_FALSE(result.ReportWritten);
    EXPECT_TRUE(result.Message.startsWith("Расчётная программа завершилась с кодом 1")) << result.Message.toStdString();
}

TEST_F(CalcRun, AJobFileThatCannotBeCreatedStopsTheCommand) {
    TCalcSetup setup = fakeEngine("touch started");
    // The directory "missing" does not exist, so opening the job file fails. The message gives the
    // path and the system's reason, and the script is never run.
    setup.JobPath = workFile("missing/untitled1.txt");
    const TCalcResult result = RunCalculation(village(), setup);
    EXPECT_EQ(result.Outcome, TCalcOutcome::JobNotWritten);
    EXPECT_EQ(result.Message.toStdString(), "Не открывается файл " + setup.JobPath + ": Нет такого файла или каталога");
    EXPECT_FALSE(exists(workFile("started")));
}

}  // namespace
}  // namespace q04::editor
