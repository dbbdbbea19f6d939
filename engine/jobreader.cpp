// NC0402 (job reader) and NC0406 (load components of a consumer group).
#include "engine/jobreader.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <optional>
#include <vector>

#include "common/codepage.h"
#include "common/fields.h"
#include "common/layout.h"
#include "common/textfile.h"
#include "engine/directory1.h"
#include "engine/jobcheck.h"
#include "engine/readcache.h"
#include "engine/refdirs.h"

namespace q04::engine {

namespace {

using enginerule::JobField;
using enginerule::kFieldWidth;
using enginerule::kLineUsed;
using enginerule::kNameWidth;
// The record length limit passed to RecordLayout::apply when echoing table 2.
constexpr size_t kEchoRecordLength = 132;  // the longest record of the table-2 echo

// Why a table line was rejected.
struct LineError {
    // ExtraFirst is an extra-consumer line that comes before any section line. reportError turns
    // it into a Value refusal of value 1.
    enum class Kind { Conversion, Value, ExtraFirst } kind;
    int value = 0;    // value number (within the section for table 2); for a conversion, the
                      // value that did not convert (the message does not name it)
    int section = 0;  // table 2 only
};

// A conversion failure has no section, so the section stays 0.
LineError conversion(int value) { return LineError{LineError::Kind::Conversion, value}; }

// Cuts the text to `width` and pads it with spaces. For example, "AB" at width 4 gives "AB  ".
std::string padTo(std::string_view text, size_t width) {
    std::string s(text.substr(0, std::min(text.size(), width)));
    s.resize(width, ' ');
    return s;
}

// Where the lines of the current table come from.
class TableSource {
public:
    // Reads the job file and the console through the shared engine state. It keeps no position of
    // its own.
    explicit TableSource(EngineState& s) : s_(s) {}

    // The next line from the job file, or nothing at its end.
    const std::string* fromFile() { return s_.jobFile.next(); }

    // A replacement line from the console. Nothing means: the operator dropped the job.
    // The end of the console input ends the run.
    std::optional<std::string> fromConsole() {
        // With no console, or when its input has ended, the operator-stop record is listed and the
        // run stops with OperatorStop.
        std::string line;
        if (!s_.console || !std::getline(*s_.console, line)) {
            s_.sayList("ЗАДАЧА СНЯТА ПО КОМАНДЕ ОПЕРАТОРА");
            s_.stop(ExitCode::OperatorStop);
        }
        // Drops a trailing CR so that a CRLF console line compares the same as an LF line.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // The console speaks the file's code page; a UTF-8 terminal line is taken as such.
        if (auto bytes = encode(line, CodePage::Cp1251)) line = *bytes;
        // Callers take a blank line as the operator dropping the job.
        return line;
    }

private:
    EngineState& s_;
};

// True for an empty line or a line of spaces only. Any other character, tabs included, makes the
// line non-blank.
bool isBlank(std::string_view line) { return line.find_first_not_of(' ') == std::string_view::npos; }

// Reads one job: two name lines, tables 1-3 and table 4. Values go into s_.job and s_.net, and
// each accepted table is echoed to s_.out. refusal_ is null for a plain run. For checkJob it
// points at the refusal to fill in.
class JobReader {
public:
    JobReader(EngineState& s, JobRefusal* refusal) : s_(s), src_(s), refusal_(refusal) {}
    // Only clears the pointer. The SPR5.DAT bytes stay in readCache for later jobs.
    ~JobReader() { closeSpr5(); }
    void read();

private:
    // Tables 1-3: one line each, corrected from the console. False when the job was dropped.
    template <typename Check>
    bool readSingleLineTable(int table, Check check);
    bool readTable4();

    std::optional<LineError> checkTable1(std::string_view line);
    std::optional<LineError> checkTable2(std::string_view line);
    std::optional<LineError> checkTable3(std::string_view line);
    // Table 4, one line: its values, then the steps of a section line or of an extra-consumer
    // line, then the loads of its consumer group.
    std::optional<LineError> checkTable4(std::string_view line, bool& isSection);
    std::optional<LineError> readTable4Values(std::string_view line);
    std::optional<LineError> checkExtraConsumerLine();
    std::optional<LineError> checkSectionLine(std::string_view line);
    std::optional<LineError> checkNodesAndLength();
    std::optional<LineError> checkConsumers(bool noConsumer);
    std::optional<LineError> checkSectionCodes();
    std::optional<LineError> checkLighting(std::string_view line);
    std::optional<LineError> checkMotor(bool noConsumer);
    std::optional<LineError> checkExistingWires();
    std::optional<LineError> loadConsumerGroup();
    void storeTable4Line(bool isSection);

    void echoTable1();
    void echoTable2();
    void echoTable3();
    void echoTable4Line();

    Record errorRecord(int table, const LineError& e) const;
    void reportError(int table, const LineError& e, std::string_view line);
    // The job file ends inside a job's name or tables 1-3: the run ends.
    [[noreturn]] void stopIncomplete() {
        // The record is built first so that the stored refusal message is exactly what gets
        // written.
        const Record r = Record()
                             .text(cp1251(" НАБОР ИСХОДНЫХ ДАННЫХ В ЗАДАНИИ"))
                             .i(s_.run.jobNumber, 3)
                             .text(cp1251(" НЕПОЛНЫЙ"));
        refuse(JobRefusal::Kind::Incomplete, 0, 0, 0, std::string(r.str()));
        s_.out.write(r);
        s_.stop(ExitCode::JobFile);
    }
    void dropJob(std::string_view why);
    // Remembers the first refusal for a caller that asked for it.
    void refuse(JobRefusal::Kind kind, int table, int value, int section, std::string message) {
        // Only the first refusal is kept. Errors in console replacements that follow do not
        // overwrite it. Only table 4 has a row, which is lineNo_.
        if (!refusal_ || refused_) return;
        refused_ = true;
        *refusal_ = JobRefusal{kind, table, table == 4 ? lineNo_ : 0, value, section, std::move(message)};
    }
    // The ranges come from enginerule with bounds taken from directory 1, so some limits depend on
    // the reference file.
    bool within(JobField f, double v) const { return enginerule::rangeOf(f, dirBounds(s_.dir1)).contains(v); }
    void tableHeader(int table) {
        s_.out.write("");
        s_.out.write(Record().text(cp1251(" ТАБЛИЦА")).i(table, 2));
    }
    bool existingWireOk(int mark, int section) const;
    void openSpr5();
    void closeSpr5() {
        spr5_ = nullptr;
    }
    ConsumerRecord readConsumer(int code);

