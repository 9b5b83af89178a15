#include "bills/query/GridExport.h"

#include "bills/query/QueryModel.h"
#include "data/MessageTable.h"
#include "ui/GridTexts.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <xlsxwriter.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <sys/stat.h>

namespace {

constexpr lxw_row_t SheetRows = 1048576; // the most rows a worksheet holds
// A spreadsheet number shows at most 15 significant digits: an amount of ten thousand billion
// or more cannot show its cents as a number and goes in as its text.
constexpr __int128 LargestNumberUnits = __int128(100000000000000000); // 10^13 in ten-thousandths

// Display width of a text in spreadsheet character units: CJK characters take two.
int textWidth(const QString &s)
{
    int w = 0;
    for (QChar c : s)
        w += c.unicode() >= 0x1100 ? 2 : 1;
    return w;
}

struct ColumnOut
{
    FieldType type;
    QByteArray label;
    double width;
};

class Writer
{
public:
    Writer(const QString &fileName, const QList<ColumnOut> &columns, const QString &target)
        : m_columns(columns), m_target(target)
    {
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE; // rows stream to disk: memory stays flat
        m_book = workbook_new_opt(QFile::encodeName(fileName).constData(), &options);
        if (!m_book)
            failed(LXW_ERROR_MEMORY_MALLOC_FAILED);
        try {
            addFormats();
            newSheet();
        } catch (...) {
            lxw_workbook_free(m_book);
            throw;
        }
    }

    void addFormats()
    {
        m_header = workbook_add_format(m_book);
        format_set_bold(m_header);
        format_set_align(m_header, LXW_ALIGN_CENTER);
        m_money = workbook_add_format(m_book);
        format_set_num_format(m_money, "0.00");
        m_date = workbook_add_format(m_book);
        format_set_num_format(m_date, "yyyy-m-d");
        m_dateTime = workbook_add_format(m_book);
        format_set_num_format(m_dateTime, "yyyy-m-d h:mm:ss");
        m_sumLabel = workbook_add_format(m_book);
        format_set_bold(m_sumLabel);
        m_sumMoney = workbook_add_format(m_book);
        format_set_bold(m_sumMoney);
        format_set_num_format(m_sumMoney, "0.00");
        m_sumText = workbook_add_format(m_book);
        format_set_bold(m_sumText);
        format_set_align(m_sumText, LXW_ALIGN_RIGHT);
        m_moneyText = workbook_add_format(m_book);
        format_set_align(m_moneyText, LXW_ALIGN_RIGHT);
    }

    ~Writer()
    {
        if (m_book)
            lxw_workbook_free(m_book); // only when close() never ran: nothing is written
    }

    void row(const QVariantList &values)
    {
        if (m_row >= SheetRows)
            newSheet();
        for (int c = 0; c < values.size(); ++c)
            cell(m_row, lxw_col_t(c), values[c], m_columns[c].type);
        ++m_row;
    }

    // The footer row: the caption in the first column (the next one when the amount's column
    // is the first) and the value as the footer shows it under the amount's column.
    void footer(int sumColumn, const QString &caption, const QString &value, bool isCount)
    {
        if (m_row >= SheetRows)
            newSheet();
        const lxw_col_t captionColumn = sumColumn != 0 ? 0 : 1;
        if (int(captionColumn) < m_columns.size())
            check(worksheet_write_string(m_sheet, m_row, captionColumn, caption.toUtf8().constData(), m_sumLabel));
        if (value.isEmpty())
            return;
        if (isCount) {
            check(worksheet_write_number(m_sheet, m_row, lxw_col_t(sumColumn), value.toDouble(), m_sumLabel));
            return;
        }
        // The figure shown, to the cent; one with more digits than a number shows, as text.
        const QString whole = value.startsWith(u'-') ? value.mid(1) : value;
        if (whole.indexOf(u'.') <= 13)
            check(worksheet_write_number(m_sheet, m_row, lxw_col_t(sumColumn), value.toDouble(), m_sumMoney));
        else
            check(worksheet_write_string(m_sheet, m_row, lxw_col_t(sumColumn), value.toUtf8().constData(), m_sumText));
    }

