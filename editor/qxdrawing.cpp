/*
 * Builds a vector drawing of a 0.38 kV network's single-line diagram from calculation results.
 * BuildNetworkDrawing collects the block symbols, lays out the diagram with the substation and
 * busbar at the top and one row per branch end, and builds one table row per line plus a total
 * row. It then picks the smallest sheet that holds them, moves and possibly scales the diagram to
 * the sheet's top left, and adds the table and the frame with its title block. All layout is in
 * millimetres and relies on DwgTextWidth's fixed per-character advances, so column widths and cell
 * fits depend on that table.
 */
#include "editor/qxdrawing.h"

#include <QDate>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>

#include "common/codepage.h"

namespace q04::editor {
namespace {

// Text heights of the drawing (ГОСТ 2.304 sizes), mm.
constexpr double kLabel = 2.5;
constexpr double kTitle = 3.5;
constexpr double kBig = 5.0;

// Geometry of a row of the diagram around its wire (y = 0), mm.
constexpr double kAboveBase = 1.2;              // baseline of the wire label
constexpr double kExtraBase = 5.0;              // baseline of the neutral and lamp wires
// Puts the top of a kLabel-high text 1.6 mm under the wire: -1.6 - 2.5 = -4.1.
constexpr double kBelowBase = -1.6 - kLabel;    // baseline of the device and the node number
constexpr double kRowPitch = 14;                // between the wires of two rows
constexpr double kDeviceAt = 2;                 // the device symbol starts this far from the node
constexpr double kDeviceLength = 8;
constexpr double kSymbolClear = 3.5;            // room of a consumer or motor symbol beside a node
// Each depth column starts at this width in buildDiagram and only ever grows from it.
constexpr double kMinColumn = 18;

// The sheet: frame margins of ГОСТ 2.301 / Р 21.101 and the title block (form 3).
constexpr double kFrameLeft = 20, kFrameOther = 5;
// The table of lines uses the same 185 mm width and stands on top of this block.
constexpr double kStampWidth = 185, kStampHeight = 55;
constexpr double kGap = 8;  // between the diagram, the table and the frame

// Fixed decimals, then every point becomes a comma, so fmt(1.5, 2) gives "1,50"; a minus sign is
// kept.
std::string fmt(double v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    std::string s = buf;
    for (char& c : s)
        if (c == '.') c = ',';  // the decimal comma of design documents
    return s;
}

// A TNum for which IsValue fails counts as zero, so missing loads and losses add nothing to sums
// and maxima.
double value(const TNum& n) { return IsValue(n) ? *n : 0.0; }

// Code points of a UTF-8 text (bytes that do not form one count as one each).
std::vector<char32_t> codePoints(const std::string& s) {
    std::vector<char32_t> out;
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        // The lead byte picks the length: 0xxxxxxx is 1, 110xxxxx 2, 1110xxxx 3, 11110xxx 4; a
        // continuation or other byte takes 1 and is kept as its raw value.
        int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
        // A sequence cut short by the end of the string is taken one byte at a time instead.
        if (i + static_cast<std::size_t>(n) > s.size()) n = 1;
        char32_t cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
        // Each following byte adds its low six bits, unchecked: "Ж" (D0 96) gives 0x10 << 6 | 0x16
        // = 0x416.
        for (int k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]) & 0x3F);
        out.push_back(cp);
        i += static_cast<std::size_t>(n);
    }
    return out;
}

// Advance of a character in capital heights: the widths of DejaVu Sans (the widest of the
// common sans-serif fonts) rounded up, so that Arial, Liberation Sans or the CAD program's
// own substitute stay inside.
double advance(char32_t c) {
    // Characters fall through from the narrow classes to the wide ones; anything not listed, such
    // as most lower-case letters, takes 0.92. Example: "ТП 5" is 1.12 + 1.12 + 0.48 + 0.92 = 3.64
    // capital heights.
    static const std::u32string wide = U"ЖМШЩЫЮДФmwMW%№@жмшщыюфд";
    if (c == U' ' || c == U'.' || c == U',' || c == U':' || c == U';' || c == U'!' || c == U'|' || c == U'\'')
        return 0.48;
    if (c == U'(' || c == U')' || c == U'[' || c == U']' || c == U'i' || c == U'l' || c == U'j' || c == U'I')
        return 0.56;
    if (c == U'-' || c == U'/' || c == U'r' || c == U't' || c == U'f') return 0.62;
    if (c >= U'0' && c <= U'9') return 0.92;
    if (wide.find(c) != std::u32string::npos) return 1.40;
    // Ё lies outside the code-point range А..Я, so it is listed on its own.
    const bool upper = (c >= U'A' && c <= U'Z') || (c >= U'А' && c <= U'Я') || c == U'Ё' || c == U'Δ';
    return upper ? 1.12 : 0.92;
}

// The cross-section of a wire's name ("СИП70" -> 70); 0 when it names none.
int crossSection(const std::string& wire) {
    // Trailing spaces are skipped, then the run of digits just before them is read: "АС 35 " gives
    // 35, while "35А" ends in a letter and gives 0.
    std::size_t end = wire.size();
    while (end > 0 && wire[end - 1] == ' ') --end;
    std::size_t at = end;
    while (at > 0 && wire[at - 1] >= '0' && wire[at - 1] <= '9') --at;
    return at < end ? std::atoi(wire.substr(at, end - at).c_str()) : 0;
}

// Only the space character is stripped, not tabs; an all-space text becomes empty.
std::string trimmed(const std::string& s) {
    std::size_t a = 0, b = s.size();
    while (a < b && s[a] == ' ') ++a;
    while (b > a && s[b - 1] == ' ') --b;
    return s.substr(a, b - a);
}

// ---- the symbols --------------------------------------------------------------------------

void line(TDwgShapes& s, TDwgLayer layer, double x1, double y1, double x2, double y2, double weight = kDwgThin) {
    // These helpers only append to the shape lists, in the coordinates of whatever frame the
    // shapes end up in; weight defaults to thin.
    s.Lines.push_back({layer, {x1, y1}, {x2, y2}, weight});
}
void text(TDwgShapes& s, TDwgLayer layer, double x, double y, double height, std::string t,
          TDwgAlign align = TDwgAlign::Left) {
    s.Texts.push_back({layer, {x, y}, height, std::move(t), align});
}
// Four separate lines, anticlockwise from the bottom left corner (l, b), not one closed polyline.
void rect(TDwgShapes& s, TDwgLayer layer, double l, double b, double r, double t, double weight = kDwgThin) {
    line(s, layer, l, b, r, b, weight);
    line(s, layer, r, b, r, t, weight);
    line(s, layer, r, t, l, t, weight);
    line(s, layer, l, t, l, b, weight);
}
// A filled quadrilateral; the symbols draw triangles with it by repeating the tip as the fourth
// corner.
void fill(TDwgShapes& s, TDwgLayer layer, TDwgPoint a, TDwgPoint b, TDwgPoint c, TDwgPoint d) {
    s.Fills.push_back({layer, {a, b, c, d}});
}

