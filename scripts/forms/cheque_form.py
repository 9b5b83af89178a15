#!/usr/bin/env python3
"""Draws the paper cheque behind the cheque entry window as SVG.

The form is a Chinese transfer cheque at its real size, 225 mm x 80 mm: the stub (存根) on
the left, 65 mm wide, torn off at the perforation, and the cheque proper on the right. All
coordinates are millimetres; the entry window places its fields on the same millimetres.
The window renders only a small subset of SVG (rect, line, text with a few presentation
attributes, no transforms), so keep to it.

    python3 scripts/forms/cheque_form.py > resources/forms/cheque-entry.svg
"""

from svgform import Form

W, H = 225.0, 80.0
STUB = 65.0                      # width of the stub
INK = "#2f6f6a"                  # the form's printed colour
PAPER = "#eef6f1"
STUB_PAPER = "#f6faf7"
FONT = "Noto Serif CJK SC"

form = Form(W, H, INK, FONT)
rect, line, text = form.rect, form.line, form.text


def vertical(x, y, s, size=2.2, step=2.9):
    for i, ch in enumerate(s):
        text(x, y + i * step, ch, size, "middle")


# Paper and perforation.
rect(0, 0, STUB, H, fill=STUB_PAPER, stroke="none", sw=0)
rect(STUB, 0, W - STUB, H, fill=PAPER, stroke="none", sw=0)
rect(0.3, 0.3, W - 0.6, H - 0.6, sw=0.3)
line(STUB, 0.3, STUB, H - 0.3, sw=0.35, dash="1.2 0.8")

# ---- Stub -----------------------------------------------------------------------------
text(STUB / 2, 8.5, "银行　转帐支票存根", 3.2, "middle", "bold")
text(STUB / 2, 13.5, "No.", 2.4, "middle")
line(6, 16.5, STUB - 6, 16.5, 0.15)
text(6, 21.5, "附加信息", 2.6)
line(6, 28.0, STUB - 6, 28.0, 0.15)
line(6, 34.0, STUB - 6, 34.0, 0.15)
line(6, 36.5, STUB - 6, 36.5, 0.15)
text(6, 42.0, "出票日期", 2.6)
for x, s in ((38.0, "年"), (48.5, "月"), (58.0, "日")):
    text(x, 42.0, s, 2.6)
line(6, 44.5, STUB - 6, 44.5, 0.15)
text(6, 50.5, "收款人：", 2.6)
line(18, 51.5, STUB - 6, 51.5, 0.15)
text(6, 57.5, "金　额：", 2.6)
line(18, 58.5, STUB - 6, 58.5, 0.15)
text(6, 64.5, "用　途：", 2.6)
line(18, 65.5, STUB - 6, 65.5, 0.15)
text(6, 74.0, "单位主管", 2.4)
text(38, 74.0, "会计", 2.4)

# ---- Cheque ---------------------------------------------------------------------------
X0 = STUB + 8.0                 # left edge of the cheque's fields, right of the side strip
X1 = W - 3.0                    # right edge
vertical(STUB + 4.0, 24.0, "付款期限自出票之日起十天")
line(STUB + 6.5, 16.0, STUB + 6.5, 74.0, 0.15)

text(X0 + 52, 9.0, "银行　　转 帐 支 票", 4.2, "middle", "bold")
text(X1 - 2, 7.0, "No.", 2.4, "end")
line(X0 + 30, 10.5, X0 + 76, 10.5, 0.3)

# Row 1: date and paying bank.
text(X0, 16.5, "出票日期（大写）", 2.6)
for x, s in ((X0 + 39.0, "年"), (X0 + 55.5, "月"), (X0 + 72.0, "日")):
    text(x, 16.5, s, 2.6)
text(X0 + 78, 16.5, "付款行名称：", 2.6)
line(X0 + 21, 17.5, X0 + 76, 17.5, 0.15)
line(X0 + 94, 17.5, X1 - 2, 17.5, 0.15)

# Row 2: payee and drawer's account.
text(X0, 23.5, "收款人：", 2.6)
line(X0 + 11, 24.5, X0 + 76, 24.5, 0.15)
text(X0 + 78, 23.5, "出票人帐号：", 2.6)
line(X0 + 94, 24.5, X1 - 2, 24.5, 0.15)

# Row 3: the amount in capitals and in cells.
AY0, AY1, AY2 = 26.5, 31.0, 39.0      # top, caption row bottom, cell row bottom
rect(X0 - 1.5, AY0, X1 - X0 + 0.5, AY2 - AY0, sw=0.3)
# The currency name (人民币 or 外币) is the window's own label above "（大写）".
text(X0, 36.0, "（大写）", 2.6)
CELLS = 11
CX1 = X1 - 1.0
CW = 4.6
CX0 = CX1 - CELLS * CW
line(CX0, AY0, CX0, AY2, 0.3)
line(CX0, AY1, CX1, AY1, 0.15)
units = "亿千百十万千百十元角分"
for i in range(CELLS):
    if i:
        red = i == CELLS - 2
        line(CX0 + i * CW, AY0, CX0 + i * CW, AY2, 0.15, "#c0392b" if red else INK)
    text(CX0 + i * CW + CW / 2, AY1 - 1.0, units[i], 2.4, "middle")

# Row 4: use and password.
text(X0, 44.5, "用途", 2.6)
line(X0 + 7, 45.5, X0 + 60, 45.5, 0.15)
text(X0 + 78, 44.5, "密码", 2.6)
line(X0 + 86, 45.5, X1 - 2, 45.5, 0.15)

# Row 5: the drawer's order and the bank number.
text(X0, 51.5, "上列款项请从", 2.6)
text(X0, 56.0, "我帐户内支付", 2.6)
text(X0 + 78, 51.5, "行号", 2.6)
line(X0 + 86, 52.5, X1 - 2, 52.5, 0.15)

# Row 6: signatures.
text(X0, 66.0, "出票人签章", 2.6)
rect(X0 + 20, 58.5, 44, 17, sw=0.15, dash="0.8 0.6")
text(X0 + 94, 72.5, "复核", 2.6)
text(X0 + 120, 72.5, "记帐", 2.6)

form.write()
