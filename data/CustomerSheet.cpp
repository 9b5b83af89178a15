/*
 * Opens the workbook through SpreadsheetReader and picks the sheet named after the file, or the
 * only sheet. The first row the reader delivers maps each customer column to a sheet column, and
 * each later row is checked and handed to the caller's store callback. A check or the callback can
 * refuse a row: refuse or the inline code fills in out, sets failed and returns false, which stops
 * readSheet. The failed flag then keeps the reader's own status from replacing that result.
 * cellText gives a cell's shown text, and isLongNumber detects numbers whose trailing digits the
 * file has already lost.
 */
#include "data/CustomerSheet.h"

#include "data/InputHelpers.h"
#include "libs/platform/DateFormats.h"
#include "libs/spreadsheet/SpreadsheetReader.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLocale>

#include <cmath>

QString CustomerSheet::cellText(const QVariant &cell)
{
    switch (cell.typeId()) {
    case QMetaType::Double: {
        const double v = cell.toDouble();
        // Infinity and NaN are returned as Qt spells them, before trunc and the qint64 cast, which
        // make no sense for them.
        if (!std::isfinite(v))
            return QString::number(v);
        // 123 reads "123", not "123.0"; a code typed as a number is a whole number.
        if (v == std::trunc(v) && std::fabs(v) < 1e15)
            return QString::number(qint64(v));
        // A large number is written in fixed notation, so 1e16 reads "10000000000000000" and never
        // "1e+16".
        if (std::fabs(v) >= 1e15)
            return QString::number(v, 'f', QLocale::FloatingPointShortest);
        // As the spreadsheet shows it: 0.1 + 0.2 reads 0.3.
        return QString::number(QString::number(v, 'g', 15).toDouble(), 'f', QLocale::FloatingPointShortest);
    }
    case QMetaType::Bool:
        return cell.toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case QMetaType::QDate:
        return DateFormats::formatDate(cell.toDate());
    case QMetaType::QDateTime:
        return DateFormats::formatDateTime(cell.toDateTime());
    case QMetaType::QTime:
        return cell.toTime().toString(QStringLiteral("H:mm:ss"));
    default:
        return cell.toString();
    }
}

bool CustomerSheet::isLongNumber(const QVariant &cell)
{
    if (cell.typeId() != QMetaType::Double)
        return false;
    const double v = cell.toDouble();
    // The negated comparison also sends NaN to false.
    if (!(std::fabs(v) >= 1e15))
        return false;
    int digits = 0;
    // Counts the mantissa digits of the shortest exponent form. 1234567890123456 gives
    // "1.234567890123456e+15", which has 16 digits and so is long. 1e15 gives "1e+15", which has
    // one digit and so is not.
    for (const QChar ch : QString::number(v, 'e', QLocale::FloatingPointShortest)) {
        if (ch == u'e')
            break;
        digits += ch.isDigit();
    }
    return digits > 15;
}

