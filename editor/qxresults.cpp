/*
 * Parses the engine's cp1251 text output into TResults, checking every fixed-column record against
 * what the engine's writer would have produced, so damaged or cut-off output is reported instead
 * of misread. Reader::read finds the last job between the last two end-of-job marks and the report
 * by its heading. It then reads the diagnostics above the report and the chosen-devices table
 * above those. readReport walks the report's blocks in order. Afterwards tree links sections into
 * lines, mapBack turns engine nodes back into the project's, and diagnosticSections ties each
 * message to its sections. Any mismatch throws Broken, which ReadResults turns into a message; the
 * free functions below derive limits from the project and test results against them.
 */
#include "editor/qxresults.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <limits>
#include <map>
#include <set>

#include "common/codepage.h"
#include "common/engine_rules.h"
#include "common/engine_texts.h"
#include "common/record.h"
#include "common/textfile.h"
#include "editor/qxjobcheck.h"
#include "refdata/qxwiresdata.h"

namespace q04::editor {
namespace {

// Header lines of the five report blocks (HAP.DAT).
constexpr int kHeaderCount[5] = {6, 9, 11, 11, 11};
// The exact length of every record of the wire table; block2 refuses any other length.
constexpr int kBlock2Width = 95;

// Thrown by every check. `line` is where the fault was seen: end_ or lines_.size() when the output
// simply stops. ReadResults adds 1 to it for the message.
struct Broken {
    std::size_t line;  // 0-based line of the output
    std::string what;  // UTF-8
};

std::string_view trimRight(std::string_view s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}
std::string_view trimBoth(std::string_view s) {
    s = trimRight(s);
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    return s;
}
bool startsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }
// Every text kept in the results is decoded from the output's cp1251 here.
std::string utf8(std::string_view cp) { return decode(cp, CodePage::Cp1251); }

// Fixed columns of one output line.
class Fields {
public:
    // Keeps a reference to the line, so the vector must outlive the Fields. readProtection parses
    // an edited copy through a one-element local vector for this reason.
    Fields(const std::vector<std::string>& lines, std::size_t index) : index_(index), text_(lines[index]) {}
    // Columns [first, first + width), counted from 1; a line that ends earlier reads as blanks.
    std::string field(int first, int width) const {
        // Pads past the line's end with blanks: field(5, 3) on a 4-character line gives three
        // blanks.
        std::string out;
        for (int c = first; c < first + width; ++c) {
            const auto i = static_cast<std::size_t>(c - 1);
            out += i < text_.size() ? text_[i] : ' ';
        }
        return out;
    }
    [[noreturn]] void fail(const std::string& what) const { throw Broken{index_, what}; }
    // A number in Fw.d (decimals > 0) or Iw (decimals 0) form: blank -> absent, a field of
    // asterisks -> NaN. Anything else must be exactly what the report writer makes of the value
    // it stands for: right-justified, the point in its column, no stray blank or sign.
    TNum fixed(int first, int width, int decimals, const char* name) const {
        // The value is round-tripped: the field is parsed, formatted again with appendI or appendF
        // at the same width, and must equal the original. For F7.1, "   12.5" parses to 12.5 and
        // reformats to the same text, while " 12.50 " or "+12.5" is refused.
        const std::string f = field(first, width);
        const std::string_view t = trimBoth(f);
        if (t.empty()) return std::nullopt;
        // Only a field filled with asterisks across its whole width means NaN; t and f have the
        // same size only when the field has no blank at all.
        if (t.size() == f.size() && std::ranges::all_of(t, [](char c) { return c == '*'; }))
            return std::numeric_limits<double>::quiet_NaN();
        auto broken = [&]() { fail(std::string("поле «") + name + "» повреждено: «" + utf8(f) + "»"); };
        std::string s(t);
        // A leading "." or "-." gets a "0" only so that from_chars accepts it. The comparison
        // below is still made with the field as written.
        if (s.starts_with(".")) s.insert(0, "0");
        if (s.starts_with("-.")) s.insert(1, "0");
        // A minus sign is accepted only as the first character, and nothing but digits, "-" and
        // "." passes.
        if (s.find_first_not_of("-.0123456789") != std::string::npos || s.find('-', 1) != std::string::npos) broken();
        std::string again;
        double v = 0;
        // In Iw form a point is refused, because from_chars for an integer stops before it and
        // r.ptr then falls short of the end.
        if (decimals == 0) {
            std::int64_t n = 0;
            const auto r = std::from_chars(s.data(), s.data() + s.size(), n);
            if (r.ec != std::errc() || r.ptr != s.data() + s.size()) broken();
            appendI(again, n, width);
            v = static_cast<double>(n);
        } else {
            const auto r = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::fixed);
            if (r.ec != std::errc() || r.ptr != s.data() + s.size()) broken();
            appendF(again, v, width, decimals);
        }
        if (again != f) broken();
        return v;
    }
    // A blank field is absent and fails, unless blankIsZero makes it 0. A field IsValue rejects,
    // or one beyond 1e9 in magnitude, fails too, which keeps the cast to int in range.
    int integer(int first, int width, const char* name, bool blankIsZero = false) const {
        const TNum v = fixed(first, width, 0, name);
        if (!v && blankIsZero) return 0;
        if (!IsValue(v) || std::fabs(*v) > 1e9) fail(std::string("поле «") + name + "» не целое число");
        return static_cast<int>(*v);
    }
    std::string text(int first, int width) const { return utf8(trimRight(field(first, width))); }
    bool blank(int first, int width) const { return trimBoth(field(first, width)).empty(); }
    void expectBlank(int first, int width) const {
        if (!blank(first, width)) fail("лишние знаки в столбцах " + std::to_string(first) + "-" + std::to_string(first + width - 1));
    }
    // The length without trailing blanks, unlike raw().size(), which most record checks use.
    std::size_t size() const { return trimRight(text_).size(); }
    const std::string& raw() const { return text_; }

private:
    std::size_t index_;
    const std::string& text_;
};

// The diagnostics that name a section, one record per section.
constexpr bool namesSection(int code) { return code >= 11 && code <= 17 && code != 16; }

