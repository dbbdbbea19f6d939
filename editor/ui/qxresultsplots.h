// The pictures of the results: the voltage profile and the short-circuit currents of a line
// along its paths from the busbar (Qt Charts), and the network diagram (a graphics scene).
// Shared by the results window and the PDF.
#pragma once

#include <QString>

#include <vector>

#include "editor/qxresults.h"

class QChart;
class QGraphicsScene;

namespace q04::ui {

// The paths of a line from the busbar to each of its ends, as positions in Sections.
std::vector<std::vector<int>> LineEndPaths(const editor::TResults& results, int lineIndex);

// The season-periods with the largest loss at a node of the line, day and evening (indexes
// into kPeriodNames); -1 when the report has no losses per node.
std::pair<int, int> WorstPeriods(const editor::TResults& results, int lineIndex);

// Loss (%) against distance (m) for the worst day and evening season-period, with the allowed
// loss as a limit. The caller owns the chart.
QChart* VoltageProfileChart(const editor::TResults& results, const editor::TResultLimits& limits, int lineIndex);

// Ik1 and Ik2 (kA) against distance (m), with the current the line-start device needs for a
// sound trip (three times its rating). The caller owns the chart.
QChart* ShortCircuitChart(const editor::TResults& results, int lineIndex);

// The current (kA) drawn as the trip limit of a line: three times the rating of the device at
// the line's start; 0 when the line has none.
double TripCurrentKa(const editor::TResults& results, int lineIndex);

// Loss (%) at the end node of a section for a season-period (index into kPeriodNames); the
// section's day / evening maximum when the report has no losses per node. A loss too large for
// its field ("********") is infinite: above every other and every limit, and never drawn.
double LossAtNode(const editor::TResultSection& s, int period);
// Shows each legend entry once (a line has a series per path).
void HideRepeatedMarkers(QChart* chart);

// Loss of a section (the larger of day and evening) in relation to the allowed loss.
double LossShare(const editor::TResultSection& s, const editor::TResultLimits& limits);

// Draws the network into `scene`: every line a tree from the busbar, sections labelled with
// length and new wire (a cable by the user's name for it), devices at their section's start,
// colour by voltage loss, motors and consumers marked, and a legend of the colours and symbols
// below. No label covers a symbol, a wire or another label. Section items carry their position
// in Sections as data(0); every item says what it is in kDiagramKindRole: "symbol" (wires
// included), "label" or "legend".
inline constexpr int kDiagramKindRole = 1;
void BuildDiagram(QGraphicsScene* scene, const editor::TResults& results, const editor::TResultLimits& limits);

QString LineTitle(const editor::TResults& results, int lineIndex);

}  // namespace q04::ui
