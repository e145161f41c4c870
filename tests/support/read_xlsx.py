#!/usr/bin/python3
"""Reads the first worksheet of an .xlsx file with openpyxl and prints, as JSON, what the tests
compare: sheet names, frozen cell, auto-filter, page setup, column widths, row heights and every
cell with its value and style."""
import datetime
import json
import sys

from openpyxl import load_workbook
from openpyxl.utils import get_column_letter


def color(value):
    return value.rgb if value is not None and value.type == "rgb" else None


def value_of(cell):
    if isinstance(cell.value, (datetime.datetime, datetime.date)):
        return cell.value.isoformat()
    return cell.value


def row_cell(cell):
    return {
        "value": value_of(cell),
        "type": cell.data_type,
        "format": cell.number_format,
        "bold": bool(cell.font and cell.font.b),
        "fill": cell.fill.fgColor.rgb if cell.fill and cell.fill.fill_type == "solid" else None,
        "align": cell.alignment.horizontal if cell.alignment else None,
    }


def styled_cell(cell):
    return {
        "value": cell.value,
        "numberFormat": cell.number_format,
        "bold": bool(cell.font.b),
        "font": {"name": cell.font.name, "size": cell.font.sz, "color": color(cell.font.color)},
        "alignment": {"vertical": cell.alignment.vertical, "horizontal": cell.alignment.horizontal},
        "fill": {"type": cell.fill.fill_type, "color": color(cell.fill.fgColor)},
        "borderBottom": {"style": cell.border.bottom.style, "color": color(cell.border.bottom.color)},
    }


def main(path):
    book = load_workbook(path)
    sheet = book.worksheets[0]
    page_setup_pr = sheet.sheet_properties.pageSetUpPr
    heights = {str(index): dim.height for index, dim in sheet.row_dimensions.items() if dim.height is not None}
    print(json.dumps({
        "sheets": book.sheetnames,
        "sheetNames": book.sheetnames,
        "freeze": sheet.freeze_panes,
        "filter": sheet.auto_filter.ref,
        "autoFilter": sheet.auto_filter.ref,
        "maxRow": sheet.max_row,
        "orientation": sheet.page_setup.orientation,
        "fitToPage": bool(page_setup_pr and page_setup_pr.fitToPage),
        "fitToWidth": sheet.page_setup.fitToWidth,
        "fitToHeight": sheet.page_setup.fitToHeight,
        # A run of columns of one width is stored as one range: "widths" lists each column,
        # "columnWidths" the ranges as stored.
        "widths": {
            get_column_letter(index): dim.width
            for dim in sheet.column_dimensions.values()
            for index in range(dim.min, dim.max + 1)
        },
        "columnWidths": {letter: dim.width for letter, dim in sheet.column_dimensions.items()},
        "heights": {key: value for key, value in heights.items() if value},
        "rowHeights": heights,
        "rows": [[row_cell(cell) for cell in row] for row in sheet.iter_rows()],
        "values": [[cell.value for cell in row] for row in sheet.iter_rows()],
        "cells": {
            cell.coordinate: styled_cell(cell)
            for row in sheet.iter_rows() for cell in row
            if cell.has_style or cell.value is not None
        },
    }, ensure_ascii=False, default=str))


if __name__ == "__main__":
    main(sys.argv[1])
