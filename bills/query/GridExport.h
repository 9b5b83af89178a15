// Export of a query grid to a spreadsheet file (.xlsx): the grid's columns in the order shown,
// headed by their labels, every row of the query in the grid's order, amounts as numbers with
// two decimals (as text where a number cannot show every digit), dates as dates, texts (account
// numbers, postcodes, telephone numbers) as text so that no digit is lost, and last the footer
// as it shows: its kind's caption and value under the amount's column. The file is written
// beside the target under a temporary name and put in its place only when it is complete.
#pragma once

#include <QList>
#include <QString>
#include <stdexcept>

class QueryModel;

class ExportError : public std::runtime_error
{
public:
    explicit ExportError(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

namespace GridExport {

// The save dialog's filter (Qt form).
QString fileFilter();
// The chosen name with its extension replaced by ".xlsx" (a name without one gets it).
QString withXlsxExtension(const QString &fileName);

// Writes the model's rows in the given model columns (the grid's visible columns in their
// shown order). Throws ExportError, leaving any earlier file of that name as it was, or
// DbError when the rows cannot be read.
void exportToXlsx(const QueryModel &model, const QList<int> &columns, const QString &fileName);

} // namespace GridExport
