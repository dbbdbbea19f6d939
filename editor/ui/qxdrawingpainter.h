// The drawing of the network (editor/qxdrawing.h) painted with QPainter: on a PDF page, into a
// picture, or saved as a file of its own (PNG, SVG, PDF at the sheet's size, or DXF).
#pragma once

#include <QRectF>
#include <QString>

#include "editor/qxdrawing.h"

class QPainter;

namespace q04::ui {

// Paints the sheet into `target` (the painter's coordinates), keeping its proportions and
// centred; the paper is white.
void PaintDrawing(QPainter& painter, const editor::TDrawing& drawing, const QRectF& target);

// Writes the drawing by the file's suffix: .dxf (editor/qxdxf.h), .svg, .pdf (one page the
// sheet's size) or a picture Qt writes (.png ...). False with a message (UTF-8) otherwise.
bool SaveDrawing(const editor::TDrawing& drawing, const QString& path, std::string* error);

}  // namespace q04::ui
