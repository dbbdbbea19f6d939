#include "editor/qxjobcheck.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string_view>
#include <vector>

#include "common/codepage.h"
#include "common/fields.h"
#include "common/textfile.h"
#include "refdata/qxreg.h"
#include "refdata/qxwiresdata.h"

namespace q04::editor {
namespace {

constexpr int kDirectory1ResId = 2018;
constexpr int kConsumerLoadsResId = 2017;  // SPR5.DAT
constexpr int kConsumerRecordBytes = 224;
constexpr int kInt16Max = 32767;
constexpr int kSchemeCount = 11;  // protection directories Z01..Z11 carried with the engine

std::optional<std::int64_t> intAt(const std::vector<std::string_view>& values, size_t i) {
    if (i >= values.size()) return std::nullopt;
    return parseIntField(values[i], INT32_MIN, INT32_MAX);
}

// The value as the job writes a real: "%1.1f", with "+" in front when `plus`.
std::string realText(float value, bool plus) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, double{value}, std::chars_format::fixed, 1);
    return (plus ? "+" : "") + std::string(buffer, result.ptr);
}

// The value the engine reads back from what the job writes.
double writtenReal(float value) { return std::stod(realText(value, false)); }

class Checker {
public:
    Checker(const TQuorv04_Project& p, const TJobDirectory& d) : p_(p), d_(d) {}
    std::optional<std::string> run();

private:
    std::optional<std::string> project();
    std::optional<std::string> section(const TParcelList& line, const TParcel& s);
    std::optional<std::string> group(const TUserKnot& u, bool first);
    std::optional<std::string> givenWires(const TParcel& s);

    static std::optional<std::string> fail(const std::string& utf8) { return cp1251(utf8); }
    std::optional<std::string> failAt(const std::string& utf8) const { return cp1251(where_ + utf8); }
    bool wireOk(int mark, int crossSection) const {
        return mark >= 1 && mark <= d_.Marks && mark <= 16 && crossSection >= 1 && crossSection <= d_.Sections &&
               crossSection <= 10 && d_.WireMade[crossSection][mark];
    }

    const TQuorv04_Project& p_;
    const TJobDirectory& d_;
    std::string where_;  // "Линия n, участок b-e: "
};

std::optional<std::string> Checker::run() {
    if (auto failed = project()) return failed;
    int sections = 0, heads = 0;
    for (const TParcelList& line : p_.Lines) {
        for (const TParcel& s : line.Parcels) {
            ++sections;
            if (s.Beg == 1) ++heads;
        }
    }
    if (sections > kJobMaxSections)
        return fail("В проекте " + std::to_string(sections) + " участков; расчётная программа принимает не более " +
                    std::to_string(kJobMaxSections) + ".");
    if (heads > kJobMaxLineHeads)
        return fail("От шин ТП (узла 1) отходят " + std::to_string(heads) +
                    " участков; расчётная программа принимает не более " + std::to_string(kJobMaxLineHeads) +
                    " отходящих линий.");
    for (const TParcelList& line : p_.Lines) {
        for (const TParcel& s : line.Parcels) {
            where_ = "Линия " + std::to_string(line.Numb) + ", участок " + std::to_string(s.Beg) + "-" +
                     std::to_string(s.End) + ": ";
            if (auto failed = section(line, s)) return failed;
        }
    }
    return std::nullopt;
}

