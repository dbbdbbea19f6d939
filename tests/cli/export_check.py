#!/usr/bin/python3
"""Checks the files of `Quorvex04 --calc ... --json J --xlsx X --pdf P` with readers of their own:
the workbook (openpyxl) holds the JSON model's values as numbers, the PDF has its pages."""
import json
import subprocess
import sys

import openpyxl

json_path, xlsx_path, pdf_path = sys.argv[1:4]
model = json.load(open(json_path, encoding="utf-8"))
book = openpyxl.load_workbook(xlsx_path)
failures = []


def check(cond, what):
    if not cond:
        failures.append(what)


for name in ("Сводка", "Расход проводов", "Провода и аппараты", "Результаты", "Диагностика"):
    check(name in book.sheetnames, "sheet " + name)
sheet = book["Результаты"]
header = [c.value for c in sheet[1]]
check(sheet.freeze_panes == "A2", "frozen header row")
check("Потеря день, %" in header and "Iк1, кА" in header, "units in the headers: %s" % header)
rows = list(sheet.iter_rows(min_row=2, values_only=True))
check(len(rows) == len(model["sections"]), "one row per section")
column = {title: i for i, title in enumerate(header)}
for row, s in zip(rows, model["sections"]):
    check(row[0] == s["line"] and row[1] == s["start"] and row[2] == s["end"], "keys of %s" % (row[:3],))
    for title, key in (("Нагрузка день, кВА", "dayLoadKva"), ("Потеря вечер, %", "eveningLossPercent"),
                       ("Iр, А", "ipA"), ("Iк1, кА", "ik1kA")):
        if s["loaded"]:
            value = row[column[title]]
            check(isinstance(value, (int, float)) and abs(value - s[key]) < 1e-9, "%s %s = %r" % (title, s[key], value))
# The report's decimals as number formats.
second = sheet.cell(row=2, column=column["Потеря день, %"] + 1)
check(second.number_format == "0.00", "loss format " + second.number_format)
summary = {r[0]: r[1] for r in book["Сводка"].iter_rows(min_row=2, values_only=True)}
check(summary.get("Мощность трансформатора") == model["substation"]["powerKva"], "transformer power")
check(abs(summary.get("Общая длина ВЛ") - model["totalKm"]) < 1e-9, "total length")

info = subprocess.run(["pdfinfo", pdf_path], capture_output=True, text=True, check=True).stdout
pages = int(next(l.split()[-1] for l in info.splitlines() if l.startswith("Pages:")))
lines = len(model["lines"])
# summary, 6 section tables, voltage and short-circuit plots (2 a page), the diagram
check(pages >= 1 + 5 + 2 * ((lines + 1) // 2) + 1, "pages: %d" % pages)
check("A4" in info, "A4: " + info)
text = subprocess.run(["pdftotext", pdf_path, "-"], capture_output=True, text=True, check=True).stdout
for phrase in ("Сводка", "Результаты", "потеря напряжения по длине", "токи короткого замыкания", "Схема сети"):
    check(phrase in text, "PDF text " + phrase)

if failures:
    print("\n".join(failures))
    sys.exit(1)
print("ok: %d sections, %d pages" % (len(rows), pages))
