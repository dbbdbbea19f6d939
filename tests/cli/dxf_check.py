#!/usr/bin/python3
"""Reads a drawing written by `Quorvex04 --calc P --dxf D --json J` back with ezdxf, a reader of
its own, and checks it against the results model of the same calculation:

- the file audits clean; AutoCAD 2000 or later, millimetres, code page ANSI_1251;
- the layers by meaning, one text style on a common font, the symbols as blocks;
- every section's label (length, phases, wire), every node's number and every device with its
  rating are there, one node symbol per section, one device symbol per device;
- the texts decode as Cyrillic; the title block carries the project's and the object's name;
- no two texts overlap (boxes measured by ezdxf with a real font through matplotlib).

Usage: dxf_check.py DRAWING.dxf RESULTS.json [--picture OUT.png [--detail OUT2.png]]
  --picture renders the drawing with ezdxf's drawing add-on and matplotlib; --detail renders its
  upper left part (the substation and the first lines) at full size.
"""
import collections
import json
import re
import sys

import logging

import ezdxf
from ezdxf.lldxf.encoding import decode_dxf_unicode
from ezdxf.tools import fonts

logging.getLogger("matplotlib.font_manager").setLevel(logging.ERROR)  # Arial is not on Linux

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


dxf_path, json_path = sys.argv[1:3]
picture = sys.argv[sys.argv.index("--picture") + 1] if "--picture" in sys.argv else None
detail = sys.argv[sys.argv.index("--detail") + 1] if "--detail" in sys.argv else None

doc = ezdxf.readfile(dxf_path)
auditor = doc.audit()
check(not auditor.has_errors, "audit errors: %s" % [e.message for e in auditor.errors])
check(len(auditor.fixes) == 0, "audit fixes: %s" % [f.message for f in auditor.fixes])
check(doc.dxfversion >= "AC1015", "DXF version %s" % doc.dxfversion)
check(doc.header.get("$INSUNITS") == 4, "$INSUNITS %s" % doc.header.get("$INSUNITS"))
check(doc.header.get("$DWGCODEPAGE") == "ANSI_1251", "$DWGCODEPAGE %s" % doc.header.get("$DWGCODEPAGE"))
for layer in ("NETWORK", "DEVICES", "LABELS", "DIMENSIONS", "FRAME"):
    check(layer in doc.layers, "layer " + layer)
style = doc.styles.get("Q04")
check(style is not None and style.dxf.font.lower() == "arial.ttf", "text style Q04 on arial.ttf")
dimstyle = doc.dimstyles.get("Standard")
check(dimstyle is not None and dimstyle.dxf.get("dimtxsty") == "Standard",
      "dimension style Standard on the text style Standard")
for block in ("BREAKER", "FUSE", "NODE", "NODE_ADDED", "CONSUMER", "MOTOR", "TRANSFORMER_YY"):
    check(block in doc.blocks, "block " + block)

model = json.load(open(json_path, encoding="utf-8"))
msp = doc.modelspace()
texts = [t for t in msp.query("TEXT")]
# Characters outside Windows-1251 are \U+XXXX escapes, which ezdxf decodes on request.
for t in texts:
    t.dxf.text = decode_dxf_unicode(t.dxf.text)
by_layer = collections.defaultdict(list)
for t in texts:
    by_layer[t.dxf.layer].append(t.dxf.text)
labels = collections.Counter(by_layer["LABELS"])
frame = by_layer["FRAME"]

# Texts decode as Cyrillic and nothing was read in a wrong code page.
check(any(re.search("[А-Яа-я]", s) for s in labels), "Cyrillic labels")
check(not any(re.search("[\u00c0-\u00d6\u00d8-\u00f6\u00f8-\u00ff\ufffd]", t.dxf.text) for t in texts), "texts decoded in a wrong code page")
raw = open(dxf_path, "rb").read()
check("Линия".encode("cp1251") in raw, "labels stored in Windows-1251")
check(b"\\U+0394" in raw and any("ΔU" in s for s in frame), "a letter outside Windows-1251 as \\U+ escape")


def fmt(value, decimals):
    return ("%.*f" % (decimals, value)).replace(".", ",")


