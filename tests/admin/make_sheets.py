#!/usr/bin/env python3
"""Writes the customer workbooks the import tests read, with writers that are not the
program's own: xlwt (.xls) and openpyxl (.xlsx), and hostile workbooks packed part by part.
Usage: make_sheets.py <folder>; make_sheets.py --bombs <folder> writes the full-size bombs
that the import benchmark measures."""
import datetime
import os
import sys
import zipfile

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


RELS = (b'<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
        b'<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" '
        b'Target="xl/workbook.xml"/></Relationships>')
BOOK_RELS = (b'<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
             b'<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" '
             b'Target="worksheets/sheet1.xml"/><Relationship Id="rId2" '
             b'Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" '
             b'Target="sharedStrings.xml"/></Relationships>')
HEAD_ROW = ("<row r=\"1\">" + "".join('<c r="%s1" t="inlineStr"><is><t>%s</t></is></c>' % (chr(65 + c), h)
                                        for c, h in enumerate(HEADERS)) + "</row>").encode()


def raw_xlsx(path, sheet, shared=()):
    """A workbook packed part by part: sheet and shared yield the bytes inside <sheetData> and
    <sst>, so that parts far larger than memory can be written."""
    stem = os.path.splitext(os.path.basename(path))[0]
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
        z.writestr("_rels/.rels", RELS)
        z.writestr("xl/_rels/workbook.xml.rels", BOOK_RELS)
        z.writestr("xl/workbook.xml", ('<?xml version="1.0" encoding="UTF-8"?><workbook '
                                       'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" '
                                       'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">'
                                       '<sheets><sheet name="%s" sheetId="1" r:id="rId1"/></sheets></workbook>' % stem).encode())
        with z.open("xl/sharedStrings.xml", "w", force_zip64=True) as f:
            f.write(b'<?xml version="1.0" encoding="UTF-8"?><sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">')
            for piece in shared:
                f.write(piece)
            f.write(b"</sst>")
        with z.open("xl/worksheets/sheet1.xml", "w", force_zip64=True) as f:
            f.write(b'<?xml version="1.0" encoding="UTF-8"?><worksheet '
                    b'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>')
            for piece in sheet:
                f.write(piece)
            f.write(b"</sheetData></worksheet>")


def repeat(piece, times, chunk=1 << 16):
    block = piece * max(1, chunk // len(piece))
    per = len(block) // len(piece)
    while times > 0:
        n = min(times, per)
        yield block if n == per else piece * n
        times -= n


def column_name(index):
    name = ""
    index += 1
    while index:
        index, rest = divmod(index - 1, 26)
        name = chr(65 + rest) + name
    return name


def empty_cells_far_right(rows):
    """Rows whose one cell is in the sheet's last column (XFD), with no value."""
    for start in range(2, rows + 2, 10000):
        yield "".join('<row r="%d"><c r="XFD%d"/></row>' % (r, r) for r in range(start, min(start + 10000, rows + 2))).encode()


def bombs(folder, full):
    """Workbooks built to exhaust a reader: each must be refused as damaged, in seconds and in
    bounded memory. full: the sizes that were reported, else sizes enough to show the fault."""
    text = 2_500_000_000 if full else 100_000_000
    # One cell of that many characters in the bank column, which has no width of its own.
    raw_xlsx(os.path.join(folder, "长文本.xlsx"), [HEAD_ROW, b'<row r="2"><c r="A2" t="inlineStr"><is><t>B1</t></is></c>'
                                                      b'<c r="E2" t="inlineStr"><is><t>'] + list(repeat(b"a", text)) +
             [b"</t></is></c></row>"])
    # A first row whose every cell, A to XFD, is one shared text of 32,767 characters.
    raw_xlsx(os.path.join(folder, "宽行.xlsx"), [b'<row r="1">' + "".join('<c r="%s1" t="s"><v>0</v></c>' % column_name(c)
                                                                        for c in range(16384)).encode() + b"</row>"],
             [b"<si><t>" + b"w" * 32767 + b"</t></si>"])
    # Shared strings beyond the table's cap, all empty.
    raw_xlsx(os.path.join(folder, "共享字符串.xlsx"), [HEAD_ROW], repeat(b"<si><t/></si>", 30_000_000 if full else 4_200_000))
    if full:
        # A million rows whose one cell is in column XFD.
        raw_xlsx(os.path.join(folder, "列尾.xlsx"), [HEAD_ROW] + list(empty_cells_far_right(1_000_000)))
        return
    # A cell over the spreadsheet's own limit of 32,767 characters.
    raw_xlsx(os.path.join(folder, "超长.xlsx"), [HEAD_ROW, b'<row r="2"><c r="A2" t="inlineStr"><is><t>B1</t></is></c>'
                                                    b'<c r="E2" t="s"><v>0</v></c></row>'], [b"<si><t>" + b"x" * 32768 + b"</t></si>"])
    # Empty rows that unpack far beyond the bound for a file of this size.
    raw_xlsx(os.path.join(folder, "膨胀.xlsx"), [HEAD_ROW] + list(repeat(b'<row r="2"/>', 7_000_000)))
    # A CDATA section the XML reader would scan again with every piece, and elements nested
    # a million deep.
    raw_xlsx(os.path.join(folder, "CDATA.xlsx"), [HEAD_ROW, b'<row r="2"><c r="E2" t="inlineStr"><is><t><![CDATA['] +
             list(repeat(b"a", 50_000_000)) + [b"]]></t></is></c></row>"])
    raw_xlsx(os.path.join(folder, "嵌套.xlsx"), [HEAD_ROW, b'<row r="2"><c r="E2" t="inlineStr"><is>'] +
             list(repeat(b"<r>", 1_000_000)))
    # Rows beyond the customer columns, for the progress over them.
    raw_xlsx(os.path.join(folder, "列尾.xlsx"), [HEAD_ROW] + list(empty_cells_far_right(10_000)))


def main():
    if sys.argv[1] == "--bombs":
        bombs(sys.argv[2], True)
        return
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
    # Numbers: an account with 16 digits of which Excel kept 15, a mobile number, a decimal,
    # a sum that binary fractions do not hold, a postcode.
    numbers = ["N1", None, "数字公司", 0.1 + 0.2, None, 6217000010001230, 12.5, None, 13800138000, None, None, 518000]
    both(folder, "数字", [("数字", [HEADERS, numbers])])
    # Refused cells: accounts with more digits than a number cell keeps, in the third row and
    # in the second.
    both(folder, "长账号", [("长账号", [HEADERS, ok, ["K2", None, "某公司", None, None, 6217000010001234] + [None] * 6])])
    both(folder, "更长账号", [("更长账号", [HEADERS, ["K3", None, "某公司", None, None, 6217000010001234567] + [None] * 6])])
    # A formula that openpyxl writes without its result.
    write_xlsx(os.path.join(folder, "公式.xlsx"), [("公式", [HEADERS, ok, ["K4", None, "=A2&\"分\""] + [None] * 9])])
    # A control character: as it is in .xls, escaped as Excel escapes it in .xlsx.
    write_xls(os.path.join(folder, "控制.xls"), [("控制", [HEADERS, ["K5", None, "甲\x07公司"] + [None] * 9])])
    write_xlsx(os.path.join(folder, "控制.xlsx"), [("控制", [HEADERS, ["K5", None, "甲_x0007_公司"] + [None] * 9])])
    bombs(folder, False)


if __name__ == "__main__":
    main()
