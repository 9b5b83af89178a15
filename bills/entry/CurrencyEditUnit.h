// The amount-cell widgets of the cheque and deposit-slip windows: a row of unit captions
// (亿 千 百 十 万 千 百 十 元 角 分) and an amount shown one character per cell, laid out exactly
// like the printed money box (libs/report/AmountCells.h does the placing for both).
//
// Typical use (what the entry windows do): a TsncCurrencyLabel directly above a TsncCurrencyEdit
// of the same width and cell count, the edit disabled and read-only, its value and symbol set
// from the window's amount and currency boxes:
//
//     label->setDigitalNumber(11);
//     edit->setDigitalNumber(11);
//     edit->setEnabled(false);
//     edit->setReadOnly(true);
//     edit->setValue(Money::parse(u"1234.56").value());
//     edit->setCurrencySymbol(QStringLiteral("￥"));
//
// Values are exact (Money); the cells show them rounded to DecimalNumber places. An amount that
// needs more cells than there are shows asterisks: callers refuse such amounts before they get
// here, the asterisks only keep a wrong figure from ever being drawn.
#pragma once

#include "libs/dataset/Money.h"
#include "libs/report/AmountCells.h"

#include <QColor>
#include <QFont>
#include <QStringList>
#include <QWidget>

class QPainter;
class QTimer;

enum class AmountBorderStyle { None, Single };
enum class AmountTextLayout { Top, Center, Bottom };

// The caption row: one unit caption per cell with the cell separator lines. No focus, no keys.
// Default size 121 × 25.
class TsncCurrencyLabel : public QWidget
{
    Q_OBJECT
    // The unit captions as drawn (in the language in use).
    Q_PROPERTY(QStringList drawnTexts READ drawnTexts)
public:
    explicit TsncCurrencyLabel(QWidget *parent = nullptr);

    // Single (default) draws a frame: 2 pixels sunken with Ctl3D (default), 1 pixel black without.
    AmountBorderStyle borderStyle() const { return m_borderStyle; }
    void setBorderStyle(AmountBorderStyle style);
    bool ctl3D() const { return m_ctl3D; }
    void setCtl3D(bool on);
    // Pixels of the frame on each side (0, 1 or 2).
    int borderWidth() const;

    // Negative (default −1) shares the width among the cells; otherwise every cell is that
    // wide and the label resizes itself to fit.
    int cellWidth() const { return m_cellWidth; }
    void setCellWidth(int width);
    // Cell counts: a value out of range (decimals > cells, decimals < 0) is ignored.
    int digitalNumber() const { return m_digitalNumber; }   // N, default 10
    void setDigitalNumber(int cells);
    int decimalNumber() const { return m_decimalNumber; }   // D, default 2
    void setDecimalNumber(int decimals);
    // Unit captions, units first (元 十 百 ...), and the decimal captions (角 分).
    QStringList digitalSymbols() const { return m_digitalSymbols; }
    void setDigitalSymbols(const QStringList &symbols);
    QStringList decimalSymbols() const { return m_decimalSymbols; }
    void setDecimalSymbols(const QStringList &symbols);

    QColor color() const { return m_color; }                         // background, default white (window colour)
    void setColor(const QColor &c);
    QColor gridLineColor() const { return m_gridLineColor; }         // default silver
    void setGridLineColor(const QColor &c);
    QColor kilobitSeparatorColor() const { return m_kilobitColor; }  // every third integer line, default black
    void setKilobitSeparatorColor(const QColor &c);
    QColor decimalSeparatorColor() const { return m_decimalColor; }  // the line before 角, default red
    void setDecimalSeparatorColor(const QColor &c);
    int gridLineWidth() const { return m_gridLineWidth; }            // default 1
    void setGridLineWidth(int width);
    AmountTextLayout textLayout() const { return m_textLayout; }     // default Center
    void setTextLayout(AmountTextLayout layout);

    // What the painting uses: the cell geometry inside the frame (x relative to the frame's
    // inner edge) and the caption of each cell, leftmost first.
    AmountCellGeometry cellGeometry() const;
    QStringList captions() const;
    QStringList drawnTexts() const;

