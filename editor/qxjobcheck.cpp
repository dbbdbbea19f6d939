/*
 * Checks a project's job text against what the engine will accept, and turns an engine refusal
 * into a message that names the project line, section, field and, where it can, the allowed range
 * or the rule between values. Checker builds the job with JobText once, splits it into lines and
 * keeps, for each table-4 line, the section it came from, so a refusal given by job line and
 * position can be traced back to the project. Its run() makes four checks in a fixed order and
 * returns the first failure. That failure is built in Windows-1251 because it may carry the
 * engine's own record, and the public functions decode it to UTF-8. Existing-wire faults from the
 * engine's model are mapped back to a line and section the same way.
 */
#include "editor/qxjobcheck.h"

#include <cmath>
#include <map>
#include <mutex>
#include <string_view>
#include <vector>

#include "common/codepage.h"
#include "common/fields.h"
#include "common/textfile.h"
#include "editor/qxjob.h"
#include "refdata/qxwiresdata.h"

namespace q04::editor {
namespace {

using enginerule::JobField;
using Kind = engine::JobRefusal::Kind;

// ---- where a value of the job comes from ------------------------------------------------------

// The project's section behind a table-4 line of the job (the order JobText writes them in).
struct RowOrigin {
    std::size_t line = 0;
    std::size_t section = 0;
    bool extra = false;  // the extra-consumer line: the section's second consumer group
};

// Lists the job's table-4 lines in the order JobText writes them: lines in project order, sections
// in line order, each section followed by its extra-consumer line when it has one. Index k of the
// result is table-4 row k+1, which is job line kFirstTableLine + 3 + k.
std::vector<RowOrigin> table4Rows(const TQuorv04_Project& p) {
    std::vector<RowOrigin> rows;
    for (std::size_t l = 0; l < p.Lines.size(); ++l) {
        for (std::size_t s = 0; s < p.Lines[l].Parcels.size(); ++s) {
            rows.push_back({l, s, false});
            // A section with Ucount at or above kUserGroups gets a second job line for its other
            // consumer group; with fewer groups only the section's own line is written.
            if (p.Lines[l].Parcels[s].Ucount >= kUserGroups) rows.push_back({l, s, true});
        }
    }
    return rows;
}

constexpr std::size_t kFirstTableLine = 2;  // after the two name lines
// Table 2 sections 1 and 2 each hold one value per wire-mark record, so this count fixes where
// sections 3 and 4 begin in the table-2 line.
constexpr int kSizes = kWireMarkRecords;

// The values of a job line: the texts between its commas.
std::vector<std::string_view> valuesOf(std::string_view line) {
    // Text after the last comma is not a value, since every job value is followed by a comma; a
    // line without commas gives no values. Empty values between adjacent commas are kept as empty
    // views, which keeps positions aligned.
    std::vector<std::string_view> values;
    std::size_t start = 0;
    for (std::size_t comma; (comma = line.find(',', start)) != std::string_view::npos; start = comma + 1)
        values.push_back(line.substr(start, comma - start));
    return values;
}

// The position in its line of value `value` of table-2 section `section`.
int table2Position(int section, int value) {
    // Table 2 is one job line of four sections: kSizes wire marks, kSizes permissions, then two
    // values each for sections 3 and 4. Entry 0 is unused so section numbers index directly; for
    // example section 3 value 2 is position 2*kSizes+2.
    constexpr int offset[] = {0, 0, kSizes, 2 * kSizes, 2 * kSizes + 2};
    return offset[section] + value;
}
// The section and the value within it of table-2 position `position`.
std::pair<int, int> table2Value(int position) {
    // Searches from the last section down for the first whose start offset lies below the
    // position. Example: position 2*kSizes+3 exceeds section 4's offset 2*kSizes+2, giving section
    // 4 value 1; position kSizes exceeds only section 1's offset 0, giving section 1 value kSizes.
    for (int section = 4; section >= 1; --section)
        if (position > table2Position(section, 0)) return {section, position - table2Position(section, 0)};
    // Reached only for positions 0 or below, which pass through unchanged as section 1.
    return {1, position};
}

// Maps a job value to the engine field whose range rule applies to it, or nothing where no range
// rule covers it (table 1 value 4, the transformer power, and any value outside the known
// positions); engineCheck then falls back to ruleOf.
std::optional<JobField> fieldOf(int table, int section, int value) {
    switch (table) {
        case 1: {
            constexpr std::optional<JobField> t1[] = {std::nullopt,
                                                      JobField::SubstationNumber,
                                                      JobField::SubstationExists,
                                                      JobField::TransformerCount,
                                                      std::nullopt,
                                                      JobField::WindingConnection,
                                                      JobField::LoadKind,
                                                      JobField::Zone,
                                                      JobField::SeasonTemperature,
                                                      JobField::PhaseMethod};
            return value >= 1 && value <= 9 ? t1[value] : std::nullopt;
        }
        case 2:
            if (section == 1) return JobField::WireMark;
            if (section == 2) return JobField::Flag;
            if (section == 3) return value == 1 ? JobField::CrossSectionsUsed : JobField::CostRegion;
            // Any section other than 1..3 is taken as section 4, the two allowed voltage losses.
            return value == 1 ? JobField::AllowedLossPhase : JobField::AllowedLossLighting;
        case 3:
            if (value == 1) return JobField::ProtectionDirectory;
            if (value == 2) return JobField::Span;
            if (value == 3) return JobField::MinProtectedLength;
            // Values 4 onward are flags, including the production marks written from value 7 on.
            return JobField::Flag;
        case 4: {
            constexpr std::optional<JobField> t4[] = {
                std::nullopt,           JobField::Node,          JobField::Node,        JobField::Length,
                JobField::ConsumerCode, JobField::ConsumerCount, JobField::ConsumerLoad, JobField::SectionCode,
                JobField::Flag,         JobField::Lighting,      JobField::MotorRunCurrent,
                JobField::MotorStartCurrent, JobField::MotorPercent, JobField::MotorPercent, JobField::MotorPercent,
                JobField::ExistingPhases};
            // Values 16..21, the given wires' marks and cross-sections, have no range field here
            // and are explained by ruleOf instead.
            return value >= 1 && value <= 15 ? t4[value] : std::nullopt;
        }
        default: return std::nullopt;
    }
}

// What the value is to the user (UTF-8).
std::string fieldName(int table, int section, int value) {
    switch (table) {
        case 1: {
            const char* names[] = {"", "№ ТП", "существующая ТП", "число трансформаторов", "мощность трансформатора",
                                   "соединение обмоток", "тип преобладающей нагрузки", "зона проекта",
                                   "среднесуточная температура", "число фаз"};
            return value >= 1 && value <= 9 ? names[value] : "";
        }
        case 2: {
            // Sections 1 and 2 name the wire size from the reference catalogue by the value's
            // index, value 1 being catalogue entry 0; outside 1..kSizes the size is left blank
            // instead of indexing past the catalogue.
            const std::string size = value >= 1 && value <= kSizes ? std::to_string(refdata::SectionOf(value - 1)) : "";
            if (section == 1) return "марка провода сечения " + size + " мм2";
            if (section == 2) return "разрешение сечения " + size + " мм2";
            if (section == 3) return value == 1 ? "максимальное число сечений проводов" : "район стоимости строительства";
            return value == 1 ? "допустимые потери напряжения в фазных проводах, %"
                              : "допустимые потери напряжения от осветительной нагрузки, %";
        }
        case 3: {
            const char* names[] = {"", "тип защиты", "расчётный пролёт, м", "минимальная зона, м",
                                   "увеличение сечения нулевого провода", "замена типового аппарата защиты",
                                   "выбор аппаратов защиты"};
            if (value >= 1 && value <= 6) return names[value];
            return "производственные потребители линии " + std::to_string(value - 6);
        }
        case 4: {
            const char* names[] = {"",
                                   "начало участка",
                                   "конец участка",
                                   "длина, м",
                                   "шифр потребителя",
                                   "количество потребителей",
                                   "мощность одного потребителя, кВт",
                                   "сечение проводов не менее 35 мм2",
                                   "смена марок и сечений",
                                   "осветительная нагрузка, Вт",
                                   "рабочий ток двигателя, А",
                                   "ток запуска двигателя, А",
                                   "пусковой коэффициент мощности, %",
                                   "допустимое напряжение запускаемого двигателя, %",
                                   "допустимое напряжение работающего двигателя, %",
                                   "число фаз",
                                   "марка фазного провода",
                                   "сечение фазного провода",
                                   "марка нулевого провода",
                                   "сечение нулевого провода",
                                   "марка фонарного провода",
                                   "сечение фонарного провода"};
            return value >= 1 && value <= 21 ? names[value] : "";
        }
        default: return "";
    }
}

std::string number(double v) {
    // Whole values print without a decimal point, and the 1e15 bound keeps the conversion within
    // long long; 35.0 prints as 35.
    if (v == std::trunc(v) && std::fabs(v) < 1e15) return std::to_string(static_cast<long long>(v));
    // Other values go through std::to_string's six decimals with trailing zeros and a bare point
    // stripped, so 0.5 prints as 0.5, not 0.500000.
    std::string text = std::to_string(v);
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
    return text;
}

std::string rangeText(const enginerule::FieldRange& r) {
    // An open lower bound reads as more than min and at most max; a closed one as from min to max.
    return (r.minOpen ? "больше " + number(r.min) + " и не больше " : "от " + number(r.min) + " до ") + number(r.max);
}

// Why the engine refuses a value whose range it accepts: the rules between values (UTF-8).
std::string ruleOf(int table, int section, int value, bool extra) {
    if (table == 1 && value == 4) return "мощность не из ряда мощностей, или для существующей ТП мощность не задана";
    if (table == 1 && value == 7) return "зоны нет в справочнике зон";
    if (table == 2 && section == 1) return "провод этой марки такого сечения не выпускается или марка не выбирается по приведённым затратам";
    if (table == 2 && section == 3 && value == 1) return "больше числа разрешённых сечений";
    if (table == 2 && section == 3) return "нет стоимости строительства для разрешённой марки";
    if (table == 2 && section == 4) return "потери от осветительной нагрузки больше потерь в фазных проводах";
    if (table == 3 && value == 1) return "нет справочника защит с таким номером";
    // Every rule below belongs to table 4; a refusal in another table with no rule listed above
    // gets no explanation.
    if (table != 4) return "";
    // Tested before the general table-4 cases because the extra-consumer line reuses the same
    // positions with narrower rules for its motor values (10 on) and its consumer code (4).
    if (extra && value >= 10) return "двигатель может быть только у первого потребителя узла";
    if (extra && value == 4) return "у второго потребителя нужен шифр";
    if (value == 2) return "конец участка совпадает с началом";
    if (value == 4) return "шифр не описан в справочнике нагрузок";
    if (value == 6) return "мощность задана без шифра или для шифра без дневной нагрузки";
    if (value == 5 || (value >= 10 && value <= 14 && value != 11)) return "задано без шифра потребителя";
    if (value == 11) return "ток запуска должен быть больше рабочего тока (двигатель от 2 А), без двигателя 0";
    if (value == 15) return "число фаз задаётся вместе с сечением фазного провода";
    if (value >= 16) return "расчётной программе не известен провод такой марки и сечения";
    return "";
}

// Runs the checks on one project's job. It keeps references to the project and reference files, so
// both must outlive it; the job text, its lines and the row origins are built once at construction
// and shared by every check.
class Checker {
public:
    // `withWires`: the engine's reading of the job also judges the existing wires (wires()).
    Checker(const TQuorv04_Project& p, const engine::ReferenceFiles& refs, bool withWires = false)
        : p_(p), refs_(refs), withWires_(withWires), text_(JobText(p)), lines_(splitLines(text_)), rows_(table4Rows(p)) {}

