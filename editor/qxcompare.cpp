/*
 * Compares the calculation results of two project variants, A and B, and renders the comparison as
 * text, tables and JSON. Compare fills a TComparison with substation and total rows that pair A's
 * and B's values, section rows matched by line and endpoint nodes, and diagnostics matched by code
 * and text. Sections that one variant divides into several are linked as a whole and its parts.
 * The Russian summary phrases are then derived from that filled comparison. SummaryLine,
 * ComparisonText, ComparisonTables and ComparisonJson read a finished comparison together with the
 * two variants, whose section indices they dereference, so they need the same variants Compare was
 * given.
 */
#include "editor/qxcompare.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QVariantList>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <tuple>

namespace q04::editor {
namespace {

// A numeric cell printed with `decimals` places. An empty TNum gives a cell with no number, which
// later reads as absent.
TResultCell num(const TNum& v, int decimals) {
    TResultCell c;
    c.Number = v;
    c.Decimals = decimals;
    return c;
}
TResultCell text(std::string t) {
    TResultCell c;
    c.Text = std::move(t);
    return c;
}
TResultCell integer(int v) { return num(double(v), 0); }
// A cell is empty when it has neither a number nor text.
bool empty(const TResultCell& c) { return !c.Number && c.Text.empty(); }
// Two values differ when they print differently: the report's numbers are rounded already.
bool differs(const TResultCell& a, const TResultCell& b) { return a.Display() != b.Display(); }

// Fixed-point text without trailing zeros: 0.400 -> "0.4", 2.000 -> "2".
std::string shortNumber(double v, int decimals) {
    // Formats in fixed point, then strips trailing zeros only when a decimal point is present, so
    // "100" keeps its zeros while "2.000" becomes "2".
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, v);
    std::string s = buffer;
    if (s.find('.') != std::string::npos) {
        while (s.back() == '0') s.pop_back();
        if (s.back() == '.') s.pop_back();
    }
    // A small negative value such as -0.0004 at three places prints "-0.000", which trims to "-0";
    // that is shown as "0".
    return s == "-0" ? "0" : s;
}
std::string signedNumber(double v, int decimals) {
    const std::string s = shortNumber(v, decimals);
    // A negative value gets the typographic minus sign, zero gets no sign, and a positive value
    // gets "+". For example, 0.25 gives "+0.25" and -1.5 gives "−1.5".
    return s.starts_with('-') ? "−" + s.substr(1) : (s == "0" ? s : "+" + s);
}

// "участке" after 1, 21, 31, ... (but not 11), "участках" otherwise.
std::string sectionsWord(std::size_t n) { return n % 10 == 1 && n % 100 != 11 ? "участке" : "участках"; }

// Node names come from UserNodeText, so nodes the engine added read differently from the user's
// own.
std::string place(const TResultSection& s) {
    return "участок " + UserNodeText(s.UserStart, s.AddedStart) + "-" + UserNodeText(s.UserEnd, s.AddedEnd);
}
std::string place(const TSectionCompare& s) {
    return "участок " + UserNodeText(s.UserStart, s.AddedStart) + "-" + UserNodeText(s.UserEnd, s.AddedEnd);
}

// Joins "line N, section" for each section index the diagnostic lists, separated by "; ". Indices
// outside the results' sections are skipped, so a diagnostic with no valid index has an empty
// place.
std::string diagnosticPlace(const TResults& r, const TResultDiagnostic& d) {
    std::string out;
    for (const int k : d.Sections) {
        if (k < 0 || k >= static_cast<int>(r.Sections.size())) continue;
        const TResultSection& s = r.Sections[static_cast<std::size_t>(k)];
        if (!out.empty()) out += "; ";
        out += "линия " + std::to_string(s.LineNumb) + ", " + place(s);
    }
    return out;
}

// The larger loss of a section; a loss too large for its field (NaN) is larger than any.
TNum lossMax(const TResultSection& s) {
    // Either loss overflowing returns that overflow at once. Otherwise the larger of the present
    // values wins, and the result is empty when neither loss has a value.
    TNum m;
    for (const TNum& v : {s.DayLoss, s.EveningLoss}) {
        if (IsOverflow(v)) return v;
        if (IsValue(v) && (!m || *v > *m)) m = v;
    }
    return m;
}

// The largest loss and the smallest single-phase fault current of a network.
TNum networkLossMax(const TResults& r) {
    TNum m;
    for (const TResultSection& s : r.Sections) {
        const TNum v = lossMax(s);
        if (IsOverflow(v)) return v;
        // v is empty or a plain value here, because any overflow returned above. The first
        // overflowing section decides the whole network.
        if (v && (!m || *v > *m)) m = v;
    }
    return m;
}
TNum networkIk1Min(const TResults& r) {
    TNum m;
    for (const TResultSection& s : r.Sections)
        if (IsValue(s.Ik1) && (!m || *s.Ik1 < *m)) m = s.Ik1;
    return m;
}
double wireKmSum(const TResults& r) {
    double sum = 0;
    for (const TWireUse& w : r.WireUse)
        if (IsValue(w.Km)) sum += *w.Km;
    return sum;
}
int lineStartDevices(const TResults& r) {
    // A section without a parent starts a line, so its device counts as a line-start device.
    // Sections with a parent count as sectioning devices in the next function.
    return static_cast<int>(std::ranges::count_if(r.Sections, [](const TResultSection& s) { return s.Parent < 0 && !s.Device.empty(); }));
}
int sectioningDevices(const TResults& r) {
    return static_cast<int>(std::ranges::count_if(r.Sections, [](const TResultSection& s) { return s.Parent >= 0 && !s.Device.empty(); }));
}

using TKey = std::tuple<int, int, bool, int, bool>;  // line, start node, added, end node, added
// Two sections pair when they share the line and both endpoint nodes, including whether each
// endpoint was added by the engine.
TKey keyOf(const TResultSection& s) { return {s.LineNumb, s.UserStart, s.AddedStart, s.UserEnd, s.AddedEnd}; }

// A section of one variant only (whole: A when `wholeInA`) that the other variant's own sections
// divide: from its start node through nodes the engine added to its end node.
void findParts(std::vector<TSectionCompare>& rows, bool wholeInA) {
    // A row that exists in the given variant alone.
    auto only = [&](const TSectionCompare& r, bool inA) { return !r.InBoth() && (inA ? r.A >= 0 : r.B >= 0); };
    for (std::size_t w = 0; w < rows.size(); ++w) {
        const TSectionCompare whole = rows[w];
        // Skips rows that are not single-variant rows of the whole's side, and rows already taken
        // as another whole's part.
        if (!only(whole, wholeInA) || whole.PartOf >= 0) continue;
        std::vector<int> parts;
        int node = whole.UserStart;
        bool added = whole.AddedStart;
        // The guard bounds the walk to one step per row, so a cycle of nodes cannot loop forever.
        for (int guard = 0; guard < static_cast<int>(rows.size()); ++guard) {
            const auto next = std::ranges::find_if(rows, [&](const TSectionCompare& r) {
                // The next part must exist in the other variant only, must not already be a part
                // or a whole, must lie on the same line and must start at the node reached so far.
                // The first part must also end at an engine-added node, while later parts may end
                // anywhere.
                return only(r, !wholeInA) && r.PartOf < 0 && r.Parts.empty() && r.LineNumb == whole.LineNumb &&
                       r.UserStart == node && r.AddedStart == added && (r.AddedEnd || parts.size() > 0);
            });
            if (next == rows.end()) break;
            parts.push_back(static_cast<int>(next - rows.begin()));
            node = next->UserEnd;
            added = next->AddedEnd;
            // The walk continues only through engine-added nodes; reaching a user node ends it.
            if (!added) break;
        }
        // Accepted only with at least two parts that end exactly at the whole's end node. Example:
        // A's section from node 3 to node 5, and B's sections 3 to an added node and that node to
        // 5. The whole's row gets both part indices, and each part gets PartOf set to the whole's
        // row.
        if (parts.size() < 2 || node != whole.UserEnd || added != whole.AddedEnd) continue;
        rows[w].Parts = parts;
        for (const int p : parts) rows[static_cast<std::size_t>(p)].PartOf = static_cast<int>(w);
    }
}

// Builds the section rows: each A section is paired with the B section of the same key, at most
// once per B section. Rows are grouped line by line.
std::vector<TSectionCompare> matchSections(const TResults& a, const TResults& b) {
    std::map<TKey, int> inB;
    // emplace keeps the first B section of a key. A later B section with the same key never pairs
    // and appears as B-only.
    for (std::size_t k = 0; k < b.Sections.size(); ++k) inB.emplace(keyOf(b.Sections[k]), static_cast<int>(k));
    std::vector<bool> usedB(b.Sections.size(), false);
    // The lines in A's order, then those only B has.
    std::vector<int> lines = a.LineNumbs;
    for (const int n : b.LineNumbs)
        if (std::ranges::find(lines, n) == lines.end()) lines.push_back(n);
    std::vector<TSectionCompare> out;
    auto row = [](const TResultSection& s) {
        TSectionCompare c;
        c.LineNumb = s.LineNumb;
        c.UserStart = s.UserStart;
        c.UserEnd = s.UserEnd;
        c.AddedStart = s.AddedStart;
        c.AddedEnd = s.AddedEnd;
        return c;
    };
    for (const int line : lines) {
        for (std::size_t k = 0; k < a.Sections.size(); ++k) {
            const TResultSection& s = a.Sections[k];
            if (s.LineNumb != line) continue;
            TSectionCompare c = row(s);
            c.A = static_cast<int>(k);
            // A second A section with an already used key stays A-only.
            if (const auto it = inB.find(keyOf(s)); it != inB.end() && !usedB[static_cast<std::size_t>(it->second)]) {
                c.B = it->second;
                usedB[static_cast<std::size_t>(c.B)] = true;
            }
            out.push_back(std::move(c));
        }
        // B's unpaired sections of the line follow A's rows for that line.
        for (std::size_t k = 0; k < b.Sections.size(); ++k) {
            if (b.Sections[k].LineNumb != line || usedB[k]) continue;
            TSectionCompare c = row(b.Sections[k]);
            c.B = static_cast<int>(k);
            usedB[k] = true;
            out.push_back(std::move(c));
        }
    }
    // Wholes in A are linked to B's parts first, then wholes in B to A's parts. Rows linked in the
    // first pass are skipped in the second.
    findParts(out, true);
    findParts(out, false);
    for (TSectionCompare& c : out) {
        // A row in one variant only marks every field changed. A paired row compares each field by
        // its printed text.
        c.Changed.assign(kSectionFieldCount, true);
        if (!c.InBoth()) continue;
        const auto ca = SectionFieldCells(a.Sections[static_cast<std::size_t>(c.A)]);
        const auto cb = SectionFieldCells(b.Sections[static_cast<std::size_t>(c.B)]);
        for (int f = 0; f < kSectionFieldCount; ++f)
            c.Changed[static_cast<std::size_t>(f)] = differs(ca[static_cast<std::size_t>(f)], cb[static_cast<std::size_t>(f)]);
    }
    return out;
}

// The row is marked changed when A's and B's cells print differently.
TCompareRow compareRow(std::string item, std::string unit, TResultCell a, TResultCell b) {
    TCompareRow r{std::move(item), std::move(unit), std::move(a), std::move(b), false};
    r.Changed = differs(r.A, r.B);
    return r;
}

std::vector<TCompareRow> substationRows(const TResults& a, const TResults& b) {
    std::vector<TCompareRow> rows;
    const TResultSubstation &sa = a.Substation, &sb = b.Substation;
    // Each cell function receives one variant's results and substation, so a single lambda yields
    // both A's and B's cell of the row.
    auto both = [&](std::string item, std::string unit, auto cell) { rows.push_back(compareRow(item, unit, cell(a, sa), cell(b, sb))); };
    using R = const TResults&;
    using S = const TResultSubstation&;
    // The number, the transformer count and the power are shown only when that variant wrote a
    // report; otherwise the cell is empty.
    both("ТП №", "", [](R r, S s) { return r.ReportWritten ? integer(s.Number) : TResultCell{}; });
    both("Число трансформаторов", "", [](R r, S s) { return r.ReportWritten ? integer(s.Transformers) : TResultCell{}; });
    both("Мощность трансформатора", "кВА", [](R r, S s) { return r.ReportWritten ? integer(s.PowerKva) : TResultCell{}; });
    both("ГОСТ", "", [](R, S s) { return text(s.Standard); });
    both("Iк1 на шинах ТП", "кА", [](R, S s) { return num(s.Ik1, 3); });
    both("Iк2 на шинах ТП", "кА", [](R, S s) { return num(s.Ik2, 3); });
    both("Iк3 на шинах ТП", "кА", [](R, S s) { return num(s.Ik3, 3); });
    // One load row per period, named from kPeriodNames.
    for (int m = 0; m < kPeriods; ++m)
        both(std::string("Нагрузка ТП, ") + kPeriodNames[m], "кВА",
             [m](R, S s) { return num(s.Loads[static_cast<std::size_t>(m)], 0); });
    return rows;
}

std::vector<TCompareRow> totalRows(const TResults& a, const TResults& b) {
    std::vector<TCompareRow> rows;
    rows.push_back(compareRow("Общая длина ВЛ", "км", num(a.TotalKm, 3), num(b.TotalKm, 3)));
    // Every wire either variant uses, in A's order then B's own; an unused wire is 0 km.
    std::vector<std::string> wires;
    for (const TResults* r : {&a, &b})
        for (const TWireUse& w : r->WireUse)
            if (std::ranges::find(wires, w.Wire) == wires.end()) wires.push_back(w.Wire);
    // A wire absent from a variant counts as 0 km when that variant wrote a report, and as an
    // empty cell when it did not.
    auto km = [](const TResults& r, const std::string& wire) {
        for (const TWireUse& w : r.WireUse)
            if (w.Wire == wire) return num(w.Km, 3);
        return r.ReportWritten ? num(0.0, 3) : TResultCell{};
    };
    for (const std::string& w : wires) rows.push_back(compareRow("Расход: " + w, "км", km(a, w), km(b, w)));
    // Derived sums and counts are blanked for a variant without a report, so they do not read as
    // zeros.
    auto whenReport = [](const TResults& r, TResultCell c) { return r.ReportWritten ? c : TResultCell{}; };
    rows.push_back(compareRow("Расход проводов всего", "км", whenReport(a, num(wireKmSum(a), 3)),
                              whenReport(b, num(wireKmSum(b), 3))));
    rows.push_back(compareRow("Аппаратов в начале линий", "", whenReport(a, integer(lineStartDevices(a))),
                              whenReport(b, integer(lineStartDevices(b)))));
    rows.push_back(compareRow("Секционирующих аппаратов", "", whenReport(a, integer(sectioningDevices(a))),
                              whenReport(b, integer(sectioningDevices(b)))));
    rows.push_back(compareRow("Линий", "", integer(a.LineCount), integer(b.LineCount)));
    rows.push_back(compareRow("Участков", "", integer(static_cast<int>(a.Sections.size())), integer(static_cast<int>(b.Sections.size()))));
    // An overflowing loss puts its NaN into the cell, and the JSON writes it as "overflow".
    rows.push_back(compareRow("Наибольшая потеря напряжения", "%", num(networkLossMax(a), 2), num(networkLossMax(b), 2)));
    rows.push_back(compareRow("Наименьший ток Iк1", "кА", num(networkIk1Min(a), 3), num(networkIk1Min(b), 3)));
    rows.push_back(compareRow("Диагностических сообщений", "", integer(static_cast<int>(a.Diagnostics.size())),
                              integer(static_cast<int>(b.Diagnostics.size()))));
    return rows;
}

// Each B diagnostic pairs with the first still unpaired A diagnostic of the same code and text.
// Two equal messages in A and one in B therefore give one pair and one A-only row.
std::vector<TDiagnosticCompare> matchDiagnostics(const TResults& a, const TResults& b) {
    std::vector<TDiagnosticCompare> out;
    for (const TResultDiagnostic& d : a.Diagnostics)
        out.push_back({d.Code, d.Text, diagnosticPlace(a, d), {}, true, false});
    for (const TResultDiagnostic& d : b.Diagnostics) {
        const auto same = std::ranges::find_if(out, [&](const TDiagnosticCompare& o) {
            return o.InA && !o.InB && o.Code == d.Code && o.Text == d.Text;
        });
        if (same != out.end()) {
            same->InB = true;
            same->PlaceB = diagnosticPlace(b, d);
        } else {
            // A B diagnostic with no unpaired match becomes a B-only row.
            out.push_back({d.Code, d.Text, {}, diagnosticPlace(b, d), false, true});
        }
    }
    return out;
}

// "СИП 95" instead of "СИП 50" reads "СИП 95 ... вместо 50": the mark both share is said once.
std::string insteadOf(const std::string& now, const std::string& before) {
    const auto digit = [](char ch) { return ch >= '0' && ch <= '9'; };
    const auto mark = std::ranges::find_if(now, digit) - now.begin();
    const auto size = static_cast<std::size_t>(mark);
    if (size > 0 && before.size() > size && before.compare(0, size, now, 0, size) == 0 && digit(before[size]))
        return before.substr(size);
    return before;
}

std::string quoted(const std::string& s) { return "«" + s + "»"; }

// Produces the summary phrases in a fixed order: report presence, substation, lines, wires,
// line-start devices, divided sections, network maxima and totals, one-variant sections,
// diagnostics, and finally a catch-all.
std::vector<std::string> summaryOf(const TComparison& c, const TResults& a, const TResults& b) {
    std::vector<std::string> out;
    // Reported when exactly one variant wrote a report.
    if (c.ReportA != c.ReportB)
        out.push_back(c.ReportB ? "отчёт выдан (в варианте А не выдан)" : "отчёт не выдан (в варианте А выдан)");
    if (c.ReportA && c.ReportB) {
        const TResultSubstation &sa = a.Substation, &sb = b.Substation;
        // A change in the transformer count states count×power for both variants; a change in
        // power alone states only the powers.
        if (sa.Transformers != sb.Transformers)
            out.push_back("ТП " + std::to_string(sb.Transformers) + "×" + std::to_string(sb.PowerKva) + " вместо " +
                          std::to_string(sa.Transformers) + "×" + std::to_string(sa.PowerKva) + " кВА");
        else if (sa.PowerKva != sb.PowerKva)
            out.push_back("ТП " + std::to_string(sb.PowerKva) + " вместо " + std::to_string(sa.PowerKva) + " кВА");
        if (sa.Standard != sb.Standard) out.push_back("трансформатор по ГОСТ " + sb.Standard + " вместо " + sa.Standard);
    }
    // Lines present in one variant only.
    for (const int n : a.LineNumbs)
        if (std::ranges::find(b.LineNumbs, n) == b.LineNumbs.end()) out.push_back("нет линии " + std::to_string(n));
    for (const int n : b.LineNumbs)
        if (std::ranges::find(a.LineNumbs, n) == a.LineNumbs.end()) out.push_back("новая линия " + std::to_string(n));
    // The new wires: each change (before, now) said once, with the lines and sections it is on.
    // A section the other variant divides counts as one, changed when all its parts carry the
    // same other wire.
    std::map<int, std::size_t> onLine;
    // Counts per line the sections where a wire change can be noted: paired sections and A wholes
    // that B divides. Comparing against this count tells a whole line from some of its sections.
    for (const TSectionCompare& s : c.Sections)
        if (s.InBoth() || (s.A >= 0 && !s.Parts.empty())) ++onLine[s.LineNumb];
    // Kind 0 is the phase wire and has no words before it; kinds 1 and 2 are the neutral and lamp
    // wires.
    const std::string kWireWords[3] = {"", "нулевой провод ", "провод освещения "};
    for (int kind = 0; kind < 3; ++kind) {
        auto wire = [kind](const TResultSection& s) -> const std::string& {
            return kind == 0 ? s.PhaseWire : kind == 1 ? s.NeutralWire : s.LampWire;
        };
        using TChange = std::pair<std::string, std::string>;  // before, now
        std::vector<std::pair<TChange, std::map<int, std::size_t>>> changes;  // -> sections per line
        // Distinct (before, now) pairs are kept in the order first seen, each with its count of
        // sections per line.
        auto note = [&](int line, const std::string& before, const std::string& now) {
            const TChange change{before, now};
            auto it = std::ranges::find_if(changes, [&](const auto& e) { return e.first == change; });
            if (it == changes.end()) it = changes.insert(changes.end(), {change, {}});
            ++it->second[line];
        };
        for (const TSectionCompare& s : c.Sections) {
            if (s.InBoth()) {
                const std::string& before = wire(a.Sections[static_cast<std::size_t>(s.A)]);
                const std::string& now = wire(b.Sections[static_cast<std::size_t>(s.B)]);
                if (before != now) note(s.LineNumb, before, now);
            } else if (s.A >= 0 && !s.Parts.empty()) {
                const std::string& before = wire(a.Sections[static_cast<std::size_t>(s.A)]);
                const std::string& now = wire(b.Sections[static_cast<std::size_t>(c.Sections[static_cast<std::size_t>(s.Parts[0])].B)]);
                const bool same = std::ranges::all_of(s.Parts, [&](int p) {
                    return wire(b.Sections[static_cast<std::size_t>(c.Sections[static_cast<std::size_t>(p)].B)]) == now;
                });
                if (same && before != now) note(s.LineNumb, before, now);
            }
        }
        for (const auto& [change, lines] : changes) {
            const auto& [before, now] = change;
            std::vector<int> whole;
            std::string partial;
            // The map gives the lines in ascending order.
            for (const auto& [line, count] : lines) {
                if (count == onLine[line]) {
                    whole.push_back(line);
                    continue;
                }
                partial += (partial.empty() ? "на " : " и на ") + std::to_string(count) + " " + sectionsWord(count) + " линии " +
                           std::to_string(line);
            }
            std::string where;
            if (!whole.empty()) {
                where = whole.size() == 1 ? "на линии " : "на линиях ";
                for (std::size_t i = 0; i < whole.size(); ++i) where += (i ? ", " : "") + std::to_string(whole[i]);
            }
            if (!partial.empty()) where += (where.empty() ? "" : " и ") + partial;
            const std::string& words = kWireWords[kind];
            // An empty `now` means the wire is no longer needed, and an empty `before` means it is
            // new.
            if (now.empty()) out.push_back(words + "не нужен " + where + " (был " + before + ")");
            else if (before.empty()) out.push_back(words + now + " " + where + " (не было)");
            else out.push_back(words + now + " " + where + " вместо " + insteadOf(now, before));
        }
    }
    // The device at each line's start.
    for (const TSectionCompare& s : c.Sections) {
        if (!s.InBoth()) continue;
        const TResultSection &x = a.Sections[static_cast<std::size_t>(s.A)], &y = b.Sections[static_cast<std::size_t>(s.B)];
        // Only paired sections that start a line in both variants are considered, and only when
        // the device or its current changed.
        if (x.Parent >= 0 || y.Parent >= 0 || (!s.Changed[kFieldDevice] && !s.Changed[kFieldDeviceCurrent])) continue;
        auto device = [](const TResultSection& d) {
            if (d.Device.empty()) return std::string("нет аппарата");
            std::string t = d.Device;
            // The current is shown with one decimal when flagged fractional, and whole otherwise.
            if (IsValue(d.DeviceCurrent)) t += " " + shortNumber(*d.DeviceCurrent, d.DeviceCurrentFractional ? 1 : 0) + " А";
            return t;
        };
        out.push_back("в начале линии " + std::to_string(s.LineNumb) + " " + device(y) + " вместо " + device(x));
    }
    // Sections one variant divides with a sectioning device (or the other no longer does).
    for (const TSectionCompare& s : c.Sections) {
        // For each whole with parts, the dividing nodes are the start nodes of the second and
        // later parts. The device is the first one found on those parts.
        if (s.Parts.empty()) continue;
        std::string nodes, device;
        // The divided variant holds the parts: B for a whole in A, A for a whole in B.
        const TResults& divided = s.A >= 0 ? b : a;
        for (std::size_t i = 0; i < s.Parts.size(); ++i) {
            const TSectionCompare& part = c.Sections[static_cast<std::size_t>(s.Parts[i])];
            const TResultSection& piece = divided.Sections[static_cast<std::size_t>(s.A >= 0 ? part.B : part.A)];
            if (i > 0) nodes += (nodes.empty() ? "" : ", ") + UserNodeText(part.UserStart, part.AddedStart);
            if (i > 0 && !piece.Device.empty() && device.empty()) {
                device = piece.Device;
                if (IsValue(piece.DeviceCurrent))
                    device += " " + shortNumber(*piece.DeviceCurrent, piece.DeviceCurrentFractional ? 1 : 0) + " А";
            }
        }
        const std::string what = place(s) + " линии " + std::to_string(s.LineNumb);
        // A whole in A is said to be divided in B; a whole in B is said to be undivided, naming
        // A's node.
        if (s.A >= 0) out.push_back(what + " разделён в узле " + nodes + (device.empty() ? "" : ": " + device));
        else out.push_back(what + " не разделён (в варианте А узел " + nodes + ")");
    }
    if (c.ReportA && c.ReportB) {
        const TNum la = networkLossMax(a), lb = networkLossMax(b);
        // Compared at one decimal. Both must be values, so an overflow in either variant leaves
        // the phrase out.
        if (IsValue(la) && IsValue(lb) && shortNumber(*la, 1) != shortNumber(*lb, 1))
            out.push_back("ΔU max " + shortNumber(*lb, 1) + " % вместо " + shortNumber(*la, 1) + " %");
        const TNum ia = networkIk1Min(a), ib = networkIk1Min(b);
        // networkIk1Min only ever yields values, so checking presence is enough.
        if (ia && ib && shortNumber(*ia, 3) != shortNumber(*ib, 3))
            out.push_back("Iк1 min " + shortNumber(*ib, 3) + " кА вместо " + shortNumber(*ia, 3) + " кА");
        const double wa = wireKmSum(a), wb = wireKmSum(b);
        // The signed difference of wire lengths. Example: 1.2 km in A and 1.5 km in B give "+0.3
        // км провода".
        if (shortNumber(wa, 3) != shortNumber(wb, 3)) out.push_back(signedNumber(wb - wa, 3) + " км провода");
        if (IsValue(a.TotalKm) && IsValue(b.TotalKm) && shortNumber(*a.TotalKm, 3) != shortNumber(*b.TotalKm, 3))
            out.push_back("длина ВЛ " + shortNumber(*b.TotalKm, 3) + " км вместо " + shortNumber(*a.TotalKm, 3) + " км");
        const int da = sectioningDevices(a), db = sectioningDevices(b);
        if (da != db) out.push_back("секционирующих аппаратов " + std::to_string(db) + " вместо " + std::to_string(da));
    }
    // Sections in one variant only (of lines both have), a few by name.
    for (const bool onlyA : {true, false}) {
        std::vector<std::string> names;
        for (const TSectionCompare& s : c.Sections) {
            // Paired sections, wholes and parts are skipped; divided sections were reported above.
            if (s.InBoth() || (onlyA ? s.A < 0 : s.B < 0) || !s.Parts.empty() || s.PartOf >= 0) continue;
            const std::vector<int>& other = onlyA ? b.LineNumbs : a.LineNumbs;
            if (std::ranges::find(other, s.LineNumb) == other.end()) continue;  // the whole line is said above
            names.push_back(place(s) + " линии " + std::to_string(s.LineNumb));
        }
        if (names.empty()) continue;
        std::string t = onlyA ? "нет: " : "добавлен: ";
        // Several names get a plural heading and lose their leading "участок ". At most three are
        // listed: five names list three, then " и ещё 2".
        if (names.size() > 1) t = onlyA ? "нет участков: " : "добавлены участки: ";
        for (std::size_t i = 0; i < names.size() && i < 3; ++i) {
            std::string n = names[i];
            if (names.size() > 1) n.erase(0, std::string("участок ").size());
            t += (i ? "; " : "") + n;
        }
        if (names.size() > 3) t += " и ещё " + std::to_string(names.size() - 3);
        out.push_back(t);
    }
    // Diagnostics that one variant has and the other has not.
    std::vector<std::string> gone, added;
    for (const TDiagnosticCompare& d : c.Diagnostics) {
        if (d.InA && !d.InB) gone.push_back(d.Text);
        if (d.InB && !d.InA) added.push_back(d.Text);
    }
    // A single message is quoted by its text, while several are only counted.
    auto diagnostics = [&](const std::vector<std::string>& list, const std::string& one, const std::string& many) {
        if (list.empty()) return;
        if (list.size() == 1) out.push_back(one + " " + quoted(list.front()));
        else out.push_back(many + " " + std::to_string(list.size()));
    };
    diagnostics(added, "новое сообщение", "новых сообщений");
    diagnostics(gone, "нет сообщения", "устранено сообщений");
    // Anything else the tables show (a neutral wire, a fault current, a load).
    if (out.empty()) {
        const bool other = std::ranges::any_of(c.Substation, [](const TCompareRow& r) { return r.Changed; }) ||
                           std::ranges::any_of(c.Totals, [](const TCompareRow& r) { return r.Changed; }) ||
                           std::ranges::any_of(c.Sections, [](const TSectionCompare& s) { return s.AnyChanged(); });
        if (other) out.push_back("изменены значения в таблицах");
    }
    return out;
}

// Empty for a paired section. Otherwise it names the variant that has the section, whether the
// other divides it, and which whole it is part of.
std::string presenceText(const TComparison& c, const TSectionCompare& s) {
    if (s.InBoth()) return "";
    std::string t = s.A >= 0 ? "только А" : "только Б";
    if (!s.Parts.empty()) t += s.A >= 0 ? " (разделён в Б)" : " (разделён в А)";
    // The whole's place without its leading "участок ".
    if (s.PartOf >= 0) t += " (часть " + place(c.Sections[static_cast<std::size_t>(s.PartOf)]).substr(std::string("участок ").size()) + ")";
    return t;
}

}  // namespace