// Winding glyphs (ГОСТ 2.723) inside a transformer circle centred at (0, cy).
void star(TDwgShapes& s, double cy, bool neutral) {
    // Three arms of length r from the centre at 90°, 210° and 330°: 0.866 and 0.5 are cos 30° and
    // sin 30°.
    constexpr double r = 2.2;
    line(s, TDwgLayer::Devices, 0, cy, 0, cy + r);
    line(s, TDwgLayer::Devices, 0, cy, -r * 0.866, cy - r * 0.5);
    line(s, TDwgLayer::Devices, 0, cy, r * 0.866, cy - r * 0.5);
    if (neutral) line(s, TDwgLayer::Devices, 0, cy, 0, cy - r);  // the neutral led out
}
// An equilateral triangle inscribed in a circle of radius 2.4 around the centre, apex up.
void delta(TDwgShapes& s, double cy) {
    constexpr double r = 2.4;
    const TDwgPoint a{0, cy + r}, b{-r * 0.866, cy - r * 0.5}, c{r * 0.866, cy - r * 0.5};
    line(s, TDwgLayer::Devices, a.X, a.Y, b.X, b.Y);
    line(s, TDwgLayer::Devices, b.X, b.Y, c.X, c.Y);
    line(s, TDwgLayer::Devices, c.X, c.Y, a.X, a.Y);
}
void zigzag(TDwgShapes& s, double cy) {
    constexpr double r = 2.0;
    // Each arm runs 0.6 · r = 1.2 mm out at its angle, then bends one radian anticlockwise for
    // another 1.2 mm.
    for (const double angle : {90.0, 210.0, 330.0}) {
        const double a = angle * M_PI / 180, ca = std::cos(a), sa = std::sin(a);
        const double bx = ca * r * 0.6, by = cy + sa * r * 0.6;
        line(s, TDwgLayer::Devices, 0, cy, bx, by);
        // the bent end of each arm
        const double b2 = a + 1.0;
        line(s, TDwgLayer::Devices, bx, by, bx + std::cos(b2) * r * 0.6, by + std::sin(b2) * r * 0.6);
    }
    // The neutral lead, straight down like the star's.
    line(s, TDwgLayer::Devices, 0, cy, 0, cy - r);
}

// Every block is drawn at unit scale with its base point at the origin; buildDiagram refers to
// them only by these names, so a renamed block must be renamed at its inserts too.
std::vector<TDwgBlock> symbols() {
    std::vector<TDwgBlock> blocks;
    constexpr auto dev = TDwgLayer::Devices;
    {  // circuit breaker (ГОСТ 2.755): a switch with the breaker's cross at the fixed contact
        TDwgBlock b{"BREAKER", {}};
        // The wire enters along y = 0 to x = 2, the blade rises to (7.2, 2.6), the two thin
        // diagonals cross at x = 7, and the exit ends at 8 = kDeviceLength.
        line(b.Shapes, dev, 0, 0, 2, 0, kDwgThick);
        line(b.Shapes, dev, 2, 0, 7.2, 2.6, kDwgThick);
        line(b.Shapes, dev, 6.2, -0.8, 7.8, 0.8);
        line(b.Shapes, dev, 6.2, 0.8, 7.8, -0.8);
        line(b.Shapes, dev, 7, 0, 8, 0, kDwgThick);
        blocks.push_back(std::move(b));
    }
    {  // fuse (ГОСТ 2.727): a rectangle with the wire through it
        TDwgBlock b{"FUSE", {}};
        // A 7 × 2.6 mm body centred on a wire that runs the full 8 mm.
        rect(b.Shapes, dev, 0.5, -1.3, 7.5, 1.3);
        line(b.Shapes, dev, 0, 0, 8, 0, kDwgThick);
        blocks.push_back(std::move(b));
    }
    {  // a node of the network
        TDwgBlock b{"NODE", {}};
        // A filled dot, where NODE_ADDED is a larger open circle with a slash.
        b.Shapes.Circles.push_back({TDwgLayer::Network, {0, 0}, 0.8, true, kDwgThin});
        blocks.push_back(std::move(b));
    }
    {  // a node the calculation added where it split a section for protection
        TDwgBlock b{"NODE_ADDED", {}};
        b.Shapes.Circles.push_back({TDwgLayer::Network, {0, 0}, 1.1, false, kDwgThin});
        line(b.Shapes, TDwgLayer::Network, -0.6, -0.6, 0.6, 0.6);
        blocks.push_back(std::move(b));
    }
    {  // consumers fed from the node: an arrow away from it
        TDwgBlock b{"CONSUMER", {}};
        line(b.Shapes, dev, 0, 0, 0, 4.4);
        // A 4.4 mm stem up from the node with an arrowhead from y = 4.2 to 6.4.
        fill(b.Shapes, dev, {-1, 4.2}, {1, 4.2}, {0, 6.4}, {0, 6.4});
        blocks.push_back(std::move(b));
    }
    {  // electric motor (ГОСТ 2.722): a circle with "М"
        TDwgBlock b{"MOTOR", {}};
        line(b.Shapes, dev, 0, 0, 0, 2);
        // The circle sits on a 2 mm stem and reaches y = 7; the letter is centred on x = 0.
        b.Shapes.Circles.push_back({dev, {0, 4.5}, 2.5, false, kDwgThin});
        text(b.Shapes, dev, 0, 3.5, 2.0, "М", TDwgAlign::Centre);
        blocks.push_back(std::move(b));
    }
    {  // the neutral wire raised for protection from here on
        TDwgBlock b{"NEUTRAL_RAISED", {}};
        // A 1.8 mm wide triangle pointing up, which buildDiagram sets 1 mm right of where the
        // extra label would start.
        fill(b.Shapes, dev, {-0.9, 0}, {0.9, 0}, {0, 2.2}, {0, 2.2});
        blocks.push_back(std::move(b));
    }
    // Two-winding transformers (ГОСТ 2.723), base point at the low-voltage terminal: the
    // high-voltage winding above, the low-voltage one below.
    for (const auto& [name, hv, lv] : {std::tuple{"TRANSFORMER_YY", 'Y', 'Y'}, std::tuple{"TRANSFORMER_DY", 'D', 'Y'},
                                       std::tuple{"TRANSFORMER_YZ", 'Y', 'Z'}}) {
        TDwgBlock b{name, {}};
        line(b.Shapes, dev, 0, 0, 0, 1);
        // Circles of radius 5 centred 7 mm apart overlap by 3 mm: the low-voltage one spans y = 1
        // to 11, the high-voltage one 8 to 18.
        b.Shapes.Circles.push_back({dev, {0, 6}, 5, false, kDwgThick});
        b.Shapes.Circles.push_back({dev, {0, 13}, 5, false, kDwgThick});
        // The upper lead ends at y = 21, where buildDiagram's high-voltage feed line starts.
        line(b.Shapes, dev, 0, 18, 0, 21);
        // Any code other than 'D' gets a star, and any other than 'Z' a star with its neutral led
        // out.
        if (hv == 'D') delta(b.Shapes, 14.2);
        else star(b.Shapes, 14.2, false);
        if (lv == 'Z') zigzag(b.Shapes, 5.0);
        else star(b.Shapes, 5.0, true);
        blocks.push_back(std::move(b));
    }
    return blocks;
}

