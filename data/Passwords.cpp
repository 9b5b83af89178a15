/*
 * Hashes passwords with libsodium's crypto_pwhash string format and checks typed passwords against
 * stored values. Stored values are first trimmed of blanks and control characters. A value
 * carrying the library's hash prefix is verified by the library; any other value is compared as
 * plain text.
 */
#include "data/Passwords.h"

#include <sodium.h>

#include <stdexcept>

namespace {
bool ensureSodium()
{
    // Initialisation runs once, on the first call; its result is reused after that.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// The log-in trims the stored text of blanks and control characters before comparing.
QString trimmedStored(const QString &stored)
{
    qsizetype begin = 0, end = stored.size();
    // Every code unit up to 32, meaning space and the C0 controls, is trimmed from both ends.
    while (begin < end && stored[begin].unicode() <= 32)
        ++begin;
    while (end > begin && stored[end - 1].unicode() <= 32)
        --end;
    return stored.mid(begin, end - begin);
}
} // namespace

QString hashPassword(const QString &password)
{
    if (!ensureSodium())
        throw std::runtime_error("libsodium could not be initialised");
    const QByteArray utf8 = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, utf8.constData(), quint64(utf8.size()), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw std::runtime_error("out of memory while hashing a password");
    // The library writes a NUL-terminated ASCII string, so Latin-1 conversion keeps it unchanged.
    return QString::fromLatin1(out);
}

bool isPasswordHash(const QString &stored)
{
    return trimmedStored(stored).startsWith(QLatin1String(crypto_pwhash_STRPREFIX));
}

bool verifyPassword(const QString &stored, const QString &typed)
{
    const QString s = trimmedStored(stored);
    // Only the stored side is trimmed; the typed text must match exactly.
    if (!isPasswordHash(s))
        return s == typed;
    if (!ensureSodium())
        return false;
    const QByteArray hash = s.toLatin1();
    const QByteArray utf8 = typed.toUtf8();
    // The library returns 0 only when the password matches the hash.
    return crypto_pwhash_str_verify(hash.constData(), utf8.constData(), quint64(utf8.size())) == 0;
}