    // Set only by engineCheck, and only when constructed withWires; empty until run() has reached
    // that check.
    const std::optional<engine::ExistingWireFault>& wires() const { return wires_; }

    // Each check runs only when the ones before it passed, so the first failure in this order is
    // the one reported, and wires_ is filled only when engineCheck is reached.
    std::optional<std::string> run() {
        if (auto failed = writtenReals()) return failed;
        if (auto failed = fieldWidths()) return failed;
        if (auto failed = engineCheck()) return failed;
        return lineHeads();
    }

private:
    // Where a line of the job comes from, as the message begins (UTF-8).
    std::string where(std::size_t lineIndex) const {
        // Job line kFirstTableLine + 2 holds table 3, the line protection; it must be tested
        // before the general case below, which would otherwise claim it.
        if (lineIndex == kFirstTableLine + 2) return "Защита линий: ";
        if (lineIndex < kFirstTableLine + 3) return "Общие данные проекта: ";
        // Table 4 starts at job line kFirstTableLine + 3, whose row index 0 is rows_[0].
        const std::size_t row = lineIndex - (kFirstTableLine + 3);
        // Lines past the last section, such as table 4's closing blank line, have no origin and
        // get no place prefix.
        if (row >= rows_.size()) return "";
        const RowOrigin& o = rows_[row];
        const TParcelList& line = p_.Lines[o.line];
        const TParcel& s = line.Parcels[o.section];
        return "Линия " + std::to_string(line.Numb) + ", участок " + std::to_string(s.Beg) + "-" +
               std::to_string(s.End) + ": " + (o.extra ? "другой по шифру: " : "");
    }
    int tableOf(std::size_t lineIndex) const {
        return lineIndex < kFirstTableLine + 3 ? static_cast<int>(lineIndex - kFirstTableLine) + 1 : 4;
    }
    std::string nameAt(std::size_t lineIndex, int position) const {
        const int table = tableOf(lineIndex);
        // Table 2 is one long line, so a position must be split into section and value before it
        // can be named; other tables are named by position alone.
        if (table == 2) {
            const auto [section, value] = table2Value(position);
            return fieldName(2, section, value);
        }
        return fieldName(table, 0, position);
    }
    // Messages are built in Windows-1251 so that engineCheck can append the engine's record as it
    // stands; the public functions decode the whole text once.
    static std::optional<std::string> fail(const std::string& utf8) { return cp1251(utf8); }

