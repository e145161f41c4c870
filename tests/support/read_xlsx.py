#!/usr/bin/python3
"""Reads a workbook with openpyxl and prints, as JSON, what the tests compare: the sheet name, the
frozen cell, the auto-filter, the page setup, the column widths and every cell with its value, type,
number format, boldness, fill colour and horizontal alignment."""
import datetime
import json
import sys

from openpyxl import load_workbook
from openpyxl.utils import get_column_letter

book = load_workbook(sys.argv[1])
sheet = book.worksheets[0]


def value_of(cell):
    if isinstance(cell.value, (datetime.datetime, datetime.date)):
        return cell.value.isoformat()
    return cell.value


rows = []
for row in sheet.iter_rows():
    rows.append([
        {
            "value": value_of(cell),
            "type": cell.data_type,
            "format": cell.number_format,
            "bold": bool(cell.font and cell.font.b),
            "fill": cell.fill.fgColor.rgb if cell.fill and cell.fill.fill_type == "solid" else None,
            "align": cell.alignment.horizontal if cell.alignment else None,
        }
        for cell in row
    ])

print(json.dumps({
    "sheets": book.sheetnames,
    "freeze": sheet.freeze_panes,
    "filter": sheet.auto_filter.ref,
    "orientation": sheet.page_setup.orientation,
    "fitToPage": bool(sheet.sheet_properties.pageSetUpPr and sheet.sheet_properties.pageSetUpPr.fitToPage),
    "fitToWidth": sheet.page_setup.fitToWidth,
    "fitToHeight": sheet.page_setup.fitToHeight,
    # A run of columns of one width is stored as one range: each column is listed.
    "widths": {
        get_column_letter(index): dim.width
        for dim in sheet.column_dimensions.values()
        for index in range(dim.min, dim.max + 1)
    },
    "heights": {str(index): dim.height for index, dim in sheet.row_dimensions.items() if dim.height},
    "rows": rows,
}, ensure_ascii=False))