// The code of a diagnostic line, 0 when it is none.
int diagnosticCode(const std::string& line) {
    // The leads are encoded once, on the first call. Index 0 is skipped, so a code is a lead's
    // index, and the first lead in index order that starts the line wins.
    static const std::vector<std::string> leads = [] {
        std::vector<std::string> encoded;
        for (const std::string_view lead : enginetext::kDiagnosticLeads) encoded.push_back(cp1251(lead));
        return encoded;
    }();
    for (std::size_t code = 1; code < leads.size(); ++code)
        if (startsWith(line, leads[code])) return static_cast<int>(code);
    return 0;
}

// Reads one output. read() moves r_ out, so it is called once per Reader.
class Reader {
public:
    Reader(const std::string& output, const TResultsOrigin* origin) : origin_(origin) {
        lines_ = splitLines(output);
        // The whole output is kept decoded, besides the parsed fields.
        r_.OutputText = utf8(output);
    }
    TResults read();

private:
    // Refuses the end-of-job line and anything after it, so a block that runs into the end mark is
    // reported as the output breaking off there.
    Fields at(std::size_t i) const {
        if (i >= end_) throw Broken{end_, "вывод обрывается"};
        return Fields(lines_, i);
    }
    // Stores kHeaderCount[block] lines verbatim. Only the first header line of blocks 3 to 5 is
    // checked, for the page-control "1".
    void headers(int block, std::size_t& i) {
        for (int n = 0; n < kHeaderCount[block]; ++n) {
            if (i >= end_) throw Broken{i, "заголовок таблицы " + std::to_string(block + 1) + " обрывается"};
            // Blocks 3, 4 and 5 start a page.
            if (n == 0 && block >= 2 && !startsWith(lines_[i], "1")) throw Broken{i, "нет заголовка таблицы " + std::to_string(block + 1)};
            r_.HeaderLines[block].push_back(lines_[i++]);
        }
    }
    void expectEmpty(std::size_t i) const {
        if (i >= end_ || !trimRight(lines_[i]).empty()) throw Broken{i, "ожидалась пустая строка"};
    }
    void checkDiagnostic(std::size_t i, int code) const;
    void readDiagnostics(std::size_t before);
    void readProtection(std::size_t before);
    void readReport(std::size_t start);
    void block2(std::size_t& i);
    void lengthAndUse(std::size_t& i);
    void block3(std::size_t& i);
    void block4(std::size_t& i);
    void block5(std::size_t& i);
    void tree();
    void mapBack();
    void diagnosticSections();

    const TResultsOrigin* origin_;
    std::vector<std::string> lines_;
    // begin_ stays 0 when the output holds a single job.
    std::size_t begin_ = 0;  // the first line of the last job's part of the output
    std::size_t end_ = 0;    // the line " КОНЕЦ ЗАДАНИЯ"
    // The empty line above the chosen-devices question; read() names it when the table's row count
    // does not match the lines.
    std::size_t protectionEnd_ = 0;
    TResults r_;
    // Output line of each entry of r_.Diagnostics, at the same index.
    std::vector<std::size_t> diagLines_;
};

TResults Reader::read() {
    const std::string endMark = cp1251(enginetext::kJobEnd);
    std::size_t e = lines_.size();
    // Searched from the bottom, so the last end mark decides the job; lines are compared without
    // trailing blanks.
    for (std::size_t i = lines_.size(); i-- > 0;)
        if (trimRight(lines_[i]) == endMark) { e = i; break; }
    if (e == lines_.size())
        throw Broken{lines_.size(), "нет строки «КОНЕЦ ЗАДАНИЯ»: расчёт не закончен или вывод обрезан"};
    end_ = e;
    // The job's part of the output starts after the end of the previous job.
    for (std::size_t i = end_; i-- > 0;)
        if (trimRight(lines_[i]) == endMark) { begin_ = i + 1; break; }
    // The report begins eight records before its first header line.
    const std::string first = cp1251(enginetext::kReportHeading);
    std::size_t h = end_;
    // The search goes up from the end mark and stops at the first diagnostic line, because the
    // diagnostics sit above the report; a heading higher up belongs to no report.
    for (std::size_t i = end_; i-- > begin_;) {
        if (trimRight(lines_[i]) == first) { h = i; break; }
        if (diagnosticCode(lines_[i])) break;  // the report never lies before a diagnostic
    }
    std::size_t diagEnd = end_;
    if (h != end_) {
        // Eight records precede the heading: readReport's three empty lines, the two name lines,
        // an empty line, the substation line and another empty line (3 + 2 + 1 + 1 + 1 = 8).
        if (h < begin_ + 8) throw Broken{h, "перед отчётом нет заголовка страницы"};
        diagEnd = h - 8;
        readReport(diagEnd);
        r_.ReportWritten = true;
    }
    // The diagnostics are read upwards from the report's first line, or from the end mark when
    // there is no report.
    readDiagnostics(diagEnd);
    // The chosen-devices table is searched above the first diagnostic, or above the report or the
    // end when there are none.
    readProtection(diagLines_.empty() ? diagEnd : diagLines_.front());
    tree();
    mapBack();
    diagnosticSections();
    // A report and a blocking diagnostic exclude each other, and a missing report needs a blocking
    // diagnostic to explain it.
    for (const TResultDiagnostic& d : r_.Diagnostics)
        if (d.Blocking && r_.ReportWritten) throw Broken{end_, "отчёт записан при блокирующей диагностике"};
    if (!r_.ReportWritten &&
        std::ranges::none_of(r_.Diagnostics, [](const TResultDiagnostic& d) { return d.Blocking; }))
        throw Broken{end_, "нет ни отчёта, ни диагностики, которая его запрещает"};
    // Each line found by tree needs exactly one row in the chosen-devices table.
    if (r_.ReportWritten && r_.Protection.Present &&
        r_.Protection.Lines.size() != static_cast<std::size_t>(r_.LineCount))
        throw Broken{protectionEnd_, "строк в таблице выбранных защит: " + std::to_string(r_.Protection.Lines.size()) +
                                         ", а линий: " + std::to_string(r_.LineCount)};
    return std::move(r_);
}