// ---- the diagram --------------------------------------------------------------------------

struct Diagram {
    TDwgShapes Shapes;
    // Block references by name; BuildNetworkDrawing moves and scales them apart from the shapes.
    std::vector<TDwgInsert> Inserts;
    double Width = 0, Height = 0;  // the shapes lie in [0, Width] x [-Height, 0]
};

// Inserts at scale 1; BuildNetworkDrawing later gives each the diagram's scale.
void insert(Diagram& d, const char* block, TDwgLayer layer, double x, double y) {
    d.Inserts.push_back({block, layer, {x, y}, 1});
}

// Children are listed in section order; a section whose Parent is negative or not a valid index is
// nobody's child.
std::vector<std::vector<int>> childrenOf(const TResults& r) {
    std::vector<std::vector<int>> kids(r.Sections.size());
    for (std::size_t k = 0; k < r.Sections.size(); ++k) {
        const int p = r.Sections[k].Parent;
        if (p >= 0 && static_cast<std::size_t>(p) < r.Sections.size()) kids[static_cast<std::size_t>(p)].push_back(static_cast<int>(k));
    }
    return kids;
}

// Consumers of their own at the section's end node: its load is more than its branches carry.
bool ownLoad(const TResults& r, const std::vector<std::vector<int>>& kids, std::size_t k) {
    // The larger of day and evening load is compared with the sum of the children's larger loads;
    // more than 0.05 left means consumers hang on this node. Example: 12 against 7.5 + 4.5 leaves
    // 0, so no consumer arrow.
    const TResultSection& s = r.Sections[k];
    double own = std::max(value(s.DayLoad), value(s.EveningLoad));
    for (const int c : kids[k]) {
        const TResultSection& cs = r.Sections[static_cast<std::size_t>(c)];
        own -= std::max(value(cs.DayLoad), value(cs.EveningLoad));
    }
    return own > 0.05;
}

// Main goes just above the wire and Extra above it, Device and Node below; the flags choose the
// symbols at the end node and beside the neutral label.
struct SectionLabels {
    std::string Main, Extra, Device, Node;
    bool Raised = false, Motor = false, Consumers = false;
};

SectionLabels labelsOf(const TResults& r, const TResultLimits& limits, const std::vector<std::vector<int>>& kids,
                       std::size_t k) {
    const TResultSection& s = r.Sections[k];
    SectionLabels l;
    l.Main = std::to_string(s.Length) + " м";
    const std::string phase = trimmed(s.PhaseWire), neutral = trimmed(s.NeutralWire), lamp = trimmed(s.LampWire);
    // A new phase wire gives e.g. "120 м 3ф АС50"; without one the existing wire is shown marked
    // "сущ.", with its phase count only when positive.
    if (!phase.empty()) {
        l.Main += " " + std::to_string(s.PhaseCount) + "ф " + phase;
    } else if (!trimmed(s.ExPhaseWire).empty()) {
        l.Main += " сущ.";
        if (s.ExPhaseCount > 0) l.Main += " " + std::to_string(s.ExPhaseCount) + "ф";
        l.Main += " " + trimmed(s.ExPhaseWire);
    }
    // A neutral larger than the one feeding it: raised for protection.
    if (s.Parent >= 0 && !neutral.empty()) {
        // Compares the numbers ending the two wire names; when either has none, the neutral is not
        // marked raised.
        const int up = crossSection(trimmed(r.Sections[static_cast<std::size_t>(s.Parent)].NeutralWire));
        l.Raised = up > 0 && crossSection(neutral) > up;
    }
    std::vector<std::string> extra;
    // The neutral is listed when it differs from the phase wire or is raised, the lamp wire when
    // it differs, joined as e.g. "N АС50, НО АС16".
    if (!neutral.empty() && (neutral != phase || l.Raised)) extra.push_back("N " + neutral);
    if (!lamp.empty() && lamp != phase) extra.push_back("НО " + lamp);
    for (std::size_t i = 0; i < extra.size(); ++i) l.Extra += (i ? ", " : "") + extra[i];
    // The device is tested untrimmed but shown trimmed; its current gets one decimal only when
    // DeviceCurrentFractional is set.
    if (!s.Device.empty()) {
        l.Device = trimmed(s.Device);
        if (IsValue(s.DeviceCurrent)) l.Device += " " + fmt(*s.DeviceCurrent, s.DeviceCurrentFractional ? 1 : 0) + " А";
    }
    l.Node = UserNodeText(s.UserEnd, s.AddedEnd);
    // A motor at the end node takes precedence over consumers, so at most one of the two symbols
    // is drawn there.
    l.Motor = limits.MotorMinimum.count(s.EndNode) > 0 || IsValue(s.MotorStartU);
    l.Consumers = !l.Motor && ownLoad(r, kids, k);
    return l;
}

// Uses the line's number from LineNumbs when there is one, else its index plus one.
std::string lineTitle(const TResults& r, int line) {
    const int numb = line < static_cast<int>(r.LineNumbs.size()) ? r.LineNumbs[static_cast<std::size_t>(line)] : line + 1;
    return "Линия " + std::to_string(numb);
}

