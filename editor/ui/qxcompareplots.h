// The pictures of a comparison: the voltage profile and the short-circuit currents of both
// variants on one plot per line, and the comparison as one A4 PDF.
#pragma once

#include <string>
#include <vector>

#include "editor/qxcompare.h"

class QChart;

namespace q04::ui {

// The user's line numbers of either variant: A's in order, then those only B has.
std::vector<int> ComparedLines(const editor::TCompareVariant& a, const editor::TCompareVariant& b);

// Loss (%) against distance (m) along every path of the line, for each variant the season-period
// with its largest loss on the line; solid A, dashed B; the allowed loss of each. The caller
// owns the chart.
QChart* CompareProfileChart(const editor::TCompareVariant& a, const editor::TCompareVariant& b, int lineNumb);

// Ik1 and Ik2 (kA) against distance (m) for both variants, with three times the rating of each
// variant's line-start device. The caller owns the chart.
QChart* CompareShortCircuitChart(const editor::TCompareVariant& a, const editor::TCompareVariant& b, int lineNumb);

// Needs a QApplication. The summary, the tables (changed cells shaded) and both plots of every
// line. False with a message (UTF-8) when the file cannot be written.
bool WriteComparisonPdf(const editor::TComparison& c, const editor::TCompareVariant& a, const editor::TCompareVariant& b,
                        const QString& path, QString* error);

}  // namespace q04::ui