// The record of a diagnostic as the engine writes it: its lead, the number or section it names
// in its columns, its ending.
void Reader::checkDiagnostic(std::size_t i, int code) const {
    // p is the lead's length, so the numbers start at 1-based column p + 1, and rest is the
    // 0-based offset where the ending must begin. For code 12 the fields are I4, "-" and I3, which
    // gives rest = lead + 8.
    const Fields x = at(i);
    const std::string lead = cp1251(enginetext::kDiagnosticLeads.at(static_cast<std::size_t>(code)));
    const std::string tail = cp1251(enginetext::kDiagnosticTails.at(static_cast<std::size_t>(code)));
    const std::string_view line = trimRight(x.raw());
    const int p = static_cast<int>(lead.size());
    std::size_t rest = lead.size();  // where the ending starts
    switch (code) {
        case 3: x.integer(p + 1, 5, "нагрузка"); rest += 5; break;
        case 11: case 13: case 14: case 15: x.integer(p + 1, 3, "узел"); rest += 3; break;
        case 12: case 17:
            x.integer(p + 1, 4, "узел");
            if (x.field(p + 5, 1) != "-") x.fail("нет «-» между узлами");
            x.integer(p + 6, 3, "узел");
            rest += 8;
            break;
        // After the power, whose layout for code 5 is transformer count, "*" and power, comes the
        // power-standard text followed by an 8-column non-blank standard.
        case 4: case 5: {
            // Power and standard (and for 5 the transformers and the lines).
            int c = p + 1;
            if (code == 5) {
                x.integer(c, 2, "число трансформаторов");
                if (x.field(c + 2, 1) != "*") x.fail("нет «*» в записи мощности");
                x.integer(c + 3, 4, "мощность");
                c += 7;
            } else {
                x.integer(c, 5, "мощность");
                c += 5;
            }
            const std::string power = cp1251(enginetext::kPowerStandard);
            if (x.field(c, static_cast<int>(power.size())) != power || x.blank(c + static_cast<int>(power.size()), 8))
                x.fail("нет ГОСТа трансформатора");
            c += static_cast<int>(power.size()) + 8;
            if (code == 5) {
                if (x.field(c, 3) != cp1251(" НА")) x.fail("нет числа линий");
                x.integer(c + 3, 3, "число линий");
                c += 6;
            }
            // c is the next 1-based column, so c - 1 is the 0-based start of the ending.
            rest = static_cast<std::size_t>(c - 1);
            break;
        }
        default: break;
    }
    // The ending must match the expected tail once trailing blanks are dropped from both; a line
    // too short to reach it fails.
    if (line.size() < rest || trimRight(line.substr(rest)) != trimRight(tail))
        x.fail("запись диагностики повреждена");
}

void Reader::readDiagnostics(std::size_t before) {
    std::size_t i = before;
    while (i > begin_ && diagnosticCode(lines_[i - 1])) --i;
    for (std::size_t k = i; k < before; ++k) {
        TResultDiagnostic d;
        d.Code = diagnosticCode(lines_[k]);
        checkDiagnostic(k, d.Code);
        d.Text = utf8(trimBoth(lines_[k]));
        d.Blocking = enginerule::isBlocking(d.Code);
        r_.Diagnostics.push_back(std::move(d));
        diagLines_.push_back(k);
    }
    // In the order of their codes; only a message that names a section comes once per section.
    for (std::size_t k = 1; k < r_.Diagnostics.size(); ++k) {
        const int code = r_.Diagnostics[k].Code, previous = r_.Diagnostics[k - 1].Code;
        // Codes must not decrease. An equal code is allowed only for a code that names a section,
        // as 13, 13 for two sections; 3, 3 is refused.
        if (code < previous || (code == previous && !namesSection(code)))
            throw Broken{diagLines_[k], "диагностика не по порядку или повторена"};
    }
    // Before a report the messages follow the last wire-selection pass: its name, or the table
    // of the chosen devices when that pass printed one. Anything else there is a damaged message.
    if (r_.ReportWritten) {
        const std::string_view above = i > begin_ ? trimRight(lines_[i - 1]) : std::string_view();
        // The step names carry a leading blank in the output.
        const std::string step = " " + cp1251(enginetext::kPhaseStep), reduced = " " + cp1251(enginetext::kPhaseStepReduced);
        if (above != step && above != reduced && above != trimRight(cp1251(enginetext::kTableQuestion)))
            throw Broken{i - (i > begin_ ? 1 : 0), "диагностика повреждена или не на своём месте"};
    }
}