    // A real the job writes with one decimal must not turn into 0, which means something else
    // to the engine (the catalogue's load, the phase loss for the lighting).
    std::optional<std::string> writtenReals() const {
        // A value counts as lost when it is nonzero but the one-decimal text the job gets for it
        // parses back to 0 or not at all. Example: 0.04 is written as 0.0, which reads as 0.
        auto lost = [](float v) { return v != 0 && parseRealField(enginerule::jobReal(v)).value_or(0) == 0; };
        if (lost(p_.NegProfitF) || lost(p_.NegProfitL))
            return fail("Общие данные проекта: допустимые потери напряжения меньше 0,05 % записываются в задание как 0.");
        for (const TParcelList& line : p_.Lines)
            for (const TParcel& s : line.Parcels)
                for (int u = 0; u < std::min(s.Ucount, kUserGroups); ++u)
                    if (lost(s.Users[static_cast<std::size_t>(u)].FixPower))
                        return fail("Линия " + std::to_string(line.Numb) + ", участок " + std::to_string(s.Beg) + "-" +
                                    std::to_string(s.End) + ": " + (u ? "другой по шифру: " : "") +
                                    "мощность одного потребителя меньше 0,05 кВт (записывается с одним знаком после "
                                    "точки).");
        return std::nullopt;
    }