Diagram buildDiagram(const TResults& r, const TResultLimits& limits, const TDrawingTitle& title) {
    Diagram d;
    const std::size_t n = r.Sections.size();
    const auto kids = childrenOf(r);
    std::vector<SectionLabels> labels(n);
    std::vector<int> depth(n, 0);
    int maxDepth = 0;
    for (std::size_t k = 0; k < n; ++k) {  // depth-first order: a parent comes before its children
        labels[k] = labelsOf(r, limits, kids, k);
        const int p = r.Sections[k].Parent;
        // Depth is the parent's depth plus one; a section whose parent index is not below its own
        // gets depth 0, like a head.
        depth[k] = p >= 0 && static_cast<std::size_t>(p) < k ? depth[static_cast<std::size_t>(p)] + 1 : 0;
        maxDepth = std::max(maxDepth, depth[k]);
    }
    // Column widths: every section of a column keeps its labels within its own span.
    std::vector<double> column(static_cast<std::size_t>(maxDepth) + 1, kMinColumn);
    // Each column's width is the most any of its sections needs, both above the wire (padding, the
    // wider of the main and extra labels, room for the end symbol) and below it (device and node
    // labels).
    for (std::size_t k = 0; k < n; ++k) {
        const SectionLabels& l = labels[k];
        const bool head = r.Sections[k].Parent < 0;
        // pad is where the main label starts after the start node: past the device symbol (2 + 8 +
        // 1.5 = 11.5 mm), 2 mm after the busbar for a head, or clear of a symbol at the parent's
        // node.
        const double pad = !l.Device.empty() ? kDeviceAt + kDeviceLength + 1.5 : head ? 2.0 : kSymbolClear;
        const double end = l.Motor || l.Consumers ? kSymbolClear : 1.5;
        const double above = pad + std::max(DwgTextWidth(l.Main, kLabel),
                                            l.Extra.empty() ? 0.0 : DwgTextWidth(l.Extra, kLabel) + (l.Raised ? 2.5 : 0)) + end;
        const double below = 1.5 + (l.Device.empty() ? 0 : DwgTextWidth(l.Device, kLabel) + 2.5) + DwgTextWidth(l.Node, kLabel) + 1;
        // w is a reference, so the maximum is written back into the column.
        double& w = column[static_cast<std::size_t>(depth[k])];
        w = std::max({w, above, below});
    }
    std::vector<double> columnEnd(column.size());
    constexpr double kBusX = 8;
    // columnEnd is each column's right edge, where the nodes of that depth stand; column 0 starts
    // at the busbar, x = 8. Widths 18 and 25 give ends 26 and 51.
    for (std::size_t c = 0; c < column.size(); ++c) columnEnd[c] = (c ? columnEnd[c - 1] : kBusX) + column[c];

    // The substation at the top: high-voltage feed, transformer, busbar.
    constexpr double kBusTop = -40;
    // A connection group starting with "Д" gets delta-star, one containing 'Z' star-zigzag, and
    // any other, the empty one included, star-star.
    const char* block = title.Winding.starts_with("Д") ? "TRANSFORMER_DY"
                        : title.Winding.find('Z') != std::string::npos ? "TRANSFORMER_YZ"
                                                                       : "TRANSFORMER_YY";
    // The transformer's low-voltage base point stands 4 mm above the bus top at y = -40; the two
    // lines join it to the busbar and carry the feed from its top at -15 up to -4.
    insert(d, block, TDwgLayer::Devices, kBusX, kBusTop + 4);
    line(d.Shapes, TDwgLayer::Network, kBusX, kBusTop, kBusX, kBusTop + 4);
    line(d.Shapes, TDwgLayer::Network, kBusX, kBusTop + 25, kBusX, -4);
    text(d.Shapes, TDwgLayer::Labels, kBusX + 2, -6 - kLabel, kLabel, "6-10 кВ");
    {
        const TResultSubstation& sub = r.Substation;
        // The substation's text stack starts at the transformer's top: baseline -17 - 3.5 = -20.5,
        // then steps down a label height plus a gap; a skipped winding or standard line still
        // leaves its step.
        double y = kBusTop + 23 - kTitle;
        text(d.Shapes, TDwgLayer::Labels, kBusX + 8, y, kTitle, "ТП " + std::to_string(sub.Number));
        y -= kLabel + 2.5;
        text(d.Shapes, TDwgLayer::Labels, kBusX + 8, y, kLabel,
             "Т " + std::to_string(sub.Transformers) + "×" + std::to_string(sub.PowerKva) + " кВА");
        y -= kLabel + 2;
        if (!title.Winding.empty()) text(d.Shapes, TDwgLayer::Labels, kBusX + 8, y, kLabel, title.Winding);
        y -= kLabel + 2;
        if (!sub.Standard.empty()) text(d.Shapes, TDwgLayer::Labels, kBusX + 8, y, kLabel, "ГОСТ " + trimmed(sub.Standard));
    }

    // Rows: every branch end has a row of its own; a section lies on the row of its first child.
    std::vector<double> y(n, 0);
    // Rows start 2 mm under the bus top and move down kRowPitch for each leaf.
    double cursor = kBusTop - 2;
    // A leaf takes the current row and moves the cursor down; a section with children places them
    // first and then shares its first child's row, so a chain of single children stays straight. A
    // head with two leaves gets rows y and y - 14 and lies on y.
    std::function<void(std::size_t)> place = [&](std::size_t k) {
        if (kids[k].empty()) {
            y[k] = cursor;
            cursor -= kRowPitch;
            return;
        }
        for (const int c : kids[k]) place(static_cast<std::size_t>(c));
        y[k] = y[static_cast<std::size_t>(kids[k].front())];
    };
    double lastRow = kBusTop;
    // Lines go in index order; one with no head section is skipped and leaves no title or gap.
    for (int lineIndex = 0; lineIndex < r.LineCount; ++lineIndex) {
        bool any = false;
        // The title's baseline is taken from the cursor before any row of this line is placed.
        const double titleBase = cursor - 1.5 - kTitle;
        for (std::size_t k = 0; k < n; ++k) {
            if (r.Sections[k].LineIndex != lineIndex || r.Sections[k].Parent >= 0) continue;
            if (!any) cursor = titleBase - 1.5 - 8.5;  // below the line's title
            any = true;
            place(k);
        }
        if (!any) continue;
        text(d.Shapes, TDwgLayer::Labels, kBusX + 3, titleBase, kTitle, lineTitle(r, lineIndex));
        // place left the cursor one pitch below the last leaf, so adding kRowPitch back gives that
        // leaf's row.
        lastRow = cursor + kRowPitch;
        cursor = lastRow - 5 - 3;  // below the last row, a gap before the next line
    }
    // The busbar, from the transformer to the last line.
    const double busBottom = lastRow - 3;
    // A 1.6 mm wide filled strip from the bus top down to its end.
    fill(d.Shapes, TDwgLayer::Network, {kBusX - 0.8, busBottom}, {kBusX + 0.8, busBottom}, {kBusX + 0.8, kBusTop},
         {kBusX - 0.8, kBusTop});

    // Each section runs from x0, the busbar or its parent's node column, to its own node column
    // x1, on its own row.
    for (std::size_t k = 0; k < n; ++k) {
        const TResultSection& s = r.Sections[k];
        const SectionLabels& l = labels[k];
        const bool head = s.Parent < 0;
        const std::size_t p = head ? 0 : static_cast<std::size_t>(s.Parent);
        const double x0 = head ? kBusX : columnEnd[static_cast<std::size_t>(depth[p])];
        const double x1 = columnEnd[static_cast<std::size_t>(depth[k])];
        const double yk = y[k];
        // Three-phase wires and existing ones (no new phase wire) are thick; fewer new phases use
        // 0.35.
        const double weight = s.PhaseCount >= 3 || s.PhaseWire.empty() ? kDwgThick : 0.35;
        // A child on another row than its parent gets a riser down the parent's node column.
        if (!head && y[p] != yk) line(d.Shapes, TDwgLayer::Network, x0, y[p], x0, yk, kDwgThick);
        double wireFrom = x0;
        // With a device the wire stops 2 mm out, the 8 mm symbol follows, and the wire resumes
        // after it; the device label sits below.
        if (!l.Device.empty()) {
            line(d.Shapes, TDwgLayer::Network, x0, yk, x0 + kDeviceAt, yk, weight);
            insert(d, IsFuseDevice(s.Device) ? "FUSE" : "BREAKER", TDwgLayer::Devices, x0 + kDeviceAt, yk);
            wireFrom = x0 + kDeviceAt + kDeviceLength;
            text(d.Shapes, TDwgLayer::Labels, x0 + 1.5, yk + kBelowBase, kLabel, l.Device);
        }
        line(d.Shapes, TDwgLayer::Network, wireFrom, yk, x1, yk, weight);
        // The same pad as in the column widths, so the label starts where its width was reserved.
        const double pad = !l.Device.empty() ? kDeviceAt + kDeviceLength + 1.5 : head ? 2.0 : kSymbolClear;
        text(d.Shapes, TDwgLayer::Labels, x0 + pad, yk + kAboveBase, kLabel, l.Main);
        if (!l.Extra.empty()) {
            double at = x0 + pad;
            // The raised-neutral triangle takes the 2.5 mm that the column sizing added to the
            // extra label.
            if (l.Raised) {
                insert(d, "NEUTRAL_RAISED", TDwgLayer::Devices, at + 1, yk + kExtraBase);
                at += 2.5;
            }
            text(d.Shapes, TDwgLayer::Labels, at, yk + kExtraBase, kLabel, l.Extra);
        }
        insert(d, s.AddedEnd ? "NODE_ADDED" : "NODE", TDwgLayer::Network, x1, yk);
        // The node number is right-aligned 1 mm left of the node, under the wire.
        text(d.Shapes, TDwgLayer::Labels, x1 - 1, yk + kBelowBase, kLabel, l.Node, TDwgAlign::Right);
        if (l.Motor) insert(d, "MOTOR", TDwgLayer::Devices, x1, yk);
        else if (l.Consumers) insert(d, "CONSUMER", TDwgLayer::Devices, x1, yk);
    }
    // Width covers the last column plus 4 mm; Height is positive, down to 4 mm under the busbar's
    // end.
    d.Width = columnEnd.back() + 4;
    d.Height = -(busBottom - 4);
    // The substation's labels are at most this wide.
    for (const TDwgText& t : d.Shapes.Texts) d.Width = std::max(d.Width, DwgTextBox(t).Right + 2);
    return d;
}