// The columns are in the same order as the cells of SectionFieldCells and the JSON keys, so one
// field index serves all three.
const std::vector<TResultColumn>& SectionFieldColumns() {
    static const std::vector<TResultColumn> columns = {
        {"Длина", "м"},        {"Фаз", ""},       {"Фазный провод", ""}, {"Нулевой провод", ""}, {"Провод освещения", ""},
        {"ΔU max", "%"},       {"Iк1", "кА"},     {"Iк2", "кА"},         {"Аппарат", ""},        {"Iн расцепителя", "А"}};
    return columns;
}

// A phase count of zero shows as empty text. The loss is the larger of the day and evening losses.
std::vector<TResultCell> SectionFieldCells(const TResultSection& s) {
    return {integer(s.Length),
            s.PhaseCount ? integer(s.PhaseCount) : text(""),
            text(s.PhaseWire),
            text(s.NeutralWire),
            text(s.LampWire),
            num(lossMax(s), 2),
            num(s.Ik1, 3),
            num(s.Ik2, 3),
            text(s.Device),
            num(s.DeviceCurrent, s.DeviceCurrentFractional ? 1 : 0)};
}

// True when any field of the row is marked changed.
bool TSectionCompare::AnyChanged() const { return std::ranges::find(Changed, true) != Changed.end(); }