CustomerSheet::Outcome CustomerSheet::read(const QString &path, QSet<QString> codes, const Store &store,
                                           const Progress &progress) const
{
    Outcome out;
    const QFileInfo info(path);
    // completeBaseName drops the folder and only the last extension, so "a.b.xlsx" looks for sheet
    // "a.b".
    out.sheet = info.completeBaseName();

    SpreadsheetReader reader;
    reader.setProgress(progress);
    // Each open failure maps to the Result of the same name, and the function returns before any
    // sheet is read.
    switch (reader.open(path)) {
    case SpreadsheetReader::Status::Ok: break;
    case SpreadsheetReader::Status::CannotOpen: out.result = Result::CannotOpen; return out;
    case SpreadsheetReader::Status::NotSpreadsheet: out.result = Result::NotSpreadsheet; return out;
    case SpreadsheetReader::Status::Encrypted: out.result = Result::Encrypted; return out;
    case SpreadsheetReader::Status::Damaged: out.result = Result::Damaged; return out;
    case SpreadsheetReader::Status::Cancelled: out.result = Result::Cancelled; return out;
    }

    const QStringList sheets = reader.sheetNames();
    int sheet = int(sheets.indexOf(out.sheet));
    if (sheet < 0 && sheets.size() == 1)
        sheet = 0; // the program's own export, renamed by the user
    if (sheet < 0) {
        out.result = Result::NoSheet;
        return out;
    }
    // From here on, out.sheet holds the sheet's real name, which matters when the single-sheet
    // fallback was taken.
    out.sheet = sheets[sheet];

    QList<int> cellOf; // sheet column per customer column; empty until the header row
    // The code column is found case-insensitively; without one, column 0 is checked for empty
    // codes and duplicates.
    const int codeColumn = [&] {
        for (int i = 0; i < m_columns.size(); ++i)
            if (m_columns[i].field.compare(u"CompanyCode", Qt::CaseInsensitive) == 0)
                return i;
        return 0;
    }();
    bool failed = false;
    // Returns false so that the row callback can end readSheet with a single return refuse(...).
    const auto refuse = [&](Result result, int sheetRow, int column) {
        out.result = result;
        out.sheetRow = sheetRow;
        out.column = m_columns[column].header;
        out.width = m_columns[column].width;
        failed = true;
        return false;
    };

    const SpreadsheetReader::Status status = reader.readSheet(sheet, [&](int sheetRow, const QVariantList &cells) {
        if (cellOf.isEmpty()) {
            // The first row that holds anything names the columns.
            QStringList headers;
            for (const QVariant &cell : cells)
                headers << cellText(cell).trimmed();
            for (int i = 0; i < m_columns.size(); ++i) {
                // Headers must match exactly after trimming, and the first missing one ends the
                // reading with NoColumn.
                const int at = int(headers.indexOf(m_columns[i].header));
                if (at < 0) {
                    out.result = Result::NoColumn;
                    out.column = m_columns[i].header;
                    failed = true;
                    return false;
                }
                cellOf << at;
            }
            reader.keepColumns(cellOf); // the rest of a row is not even kept
            return true;
        }

        QStringList values;
        values.reserve(m_columns.size());
        bool any = false;
        for (int i = 0; i < m_columns.size(); ++i) {
            // What the file holds wrongly is refused before anything else, duplicates too.
            const QVariant cell = cells.value(cellOf[i]);
            if (cell.metaType() == QMetaType::fromType<SpreadsheetReader::FormulaWithoutValue>())
                return refuse(Result::FormulaNoValue, sheetRow, i);
            if (isLongNumber(cell))
                return refuse(Result::LongNumber, sheetRow, i);
            const QString text = cellText(cell);
            if (hasControlCharacters(text))
                return refuse(Result::ControlCharacter, sheetRow, i);
            any = any || !text.trimmed().isEmpty();
            values << text.trimmed();
        }
        // A blank row is skipped and counts neither as imported nor as a duplicate.
        if (!any)
            return true; // a row with nothing under the customer columns
        const QString &code = values[codeColumn];
        if (code.isEmpty())
            return refuse(Result::EmptyCode, sheetRow, codeColumn);
        // codes is a copy that also gains every stored code (see below), so a code repeated within
        // the sheet counts as a duplicate from its second row on. The caller's set is never
        // changed.
        if (codes.contains(code)) {
            ++out.duplicates;
            return true;
        }
        for (int i = 0; i < m_columns.size(); ++i) {
            QString &value = values[i];
            const CustomerColumn &column = m_columns[i];
            if (column.width == 0) {
                // Removing only \r turns a \r\n break into \n.
                value.remove(u'\r'); // a memo keeps one line per bank or account
            } else {
                if (value.contains(u'\n') || value.contains(u'\r'))
                    return refuse(Result::LineBreak, sheetRow, i);
                // Length is counted in UTF-16 units against the column's width.
                if (value.size() > column.width)
                    return refuse(Result::TooLong, sheetRow, i);
            }
            if (value.isEmpty() && !column.always)
                value = QString(); // not copied
            else if (value.isNull())
                value = QStringLiteral("");
        }
        if (!store(sheetRow, values)) {
            out.result = Result::Refused;
            out.sheetRow = sheetRow;
            failed = true;
            return false;
        }
        codes.insert(code);
        ++out.imported;
        return true;
    });
    // A refusal is checked first, so the status readSheet returns after a false from the callback
    // never overrides it.
    if (failed)
        return out;
    if (status != SpreadsheetReader::Status::Ok) {
        // Any other non-Ok status is reported as Damaged.
        out.result = status == SpreadsheetReader::Status::Cancelled ? Result::Cancelled
                   : status == SpreadsheetReader::Status::Encrypted ? Result::Encrypted
                                                                      : Result::Damaged;
        return out;
    }
    // No row was delivered at all, so the error names the code column's header.
    if (cellOf.isEmpty() && !m_columns.isEmpty()) {
        // An empty sheet has no header row at all.
        out.result = Result::NoColumn;
        out.column = m_columns[codeColumn].header;
        return out;
    }
    // A final report of 1000 can still cancel, and the result is then not Done, so
    // CustomerImport::run does not commit.
    if (progress && !progress(1000)) {
        out.result = Result::Cancelled;
        return out;
    }
    out.result = Result::Done;
    return out;
}
