/*
 * Turns a calculation's TResults into three outputs: generic tables of cells, a JSON document, and
 * an .xlsx workbook built through the libxlsxwriter functions that XlsxLib supplies. ResultTables
 * fills each table, and every cell of a per-section row carries its section index, so a caller can
 * go from a cell to the section. DiagnosticPlaces locates a diagnostic; both the Diagnostics table
 * and the JSON use it, so the two show the same places. XlsxBytes writes the tables into a private
 * work directory and reads the book back, and WriteXlsx hands those bytes to WriteFileSafely.
 * TResultLimits only decides which values are flagged as over their limit.
 */
#include "editor/qxexport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>


#include <cerrno>
#include <cstdio>
#include <memory>
#include <map>
#include <tuple>

#include "common/engine_rules.h"
#include "common/messages.h"
#include "common/record.h"
#include "common/workdirs.h"
#include "editor/xlsxlib.h"

namespace q04::editor {
namespace {

// An empty TNum gives a cell with no number, which Display shows as its empty Text and XlsxBytes
// leaves unwritten unless the cell is Changed.
TResultCell num(const TNum& v, int decimals, bool over = false) {
    TResultCell c;
    c.Number = v;
    c.Decimals = decimals;
    c.OverLimit = over && v.has_value();  // a value too large for its field can break a limit
    return c;
}
TResultCell text(std::string t) {
    TResultCell c;
    c.Text = std::move(t);
    return c;
}
// An added node is shown as UserNodeText text; an original node stays a plain number, so the
// spreadsheet keeps it numeric.
TResultCell node(int n, bool added) { return added ? text(UserNodeText(n, true)) : num(double(n), 0); }

// Line, start and end node of a section as the user knows them.
void sectionKey(std::vector<TResultCell>& row, const TResultSection& s, int k) {
    row.push_back(num(double(s.LineNumb), 0));
    row.push_back(node(s.UserStart, s.AddedStart));
    row.push_back(node(s.UserEnd, s.AddedEnd));
    // Retags every cell already in row, so it must be called on an empty row; the table builders
    // retag the whole row again after adding their own columns.
    for (TResultCell& c : row) c.Section = k;
}
// The job diagnostics that name no section (their JobError numbers).
constexpr int kExistingWiresCode = 2;
constexpr int kPhaseLossCode = 8;

// The three shared leading columns of the per-section tables, matching the three cells that
// sectionKey pushes.
const std::vector<TResultColumn> kKeyColumns = {{"Линия", ""}, {"Узел начала", ""}, {"Узел конца", ""}};

}  // namespace

// The diagnostic's own section indices come first, and any outside the section list are dropped:
// Sections {3, 99} with 10 sections gives only section 3. Only when none remain does the code fall
// back to a place chosen by the diagnostic's code.
std::vector<TDiagnosticPlace> DiagnosticPlaces(const TResults& r, const TResultLimits& limits, const TResultDiagnostic& d) {
    std::vector<TDiagnosticPlace> places;
    const auto add = [&](int k) {
        const TResultSection& s = r.Sections[static_cast<std::size_t>(k)];
        places.push_back({k, s.LineIndex, s.LineNumb, s.UserStart, s.UserEnd, s.AddedStart, s.AddedEnd});
    };
    const int n = static_cast<int>(r.Sections.size());
    for (const int k : d.Sections)
        if (k >= 0 && k < n) add(k);
    if (!places.empty()) return places;
    if (d.Code == kPhaseLossCode) {
        // The ends of the branches: the loss grows along a branch, so where it is above the
        // allowed one the branch's end shows it.
        std::vector<bool> feeds(r.Sections.size(), false);
        for (const TResultSection& s : r.Sections)
            if (s.Parent >= 0 && s.Parent < n) feeds[static_cast<std::size_t>(s.Parent)] = true;
        // A section that no other section names as its Parent is a branch end. Sections 0 (parent
        // -1), 1 (parent 0) and 2 (parent 0) set feeds[0], so 1 and 2 are candidates, and each is
        // kept only if LossAboveAllowed holds for it.
        for (int k = 0; k < n; ++k)
            if (!feeds[static_cast<std::size_t>(k)] && LossAboveAllowed(r.Sections[static_cast<std::size_t>(k)], limits)) add(k);
    } else if (d.Code == kExistingWiresCode && limits.ExistingWiresAt) {
        const TResultLimits::TPlace& at = *limits.ExistingWiresAt;
        // This place has no section index, so -1 marks it, and its nodes count as original ones.
        places.push_back({-1, at.LineIndex, at.LineNumb, at.UserStart, at.UserEnd, false, false});
    }
    return places;
}

std::string DiagnosticPlaceText(const std::vector<TDiagnosticPlace>& places) {
    std::string out;
    for (const TDiagnosticPlace& p : places) {
        if (!out.empty()) out += "; ";
        out += "линия " + std::to_string(p.LineNumb) + ", участок " + UserNodeText(p.UserStart, p.AddedStart) + "-" +
               UserNodeText(p.UserEnd, p.AddedEnd);
    }
    return out;
}

// No number means the Text is shown, and NaN means the value overflowed and is shown as "***". Any
// other value gets fixed decimals, with a negative Decimals treated as 0, so 1.2345 with 2
// decimals gives "1.23".
std::string TResultCell::Display() const {
    if (!Number) return Text;
    if (std::isnan(*Number)) return "***";
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", std::max(Decimals, 0), *Number);
    return buffer;
}

// The tables come in a fixed order. The periods and node-loss tables appear only if some section
// has that data, and the protection table only when Protection.Present is set.
std::vector<TResultTable> ResultTables(const TResults& r, const TResultLimits& limits) {
    std::vector<TResultTable> tables;
    {
        TResultTable t{"Сводка", {{"Показатель", ""}, {"Значение", ""}, {"Единица", ""}}, {}};
        auto add = [&](std::string name, TResultCell value, std::string unit) {
            t.Rows.push_back({text(std::move(name)), std::move(value), text(std::move(unit))});
        };
        const TResultSubstation& s = r.Substation;
        // A run stopped before its report produced none of these: they stay empty, never 0. The
        // substation's number is the project's own when the caller gave it.
        const bool report = r.ReportWritten;
        // An empty TNum, so these rows show a blank instead of 0 when no report was written.
        const TNum absent;
        // The number is shown when a report was written or when the caller supplied a positive
        // number.
        add("ТП №", num(report || s.Number > 0 ? TNum(s.Number) : absent, 0), "");
        add("Число трансформаторов", num(report ? TNum(s.Transformers) : absent, 0), "");
        add("Мощность трансформатора", num(report ? TNum(s.PowerKva) : absent, 0), "кВА");
        // The standard is shown whether or not a report was written; the loads and currents pass
        // through, so empty ones stay blank.
        add("ГОСТ", text(s.Standard), "");
        for (int m = 0; m < kPeriods; ++m)
            add(std::string("Нагрузка ТП, ") + kPeriodNames[m], num(s.Loads[static_cast<std::size_t>(m)], 0), "кВА");
        add("Iк1 на шинах ТП", num(s.Ik1, 3), "кА");
        add("Iк2 на шинах ТП", num(s.Ik2, 3), "кА");
        add("Iк3 на шинах ТП", num(s.Ik3, 3), "кА");
        add("Общая длина ВЛ", num(r.TotalKm, 3), "км");
        add("Линий", num(report ? TNum(r.LineCount) : absent, 0), "");
        add("Участков", num(report ? TNum(double(r.Sections.size())) : absent, 0), "");
        tables.push_back(std::move(t));
    }
    {
        TResultTable t{"Расход проводов", {{"Провод", ""}, {"Расход", "км"}}, {}};
        for (const TWireUse& w : r.WireUse) t.Rows.push_back({text(w.Wire), num(w.Km, 3)});
        tables.push_back(std::move(t));
    }
    {
        TResultTable t{"Провода и аппараты", kKeyColumns, {}};
        for (const auto& c : std::vector<TResultColumn>{{"Длина", "м"}, {"Фаз", ""}, {"Фазный провод", ""}, {"Нулевой провод", ""},
                                                        {"Провод освещения", ""}, {"Аппарат защиты", ""}, {"Iн расцепителя", "А"},
                                                        {"Фаз сущ.", ""}, {"Фазный сущ.", ""}, {"Нулевой сущ.", ""}, {"Освещения сущ.", ""}})
            t.Columns.push_back(c);
        for (std::size_t k = 0; k < r.Sections.size(); ++k) {
            const TResultSection& s = r.Sections[k];
            std::vector<TResultCell> row;
            sectionKey(row, s, static_cast<int>(k));
            row.push_back(num(double(s.Length), 0));
            // A zero phase count is shown as an empty text cell, not as 0; the existing phase
            // count below follows the same rule.
            row.push_back(s.PhaseCount ? num(double(s.PhaseCount), 0) : text(""));
            for (const std::string* w : {&s.PhaseWire, &s.NeutralWire, &s.LampWire, &s.Device}) row.push_back(text(*w));
            // The device current gets one decimal only when it is fractional, otherwise none.
            row.push_back(num(s.DeviceCurrent, s.DeviceCurrentFractional ? 1 : 0));
            row.push_back(s.ExPhaseCount ? num(double(s.ExPhaseCount), 0) : text(""));
            for (const std::string* w : {&s.ExPhaseWire, &s.ExNeutralWire, &s.ExLampWire}) row.push_back(text(*w));
            for (TResultCell& c : row) c.Section = static_cast<int>(k);
            t.Rows.push_back(std::move(row));
        }
        tables.push_back(std::move(t));
    }
    {
        TResultTable t{"Результаты", kKeyColumns, {}};
        for (const auto& c : std::vector<TResultColumn>{{"Нагрузка день", "кВА"}, {"Нагрузка вечер", "кВА"}, {"Потеря день", "%"},
                                                        {"Потеря вечер", "%"}, {"Iр", "А"}, {"Iу", "А"}, {"I0", "А"},
                                                        {"Iк1", "кА"}, {"Iк2", "кА"}, {"Iк3", "кА"}, {"Uдв. пуск", "%"},
                                                        {"Uдв. работа", "%"}, {"Узел пуска", ""}})
            t.Columns.push_back(c);
        for (std::size_t k = 0; k < r.Sections.size(); ++k) {
            const TResultSection& s = r.Sections[k];
            // A loss cell turns red only when the section as a whole is above the allowed loss and
            // that period's value is also over it. The fault flag marks Ik1 only, and the motor
            // flag marks both motor voltages.
            const bool loss = LossAboveAllowed(s, limits), fault = FaultNotCleared(r, static_cast<int>(k)),
                       motor = MotorBelowAllowed(s, limits);
            auto over = [&](const TNum& v) { return LossOverAllowed(v, limits); };
            std::vector<TResultCell> row;
            sectionKey(row, s, static_cast<int>(k));
            row.push_back(num(s.DayLoad, 1));
            row.push_back(num(s.EveningLoad, 1));
            row.push_back(num(s.DayLoss, 2, loss && over(s.DayLoss)));
            row.push_back(num(s.EveningLoss, 2, loss && over(s.EveningLoss)));
            row.push_back(num(s.Ip, 1));
            row.push_back(num(s.Iu, 1));
            row.push_back(num(s.I0, 1));
            row.push_back(num(s.Ik1, 3, fault));
            row.push_back(num(s.Ik2, 3));
            row.push_back(num(s.Ik3, 3));
            row.push_back(num(s.MotorStartU, 1, motor));
            row.push_back(num(s.MotorRunU, 1, motor));
            const int startNode = s.MotorStartNode;
            std::string startText;
            // MotorStartNode is an engine node number. It is mapped to the user's numbering
            // through a section whose EndNode matches it; the last match wins, and with no match
            // the engine number stays as text.
            if (startNode) {
                startText = std::to_string(startNode);
                for (const TResultSection& o : r.Sections)
                    if (o.EndNode == startNode) startText = UserNodeText(o.UserEnd, o.AddedEnd);
            }
            // When the results were not Renumbered, the engine number is written as a number and
            // the looked-up text is not used.
            row.push_back(startNode && !r.Renumbered ? num(double(startNode), 0) : text(startText));
            for (TResultCell& c : row) c.Section = static_cast<int>(k);
            t.Rows.push_back(std::move(row));
        }
        tables.push_back(std::move(t));
    }
    if (std::ranges::any_of(r.Sections, [](const TResultSection& s) { return s.HasPeriods; })) {
        TResultTable t{"Нагрузки по периодам", kKeyColumns, {}};
        // p runs to kPeriods inclusive: the last pair of columns is for lighting, so S and Cos
        // each hold kPeriods + 1 entries.
        for (int p = 0; p <= kPeriods; ++p) {
            const std::string name = p < kPeriods ? kPeriodNames[p] : "освещение";
            t.Columns.push_back({"S " + name, "кВА"});
            t.Columns.push_back({"cosφ " + name, ""});
        }
        for (std::size_t k = 0; k < r.Sections.size(); ++k) {
            const TResultSection& s = r.Sections[k];
            std::vector<TResultCell> row;
            sectionKey(row, s, static_cast<int>(k));
            for (int p = 0; p <= kPeriods; ++p) {
                row.push_back(num(s.S[static_cast<std::size_t>(p)], 1));
                row.push_back(num(s.Cos[static_cast<std::size_t>(p)], 2));
            }
            for (TResultCell& c : row) c.Section = static_cast<int>(k);
            t.Rows.push_back(std::move(row));
        }
        tables.push_back(std::move(t));
    }
    if (std::ranges::any_of(r.Sections, [](const TResultSection& s) { return s.HasNodeLosses; })) {
        TResultTable t{"Потери в узлах", {{"Линия", ""}, {"Узел", ""}}, {}};
        for (int p = 0; p <= kPeriods; ++p)
            t.Columns.push_back({std::string("Потеря ") + (p < kPeriods ? kPeriodNames[p] : "освещение"), "%"});
        for (std::size_t k = 0; k < r.Sections.size(); ++k) {
            const TResultSection& s = r.Sections[k];
            // Only two key cells, line and end node, to match this table's two key columns.
            std::vector<TResultCell> row{num(double(s.LineNumb), 0), node(s.UserEnd, s.AddedEnd)};
            for (int p = 0; p <= kPeriods; ++p) {
                const TNum& v = s.NodeLoss[static_cast<std::size_t>(p)];
                // The lighting entry (p == kPeriods) is never flagged.
                const bool over = p < kPeriods && LossOverAllowed(v, limits);
                row.push_back(num(v, 2, over));
            }
            for (TResultCell& c : row) c.Section = static_cast<int>(k);
            t.Rows.push_back(std::move(row));
        }
        tables.push_back(std::move(t));
    }
    if (r.Protection.Present) {
        TResultTable t{"Защита линий", {{"Линия", ""}, {"Аппарат", ""}, {"Iн", "А"}, {"Iр", "А"}, {"Iпр", "А"},
                                        {"Iмакс", "А"}, {"Iэр", "А"}, {"Iуст", "А"}, {"Кэто", ""}, {"Lмакс", "м"}, {"Дефекты", ""}},
                       {}};
        for (const TProtLine& p : r.Protection.Lines) {
            const int lineIndex = p.Line - 1;
            const bool known = lineIndex >= 0 && lineIndex < static_cast<int>(r.LineNumbs.size());
            // Each current is flagged by its own defect bit, and the reach is flagged by the
            // cutoff-low bit.
            std::vector<TResultCell> row{num(double(known ? r.LineNumbs[static_cast<std::size_t>(lineIndex)] : p.Line), 0),
                                         text(p.Device),
                                         num(p.In, 1),
                                         num(p.I1, 1, (p.Defects & enginerule::defect::kRatingLow) != 0),
                                         num(p.Ibr, 0, (p.Defects & enginerule::defect::kBreakingLow) != 0),
                                         num(p.Imax, 0),
                                         num(p.Iem, 1),
                                         num(p.I2, 1, (p.Defects & enginerule::defect::kReleaseLow) != 0),
                                         num(p.CutoffRatio, 3),
                                         num(double(p.Reach), 0, (p.Defects & enginerule::defect::kCutoffLow) != 0),
                                         text((p.Defects & enginerule::defect::kUnprotected) ? "не защищает участок" : "")};
            t.Rows.push_back(std::move(row));
        }
        tables.push_back(std::move(t));
    }
    {
        TResultTable t{"Диагностика", {{"Код", ""}, {"Сообщение", ""}, {"Где", ""}, {"Отчёт", ""}}, {}};
        for (const TResultDiagnostic& d : r.Diagnostics) {
            const std::vector<TDiagnosticPlace> places = DiagnosticPlaces(r, limits, d);
            std::vector<TResultCell> row{num(double(d.Code), 0), text(d.Text), text(DiagnosticPlaceText(places)),
                                         text(d.Blocking ? "не выдан" : "выдан")};
            // The row links to its first place's section, which is -1 for the existing-wires
            // place; a row with no places keeps its default Section.
            if (!places.empty())
                for (TResultCell& c : row) c.Section = places.front().Section;
            t.Rows.push_back(std::move(row));
        }
        tables.push_back(std::move(t));
    }
    return tables;
}

namespace {

// JSON has no NaN, so an overflowed value becomes the string "overflow" and an absent one becomes
// null.
QJsonValue json(const TNum& v) {
    if (!v) return QJsonValue::Null;
    if (std::isnan(*v)) return QStringLiteral("overflow");
    return *v;
}
QString q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

QByteArray ResultsJson(const TResults& r, const TResultLimits& limits, const std::string& project) {
    QJsonObject root;
    root["project"] = q(project);
    // Both parts of the object name are trimmed.
    root["objectName"] = QJsonArray{q(r.ObjectName1).trimmed(), q(r.ObjectName2).trimmed()};
    root["reportWritten"] = r.ReportWritten;
    root["renumbered"] = r.Renumbered;
    root["allowedLossPercent"] = limits.AllowedLoss;
    QJsonObject sub;
    // A run stopped before its report produced none of these: null, never 0 (the substation's
    // number is the project's own when the caller gave it).
    const bool report = r.ReportWritten;
    sub["number"] = report || r.Substation.Number > 0 ? QJsonValue(r.Substation.Number) : QJsonValue::Null;
    sub["transformers"] = report ? QJsonValue(r.Substation.Transformers) : QJsonValue::Null;
    sub["powerKva"] = report ? QJsonValue(r.Substation.PowerKva) : QJsonValue::Null;
    // Unlike the Summary table, the standard is also null here when no report was written.
    sub["standard"] = report ? QJsonValue(q(r.Substation.Standard)) : QJsonValue::Null;
    QJsonArray loads;
    for (const TNum& v : r.Substation.Loads) loads.append(json(v));
    sub["loadsKva"] = loads;
    sub["ik1kA"] = json(r.Substation.Ik1);
    sub["ik2kA"] = json(r.Substation.Ik2);
    sub["ik3kA"] = json(r.Substation.Ik3);
    root["substation"] = sub;
    root["totalKm"] = json(r.TotalKm);
    QJsonArray use;
    for (const TWireUse& w : r.WireUse) use.append(QJsonObject{{"wire", q(w.Wire)}, {"km", json(w.Km)}});
    root["wireUse"] = use;
    QJsonArray lines;
    for (int n : r.LineNumbs) lines.append(n);
    root["lines"] = lines;
    QJsonArray sections;
    for (std::size_t k = 0; k < r.Sections.size(); ++k) {
        const TResultSection& s = r.Sections[k];
        QJsonObject o;
        o["line"] = s.LineNumb;
        o["start"] = s.UserStart;
        o["end"] = s.UserEnd;
        // These flags are written only when true, so a missing key means an original node.
        if (s.AddedStart) o["startAdded"] = true;
        if (s.AddedEnd) o["endAdded"] = true;
        o["engineStart"] = s.StartNode;
        o["engineEnd"] = s.EndNode;
        o["parent"] = s.Parent;
        o["lengthM"] = s.Length;
        o["distanceM"] = s.Distance;
        o["phases"] = s.PhaseCount;
        o["phaseWire"] = q(s.PhaseWire);
        o["neutralWire"] = q(s.NeutralWire);
        o["lampWire"] = q(s.LampWire);
        o["device"] = q(s.Device);
        o["deviceCurrentA"] = json(s.DeviceCurrent);
        o["existingPhases"] = s.ExPhaseCount;
        o["existingPhaseWire"] = q(s.ExPhaseWire);
        o["existingNeutralWire"] = q(s.ExNeutralWire);
        o["existingLampWire"] = q(s.ExLampWire);
        o["loaded"] = s.Loaded;
        // Loads, losses, currents and motor values are written only for Loaded sections.
        if (s.Loaded) {
            o["dayLoadKva"] = json(s.DayLoad);
            o["eveningLoadKva"] = json(s.EveningLoad);
            o["dayLossPercent"] = json(s.DayLoss);
            o["eveningLossPercent"] = json(s.EveningLoss);
            o["ipA"] = json(s.Ip);
            o["iuA"] = json(s.Iu);
            o["i0A"] = json(s.I0);
            o["ik1kA"] = json(s.Ik1);
            o["ik2kA"] = json(s.Ik2);
            o["ik3kA"] = json(s.Ik3);
            o["motorStartPercent"] = json(s.MotorStartU);
            o["motorRunPercent"] = json(s.MotorRunU);
            o["motorStartNode"] = s.MotorStartNode;
        }
        if (s.HasPeriods) {
            QJsonArray sv, cv;
            for (int p = 0; p <= kPeriods; ++p) {
                sv.append(json(s.S[static_cast<std::size_t>(p)]));
                cv.append(json(s.Cos[static_cast<std::size_t>(p)]));
            }
            o["periodKva"] = sv;
            o["periodCos"] = cv;
        }
        if (s.HasNodeLosses) {
            QJsonArray lv;
            for (const TNum& v : s.NodeLoss) lv.append(json(v));
            o["nodeLossPercent"] = lv;
        }
        // The flags use the same helpers as the tables, so the JSON and the spreadsheet flag the
        // same sections.
        o["lossAboveAllowed"] = LossAboveAllowed(s, limits);
        o["faultNotCleared"] = FaultNotCleared(r, static_cast<int>(k));
        o["motorBelowAllowed"] = MotorBelowAllowed(s, limits);
        sections.append(o);
    }
    root["sections"] = sections;
    QJsonArray prot;
    // Here "line" is the raw p.Line, not mapped through LineNumbs as in the table, and the defects
    // are the raw bitmask.
    for (const TProtLine& p : r.Protection.Lines)
        prot.append(QJsonObject{{"line", p.Line}, {"device", q(p.Device)}, {"inA", json(p.In)}, {"i1A", json(p.I1)},
                                {"ibrA", json(p.Ibr)}, {"imaxA", json(p.Imax)}, {"iemA", json(p.Iem)}, {"i2A", json(p.I2)},
                                {"cutoffRatio", json(p.CutoffRatio)}, {"reachM", p.Reach}, {"defects", p.Defects}});
    root["lineProtection"] = prot;
    QJsonArray diags;
    for (const TResultDiagnostic& d : r.Diagnostics) {
        QJsonArray secs;
        for (int k : d.Sections) secs.append(k);
        // "sections" keeps the raw indices, including any out of range, while "place" goes through
        // DiagnosticPlaces and so includes its fallback places.
        diags.append(QJsonObject{{"code", d.Code}, {"text", q(d.Text)}, {"blocking", d.Blocking}, {"sections", secs},
                                 {"place", q(DiagnosticPlaceText(DiagnosticPlaces(r, limits, d)))}});
    }
    root["diagnostics"] = diags;
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

namespace {

// libxlsxwriter reports its failures on standard error itself ("[ERROR] ..."); the program
// says what went wrong in its own words, so those lines are kept from the user.
class TQuietStderr {
public:
    // Flushing first makes text already buffered reach the real stderr. stderr is redirected only
    // when both the saved copy and /dev/null opened; if saving failed, nothing changes and the
    // destructor does nothing.
    TQuietStderr() {
        std::fflush(stderr);
        saved_ = ::dup(STDERR_FILENO);
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved_ >= 0 && null >= 0) ::dup2(null, STDERR_FILENO);
        if (null >= 0) ::close(null);
    }
    // Flushing before the restore sends library output still buffered in stdio to /dev/null.
    ~TQuietStderr() {
        std::fflush(stderr);
        if (saved_ < 0) return;
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
    }
    // A copy would restore and close the same saved descriptor twice.
    TQuietStderr(const TQuietStderr&) = delete;
    TQuietStderr& operator=(const TQuietStderr&) = delete;

private:
    int saved_ = -1;
};

// File and zip failures use the errno left by the failing call (XlsxBytes clears it before
// closing), or EIO when none is set. Other codes are shown by their number.
QString xlsxReason(lxw_error error) {
    switch (error) {
        case LXW_ERROR_MEMORY_MALLOC_FAILED: return SystemReason(ENOMEM);
        case LXW_ERROR_CREATING_XLSX_FILE:
        case LXW_ERROR_CREATING_TMPFILE:
        case LXW_ERROR_READING_TMPFILE:
        case LXW_ERROR_ZIP_FILE_OPERATION:
        case LXW_ERROR_ZIP_FILE_ADD:
        case LXW_ERROR_ZIP_CLOSE: return errno ? SystemReason(errno) : SystemReason(EIO);
        default: return QStringLiteral("ошибка построения книги (%1)").arg(static_cast<int>(error));
    }
}

}  // namespace

std::optional<QByteArray> XlsxBytes(const std::vector<TResultTable>& tables, QString* error) {
    // libxlsxwriter writes a file: it goes into a private directory of the program's own
    // (removed with it, or at the next start should the program be killed), with its parts.
    const std::unique_ptr<QTemporaryDir> dir = MakeWorkDir();
    if (!dir) {
        if (error) *error = QStringLiteral("Не удаётся создать рабочий каталог во временном каталоге");
        return std::nullopt;
    }
    const QString bookPath = dir->filePath(QStringLiteral("book.xlsx"));
    const QByteArray bookName = NameOfPath(bookPath);
    // Not const, because lxw_workbook_options.tmpdir takes a non-const char*; it must outlive the
    // book.
    QByteArray tmpdir = NameOfPath(dir->path());
    std::string loadError;
    const TXlsxLib* x = XlsxLib(&loadError);
    if (!x) {
        if (error) *error = QString::fromStdString(loadError);
        return std::nullopt;
    }
    // Stays silent until the function returns, covering workbook creation, closing and the
    // read-back.
    TQuietStderr quiet;
    lxw_workbook_options options{};
    options.tmpdir = tmpdir.data();
    lxw_workbook* book = x->workbook_new_opt(bookName.constData(), &options);
    if (!book) {
        if (error) *error = QStringLiteral("Не удаётся построить книгу: %1").arg(SystemReason(errno ? errno : ENOMEM));
        return std::nullopt;
    }
    lxw_format* header = x->workbook_add_format(book);
    x->format_set_bold(header);
    x->format_set_text_wrap(header);
    x->format_set_bg_color(header, 0xDDE6F0);
    // Keyed by (decimals, over limit, changed); decimals -1 for a text cell.
    std::map<std::tuple<int, bool, bool>, lxw_format*> formats;
    // Formats are created lazily and shared by all sheets through the key; a plain text cell
    // without flags gets nullptr, the default format. For example, 2 decimals give the number
    // format "0.00" and 0 give "0".
    auto cellFormat = [&](int decimals, bool over, bool changed) -> lxw_format* {
        if (decimals < 0 && !over && !changed) return nullptr;
        lxw_format*& f = formats[{decimals, over, changed}];
        if (!f) {
            f = x->workbook_add_format(book);
            if (decimals >= 0)
                x->format_set_num_format(f, decimals > 0 ? ("0." + std::string(static_cast<std::size_t>(decimals), '0')).c_str() : "0");
            if (over) {
                x->format_set_font_color(f, 0xC00000);
                x->format_set_bold(f);
            }
            if (changed) x->format_set_bg_color(f, 0xFFEB9C);
        }
        return f;
    };
    for (const TResultTable& t : tables) {
        lxw_worksheet* sheet = x->workbook_add_worksheet(book, t.Name.c_str());
        // When the library returns no sheet, that table is skipped and the other tables are still
        // written.
        if (!sheet) continue;
        for (std::size_t c = 0; c < t.Columns.size(); ++c) {
            const std::string title = t.Columns[c].Unit.empty() ? t.Columns[c].Title : t.Columns[c].Title + ", " + t.Columns[c].Unit;
            x->worksheet_write_string(sheet, 0, static_cast<lxw_col_t>(c), title.c_str(), header);
            // A comparison's "ТП" and "Итоги" tables get a wide first column, the Diagnostics and
            // Summary tables a wide second column, and every other column is 14 wide.
            const double width = c == 1 && (t.Name == "Диагностика" || t.Name == "Сводка") ? 60
                                 : c == 0 && (t.Name == "ТП" || t.Name == "Итоги")           ? 32  // a comparison's items
                                                                                            : 14;
            x->worksheet_set_column(sheet, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c), width, nullptr);
        }
        // Row 0 holds the headers and stays frozen; data rows start at 1.
        x->worksheet_freeze_panes(sheet, 1, 0);
        for (std::size_t r = 0; r < t.Rows.size(); ++r) {
            const auto row = static_cast<lxw_row_t>(r + 1);
            for (std::size_t c = 0; c < t.Rows[r].size(); ++c) {
                const TResultCell& cell = t.Rows[r][c];
                const auto col = static_cast<lxw_col_t>(c);
                // A number is written as a number, a present value that is not a valid number as
                // "***", and text as text. An empty cell is written only when Changed, so its
                // highlight still shows.
                if (IsValue(cell.Number))
                    x->worksheet_write_number(sheet, row, col, *cell.Number,
                                           cellFormat(std::max(cell.Decimals, 0), cell.OverLimit, cell.Changed));
                else if (cell.Number)  // did not fit its field in the report
                    x->worksheet_write_string(sheet, row, col, "***", cellFormat(-1, false, cell.Changed));
                else if (!cell.Text.empty())
                    x->worksheet_write_string(sheet, row, col, cell.Text.c_str(), cellFormat(-1, false, cell.Changed));
                else if (cell.Changed)
                    x->worksheet_write_blank(sheet, row, col, cellFormat(-1, false, true));
            }
        }
    }
    // Clearing errno lets xlsxReason tell an errno set by closing the book from one left over by
    // earlier calls.
    errno = 0;
    const lxw_error closed = x->workbook_close(book);
    if (closed != LXW_NO_ERROR) {
        if (error) *error = QStringLiteral("Не удаётся построить книгу: %1").arg(xlsxReason(closed));
        return std::nullopt;
    }
    // The finished book is read back from the work directory, which is removed when dir goes out
    // of scope on return.
    QFile file(bookPath);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error) *error = QStringLiteral("Не удаётся построить книгу: %1").arg(SystemReason(EIO));
        return std::nullopt;
    }
    return file.readAll();
}

// A failure to build the book is reported together with the target path; the write itself, with
// its rules, is left to WriteFileSafely.
bool WriteXlsx(const std::vector<TResultTable>& tables, const QString& path, QString* error, const TWriteRules& rules) {
    QString why;
    const std::optional<QByteArray> bytes = XlsxBytes(tables, &why);
    if (!bytes) {
        if (error) *error = QStringLiteral("Не записывается файл %1: %2").arg(ShownPath(path), why);
        return false;
    }
    return WriteFileSafely(path, *bytes, error, rules);
}

}  // namespace q04::editor
