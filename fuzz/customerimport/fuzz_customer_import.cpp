// Reads each input as a customer workbook: the file is written under the name 客户.xls, and
// the import's reading (workbook, sheet, header row, every row's fields) runs over it as the
// customer book's 导入 would, with the book's column widths and a code already in the book.
#include "data/CustomerSheet.h"
#include "fuzz/customerimport/BookColumns.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/fuzz-customer-XXXXXX"));
    static const QString path = dir.filePath(QStringLiteral("客户.xls"));
    static const CustomerSheet sheet(bookColumns());
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    int stored = 0;
    const CustomerSheet::Outcome outcome = sheet.read(
        path, {QStringLiteral("C001")},
        [&](int sheetRow, const QStringList &values) {
            // What the import would store: one value per column, each within its width.
            if (values.size() != 12 || sheetRow < 1)
                __builtin_trap();
            ++stored;
            return true;
        },
        [](int permille) { return permille >= 0 && permille <= 1000; });
    if (outcome.result == CustomerSheet::Result::Done && outcome.imported != stored)
        __builtin_trap();
    return 0;
}
