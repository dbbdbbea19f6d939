// The calculated network as a drawing of the design documentation: the single-line diagram
// (substation, busbar, lines, sections, nodes, devices, consumers, motors and their labels),
// the table of the lines, the sheet frame and the main title block (form 3). The drawing is
// plain geometry in millimetres and knows no output: the DXF writer (editor/qxdxf.h) and the
// painter (editor/ui/qxdrawingpainter.h) draw the same drawing.
#pragma once

#include <string>
#include <vector>

#include "editor/qxdata.h"
#include "editor/qxresults.h"

namespace q04::editor {

// A point on the sheet in millimetres; x to the right, y upward, the origin at the sheet's
// lower left corner (the DXF convention).
struct TDwgPoint {
    double X = 0, Y = 0;
};

// Layers by meaning.
enum class TDwgLayer { Network, Devices, Labels, Dimensions, Frame };
inline constexpr int kDwgLayerCount = 5;
const char* DwgLayerName(TDwgLayer layer);  // ASCII, as the DXF names the layer

// The thin and the thick lines of the drawing, mm.
inline constexpr double kDwgThin = 0.25;
inline constexpr double kDwgThick = 0.5;

struct TDwgLine {
    TDwgLayer Layer = TDwgLayer::Network;
    TDwgPoint A, B;
    double Weight = kDwgThin;  // line weight, mm
};
struct TDwgCircle {
    TDwgLayer Layer = TDwgLayer::Network;
    TDwgPoint Centre;
    double Radius = 1;
    bool Filled = false;
    double Weight = kDwgThin;
};
// A filled triangle or quadrangle (the last corner repeated for a triangle).
struct TDwgFill {
    TDwgLayer Layer = TDwgLayer::Network;
    TDwgPoint Corners[4];
};
enum class TDwgAlign { Left, Centre, Right };
// One line of text; `At` is the point of its baseline that `Align` names. `Height` is the
// height of a capital letter.
struct TDwgText {
    TDwgLayer Layer = TDwgLayer::Labels;
    TDwgPoint At;
    double Height = 2.5;
    std::string Text;  // UTF-8
    TDwgAlign Align = TDwgAlign::Left;
};

struct TDwgShapes {
    std::vector<TDwgLine> Lines;
    std::vector<TDwgCircle> Circles;
    std::vector<TDwgFill> Fills;
    std::vector<TDwgText> Texts;
};

// A symbol drawn once, about its base point (0, 0), and inserted where it stands.
struct TDwgBlock {
    std::string Name;  // ASCII
    TDwgShapes Shapes;
};
struct TDwgInsert {
    std::string Block;
    TDwgLayer Layer = TDwgLayer::Devices;
    TDwgPoint At;
    double Scale = 1;
};

// A rectangle on the sheet, mm.
struct TDwgBox {
    double Left = 0, Bottom = 0, Right = 0, Top = 0;
    bool Overlaps(const TDwgBox& o) const { return Left < o.Right && o.Left < Right && Bottom < o.Top && o.Bottom < Top; }
};

struct TDrawing {
    std::string Format;           // sheet format, "A3", "A1", "A0x2" ...
    double Width = 0, Height = 0;  // sheet size, mm, landscape
    double DiagramScale = 1;       // < 1 when the diagram had to be shrunk to fit the largest sheet
    std::string Title;             // the drawing's name, for the file's properties (UTF-8)
    std::vector<TDwgBlock> Blocks;
    std::vector<TDwgInsert> Inserts;
    TDwgShapes Shapes;

    const TDwgBlock* FindBlock(const std::string& name) const;
};

// What the title block says beside the results.
struct TDrawingTitle {
    std::string Project;   // the project's (file) name, UTF-8
    std::string Object;    // the object's name, UTF-8
    std::string Winding;   // connection group of the transformer, e.g. "Y/Yн-0"; empty when unknown
    std::string Date;      // "дд.мм.гггг"
    int Sheet = 1, Sheets = 1;
};

// The title of a project: its name (the file's, or the object's when it has no file), the
// object's name, the winding connection and today's date.
TDrawingTitle DrawingTitleOf(const TQuorv04_Project& project, const std::string& projectName);

// The title when only the results are at hand: the object's name from the report, no winding.
TDrawingTitle DrawingTitleOf(const TResults& results, const std::string& projectName);

// The connection group of a winding connection position 0..2 ("Зв/Зв", "Тр/Зв", "Зв/Зиг").
std::string ConnectionGroupText(int windingPosition);

// The drawing of the calculated network on the smallest landscape sheet from A3 up that holds
// it; labels never overlap one another.
TDrawing BuildNetworkDrawing(const TResults& results, const TResultLimits& limits, const TDrawingTitle& title);

// Width of a text line at capital height `height`, mm: generous, so that a text drawn in any
// common sans-serif font stays inside it.
double DwgTextWidth(const std::string& utf8, double height);
// The box a text covers, descenders included.
TDwgBox DwgTextBox(const TDwgText& text);

// Device kinds by the directory's name: a fuse (or a switch-fuse) or a circuit breaker.
bool IsFuseDevice(const std::string& deviceName);

}  // namespace q04::editor