// The table of the chosen devices: three empty records and the substation, the typical scheme's
// feeders (unless devices are chosen by current), the chosen device of every outgoing line and
// the question. Any one of its fixed records found means the whole table must be there, intact.
void Reader::readProtection(std::size_t before) {
    using namespace enginetext;
    // The typical-scheme mark carries a leading blank; every mark is compared without trailing
    // blanks.
    const std::string selected = cp1251(kTableSelected), columns = cp1251(kTableColumns),
                      typical = " " + cp1251(kTableTypical), agree = cp1251(kTableQuestion), more = cp1251(kTableMore);
    std::vector<std::size_t> found[4];
    const std::string* marks[4] = {&selected, &columns, &typical, &agree};
    for (std::size_t i = begin_; i < before; ++i)
        for (int m = 0; m < 4; ++m)
            if (trimRight(lines_[i]) == trimRight(*marks[m])) found[m].push_back(i);
    if (found[0].empty() && found[1].empty() && found[2].empty() && found[3].empty()) return;
    // Finding any one mark requires the whole table: "selected", the column header and the
    // question exactly once each, and the typical-scheme section at most once.
    if (found[0].size() != 1 || found[1].size() != 1 || found[3].size() != 1 || found[2].size() > 1)
        throw Broken{found[0].empty() ? (found[1].empty() ? found[3].front() : found[1].front()) : found[0].front(),
                     "таблица выбранных защит повреждена"};
    const std::size_t s = found[0].front(), a = found[3].front();
    // Layout checked here: the column header directly below "selected", and the question at least
    // three lines below it with an empty line above. "selected" is at least five lines into the
    // job, with an empty line above it.
    if (found[1].front() != s + 1) throw Broken{s + 1, "нет заголовка столбцов таблицы выбранных защит"};
    if (a < s + 3 || !trimRight(lines_[a - 1]).empty()) throw Broken{a, "таблица выбранных защит повреждена"};
    if (s < begin_ + 5 || !trimRight(lines_[s - 1]).empty()) throw Broken{s, "таблица выбранных защит повреждена"};
    TProtTable& t = r_.Protection;
    t.Present = true;
    // The substation's record starts the table.
    std::size_t tp = s - 2;
    if (!found[2].empty()) {
        const std::size_t f = found[2].front();
        if (f >= s || f < begin_ + 4) throw Broken{f, "таблица типовых защит не на своём месте"};
        tp = f - 1;
        std::size_t i = f + 1;
        // Feeder rows run from the line after the mark to the empty line above "selected" and must
        // be numbered 1, 2, 3 in order.
        for (; i < s - 1 && startsWith(lines_[i], cp1251(" ФИДЕР")); ++i) {
            const Fields x = at(i);
            // A blank and then "ФИДЕР", I3, ". ", A16, F7.1, I7 and a blank, F7.1, F7.1.
            if (x.raw().size() != 56 || x.field(10, 2) != ". " || x.field(42, 1) != " ") x.fail("строка фидера повреждена");
            TProtFeeder p;
            p.Feeder = x.integer(7, 3, "фидер");
            if (p.Feeder != static_cast<int>(t.Typical.size()) + 1) x.fail("фидеры не по порядку");
            p.Device = x.text(12, 16);
            p.In = x.fixed(28, 7, 1, "IН");
            p.Ibr = x.fixed(35, 7, 0, "IПР");
            p.Iem = x.fixed(43, 7, 1, "IЭР");
            p.Izs = x.fixed(50, 7, 1, "IЗ0");
            if (!p.In || !p.Ibr) x.fail("пустое поле фидера");
            t.Typical.push_back(std::move(p));
        }
        // Rows that stop early must be followed by a page break: an empty line, the prompt for a
        // key, then the empty line above "selected", which is why i + 3 must equal s.
        if (i != s - 1) {
            // A long table asks for a key before the chosen devices.
            if (i + 3 != s || !trimRight(lines_[i]).empty() || trimRight(lines_[i + 1]) != trimRight(more))
                throw Broken{i, "таблица типовых защит повреждена"};
        }
    }
    {
        // 21X, "ТП", I4, 3X, "МОЩН. ", I1, "*", I4, " КВА  ГОСТ ", A8
        const Fields x = at(tp);
        // The record is 61 characters long; the standard takes its last eight columns, from 54.
        if (x.field(1, 21) != std::string(21, ' ') || x.field(22, 2) != cp1251("ТП") || x.field(28, 3) != "   " ||
            x.field(31, 6) != cp1251("МОЩН. ") || x.field(38, 1) != "*" || x.field(43, 11) != cp1251(" КВА  ГОСТ ") ||
            x.raw().size() != 61)
            x.fail("нет строки ТП таблицы выбранных защит");
        const int number = x.integer(24, 4, "номер ТП"), count = x.integer(37, 1, "число трансформаторов"),
                  power = x.integer(39, 4, "мощность");
        // The substation is checked against the report's record only when a report was read.
        if (r_.ReportWritten && (number != r_.Substation.Number || count != r_.Substation.Transformers ||
                                 power != r_.Substation.PowerKva || x.text(54, 8) != r_.Substation.Standard))
            x.fail("ТП таблицы выбранных защит не та, что в отчёте");
        // Three empty lines above the substation record, all inside this job's part.
        for (std::size_t k = 1; k <= 3; ++k)
            if (tp < begin_ + k || !trimRight(lines_[tp - k]).empty()) throw Broken{tp - k, "ожидалась пустая строка"};
    }
    std::set<int> numbers;
    // Rows run from the line after the column header up to the empty line at a - 1.
    for (std::size_t i = s + 2; i + 1 < a; ++i) {
        const Fields x = at(i);
        // A blank and then the 78 columns of a line; "*" in a column of its own marks a defect.
        if (x.raw().size() != 79 || !x.blank(1, 1) || !x.blank(4, 1)) x.fail("строка таблицы выбранных защит повреждена");
        TProtLine l;
        l.Line = x.integer(2, 2, "линия");
        if (l.Line < 1 || !numbers.insert(l.Line).second) x.fail("линия в таблице дважды или без номера");
        l.Device = x.text(5, 16);
        using namespace enginerule::defect;
        // A "*" in these columns sets the defect bit and is blanked in a copy, so the numeric
        // fields can be read without it. Any other non-blank character there is refused. Column
        // 28, for example, is the first column of the IР field.
        const std::pair<int, int> defectMarks[] = {
            {28, kRatingLow}, {43, kBreakingLow}, {58, kReleaseLow}, {73, kCutoffLow}, {79, kUnprotected}};
        std::string row = x.raw();
        for (const auto& [col, bit] : defectMarks) {
            char& c = row[static_cast<std::size_t>(col - 1)];
            if (c == '*') {
                l.Defects |= bit;
                c = ' ';
            } else if (c != ' ') {
                x.fail("лишние знаки в столбце " + std::to_string(col));
            }
        }
        const std::vector<std::string> one{row};
        const Fields y(one, 0);
        try {
            l.In = y.fixed(21, 7, 1, "IН");
            l.I1 = y.fixed(28, 8, 1, "IР");
            l.Ibr = y.fixed(36, 7, 0, "IПР");
            l.Imax = y.fixed(44, 7, 0, "IМАКС");
            y.expectBlank(51, 1);
            l.Iem = y.fixed(52, 6, 1, "IЭР");
            l.I2 = y.fixed(58, 8, 1, "IУСТ");
            l.CutoffRatio = y.fixed(66, 7, 3, "ЭТО");
            l.Reach = y.integer(73, 6, "LМАКС");
            for (const TNum* v : {&l.In, &l.I1, &l.Ibr, &l.Imax, &l.I2})
                if (!*v) y.fail("пустое поле в строке таблицы выбранных защит");
        } catch (Broken& b) {
            b.line = i;
            throw;
        }
        // The lines are printed by their design current, the least first.
        if (!t.Lines.empty() && IsValue(l.I1) && IsValue(t.Lines.back().I1) && *l.I1 < *t.Lines.back().I1)
            x.fail("строки таблицы выбранных защит не по расчётному току");
        t.Lines.push_back(std::move(l));
    }
    if (t.Lines.empty()) throw Broken{s + 2, "в таблице выбранных защит нет строк"};
    // With the numbers unique and at least 1, a largest number equal to the count proves they are
    // exactly 1..n: {1, 2, 4} has largest 4 but size 3, so it fails.
    if (*numbers.rbegin() != static_cast<int>(numbers.size())) throw Broken{a - 2, "в таблице выбранных защит не все линии"};
    protectionEnd_ = a - 1;
}