// summaryOf reads the rows, sections and diagnostics already stored in `c`, so it must run last.
TComparison Compare(const TCompareVariant& va, const TCompareVariant& vb) {
    const TResults &a = va.Results, &b = vb.Results;
    TComparison c;
    c.NameA = va.Name;
    c.NameB = vb.Name;
    c.ReportA = a.ReportWritten;
    c.ReportB = b.ReportWritten;
    c.Substation = substationRows(a, b);
    c.Totals = totalRows(a, b);
    c.Sections = matchSections(a, b);
    c.Diagnostics = matchDiagnostics(a, b);
    c.Summary = summaryOf(c, a, b);
    return c;
}

// Otherwise the summary phrases follow "вариант Б: ", separated by commas.
std::string SummaryLine(const TComparison& c) {
    if (c.Same()) return "различий нет";
    std::string out = "вариант Б: ";
    for (std::size_t i = 0; i < c.Summary.size(); ++i) out += (i ? ", " : "") + c.Summary[i];
    return out;
}

// Lists only sections with a change and diagnostics in one variant only. Each heading is printed
// once, before its first entry.
std::string ComparisonText(const TComparison& c, const TCompareVariant& a, const TCompareVariant& b) {
    std::string out = "Вариант А: " + c.NameA + "\nВариант Б: " + c.NameB + "\n" + SummaryLine(c) + "\n";
    const auto& columns = SectionFieldColumns();
    bool header = false;
    for (const TSectionCompare& s : c.Sections) {
        if (!s.AnyChanged()) continue;
        if (!header) out += "\nУчастки:\n";
        header = true;
        out += "  линия " + std::to_string(s.LineNumb) + ", " + place(s);
        // A one-variant section gives its presence instead of values, since all its fields count
        // as changed.
        if (!s.InBoth()) {
            out += ": " + std::string(s.A >= 0 ? "только в варианте А" : "только в варианте Б");
            if (!s.Parts.empty()) out += s.A >= 0 ? ", в варианте Б разделён" : ", в варианте А разделён";
            if (s.PartOf >= 0) out += ", часть: " + place(c.Sections[static_cast<std::size_t>(s.PartOf)]);
            out += "\n";
            continue;
        }
        const auto ca = SectionFieldCells(a.Results.Sections[static_cast<std::size_t>(s.A)]);
        const auto cb = SectionFieldCells(b.Results.Sections[static_cast<std::size_t>(s.B)]);
        std::string changes;
        for (int f = 0; f < kSectionFieldCount; ++f) {
            const auto i = static_cast<std::size_t>(f);
            if (!s.Changed[i]) continue;
            // An empty cell, or one that prints nothing, shows as a dash.
            auto shown = [](const TResultCell& cell) { return empty(cell) || cell.Display().empty() ? std::string("—") : cell.Display(); };
            changes += (changes.empty() ? "" : "; ") + columns[i].Title + " " + shown(ca[i]) + " → " + shown(cb[i]);
            if (!columns[i].Unit.empty()) changes += " " + columns[i].Unit;
        }
        out += ": " + changes + "\n";
    }
    header = false;
    for (const TDiagnosticCompare& d : c.Diagnostics) {
        if (d.InA && d.InB) continue;
        if (!header) out += "\nДиагностика:\n";
        header = true;
        out += std::string(d.InA ? "  только А: " : "  только Б: ") + d.Text;
        const std::string& where = d.InA ? d.PlaceA : d.PlaceB;
        if (!where.empty()) out += " [" + where + "]";
        out += "\n";
    }
    return out;
}