sections = model["sections"]
expected = collections.Counter()
devices = 0
for s in sections:
    label = "%d м" % s["lengthM"]
    if s["phaseWire"].strip():
        label += " %dф %s" % (s["phases"], s["phaseWire"].strip())
    expected[label] += 1
    expected["%d (доб.)" % s["end"] if s.get("endAdded") else str(s["end"])] += 1
    if s["device"].strip():
        devices += 1
        current = s["deviceCurrentA"]
        decimals = 0 if current == int(current) else 1
        expected["%s %s А" % (s["device"].strip(), fmt(current, decimals))] += 1
missing = expected - labels
check(not missing, "labels missing: %s" % dict(list(missing.items())[:10]))
for line in {s["line"] for s in sections}:
    check(labels["Линия %d" % line] == 1, "title of line %d" % line)

inserts = collections.Counter(i.dxf.name for i in msp.query("INSERT"))
check(inserts["NODE"] + inserts["NODE_ADDED"] == len(sections), "node symbols %s for %d sections" % (inserts, len(sections)))
check(inserts["NODE_ADDED"] == sum(1 for s in sections if s.get("endAdded")), "added nodes")
check(inserts["BREAKER"] + inserts["FUSE"] == devices, "device symbols %s for %d devices" % (inserts, devices))
check(sum(inserts[n] for n in inserts if n.startswith("TRANSFORMER_")) == 1, "one transformer")

# The title block and the table of lines.
check(model["project"] + "-ЭС" in frame, "project %r in the title block" % model["project"])
object_name = model["objectName"][0]
check(any(object_name and object_name in s for s in frame), "object %r in the title block" % object_name)
check("Однолинейная схема" in frame and "Листов" in frame, "title block fields")
check(sum(1 for s in frame if re.fullmatch(r"\d+", s)) >= len({s["line"] for s in sections}), "rows of the table of lines")

# No two texts overlap: boxes from the measurements of a real font (the style's Arial, or the
# wider DejaVu Sans that matplotlib puts in its place).
boxes = []
for t in texts:
    height = t.dxf.height
    font = fonts.make_font(doc.styles.get(t.dxf.style).dxf.font, height, 1.0)
    size = collections.namedtuple("Size", "width cap_height total_height")(
        font.text_width(t.plain_text()), height, font.measurements.total_height)
    halign = t.dxf.get("halign", 0)
    point = t.dxf.align_point if halign else t.dxf.insert
    x, y = point.x, point.y
    left = x - (0 if halign == 0 else size.width / 2 if halign == 1 else size.width)
    descender = max(0.0, size.total_height - size.cap_height)
    boxes.append((left, y - descender, left + size.width, y + height, t.dxf.text, t.dxf.layer))
boxes.sort()
overlaps = []
for i, a in enumerate(boxes):
    for b in boxes[i + 1:]:
        if b[0] >= a[2]:
            break
        if b[1] < a[3] and a[1] < b[3]:
            overlaps.append((a[4], b[4], round(a[2] - b[0], 2)))
check(not overlaps, "%d overlapping texts, e.g. %s" % (len(overlaps), overlaps[:5]))

if picture:
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    from ezdxf.addons.drawing import RenderContext, Frontend
    from ezdxf.addons.drawing.matplotlib import MatplotlibBackend
    width, height = doc.header.get("$LIMMAX", (420, 297))[:2]
    fig = plt.figure(figsize=(width / 25.4 / 2, height / 25.4 / 2))
    ax = fig.add_axes([0, 0, 1, 1])
    ctx = RenderContext(doc)
    ctx.set_current_layout(msp)
    ctx.current_layout_properties.set_colors("#ffffff")  # white paper, black lines
    Frontend(ctx, MatplotlibBackend(ax)).draw_layout(msp, finalize=True, layout_properties=ctx.current_layout_properties)
    fig.set_size_inches(width / 25.4 / 2, height / 25.4 / 2)  # half size: the sheet at 75 dpi
    fig.savefig(picture, dpi=150, facecolor="white")
    if detail:
        part = (0.0, 0.40 * width, 0.58 * height, height)
        ax.set_xlim(part[0], part[1])
        ax.set_ylim(part[2], part[3])
        fig.set_size_inches((part[1] - part[0]) / 25.4, (part[3] - part[2]) / 25.4)
        fig.savefig(detail, dpi=100, facecolor="white")

print("%s: %d sections, %d texts, %d inserts, sheet %s; %s" % (
    dxf_path, len(sections), len(texts), sum(inserts.values()), doc.header.get("$LIMMAX"),
    "OK" if not failures else "FAILED"))
for f in failures:
    print("  " + f)
sys.exit(1 if failures else 0)
