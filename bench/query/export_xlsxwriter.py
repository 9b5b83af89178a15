# The export benchmark's yardstick: python3-xlsxwriter writing the same cells as the query
# grid's export (header, 10 columns, amounts as numbers "0.00", dates as dates, texts as text,
# the footer sum), reading the rows from the same database in the same order.
#   export_xlsxwriter.py DATABASE TAXNO OUTPUT
import datetime
import sqlite3
import sys
import time

import xlsxwriter

start = time.perf_counter()
db, tax_no, out = sys.argv[1:4]
con = sqlite3.connect(db)
rows = con.execute(
    "SELECT ID, Payee, PayeeShortName, PayerBank, PayerAccount, MoneyT, Use, Notes, MakeDate, CurrencyStyle "
    "FROM bank_check WHERE TaxNo = ? AND TemplateCode = '001' ORDER BY ID", (tax_no,))
labels = ["ID", "收款人", "收款人简称", "付款人开户行", "付款人帐号", "金额", "用途", "附加信息", "出票日期", "货币符号"]
wb = xlsxwriter.Workbook(out, {"constant_memory": True})
ws = wb.add_worksheet()
bold = wb.add_format({"bold": True, "align": "center"})
money = wb.add_format({"num_format": "0.00"})
date = wb.add_format({"num_format": "yyyy-m-d"})
for c, label in enumerate(labels):
    ws.write_string(0, c, label, bold)
r = 1
total = 0
for row in rows:
    for c, v in enumerate(row):
        if v is None:
            continue
        if c == 0:
            ws.write_number(r, c, v)
        elif c == 5:
            total += v
            ws.write_number(r, c, v / 10000, money)
        elif c == 8:
            ws.write_datetime(r, c, datetime.datetime.strptime(v, "%Y-%m-%d %H:%M:%S"), date)
        else:
            ws.write_string(r, c, v)
    r += 1
ws.write_string(r, 0, "合计", bold)
ws.write_number(r, 5, total / 10000, money)
wb.close()
print("%d rows in %.0f ms (inside python)" % (r - 1, (time.perf_counter() - start) * 1000))