std::vector<TResultTable> ComparisonTables(const TComparison& c, const TCompareVariant& a, const TCompareVariant& b) {
    std::vector<TResultTable> tables;
    {
        // A single-column table: the two names, then "различий нет" or the summary phrases.
        TResultTable t{"Сводка", {{"Что изменилось в варианте Б против варианта А", ""}}, {}};
        t.Rows.push_back({text("Вариант А: " + c.NameA)});
        t.Rows.push_back({text("Вариант Б: " + c.NameB)});
        if (c.Same()) t.Rows.push_back({text("различий нет")});
        for (const std::string& item : c.Summary) t.Rows.push_back({text(item)});
        tables.push_back(std::move(t));
    }
    // Five columns per row. The B − A column is filled only when both cells hold real numbers.
    auto valueTable = [](std::string name, const std::vector<TCompareRow>& rows) {
        TResultTable t{std::move(name), {{"Показатель", ""}, {"Единица", ""}, {"Вариант А", ""}, {"Вариант Б", ""}, {"Б − А", ""}}, {}};
        for (const TCompareRow& r : rows) {
            TResultCell delta;
            if (IsValue(r.A.Number) && IsValue(r.B.Number)) {
                // Rounded to the values' decimals, so that no difference reads "-0.000".
                const int decimals = std::max(r.A.Decimals, r.B.Decimals);
                const double scale = std::pow(10.0, decimals);
                // Example: A 0.4004 and B 0.4 at three places: (−0.0004 × 1000) rounds to −0,
                // which compares equal to 0 and is stored as 0.0.
                const double d = std::round((*r.B.Number - *r.A.Number) * scale) / scale;
                delta = num(d == 0 ? 0.0 : d, decimals);
            }
            TResultCell ca = r.A, cb = r.B;
            // All cells of the row share the row's changed mark.
            ca.Changed = cb.Changed = delta.Changed = r.Changed;
            t.Rows.push_back({text(r.Item), text(r.Unit), ca, cb, delta});
        }
        return t;
    };
    tables.push_back(valueTable("ТП", c.Substation));
    tables.push_back(valueTable("Итоги", c.Totals));
    {
        TResultTable t{"Участки", {{"Линия", ""}, {"Узел начала", ""}, {"Узел конца", ""}, {"Есть в", ""}}, {}};
        for (const TResultColumn& col : SectionFieldColumns()) {
            // Each field gets an A column and a B column side by side.
            t.Columns.push_back({col.Title + " А", col.Unit});
            t.Columns.push_back({col.Title + " Б", col.Unit});
        }
        // User nodes are shown as integers, engine-added nodes as their text.
        auto node = [](int n, bool added) { return added ? text(UserNodeText(n, true)) : integer(n); };
        // Empty cells stand for the variant that lacks the section.
        const std::vector<TResultCell> none(kSectionFieldCount);
        for (const TSectionCompare& s : c.Sections) {
            std::vector<TResultCell> row{integer(s.LineNumb), node(s.UserStart, s.AddedStart), node(s.UserEnd, s.AddedEnd),
                                         text(presenceText(c, s))};
            row[3].Changed = !s.InBoth();
            const auto ca = s.A >= 0 ? SectionFieldCells(a.Results.Sections[static_cast<std::size_t>(s.A)]) : none;
            const auto cb = s.B >= 0 ? SectionFieldCells(b.Results.Sections[static_cast<std::size_t>(s.B)]) : none;
            for (int f = 0; f < kSectionFieldCount; ++f) {
                const auto i = static_cast<std::size_t>(f);
                TResultCell x = ca[i], y = cb[i];
                x.Changed = y.Changed = s.Changed[i];
                row.push_back(x);
                row.push_back(y);
            }
            const int at = s.A >= 0 ? s.A : s.B;
            // Every cell of the row carries the section's index in A when A has it, else its index
            // in B.
            for (TResultCell& cell : row) cell.Section = at;
            t.Rows.push_back(std::move(row));
        }
        tables.push_back(std::move(t));
    }
    {
        TResultTable t{"Диагностика", {{"Код", ""}, {"Сообщение", ""}, {"Где в А", ""}, {"Где в Б", ""}, {"Вариант А", ""}, {"Вариант Б", ""}}, {}};
        for (const TDiagnosticCompare& d : c.Diagnostics) {
            std::vector<TResultCell> row{integer(d.Code), text(d.Text), text(d.PlaceA), text(d.PlaceB),
                                         text(d.InA ? "есть" : "нет"), text(d.InB ? "есть" : "нет")};
            // A diagnostic in one variant only marks the whole row changed.
            if (d.InA != d.InB)
                for (TResultCell& cell : row) cell.Changed = true;
            t.Rows.push_back(std::move(row));
        }
        tables.push_back(std::move(t));
    }
    return tables;
}

