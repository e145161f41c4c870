#!/usr/bin/python3
"""Prints, as JSON, what a test checks of the first worksheet of an .xlsx file, read by openpyxl."""
import json
import sys

import openpyxl


def color(value):
    return value.rgb if value is not None and value.type == "rgb" else None


def cell_of(cell):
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
    book = openpyxl.load_workbook(path)
    sheet = book.worksheets[0]
    print(json.dumps({
        "sheetNames": book.sheetnames,
        "freeze": sheet.freeze_panes,
        "autoFilter": sheet.auto_filter.ref,
        "maxRow": sheet.max_row,
        "values": [[cell.value for cell in row] for row in sheet.iter_rows()],
        "cells": {cell.coordinate: cell_of(cell) for row in sheet.iter_rows() for cell in row if cell.has_style or cell.value is not None},
        "rowHeights": {str(index): dim.height for index, dim in sheet.row_dimensions.items() if dim.height is not None},
        "columnWidths": {letter: dim.width for letter, dim in sheet.column_dimensions.items()},
        "orientation": sheet.page_setup.orientation,
        "fitToPage": sheet.sheet_properties.pageSetUpPr.fitToPage if sheet.sheet_properties.pageSetUpPr else None,
        "fitToWidth": sheet.page_setup.fitToWidth,
        "fitToHeight": sheet.page_setup.fitToHeight,
    }, default=str))


if __name__ == "__main__":
    main(sys.argv[1])
