// Two calculations of a network side by side ("вариант А" and "вариант Б"): the substation, the
// totals, the sections matched by line and the user's nodes, the diagnostics of each, and a
// summary of what changed in the engineer's words. Built on the results model; shared by the
// comparison window, its exports and `Quorvex04 --compare`.
#pragma once

#include <QByteArray>

#include <string>
#include <vector>

#include "editor/qxexport.h"
#include "editor/qxresults.h"

namespace q04::editor {

// One calculated variant.
struct TCompareVariant {
    std::string Name;  // UTF-8: the project's name, as the user knows it
    TResults Results;
    TResultLimits Limits;
};

// One compared value: a row of the substation or the totals.
struct TCompareRow {
    std::string Item;  // UTF-8
    std::string Unit;  // UTF-8, empty when none
    TResultCell A, B;  // a cell without number or text: the variant has no such value
    bool Changed = false;
};

// The values of a section that are compared, in this order (titles and units in
// SectionFieldColumns).
enum TSectionField {
    kFieldLength,
    kFieldPhases,
    kFieldPhaseWire,
    kFieldNeutralWire,
    kFieldLampWire,
    kFieldLossMax,
    kFieldIk1,
    kFieldIk2,
    kFieldDevice,
    kFieldDeviceCurrent,
    kSectionFieldCount
};
const std::vector<TResultColumn>& SectionFieldColumns();
// The values of a section as cells, in TSectionField order; ΔU max is the larger of the day and
// evening loss at its end.
std::vector<TResultCell> SectionFieldCells(const TResultSection& s);

// A section found by its line and the nodes the user entered.
struct TSectionCompare {
    int LineNumb = 0;
    int UserStart = 0, UserEnd = 0;
    bool AddedStart = false, AddedEnd = false;
    int A = -1, B = -1;  // positions in each variant's Sections; -1: not in that variant
    std::vector<bool> Changed;  // per TSectionField; every field of a section in one variant only
    // A section of one variant that the other divides at nodes the engine added (a sectioning
    // device): the rows of its parts in TComparison::Sections, in order along the line; and for
    // each part, the row of the whole section.
    std::vector<int> Parts;
    int PartOf = -1;
    bool InBoth() const { return A >= 0 && B >= 0; }
    bool AnyChanged() const;
};

// A diagnostic of either variant, matched by its code and text.
struct TDiagnosticCompare {
    int Code = 0;
    std::string Text;            // UTF-8
    std::string PlaceA, PlaceB;  // "линия 1, участок 2-3"; empty when none or absent
    bool InA = false, InB = false;
};

struct TComparison {
    std::string NameA, NameB;
    bool ReportA = false, ReportB = false;  // each variant's report was written
    std::vector<TCompareRow> Substation;
    std::vector<TCompareRow> Totals;
    std::vector<TSectionCompare> Sections;  // line by line: A's sections in order, then B's own
    std::vector<TDiagnosticCompare> Diagnostics;
    // What changed from A to B, in the engineer's words, the most important first; empty when
    // nothing differs.
    std::vector<std::string> Summary;

    bool Same() const { return Summary.empty(); }
};

// Compares variant B with variant A.
TComparison Compare(const TCompareVariant& a, const TCompareVariant& b);

// "вариант Б: ТП 160 вместо 100 кВА, ..." or "различий нет" (UTF-8, one line).
std::string SummaryLine(const TComparison& c);

// The comparison as text for the console: the variants, the summary line, then every changed
// section and every diagnostic found in one variant only (UTF-8, lines ending in "\n").
std::string ComparisonText(const TComparison& c, const TCompareVariant& a, const TCompareVariant& b);

// The tables (summary, substation, totals, sections, diagnostics): values of A and B side by
// side, changed cells marked (TResultCell::Changed), numbers as numbers.
std::vector<TResultTable> ComparisonTables(const TComparison& c, const TCompareVariant& a, const TCompareVariant& b);

// The comparison as JSON (UTF-8).
QByteArray ComparisonJson(const TComparison& c, const TCompareVariant& a, const TCompareVariant& b);

}  // namespace q04::editor
