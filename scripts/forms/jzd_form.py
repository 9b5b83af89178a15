#!/usr/bin/env python3
"""Draws the paper deposit slip (进帐单) behind the deposit slip entry window as SVG.

The form is a Chinese bank deposit slip at its real size, 212 mm x 102 mm, the size of the
shipped print template: the receipt (回单) on the left with the drawer and the payee side by
side, the amount in capitals and in cells, the bill row and the notes; the stub (存根) on the
right, 49 mm wide, torn off at the perforation. All coordinates are millimetres; the entry
window places its fields on the same millimetres (BankJZDInputUnit.cpp). The window renders
only a small subset of SVG (rect, line, text with a few presentation attributes, no
transforms), so keep to it.

    python3 scripts/forms/jzd_form.py > resources/forms/jzd-entry.svg
"""

from svgform import Form

W, H = 212.0, 102.0
STUB = 163.0                     # left edge of the stub
INK = "#a8322d"                  # the form's printed colour
PAPER = "#fdf5f1"
STUB_PAPER = "#fefaf7"
FONT = "Noto Serif CJK SC"

# The receipt's table.
L, R = 6.0, 160.0                # left and right edge
ROWS = (20.0, 28.2, 36.4, 44.6)  # the party rows: 全称, 帐号, 开户银行
AMOUNT_BOTTOM = 57.6
CAPTION_BOTTOM = 49.2            # caption row of the amount cells
BILL_BOTTOM = 65.6
BOTTOM = 96.0
MID = 82.5                       # drawer | payee
SIDE = 6.0                       # width of the vertical 出票人 / 收款人 column
LABEL = 14.5                     # width of the 全称 / 帐号 / 开户银行 column
CX0, CX1, CELLS = 98.0, 160.0, 11

# The stub.
SL, SR = 164.0, 210.5            # its left and right edge
SF = 175.5                       # left edge of its fields
STUB_ROWS = (19.0, 26.0, 33.0, 40.0, 47.0, 54.0, 61.0, 72.0, 79.0, 86.0, 93.0)

form = Form(W, H, INK, FONT)
rect, line, text = form.rect, form.line, form.text


def vertical(x, top, bottom, s, size=2.8):
    step = (bottom - top) / (len(s) + 1)
    for i, ch in enumerate(s):
        text(x, top + (i + 1) * step + size / 3, ch, size, "middle")


def middle(top, bottom, size):
    """Baseline that centres a line of text of this size between two rules."""
    return (top + bottom) / 2 + size * 0.36


# Paper and perforation.
rect(0, 0, STUB, H, fill=PAPER, stroke="none", sw=0)
rect(STUB, 0, W - STUB, H, fill=STUB_PAPER, stroke="none", sw=0)
rect(0.3, 0.3, W - 0.6, H - 0.6, sw=0.3)
line(STUB - 1.0, 0.3, STUB - 1.0, H - 0.3, sw=0.35, dash="1.2 0.8")

# ---- Receipt ---------------------------------------------------------------------------
text(83.0, 10.0, "银行　进帐单（回单）", 4.6, "middle", "bold")
line(52.0, 11.6, 114.0, 11.6, 0.3)
line(52.0, 12.3, 114.0, 12.3, 0.15)
text(R, 8.0, "1", 3.0, "end", "bold")
for x, s in ((86.0, "年"), (100.0, "月"), (114.0, "日")):
    text(x, 17.4, s, 2.8)

rect(L, ROWS[0], R - L, BOTTOM - ROWS[0], sw=0.35)

# The drawer and the payee, side by side.
for x0, x1, who in ((L, MID, "出票人"), (MID, R, "收款人")):
    line(x0 + SIDE, ROWS[0], x0 + SIDE, ROWS[3], 0.2)
    line(x0 + SIDE + LABEL, ROWS[0], x0 + SIDE + LABEL, ROWS[3], 0.2)
    vertical(x0 + SIDE / 2, ROWS[0], ROWS[3], who)
    for i, s in enumerate(("全　　称", "帐　　号", "开户银行")):
        text(x0 + SIDE + LABEL / 2, middle(ROWS[i], ROWS[i + 1], 2.6), s, 2.6, "middle")
        if i:
            line(x0 + SIDE, ROWS[i], x1, ROWS[i], 0.15)