    QSize sizeHint() const override { return {121, 25}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void applyFixedCellWidth();

    AmountBorderStyle m_borderStyle = AmountBorderStyle::Single;
    bool m_ctl3D = true;
    int m_cellWidth = -1;
    int m_digitalNumber = 10;
    int m_decimalNumber = 2;
    QStringList m_digitalSymbols;
    QStringList m_decimalSymbols;
    QColor m_color;
    QColor m_gridLineColor;
    QColor m_kilobitColor;
    QColor m_decimalColor;
    int m_gridLineWidth = 1;
    AmountTextLayout m_textLayout = AmountTextLayout::Center;
};

// The amount in cells, with the currency symbol in front of the highest digit and, while it has
// the focus, a caret that blinks every 500 ms (the timer exists only while focused).
//
// Keys (while focused and enabled): digits insert at the caret; Backspace, Delete remove;
// Ctrl+Delete clears to 0; "-" flips the sign, "+" makes it positive; "." jumps between the
// integer and decimal cells; Left/Right/Home/End and Ctrl+Left/Right move the caret; Up, Down,
// and Left/Right at the ends "move out": with MoveOutAllowed the key goes on to the parent (and
// moveOut is emitted), otherwise it is swallowed. ReadOnly refuses every key that changes the
// value but keeps the caret moves. A disabled edit is a pure display: no focus, no caret, no keys,
// painted the same as an enabled one so the amount stays readable on the form.
//
// Only user edits raise beforeChange (once per run of edits) and changed (after each); setValue
// raises nothing.
class TsncCustomCurrencyEdit : public QWidget
{
    Q_OBJECT
public:
    explicit TsncCustomCurrencyEdit(QWidget *parent = nullptr);
    ~TsncCustomCurrencyEdit() override;

    Money value() const { return m_sign < 0 ? -m_magnitude : m_magnitude; }
    void setValue(Money value);

    QString currencySymbol() const { return m_currencySymbol; }   // default "￥"; empty = no symbol
    void setCurrencySymbol(const QString &symbol);
    bool currencySymbolAligned() const { return m_symbolAligned; } // symbol always in cell 0; default false
    void setCurrencySymbolAligned(bool on);

    // Cell counts: N is 1..18 and at least D; D is 0..N−1. Out-of-range values are ignored.
    int digitalNumber() const { return m_digitalNumber; }   // default 10
    void setDigitalNumber(int cells);
    int decimalNumber() const { return m_decimalNumber; }   // default 2
    void setDecimalNumber(int decimals);
    int cellWidth() const { return m_cellWidth; }           // as the label's; default −1
    void setCellWidth(int width);
    // Typing stops adding digits once the integer part has this many (0..18, default 18; the
    // exact range of Money caps it further, at 14 integer digits).
    int maxLength() const { return m_maxLength; }
    void setMaxLength(int length);

    AmountBorderStyle borderStyle() const { return m_borderStyle; }
    void setBorderStyle(AmountBorderStyle style);
    bool ctl3D() const { return m_ctl3D; }
    void setCtl3D(bool on);
    bool isReadOnly() const { return m_readOnly; }
    void setReadOnly(bool on) { m_readOnly = on; }
    bool moveOutAllowed() const { return m_moveOutAllowed; }
    void setMoveOutAllowed(bool on) { m_moveOutAllowed = on; }
    bool zeroEmpty() const { return m_zeroEmpty; }           // 0 shows blank cells while unfocused; default true
    void setZeroEmpty(bool on);
    AmountTextLayout textLayout() const { return m_textLayout; }
    void setTextLayout(AmountTextLayout layout);

    QColor color() const { return m_color; }                 // background, default white (window colour)
    void setColor(const QColor &c);
    QColor focusedColor() const { return m_focusedColor; }   // background while focused, default yellow
    void setFocusedColor(const QColor &c);
    QColor gridLineColor() const { return m_gridLineColor; }
    void setGridLineColor(const QColor &c);
    QColor kilobitSeparatorColor() const { return m_kilobitColor; }
    void setKilobitSeparatorColor(const QColor &c);
    QColor decimalSeparatorColor() const { return m_decimalColor; }
    void setDecimalSeparatorColor(const QColor &c);
    int gridLineWidth() const { return m_gridLineWidth; }
    void setGridLineWidth(int width);

