// Reads each input as the bytes that the .xls reader program wrote, as the program takes them: at
// once, and again in pieces of a size the input's first byte gives. The frames must come out the
// same either way, every value within a workbook's limits, and a broken stream stays broken.
//   fuzz_xls_frames -write FOLDER FILE.xls...   writes the frames of real workbooks as seeds
#include "fuzz/FuzzCheck.h"
#include "libs/spreadsheet/SpreadsheetReader.h"
#include "libs/spreadsheet/XlsDump.h"
#include "libs/spreadsheet/XlsFrameReader.h"

#include <QFile>
#include <QList>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

struct Frame
{
    XlsFrameReader::Event event;
    QString name;
    int status, row, column;
    QVariant value;
    bool operator==(const Frame &o) const
    {
        return event == o.event && name == o.name && status == o.status && row == o.row && column == o.column && value == o.value;
    }
};

QList<Frame> frames(const char *data, size_t size, size_t piece)
{
    XlsFrameReader reader;
    QList<Frame> out;
    size_t at = 0;
    for (;;) {
        const size_t n = std::min(piece, size - at);
        reader.append(data + at, qsizetype(n));
        at += n;
        for (;;) {
            const XlsFrameReader::Event event = reader.next();
            if (event == XlsFrameReader::Event::NeedMore)
                break;
            out << Frame{event, reader.name(), reader.status(), reader.row(), reader.column(), reader.value()};
            if (event == XlsFrameReader::Event::Broken) {
                check(reader.next() == XlsFrameReader::Event::Broken);
                return out;
            }
            if (event == XlsFrameReader::Event::Cell) {
                check(reader.row() >= 0 && reader.row() < SpreadsheetReader::MaxRows);
                check(reader.column() >= 0 && reader.column() < SpreadsheetReader::MaxColumns);
                const QVariant v = reader.value();
                check(v.typeId() != QMetaType::QString || v.toString().size() <= SpreadsheetReader::MaxCellCharacters);
                check(v.typeId() != QMetaType::Double || std::isfinite(v.toDouble()));
            }
        }
        if (at >= size)
            return out;
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    if (*argc < 3 || std::string((*argv)[1]) != "-write")
        return 0;
    for (int i = 3; i < *argc; ++i) {
        std::string bytes;
        XlsDump dump([&](const char *data, size_t size) {
            bytes.append(data, size);
            return true;
        });
        if (dump.open((*argv)[i]))
            dump.sheet(0);
        QFile out(QString::fromLocal8Bit((*argv)[2]) + QStringLiteral("/frames%1").arg(i - 2));
        if (out.open(QIODevice::WriteOnly))
            out.write(bytes.data(), qint64(bytes.size()));
    }
    std::exit(0);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const size_t piece = 1 + data[0] % 97;
    const char *bytes = reinterpret_cast<const char *>(data + 1);
    check(frames(bytes, size - 1, size) == frames(bytes, size - 1, piece));
    return 0;
}
