// The results in one A4 PDF: the summary with the diagnostics, the tables, the voltage profile
// and short-circuit plots of every line, and the network diagram.
#pragma once

#include <string>

#include "editor/qxdrawing.h"
#include "editor/qxresults.h"

namespace q04::ui {

// Needs a QApplication (the plots are painted with Qt Charts). False with a message (UTF-8)
// when the file cannot be written.
bool WriteResultsPdf(const editor::TResults& results, const editor::TResultLimits& limits, const std::string& title,
                     const std::string& path, std::string* error);
// The same, the drawing's title block filled from `drawing` (WriteResultsPdf takes it from the
// results and the title).
bool WriteResultsPdfTitled(const editor::TResults& results, const editor::TResultLimits& limits, const std::string& title,
                           const editor::TDrawingTitle& drawing, const std::string& path, std::string* error);

}  // namespace q04::ui