// ---- the table of lines -------------------------------------------------------------------

struct LineRow {
    // One table row as text; Wires holds one entry per printed line of the wire-use cell.
    std::string Line, Length, Device, Loss, Ik1;
    std::vector<std::string> Wires;
};

// One row per line index, in order, whether or not the line has sections, then a total row.
std::vector<LineRow> lineRows(const TResults& r) {
    std::vector<LineRow> rows;
    int totalLength = 0;
    for (int line = 0; line < r.LineCount; ++line) {
        LineRow row;
        row.Line = std::to_string(line < static_cast<int>(r.LineNumbs.size()) ? r.LineNumbs[static_cast<std::size_t>(line)] : line + 1);
        int length = 0;
        double loss = 0;
        bool overflow = false;
        std::optional<double> ik1;
        std::map<std::string, double> wires;  // metres of new conductor by wire
        std::vector<std::string> order;
        // Adds metres under the trimmed wire name and keeps first-seen order, since the map alone
        // would sort the names.
        auto use = [&](const std::string& wire, double metres) {
            const std::string w = trimmed(wire);
            if (w.empty()) return;
            if (!wires.count(w)) order.push_back(w);
            wires[w] += metres;
        };
        for (const TResultSection& s : r.Sections) {
            if (s.LineIndex != line) continue;
            length += s.Length;
            // The device comes from a head section; if a line has several heads, the last in
            // section order wins.
            if (s.Parent < 0 && !s.Device.empty()) {
                row.Device = trimmed(s.Device);
                if (IsValue(s.DeviceCurrent)) row.Device += " " + fmt(*s.DeviceCurrent, s.DeviceCurrentFractional ? 1 : 0) + " А";
            }
            // The largest day or evening loss over the line's sections; any overflowing loss turns
            // the cell to asterisks.
            loss = std::max({loss, value(s.DayLoss), value(s.EveningLoss)});
            overflow = overflow || IsOverflow(s.DayLoss) || IsOverflow(s.EveningLoss);
            // Keeps the smallest Ik1 among the sections that have one; with none the cell shows
            // "-".
            if (IsValue(s.Ik1) && (!ik1 || *s.Ik1 < *ik1)) ik1 = *s.Ik1;
            // Phase wire counts once per phase, neutral and lamp wires once: 3 phases over 120 m
            // give 360 m, printed as "АС50 - 0,360" km.
            use(s.PhaseWire, static_cast<double>(s.PhaseCount) * s.Length);
            use(s.NeutralWire, s.Length);
            use(s.LampWire, s.Length);
        }
        totalLength += length;
        row.Length = std::to_string(length);
        // A loss too large for the report's field is printed as the report prints it.
        row.Loss = overflow ? "********" : fmt(loss, 2);
        row.Ik1 = ik1 ? fmt(*ik1, 3) : "-";
        for (const std::string& w : order) row.Wires.push_back(w + " - " + fmt(wires[w] / 1000.0, 3));
        rows.push_back(std::move(row));
    }
    LineRow total;
    total.Line = "Всего";
    total.Length = std::to_string(totalLength);
    // The total row's wire use comes from WireUse, not from summing the line rows, and it has no
    // device, loss or current.
    for (const TWireUse& u : r.WireUse)
        if (IsValue(u.Km)) total.Wires.push_back(trimmed(u.Wire) + " - " + fmt(*u.Km, 3));
    rows.push_back(std::move(total));
    return rows;
}