    // The look of a negative value.
    bool showNegativeSign() const { return m_showNegativeSign; }   // "-" before the digits; default true
    void setShowNegativeSign(bool on);
    bool showNegativeColor() const { return m_showNegativeColor; } // background NegativeColor; default false
    void setShowNegativeColor(bool on);
    QColor negativeColor() const { return m_negativeColor; }       // default red
    void setNegativeColor(const QColor &c);
    bool showNegativeFont() const { return m_showNegativeFont; }   // default false
    void setShowNegativeFont(bool on);
    QFont negativeFont() const { return m_negativeFont; }
    void setNegativeFont(const QFont &font);

    // What the painting shows now: the cells (all blank for a blank zero), the background and
    // the font in use, the geometry within the client area (inside the frame).
    AmountCellContent cellContent() const;
    QColor backgroundColor() const;
    QFont cellFont() const;
    AmountCellGeometry cellGeometry() const;
    // Where the currency symbol is drawn: a symbol wider than its cell takes the empty cells
    // beside it, or gets smaller when there are none.
    AmountSymbolPlace symbolPlace() const;
    // The value as the cells format it: D places, "-" in front when the sign shows.
    QString valueText() const;
    // The client area: the widget less its frame.
    QRect clientRect() const;

    // The caret: its cell (0 = leftmost), whether it is drawn now, whether it blinks.
    int caretCell() const { return m_caret; }
    bool caretShown() const { return m_caretShown; }
    bool isBlinking() const { return m_blinkTimer != nullptr; }

    QSize sizeHint() const override { return {121, 25}; }

signals:
    void beforeChange();
    void changed();
    // A key that leaves the cells (see the class comment); emitted after the parent had it.
    void moveOut(int key, Qt::KeyboardModifiers modifiers);

protected:
    // The three hooks in the order the base offers them; each emits its signal.
    virtual void doBeforeChange();
    virtual void doMoveOut(int key, Qt::KeyboardModifiers modifiers);
    virtual void doChange();

    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool event(QEvent *event) override;

private:
    int frameWidth() const;
    void applyFixedCellWidth();
    // Editing on the magnitude's text.
    QString magnitudeText() const;
    int highCell() const; // h: the cell of the magnitude text's highest digit
    int unitsCell() const { return m_digitalNumber - m_decimalNumber - 1; }
    void applyUserText(const QString &digits); // digits with the point, read back as the new magnitude
    void applyUserValue(Money magnitude, int sign);
    bool editKey(QKeyEvent *event);  // true when handled
    bool moveKey(QKeyEvent *event);  // true when handled (moved or moved out)
    void drawSymbol(QPainter &p, const AmountCellContent &content, const QColor &background);
    void setCaret(int cell);
    void setCaretShown(bool shown);
    void toggleCaret();
    void redraw();

    Money m_magnitude;
    int m_sign = 1;
    QString m_currencySymbol;
    bool m_symbolAligned = false;
    int m_digitalNumber = 10;
    int m_decimalNumber = 2;
    int m_cellWidth = -1;
    int m_maxLength = 18;
    AmountBorderStyle m_borderStyle = AmountBorderStyle::Single;
    bool m_ctl3D = true;
    bool m_readOnly = false;
    bool m_moveOutAllowed = false;
    bool m_zeroEmpty = true;
    AmountTextLayout m_textLayout = AmountTextLayout::Center;
    QColor m_color;
    QColor m_focusedColor;
    QColor m_gridLineColor;
    QColor m_kilobitColor;
    QColor m_decimalColor;
    int m_gridLineWidth = 1;
    bool m_showNegativeSign = true;
    bool m_showNegativeColor = false;
    QColor m_negativeColor;
    bool m_showNegativeFont = false;
    QFont m_negativeFont;

    int m_caret = 0;
    bool m_caretShown = false;
    bool m_changing = false; // a run of user edits has begun
    bool m_focusByThisClick = false; // the focus came with the mouse press being handled
    QTimer *m_blinkTimer = nullptr;
};

// The class the windows place; it adds no behaviour.
class TsncCurrencyEdit : public TsncCustomCurrencyEdit
{
    Q_OBJECT
public:
    using TsncCustomCurrencyEdit::TsncCustomCurrencyEdit;
};
