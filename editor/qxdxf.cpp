#include "editor/qxdxf.h"

#include <QFile>
#include <QTemporaryDir>

#include <dxflib/dl_dxf.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <vector>
#include <memory>

#include "common/codepage.h"

namespace q04::editor {
namespace {

constexpr const char* kStyle = "Q04";         // the one text style, on Arial
constexpr const char* kFont = "arial.ttf";    // at hand in every CAD program named in the README
constexpr const char* kFontFamily = "Arial";
constexpr int kByLayer = 256, kByBlock = 0, kBlack = 7;

int lineweight(double mm) { return static_cast<int>(std::lround(mm * 100)); }  // DXF keeps 1/100 mm

DL_Attributes attributes(const std::string& layer, double weight, bool inBlock) {
    // Inside a block everything is drawn on layer 0 in the block's colour: an insert shows on
    // the layer it is put on.
    return DL_Attributes(inBlock ? std::string("0") : layer, inBlock ? kByBlock : kByLayer, lineweight(weight),
                         inBlock ? "BYBLOCK" : "BYLAYER", 1.0);
}

class Writer {
public:
    Writer(DL_Dxf& dxf, DL_WriterA& dw) : dxf_(dxf), dw_(dw) {}

    void shapes(const TDwgShapes& s, bool inBlock) {
        for (const TDwgLine& l : s.Lines)
            dxf_.writeLine(dw_, DL_LineData(l.A.X, l.A.Y, 0, l.B.X, l.B.Y, 0),
                           attributes(DwgLayerName(l.Layer), l.Weight, inBlock));
        for (const TDwgCircle& c : s.Circles) {
            const DL_Attributes a = attributes(DwgLayerName(c.Layer), c.Weight, inBlock);
            if (c.Filled) {
                DL_HatchData data(1, true, 1.0, 0.0, "SOLID");
                dxf_.writeHatch1(dw_, data, a);
                DL_HatchLoopData loop(1);
                dxf_.writeHatchLoop1(dw_, loop);
                dxf_.writeHatchEdge(dw_, DL_HatchEdgeData(c.Centre.X, c.Centre.Y, c.Radius, 0.0, 2 * M_PI, true));
                dxf_.writeHatchLoop2(dw_, loop);
                dxf_.writeHatch2(dw_, data, a);
            }
            dxf_.writeCircle(dw_, DL_CircleData(c.Centre.X, c.Centre.Y, 0, c.Radius), a);
        }
        for (const TDwgFill& f : s.Fills) {
            // SOLID takes its corners crosswise: 1, 2, then 4, 3 of the outline.
            const TDwgPoint* p = f.Corners;
            dxf_.writeSolid(dw_, DL_SolidData(p[0].X, p[0].Y, 0, p[1].X, p[1].Y, 0, p[3].X, p[3].Y, 0, p[2].X, p[2].Y, 0),
                            attributes(DwgLayerName(f.Layer), kDwgThin, inBlock));
        }
        for (const TDwgText& t : s.Texts) {
            const int h = t.Align == TDwgAlign::Left ? 0 : t.Align == TDwgAlign::Centre ? 1 : 2;
            dxf_.writeText(dw_,
                           DL_TextData(t.At.X, t.At.Y, 0, t.At.X, t.At.Y, 0, t.Height, 1.0, 0, h, 0, DxfText(t.Text), kStyle, 0),
                           attributes(DwgLayerName(t.Layer), kDwgThin, inBlock));
        }
    }

