#include "libs/archive/CodePage.h"

#include <cerrno>
#include <iconv.h>

namespace {

const iconv_t NoConverter = reinterpret_cast<iconv_t>(-1);

bool isAscii(const QByteArray &bytes)
{
    for (char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

// Converts the whole input or nothing: a stray or truncated sequence fails the call.
std::optional<QByteArray> convert(void *&handle, const char *to, const char *from, const QByteArray &input)
{
    if (!handle) {
        iconv_t cd = iconv_open(to, from);
        if (cd == NoConverter)
            return std::nullopt;
        handle = cd;
    }
    iconv_t cd = static_cast<iconv_t>(handle);
    iconv(cd, nullptr, nullptr, nullptr, nullptr);

    QByteArray output;
    output.resize(input.size() * 4 + 16);
    char *in = const_cast<char *>(input.constData());
    size_t inLeft = size_t(input.size());
    char *out = output.data();
    size_t outLeft = size_t(output.size());
    while (inLeft > 0) {
        if (iconv(cd, &in, &inLeft, &out, &outLeft) != size_t(-1))
            continue;
        if (errno != E2BIG)
            return std::nullopt;
        const qsizetype used = out - output.data();
        output.resize(output.size() * 2);
        out = output.data() + used;
        outLeft = size_t(output.size() - used);
    }
    // Flush any shift state; GB18030 and Big5 have none, but the call is cheap and correct.
    if (iconv(cd, nullptr, nullptr, &out, &outLeft) == size_t(-1))
        return std::nullopt;
    output.resize(out - output.data());
    return output;
}

void closeHandle(void *handle)
{
    if (handle)
        iconv_close(static_cast<iconv_t>(handle));
}

} // namespace

ArchiveCodePage::ArchiveCodePage() = default;

ArchiveCodePage::~ArchiveCodePage()
{
    closeHandle(m_toGb);
    closeHandle(m_fromGb);
    closeHandle(m_fromBig5);
}

QByteArray ArchiveCodePage::encode(const QString &text, bool *ok)
{
    if (ok)
        *ok = true;
    const QByteArray utf8 = text.toUtf8();
    if (isAscii(utf8))
        return utf8;
    // QString::toUtf8 turns lone surrogates into U+FFFD, which GB18030 can hold, so a
    // failure here means iconv itself is missing.
    if (auto gb = convert(m_toGb, "GB18030", "UTF-8", utf8))
        return *gb;
    if (ok)
        *ok = false;
    return {};
}

std::optional<QString> ArchiveCodePage::decode(const QByteArray &bytes)
{
    if (isAscii(bytes))
        return QString::fromLatin1(bytes);
    if (auto utf8 = convert(m_fromGb, "UTF-8", "GB18030", bytes))
        return QString::fromUtf8(*utf8);
    if (auto utf8 = convert(m_fromBig5, "UTF-8", "BIG5", bytes))
        return QString::fromUtf8(*utf8);
    return std::nullopt;
}
