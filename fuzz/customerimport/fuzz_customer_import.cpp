// Reads each input as a customer workbook: the file is written under the name 客户.xls, and
// the import's reading (workbook, sheet, header row, every row's fields) runs over it as the
// customer book's 导入 would, with the book's column widths and a code already in the book.
#include "data/CustomerSheet.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>

namespace {

QList<CustomerColumn> bookColumns()
{
    const QList<std::tuple<const char *, const char16_t *, int>> table = {
        {"CompanyCode", u"企业编码", 20}, {"CompanyType", u"企业类别", 50}, {"CompanyName", u"企业名称", 80},
        {"ShortName", u"企业简称", 50},   {"Bank", u"开户银行", 0},         {"Account", u"帐号", 0},
        {"Address", u"企业地址", 80},     {"Linkman", u"联系人", 12},       {"PhoneNumber", u"联系电话", 20},
        {"Province", u"省", 50},          {"City", u"城市", 50},            {"Postcode", u"邮编", 6}};
    QList<CustomerColumn> columns;
    for (const auto &[field, header, width] : table) {
        CustomerColumn c;
        c.field = QString::fromLatin1(field);
        c.header = QString::fromUtf16(header);
        c.width = width;
        c.always = c.field == u"CompanyCode" || c.field == u"CompanyName";
        columns << c;
    }
    return columns;
}

} // namespace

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