std::optional<std::string> Checker::project() {
    if (p_.NumbTP < 0 || p_.NumbTP > 9999) return fail("Номер ТП должен быть от 0 до 9999.");
    if (p_.TransNumb < 0 || p_.TransNumb > 2) return fail("Число трансформаторов должно быть от 1 до 2.");
    if (IndexOfPower(p_.FixPower) < 0) return fail("Мощность трансформатора не из ряда мощностей.");
    if (!p_.bNewBuild && p_.FixPower == 0) return fail("Для существующей ТП нужно задать мощность трансформатора.");
    if (p_.TypeLoading < 1 || p_.TypeLoading > d_.LoadKinds)
        return fail("Тип нагрузки должен быть от 1 до " + std::to_string(d_.LoadKinds) + ".");
    if (p_.Zone < 0 || p_.Zone > d_.Zones) return fail("Климатическая зона должна быть от 1 до " + std::to_string(d_.Zones) + ".");
    if (p_.MidTemp < -kInt16Max || p_.MidTemp > kInt16Max) return fail("Среднесуточная температура вне допустимого диапазона.");
    if (std::to_string(p_.bPhase).size() > static_cast<size_t>(kJobFieldWidth))
        return fail("Способ выбора фазных проводов вне допустимого диапазона.");
    int usable = 0;
    for (int i = 0; i < kWireMarkRecords; ++i) {
        const int mark = p_.WMark[i].MarkCode;
        const int crossSection = i + 1;
        const std::string what = "Сечение " + std::to_string(refdata::SectionOf(i)) + " мм2: ";
        if (mark < 0 || mark > d_.Marks) return fail(what + "неизвестная марка провода " + std::to_string(mark) + ".");
        if (mark > 0 && (mark > 16 || !d_.Selectable[mark]))
            return fail(what + "марка " + std::to_string(mark) + " не выбирается по приведённым затратам.");
        if (mark > 0 && !wireOk(mark, crossSection))
            return fail(what + "провод марки " + std::to_string(mark) + " такого сечения не выпускается.");
        if (mark > 0 && p_.WMark[i].Allowed) ++usable;
    }
    if (usable == 0) return fail("Не выбраны сечения проводов.");
    if (p_.MaxNumbProfile < 0 || p_.MaxNumbProfile > usable)
        return fail("Число используемых сечений должно быть от 0 до " + std::to_string(usable) + ".");
    const double lossF = writtenReal(p_.NegProfitF), lossL = writtenReal(p_.NegProfitL);
    if (!(lossF > 0) || lossF > d_.MaxLossPct || realText(p_.NegProfitF, false).size() > kJobFieldWidth)
        return fail("Допустимые потери напряжения в фазных проводах должны быть больше 0 и не больше " +
                    std::to_string(d_.MaxLossPct) + " %.");
    if (!(lossL >= 0) || lossL > lossF)
        return fail("Допустимые потери напряжения от осветительной нагрузки должны быть от 0 до потерь в фазных проводах.");
    if (p_.TypeZach < 1 || p_.TypeZach > kSchemeCount)
        return fail("Типовая схема защиты должна быть от 1 до " + std::to_string(kSchemeCount) + ".");
    if (p_.Span < 1 || p_.Span > 100) return fail("Расчётный пролёт должен быть от 1 до 100 м.");
    if (p_.MinZone < 0 || p_.MinZone > kInt16Max)
        return fail("Минимальная зона защиты должна быть от 0 до " + std::to_string(kInt16Max) + " м.");
    return std::nullopt;
}

std::optional<std::string> Checker::group(const TUserKnot& u, bool first) {
    const std::string which = first ? "" : "вторая группа потребителей: ";
    if (u.code < (first ? 0 : 1) || u.code > kJobMaxConsumerCode)
        return failAt(which + "код потребителя должен быть от " + (first ? "0" : "1") + " до " +
                      std::to_string(kJobMaxConsumerCode) + ".");
    if (u.code != 0 && d_.CodesKnown && !d_.CodeHasLoads[u.code])
        return failAt(which + "код потребителя " + std::to_string(u.code) + " не описан в справочнике нагрузок.");
    if (u.numb < 0 || u.numb > kInt16Max)
        return failAt(which + "число потребителей должно быть от 0 до " + std::to_string(kInt16Max) + ".");
    if (!(u.FixPower >= 0) || u.FixPower > kJobMaxConsumerLoad)
        return failAt(which + "мощность одного потребителя должна быть от 0 до " +
                      std::to_string(static_cast<int>(kJobMaxConsumerLoad)) + " кВт.");
    if (u.FixPower > 0 && writtenReal(u.FixPower) == 0)
        return failAt(which + "мощность одного потребителя меньше 0,05 кВт (записывается с одним знаком после точки).");
    const bool motor = u.bED && (u.WorkCurrent != 0 || u.InitCurrent != 0 || u.PowerFactor != 0 ||
                                 u.InitLegVoltage != 0 || u.WorkLegVoltage != 0);
    if (u.code == 0 && (u.numb != 0 || u.FixPower != 0 || motor))
        return failAt("не задан код потребителя, а число, мощность или двигатель заданы.");
    if (!motor) return std::nullopt;
    if (!first)
        return failAt("двигатель задан во второй группе потребителей; двигатель может быть только в первой группе узла.");
    if (u.WorkCurrent < 0 || u.WorkCurrent > kInt16Max)
        return failAt("рабочий ток двигателя должен быть от 0 до " + std::to_string(kInt16Max) + " А.");
    if (u.WorkCurrent >= 2) {
        if (u.InitCurrent <= u.WorkCurrent || u.InitCurrent > kInt16Max)
            return failAt("пусковой ток двигателя должен быть больше рабочего (и не больше " + std::to_string(kInt16Max) +
                          " А).");
        for (const int pct : {u.PowerFactor, u.InitLegVoltage, u.WorkLegVoltage})
            if (pct < 0 || pct > 100)
                return failAt("коэффициент мощности и допустимые напряжения двигателя задаются от 0 до 100 %.");
    } else if (u.InitCurrent != 0 || u.PowerFactor != 0 || u.InitLegVoltage != 0 || u.WorkLegVoltage != 0) {
        return failAt("рабочий ток двигателя меньше 2 А (двигателя нет), а его остальные данные заданы.");
    }
    return std::nullopt;
}

