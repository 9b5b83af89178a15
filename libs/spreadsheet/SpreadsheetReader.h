// Reads the worksheets of an Excel workbook from a file: .xls (Excel 97-2003) through FreeXL,
// .xlsx through libzip and Qt's XML reader. Cells come as the values the workbook stores:
// texts, numbers, dates and times, Booleans; a formula as its last computed value.
#pragma once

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
        Damaged,        // a workbook that cannot be read to its end
    };

    SpreadsheetReader();
    ~SpreadsheetReader();
    SpreadsheetReader(const SpreadsheetReader &) = delete;
    SpreadsheetReader &operator=(const SpreadsheetReader &) = delete;

    // The kind of workbook is told by the file's content, not by its name.
    Status open(const QString &path);
    QStringList sheetNames() const;

    // Calls row for every row of the sheet that holds a cell, in order, with its row number
    // (1 for the sheet's first row) and its cells from column A on: a cell is a QString, a
    // double, a QDate, a QTime, a QDateTime or a bool, an empty cell a null QVariant. Stops
    // when row returns false (the result is then Ok).
    Status readSheet(int sheet, const std::function<bool(int row, const QVariantList &cells)> &row);
    // How far readSheet has come, 0 to 1000.
    int progress() const;

    class Backend;

private:
    std::unique_ptr<Backend> m_backend;
};