    // Every value within the characters the engine reads for it, every line within the
    // characters it reads of a line.
    std::optional<std::string> fieldWidths() const {
        // Starts after the two name lines, whose width JobNameLines governs.
        for (std::size_t i = kFirstTableLine; i < lines_.size(); ++i) {
            const std::vector<std::string_view> values = valuesOf(lines_[i]);
            std::size_t end = 0;
            for (std::size_t k = 0; k < values.size(); ++k) {
                const int position = static_cast<int>(k) + 1;
                // end counts characters through each value's comma, so end - 1 is the 1-based
                // column of the value's last character. Example: in "12,3," the second value ends
                // at column 4 with end = 5.
                end += values[k].size() + 1;
                if (values[k].size() > static_cast<std::size_t>(enginerule::kFieldWidth))
                    return fail(where(i) + nameAt(i, position) + ": значение " + std::string(values[k]) +
                                " длиннее поля задания (" + std::to_string(enginerule::kFieldWidth) + " знаков).");
                if (end - 1 > enginerule::kLineUsed)  // its last character (the comma may fall off)
                    return fail(where(i) + nameAt(i, position) + ": строка задания длиннее " +
                                std::to_string(enginerule::kLineUsed) +
                                " знаков, расчётная программа это значение не прочтёт; уменьшите числа строки.");
            }
        }
        return std::nullopt;
    }