std::optional<std::string> Checker::givenWires(const TParcel& s) {
    const int phase = refdata::IndexOfSection(s.Wires[PhaseWire].Section);
    if (phase < 0 || s.PhaseNumb < 1 || s.PhaseNumb > 3) return std::nullopt;  // not written
    const int mark = s.Wires[PhaseWire].MarkCode;
    const char* names[] = {"фазный", "нулевой", "фонарный"};
    for (const SectionWire w : {PhaseWire, NeutralWire, LampWire}) {
        const int position = refdata::IndexOfSection(s.Wires[w].Section);
        if (position < 0) continue;  // written as none
        if (!wireOk(mark, position + 1))
            return failAt(std::string("существующий ") + names[w] + " провод марки " + std::to_string(mark) +
                          " сечением " + std::to_string(s.Wires[w].Section) + " мм2 не известен расчётной программе.");
    }
    return std::nullopt;
}

std::optional<std::string> Checker::section(const TParcelList&, const TParcel& s) {
    if (s.Beg == s.End) return failAt("начало и конец участка совпадают.");
    if (s.Length <= 0 || s.Length > kInt16Max)
        return failAt("длина участка должна быть от 1 до " + std::to_string(kInt16Max) + " м.");
    if (s.LighDemand < 0 || s.LighDemand > kInt16Max)
        return failAt("нагрузка уличного освещения должна быть от 0 до " + std::to_string(kInt16Max) + " Вт.");
    if (auto failed = group(s.Users[0], true)) return failed;
    if (s.Ucount >= 2)
        if (auto failed = group(s.Users[1], false)) return failed;
    return givenWires(s);
}

}  // namespace

TJobDirectory ParseJobDirectory(const std::string& text) {
    TJobDirectory d;
    std::vector<std::string> lines;
    for (std::string& line : splitLines(text))
        if (!line.starts_with(':')) lines.push_back(std::move(line));
    size_t at = 0;
    auto next = [&]() -> std::optional<std::vector<std::string_view>> {
        if (at >= lines.size()) return std::nullopt;
        return splitAtCommas(lines[at++]);
    };
    const auto constants = next();
    if (!constants) return d;
    int c[11] = {};
    for (size_t i = 0; i < 10; ++i) {
        const auto v = intAt(*constants, i);
        if (!v || *v < 0 || *v > 1000) return d;
        c[i + 1] = static_cast<int>(*v);
    }
    if (c[5] > 16 || c[6] > 10) return d;
    d.Zones = c[3];
    d.LoadKinds = c[4];
    d.Marks = c[5];
    d.Sections = c[6];
    d.Regions = c[7];
    d.MaxLossPct = c[8];
    at += 2 + static_cast<size_t>(d.Marks) + 1;  // tables 2 and 3, the mark names, table 5
    for (int table : {6, 7}) {
        for (int m = 1; m <= d.Marks; ++m) {
            const auto row = next();
            if (!row) return d;
            for (int s = 1; s <= d.Sections; ++s) {
                const size_t i = static_cast<size_t>(s - 1);
                if (i >= row->size()) return d;
                const auto value = parseRealField((*row)[i]);
                if (!value) return d;
                const bool given = *value != 0;
                d.WireMade[s][m] = table == 6 ? given : d.WireMade[s][m] && given;
            }
        }
    }
    const auto selectable = next();
    if (!selectable) return d;
    for (int m = 1; m <= d.Marks; ++m) {
        const auto v = intAt(*selectable, static_cast<size_t>(m - 1));
        if (!v) return d;
        d.Selectable[m] = *v == 1;
    }
    d.Valid = true;
    return d;
}

const TJobDirectory& JobDirectory() {
    static const TJobDirectory directory = [] {
        const auto bytes = refdata::EmbeddedBytes(kDirectory1ResId);
        TJobDirectory d = bytes ? ParseJobDirectory(bytes->toStdString()) : TJobDirectory{};
        // A code whose load record is all zero is one nobody uses; the engine refuses it. The
        // twelve load words of a record follow its first two words.
        if (const auto loads = refdata::EmbeddedBytes(kConsumerLoadsResId);
            loads && loads->size() >= kJobMaxConsumerCode * kConsumerRecordBytes) {
            for (int code = 1; code <= kJobMaxConsumerCode; ++code) {
                const char* record = loads->constData() + (code - 1) * kConsumerRecordBytes;
                d.CodeHasLoads[code] = std::any_of(record + 8, record + 8 + 12 * 4, [](char b) { return b != 0; });
            }
            d.CodesKnown = true;
        }
        return d;
    }();
    return directory;
}

std::optional<std::string> CheckJobLimits(const TQuorv04_Project& project, const TJobDirectory& dir) {
    if (!dir.Valid) return std::nullopt;  // the engine reads its own directory and says what is wrong
    return Checker(project, dir).run();
}

}  // namespace q04::editor
