// The drawing of the network (editor/qxdrawing.h) as a DXF file, written with dxflib: AutoCAD
// 2000 (AC1015) ASCII, millimetres, code page ANSI_1251 (texts outside it as \U+XXXX escapes),
// one text style on Arial, the symbols as blocks, layers by meaning. Opens in AutoCAD,
// nanoCAD, BricsCAD and LibreCAD.
#pragma once

#include <optional>
#include <string>

#include "editor/qxdrawing.h"

namespace q04::editor {

// The file's bytes; nothing, with *error (UTF-8) set, when dxflib could not write them.
std::optional<std::string> DxfBytes(const TDrawing& drawing, std::string* error);

// A text as the DXF holds it: Windows-1251, characters outside it as \U+XXXX, control
// characters as blanks, "%%" kept from starting a control code.
std::string DxfText(const std::string& utf8);

}  // namespace q04::editor
