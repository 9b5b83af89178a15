#!/usr/bin/env python3
"""Writes the customer workbooks the import tests read, with writers that are not the
program's own: xlwt (.xls) and openpyxl (.xlsx). Usage: make_sheets.py <folder>"""
import datetime
import os
import sys

import openpyxl
import xlwt

HEADERS = ["企业编码", "企业类别", "企业名称", "企业简称", "开户银行", "帐号",
           "企业地址", "联系人", "联系电话", "省", "城市", "邮编"]

# The rich list: a code typed as a number, a code with leading zeros kept as text, a date,
# quotes and percent signs, a memo of two banks, blank cells and a blank row.
RICH = [
    [123, "供应商", "甲公司", "甲", "工行\n建行", "6222 0001\n6222 0002", "北京路1号", "张三", 13800138000, "广东", "深圳", "518000"],
    ["00123", None, '乙"公司"%s', None, None, None, None, None, None, None, None, None],
    None,  # a blank row
    ["C-3", "客户", "  丙公司  ", None, None, None, datetime.date(2024, 1, 5), None, None, None, None, None],
]


def write_xls(path, sheets):
    book = xlwt.Workbook(encoding="utf-8")
    date_style = xlwt.easyxf(num_format_str="YYYY-MM-DD")
    for name, rows in sheets:
        sheet = book.add_sheet(name)
        for r, row in enumerate(rows):
            if row is None:
                continue
            for c, value in enumerate(row):
                if value is None:
                    continue
                if isinstance(value, datetime.date):
                    sheet.write(r, c, value, date_style)
                else:
                    sheet.write(r, c, value)
    book.save(path)


def write_xlsx(path, sheets, merge=None):
    book = openpyxl.Workbook()
    book.remove(book.active)
    for name, rows in sheets:
        sheet = book.create_sheet(name)
        for r, row in enumerate(rows):
            if row is None:
                continue
            for c, value in enumerate(row):
                if value is not None:
                    cell = sheet.cell(row=r + 1, column=c + 1, value=value)
                    if isinstance(value, datetime.date):
                        cell.number_format = "yyyy-mm-dd"
        if merge and name == sheets[0][0]:
            sheet.merge_cells(merge)
    book.save(path)


def both(folder, stem, sheets, merge=None):
    write_xls(os.path.join(folder, stem + ".xls"), sheets)
    write_xlsx(os.path.join(folder, stem + ".xlsx"), sheets, merge)


def main():
    folder = sys.argv[1]
    rich = [HEADERS] + RICH
    both(folder, "客户", [("客户", rich), ("其它", [["x"]])])
    # Blank rows before the headers, a second sheet, and merged cells (the merged range
    # keeps its value in its first cell).
    merged = [None, None, HEADERS, ["M1", "客户", "合并公司", None, None, None, "合并地址", None, None, None, None, None]]
    both(folder, "合并", [("合并", merged)], merge="G4:H4")
    # The only sheet, under another name than the file's: read all the same.
    both(folder, "改名", [("Sheet1", rich)])
    # Two sheets, none of the file's name.
    both(folder, "无表", [("甲", rich), ("乙", rich)])
    # Headers only.
    both(folder, "空表", [("空表", [HEADERS])])
    # Without the code column; without the short-name column.
    both(folder, "无编码", [("无编码", [HEADERS[1:], ["供应商", "某公司"] + [None] * 9])])
    short = [h for h in HEADERS if h != "企业简称"]
    both(folder, "无简称", [("无简称", [short, ["S1", None, "某公司"]])])
    # Refused rows: the third row is too long, breaks a line, or has no code.
    ok = ["K1", None, "好公司"] + [None] * 9
    both(folder, "过长", [("过长", [HEADERS, ok, ["K2", None, "长" * 81] + [None] * 9])])
    both(folder, "换行", [("换行", [HEADERS, ok, ["K2", None, "换\n行"] + [None] * 9])])
    both(folder, "缺编码", [("缺编码", [HEADERS, ok, [None, None, "无码公司"] + [None] * 9])])
    # Codes already in the book (C001) and twice in the sheet (D1).
    dup = [HEADERS, ["C001", None, "重复甲"] + [None] * 9, ["D1", None, "新一"] + [None] * 9,
           ["D1", None, "新一又"] + [None] * 9, ["D2", None, "新二"] + [None] * 9]
    both(folder, "重复", [("重复", dup)])


if __name__ == "__main__":
    main()