namespace {

QJsonValue json(const TResultCell& c) {
    // An overflow (NaN) is written as the string "overflow", since JSON has no NaN.
    if (c.Number) return std::isnan(*c.Number) ? QJsonValue(QStringLiteral("overflow")) : QJsonValue(*c.Number);
    // A cell with no number and no text is written as null.
    if (c.Text.empty()) return QJsonValue::Null;
    return QString::fromStdString(c.Text);
}
QString q(const std::string& s) { return QString::fromStdString(s); }

QJsonArray rowsJson(const std::vector<TCompareRow>& rows) {
    QJsonArray out;
    for (const TCompareRow& r : rows)
        out.append(QJsonObject{{"item", q(r.Item)}, {"unit", q(r.Unit)}, {"a", json(r.A)}, {"b", json(r.B)}, {"changed", r.Changed}});
    return out;
}

}  // namespace

// Section rows are written in the order of c.Sections, so "partOf" and "parts" are indices into
// the "sections" array.
QByteArray ComparisonJson(const TComparison& c, const TCompareVariant& a, const TCompareVariant& b) {
    QJsonObject root;
    root["a"] = QJsonObject{{"project", q(c.NameA)}, {"reportWritten", c.ReportA}};
    root["b"] = QJsonObject{{"project", q(c.NameB)}, {"reportWritten", c.ReportB}};
    root["same"] = c.Same();
    root["summaryLine"] = q(SummaryLine(c));
    QJsonArray summary;
    for (const std::string& s : c.Summary) summary.append(q(s));
    root["summary"] = summary;
    root["substation"] = rowsJson(c.Substation);
    root["totals"] = rowsJson(c.Totals);
    // The keys are in column order and name each section field's value.
    static const char* const keys[kSectionFieldCount] = {"lengthM",    "phases", "phaseWire", "neutralWire", "lampWire",
                                                        "lossMaxPercent", "ik1kA", "ik2kA", "device", "deviceCurrentA"};
    QJsonArray sections;
    for (const TSectionCompare& s : c.Sections) {
        QJsonObject o{{"line", s.LineNumb}, {"start", s.UserStart}, {"end", s.UserEnd},
                      {"in", s.InBoth() ? "both" : s.A >= 0 ? "a" : "b"}};
        // The added-node flags appear only when true.
        if (s.AddedStart) o["startAdded"] = true;
        if (s.AddedEnd) o["endAdded"] = true;
        const std::vector<TResultCell> none(kSectionFieldCount);
        const auto ca = s.A >= 0 ? SectionFieldCells(a.Results.Sections[static_cast<std::size_t>(s.A)]) : none;
        const auto cb = s.B >= 0 ? SectionFieldCells(b.Results.Sections[static_cast<std::size_t>(s.B)]) : none;
        QJsonObject values, changed;
        for (int f = 0; f < kSectionFieldCount; ++f) {
            const auto i = static_cast<std::size_t>(f);
            values[keys[i]] = QJsonObject{{"a", json(ca[i])}, {"b", json(cb[i])}, {"changed", bool(s.Changed[i])}};
        }
        o["values"] = values;
        if (s.PartOf >= 0) o["partOf"] = s.PartOf;
        // The part indices become a JSON array through a QVariantList.
        if (!s.Parts.empty()) o["parts"] = QJsonArray::fromVariantList([&] {
            QVariantList parts;
            for (const int p : s.Parts) parts.append(p);
            return parts;
        }());
        o["changed"] = s.AnyChanged();
        sections.append(o);
    }
    root["sections"] = sections;
    QJsonArray diagnostics;
    for (const TDiagnosticCompare& d : c.Diagnostics)
        diagnostics.append(QJsonObject{{"code", d.Code}, {"text", q(d.Text)}, {"inA", d.InA}, {"inB", d.InB},
                                       {"placeA", q(d.PlaceA)}, {"placeB", q(d.PlaceB)}});
    root["diagnostics"] = diagnostics;
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

}  // namespace q04::editor
