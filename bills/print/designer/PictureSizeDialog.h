// The size on paper of a form's picture, asked before the picture is placed: the size its file
// states (a scan's resolution), or, when it states none (most photos and many scans), the
// template's paper width with the picture's proportions. The clerk measures the real form and
// types its width or its height in millimetres; the other follows the picture's proportions.
// The paper takes that size and the picture covers it.
#pragma once

#include <QDialog>
#include <QSize>
#include <QSizeF>
#include <optional>

class QDoubleSpinBox;
class QLabel;
class QPushButton;

// The size in millimetres that a picture file states through its resolution (PNG pHYs in
// metres, JPEG JFIF in inches or centimetres, BMP): nothing when it states none. Only the
// file's header is read.
std::optional<QSizeF> statedPictureSize(const QByteArray &bytes, QSize pixels);

class PictureSizeDialog : public QDialog
{
    Q_OBJECT
public:
    PictureSizeDialog(QSize pixels, std::optional<QSizeF> stated, QSizeF paper, QWidget *parent);

    QSizeF sizeMm() const;

    QLabel *ExplainLabel;
    QDoubleSpinBox *WidthBox;
    QDoubleSpinBox *HeightBox;
    QPushButton *OkButton;
    QPushButton *CancelButton;

private:
    void follow(QDoubleSpinBox *typed);

    double m_ratio; // height ÷ width of the picture
    bool m_following = false;
};