    void write(const TDrawing& d) {
        dxf_.writeHeader(dw_);
        header(d);
        dw_.sectionEnd();

        dw_.sectionTables();
        dxf_.writeVPort(dw_);
        dw_.tableLinetypes(3);
        dxf_.writeLinetype(dw_, DL_LinetypeData("BYBLOCK", "", 0, 0, 0.0));
        dxf_.writeLinetype(dw_, DL_LinetypeData("BYLAYER", "", 0, 0, 0.0));
        dxf_.writeLinetype(dw_, DL_LinetypeData("CONTINUOUS", "Solid line", 0, 0, 0.0));
        dw_.tableEnd();
        dw_.tableLayers(kDwgLayerCount + 1);
        dxf_.writeLayer(dw_, DL_LayerData("0", 0), DL_Attributes("", kBlack, lineweight(kDwgThin), "CONTINUOUS", 1.0));
        for (int i = 0; i < kDwgLayerCount; ++i) {
            const auto layer = static_cast<TDwgLayer>(i);
            dxf_.writeLayer(dw_, DL_LayerData(DwgLayerName(layer), 0),
                            DL_Attributes("", kBlack, lineweight(kDwgThin), "CONTINUOUS", 1.0));
        }
        dw_.tableEnd();
        dw_.tableStyle(2);
        const unsigned long standard = style("Standard");
        style(kStyle);
        dw_.tableEnd();
        dxf_.writeView(dw_);
        dxf_.writeUcs(dw_);
        dw_.tableAppid(1);
        dxf_.writeAppid(dw_, "ACAD");
        dw_.tableEnd();
        dimStyle(standard);
        dxf_.writeBlockRecord(dw_);
        for (const TDwgBlock& b : d.Blocks) dxf_.writeBlockRecord(dw_, b.Name);
        dw_.tableEnd();
        dw_.sectionEnd();

        dw_.sectionBlocks();
        for (const char* space : {"*Model_Space", "*Paper_Space", "*Paper_Space0"}) {
            dxf_.writeBlock(dw_, DL_BlockData(space, 0, 0.0, 0.0, 0.0));
            dxf_.writeEndBlock(dw_, space);
        }
        for (const TDwgBlock& b : d.Blocks) {
            dxf_.writeBlock(dw_, DL_BlockData(b.Name, 0, 0.0, 0.0, 0.0));
            shapes(b.Shapes, true);
            dxf_.writeEndBlock(dw_, b.Name);
        }
        dw_.sectionEnd();

        dw_.sectionEntities();
        shapes(d.Shapes, false);
        for (const TDwgInsert& i : d.Inserts)
            dxf_.writeInsert(dw_, DL_InsertData(i.Block, i.At.X, i.At.Y, 0, i.Scale, i.Scale, i.Scale, 0, 1, 1, 0, 0),
                             DL_Attributes(DwgLayerName(i.Layer), kByLayer, -1, "BYLAYER", 1.0));
        dw_.sectionEnd();

        dxf_.writeObjects(dw_);
        dxf_.writeObjectsEnd(dw_);
        dw_.dxfEOF();
    }

private:
    // A text style on the TrueType font: its file in group 3 and, as AutoCAD keeps it, the
    // family in the ACAD extended data (dxflib's writeStyle leaves group 3 empty).
    // Returns the style's handle.
    unsigned long style(const char* name) {
        dw_.dxfString(0, "STYLE");
        const unsigned long handle = dw_.handle();
        dw_.dxfString(100, "AcDbSymbolTableRecord");
        dw_.dxfString(100, "AcDbTextStyleTableRecord");
        dw_.dxfString(2, name);
        dw_.dxfInt(70, 0);
        dw_.dxfReal(40, 0.0);
        dw_.dxfReal(41, 1.0);
        dw_.dxfReal(50, 0.0);
        dw_.dxfInt(71, 0);
        dw_.dxfReal(42, 2.5);
        dw_.dxfString(3, kFont);
        dw_.dxfString(4, "");
        dw_.dxfString(1001, "ACAD");
        dw_.dxfString(1000, kFontFamily);
        dw_.dxfInt(1071, 0);
        return handle;
    }

