// Reads the worksheets of an Excel workbook from a file: .xls (Excel 97-2003) through FreeXL in a
// reader program of its own (tallyfern-xlsreader), so that a damaged file that crashes FreeXL
// ends that program and not this one; .xlsx through libzip and Qt's XML reader, bounded in the
// bytes it inflates and the memory it keeps. Cells come as the values the workbook stores: texts,
// numbers, dates and times, Booleans; a formula as its last computed value.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <memory>

class SpreadsheetReader
{
public:
    enum class Status {
        Ok,
        CannotOpen,     // the file cannot be read
        NotSpreadsheet, // neither an .xls nor an .xlsx workbook
        Encrypted,      // a workbook protected by a password
        Damaged,        // a workbook that cannot be read to its end, or that breaks a workbook's limits
        Cancelled,      // the progress callback said stop
    };

    // A workbook's own limits (Excel's): beyond them a file is no sound workbook.
    static constexpr int MaxCellCharacters = 32767;
    static constexpr int MaxColumns = 16384; // A to XFD
    static constexpr int MaxRows = 1048576;

    // The value of a formula cell whose workbook holds no computed result for it (a program
    // that writes formulas without computing them wrote it).
    struct FormulaWithoutValue
    {
    };

    // Told how far the reading has come, 0 to 1000: after every piece of the file read, and at
    // least ten times a second while the .xls reader works. False cancels (Cancelled).
    using Progress = std::function<bool(int permille)>;

    SpreadsheetReader();
    ~SpreadsheetReader();
    SpreadsheetReader(const SpreadsheetReader &) = delete;
    SpreadsheetReader &operator=(const SpreadsheetReader &) = delete;

    void setProgress(Progress progress);

    // The kind of workbook is told by the file's content, not by its name.
    Status open(const QString &path);
    QStringList sheetNames() const;

    // Only the cells of these columns (0-based) are read from the next row on; the others read
    // as empty. An empty list (the default) reads every column.
    void keepColumns(const QList<int> &columns);

    // Calls row for every row of the sheet that holds a cell, in order, with its row number
    // (1 for the sheet's first row) and its cells from column A on: a cell is a QString, a
    // double, a QDate, a QTime, a QDateTime, a bool or a FormulaWithoutValue, an empty cell a
    // null QVariant. Stops when row returns false (the result is then Ok).
    Status readSheet(int sheet, const std::function<bool(int row, const QVariantList &cells)> &row);

    // For tests: the program that reads .xls workbooks in place of tallyfern-xlsreader beside
    // the program, and how long it may stay silent before it counts as hung. An empty program
    // goes back to the defaults.
    static void setXlsReader(const QString &program, int silenceLimitMs);

    class Backend;

private:
    std::unique_ptr<Backend> m_backend;
    Progress m_progress;
};