    void close()
    {
        const lxw_error e = workbook_close(m_book);
        m_book = nullptr; // freed by workbook_close whatever it returns
        check(e);
    }

private:
    void newSheet()
    {
        m_sheet = workbook_add_worksheet(m_book, nullptr);
        if (!m_sheet)
            failed(LXW_ERROR_MEMORY_MALLOC_FAILED);
        for (int c = 0; c < m_columns.size(); ++c) {
            check(worksheet_set_column(m_sheet, lxw_col_t(c), lxw_col_t(c), m_columns[c].width, nullptr));
            check(worksheet_write_string(m_sheet, 0, lxw_col_t(c), m_columns[c].label.constData(), m_header));
        }
        m_row = 1;
    }

    void cell(lxw_row_t r, lxw_col_t c, const QVariant &v, FieldType type)
    {
        if (v.isNull())
            return;
        switch (type) {
        case FieldType::Currency: {
            // A spreadsheet number is binary: the nearest one to the exact amount, shown with
            // two decimals, while it can show every digit; beyond, the amount as the grid shows it.
            const qint64 units = v.toLongLong();
            if (units < LargestNumberUnits && units > -LargestNumberUnits)
                check(worksheet_write_number(m_sheet, r, c, double(units) / Money::Scale, m_money));
            else
                check(worksheet_write_string(m_sheet, r, c, Money::fromUnits(units).toString(2).toUtf8().constData(), m_moneyText));
            return;
        }
        case FieldType::SmallInt:
        case FieldType::Integer:
        case FieldType::AutoInc:
            check(worksheet_write_number(m_sheet, r, c, double(v.toLongLong()), nullptr));
            return;
        case FieldType::Boolean:
            check(worksheet_write_boolean(m_sheet, r, c, v.toLongLong() != 0, nullptr));
            return;
        case FieldType::DateTime: {
            QDate date;
            QTime time;
            if (!QueryModel::splitDateTime(v, &date, &time))
                return;
            if (date.year() >= 1900 && date.year() <= 9999) {
                lxw_datetime d{date.year(), date.month(), date.day(), time.hour(), time.minute(), double(time.second())};
                check(worksheet_write_datetime(m_sheet, r, c, &d, time == QTime(0, 0) ? m_date : m_dateTime));
                return;
            }
            break; // a date the spreadsheet cannot hold stays as text
        }
        default:
            break;
        }
        const QByteArray text = QueryModel::displayText(v, type).toUtf8();
        check(worksheet_write_string(m_sheet, r, c, text.constData(), nullptr));
    }

    void check(lxw_error e)
    {
        if (e != LXW_NO_ERROR)
            failed(e);
    }

    [[noreturn]] void failed(lxw_error e)
    {
        throw ExportError(QStringLiteral("Cannot write the file \"%1\": %2")
                              .arg(QDir::toNativeSeparators(m_target), QString::fromUtf8(lxw_strerror(e))));
    }

    QList<ColumnOut> m_columns;
    QString m_target;
    lxw_workbook *m_book = nullptr;
    lxw_worksheet *m_sheet = nullptr;
    lxw_format *m_header = nullptr, *m_money = nullptr, *m_date = nullptr, *m_dateTime = nullptr;
    lxw_format *m_sumLabel = nullptr, *m_sumMoney = nullptr, *m_sumText = nullptr, *m_moneyText = nullptr;
    lxw_row_t m_row = 0;
};

GridText summaryCaption(QueryModel::Summary kind)
{
    switch (kind) {
    case QueryModel::Summary::Min: return GridText::Min;
    case QueryModel::Summary::Max: return GridText::Max;
    case QueryModel::Summary::Count: return GridText::Count;
    case QueryModel::Summary::Average: return GridText::Average;
    default: return GridText::Sum;
    }
}

double widthFor(const QueryField &f)
{
    int w = textWidth(f.label) + 2;
    switch (f.type) {
    case FieldType::Currency: w = std::max(w, 14); break;
    case FieldType::DateTime: w = std::max(w, 11); break;
    case FieldType::Text: w = std::max(w, std::min(f.size, 40) + 2); break;
    default: w = std::max(w, 8); break;
    }
    return w;
}

} // namespace