constexpr double kTableColumns[] = {16, 20, 50, 45, 26, 28};  // 185 mm, the title block's width
constexpr double kTableHeader = 12;
constexpr double kTableLine = 4.5;

// One 4.5 mm line per wire, at least one, plus 2 mm: three wires give 15.5 mm.
double rowHeight(const LineRow& row) { return std::max<double>(1, static_cast<double>(row.Wires.size())) * kTableLine + 2; }

// Caption, header and every row, exactly as drawTable lays them out, so BuildNetworkDrawing can
// place the table by this height.
double tableHeight(const std::vector<LineRow>& rows) {
    double h = kTableHeader + 7;  // the caption above it
    for (const LineRow& row : rows) h += rowHeight(row);
    return h;
}

// A text that must fit a cell: smaller when it is too long, cut with "..." at the smallest size.
void fitted(TDwgShapes& s, double x, double y, double width, double height, std::string t, TDwgAlign align = TDwgAlign::Left,
            double kSmallest = 1.8) {
    // Too wide a text first shrinks in proportion, but not below kSmallest: 40 mm of text in a 20
    // mm cell at 2.5 gives 1.8 rather than 1.25.
    const double w = DwgTextWidth(t, height);
    if (w > width) height = std::max(kSmallest, height * width / w);
    // If it still overflows, four code points are dropped and "..." appended, until it fits or
    // nothing is left.
    while (DwgTextWidth(t, height) > width && !t.empty()) {
        auto cps = codePoints(t);
        // After the first pass the four dropped code points include the three dots, so each later
        // pass shortens the text itself by one.
        cps.resize(cps.size() > 4 ? cps.size() - 4 : 0);
        std::string cut;
        for (const char32_t c : cps) {
            // Code points are re-encoded as UTF-8 of one, two or three bytes.
            if (c < 0x80) cut += static_cast<char>(c);
            else if (c < 0x800) cut += {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
            else
                cut += {static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
                        static_cast<char>(0x80 | (c & 0x3F))};
        }
        t = cut + "...";
        // Once nothing is left the text is just "...", drawn even if it still overflows.
        if (cps.empty()) break;
    }
    // x is the cell's left edge; the anchor moves to its centre or right edge to match the
    // alignment.
    const double at = align == TDwgAlign::Centre ? x + width / 2 : align == TDwgAlign::Right ? x + width : x;
    text(s, TDwgLayer::Frame, at, y, height, t, align);
}

// The table with its top left corner at (left, top).
void drawTable(TDwgShapes& s, const std::vector<LineRow>& rows, double left, double top) {
    constexpr auto fr = TDwgLayer::Frame;
    // The caption's baseline is 2 mm plus a title height under top; the table proper starts 7 mm
    // lower.
    text(s, fr, left, top - 2 - kTitle, kTitle, "Линии 0,38 кВ");
    top -= 7;
    double width = 0;
    for (const double w : kTableColumns) width += w;
    const std::vector<std::vector<std::string>> head = {
        {"Линия"}, {"Длина,", "м"}, {"Расход провода,", "км"}, {"Аппарат в начале", "линии"}, {"ΔU макс,", "%"}, {"Iк1 мин,", "кА"}};
    double bottom = top - kTableHeader;
    for (const LineRow& row : rows) bottom -= rowHeight(row);
    // The thick outline spans the header and every row.
    rect(s, fr, left, bottom, left + width, top, kDwgThick);
    double x = left;
    for (std::size_t c = 0; c < head.size(); ++c) {
        const double w = kTableColumns[c];
        // Separators run the table's full height, before every column but the first.
        if (c) line(s, fr, x, bottom, x, top, kDwgThick);
        const double h = static_cast<double>(head[c].size());
        for (std::size_t i = 0; i < head[c].size(); ++i)
            fitted(s, x + 1, top - kTableHeader / 2 + (h / 2 - static_cast<double>(i)) * kTableLine - kLabel - 0.5, w - 2,
                   kLabel, head[c][i], TDwgAlign::Centre);
        x += w;
    }
    double y = top - kTableHeader;
    line(s, fr, left, y, left + width, y, kDwgThick);
    for (const LineRow& row : rows) {
        // The first baseline is 4 mm under the row's top line; further wire lines step down 4.5 mm
        // each.
        const double base = y - 1 - kLabel - 0.5;
        // The wire cell is drawn from Wires, so its entry here stays empty.
        const std::string cells[] = {row.Line, row.Length, "", row.Device, row.Loss, row.Ik1};
        x = left;
        for (std::size_t c = 0; c < 6; ++c) {
            const double w = kTableColumns[c];
            if (c == 2) {
                for (std::size_t i = 0; i < row.Wires.size(); ++i)
                    fitted(s, x + 1.5, base - static_cast<double>(i) * kTableLine, w - 3, kLabel, row.Wires[i]);
            } else if (!cells[c].empty()) {
                // Only the device column is left-aligned; the others are centred.
                fitted(s, x + 1.5, base, w - 3, kLabel, cells[c], c == 3 ? TDwgAlign::Left : TDwgAlign::Centre);
            }
            x += w;
        }
        y -= rowHeight(row);
        line(s, fr, left, y, left + width, y);
    }
}

// ---- the frame and the title block (form 3) -----------------------------------------------

void drawFrame(TDwgShapes& s, double width, double height, const TResults& r, const TDrawingTitle& title) {
    constexpr auto fr = TDwgLayer::Frame;
    rect(s, fr, 0, 0, width, height);  // the sheet's edge
    rect(s, fr, kFrameLeft, kFrameOther, width - kFrameOther, height - kFrameOther, kDwgThick);
    // The title block sits in the inner frame's lower right corner, 185 × 55 mm with its left edge
    // at width - 190.
    const double l = width - kFrameOther - kStampWidth, b = kFrameOther, rgt = width - kFrameOther, t = b + kStampHeight;
    rect(s, fr, l, b, rgt, t, kDwgThick);
    // The left part: 65 mm, eleven rows of 5 mm (changes, then the signatures).
    constexpr double cols[] = {10, 10, 10, 10, 15, 10};
    double x = l;
    for (int i = 0; i < 6; ++i) {
        x += cols[i];
        // The columns add up to 65 mm; the first four lines stop at the heading row's top, b + 30,
        // the fifth is thick and full height.
        if (i < 5) line(s, fr, x, i < 4 ? b + 30 : b, x, t, i < 4 ? kDwgThin : kDwgThick);
    }
    // The signature rows: role | name | signature | date.
    line(s, fr, l + 20, b, l + 20, b + 30, kDwgThick);
    line(s, fr, l + 40, b, l + 40, b + 30, kDwgThick);
    line(s, fr, l + 65, b, l + 65, t, kDwgThick);
    for (int row = 1; row < 11; ++row) line(s, fr, l, b + 5 * row, l + 65, b + 5 * row, row == 5 ? kDwgThick : kDwgThin);
    const char* head[] = {"Изм.", "Кол.уч", "Лист", "№ док.", "Подп.", "Дата"};
    x = l;
    for (int i = 0; i < 6; ++i) {
        fitted(s, x + 0.3, b + 30 - 4, cols[i] - 0.6, 2.0, head[i], TDwgAlign::Centre, 1.4);
        x += cols[i];
    }
    // Roles fill the signature rows from the top, with one blank row; the first row also gets a
    // fixed name in the name column.
    const char* roles[] = {"Разраб.", "Пров.", "", "Н.контр.", "Утв."};
    for (int i = 0; i < 5; ++i) fitted(s, l + 0.5, b + 25 - 5 * i - 4, 19, 2.0, roles[i]);
    fitted(s, l + 20.5, b + 25 - 4, 19, 2.0, "Quorvex04");
    // The date of the drawing in its column ("мм.гг").
    if (title.Date.size() == 10) fitted(s, l + 55.5, b + 25 - 4, 9, 2.0, title.Date.substr(3, 3) + title.Date.substr(8, 2));
    // The right part: 120 mm.
    const double rl = l + 65;
    // The right part is cut into a 15 mm designation row at the top, a 10 mm object row under it,
    // and a 15 mm row at the bottom.
    line(s, fr, rl, t - 15, rgt, t - 15, kDwgThick);
    line(s, fr, rl, t - 25, rgt, t - 25, kDwgThick);
    line(s, fr, rl, b + 15, rgt, b + 15, kDwgThick);
    // From rl + 70 the stage, sheet and sheets columns, 15, 15 and 20 mm wide, under a thin
    // heading line at t - 30.
    line(s, fr, rl + 70, b, rl + 70, t - 25, kDwgThick);
    line(s, fr, rl + 70, t - 30, rgt, t - 30, kDwgThin);
    line(s, fr, rl + 85, b + 15, rl + 85, t - 25, kDwgThick);
    line(s, fr, rl + 100, b + 15, rl + 100, t - 25, kDwgThick);
    // 1: the document's designation (the project); 2: the object; 3: the part; 4: the picture.
    fitted(s, rl + 2, t - 9.5, 116, kBig, title.Project + "-ЭС", TDwgAlign::Centre);
    // Falls back to the project name when there is no object name.
    std::string object = title.Object.empty() ? title.Project : title.Object;
    fitted(s, rl + 2, t - 21.5, 116, kTitle, object, TDwgAlign::Centre);
    fitted(s, rl + 2, b + 22.5, 66, kTitle, "Сеть 0,38 кВ от ТП " + std::to_string(r.Substation.Number), TDwgAlign::Centre);
    fitted(s, rl + 2, b + 9, 66, kTitle, "Однолинейная схема", TDwgAlign::Centre);
    fitted(s, rl + 2, b + 4, 66, kTitle, "сети 0,38 кВ", TDwgAlign::Centre);
    const char* stage[] = {"Стадия", "Лист", "Листов"};
    const double stageX[] = {rl + 70, rl + 85, rl + 100, rgt};
    for (int i = 0; i < 3; ++i) fitted(s, stageX[i] + 0.5, t - 29, stageX[i + 1] - stageX[i] - 1, 2.0, stage[i], TDwgAlign::Centre);
    // The stage is always "П"; sheet and sheet count come from the title.
    const std::string values[] = {"П", std::to_string(title.Sheet), std::to_string(title.Sheets)};
    for (int i = 0; i < 3; ++i)
        fitted(s, stageX[i] + 0.5, b + 20, stageX[i + 1] - stageX[i] - 1, kTitle, values[i], TDwgAlign::Centre);
    fitted(s, rl + 72, b + 9, 46, kLabel, "Quorvex04", TDwgAlign::Centre);
    fitted(s, rl + 72, b + 4, 46, kLabel, title.Date, TDwgAlign::Centre);
}

struct Format {
    const char* Name;
    double Width, Height;  // landscape
};
// Ordered by size, so the first that fits in BuildNetworkDrawing is the smallest.
constexpr Format kFormats[] = {{"A3", 420, 297},   {"A2", 594, 420},    {"A1", 841, 594},
                               {"A0", 1189, 841},  {"A0x2", 1682, 1189}, {"A0x3", 2523, 1189}};

// Maps each point to (dx + x · scale, dy + y · scale) and scales radii and text heights; line
// weights and layers stay as they are.
void add(TDwgShapes& to, const TDwgShapes& from, double dx, double dy, double scale) {
    auto at = [&](TDwgPoint p) { return TDwgPoint{dx + p.X * scale, dy + p.Y * scale}; };
    for (TDwgLine l : from.Lines) {
        l.A = at(l.A);
        l.B = at(l.B);
        to.Lines.push_back(l);
    }
    for (TDwgCircle c : from.Circles) {
        c.Centre = at(c.Centre);
        c.Radius *= scale;
        to.Circles.push_back(c);
    }
    for (TDwgFill f : from.Fills) {
        for (TDwgPoint& p : f.Corners) p = at(p);
        to.Fills.push_back(f);
    }
    for (TDwgText t : from.Texts) {
        t.At = at(t.At);
        t.Height *= scale;
        to.Texts.push_back(t);
    }
}

}  // namespace

