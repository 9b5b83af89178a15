// Reads a customer list from an Excel workbook (.xls or .xlsx) for the customer book's import:
// the sheet, the columns found by their header texts, and each row's fields as texts, checked
// against the codes of the book and the widths of its columns. No database and no window, so
// that the import can be tried on any file without either.
#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

struct CustomerColumn
{
    QString field;
    QString header;      // the column's header text in the sheet
    int width = 0;       // at most this many characters; 0 for a memo (lines kept)
    bool always = false; // copied even when empty (code and name)
};

class CustomerSheet
{
public:
    enum class Result {
        Done,
        Cancelled,
        CannotOpen,
        NotSpreadsheet,
        Encrypted,
        Damaged,
        NoSheet,   // no sheet bears the file's name, and there is more than one
        NoColumn,  // column: the header that was looked for
        EmptyCode, // sheetRow, column
        TooLong,   // sheetRow, column, width
        LineBreak, // sheetRow, column: a line break in a one-line field
        Refused,   // sheetRow: the store refused the customer
        LongNumber,       // sheetRow, column: a number with more digits than the spreadsheet keeps
        FormulaNoValue,   // sheetRow, column: a formula whose result the file does not hold
        ControlCharacter, // sheetRow, column
    };
    struct Outcome
    {
        Result result = Result::Done;
        int imported = 0;
        int duplicates = 0;
        QString sheet;   // the sheet looked for or read
        int sheetRow = 0; // the row as the spreadsheet numbers it
        QString column;  // its header
        int width = 0;
    };
    // A new customer: the value of each column (index into the columns), null when the cell
    // is not copied. False refuses it and ends the reading.
    using Store = std::function<bool(int sheetRow, const QStringList &values)>;
    // Told how far the reading has come (0 to 1000); false cancels.
    using Progress = std::function<bool(int permille)>;

    explicit CustomerSheet(QList<CustomerColumn> columns) : m_columns(std::move(columns)) {}

    // Reads the sheet that bears the file's name (the name without folder and last extension),
    // or the only sheet of the workbook. A code that codes holds, or that an earlier row
    // brought, counts as a duplicate and the row is skipped. Stops at the first refused row.
    // Progress is told as the file is read, also over stretches of empty rows.
    Outcome read(const QString &path, QSet<QString> codes, const Store &store, const Progress &progress = {}) const;

    // The text a cell shows: a whole number as its digits, other numbers to 15 significant
    // digits and never in exponent form, dates in the program's format.
    static QString cellText(const QVariant &cell);
    // A number with more significant digits than a spreadsheet keeps (15), such as an account
    // number typed into a number cell: its last digits are already lost.
    static bool isLongNumber(const QVariant &cell);

private:
    QList<CustomerColumn> m_columns;
};