namespace GridExport {

QString fileFilter()
{
    return SCnExcelFilesKind;
}

QString withXlsxExtension(const QString &fileName)
{
    const QFileInfo info(fileName);
    const QString suffix = info.suffix();
    QString base = fileName;
    if (!suffix.isEmpty() && !info.completeBaseName().isEmpty())
        base.chop(suffix.size() + 1);
    return base + QStringLiteral(".xlsx");
}

namespace {

// The mode a file created now would get: 0666 less the umask (read from the kernel, so that the
// process's umask is never changed, not even for a moment).
mode_t newFileMode()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("Umask:")) {
                bool ok = false;
                const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    return mode_t(0666 & ~mask);
            }
        }
    }
    return 0644;
}

// Gives the open temporary file the mode of the file it will replace, or of a new file.
bool takeModeOf(QTemporaryFile &temp, const QString &target)
{
    struct stat existing {};
    const mode_t mode = ::stat(QFile::encodeName(target).constData(), &existing) == 0 && S_ISREG(existing.st_mode)
        ? mode_t(existing.st_mode & 07777)
        : newFileMode();
    return ::fchmod(temp.handle(), mode) == 0;
}

} // namespace

void exportToXlsx(const QueryModel &model, const QList<int> &columns, const QString &fileName)
{
    const QString target = QFileInfo(fileName).absoluteFilePath();
    QList<ColumnOut> out;
    int sumColumn = -1;
    for (int c : columns) {
        const QueryField *f = model.kind().field(model.fieldAt(c));
        if (!f)
            continue;
        out.append({f->type, f->label.toUtf8(), widthFor(*f)});
        if (c == model.sumColumn())
            sumColumn = int(out.size()) - 1;
    }

    const QFileInfo info(target);
    QTemporaryFile temp(info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".XXXXXX"));
    if (!temp.open())
        throw ExportError(QStringLiteral("Cannot write the file \"%1\": %2")
                              .arg(QDir::toNativeSeparators(target), temp.errorString()));
    // The file keeps the clerk's privacy settings: a new one gets the mode the umask gives any new
    // file, a replaced one keeps its own. The temporary file starts private (0600) and is set to
    // that mode while still empty, so it is never more open than the file it becomes.
    if (!takeModeOf(temp, target))
        throw ExportError(QStringLiteral("Cannot write the file \"%1\": %2")
                              .arg(QDir::toNativeSeparators(target), QString::fromLocal8Bit(std::strerror(errno))));
    temp.close(); // the spreadsheet writer opens it by name

    QList<int> modelColumns;
    for (int c : columns)
        if (model.kind().field(model.fieldAt(c)))
            modelColumns << c;
    {
        Writer writer(temp.fileName(), out, target);
        model.forEachRow(modelColumns, [&](int, const QVariantList &values) { writer.row(values); });
        // The footer as it shows: its kind's caption and value ("无" shows nothing).
        if (sumColumn >= 0 && model.rowCount() > 0 && model.summary() != QueryModel::Summary::None)
            writer.footer(sumColumn, gridText(summaryCaption(model.summary())), model.summaryText(),
                          model.summary() == QueryModel::Summary::Count);
        writer.close();
    }

    std::error_code ec;
    std::filesystem::rename(QFile::encodeName(temp.fileName()).constData(), QFile::encodeName(target).constData(), ec);
    if (ec)
        throw ExportError(QStringLiteral("Cannot write the file \"%1\": %2")
                              .arg(QDir::toNativeSeparators(target), QString::fromLocal8Bit(ec.message().c_str())));
    temp.setAutoRemove(false); // it is the target now
}

} // namespace GridExport
