// Reads each input as the XML parts of an .xlsx workbook, packed into a zip here, so that the
// mutations reach the sheet, shared-string, style and workbook parts that a zipped input
// hides. The input is the parts separated by "@@@@": the sheet, the shared strings, the
// styles and (optionally) the workbook; the package's relationships are fixed.
#include "data/CustomerSheet.h"
#include "fuzz/customerimport/BookColumns.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <zip.h>

#include <cstdint>

namespace {

// Package-level relationships with one entry pointing the package at xl/workbook.xml, so a reader
// can find the workbook without any input bytes.
const QByteArray PackageRels =
    "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
    "Target=\"xl/workbook.xml\"/></Relationships>";
// Maps rId1, rId2 and rId3 of the workbook to the sheet, shared strings and styles parts; the
// styles target is written as a path from the package root, while the other two are relative to
// xl/.
const QByteArray WorkbookRels =
    "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
    "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings\" Target=\"sharedStrings.xml\"/>"
    "<Relationship Id=\"rId3\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" Target=\"/xl/styles.xml\"/>"
    "</Relationships>";
// Default workbook used when the fourth part is empty: one sheet whose r:id is rId1, the sheet
// relationship above.
const QByteArray Workbook =
    "<?xml version=\"1.0\"?><workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
    "<sheet name=\"\xE5\xAE\xA2\xE6\x88\xB7\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";

// Passing 0 as the last argument means libzip does not free the buffer. When zip_file_add fails,
// the archive has not taken the source, so it is freed here; returns false on either failure.
bool add(zip_t *zip, const char *name, const QByteArray &bytes)
{
    // The archive reads the buffer when it is closed: it must outlive zip_close.
    zip_source_t *source = zip_source_buffer(zip, bytes.constData(), zip_uint64_t(bytes.size()), 0);
    if (!source)
        return false;
    const zip_int64_t index = zip_file_add(zip, name, source, ZIP_FL_OVERWRITE);
    if (index < 0) {
        zip_source_free(source);
        return false;
    }
    // Stored without compression, so the part's bytes go into the archive as they are.
    zip_set_file_compression(zip, zip_uint64_t(index), ZIP_CM_STORE, 0);
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Made once per process: every run overwrites the same file in the same folder, and the sheet
    // reader is built once from bookColumns().
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/fuzz-customer-xml-XXXXXX"));
    static const QString path = dir.filePath(QStringLiteral("客户.xlsx"));
    static const QByteArray native = QFile::encodeName(path);
    static const CustomerSheet sheet(bookColumns());

    // fromRawData does not copy the input. A run of k '@' between two pieces becomes k-1 empty
    // pieces, which the loop below counts.
    const QList<QByteArray> parts = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size)).split('@');
    // "@@@@" separates the parts; a lone "@" stays in its part.
    QList<QByteArray> joined{QByteArray()};
    int ats = 0;
    for (int i = 0; i < parts.size(); ++i) {
        if (i > 0)
            ++ats;
        // Example: "a@@@@b" splits into a, four empty pieces and b, and reaches b with ats 4,
        // which starts part two. A run of five also starts a new part, dropping all five '@'.
        // "a@b" keeps "a@b" in one part. Once four parts exist, separators stay as text in the
        // fourth. The last piece is taken even when empty, so a trailing "@@@@" still adds an
        // empty part.
        if (!parts[i].isEmpty() || i == parts.size() - 1) {
            if (ats >= 4 && joined.size() < 4)
                joined << QByteArray();
            else
                joined.last().append(QByteArray(ats, '@'));
            ats = 0;
            joined.last().append(parts[i]);
        }
    }
    // Pads to four entries so joined[0..3] can be indexed; missing parts become empty.
    while (joined.size() < 4)
        joined << QByteArray();

    int error = 0;
    // ZIP_TRUNCATE empties the previous run's archive at the same path.
    zip_t *zip = zip_open(native.constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!zip)
        return 0;
    const QByteArray workbook = joined[3].isEmpty() ? Workbook : joined[3];
    const bool ok = add(zip, "_rels/.rels", PackageRels) && add(zip, "xl/_rels/workbook.xml.rels", WorkbookRels)
                    && add(zip, "xl/workbook.xml", workbook) && add(zip, "xl/worksheets/sheet1.xml", joined[0])
                    && add(zip, "xl/sharedStrings.xml", joined[1]) && add(zip, "xl/styles.xml", joined[2]);
    // zip_close writes the archive and frees the handle only on success; otherwise zip_discard
    // frees it without writing.
    if (!ok || zip_close(zip) != 0) {
        zip_discard(zip);
        return 0;
    }
    int stored = 0;
    const CustomerSheet::Outcome outcome = sheet.read(
        path, {QStringLiteral("C001")},
        [&](int sheetRow, const QStringList &values) {
            // Every row handed over must carry 12 values and a sheet row of at least 1.
            if (values.size() != 12 || sheetRow < 1)
                __builtin_trap();
            ++stored;
            return true;
        });
    // Only a Done outcome is checked: its imported count must equal the rows passed to the
    // callback.
    if (outcome.result == CustomerSheet::Result::Done && outcome.imported != stored)
        __builtin_trap();
    return 0;
}
