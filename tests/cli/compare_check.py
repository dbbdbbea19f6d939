#!/usr/bin/python3
"""Checks the files of `Quorvex04 --compare A B --xlsx X --json J` with readers of their own: the
workbook (openpyxl) has a sheet per table, numbers as numbers and exactly the changed cells of
the JSON shaded; the JSON's summary is the one printed (the text file given last)."""
import json
import sys

import openpyxl

xlsx_path, json_path, printed_path = sys.argv[1:4]
model = json.load(open(json_path, encoding="utf-8"))
printed = open(printed_path, encoding="utf-8").read()
book = openpyxl.load_workbook(xlsx_path)
failures = []


def check(cond, what):
    if not cond:
        failures.append(what)


def shaded(cell):
    return cell.fill is not None and cell.fill.fill_type == "solid"


for name in ("Сводка", "ТП", "Итоги", "Участки", "Диагностика"):
    check(name in book.sheetnames, "sheet " + name)
check(model["summaryLine"] in printed, "printed summary: " + model["summaryLine"])

sheet = book["Участки"]
header = [c.value for c in sheet[1]]
column = {title: i for i, title in enumerate(header)}
rows = list(sheet.iter_rows(min_row=2))
check(len(rows) == len(model["sections"]), "one row per section: %d / %d" % (len(rows), len(model["sections"])))
fields = (("Длина", "м", "lengthM"), ("Фазный провод", None, "phaseWire"), ("ΔU max", "%", "lossMaxPercent"),
          ("Iк1", "кА", "ik1kA"), ("Аппарат", None, "device"))
for row, s in zip(rows, model["sections"]):
    check(row[0].value == s["line"], "line of %s" % s)
    check(isinstance(row[0].value, int), "line as a number: %r" % row[0].value)
    for cell, added in ((row[1], s.get("startAdded")), (row[2], s.get("endAdded"))):
        check(isinstance(cell.value, str if added else int), "node %r" % cell.value)
    for title, unit, key in fields:
        value = s["values"][key]
        for variant in ("a", "b"):
            name = "%s %s" % (title, "А" if variant == "a" else "Б") + (", " + unit if unit else "")
            cell = row[column[name]]
            expected = value[variant]
            if isinstance(expected, (int, float)):
                check(isinstance(cell.value, (int, float)) and abs(cell.value - expected) < 1e-9,
                      "%s = %r, JSON %r" % (name, cell.value, expected))
            else:
                check((cell.value or "") == (expected or ""), "%s = %r, JSON %r" % (name, cell.value, expected))
            check(shaded(cell) == value["changed"], "%s shaded %s, changed %s" % (name, shaded(cell), value["changed"]))

for name, key in (("ТП", "substation"), ("Итоги", "totals")):
    values = list(book[name].iter_rows(min_row=2))
    check(len(values) == len(model[key]), name + " rows")
    for row, item in zip(values, model[key]):
        check(row[0].value == item["item"], "%s: %r" % (name, row[0].value))
        for cell, v in ((row[2], item["a"]), (row[3], item["b"])):
            if isinstance(v, (int, float)):
                check(isinstance(cell.value, (int, float)) and abs(cell.value - v) < 1e-9, "%s %s: %r" % (name, item["item"], cell.value))
            check(shaded(cell) == item["changed"], "%s %s shaded" % (name, item["item"]))

summary = [r[0].value for r in book["Сводка"].iter_rows(min_row=2)]
check(all(item in summary for item in model["summary"]), "summary sheet: %s" % summary)

if failures:
    print("\n".join(failures))
    sys.exit(1)
print("compare files ok: %d sections, %d summary items" % (len(model["sections"]), len(model["summary"])))
