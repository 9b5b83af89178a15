// A prepared report: pages of positioned, fully evaluated drawing items, ready for any painter.
// It is also what prepared-report files (".rmp") hold, so the preview can save and reopen it.
#pragma once

#include "ReportDocument.h"

#include <QImage>
#include <QLineF>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>

struct PreparedItem
{
    enum class Kind { Text, Line, Picture };
    Kind kind = Kind::Text;
    bool printable = true;   // false: shown in the preview only (e.g. the picture of the form)
    QRectF rect;             // mm
    // Text
    QString text;
    ReportFont font;
    int flags = 0;           // Qt::Alignment and text flags
    // Line
    QLineF line;             // mm
    double lineWidth = 0.3;  // mm
    quint32 color = 0xff000000;
    // Picture
    int picture = -1;        // index into PreparedReport::pictures
};

struct PreparedPage
{
    QSizeF size;             // mm
    QList<PreparedItem> items;
};

struct PreparedPicture
{
    QByteArray data;         // the encoded bytes as the template held them
    QImage image;
};

class PreparedReport
{
public:
    QString name;
    QList<PreparedPage> pages;
    QList<PreparedPicture> pictures;

    bool isEmpty() const { return pages.isEmpty(); }

    // Prepared-report files: a compressed JSON form; loading validates sizes, counts and pictures,
    // and refuses (tooLarge) a file that would need more memory than its limits allow, before
    // it unpacks or builds more than they allow.
    QByteArray toBytes() const;
    static std::optional<PreparedReport> fromBytes(const QByteArray &bytes, QString *error, bool *tooLarge = nullptr);
    bool saveToFile(const QString &path, QString *error) const;
    static std::optional<PreparedReport> loadFromFile(const QString &path, QString *error);

private:
    static std::optional<PreparedReport> parse(const QByteArray &bytes, QString *error, bool *tooLarge);
};
