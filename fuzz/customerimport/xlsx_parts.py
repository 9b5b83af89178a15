#!/usr/bin/env python3
"""Turns .xlsx workbooks into seeds of fuzz_customer_sheet_xml: the sheet, shared strings,
styles and workbook parts joined by "@@@@". Usage: xlsx_parts.py <out folder> <file.xlsx>..."""
import os
import sys
import zipfile

out = sys.argv[1]
os.makedirs(out, exist_ok=True)
for n, name in enumerate(sys.argv[2:]):
    with zipfile.ZipFile(name) as z:
        names = z.namelist()
        def part(p):
            return z.read(p) if p in names else b""
        sheet = next((p for p in names if p.startswith("xl/worksheets/sheet")), None)
        data = b"@@@@".join([part(sheet) if sheet else b"", part("xl/sharedStrings.xml"),
                             part("xl/styles.xml"), part("xl/workbook.xml")])
    with open(os.path.join(out, "seed%d" % n), "wb") as f:
        f.write(data)