    std::optional<std::string> engineCheck() const {
        std::optional<engine::JobRefusal> refusal;
        // With wires the same engine pass also runs its existing-wire model, so JobProblem gets
        // both results from one reading of the job.
        if (withWires_) {
            engine::JobCheck check = engine::checkJobAndWires(lines_, refs_);
            refusal = std::move(check.refusal);
            // wires_ is mutable so this const check can record the wire fault for wires().
            wires_ = std::move(check.wires);
        } else {
            refusal = engine::checkJob(lines_, refs_);
        }
        // No refusal, and refusals of kind References or Incomplete, give no message from this
        // check; run() then goes on to lineHeads.
        if (!refusal || refusal->kind == Kind::References || refusal->kind == Kind::Incomplete) return std::nullopt;
        const engine::JobRefusal& r = *refusal;
        if (r.kind == Kind::TooMany) {
            // Counts the project's sections, not the job's table-4 lines, so extra-consumer lines
            // are not in the number shown.
            std::size_t sections = 0;
            for (const TParcelList& line : p_.Lines) sections += line.Parcels.size();
            return fail("В проекте " + std::to_string(sections) + " участков; расчётная программа принимает не более " +
                        std::to_string(enginerule::kMaxSectionLines) + ".");
        }
        if (r.kind == Kind::NoSection) return fail("Не введены участки.");
        // The engine names a table-4 refusal by 1-based row, and row 1 is job line kFirstTableLine
        // + 3; tables 1 to 3 sit on the three lines before it.
        const std::size_t lineIndex = r.table == 4 ? kFirstTableLine + 3 + static_cast<std::size_t>(r.row - 1)
                                                   : kFirstTableLine + static_cast<std::size_t>(r.table - 1);
        // A table-2 refusal may name its section or only a whole-line position in value; both
        // become a whole-line position indexing the job line. Example: section 0 with value
        // 2*kSizes+1 stays position 2*kSizes+1, decoded as section 3 value 1.
        const int position = r.table == 2 ? table2Position(r.section ? r.section : table2Value(r.value).first,
                                                           r.section ? r.value : table2Value(r.value).second)
                                          : r.value;
        const int section = r.table == 2 ? table2Value(position).first : 0;
        const int value = r.table == 2 ? table2Value(position).second : position;
        std::string text = where(lineIndex);
        // A refusal whose line or position is not in the job still gets a message, only without
        // the field and value.
        if (lineIndex < lines_.size() && position >= 1) {
            const std::vector<std::string_view> values = valuesOf(lines_[lineIndex]);
            // The value quoted is the job's own text at that position, so the user sees what the
            // engine read; a position past the line's values quotes nothing.
            const std::string written =
                static_cast<std::size_t>(position) <= values.size() ? std::string(values[position - 1]) : "";
            text += fieldName(r.table, section, value) + ": расчётная программа не принимает значение " + written;
            // An extra-consumer row changes which rule ruleOf gives, so it is looked up by the
            // refusal's row in rows_.
            const bool extra = r.table == 4 && static_cast<std::size_t>(r.row - 1) < rows_.size() &&
                               rows_[static_cast<std::size_t>(r.row - 1)].extra;
            std::string why;
            if (const auto field = fieldOf(r.table, section, value)) {
                // Some range bounds come from the engine's first reference directory; when it
                // cannot be read, default bounds are used and the explanation is still given.
                const std::optional<engine::Directory1> d = engine::readDirectory1(refs_);
                const enginerule::FieldRange range =
                    enginerule::rangeOf(*field, d ? engine::dirBounds(*d) : enginerule::DirBounds{});
                const auto parsed = parseRealField(written);
                // The range is quoted only when the written value is outside it or not a number; a
                // value inside the range was refused by a rule between values, which ruleOf
                // explains.
                if (!parsed || !range.contains(*parsed)) why = "допустимо " + rangeText(range);
            }
            if (why.empty()) why = ruleOf(r.table, section, value, extra);
            if (!why.empty()) text += " (" + why + ")";
            text += ".";
        } else {
            text += "расчётная программа не принимает задание.";
        }
        // The engine's own record, for reference.
        const std::string_view record = trimRight(r.message);
        const std::size_t first = record.find_first_not_of(' ');
        return cp1251(text) + (first == std::string_view::npos ? std::string() : "\n" + std::string(record.substr(first)));
    }

    std::optional<std::string> lineHeads() const {
        // Counts sections whose start is node 1, the busbar, each being the head of a line leaving
        // the substation; node 1 is the busbar whether or not other nodes are renumbered.
        int heads = 0;
        for (const TParcelList& line : p_.Lines)
            for (const TParcel& s : line.Parcels)
                if (s.Beg == 1) ++heads;
        if (heads > enginerule::kMaxLines)
            return fail("От шин ТП (узла 1) отходят " + std::to_string(heads) +
                        " участков; расчётная программа принимает не более " + std::to_string(enginerule::kMaxLines) +
                        " отходящих линий.");
        return std::nullopt;
    }