void Reader::readReport(std::size_t s) {
    std::size_t i = s;
    for (int k = 0; k < 3; ++k) expectEmpty(i++);
    // The two object-name lines, each the page-control character and the job's name line.
    if (lines_[i].size() != 1 + enginerule::kNameWidth || lines_[i][0] != '1')
        throw Broken{i, "нет первой строки наименования объекта"};
    r_.ObjectName1 = utf8(std::string_view(lines_[i]).substr(1));
    ++i;
    if (lines_[i].size() != 1 + enginerule::kNameWidth || lines_[i][0] != ' ')
        throw Broken{i, "нет второй строки наименования объекта"};
    r_.ObjectName2 = utf8(std::string_view(lines_[i]).substr(1));
    ++i;
    expectEmpty(i++);
    {
        // 10X, "ТП N", I4, 3X, "МОЩНОСТЬ", I2, "*", I4, " КВА  ГОСТ ", A8
        const Fields x = at(i);
        const std::string tp = cp1251("ТП N"), power = cp1251("МОЩНОСТЬ"), kva = cp1251(" КВА  ГОСТ ");
        // Column layout as in the format above: the number in columns 15 to 18, the count in 30 to
        // 31, the power in 33 to 36 and the standard from column 48.
        if (x.field(1, 10) != std::string(10, ' ') || x.field(11, 4) != tp || x.field(19, 3) != "   " ||
            x.field(22, 8) != power || x.field(32, 1) != "*" || x.field(37, 11) != kva)
            x.fail("нет строки «ТП N ... МОЩНОСТЬ»");
        r_.Substation.Number = x.integer(15, 4, "номер ТП");
        r_.Substation.Transformers = x.integer(30, 2, "число трансформаторов");
        r_.Substation.PowerKva = x.integer(33, 4, "мощность");
        r_.Substation.Standard = x.text(48, 8);
        // 55 columns means the standard fills its full eight, up to column 55.
        if (x.raw().size() != 55 || r_.Substation.Standard.empty()) x.fail("строка ТП не той длины");
        ++i;
    }
    expectEmpty(i++);
    headers(0, i);
    {
        const Fields x = at(i++);
        // One F8.0 load per period in consecutive 8-column fields from column 1; each must be
        // present.
        for (int m = 0; m < kPeriods; ++m) {
            r_.Substation.Loads[static_cast<std::size_t>(m)] = x.fixed(1 + 8 * m, 8, 0, "нагрузка ТП");
            if (!r_.Substation.Loads[static_cast<std::size_t>(m)]) x.fail("нет нагрузки ТП");
        }
        if (x.raw().size() != 64) x.fail("строка нагрузок ТП не из 64 знаков");
    }
    headers(1, i);
    block2(i);
    lengthAndUse(i);
    headers(2, i);
    block3(i);
    {
        const Fields x = at(i++);
        // Blocks 4 and 5 follow only when the extended-print mask and the job's bit share a bit.
        r_.ExtendedMask = x.integer(2, 7, "задания с расширенной печатью");
        r_.JobBit = x.integer(9, 12, "бит задания");
        if (x.raw().size() != 20 || x.field(1, 1) != " " || r_.JobBit <= 0) x.fail("строка признаков печати повреждена");
    }
    if (r_.ExtendedMask & r_.JobBit) {
        headers(3, i);
        block4(i);
        headers(4, i);
        block5(i);
    }
    // The report must end exactly at the end-of-job line.
    if (i != end_) throw Broken{i, "после отчёта лишние строки"};
}

void Reader::block2(std::size_t& i) {
    // The line holding the wire table's first header must be empty, and not merely blank.
    if (!lines_[i - kHeaderCount[1]].empty()) throw Broken{i - kHeaderCount[1], "ожидалась пустая строка"};
    // Rows run until a strictly empty line.
    while (i < end_ && !lines_[i].empty()) {
        const Fields x = at(i);
        if (x.raw().size() != kBlock2Width) x.fail("строка таблицы проводов не из 95 знаков");
        x.expectBlank(1, 1);
        TResultSection s;
        s.StartNode = x.integer(2, 4, "узел начала");
        s.EndNode = x.integer(6, 4, "узел конца");
        s.Length = x.integer(10, 5, "длина");
        // A blank phase count reads as 0. A non-zero count without a new phase wire is refused
        // below.
        s.PhaseCount = x.integer(15, 2, "число фаз", true);
        s.PhaseWire = x.text(17, 8);
        x.expectBlank(25, 1);
        s.NeutralWire = x.text(26, 8);
        x.expectBlank(34, 2);
        s.LampWire = x.text(36, 8);
        x.expectBlank(44, 1);
        s.Device = x.text(45, 16);
        // I4 and two blanks for a whole rating, F6.1 otherwise: the units digit in column 64.
        if (x.field(65, 1) == ".") {
            s.DeviceCurrent = x.fixed(61, 6, 1, "ток расцепителя");
            s.DeviceCurrentFractional = true;
        } else {
            s.DeviceCurrent = x.fixed(61, 4, 0, "ток расцепителя");
            x.expectBlank(65, 2);
        }
        // A device and its current are both present or both absent.
        if (s.Device.empty() != !s.DeviceCurrent) x.fail("аппарат защиты без тока или ток без аппарата");
        if (s.PhaseWire.empty() && s.PhaseCount != 0) x.fail("число фаз без нового провода");
        x.expectBlank(67, 1);
        s.ExPhaseCount = x.integer(68, 1, "число фаз существующего провода", true);
        x.expectBlank(69, 1);
        s.ExPhaseWire = x.text(70, 8);
        x.expectBlank(78, 1);
        s.ExNeutralWire = x.text(79, 8);
        x.expectBlank(87, 1);
        s.ExLampWire = x.text(88, 8);
        r_.Sections.push_back(std::move(s));
        ++i;
    }
    if (r_.Sections.empty()) throw Broken{i, "в таблице проводов нет участков"};
}

