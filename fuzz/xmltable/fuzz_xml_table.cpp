// Fuzzes the readers of a backup package's table files over any bytes (UTF-8, UTF-16 and XML 1.1
// rowsets among the seeds). Whatever the input, they end without a crash, a large allocation or
// a hang, and every row they accept has one value per column, each of the kind its column
// declares; so does every value of our earlier format that passes its check.
#include "admin/BackupTableFile.h"
#include "admin/XmlTableFile.h"

#include <QBuffer>

#include <cstdint>
#include <cstdlib>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

bool hasKindOf(FieldType type, const QVariant &v)
{
    if (v.isNull())
        return true;
    switch (type) {
    case FieldType::Text:
    case FieldType::Memo:
    case FieldType::DateTime: return v.typeId() == QMetaType::QString;
    case FieldType::Blob: return v.typeId() == QMetaType::QByteArray;
    default: return v.typeId() == QMetaType::LongLong;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    CheckXmlTableDigest(buffer);
    check(buffer.pos() == 0);
    isXmlTableStart(bytes.left(64));
    XmlTableReader reader(buffer);
    if (reader.readSchema()) {
        const QList<XmlColumn> columns = reader.columns();
        check(!columns.isEmpty());
        QVariantList row;
        while (reader.readRow(row)) {
            check(row.size() == columns.size());
            for (qsizetype i = 0; i < row.size(); ++i)
                check(hasKindOf(columns[i].type, row[i]));
        }
    }
    buffer.seek(0);
    BackupTable table;
    if (ReadBackupTable(buffer, table)) {
        for (QVariantList &r : table.rows) {
            check(r.size() == table.fields.size());
            // A value the earlier format's check lets through has the rowset reader's form.
            for (qsizetype i = 0; i < r.size(); ++i)
                if (CheckEarlierValue(table.fields[i].type, r[i]) && table.fields[i].type != FieldType::Unknown)
                    check(hasKindOf(table.fields[i].type, r[i]));
        }
    }
    return 0;
}
