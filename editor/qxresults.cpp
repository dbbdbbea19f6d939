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

namespace q04::editor {
namespace {

// Header lines of the five report blocks (HAP.DAT).
constexpr int kHeaderCount[5] = {6, 9, 11, 11, 11};
constexpr int kBlock2Width = 95;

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
std::string utf8(std::string_view cp) { return decode(cp, CodePage::Cp1251); }

// Fixed columns of one output line.
class Fields {
public:
    Fields(const std::vector<std::string>& lines, std::size_t index) : index_(index), text_(lines[index]) {}
    // Columns [first, first + width), counted from 1; a line that ends earlier reads as blanks.
    std::string field(int first, int width) const {
        std::string out;
        for (int c = first; c < first + width; ++c) {
            const auto i = static_cast<std::size_t>(c - 1);
            out += i < text_.size() ? text_[i] : ' ';
        }
        return out;
    }
    [[noreturn]] void fail(const std::string& what) const { throw Broken{index_, what}; }
    // A fixed-point or integer number; blank -> absent, all asterisks -> NaN.
    TNum num(int first, int width, const char* name) const {
        const std::string f = field(first, width);
        const std::string_view t = trimBoth(f);
        if (t.empty()) return std::nullopt;
        if (std::ranges::all_of(t, [](char c) { return c == '*'; })) return std::numeric_limits<double>::quiet_NaN();
        // Digits with at most one point and an optional leading minus.
        bool point = false, digit = false;
        for (std::size_t i = 0; i < t.size(); ++i) {
            const char c = t[i];
            if (c == '-' && i == 0) continue;
            if (c == '.' && !point) { point = true; continue; }
            if (c < '0' || c > '9') fail(std::string("поле «") + name + "» не число: «" + utf8(t) + "»");
            digit = true;
        }
        if (!digit) fail(std::string("поле «") + name + "» не число: «" + utf8(t) + "»");
        double v = 0;
        std::string s(t);
        if (s.starts_with(".")) s.insert(0, "0");
        if (s.starts_with("-.")) s.insert(1, "0");
        const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
        if (r.ec != std::errc() || r.ptr != s.data() + s.size()) fail(std::string("поле «") + name + "» не число");
        return v;
    }
    double need(int first, int width, const char* name) const {
        const TNum v = num(first, width, name);
        if (!v) fail(std::string("поле «") + name + "» пусто");
        return *v;
    }
    int integer(int first, int width, const char* name, bool blankIsZero = false) const {
        const TNum v = num(first, width, name);
        if (!v && blankIsZero) return 0;
        if (!v || std::isnan(*v) || *v != std::trunc(*v)) fail(std::string("поле «") + name + "» не целое число");
        return static_cast<int>(*v);
    }
    std::string text(int first, int width) const { return utf8(trimRight(field(first, width))); }
    bool blank(int first, int width) const { return trimBoth(field(first, width)).empty(); }
    void expectBlank(int first, int width) const {
        if (!blank(first, width)) fail("лишние знаки в столбцах " + std::to_string(first) + "-" + std::to_string(first + width - 1));
    }
    std::size_t size() const { return trimRight(text_).size(); }
    const std::string& raw() const { return text_; }

private:
    std::size_t index_;
    const std::string& text_;
};

// The code of a diagnostic line, 0 when it is none.
int diagnosticCode(const std::string& line) {
    static const std::vector<std::string> leads = [] {
        std::vector<std::string> encoded;
        for (const std::string_view lead : enginetext::kDiagnosticLeads) encoded.push_back(cp1251(lead));
        return encoded;
    }();
    for (std::size_t code = 1; code < leads.size(); ++code)
        if (startsWith(line, leads[code])) return static_cast<int>(code);
    return 0;
}

class Reader {
public:
    Reader(const std::string& output, const TResultsOrigin* origin) : origin_(origin) {
        lines_ = splitLines(output);
        r_.OutputText = utf8(output);
    }
    TResults read();

private:
    Fields at(std::size_t i) const {
        if (i >= lines_.size()) throw Broken{lines_.size(), "вывод обрывается"};
        return Fields(lines_, i);
    }
    void headers(int block, std::size_t& i) {
        for (int n = 0; n < kHeaderCount[block]; ++n) {
            if (i >= end_) throw Broken{i, "заголовок таблицы " + std::to_string(block + 1) + " обрывается"};
            r_.HeaderLines[block].push_back(lines_[i++]);
        }
    }
    void expectEmpty(std::size_t i) const {
        if (i >= end_ || !trimRight(lines_[i]).empty()) throw Broken{i, "ожидалась пустая строка"};
    }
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
    std::size_t end_ = 0;  // the line " КОНЕЦ ЗАДАНИЯ"
    TResults r_;
    std::vector<std::size_t> diagLines_;
};

TResults Reader::read() {
    const std::string endMark = cp1251(enginetext::kJobEnd);
    std::size_t e = lines_.size();
    for (std::size_t i = lines_.size(); i-- > 0;)
        if (trimRight(lines_[i]) == endMark) { e = i; break; }
    if (e == lines_.size())
        throw Broken{lines_.size(), "нет строки «КОНЕЦ ЗАДАНИЯ»: расчёт не закончен или вывод обрезан"};
    end_ = e;
    // The report begins eight records before its first header line.
    const std::string first = cp1251(enginetext::kReportHeading);
    std::size_t h = end_;
    for (std::size_t i = end_; i-- > 0;) {
        if (trimRight(lines_[i]) == first) { h = i; break; }
        if (diagnosticCode(lines_[i])) break;  // the report never lies before a diagnostic
    }
    std::size_t diagEnd = end_;
    if (h != end_) {
        if (h < 8) throw Broken{h, "перед отчётом нет заголовка страницы"};
        diagEnd = h - 8;
        readReport(diagEnd);
        r_.ReportWritten = true;
    }
    readDiagnostics(diagEnd);
    readProtection(diagLines_.empty() ? diagEnd : diagLines_.front());
    tree();
    mapBack();
    diagnosticSections();
    for (const TResultDiagnostic& d : r_.Diagnostics)
        if (d.Blocking && r_.ReportWritten) throw Broken{end_, "отчёт записан при блокирующей диагностике"};
    if (!r_.ReportWritten &&
        std::ranges::none_of(r_.Diagnostics, [](const TResultDiagnostic& d) { return d.Blocking; }))
        throw Broken{end_, "нет ни отчёта, ни диагностики, которая его запрещает"};
    return std::move(r_);
}

void Reader::readDiagnostics(std::size_t before) {
    std::size_t i = before;
    while (i > 0 && diagnosticCode(lines_[i - 1])) --i;
    for (std::size_t k = i; k < before; ++k) {
        TResultDiagnostic d;
        d.Code = diagnosticCode(lines_[k]);
        d.Text = utf8(trimBoth(lines_[k]));
        d.Blocking = enginerule::isBlocking(d.Code);
        r_.Diagnostics.push_back(std::move(d));
        diagLines_.push_back(k);
    }
    for (std::size_t k = 1; k < r_.Diagnostics.size(); ++k)
        if (r_.Diagnostics[k].Code < r_.Diagnostics[k - 1].Code)
            throw Broken{diagLines_[k], "диагностика не по порядку"};
}

void Reader::readProtection(std::size_t before) {
    const std::string selected = cp1251("   ВЫБРАННЫЕ ЗАЩИТЫ");
    const std::string feeder = cp1251(" ФИДЕР");
    std::size_t s = before;
    for (std::size_t i = before; i-- > 0;)
        if (startsWith(lines_[i], selected)) { s = i; break; }
    if (s == before) return;
    TProtTable& t = r_.Protection;
    t.Present = true;
    // The typical scheme's feeders above it.
    std::size_t f = s;
    while (f > 0 && (startsWith(lines_[f - 1], feeder) || trimRight(lines_[f - 1]).empty() ||
                     startsWith(lines_[f - 1], cp1251("$ДЛЯ ВЫВОДА"))))
        --f;
    for (std::size_t i = f; i < s; ++i) {
        if (!startsWith(lines_[i], feeder)) continue;
        const Fields x = at(i);
        // A blank and then 55 columns: "ФИДЕР", I3, ". ", A16, F7.1, F8.0, F7.1, F7.1.
        TProtFeeder p;
        p.Feeder = x.integer(7, 3, "фидер");
        p.Device = x.text(12, 16);
        p.In = x.num(28, 7, "IН");
        p.Ibr = x.num(35, 8, "IПР");
        p.Iem = x.num(43, 7, "IЭР");
        p.Izs = x.num(50, 7, "IЗ0");
        t.Typical.push_back(std::move(p));
    }
    std::size_t i = s + 2;
    for (; i < before && !trimRight(lines_[i]).empty(); ++i) {
        const Fields x = at(i);
        // A blank and then the 78 columns of a line; "*" marks a defect.
        TProtLine l;
        l.Line = x.integer(2, 2, "линия");
        l.Device = x.text(5, 16);
        using namespace enginerule::defect;
        const std::pair<int, int> marks[] = {
            {28, kRatingLow}, {43, kBreakingLow}, {58, kReleaseLow}, {73, kCutoffLow}, {79, kUnprotected}};
        std::string row = x.raw();
        row.resize(std::max<std::size_t>(row.size(), 79), ' ');
        for (const auto& [col, bit] : marks)
            if (row[static_cast<std::size_t>(col - 1)] == '*') {
                l.Defects |= bit;
                row[static_cast<std::size_t>(col - 1)] = ' ';
            }
        const std::vector<std::string> one{row};
        const Fields y(one, 0);
        try {
            l.In = y.num(21, 7, "IН");
            l.I1 = y.num(28, 8, "IР");
            l.Ibr = y.num(36, 8, "IПР");
            l.Imax = y.num(44, 8, "IМАКС");
            l.Iem = y.num(52, 6, "IЭР");
            l.I2 = y.num(58, 8, "IУСТ");
            l.CutoffRatio = y.num(66, 7, "ЭТО");
            l.Reach = y.integer(73, 6, "LМАКС", true);
        } catch (Broken& b) {
            b.line = i;
            throw;
        }
        t.Lines.push_back(std::move(l));
    }
}

void Reader::readReport(std::size_t s) {
    std::size_t i = s;
    for (int k = 0; k < 3; ++k) expectEmpty(i++);
    if (lines_[i].empty() || lines_[i][0] != '1') throw Broken{i, "нет первой строки наименования объекта"};
    r_.ObjectName1 = utf8(std::string_view(lines_[i]).substr(1));
    ++i;
    if (lines_[i].empty() || lines_[i][0] != ' ') throw Broken{i, "нет второй строки наименования объекта"};
    r_.ObjectName2 = utf8(std::string_view(lines_[i]).substr(1));
    ++i;
    expectEmpty(i++);
    {
        // 10X, "ТП N", I4, 3X, "МОЩНОСТЬ", I2, "*", I4, " КВА  ГОСТ ", A8
        const Fields x = at(i);
        const std::string tp = cp1251("ТП N"), power = cp1251("МОЩНОСТЬ"), kva = cp1251(" КВА  ГОСТ ");
        if (x.field(1, 10) != std::string(10, ' ') || x.field(11, 4) != tp || x.field(19, 3) != "   " ||
            x.field(22, 8) != power || x.field(32, 1) != "*" || x.field(37, 11) != kva)
            x.fail("нет строки «ТП N ... МОЩНОСТЬ»");
        r_.Substation.Number = x.integer(15, 4, "номер ТП");
        r_.Substation.Transformers = x.integer(30, 2, "число трансформаторов");
        r_.Substation.PowerKva = x.integer(33, 4, "мощность");
        r_.Substation.Standard = x.text(48, 8);
        if (x.raw().size() != 55) x.fail("строка ТП не той длины");
        ++i;
    }
    expectEmpty(i++);
    headers(0, i);
    {
        const Fields x = at(i++);
        for (int m = 0; m < kPeriods; ++m) {
            r_.Substation.Loads[static_cast<std::size_t>(m)] = x.num(1 + 8 * m, 8, "нагрузка ТП");
            if (!r_.Substation.Loads[static_cast<std::size_t>(m)]) x.fail("нет нагрузки ТП");
        }
        if (x.size() > 64) x.fail("лишние знаки после нагрузок ТП");
    }
    headers(1, i);
    block2(i);
    lengthAndUse(i);
    headers(2, i);
    block3(i);
    {
        const Fields x = at(i++);
        r_.ExtendedMask = x.integer(2, 7, "задания с расширенной печатью");
        r_.JobBit = x.integer(9, 12, "бит задания");
        if (x.raw().size() != 20 || x.field(1, 1) != " ") x.fail("строка признаков печати повреждена");
    }
    if (r_.ExtendedMask & r_.JobBit) {
        headers(3, i);
        block4(i);
        headers(4, i);
        block5(i);
    }
    if (i != end_) throw Broken{i, "после отчёта лишние строки"};
}

void Reader::block2(std::size_t& i) {
    while (i < end_ && !lines_[i].empty()) {
        const Fields x = at(i);
        if (x.raw().size() != kBlock2Width) x.fail("строка таблицы проводов не из 95 знаков");
        x.expectBlank(1, 1);
        TResultSection s;
        s.StartNode = x.integer(2, 4, "узел начала");
        s.EndNode = x.integer(6, 4, "узел конца");
        s.Length = x.integer(10, 5, "длина");
        s.PhaseCount = x.integer(15, 2, "число фаз", true);
        s.PhaseWire = x.text(17, 8);
        x.expectBlank(25, 1);
        s.NeutralWire = x.text(26, 8);
        x.expectBlank(34, 2);
        s.LampWire = x.text(36, 8);
        x.expectBlank(44, 1);
        s.Device = x.text(45, 16);
        const std::string current = x.field(61, 6);
        if (current.find('.') != std::string::npos) {
            s.DeviceCurrent = x.num(61, 6, "ток расцепителя");
            s.DeviceCurrentFractional = true;
        } else {
            s.DeviceCurrent = x.num(61, 4, "ток расцепителя");
            x.expectBlank(65, 2);
        }
        if (s.Device.empty() != !s.DeviceCurrent) x.fail("аппарат защиты без тока или ток без аппарата");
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
        if (x.field(1, 25) != std::string(11, ' ') + cp1251("ОБЩАЯ ДЛИНА ВЛ") || x.field(33, 3) != cp1251(" КМ") ||
            x.raw().size() != 35)
            x.fail("нет строки общей длины");
        r_.TotalKm = x.num(26, 7, "общая длина");
    }
    {
        const Fields x = at(i++);
        if (trimRight(x.raw()) != std::string(14, ' ') + cp1251("ПРОВОД  РАСХОД,КМ")) x.fail("нет заголовка расхода проводов");
    }
    while (i < end_ && startsWith(lines_[i], std::string(14, ' ')) && lines_[i].size() == 31) {
        const Fields x = at(i++);
        r_.WireUse.push_back({x.text(15, 8), x.num(23, 9, "расход")});
    }
}

void Reader::block3(std::size_t& i) {
    {
        const Fields x = at(i++);
        x.expectBlank(1, 79);
        r_.Substation.Ik1 = x.num(80, 7, "IК1 ТП");
        r_.Substation.Ik2 = x.num(87, 7, "IК2 ТП");
        r_.Substation.Ik3 = x.num(94, 7, "IК3 ТП");
        if (x.size() > 100) x.fail("лишние знаки после токов К.З. на шинах");
    }
    for (TResultSection& s : r_.Sections) {
        const Fields x = at(i++);
        if (x.integer(1, 4, "узел начала") != s.StartNode || x.integer(5, 4, "узел конца") != s.EndNode)
            x.fail("узлы не те, что в таблице проводов");
        if (x.size() <= 8) continue;
        s.Loaded = true;
        x.expectBlank(9, 4);
        s.DayLoad = x.num(13, 6, "нагрузка днём");
        s.EveningLoad = x.num(21, 6, "нагрузка вечером");
        s.DayLoss = x.num(31, 7, "потеря днём");
        s.EveningLoss = x.num(40, 7, "потеря вечером");
        s.Ip = x.num(51, 7, "IР");
        s.Iu = x.num(60, 7, "IУ");
        s.I0 = x.num(69, 7, "I0");
        s.Ik1 = x.num(80, 7, "IК1");
        s.Ik2 = x.num(87, 7, "IК2");
        s.Ik3 = x.num(94, 7, "IК3");
        for (const TNum* v : {&s.DayLoad, &s.EveningLoad, &s.DayLoss, &s.EveningLoss, &s.Ip, &s.Iu, &s.I0, &s.Ik1})
            if (!*v) x.fail("в строке результатов пустое поле");
        for (const auto& [c, w] : {std::pair{19, 2}, {27, 4}, {38, 2}, {47, 4}, {58, 2}, {67, 2}, {76, 4}, {101, 2}, {109, 2}, {117, 2}})
            x.expectBlank(c, w);
        s.MotorStartU = x.num(103, 6, "напряжение пуска");
        s.MotorRunU = x.num(111, 6, "напряжение работы");
        s.MotorStartNode = x.integer(119, 4, "узел пуска", true);
        if (s.MotorRunU.has_value() != (s.MotorStartNode != 0) && s.MotorStartNode != 0) x.fail("узел пуска без напряжения");
        if (x.size() > 122) x.fail("лишние знаки в конце строки");
    }
}

void Reader::block4(std::size_t& i) {
    for (TResultSection& s : r_.Sections) {
        const Fields x = at(i++);
        if (x.integer(1, 4, "узел начала") != s.StartNode || x.integer(5, 4, "узел конца") != s.EndNode)
            x.fail("узлы не те, что в таблице проводов");
        s.HasPeriods = true;
        for (int p = 0; p <= kPeriods; ++p) {
            const int c = 9 + 13 * p;
            s.S[static_cast<std::size_t>(p)] = x.num(c, 7, "S");
            s.Cos[static_cast<std::size_t>(p)] = x.num(c + 7, 6, "COSФ");
            if (!s.S[static_cast<std::size_t>(p)] || !s.Cos[static_cast<std::size_t>(p)]) x.fail("пустое поле нагрузки");
        }
        if (x.size() > 125) x.fail("лишние знаки в конце строки");
    }
}

void Reader::block5(std::size_t& i) {
    for (TResultSection& s : r_.Sections) {
        const Fields x = at(i++);
        if (x.integer(1, 5, "узел") != s.EndNode) x.fail("узел не тот, что в таблице проводов");
        s.HasNodeLosses = true;
        for (int p = 0; p <= kPeriods; ++p) {
            s.NodeLoss[static_cast<std::size_t>(p)] = x.num(6 + 8 * p, 8, "потеря");
            if (!s.NodeLoss[static_cast<std::size_t>(p)]) x.fail("пустое поле потери");
        }
        if (x.size() > 77) x.fail("лишние знаки в конце строки");
    }
}

// Parents, lines and distances from the nodes: a section is fed by the earlier one that ends
// at its start node; a line head starts at the busbar (node 1).
void Reader::tree() {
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
    r_.LineNumbs.resize(static_cast<std::size_t>(r_.LineCount));
    for (int l = 0; l < r_.LineCount; ++l) r_.LineNumbs[static_cast<std::size_t>(l)] = l + 1;
    if (origin_ && origin_->LineNumbs.size() == static_cast<std::size_t>(r_.LineCount)) r_.LineNumbs = origin_->LineNumbs;
    std::map<int, std::pair<int, int>> back;  // engine node -> (line number, user node)
    if (origin_ && origin_->Nodes.Renumbered) {
        r_.Renumbered = true;
        for (const auto& e : origin_->Nodes.Entries) back[e.EngineNode] = {e.LineNumb, e.UserNode};
    }
    for (TResultSection& s : r_.Sections) {
        s.LineNumb = r_.LineNumbs[static_cast<std::size_t>(s.LineIndex)];
        auto user = [&](int node, bool& added) {
            if (node == 1 || !origin_) return node;
            if (r_.Renumbered) {
                const auto it = back.find(node);
                added = it == back.end();
                return added ? node : it->second.second;
            }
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
        auto after = [&](int code) {
            return static_cast<int>(cp1251(enginetext::kDiagnosticLeads.at(static_cast<std::size_t>(code))).size());
        };
        switch (diag.Code) {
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
        for (std::size_t k = 0; k < r_.Sections.size(); ++k) {
            const TResultSection& s = r_.Sections[k];
            if (s.StartNode == start && s.EndNode == endNode) {
                diag.Sections.push_back(static_cast<int>(k));
                diag.Lines.push_back(s.LineIndex);
            }
        }
        if (r_.ReportWritten && diag.Sections.empty()) x.fail("диагностика называет участок, которого нет в отчёте");
    }
}

}  // namespace

TReadResult ReadResults(const std::string& output, const TResultsOrigin* origin) {
    TReadResult result;
    try {
        result.Results = Reader(output, origin).read();
    } catch (const Broken& b) {
        result.Error = "Вывод расчётной программы повреждён (строка " + std::to_string(b.line + 1) + "): " + b.what;
    }
    return result;
}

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

bool LossAboveAllowed(const TResultSection& s, const TResultLimits& limits) {
    if (limits.AllowedLoss <= 0) return false;
    auto above = [&](const TNum& v) { return IsValue(v) && *v > limits.AllowedLoss + 1e-9; };
    return above(s.DayLoss) || above(s.EveningLoss);
}

bool FaultNotCleared(const TResults& r, int section) {
    for (const TResultDiagnostic& d : r.Diagnostics)
        if ((d.Code == 15 || d.Code == 17) && std::ranges::find(d.Sections, section) != d.Sections.end()) return true;
    return false;
}

bool MotorBelowAllowed(const TResultSection& s, const TResultLimits& limits) {
    const auto it = limits.MotorMinimum.find(s.EndNode);
    if (it == limits.MotorMinimum.end()) return false;
    const auto [startMin, runMin] = it->second;
    return (IsValue(s.MotorStartU) && *s.MotorStartU < startMin) || (IsValue(s.MotorRunU) && *s.MotorRunU < runMin);
}

TResultLimits LimitsOf(const TQuorv04_Project& project, const TNodeMap& nodes) {
    TResultLimits limits;
    limits.AllowedLoss = project.NegProfitF;
    for (std::size_t l = 0; l < project.Lines.size(); ++l) {
        for (const TParcel& s : project.Lines[l].Parcels) {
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

std::string UserNodeText(int node, bool added) {
    return added ? std::to_string(node) + " (доб.)" : std::to_string(node);
}

}  // namespace q04::editor
