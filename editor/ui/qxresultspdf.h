// The results in one A4 PDF: the summary with the diagnostics, the tables, the voltage profile
// and short-circuit plots of every line, and the network diagram.
#pragma once

#include <QByteArray>
#include <QString>

#include <string>

#include "common/safefile.h"
#include "editor/qxdrawing.h"
#include "editor/qxresults.h"

namespace q04::ui {

// The PDF's bytes; empty when it cannot be painted. Needs a QApplication (the plots are
// painted with Qt Charts).
QByteArray ResultsPdf(const editor::TResults& results, const editor::TResultLimits& limits, const std::string& title,
                      const editor::TDrawingTitle& drawing);

// The PDF written to `path` by the program's write rules; false with a message naming the file
// and the reason (in Russian) in *error.
bool WriteResultsPdf(const editor::TResults& results, const editor::TResultLimits& limits, const std::string& title,
                     const QString& path, QString* error, const TWriteRules& rules = {});
// The same, the drawing's title block filled from `drawing` (WriteResultsPdf takes it from the
// results and the title).
bool WriteResultsPdfTitled(const editor::TResults& results, const editor::TResultLimits& limits, const std::string& title,
                           const editor::TDrawingTitle& drawing, const QString& path, QString* error,
                           const TWriteRules& rules = {});

}  // namespace q04::ui
