"""Prints the cells of a workbook's first sheet, one JSON list per row up to
its last cell.

Run with /usr/bin/python3, whose modules include xlrd. A cell that is not a
text is printed as "#<type>:<value>"; an empty cell as "".
"""
import json
import sys

import xlrd

book = xlrd.open_workbook(sys.argv[1], ragged_rows=True)
sheet = book.sheet_by_index(0)
print(json.dumps({"sheets": book.nsheets, "rows": sheet.nrows, "columns": sheet.ncols}))
for r in range(sheet.nrows):
    row = []
    for cell in sheet.row(r):
        if cell.ctype == xlrd.XL_CELL_TEXT:
            row.append(cell.value)
        elif cell.ctype == xlrd.XL_CELL_EMPTY:
            row.append("")
        else:
            row.append("#%d:%r" % (cell.ctype, cell.value))
    print(json.dumps(row, ensure_ascii=False))
