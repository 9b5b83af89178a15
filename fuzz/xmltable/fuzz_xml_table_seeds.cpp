// Writes seed table files for fuzz_xml_table into a folder: our writer's output for a table
// of every column type (with NULLs, empty text, quotes, line breaks and Chinese), an empty
// table, the XML 1.1 form of a table whose texts hold control characters, the first table in
// UTF-16 as ADO writes through a Unicode stream, and the same table in our earlier format.
#include "admin/BackupTableFile.h"
#include "admin/XmlTableFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStringEncoder>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2)
        return 2;
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);
    const QList<FieldDef> columns = {
        {"ID", FieldType::AutoInc, 0, {}},     {"Payee", FieldType::Text, 60, {}},   {"Bank", FieldType::Memo, 0, {}},
        {"MoneyT", FieldType::Currency, 0, {}}, {"MakeDate", FieldType::DateTime, 0, {}}, {"DatePrint", FieldType::Boolean, 0, {}},
        {"Way", FieldType::SmallInt, 0, {}},    {"Count", FieldType::Integer, 0, {}}, {"Pic", FieldType::Blob, 0, {}},
        {"Odd name", FieldType::Text, 10, {}},
    };
    const QList<QVariantList> rows = {
        {1, QStringLiteral("深圳市\"华强\"&<贸易>"), QStringLiteral("工行\r\n建行"), qlonglong(12345000), "2024-02-29 08:30:15",
         1, 2, 70000, QByteArray("\0\1\xff", 3), "x y"},
        {2, QString(""), QVariant(), qlonglong(-1), "1999-12-31 23:59:59.250", 0, -32768, QVariant(), QByteArray(), QVariant()},
        {3, QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()},
    };
    auto write = [&](const QString &name, const QList<QVariantList> &content,
                     XmlTableWriter::Version version = XmlTableWriter::Version::Xml10) {
        QFile f(folder + u'/' + name);
        if (!f.open(QIODevice::WriteOnly))
            return false;
        XmlTableWriter w(f, version);
        w.writeSchema(columns);
        for (const QVariantList &r : content)
            if (!w.writeRow(r))
                return false;
        return w.finish();
    };
    QList<QVariantList> controls = rows;
    controls[0][1] = QString::fromUtf16(u"响铃\u0007 \u0000 \u0085\u2028 \uFDD0\uE001");
    controls[1][2] = QStringLiteral("&#x7;\x1b[0m");
    if (!write("every-type.xml", rows) || !write("empty.xml", {}) || !write("controls-xml11.xml", controls, XmlTableWriter::Version::Xml11))
        return 1;
    QFile utf8(folder + QStringLiteral("/every-type.xml"));
    if (!utf8.open(QIODevice::ReadOnly))
        return 1;
    const QString text = QString::fromUtf8(utf8.readAll());
    for (auto [name, encoding] : {std::pair{"utf16le.xml", QStringConverter::Utf16LE}, std::pair{"utf16be.xml", QStringConverter::Utf16BE}}) {
        QStringEncoder encoder(encoding, QStringConverter::Flag::WriteBom);
        QFile out(folder + u'/' + QLatin1String(name));
        if (!out.open(QIODevice::WriteOnly) || out.write(encoder(text)) < 0)
            return 1;
    }
    BackupTable old;
    for (const FieldDef &c : columns)
        old.fields.append({c.name, c.type});
    old.rows = rows;
    QFile f(folder + QStringLiteral("/own-format.dat"));
    return f.open(QIODevice::WriteOnly) && WriteBackupTable(old, f) ? 0 : 1;
}