    // The dimension style table with its one style "Standard", whose texts are in the text
    // style `textStyle` (group 340, by handle). dxflib's writeDimStyle takes that handle from its
    // own writeStyle, which the styles above do not go through: it wrote a handle that named no
    // style, a different one in every run.
    void dimStyle(unsigned long textStyle) {
        dw_.dxfString(0, "TABLE");
        dw_.dxfString(2, "DIMSTYLE");
        dw_.dxfHex(5, 0xA);
        dw_.dxfString(100, "AcDbSymbolTable");
        dw_.dxfInt(70, 1);
        dw_.dxfString(100, "AcDbDimStyleTable");
        dw_.dxfInt(71, 0);
        dw_.dxfString(0, "DIMSTYLE");
        dw_.dxfHex(105, 0x27);  // among the fixed handles below those handed out (from 0x30)
        dw_.dxfString(100, "AcDbSymbolTableRecord");
        dw_.dxfString(100, "AcDbDimStyleTableRecord");
        dw_.dxfString(2, "Standard");
        dw_.dxfReal(41, 2.5);     // arrow size
        dw_.dxfReal(42, 0.625);   // extension line offset
        dw_.dxfReal(43, 3.75);    // baseline spacing
        dw_.dxfReal(44, 1.25);    // extension line extension
        dw_.dxfInt(70, 0);
        dw_.dxfInt(73, 0);        // texts inside the extension lines horizontal
        dw_.dxfInt(74, 0);        // texts outside them horizontal
        dw_.dxfInt(77, 1);        // text above the dimension line
        dw_.dxfInt(78, 8);        // no zero feet suppression
        dw_.dxfReal(140, 2.5);    // text height
        dw_.dxfReal(141, 2.5);    // centre mark size
        dw_.dxfReal(143, 0.03937007874016);  // alternate units: inches per millimetre
        dw_.dxfReal(147, 0.625);  // gap around the text
        dw_.dxfInt(171, 3);       // alternate units' decimal places
        dw_.dxfInt(172, 1);       // dimension line drawn between the extension lines
        dw_.dxfInt(271, 2);       // decimal places
        dw_.dxfInt(272, 2);       // decimal places of tolerances
        dw_.dxfInt(274, 3);       // decimal places of alternate tolerances
        dw_.dxfInt(278, 44);      // decimal separator ","
        dw_.dxfInt(283, 0);
        dw_.dxfInt(284, 8);
        dw_.dxfHex(340, static_cast<int>(textStyle));
        dw_.dxfString(0, "ENDTAB");
    }

    void header(const TDrawing& d) {
        dw_.dxfString(9, "$DWGCODEPAGE");
        dw_.dxfString(3, "ANSI_1251");
        dw_.dxfString(9, "$INSUNITS");
        dw_.dxfInt(70, 4);  // millimetres
        dw_.dxfString(9, "$MEASUREMENT");
        dw_.dxfInt(70, 1);  // metric
        dw_.dxfString(9, "$LUNITS");
        dw_.dxfInt(70, 2);
        dw_.dxfString(9, "$TEXTSTYLE");
        dw_.dxfString(7, kStyle);
        dw_.dxfString(9, "$LWDISPLAY");
        dw_.dxfInt(290, 1);
        for (const auto& [name, x, y] : {std::tuple{"$LIMMIN", 0.0, 0.0}, std::tuple{"$LIMMAX", d.Width, d.Height},
                                         std::tuple{"$EXTMIN", 0.0, 0.0}, std::tuple{"$EXTMAX", d.Width, d.Height}}) {
            dw_.dxfString(9, name);
            dw_.dxfReal(10, x);
            dw_.dxfReal(20, y);
            if (name[1] == 'E') dw_.dxfReal(30, 0.0);
        }
    }

