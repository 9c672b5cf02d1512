#!/usr/bin/python3
# Reads a workbook with openpyxl and prints what a reader sees of its first sheet as JSON: its
# title, the frozen cell, the column widths and every cell's value, type and number format.
# Exit 3 when openpyxl is missing (the test then skips).
import json
import sys

try:
    import openpyxl
except ImportError:
    sys.exit(3)

book = openpyxl.load_workbook(sys.argv[1])
sheet = book.worksheets[0]
cells = {}
for row in sheet.iter_rows():
    for cell in row:
        if cell.value is None:
            continue
        cells[cell.coordinate] = {"v": cell.value, "t": cell.data_type, "f": cell.number_format}
widths = {letter: d.width for letter, d in sheet.column_dimensions.items()}
print(json.dumps({"sheets": len(book.worksheets), "title": sheet.title, "freeze": sheet.freeze_panes,
                  "widths": widths, "cells": cells}))