// A layer value outside the listed cases gives "0".
const char* DwgLayerName(TDwgLayer layer) {
    switch (layer) {
        case TDwgLayer::Network: return "NETWORK";
        case TDwgLayer::Devices: return "DEVICES";
        case TDwgLayer::Labels: return "LABELS";
        case TDwgLayer::Dimensions: return "DIMENSIONS";
        case TDwgLayer::Frame: return "FRAME";
    }
    return "0";
}

// Linear search by exact name; the first match wins, nullptr when none does.
const TDwgBlock* TDrawing::FindBlock(const std::string& name) const {
    for (const TDwgBlock& b : Blocks)
        if (b.Name == name) return &b;
    return nullptr;
}

// Sum of advances times the height: "ТП 5" at 2.5 mm is 3.64 × 2.5 = 9.1 mm.
double DwgTextWidth(const std::string& utf8, double height) {
    double w = 0;
    for (const char32_t c : codePoints(utf8)) w += advance(c);
    return w * height;
}

// The box reaches 0.3 heights below the baseline for descenders and one height above it.
TDwgBox DwgTextBox(const TDwgText& t) {
    const double w = DwgTextWidth(t.Text, t.Height);
    const double left = t.Align == TDwgAlign::Left ? t.At.X : t.Align == TDwgAlign::Centre ? t.At.X - w / 2 : t.At.X - w;
    return {left, t.At.Y - 0.3 * t.Height, left + w, t.At.Y + t.Height};
}