    EngineState& s_;
    TableSource src_;
    // Null when no caller asked for a refusal. refused_ marks that the first one has been stored.
    JobRefusal* refusal_ = nullptr;
    bool refused_ = false;
    const std::string* spr5_ = nullptr;  // SPR5.DAT, read once per run
    // The table-4 line number from 1. It counts accepted section lines and extra-consumer lines
    // alike.
    int lineNo_ = 1;
    // Set once a section line has been stored. Extra-consumer lines need it.
    bool sectionSeen_ = false;

    // The table-4 line being checked.
    std::array<std::int64_t, 22> v4_{};  // values 1..21 (value 6 unused here)
    Real load_ = 0;                      // value 6
    bool loadPlus_ = false, lightPlus_ = false;
    std::int32_t light_ = 0;             // value 9 after its default
    std::string_view lightField_;        // value 9 as written
    // Four seasons of eight load components each, filled by NC0406 for the line's consumer group.
    std::array<Real, 32> components_{};
};

// Builds one of three record shapes. A conversion names the table, or the row for table 4.
// ExtraFirst names value 1 of table 4. A value error names the value, together with its section
// for table 2 or its row for table 4.
Record JobReader::errorRecord(int table, const LineError& e) const {
    Record r;
    if (e.kind == LineError::Kind::Conversion) {
        if (table == 4)
            r.text(cp1251(" ОШИБКА ФОРМАТНОГО ПРЕОБРАЗОВАНИЯ В СТРОКЕ")).i(lineNo_, 4).text(cp1251(" ТАБЛИЦЫ 4"));
        else
            r.text(cp1251(" ОШИБКА ФОРМАТНОГО ПРЕОБРАЗОВАНИЯ В ТАБЛИЦЕ")).i(table, 2);
    } else if (e.kind == LineError::Kind::ExtraFirst) {
        r.text(cp1251(" ОШИБКА В ГРАФЕ")).i(1, 3).text(cp1251(" ТАБЛИЦЫ")).i(4, 2);
    } else {
        r.text(cp1251(" ОШИБКА В ГРАФЕ")).i(e.value, 3);
        if (table == 2)
            r.text(cp1251(" РАЗДЕЛА")).i(e.section, 2).text(cp1251(" ТАБЛИЦЫ 2"));
        else if (table == 4)
            r.text(cp1251(" СТРОКИ")).i(lineNo_, 4).text(cp1251(" ТАБЛИЦЫ 4"));
        else
            r.text(cp1251(" ТАБЛИЦЫ")).i(table, 2);
    }
    return r;
}

// Stores the refusal, then writes the error record and the offending line, then the three console
// prompts asking for a replacement line.
void JobReader::reportError(int table, const LineError& e, std::string_view line) {
    const Record r = errorRecord(table, e);
    if (e.kind == LineError::Kind::Conversion)
        refuse(JobRefusal::Kind::Conversion, table, e.value, 0, std::string(r.str()));
    else if (e.kind == LineError::Kind::ExtraFirst)
        refuse(JobRefusal::Kind::Value, table, 1, 0, std::string(r.str()));
    else
        refuse(JobRefusal::Kind::Value, table, e.value, e.section, std::string(r.str()));
    s_.out.write(r);
    s_.out.write(Record().text(" ").text(line));
    s_.say(" ДЛЯ ИСПРАВЛЕНИЯ ОШИБКИ ВВЕДИТЕ СТРОКУ ЗАНОВО.");
    s_.say(" ДЛЯ ВЫХОДА ИЗ ТЕКУЩЕГО ЗАДАНИЯ И ПЕРЕХОДА К СЛЕДУЮЩЕМУ");
    s_.say(" ЗАДАНИЮ НАЖМИТЕ НА КЛАВИШУ <ВК>,ДЛЯ ВЫХОДА ИЗ ЗАДАЧИ - ^Z");
}

void JobReader::dropJob(std::string_view why) {
    const Record r = Record().text(cp1251(" ЗАДАНИЕ")).i(s_.run.jobNumber, 3).text(cp1251(why));
    if (why == " СНЯТО ПО ИЗБЫТКУ ДАННЫХ")
        refuse(JobRefusal::Kind::TooMany, 4, 0, 0, std::string(r.str()));
    else if (why == " СНЯТО ПО НЕДОСТАТКУ ДАННЫХ")
        refuse(JobRefusal::Kind::NoSection, 4, 0, 0, std::string(r.str()));
    s_.out.write(r);
    s_.run.jobStatus = 2;
    closeSpr5();
}

// Reads the table's single line from the file. An absent line means the job is incomplete. The
// line is then checked again after each console replacement until it passes. A blank replacement
// drops the job and returns false.
template <typename Check>
bool JobReader::readSingleLineTable(int table, Check check) {
    tableHeader(table);
    const std::string* fileLine = src_.fromFile();
    if (!fileLine) {
        stopIncomplete();
    }
    // Columns past kLineUsed are ignored, whether the line comes from the file or from the
    // console.
    std::string line = fileLine->substr(0, std::min(fileLine->size(), kLineUsed));
    while (true) {
        const auto error = check(line);
        if (!error) return true;
        reportError(table, *error, line);
        const auto replacement = src_.fromConsole();
        if (isBlank(*replacement)) {
            dropJob(" СНЯТО ПО КОМАНДЕ ОПЕРАТОРА");
            return false;
        }
        line = replacement->substr(0, std::min(replacement->size(), kLineUsed));
    }
}

// ---- table 1 ----

std::optional<LineError> JobReader::checkTable1(std::string_view line) {
    // Nine values: values 1-8 must fit 16 bits and value 9 must fit 32 bits. A value outside its
    // width is a conversion error naming that value.
    FieldCursor c(line, kFieldWidth);
    std::array<std::int64_t, 10> v{};
    for (int i = 1; i <= 9; ++i) {
        const auto x = parseIntField(c.next(), i == 9 ? INT32_MIN : INT16_MIN, i == 9 ? INT32_MAX : INT16_MAX);
        if (!x) return conversion(i);
        v[i] = *x;
    }
    // A "+" before value 4 selects transformer standard 2. Without it, standard 1 is used.
    const bool plus = plusBeforeValue(line, 4);
    auto bad = [](int n) { return LineError{LineError::Kind::Value, n}; };
    const auto& d = s_.dir1;
    JobInput& job = s_.job;

    if (!within(JobField::SubstationNumber, v[1])) return bad(1);
    if (!within(JobField::SubstationExists, v[2])) return bad(2);
    // A transformer count of 0 takes 1.
    if (v[3] == 0) v[3] = 1;
    if (!within(JobField::TransformerCount, v[3])) return bad(3);
    // Value 4: 0 (choose) or a power of the standard the "+" selects.
    job.transformerStandard = plus ? 2 : 1;
    job.transformerIndex = 0;
    // A power of 0 means the engine chooses one. It is refused when value 2 is 1.
    if (v[4] == 0) {
        if (v[2] == 1) return bad(4);
    } else {
        // A "+" power is refused unless value 2 is 1.
        if (plus && v[2] != 1) return bad(4);
        // The power must be one of the standard's listed powers. When several match, the last
        // index found is kept.
        const int count = d.dirConst.at(job.transformerStandard);  // the powers of that standard
        for (int i = 1; i <= count; ++i)
            if (d.transformerPower(job.transformerStandard, i) == v[4]) job.transformerIndex = i;
        if (job.transformerIndex == 0) return bad(4);
    }
    // Winding connection 1 is refused with standard 2.
    if (!within(JobField::WindingConnection, v[5]) || (v[5] == 1 && job.transformerStandard == 2)) return bad(5);
    if (!within(JobField::LoadKind, v[6])) return bad(6);
    if (v[7] == 0) v[7] = 1;
    if (!within(JobField::Zone, v[7])) return bad(7);
    // Values 1-8 go into the job header before NC0403 is called with the engine state. A false
    // result from NC0403 refuses value 7.
    for (int i = 1; i <= 8; ++i) job.header.at(i) = static_cast<std::int16_t>(v[i]);
    job.phaseMethod = static_cast<std::int32_t>(v[9]);
    if (!NC0403(s_)) return bad(7);
    // Mode 1 means the engine chooses a power. Otherwise the mode is value 2 plus the standard.
    // For example, value 2 of 1 with a "+" power gives 3.
    job.transformerMode = v[4] == 0 ? 1 : static_cast<int>(v[2]) + job.transformerStandard;
    return std::nullopt;
}

void JobReader::echoTable1() {
    const JobInput& j = s_.job;
    // For standard 2, a "+" is written into the blank just before the first digit, so "  250"
    // becomes " +250". A power that fills all five columns gets no "+".
    std::string power = formatI(j.header(JobHeader::TransformerPower), 5);
    if (j.transformerStandard == 2) {
        const size_t digits = power.find_first_not_of(' ');
        if (digits != std::string::npos && digits > 0) power[digits - 1] = '+';
    }
    Record r;
    r.text(" :")
        .i(j.header(JobHeader::SubstationNumber), 5)
        .text(" :")
        .i(j.header(JobHeader::SubstationExists), 2)
        .text(" :")
        .i(j.header(JobHeader::TransformerCount), 2)
        .text(" :");
    r.text(power)
        .text(" :")
        .i(j.header(JobHeader::WindingConnection), 2)
        .text(" :")
        .i(j.header(JobHeader::LoadKind), 3)
        .text(" :");
    r.i(j.header(JobHeader::Zone), 2).text(" :").i(j.header(JobHeader::SeasonTemperature), 4).text(" :");
    s_.out.write(r);
}

// ---- table 2 ----

std::optional<LineError> JobReader::checkTable2(std::string_view line) {
    const auto& d = s_.dir1;
    // n is the number of cross-sections in directory 1. The line holds 2n+2 integers and then two
    // real losses.
    const int n = d.dirConst(DirConst::Sizes);
    FieldCursor c(line, kFieldWidth);
    // The values are indexed from 1, so there are 2n+3 slots.
    std::vector<std::int64_t> v(static_cast<size_t>(2 * n + 3), 0);
    for (int i = 1; i <= 2 * n + 2; ++i) {
        const auto x = parseIntField(c.next(), INT16_MIN, INT16_MAX);
        if (!x) return conversion(i);
        v[static_cast<size_t>(i)] = *x;
    }
    Real loss[2];
    for (int i = 0; i < 2; ++i) {
        const auto x = parseRealField(c.next());
        // The loss fields are value numbers 2n+3 and 2n+4. With n = 10, a bad loss is reported as
        // value 23 or 24.
        if (!x) return conversion(2 * n + 3 + i);
        loss[i] = *x;
    }
    auto bad = [](int section, int value) { return LineError{LineError::Kind::Value, value, section}; };
    JobInput& job = s_.job;
    job.wireChoice.fill(0);

    // Section 1: the mark allowed for each cross-section.
    for (int i = 1; i <= n; ++i) {
        const auto m = v[static_cast<size_t>(i)];
        if (!within(JobField::WireMark, static_cast<double>(m))) return bad(1, i);
        if (m > 0) {
            const int mi = static_cast<int>(m);
            if (d.markSelectable(mi) != 1 || d.wireR0(i, mi) == 0 || d.wireIadm(i, mi) == 0) return bad(1, i);
        }
        // Slots 1..n of wireChoice hold the marks, slots 11..10+n the flags, slot 21 the count and
        // slot 22 the cost region.
        job.wireChoice(i) = static_cast<std::int16_t>(m);
    }
    // Section 2: flags.
    for (int i = 1; i <= n; ++i) {
        auto f = v[static_cast<size_t>(n + i)];
        if (!within(JobField::Flag, static_cast<double>(f))) return bad(2, i);
        // A cross-section without a mark is stored with flag 1.
        if (job.wireChoice(i) == 0) f = 1;
        job.wireChoice(10 + i) = static_cast<std::int16_t>(f);
    }
    // Section 3: the number of cross-sections that may be used, and the cost region.
    int usable = 0;
    // Cross-sections that can be used have a mark and flag 0.
    for (int i = 1; i <= n; ++i)
        if (job.wireChoice(i) != 0 && job.wireChoice(10 + i) == 0) ++usable;
    auto count = v[static_cast<size_t>(2 * n + 1)];
    // With 3 usable cross-sections, a count of 4 or of -1 is refused, and a count of 0 takes 3. No
    // usable cross-section refuses value 1 of section 3.
    if (usable < 1 || count < 0 || count > usable) return bad(3, 1);
    if (count == 0) count = usable;
    job.wireChoice(21) = static_cast<std::int16_t>(count);
    const auto region = v[static_cast<size_t>(2 * n + 2)];
    if (!within(JobField::CostRegion, static_cast<double>(region))) return bad(3, 2);
    job.wireChoice(22) = static_cast<std::int16_t>(region);
    // NC0404 is consulted only after the region is stored. Its false result refuses value 2 of
    // section 3.
    if (!NC0404(s_)) return bad(3, 2);
    // Section 4: allowed voltage losses.
    if (!within(JobField::AllowedLossPhase, loss[0])) return bad(4, 1);
    // The lighting loss must lie between 0 and the phase loss. A value of 0 takes the phase loss.
    if (loss[1] < 0 || loss[1] > loss[0]) return bad(4, 2);
    if (loss[1] == 0) loss[1] = loss[0];
    job.allowedLossPhase = loss[0];
    job.allowedLossLighting = loss[1];

    // Fills every slot up to kMaxSizes. Slots past n, or without a mark, get zero values and an
    // 8-space mark name.
    for (int i = 1; i <= kMaxSizes; ++i) {
        const int m = i <= n ? job.wireChoice(i) : 0;
        job.chosenR0(i) = m > 0 ? d.wireR0(i, m) : 0;
        job.chosenIadm(i) = m > 0 ? d.wireIadm(i, m) : 0;
        job.chosenMarkName(i) = m > 0 ? MARKA(s_, m, i) : std::string(8, ' ');
    }
    return std::nullopt;
}

// Uses the first line of FORMAT.DAT as the record layout. The two-column counts at offsets 6 and
// 18 are overwritten with n, so the layout repeats as many times as there are cross-sections. If
// the file is missing, the line is shorter than 20, the parse fails or the apply fails, the run
// stops with Template.
void JobReader::echoTable2() {
    const int n = s_.dir1.dirConst(DirConst::Sizes);
    std::string layoutText;
    std::optional<RecordLayout> layout;
    if (const auto bytes = s_.readFile("FORMAT.DAT")) {
        const auto lines = splitLines(*bytes);
        if (!lines.empty() && lines[0].size() >= 20) {
            layoutText = lines[0];
            const std::string count = formatI(n, 2);
            layoutText.replace(6, 2, count);
            layoutText.replace(18, 2, count);
            layout = RecordLayout::parse(layoutText);
        }
    }
    // The values go in the layout's order: n marks, n flags, the count, the region and the two
    // losses.
    std::vector<double> values;
    const JobInput& j = s_.job;
    for (int i = 1; i <= n; ++i) values.push_back(j.wireChoice(i));
    for (int i = 1; i <= n; ++i) values.push_back(j.wireChoice(10 + i));
    values.push_back(j.wireChoice(21));
    values.push_back(j.wireChoice(22));
    values.push_back(j.allowedLossPhase);
    values.push_back(j.allowedLossLighting);
    std::optional<std::string> record;
    if (layout) record = layout->apply(values, nullptr, kEchoRecordLength);
    if (!record) {
        s_.sayList("НЕДИАГНОСТИРУЕМАЯ ОШИБКА ПРИ ОБРАЩЕНИИ К FORMAT.DAT");
        s_.stop(ExitCode::Template);
    }
    s_.out.write(*record);
}

// ---- table 3 ----

std::optional<LineError> JobReader::checkTable3(std::string_view line) {
    // Table 3 has 22 values, each of which must fit 16 bits.
    std::vector<std::int64_t> v;
    FieldCursor c(line, kFieldWidth);
    for (int i = 1; i <= 22; ++i) {
        const auto x = parseIntField(c.next(), INT16_MIN, INT16_MAX);
        if (!x) return conversion(i);
        v.push_back(*x);
    }
    auto bad = [](int n) { return LineError{LineError::Kind::Value, n}; };
    JobInput& job = s_.job;
    auto at = [&](int i) -> std::int64_t& { return v[static_cast<size_t>(i - 1)]; };

    if (!within(JobField::ProtectionDirectory, static_cast<double>(at(1)))) return bad(1);
    job.options(JobOption::ProtectionDirectory) = static_cast<std::int16_t>(at(1));
    // The protection directory is stored first and then NC0405 is asked with the engine state. Its
    // false result refuses value 1.
    if (!NC0405(s_)) return bad(1);
    if (!within(JobField::Span, static_cast<double>(at(2)))) return bad(2);
    // A minimum protected length of 0 takes the engine's default before the range check.
    if (at(3) == 0) at(3) = enginerule::kDefaultMinProtectedLength;
    if (!within(JobField::MinProtectedLength, static_cast<double>(at(3)))) return bad(3);
    for (int i = 4; i <= 22; ++i)
        if (!within(JobField::Flag, static_cast<double>(at(i)))) return bad(i);
    // A non-zero value 6 forces value 5 to 1.
    if (at(6) != 0) at(5) = 1;
    for (int i = 1; i <= 22; ++i) job.options.at(i) = static_cast<std::int16_t>(at(i));
    return std::nullopt;
}

void JobReader::echoTable3() {
    const JobInput& j = s_.job;
    Record r;
    r.text(" :")
        .i(j.options(JobOption::ProtectionDirectory), 3)
        .text(" :")
        .i(j.options(JobOption::Span), 3)
        .text(" :")
        .i(j.options(JobOption::MinProtectedLength), 5)
        .text(" :");
    for (int i = 4; i <= 22; ++i) r.i(j.options.at(i), 2).text(" :");
    s_.out.write(r);
}

// ---- table 4 ----

bool JobReader::existingWireOk(int mark, int section) const {
    const auto& d = s_.dir1;
    // (0, 0) is no existing wire. Any other pair needs a mark and a cross-section in directory-1
    // range, and both a resistance and an admissible current for it.
    if (mark == 0 && section == 0) return true;
    if (mark < 1 || mark > d.dirConst(DirConst::Marks) || section < 1 || section > d.dirConst(DirConst::Sizes))
        return false;
    return d.wireR0(section, mark) != 0 && d.wireIadm(section, mark) != 0;
}

void JobReader::openSpr5() {
    // SPR5.DAT is read into readCache once and shared by every job of the run. spr5_ points into
    // that cache.
    std::optional<std::string>& spr5 = readCache(s_).spr5;
    if (!spr5) spr5 = s_.readFile("SPR5.DAT");
    if (!spr5) {
        s_.sayList("НЕДИАГНОСТИРУЕМАЯ ОШИБКА ПРИ ЧТЕНИИ ФАЙЛА SPR5.DAT");
        s_.stop(ExitCode::Template);
    }
    spr5_ = &*spr5;
}

ConsumerRecord JobReader::readConsumer(int code) {
    // A record starts at (code - 1) * kSpr5RecordBytes. The check covers 14 four-byte words: two
    // that are skipped and the 12 reals read from byte 8. For example, code 2 starts one record
    // length in.
    const size_t at = static_cast<size_t>(code - 1) * kSpr5RecordBytes;
    if (code < 1 || at + 14 * 4 > spr5_->size()) {
        s_.sayList("НЕДИАГНОСТИРУЕМАЯ ОШИБКА ПРИ ЧТЕНИИ ФАЙЛА SPR5.DAT");
        s_.stop(ExitCode::Template);
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(spr5_->data() + at);
    ConsumerRecord w{};
    for (int i = 0; i < 12; ++i) {
        const unsigned char* p = bytes + 4 * (i + 2);
        // Assembles each word little-endian before bit_cast, so the result does not depend on the
        // host's byte order.
        const std::uint32_t u = std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
                                std::uint32_t{p[3]} << 24;  // little-endian words
        w[static_cast<size_t>(i)] = std::bit_cast<Real>(u);
    }
    return w;
}

// The line's values are read first. Its kind, steps and consumer loads are checked only when every
// value converts. isSection is set as soon as the values are read.
std::optional<LineError> JobReader::checkTable4(std::string_view line, bool& isSection) {
    if (auto e = readTable4Values(line)) return e;
    // Value 1 of 0 marks an extra-consumer line.
    isSection = v4_[1] != 0;
    if (auto e = isSection ? checkSectionLine(line) : checkExtraConsumerLine()) return e;
    return loadConsumerGroup();
}

// The 21 values (6 a real) and the "+" signs of values 6 and 9.
std::optional<LineError> JobReader::readTable4Values(std::string_view line) {
    FieldCursor c(line, kFieldWidth);
    for (int i = 1; i <= 21; ++i) {
        const std::string_view field = c.next();
        if (i == 6) {
            const auto x = parseRealField(field);
            if (!x) return conversion(i);
            load_ = *x;
            v4_[6] = 0;
            continue;
        }
        // The raw text of value 9 is kept so checkLighting can tell an empty field from a written
        // 0. It points into `line`, so it is valid only during this checkTable4 call.
        if (i == 9) lightField_ = field;
        const auto x = parseIntField(field, INT16_MIN, INT16_MAX);
        if (!x) return conversion(i);
        v4_[static_cast<size_t>(i)] = *x;
    }
    loadPlus_ = plusBeforeValue(line, 6);
    lightPlus_ = plusBeforeValue(line, 9);
    return std::nullopt;
}

// Extra consumers at the end node of the section line above: a code, a count and a load, all
// else 0.
std::optional<LineError> JobReader::checkExtraConsumerLine() {
    auto bad = [](int n) { return LineError{LineError::Kind::Value, n}; };
    auto v = [&](int i) -> std::int64_t& { return v4_[static_cast<size_t>(i)]; };
    // An extra-consumer line before any section line has nothing to attach to.
    if (!sectionSeen_) return LineError{LineError::Kind::ExtraFirst};
    if (v(2) != 0) return bad(2);
    if (v(3) != 0) return bad(3);
    if (v(4) == 0 || !within(JobField::ConsumerCode, static_cast<double>(v(4)))) return bad(4);
    if (!within(JobField::ConsumerCount, static_cast<double>(v(5)))) return bad(5);
    // A count of 0 takes 1.
    if (v(5) == 0) v(5) = 1;
    if (!within(JobField::ConsumerLoad, load_)) return bad(6);
    for (int i = 7; i <= 21; ++i)
        if (v(i) != 0) return bad(i);
    // Extra consumers bring no street lighting of their own.
    light_ = 0;
    return std::nullopt;
}

// Values are checked in this order, so the first bad value reported is the lowest-numbered one
// each step reaches.
std::optional<LineError> JobReader::checkSectionLine(std::string_view line) {
    const bool noConsumer = v4_[4] == 0;
    if (auto e = checkNodesAndLength()) return e;
    if (auto e = checkConsumers(noConsumer)) return e;
    if (auto e = checkSectionCodes()) return e;
    if (auto e = checkLighting(line)) return e;
    if (auto e = checkMotor(noConsumer)) return e;
    return checkExistingWires();
}

// Values 1-3: start node, end node, length.
std::optional<LineError> JobReader::checkNodesAndLength() {
    auto bad = [](int n) { return LineError{LineError::Kind::Value, n}; };
    auto v = [&](int i) { return static_cast<double>(v4_[static_cast<size_t>(i)]); };
    if (!within(JobField::Node, v(1))) return bad(1);
    // The end node must differ from the start node. Test line "2,2,..." is refused at value 2.
    if (!within(JobField::Node, v(2)) || v(2) == v(1)) return bad(2);
    if (!within(JobField::Length, v(3))) return bad(3);
    return std::nullopt;
}

// Values 4-6: consumer code, count and load; without a code neither count nor load.
std::optional<LineError> JobReader::checkConsumers(bool noConsumer) {
    auto bad = [](int n) { return LineError{LineError::Kind::Value, n}; };
    auto v = [&](int i) -> std::int64_t& { return v4_[static_cast<size_t>(i)]; };
    if (!within(JobField::ConsumerCode, static_cast<double>(v(4)))) return bad(4);
    // Without a consumer code, a count is refused. For example, code 0 with count 2 refuses value
    // 5. With a code, a count of 0 takes 1.
    if (!within(JobField::ConsumerCount, static_cast<double>(v(5))) || (noConsumer && v(5) != 0)) return bad(5);
    if (!noConsumer && v(5) == 0) v(5) = 1;
    if (!within(JobField::ConsumerLoad, load_) || (noConsumer && load_ != 0)) return bad(6);
    return std::nullopt;
}

// Values 7 and 8: the section code and the change of marks at the end node.
std::optional<LineError> JobReader::checkSectionCodes() {
    auto bad = [](int n) { return LineError{LineError::Kind::Value, n}; };
    auto v = [&](int i) { return static_cast<double>(v4_[static_cast<size_t>(i)]); };
    if (!within(JobField::SectionCode, v(7))) return bad(7);
    if (!within(JobField::Flag, v(8))) return bad(8);
    return std::nullopt;
}

// Value 9: the street lighting; an empty field (nothing between its two commas) means 3 W per
// metre of the section.
std::optional<LineError> JobReader::checkLighting(std::string_view line) {
    auto v = [&](int i) { return v4_[static_cast<size_t>(i)]; };
    if (!within(JobField::Lighting, static_cast<double>(v(9)))) return LineError{LineError::Kind::Value, 9};
    auto nineCommas = [&] {
        int commas = 0;
        for (const char ch : line)
            if (ch == ',' && ++commas == 9) return true;
        return false;
    };
    // The default applies only when the field is blank, carries no "+", and the line really has a
    // ninth comma. A line that stops before value 9 keeps value 9 as read. For kSection, the empty
    // field and a length of 120 give 120 times kLightingWattsPerMetre.
    const bool lightDefault = isBlank(lightField_) && !lightPlus_ && nineCommas();
    light_ = lightDefault ? static_cast<std::int32_t>(enginerule::kLightingWattsPerMetre * v(3))
                          : static_cast<std::int32_t>(v(9));
    return std::nullopt;
}

// Values 10-14: the motor; with a running current of 2 A or more the starting current exceeds
// it and the percentages lie in 0..100 (0 takes the default), otherwise all are 0.
std::optional<LineError> JobReader::checkMotor(bool noConsumer) {
    auto bad = [](int n) { return LineError{LineError::Kind::Value, n}; };
    auto v = [&](int i) -> std::int64_t& { return v4_[static_cast<size_t>(i)]; };
    // A motor exists when value 10 reaches kMotorFromCurrent. Without a motor, values 11-14 must
    // be 0. For example, a running current of 5 with a starting current of 5 refuses value 11.
    const bool motor = v(10) >= enginerule::kMotorFromCurrent;
    if (!within(JobField::MotorRunCurrent, static_cast<double>(v(10))) || (noConsumer && v(10) != 0)) return bad(10);
    if (motor ? v(11) <= v(10) : v(11) != 0) return bad(11);
    if (noConsumer && v(11) != 0) return bad(11);
    for (int i = 12; i <= 14; ++i) {
        if (noConsumer && v(i) != 0) return bad(i);
        if (motor ? !within(JobField::MotorPercent, static_cast<double>(v(i))) : v(i) != 0) return bad(i);
        // A zero in value 12 takes the default start cos. A zero in value 13 or 14 takes the
        // default voltage percentage.
        if (motor && v(i) == 0)
            v(i) = i == 12 ? enginerule::kDefaultMotorStartCos : enginerule::kDefaultMotorVoltage;
    }
    return std::nullopt;
}

// Values 15-21: the existing wires; a phase count exactly when a phase wire is given.
std::optional<LineError> JobReader::checkExistingWires() {
    auto bad = [](int n) { return LineError{LineError::Kind::Value, n}; };
    auto v = [&](int i) { return v4_[static_cast<size_t>(i)]; };
    // The pairs (16,17), (18,19) and (20,21) are mark and cross-section. A refusal names the
    // mark's value number. Value 15 must be non-zero exactly when the first pair is not (0, 0).
    const bool phaseGiven = v(16) != 0 || v(17) != 0;
    if (!within(JobField::ExistingPhases, static_cast<double>(v(15))) || (v(15) != 0) != phaseGiven) return bad(15);
    for (int i = 16; i <= 20; i += 2)
        if (!existingWireOk(static_cast<int>(v(i)), static_cast<int>(v(i + 1)))) return bad(i);
    return std::nullopt;
}

// The consumer group's load components from its SPR5.DAT record.
std::optional<LineError> JobReader::loadConsumerGroup() {
    auto v = [&](int i) { return v4_[static_cast<size_t>(i)]; };
    components_.fill(0);
    // Code 0 contributes no load components.
    if (v(4) == 0) return std::nullopt;
    const ConsumerRecord w = readConsumer(static_cast<int>(v(4)));
    // An empty record is a code nobody uses: it would give no load, even a load the job
    // gives, and a motor on it would get phases but no wire.
    if (std::all_of(w.begin(), w.end(), [](Real x) { return x == 0; })) return LineError{LineError::Kind::Value, 4};
    // A load of 0 uses only the record. A written load is Given, and with a "+" it is
    // GivenSpecific.
    const LoadKind kind = load_ == 0 ? LoadKind::None : (loadPlus_ ? LoadKind::GivenSpecific : LoadKind::Given);
    // NC0406 fails when the record gives no reference load to scale the written load by. That
    // refuses value 6.
    if (!NC0406(w, static_cast<int>(v(5)), load_, kind, components_)) return LineError{LineError::Kind::Value, 6};
    return std::nullopt;
}

void JobReader::storeTable4Line(bool isSection) {
    Network& net = s_.net;
    auto v = [&](int i) { return static_cast<std::int16_t>(v4_[static_cast<size_t>(i)]); };
    if (isSection) {
        // Slot k is the next free section. Slot 1 is the busbar section, so the job's first
        // section line goes to slot 2.
        const int k = net.sectionCount;
        net.startNode(k) = v(1);
        net.endNode(k) = v(2);
        net.sectionLength(k) = v(3);
        net.motorRunCurrent(k) = v(10);
        net.motorStartCurrent(k) = v(11);
        net.attr(k, Attr::WireRule) = static_cast<std::int8_t>(v(7));
        net.attr(k, Attr::ChangePoint) = static_cast<std::int8_t>(v(8));
        // Attribute columns 3-12 take values 12-21. For example, attrs(k, 3) is value 12. Columns
        // 13 and above are cleared.
        for (int j = 3; j <= 12; ++j) net.attrs(k, j) = static_cast<std::int8_t>(v(j + 9));
        for (int j = 13; j <= kAttrColumns; ++j) net.attrs(k, j) = 0;
        WorkRecord& rec = s_.record(k);
        rec.clear();
        for (int w = 1; w <= 32; ++w) rec.setReal(w, components_[static_cast<size_t>(w - 1)]);
        const Real watts = static_cast<Real>(light_);
        // Lighting is stored as kW. A "+" adds a reactive part of half that value, so 360 W gives
        // 0.36 and 0.18.
        rec.setReal(word::kLightP, watts / 1000.0f);
        rec.setReal(word::kLightQ, lightPlus_ ? watts / 2000.0f : 0.0f);
        ++net.sectionCount;
        sectionSeen_ = true;
    } else {
        // An extra-consumer line adds its components to the record of the section line stored
        // last. checkExtraConsumerLine requires that a section line exists.
        WorkRecord& rec = s_.record(net.sectionCount - 1);
        for (int w = 1; w <= 32; ++w) rec.setReal(w, rec.real(w) + components_[static_cast<size_t>(w - 1)]);
    }
}

void JobReader::echoTable4Line() {
    auto v = [&](int i) { return v4_[static_cast<size_t>(i)]; };
    Record r;
    r.text(" :");
    for (int i = 1; i <= 4; ++i) r.i(v(i), 4).text(" :");
    r.i(v(5), 5).text(" :");
    // Remembers where a field starts so that plusInFront can mark the load or the lighting with
    // "+".
    size_t field = r.size();
    r.f(load_, 8, 2);
    if (loadPlus_) r.plusInFront(field);
    r.text(" :").i(v(7), 2).text(" :").i(v(8), 2).text(" :");
    field = r.size();
    r.i(light_, 6);
    if (lightPlus_) r.plusInFront(field);
    r.text(" :").i(v(10), 4).text(" :").i(v(11), 5).text(" :");
    for (int i = 12; i <= 14; ++i) r.i(v(i), 3).text(" :");
    r.i(v(15), 2).text(" :");
    for (int i = 16; i <= 21; ++i) r.i(v(i), 3).text(" :");
    s_.out.write(r);
}

bool JobReader::readTable4() {
    Network& net = s_.net;
    // Slot 1 is the busbar section from node 0 to node 1. It is the root of the section order,
    // with parent 0 and order 1, and has an empty record.
    net.startNode(1) = 0;
    net.endNode(1) = 1;
    net.dfsParent(1) = 0;
    net.dfsOrder(1) = 1;
    for (int j = 1; j <= kAttrColumns; ++j) net.attrs(1, j) = 0;
    s_.record(1).clear();
    tableHeader(4);
    openSpr5();
    net.sectionCount = 2;
    lineNo_ = 1;
    sectionSeen_ = false;

    // After the first error, every following line comes from the console. The job file is no
    // longer read for this table.
    bool fromConsole = false;
    while (true) {
        std::string line;
        if (fromConsole) {
            line = *src_.fromConsole();
        } else {
            const std::string* fileLine = src_.fromFile();
            // A blank line also ends the table, and both cases go on to the section check below.
            if (!fileLine) break;  // the end of the file ends the table like an empty line
            line = *fileLine;
        }
        line.resize(std::min(line.size(), kLineUsed));
        if (isBlank(line)) break;
        bool isSection = false;
        while (true) {
            const auto error = checkTable4(line, isSection);
            if (!error) break;
            reportError(4, *error, line);
            fromConsole = true;
            const auto replacement = src_.fromConsole();
            if (isBlank(*replacement)) {
                dropJob(" СНЯТО ПО КОМАНДЕ ОПЕРАТОРА");
                return false;
            }
            line = replacement->substr(0, std::min(replacement->size(), kLineUsed));
        }
        // Checked before storing, so sectionCount never passes kMaxSections. Extra-consumer lines
        // are not counted.
        if (isSection && net.sectionCount > kMaxSections) {
            dropJob(" СНЯТО ПО ИЗБЫТКУ ДАННЫХ");
            return false;
        }
        storeTable4Line(isSection);
        echoTable4Line();
        ++lineNo_;
    }
    // SPR5.DAT is released before the no-section check, so it is released on that path too.
    closeSpr5();
    if (!sectionSeen_) {
        dropJob(" СНЯТО ПО НЕДОСТАТКУ ДАННЫХ");
        return false;
    }
    return true;
}

void JobReader::read() {
    // The job counts as unread until every table has passed. Only the end of read sets status 1.
    s_.run.jobStatus = 2;
    const std::string* name1 = s_.jobFile.next();
    const std::string* name2 = name1 ? s_.jobFile.next() : nullptr;
    // Both name lines must be present. A file ending earlier makes the job incomplete and stops
    // the run.
    if (!name2) {
        stopIncomplete();
    }
    // Each name line is padded to kNameWidth and written twice, the second time with a leading
    // space.
    s_.job.nameLine1 = padTo(*name1, kNameWidth);
    s_.job.nameLine2 = padTo(*name2, kNameWidth);
    s_.out.write(s_.job.nameLine1);
    s_.out.write(s_.job.nameLine2);
    s_.out.write(" " + s_.job.nameLine1);
    s_.out.write(" " + s_.job.nameLine2);
    s_.out.write("");
    s_.say("$КОЛИЧЕСТВО МАРОК ПРОВОДОВ (СПРАВ.1,ТАБЛ.1,КОНСТ.5): ");

    if (!readSingleLineTable(1, [&](std::string_view l) { return checkTable1(l); })) return;
    echoTable1();
    if (!readSingleLineTable(2, [&](std::string_view l) { return checkTable2(l); })) return;
    echoTable2();
    if (!readSingleLineTable(3, [&](std::string_view l) { return checkTable3(l); })) return;
    echoTable3();
    if (!readTable4()) return;
    s_.run.jobStatus = 1;
}

}  // namespace

// A plain run keeps no refusal.
void NC0402(EngineState& s) { JobReader(s, nullptr).read(); }

// Like NC0402, but the first refusal is stored in `refusal`.
void readJob(EngineState& s, JobRefusal& refusal) { JobReader(s, &refusal).read(); }

// `w` is taken by value, so changes to it stay local. Words 9-12 are four season coefficients. The
// result is true unless a written load meets a zero reference in word 2.
bool NC0406(ConsumerRecord w, int count, Real load, LoadKind kind, std::array<Real, 32>& components) {
    auto W = [&](int i) -> Real& { return w[static_cast<size_t>(i - 1)]; };
    const Real n = static_cast<Real>(count);
    // Zeros in words 1, 3, 5 and 7 mark a record that gives per-consumer values in words 2 and 6.
    const bool specific = W(1) == 0 && W(3) == 0 && W(5) == 0 && W(7) == 0;
    const bool given = kind != LoadKind::None;
    if (specific) {
        if (given) {
            if (W(2) == 0) return false;
            // Word 6 is scaled by the same ratio as the new load in word 2, so the two stay in
            // proportion.
            W(6) = load * W(6) / W(2);
            W(2) = load;
        }
        for (const int i : {1, 5}) {
            const Real total = n * W(i + 1);
            const Real root = std::sqrt(total + 1.0f) - 1.0f;
            // For example, n = 2 and word 2 = 4 give a total of 8. Then sqrt(9) - 1 = 2, so word 1
            // becomes 4 and word 2 becomes (8 - 4)^2 = 16.
            W(i) = root * root;
            const Real dev = total - W(i);
            W(i + 1) = dev * dev;
            // Word i+2 uses word i+3 before word i+3 is squared on the next line, so these two
            // steps must stay in this order.
            W(i + 2) = W(i) * W(i + 3);
            W(i + 3) = W(i + 3) * W(i + 3) * W(i + 1);
        }
    } else {
        if (given) {
            if (W(2) == 0) return false;
            const Real f = load / W(2);
            for (const int i : {2, 4, 6, 8}) {
                if (W(i) == 0) continue;
                const Real t = f * W(i);
                const Real h = (W(i) - W(i - 1)) / 2.0f;
                // Equal mean and peak stay equal: words 1 and 2 at 4 with a load of 16 give f = 4,
                // t = 16, h = 0 and u = 8, so both words become 16.
                const Real u = std::sqrt(t * W(i - 1) + h * h) - h;
                // A zero mean stays zero (the scaling keeps the ratio of peak to mean).
                W(i - 1) = W(i - 1) != 0 ? u * u / W(i - 1) : 0.0f;
                W(i) = t;
            }
        }
        for (const int i : {2, 4, 6, 8}) {
            // Combines n consumers. For example, mean 2, peak 5 and n = 3 give a mean of 6 and a
            // spread of 3 * 9 = 27.
            const Real dev = W(i) - W(i - 1);
            W(i) = n * (dev * dev);
            W(i - 1) = n * W(i - 1);
        }
    }
    for (int season = 1; season <= 4; ++season) {
        const Real k = W(8 + season);
        for (const int j : {1, 3, 5, 7}) {
            // Season s fills components 8(s-1) to 8(s-1)+7. Means are scaled by k and spreads by k
            // squared, so season 2 takes indices 8-15.
            components[static_cast<size_t>(8 * (season - 1) + j - 1)] = W(j) * k;
            components[static_cast<size_t>(8 * (season - 1) + j)] = W(j + 1) * (k * k);
        }
    }
    return true;
}

}  // namespace q04::engine
