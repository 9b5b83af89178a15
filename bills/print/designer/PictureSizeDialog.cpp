/*
 * Reads the resolution a picture file's header states and, with the pixel count, turns it into a
 * size in millimetres. The dialog offers that size, or the paper's width at the picture's
 * proportions, in two linked spin boxes. Editing either box sets the other through m_ratio, and
 * m_following stops the echo.
 */
#include "bills/print/designer/PictureSizeDialog.h"

#include "data/MessageTable.h"
#include "libs/report/ReportDocument.h"

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtEndian>

#include <cmath>

namespace {

constexpr double MmPerInch = 25.4;

quint32 big32(const char *p)
{
    return qFromBigEndian<quint32>(p);
}

quint16 big16(const char *p)
{
    return qFromBigEndian<quint16>(p);
}

// Dots per millimetre across and down, as the header says them; nothing when it does not.
std::optional<QSizeF> statedDensity(const QByteArray &bytes)
{
    const char *d = bytes.constData();
    const qsizetype n = bytes.size();
    if (bytes.startsWith("\x89PNG\r\n\x1a\n")) {
        // Chunks up to the image data; pHYs in pixels per metre when its unit is 1.
        for (qsizetype at = 8; at + 8 <= n;) {
            // Each chunk is a 4-byte length, a 4-byte type, the data and a 4-byte check, so the
            // next one starts 12 + length further on. A length beyond the file's size ends the
            // walk.
            const quint32 length = big32(d + at);
            const QByteArray type(d + at + 4, 4);
            if (type == "IDAT" || length > quint32(n))
                break;
            // pHYs data holds pixels per unit across and down, then the unit byte at +16. Per
            // metre ÷ 1000 gives dots per millimetre: 11811 becomes 11.811.
            if (type == "pHYs" && length == 9 && at + 17 <= n && d[at + 16] == 1) {
                const double x = big32(d + at + 8), y = big32(d + at + 12);
                return x > 0 && y > 0 ? std::optional(QSizeF(x / 1000, y / 1000)) : std::nullopt;
            }
            at += 12 + qsizetype(length);
        }
        return std::nullopt;
    }
    if (bytes.startsWith("\xff\xd8")) {
        // The markers before the image data; JFIF's density counts when its unit is the inch
        // (1) or the centimetre (2). A unit of 0 gives only the pixels' proportions.
        for (qsizetype at = 2; at + 4 <= n;) {
            // Every JPEG marker begins with 0xff; any other byte means the walk has lost its
            // place.
            if (uchar(d[at]) != 0xff)
                break;
            const uchar marker = uchar(d[at + 1]);
            if (marker == 0xda || marker == 0xd9)
                break;
            const quint16 length = big16(d + at + 2);
            // APP0 segment: "JFIF" with its nul at +4, the unit at +11, then the two 16-bit
            // densities. The length counts itself but not the marker, hence at += 2 + length
            // below.
            if (marker == 0xe0 && length >= 14 && at + 4 + 12 <= n && QByteArray(d + at + 4, 5) == QByteArray("JFIF", 5)) {
                const uchar unit = uchar(d[at + 11]);
                const double x = big16(d + at + 12), y = big16(d + at + 14);
                if ((unit == 1 || unit == 2) && x > 0 && y > 0) {
                    // Per inch ÷ 25.4 and per centimetre ÷ 10 both give dots per millimetre; 300
                    // dpi is about 11.81.
                    const double perMm = unit == 1 ? 1 / MmPerInch : 0.1;
                    return QSizeF(x * perMm, y * perMm);
                }
                return std::nullopt;
            }
            at += 2 + length;
        }
        return std::nullopt;
    }
    if (bytes.startsWith("BM") && n >= 46) {
        // The header's horizontal and vertical pixels per metre, 4 bytes each from offset 38; n ≥
        // 46 keeps both reads inside the file.
        const qint32 x = qFromLittleEndian<qint32>(d + 38), y = qFromLittleEndian<qint32>(d + 42);
        return x > 0 && y > 0 ? std::optional(QSizeF(x / 1000.0, y / 1000.0)) : std::nullopt;
    }
    return std::nullopt;
}

QString millimetres(double value)
{
    return QString::number(value, 'f', 1).remove(QStringLiteral(".0"));
}

} // namespace

std::optional<QSizeF> statedPictureSize(const QByteArray &bytes, QSize pixels)
{
    const auto density = statedDensity(bytes);
    // Needs both a stated density and pixels. For example, 2480 px across at 11.811 dots per
    // millimetre gives 210 mm.
    if (!density || pixels.isEmpty())
        return std::nullopt;
    return QSizeF(pixels.width() / density->width(), pixels.height() / density->height());
}