    DL_Dxf& dxf_;
    DL_WriterA& dw_;
};

// dxflib writes the objects (dictionaries, layouts, styles of multilines) without their
// owners; a reader that checks the file's structure repairs that. Each object gets the owner
// its dictionary names (group 330 after its handle), the root dictionary the owner 0.
std::string withOwners(const std::string& dxf) {
    if (dxf.empty()) return dxf;
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < dxf.size();) {
        const std::size_t end = dxf.find('\n', at);
        lines.push_back(dxf.substr(at, end == std::string::npos ? std::string::npos : end - at));
        at = end == std::string::npos ? dxf.size() : end + 1;
    }
    auto code = [&](std::size_t i) { return std::atoi(lines[i].c_str()); };
    std::size_t begin = 0;
    while (begin + 1 < lines.size() && !(code(begin) == 2 && lines[begin + 1] == "OBJECTS")) begin += 2;
    if (begin + 1 >= lines.size()) return dxf;
    begin += 2;
    std::size_t end = begin;
    while (end + 1 < lines.size() && !(code(end) == 0 && lines[end + 1] == "ENDSEC")) end += 2;
    // Owners: the entries of every dictionary.
    std::map<std::string, std::string> owner;
    std::string current, type;
    std::string root;
    for (std::size_t i = begin; i + 1 < end; i += 2) {
        if (code(i) == 0) type = lines[i + 1], current.clear();
        else if (code(i) == 5 && current.empty()) current = lines[i + 1], root = root.empty() ? current : root;
        else if ((code(i) == 350 || code(i) == 360) && (type == "DICTIONARY" || type == "ACDBDICTIONARYWDFLT"))
            owner.emplace(lines[i + 1], current);
    }
    owner[root] = "0";
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        out += lines[i];
        if (i + 1 < lines.size() || dxf.back() == '\n') out += '\n';
        if (i >= begin + 2 && i + 1 < end && code(i) == 5 && code(i - 2) == 0) {
            const auto o = owner.find(lines[i + 1]);
            const bool owned = i + 3 < end && code(i + 2) == 330;
            if (o != owner.end() && !owned) {
                out += lines[i + 1] + "\n330\n" + o->second + "\n";
                ++i;
            }
        }
    }
    return out;
}

}  // namespace

std::string DxfText(const std::string& utf8) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + static_cast<std::size_t>(n) > utf8.size()) {  // not UTF-8: shown as "?"
            out += '?';
            ++i;
            continue;
        }
        char32_t cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
        for (int k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + static_cast<std::size_t>(k)]) & 0x3F);
        i += static_cast<std::size_t>(n);
        if (cp < 0x20 || cp == 0x7F) {
            out += ' ';  // a DXF value is one line
            continue;
        }
        if (cp == '%' && i < utf8.size() && utf8[i] == '%') {
            out += "%%%";  // the DXF's literal percent sign: "%%" never starts a control code
            continue;
        }
        const std::string_view one(utf8.data() + i - static_cast<std::size_t>(n), static_cast<std::size_t>(n));
        if (const std::optional<std::string> b = encode(one, CodePage::Cp1251); b && cp < 0x10000) {
            out += *b;
        } else {
            char buf[16];
            std::snprintf(buf, sizeof buf, "\\U+%04X", static_cast<unsigned>(cp > 0xFFFF ? 0xFFFD : cp));
            out += buf;
        }
    }
    return out;
}

std::optional<std::string> DxfBytes(const TDrawing& drawing, std::string* error) {
    QTemporaryDir dir;
    if (!dir.isValid()) {
        if (error) *error = "не удаётся создать временный каталог: " + dir.errorString().toStdString();
        return std::nullopt;
    }
    const std::string path = QFile::encodeName(dir.filePath(QStringLiteral("drawing.dxf"))).toStdString();
    {
        DL_Dxf dxf;
        std::unique_ptr<DL_WriterA> dw(dxf.out(path.c_str(), DL_Codes::AC1015));
        if (!dw) {
            if (error) *error = "dxflib не открыл " + path;
            return std::nullopt;
        }
        Writer(dxf, *dw).write(drawing);
        dw->close();
    }
    QFile file(QFile::decodeName(path.c_str()));
    if (!file.open(QIODevice::ReadOnly)) {
        if (error) *error = "не читается " + path + ": " + file.errorString().toStdString();
        return std::nullopt;
    }
    return withOwners(file.readAll().toStdString());
}

}  // namespace q04::editor
