// The results as tables (shared by the results window, the workbook and the PDF), as JSON for
// scripts, and as an .xlsx workbook.
#pragma once

#include <QByteArray>

#include <string>
#include <vector>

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

// The tables of the summary (the substation, the wire consumption) and of the sections (wires
// and devices, results, loads by season-period, losses at the nodes, line protection), then
// the diagnostics. Sections carry the user's line and node numbers.
std::vector<TResultTable> ResultTables(const TResults& results, const TResultLimits& limits);

// The model as JSON (UTF-8). Blank fields are null; a value the engine could not fit into its
// field is the string "overflow".
QByteArray ResultsJson(const TResults& results, const TResultLimits& limits, const std::string& project);

// Writes the tables as an .xlsx workbook: a sheet per table, numbers as numbers with the
// report's decimals as their format, units in the headers, the header row frozen. False with
// a message (UTF-8) when the file cannot be written.
bool WriteXlsx(const std::vector<TResultTable>& tables, const std::string& path, std::string* error);

}  // namespace q04::editor