// An empty pixel size gives a ratio of 1, so the two boxes then follow each other one to one.
PictureSizeDialog::PictureSizeDialog(QSize pixels, std::optional<QSizeF> stated, QSizeF paper, QWidget *parent)
    : QDialog(parent), m_ratio(pixels.isEmpty() ? 1.0 : double(pixels.height()) / pixels.width())
{
    setObjectName(QStringLiteral("PictureSizeDialog"));
    setWindowTitle(SCnDesignPictureSizeCaption);
    const double low = ReportLimits::MinPaper, high = ReportLimits::MaxPaper;
    // A stated size that no form can have (a photo "at 72 dpi") is no help: the paper's width is.
    const bool useStated = stated && stated->width() >= low && stated->width() <= high && stated->height() >= low
        && stated->height() <= high;
    // Without a usable stated size, the offer is the paper's width at the picture's proportions:
    // 800 × 600 pixels on paper 210 mm wide offers 210 × 157.5.
    QSizeF offered = useStated ? *stated : QSizeF(paper.width(), paper.width() * m_ratio);
    QString explain;
    // The dots per inch shown are worked back as pixels ÷ millimetres × 25.4: 2480 px over 210 mm
    // gives 300.
    if (useStated)
        explain = fillMessage(SCnDesignPictureSizeStated,
                              {QString::number(qRound(pixels.width() / stated->width() * MmPerInch)),
                               millimetres(stated->width()), millimetres(stated->height())});
    else
        explain = fillMessage(SCnDesignPictureSizeNone, millimetres(paper.width()));
    ExplainLabel = new QLabel(explain + QStringLiteral("\n") + SCnDesignPictureSizeAsk, this);
    ExplainLabel->setObjectName(QStringLiteral("ExplainLabel"));
    ExplainLabel->setWordWrap(true);

    const QStringList labels = SCnDesignPictureSizeLabels.split(u'|');
    WidthBox = new QDoubleSpinBox(this);
    HeightBox = new QDoubleSpinBox(this);
    WidthBox->setObjectName(QStringLiteral("WidthBox"));
    HeightBox->setObjectName(QStringLiteral("HeightBox"));
    for (QDoubleSpinBox *box : {WidthBox, HeightBox}) {
        box->setDecimals(1);
        box->setRange(low, high);
        box->setSuffix(QStringLiteral(" 毫米"));
        box->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("2000.0")) * 2);
    }
    WidthBox->setValue(offered.width());
    HeightBox->setValue(offered.height());
    connect(WidthBox, &QDoubleSpinBox::valueChanged, this, [this] { follow(WidthBox); });
    connect(HeightBox, &QDoubleSpinBox::valueChanged, this, [this] { follow(HeightBox); });

    auto *form = new QFormLayout;
    auto *widthLabel = new QLabel(labels.value(0), this);
    auto *heightLabel = new QLabel(labels.value(1), this);
    widthLabel->setBuddy(WidthBox);
    heightLabel->setBuddy(HeightBox);
    form->addRow(widthLabel, WidthBox);
    form->addRow(heightLabel, HeightBox);

    auto *buttons = new QDialogButtonBox(this);
    OkButton = buttons->addButton(SCnMsgButtonOK, QDialogButtonBox::AcceptRole);
    CancelButton = buttons->addButton(SCnDesignButtonCancel, QDialogButtonBox::RejectRole);
    OkButton->setObjectName(QStringLiteral("OkButton"));
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    OkButton->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(ExplainLabel);
    layout->addLayout(form);
    layout->addWidget(buttons);
    setMinimumWidth(fontMetrics().averageCharWidth() * 60);
    WidthBox->setFocus();
    WidthBox->selectAll();
}

QSizeF PictureSizeDialog::sizeMm() const
{
    return QSizeF(WidthBox->value(), HeightBox->value());
}

void PictureSizeDialog::follow(QDoubleSpinBox *typed)
{
    // Setting the other box fires its valueChanged and calls follow again. The flag drops that
    // call, so the typed value is not recomputed from its own echo.
    if (m_following)
        return;
    m_following = true;
    // Height is width × ratio and width is height ÷ ratio: at a ratio of 0.75, a width of 200 mm
    // gives a height of 150.
    if (typed == WidthBox)
        HeightBox->setValue(WidthBox->value() * m_ratio);
    else
        WidthBox->setValue(HeightBox->value() / m_ratio);
    m_following = false;
}
