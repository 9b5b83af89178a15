// Reads back what a PDF puts on paper: renders a page with pdftoppm and finds the ink.
#pragma once

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QRect>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace PdfInk {

inline bool available()
{
    return !QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty()
        && !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty();
}

// The first page at `dpi`, grey.
inline QImage render(const QString &pdf, int dpi)
{
    QTemporaryDir dir;
    QProcess::execute(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-gray"),
                                                   QStringLiteral("-png"), QStringLiteral("-f"), QStringLiteral("1"),
                                                   QStringLiteral("-singlefile"), pdf, dir.filePath(QStringLiteral("page"))});
    return QImage(dir.filePath(QStringLiteral("page.png"))).convertToFormat(QImage::Format_Grayscale8);
}

// Bounding box of the pixels darker than mid-grey inside `within` (the whole page when null).
inline QRect inkBox(const QImage &image, QRect within = {})
{
    if (within.isNull())
        within = image.rect();
    within &= image.rect();
    int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;
    for (int y = within.top(); y <= within.bottom(); ++y) {
        const uchar *line = image.constScanLine(y);
        for (int x = within.left(); x <= within.right(); ++x)
            if (line[x] < 128) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

// The text of a PDF as pdftotext reads it; radicals that some CJK fonts map to are folded back
// to the ideographs they stand for.
inline QString text(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    p.waitForFinished(30000);
    QString t = QString::fromUtf8(p.readAllStandardOutput());
    // Kangxi radicals fold by compatibility normalisation; the supplement's need a table.
    t = t.normalized(QString::NormalizationForm_KC);
    static const QList<QPair<char16_t, char16_t>> supplement = {{0x2EC6, u'角'}, {0x2ED8, u'青'}, {0x2EA0, u'民'},
                                                                {0x2EBC, u'肉'}, {0x2EE9, u'黄'}};
    for (const auto &[from, to] : supplement)
        t.replace(QChar(from), QChar(to));
    return t;
}

} // namespace PdfInk