    const TQuorv04_Project& p_;
    const engine::ReferenceFiles& refs_;
    const bool withWires_;
    mutable std::optional<engine::ExistingWireFault> wires_;  // found by engineCheck
    // text_ must stay declared before lines_, which the constructor splits from it, because
    // members are initialised in declaration order.
    const std::string text_;
    const std::vector<std::string> lines_;
    // rows_[k] is the origin of table-4 row k+1.
    const std::vector<RowOrigin> rows_;
};

}  // namespace

// Runs Checker without the existing-wire model and returns its first failure as UTF-8, or nothing
// when the job passes every check.
std::optional<std::string> JobLimitsProblem(const TQuorv04_Project& project, const engine::ReferenceFiles& refs) {
    // Built in the job's code page, as the engine's record it quotes.
    if (const std::optional<std::string> failed = Checker(project, refs).run()) return decode(*failed, CodePage::Cp1251);
    return std::nullopt;
}

namespace {

// The message and place of an existing-wire fault the engine's model found.
std::optional<TExistingWiresProblem> wiresProblemOf(const TQuorv04_Project& p, const engine::ExistingWireFault& fault_) {
    const engine::ExistingWireFault* fault = &fault_;
    // The job's section lines in order are the project's sections line by line.
    std::vector<RowOrigin> sections;
    // The fault counts sections among section lines only, so extra-consumer lines are dropped
    // first; fault section k is sections[k-1].
    for (const RowOrigin& row : table4Rows(p))
        if (!row.extra) sections.push_back(row);
    const auto at = [&](int sectionLine) -> const RowOrigin* {
        return sectionLine >= 1 && static_cast<std::size_t>(sectionLine) <= sections.size()
                   ? &sections[static_cast<std::size_t>(sectionLine - 1)]
                   : nullptr;
    };
    const RowOrigin* where = at(fault->section);
    // A fault naming a section outside the project gives no problem at all.
    if (!where) return std::nullopt;
    const auto nodes = [&](const RowOrigin& o) {
        const TParcel& s = p.Lines[o.line].Parcels[o.section];
        return std::to_string(s.Beg) + "-" + std::to_string(s.End);
    };
    std::string text = "Линия " + std::to_string(p.Lines[where->line].Numb) + ", участок " + nodes(*where) + ": ";
    // The parent may be absent or out of range, in which case the message speaks of the section
    // before it without naming its nodes.
    const RowOrigin* parent = at(fault->parent);
    if (fault->kind == engine::ExistingWireFault::Kind::MorePhases) {
        text += "число фаз существующего провода " + std::to_string(fault->phases) + ", а ближе к ТП — " +
                std::to_string(fault->upstreamPhases) + "; к концу линии оно не растёт.";
    } else {
        text += "существующие провода не такие, как на участке " + (parent ? nodes(*parent) : std::string("перед ним")) +
                "; между узлами ветвления существующие провода одинаковы.";
    }
    // The place is the line's and section's 0-based index in the project, not the numbers the user
    // entered.
    return TExistingWiresProblem{static_cast<int>(where->line), static_cast<int>(where->section), std::move(text)};
}

}  // namespace

std::optional<TExistingWiresProblem> ExistingWiresProblem(const TQuorv04_Project& p, const engine::ReferenceFiles& refs) {
    // Builds and splits the job anew and runs only the existing-wire model, without the field
    // checks.
    const std::optional<engine::ExistingWireFault> fault = engine::checkExistingWires(splitLines(JobText(p)), refs);
    if (!fault) return std::nullopt;
    return wiresProblemOf(p, *fault);
}

std::optional<TExistingWiresProblem> JobProblem(const TQuorv04_Project& project, const engine::ReferenceFiles& refs) {
    // One Checker does both: its failures come first and carry no place (-1, -1); only a job that
    // passes every check has its existing-wire fault reported.
    Checker checker(project, refs, /*withWires=*/true);
    // Built in the job's code page, as the engine's record it quotes.
    if (const std::optional<std::string> failed = checker.run())
        return TExistingWiresProblem{-1, -1, decode(*failed, CodePage::Cp1251)};
    // wires() holds what engineCheck recorded during run(), and stays empty when the engine's
    // model found no fault.
    if (checker.wires()) return wiresProblemOf(project, *checker.wires());
    return std::nullopt;
}

}  // namespace q04::editor