line(MID, ROWS[0], MID, ROWS[3], 0.35)
line(L, ROWS[3], R, ROWS[3], 0.3)

# The amount: in capitals, and digit by digit in the cells.
text(12.0, middle(ROWS[3], AMOUNT_BOTTOM, 2.8), "金额", 2.8, "middle")
line(18.0, ROWS[3], 18.0, AMOUNT_BOTTOM, 0.2)
# The currency name (人民币 or 外币) is the window's own label above "（大写）".
text(19.0, 54.6, "（大写）", 2.6)
line(CX0, ROWS[3], CX0, AMOUNT_BOTTOM, 0.3)
line(CX0, CAPTION_BOTTOM, CX1, CAPTION_BOTTOM, 0.15)
CW = (CX1 - CX0) / CELLS
units = "亿千百十万千百十元角分"
for i in range(CELLS):
    if i:
        red = i == CELLS - 2
        line(CX0 + i * CW, ROWS[3], CX0 + i * CW, AMOUNT_BOTTOM, 0.15, "#2a2a2a" if red else INK)
    text(CX0 + i * CW + CW / 2, CAPTION_BOTTOM - 1.0, units[i], 2.4, "middle")
line(L, AMOUNT_BOTTOM, R, AMOUNT_BOTTOM, 0.3)

# The bills paid in.
for x0, x1, s in ((L, 22.5, "票据种类"), (50.0, 66.5, "票据张数"), (80.0, 96.5, "票据号码")):
    text((x0 + x1) / 2, middle(AMOUNT_BOTTOM, BILL_BOTTOM, 2.6), s, 2.6, "middle")
    line(x1, AMOUNT_BOTTOM, x1, BILL_BOTTOM, 0.15)
    if x0 > L:
        line(x0, AMOUNT_BOTTOM, x0, BILL_BOTTOM, 0.2)
line(L, BILL_BOTTOM, R, BILL_BOTTOM, 0.3)

# Notes, and the bank's side of the receipt.
text(12.25, middle(BILL_BOTTOM, BOTTOM, 2.8), "备注", 2.8, "middle")
line(18.5, BILL_BOTTOM, 18.5, BOTTOM, 0.2)
line(88.0, BILL_BOTTOM, 88.0, BOTTOM, 0.2)
text(124.0, 72.0, "此联是收款人开户银行交给收款人的回单", 2.2, "middle")
text(96.0, 92.0, "复核", 2.6)
text(110.0, 92.0, "记帐", 2.6)
text(130.0, 92.0, "收款人开户银行签章", 2.6)
text(L, 100.0, "（进帐单）", 2.2)

# ---- Stub ------------------------------------------------------------------------------
text((SL + SR) / 2, 9.0, "进帐单存根", 3.6, "middle", "bold")
for x, s in ((175.2, "年"), (185.6, "月"), (196.2, "日")):
    text(x, 17.0, s, 2.4)
labels = ("出 票 人", "帐　　号", "开 户 行", "收 款 人", "帐　　号", "开 户 行", "金　　额",
          "票据种类", "票据张数", "票据号码")
for i, s in enumerate(labels):
    top, bottom = STUB_ROWS[i], STUB_ROWS[i + 1]
    if s == "金　　额":
        text(SL, top + 3.4, s, 2.3)
        # The amount cells of the stub, with their caption row.
        rect(SF, top + 0.5, SR - SF, bottom - top - 1.0, sw=0.2)
        step = (SR - SF) / CELLS
        line(SF, top + 4.5, SR, top + 4.5, 0.12)
        for k in range(CELLS):
            if k:
                line(SF + k * step, top + 0.5, SF + k * step, bottom - 0.5, 0.1)
            text(SF + k * step + step / 2, top + 3.6, units[k], 1.8, "middle")
    else:
        text(SL, middle(top, bottom, 2.3), s, 2.3)
        line(SF, bottom - 0.6, SR, bottom - 0.6, 0.15)
text(SL, 99.0, "单位主管", 2.2)
text(SL + 24.0, 99.0, "会计", 2.2)

form.write()