void Reader::lengthAndUse(std::size_t& i) {
    expectEmpty(i++);
    expectEmpty(i++);
    {
        const Fields x = at(i++);
        // Eleven blanks and the 14-letter label fill columns 1 to 25; the F7.3 length takes 26 to
        // 32, then " КМ" ends the 35-column record.
        if (x.field(1, 25) != std::string(11, ' ') + cp1251("ОБЩАЯ ДЛИНА ВЛ") || x.field(33, 3) != cp1251(" КМ") ||
            x.raw().size() != 35)
            x.fail("нет строки общей длины");
        r_.TotalKm = x.fixed(26, 7, 3, "общая длина");
        if (!r_.TotalKm) x.fail("нет общей длины");
    }
    {
        const Fields x = at(i++);
        if (x.raw() != std::string(14, ' ') + cp1251("ПРОВОД  РАСХОД,КМ")) x.fail("нет заголовка расхода проводов");
    }
    // One record per wire hung new, up to the page of the results.
    std::set<std::string> listed;
    // Wire-use rows run until the page-control "1" of block 3's header.
    for (; i < end_ && !startsWith(lines_[i], "1"); ++i) {
        const Fields x = at(i);
        if (x.raw().size() != 31 || !x.blank(1, 14)) x.fail("строка расхода проводов повреждена");
        TWireUse use{x.text(15, 8), x.fixed(23, 9, 3, "расход")};
        if (use.Wire.empty() || !use.Km || !listed.insert(use.Wire).second) x.fail("строка расхода проводов повреждена");
        r_.WireUse.push_back(std::move(use));
    }
    // Every new wire of the sections has its record, and every record its wire.
    std::set<std::string> hung;
    // A wire counts as hung only on a section of positive length. Every such wire must be listed,
    // while a listed wire need only appear on some section, of any length.
    for (const TResultSection& s : r_.Sections)
        for (const std::string* w : {&s.PhaseWire, &s.NeutralWire, &s.LampWire})
            if (!w->empty() && s.Length > 0) hung.insert(*w);
    for (const std::string& w : hung)
        if (!listed.contains(w)) throw Broken{i, "в расходе проводов нет провода «" + w + "»"};
    for (const TWireUse& w : r_.WireUse) {
        const bool used = std::ranges::any_of(r_.Sections, [&](const TResultSection& s) {
            return s.PhaseWire == w.Wire || s.NeutralWire == w.Wire || s.LampWire == w.Wire;
        });
        if (!used) throw Broken{i, "в расходе проводов провод «" + w.Wire + "», которого нет на участках"};
    }
}

void Reader::block3(std::size_t& i) {
    {
        // The busbar currents sit in columns 80 to 100, after 79 blank columns.
        const Fields x = at(i++);
        x.expectBlank(1, 79);
        r_.Substation.Ik1 = x.fixed(80, 7, 3, "IК1 ТП");
        r_.Substation.Ik2 = x.fixed(87, 7, 3, "IК2 ТП");
        r_.Substation.Ik3 = x.fixed(94, 7, 3, "IК3 ТП");
        if (x.raw().size() != 100) x.fail("строка токов К.З. на шинах не из 100 знаков");
    }
    // One row per section, in wire-table order, with the same start and end nodes.
    for (TResultSection& s : r_.Sections) {
        const Fields x = at(i++);
        if (x.integer(1, 4, "узел начала") != s.StartNode || x.integer(5, 4, "узел конца") != s.EndNode)
            x.fail("узлы не те, что в таблице проводов");
        // Records end with their last value.
        if (x.raw().back() == ' ') x.fail("лишние пробелы в конце строки");
        // A row of exactly 8 characters carries only the nodes: the section has no load results,
        // and Loaded stays false.
        if (x.raw().size() == 8) continue;
        s.Loaded = true;
        x.expectBlank(9, 4);
        s.DayLoad = x.fixed(13, 6, 1, "нагрузка днём");
        s.EveningLoad = x.fixed(21, 6, 1, "нагрузка вечером");
        s.DayLoss = x.fixed(31, 7, 2, "потеря днём");
        s.EveningLoss = x.fixed(40, 7, 2, "потеря вечером");
        s.Ip = x.fixed(51, 7, 1, "IР");
        s.Iu = x.fixed(60, 7, 1, "IУ");
        s.I0 = x.fixed(69, 7, 1, "I0");
        s.Ik1 = x.fixed(80, 7, 3, "IК1");
        s.Ik2 = x.fixed(87, 7, 3, "IК2");
        s.Ik3 = x.fixed(94, 7, 3, "IК3");
        for (const TNum* v : {&s.DayLoad, &s.EveningLoad, &s.DayLoss, &s.EveningLoss, &s.Ip, &s.Iu, &s.I0, &s.Ik1})
            if (!*v) x.fail("в строке результатов пустое поле");
        // IК3 may be absent, but when present IК2 must be too.
        if (s.Ik3 && !s.Ik2) x.fail("трёхфазный ток без двухфазного");
        // The blank gaps between the value fields, as column and width.
        for (const auto& [c, w] : {std::pair{19, 2}, {27, 4}, {38, 2}, {47, 4}, {58, 2}, {67, 2}, {76, 4}, {101, 2}, {109, 2}, {117, 2}})
            x.expectBlank(c, w);
        s.MotorStartU = x.fixed(103, 6, 1, "напряжение пуска");
        s.MotorRunU = x.fixed(111, 6, 1, "напряжение работы");
        // The node of the started motor is written with the voltage it causes, and only then.
        const TNum node = x.fixed(119, 4, 0, "узел пуска");
        // The motor-start node is written exactly when the running voltage is, and its presence is
        // read before it is parsed as an integer.
        if (node.has_value() != s.MotorRunU.has_value()) x.fail("узел пуска без напряжения или напряжение без узла");
        s.MotorStartNode = node ? x.integer(119, 4, "узел пуска") : 0;
        if (x.raw().size() > 122) x.fail("лишние знаки в конце строки");
    }
}

