// Text inside archives is 8-bit Windows text: GB18030 when written, GB18030 or else Big5
// when read. Pure ASCII skips iconv altogether.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

class ArchiveCodePage
{
public:
    ArchiveCodePage();
    ~ArchiveCodePage();
    ArchiveCodePage(const ArchiveCodePage &) = delete;
    ArchiveCodePage &operator=(const ArchiveCodePage &) = delete;

    // Empty result with ok false only for text that is not valid Unicode (lone surrogates).
    QByteArray encode(const QString &text, bool *ok = nullptr);
    // Nothing when the bytes are neither GB18030 nor Big5.
    std::optional<QString> decode(const QByteArray &bytes);

private:
    void *m_toGb = nullptr;   // iconv_t, opened on first use
    void *m_fromGb = nullptr;
    void *m_fromBig5 = nullptr;
};