// Matched by substring of the UTF-8 name, so any name containing one of the three parts is drawn
// as a fuse and every other as a breaker.
bool IsFuseDevice(const std::string& name) {
    // Fuses and switch-fuses of the directory: "ПН2", "ППН", "ПВР".
    return name.find("ПН") != std::string::npos || name.find("ПВР") != std::string::npos ||
           name.find("ПР2") != std::string::npos;
}

// Positions 0 to 2 map to groups; any other gives an empty text, which drops the winding line and
// draws a star-star transformer.
std::string ConnectionGroupText(int windingPosition) {
    switch (windingPosition) {
        case 0: return "Y/Yн-0";
        case 1: return "Д/Yн-11";
        case 2: return "Y/Zн-11";
        default: return {};
    }
}

// The project's name is decoded from code page 1251; with no project name the object name serves
// as the designation, and the date is today's as dd.MM.yyyy.
TDrawingTitle DrawingTitleOf(const TQuorv04_Project& project, const std::string& projectName) {
    TDrawingTitle t;
    t.Object = trimmed(decode(project.Name, CodePage::Cp1251));
    t.Project = projectName.empty() ? t.Object : projectName;
    t.Winding = ConnectionGroupText(project.WireSplice);
    t.Date = QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")).toStdString();
    return t;
}

// Results carry no winding, so Winding stays empty and the diagram shows a star-star transformer.
TDrawingTitle DrawingTitleOf(const TResults& results, const std::string& projectName) {
    TDrawingTitle t;
    t.Object = trimmed(results.ObjectName1);
    t.Project = projectName.empty() ? t.Object : projectName;
    t.Date = QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")).toStdString();
    return t;
}

TDrawing BuildNetworkDrawing(const TResults& r, const TResultLimits& limits, const TDrawingTitle& title) {
    TDrawing dwg;
    dwg.Title = "Однолинейная схема сети 0,38 кВ: " + (title.Object.empty() ? title.Project : title.Object);
    dwg.Blocks = symbols();
    const Diagram d = buildDiagram(r, limits, title);
    const std::vector<LineRow> rows = lineRows(r);
    const double tableH = tableHeight(rows);
    // The diagram beside the table and title block, or above them; the smallest sheet wins.
    const Format* format = nullptr;
    // For A3 the inner area is 420 - 20 - 5 - 16 = 379 by 297 - 10 - 16 = 271 mm, so beside needs
    // a diagram at most 379 - 8 - 185 = 186 mm wide and 271 mm high.
    for (const Format& f : kFormats) {
        const double innerW = f.Width - kFrameLeft - kFrameOther - 2 * kGap;
        const double innerH = f.Height - 2 * kFrameOther - 2 * kGap;
        const bool fitsBeside = d.Width + kGap + kStampWidth <= innerW && d.Height <= innerH &&
                                tableH + kStampHeight + kGap <= innerH + kGap;
        // Above stacks the diagram over the table and title block, both no wider than the inner
        // width.
        const bool fitsAbove = std::max(d.Width, kStampWidth) <= innerW && d.Height + kGap + tableH + kStampHeight <= innerH + kGap;
        if (fitsBeside || fitsAbove) {
            format = &f;
            break;
        }
    }
    double scale = 1;
    if (!format) {  // larger than the largest sheet: the diagram is shrunk to fit beside the table
        format = &kFormats[std::size(kFormats) - 1];
        // The beside layout with one more gap; the scale is the smaller of the two ratios, so the
        // diagram keeps its proportions.
        const double innerW = format->Width - kFrameLeft - kFrameOther - 3 * kGap - kStampWidth;
        const double innerH = format->Height - 2 * kFrameOther - 2 * kGap;
        scale = std::min(innerW / d.Width, innerH / d.Height);
    }
    dwg.Format = format->Name;
    dwg.Width = format->Width;
    dwg.Height = format->Height;
    dwg.DiagramScale = scale;
    // The diagram's origin goes to the inner frame's top left plus a gap; its negative y values
    // run down the sheet.
    const double left = kFrameLeft + kGap, top = dwg.Height - kFrameOther - kGap;
    add(dwg.Shapes, d.Shapes, left, top, scale);
    for (TDwgInsert i : d.Inserts) {
        i.At = {left + i.At.X * scale, top + i.At.Y * scale};
        // Inserts take the diagram's scale so the symbols shrink with the lines.
        i.Scale = scale;
        dwg.Inserts.push_back(i);
    }
    const double tableLeft = dwg.Width - kFrameOther - kStampWidth;
    // The table stands on the title block, in the sheet's lower right corner.
    drawTable(dwg.Shapes, rows, tableLeft, kFrameOther + kStampHeight + kGap + tableH);
    drawFrame(dwg.Shapes, dwg.Width, dwg.Height, r, title);
    return dwg;
}

}  // namespace q04::editor