void Reader::block4(std::size_t& i) {
    for (TResultSection& s : r_.Sections) {
        const Fields x = at(i++);
        if (x.integer(1, 4, "узел начала") != s.StartNode || x.integer(5, 4, "узел конца") != s.EndNode)
            x.fail("узлы не те, что в таблице проводов");
        s.HasPeriods = true;
        // p runs from 0 to kPeriods inclusive, so there are kPeriods + 1 pairs, each 13 columns
        // wide from column 9: for p = 0, S takes 9 to 15 and cos 16 to 21.
        for (int p = 0; p <= kPeriods; ++p) {
            const int c = 9 + 13 * p;
            s.S[static_cast<std::size_t>(p)] = x.fixed(c, 7, 1, "S");
            s.Cos[static_cast<std::size_t>(p)] = x.fixed(c + 7, 6, 2, "COSФ");
            if (!s.S[static_cast<std::size_t>(p)] || !s.Cos[static_cast<std::size_t>(p)]) x.fail("пустое поле нагрузки");
        }
        if (x.raw().size() != 125) x.fail("строка нагрузок не из 125 знаков");
    }
}

void Reader::block5(std::size_t& i) {
    for (TResultSection& s : r_.Sections) {
        const Fields x = at(i++);
        // Block 5 rows carry only a node, which must be the section's end node.
        if (x.integer(1, 5, "узел") != s.EndNode) x.fail("узел не тот, что в таблице проводов");
        s.HasNodeLosses = true;
        for (int p = 0; p <= kPeriods; ++p) {
            s.NodeLoss[static_cast<std::size_t>(p)] = x.fixed(6 + 8 * p, 8, 2, "потеря");
            if (!s.NodeLoss[static_cast<std::size_t>(p)]) x.fail("пустое поле потери");
        }
        if (x.raw().size() != 77) x.fail("строка потерь не из 77 знаков");
    }
}

// Parents, lines and distances from the nodes: a section is fed by the earlier one that ends
// at its start node; a line head starts at the busbar (node 1).
void Reader::tree() {
    // byEnd maps an end node to the last section so far that ends there. A section starting at
    // node 1 opens the next line. Any other section needs an earlier feeder on the current line,
    // so each line's sections are contiguous. The distance adds up from the busbar: 1-2 of length
    // 100, then 2-3 of length 50, gives 150.
    std::map<int, int> byEnd;
    int line = -1;
    for (std::size_t k = 0; k < r_.Sections.size(); ++k) {
        TResultSection& s = r_.Sections[k];
        if (s.StartNode == 1) {
            s.Parent = -1;
            s.LineIndex = ++line;
            s.Distance = s.Length;
        } else {
            const auto it = byEnd.find(s.StartNode);
            if (it == byEnd.end() || line < 0) throw Broken{end_, "участок " + std::to_string(s.StartNode) + "-" + std::to_string(s.EndNode) + " не связан с шинами ТП"};
            s.Parent = it->second;
            s.LineIndex = r_.Sections[static_cast<std::size_t>(it->second)].LineIndex;
            if (s.LineIndex != line) throw Broken{end_, "участок " + std::to_string(s.StartNode) + "-" + std::to_string(s.EndNode) + " не на своей линии"};
            s.Distance = r_.Sections[static_cast<std::size_t>(it->second)].Distance + s.Length;
        }
        byEnd[s.EndNode] = static_cast<int>(k);
    }
    r_.LineCount = line + 1;
}

void Reader::mapBack() {
    // Lines are numbered 1..n unless the origin gives exactly as many numbers, which then replace
    // them.
    r_.LineNumbs.resize(static_cast<std::size_t>(r_.LineCount));
    for (int l = 0; l < r_.LineCount; ++l) r_.LineNumbs[static_cast<std::size_t>(l)] = l + 1;
    if (origin_ && origin_->LineNumbs.size() == static_cast<std::size_t>(r_.LineCount)) r_.LineNumbs = origin_->LineNumbs;
    std::map<int, std::pair<int, int>> back;  // engine node -> (line number, user node)
    // With renumbered nodes, each engine node maps back to the user's node. A node not in the map
    // is marked added and keeps its engine number.
    if (origin_ && origin_->Nodes.Renumbered) {
        r_.Renumbered = true;
        for (const auto& e : origin_->Nodes.Entries) back[e.EngineNode] = {e.LineNumb, e.UserNode};
    }
    for (TResultSection& s : r_.Sections) {
        s.LineNumb = r_.LineNumbs[static_cast<std::size_t>(s.LineIndex)];
        auto user = [&](int node, bool& added) {
            // Node 1 is never added. Without an origin, nodes stay as the engine wrote them and
            // nothing is marked added.
            if (node == 1 || !origin_) return node;
            if (r_.Renumbered) {
                const auto it = back.find(node);
                added = it == back.end();
                return added ? node : it->second.second;
            }
            // Without renumbering, the numbers are the user's own, and a node is added when the
            // project's line, found by the engine's line index, lacks it.
            const std::size_t l = static_cast<std::size_t>(s.LineIndex);
            added = l < origin_->LineNodes.size() && !origin_->LineNodes[l].contains(node);
            return node;
        };
        s.UserStart = user(s.StartNode, s.AddedStart);
        s.UserEnd = user(s.EndNode, s.AddedEnd);
    }
}

