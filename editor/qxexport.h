// The results as tables (shared by the results window, the workbook and the PDF), as JSON for
// scripts, and as an .xlsx workbook.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

#include <string>
#include <vector>

#include "common/safefile.h"
#include "editor/qxresults.h"

namespace q04::editor {

struct TResultColumn {
    std::string Title;  // UTF-8
    std::string Unit;   // UTF-8, empty when none
};

struct TResultCell {
    TNum Number;        // a number of the report (absent for a text cell or a blank field)
    int Decimals = 0;   // as the report prints it
    std::string Text;   // UTF-8; used when Number is absent
    bool OverLimit = false;  // the value breaks a limit
    bool Changed = false;    // differs from the other variant of a comparison
    int Section = -1;   // position in TResults::Sections this row is about, -1 for none

    // The text as shown: the number with its decimals, "***" for a value that did not fit.
    std::string Display() const;
};

struct TResultTable {
    std::string Name;   // sheet and tab name, UTF-8 (at most 31 characters)
    std::vector<TResultColumn> Columns;
    std::vector<std::vector<TResultCell>> Rows;
};

// A place a diagnostic concerns: the section of the results (or -1 when the report has none,
// as after a blocked run), the line's position in the project and the nodes as the user
// entered them.
struct TDiagnosticPlace {
    int Section = -1;
    int LineIndex = -1;
    int LineNumb = 0;
    int UserStart = 0, UserEnd = 0;
    bool AddedStart = false, AddedEnd = false;
};
// The places of a diagnostic: the sections it names; for a message that names none, where the
// results show what it concerns: for the phase-wire loss above the allowed one the branch ends
// whose loss is above it, for the existing wires the section the check before the run names.
std::vector<TDiagnosticPlace> DiagnosticPlaces(const TResults& results, const TResultLimits& limits,
                                               const TResultDiagnostic& diagnostic);
// "линия 1, участок 2-3; линия 2, участок 1-6" (UTF-8); empty for no place.
std::string DiagnosticPlaceText(const std::vector<TDiagnosticPlace>& places);

// The tables of the summary (the substation, the wire consumption) and of the sections (wires
// and devices, results, loads by season-period, losses at the nodes, line protection), then
// the diagnostics. Sections carry the user's line and node numbers.
std::vector<TResultTable> ResultTables(const TResults& results, const TResultLimits& limits);

// The model as JSON (UTF-8). Blank fields are null; a value the engine could not fit into its
// field is the string "overflow".
QByteArray ResultsJson(const TResults& results, const TResultLimits& limits, const std::string& project);

// The tables as an .xlsx workbook: a sheet per table, numbers as numbers with the report's
// decimals as their format, units in the headers, the header row frozen. Nothing, with the
// reason in Russian in *error, when it cannot be built.
std::optional<QByteArray> XlsxBytes(const std::vector<TResultTable>& tables, QString* error);
// The workbook written to `path` by the program's write rules; false with a message naming
// the file and the reason in *error.
bool WriteXlsx(const std::vector<TResultTable>& tables, const QString& path, QString* error, const TWriteRules& rules = {});

}  // namespace q04::editor