// The sections a diagnostic names: "1-" and the end node for a line head, or start and end node.
void Reader::diagnosticSections() {
    for (std::size_t d = 0; d < r_.Diagnostics.size(); ++d) {
        TResultDiagnostic& diag = r_.Diagnostics[d];
        const std::string& line = lines_[diagLines_[d]];
        int start = 0, endNode = 0;
        const Fields x(lines_, diagLines_[d]);
        // The lead's length, so a node field starts at column p + 1, as in checkDiagnostic.
        auto after = [&](int code) {
            return static_cast<int>(cp1251(enginetext::kDiagnosticLeads.at(static_cast<std::size_t>(code))).size());
        };
        switch (diag.Code) {
            // These codes name a line head: start node 1 and the end node from the record.
            case 11: case 13: case 14: case 15: {
                const int p = after(diag.Code);
                start = 1;
                endNode = x.integer(p + 1, 3, "узел");
                break;
            }
            case 12: case 17: {
                const int p = after(diag.Code);
                start = x.integer(p + 1, 4, "узел");
                if (x.field(p + 5, 1) != "-") x.fail("нет «-» между узлами");
                endNode = x.integer(p + 6, 3, "узел");
                break;
            }
            default: continue;
        }
        (void)line;
        // Every section with the named start and end nodes is recorded, with its line index.
        for (std::size_t k = 0; k < r_.Sections.size(); ++k) {
            const TResultSection& s = r_.Sections[k];
            if (s.StartNode == start && s.EndNode == endNode) {
                diag.Sections.push_back(static_cast<int>(k));
                diag.Lines.push_back(s.LineIndex);
            }
        }
        // With a report, a named section must be one of its sections.
        if (r_.ReportWritten && diag.Sections.empty()) x.fail("диагностика называет участок, которого нет в отчёте");
        // The sections of one message follow the order of the report.
        if (d > 0 && r_.Diagnostics[d - 1].Code == diag.Code) {
            const TResultDiagnostic& before = r_.Diagnostics[d - 1];
            if (r_.ReportWritten ? before.Sections.front() >= diag.Sections.front() : before.Text == diag.Text)
                x.fail("диагностика не по порядку или повторена");
        }
    }
}

}  // namespace

// Any Broken leaves Results default-constructed and sets Error, naming the 1-based line.
TReadResult ReadResults(const std::string& output, const TResultsOrigin* origin) {
    TReadResult result;
    try {
        result.Results = Reader(output, origin).read();
    } catch (const Broken& b) {
        result.Error = "Вывод расчётной программы повреждён (строка " + std::to_string(b.line + 1) + "): " + b.what;
    }
    return result;
}

// LineNumbs and LineNodes follow the project's line order; mapBack indexes them by the engine's
// line index.
TResultsOrigin OriginOf(const TQuorv04_Project& project, const TNodeMap& nodes) {
    TResultsOrigin o;
    o.Nodes = nodes;
    for (const TParcelList& l : project.Lines) {
        o.LineNumbs.push_back(l.Numb);
        std::set<int> n;
        for (const TParcel& s : l.Parcels) {
            n.insert(s.Beg);
            n.insert(s.End);
        }
        o.LineNodes.push_back(std::move(n));
    }
    return o;
}

bool LossOverAllowed(const TNum& loss, const TResultLimits& limits) {
    // An overflowed loss is always over, whatever the limit.
    if (IsOverflow(loss)) return true;
    // With a positive limit only, a loss is over when it exceeds the limit by more than 1e-9: for
    // a limit of 5, a loss of 5.00 is not over.
    return limits.AllowedLoss > 0 && IsValue(loss) && *loss > limits.AllowedLoss + 1e-9;
}

bool LossAboveAllowed(const TResultSection& s, const TResultLimits& limits) {
    return LossOverAllowed(s.DayLoss, limits) || LossOverAllowed(s.EveningLoss, limits);
}

bool FaultNotCleared(const TResults& r, int section) {
    // Only codes 15 and 17 mark a fault as not cleared on the sections they name.
    for (const TResultDiagnostic& d : r.Diagnostics)
        if ((d.Code == 15 || d.Code == 17) && std::ranges::find(d.Sections, section) != d.Sections.end()) return true;
    return false;
}

bool MotorBelowAllowed(const TResultSection& s, const TResultLimits& limits) {
    const auto it = limits.MotorMinimum.find(s.EndNode);
    // Only an end node that carries a motor has minimums; an absent voltage does not count as
    // below.
    if (it == limits.MotorMinimum.end()) return false;
    const auto [startMin, runMin] = it->second;
    return (IsValue(s.MotorStartU) && *s.MotorStartU < startMin) || (IsValue(s.MotorRunU) && *s.MotorRunU < runMin);
}

TResultLimits LimitsOf(const TQuorv04_Project& project, const TNodeMap& nodes) {
    TResultLimits limits;
    limits.AllowedLoss = project.NegProfitF;
    // Line and Parcel from CheckExistingWires are positions in the project and are used here as
    // indices.
    if (const auto wires = CheckExistingWires(project)) {
        const TParcelList& line = project.Lines[static_cast<std::size_t>(wires->Line)];
        const TParcel& s = line.Parcels[static_cast<std::size_t>(wires->Parcel)];
        limits.ExistingWiresAt = TResultLimits::TPlace{wires->Line, line.Numb, s.Beg, s.End};
    }
    for (std::size_t l = 0; l < project.Lines.size(); ++l) {
        for (const TParcel& s : project.Lines[l].Parcels) {
            const TProfileWires& cable = s.Wires[PhaseWire];
            // Cable names are kept only for cable sections whose phase mark code lies within the
            // carried marks. The key is the engine node of the section's end; the value pairs the
            // carried mark with the project's name, trailing blanks removed.
            if (s.bCable && cable.MarkCode >= 1 && cable.MarkCode <= refdata::WireMarks().Count()) {
                std::string name = utf8(cable.MarkName);
                while (!name.empty() && name.back() == ' ') name.pop_back();
                if (!name.empty())
                    limits.CableNames[nodes.EngineNodeOf(l, s.End)] = {utf8(refdata::WireMarks().At(cable.MarkCode - 1).Mark), name};
            }
            // At most the first two users of a section are looked at, and both write the same key,
            // so the later motor's values win.
            for (int u = 0; u < std::min(s.Ucount, 2); ++u) {
                const TUserKnot& user = s.Users[static_cast<std::size_t>(u)];
                if (!user.bED) continue;
                // The engine's defaults for a motor without allowed voltages.
                const double startMin = user.InitLegVoltage ? user.InitLegVoltage : enginerule::kDefaultMotorVoltage;
                const double runMin = user.WorkLegVoltage ? user.WorkLegVoltage : enginerule::kDefaultMotorVoltage;
                limits.MotorMinimum[nodes.EngineNodeOf(l, s.End)] = {startMin, runMin};
            }
        }
    }
    return limits;
}

// Marks a node the engine added, one not in the project.
std::string UserNodeText(int node, bool added) {
    return added ? std::to_string(node) + " (доб.)" : std::to_string(node);
}

}  // namespace q04::editor
