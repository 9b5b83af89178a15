/*
 * Writes a query's rows as an ADO-style XML rowset (a schema of AttributeType elements, then one
 * z:row per row with one attribute per non-null value), and reads such files back with checks.
 * Output passes through HashingDevice, and finish() appends a BLAKE2b-256 comment trailer that
 * CheckXmlTableDigest verifies. WriteXmlTable first writes XML 1.0; when a text holds a character
 * XML 1.0 cannot carry, it rewinds the target and writes the table again as XML 1.1. Such
 * characters travel through Qt's XML classes as placeholder pairs. XmlTableReader feeds blocks to
 * QXmlStreamReader, turning an XML 1.1 file into 1.0 on the way through Xml11Filter. readSchema
 * must succeed before readRow returns rows.
 */
#include "admin/XmlTableFile.h"

#include "data/MessageTable.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFileDevice>
#include <cctype>
#include <QDate>
#include <QIODevice>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QXmlStreamWriter>

#include <optional>

namespace {

// The four namespaces of the format; the prefixes are free, the URIs are what counts.
const QString NsSchema = QStringLiteral("uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882");
const QString NsTypes = QStringLiteral("uuid:C2F41010-65B3-11d1-A29F-00AA00C14882");
const QString NsRowset = QStringLiteral("urn:schemas-microsoft-com:rowset");
const QString NsRow = QStringLiteral("#RowsetSchema");

// The trailer is this mark, 64 hex digits and DigestEnd plus a newline, written after the
// document. The hash covers every byte before the mark.
const QByteArray DigestMark = QByteArrayLiteral("<!-- BLAKE2b-256:");
constexpr auto DigestAlgorithm = QCryptographicHash::Blake2b_256;
const QByteArray DigestEnd = QByteArrayLiteral(" -->");
// Caps both the number of columns a schema may declare and the values rs:number may take.
constexpr int MaxColumns = 1024;
constexpr qint64 MemoLength = 536870910;   // what a Jet memo declares
constexpr qint64 BinaryLength = 1073741823; // what a Jet OLE object declares

// Wraps a name or value in curly quotes for the messages.
QString quoted(const QString &text)
{
    return QStringLiteral("“") + text + QStringLiteral("”");
}

// ---- values ----------------------------------------------------------------------------

QString moneyText(qint64 units)
{
    // The value is in ten-thousandths, and negation is done unsigned so that the lowest qint64
    // does not overflow. -12345 gives "-1.2345"; 15000 gives fraction 5000, trimmed to "1.5";
    // 20000 gives "2".
    const bool negative = units < 0;
    const quint64 magnitude = negative ? 0 - quint64(units) : quint64(units);
    QString text = negative ? QStringLiteral("-") : QString();
    text += QString::number(magnitude / 10000);
    if (const quint64 fraction = magnitude % 10000) {
        QString digits = QString::number(fraction).rightJustified(4, u'0');
        while (digits.endsWith(u'0'))
            digits.chop(1);
        text += u'.' + digits;
    }
    return text;
}

// Exact decimal text (as ADO writes a currency value) to ten-thousandths; no exponent, no
// blanks, at most four significant decimals.
bool parseMoney(QStringView text, qint64 &units)
{
    qsizetype i = 0;
    bool negative = false;
    // At most one sign; "+" is accepted and ignored.
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';
    quint64 whole = 0;
    quint64 fraction = 0;
    int fractionDigits = 0;
    bool digits = false;
    // ASCII digits only, since isDigit also accepts digits of other scripts. The bound is the
    // largest qint64 divided by 10000, checked before each multiply, so whole can't overflow.
    for (; i < text.size() && text[i].isDigit() && text[i] < u'\x80'; ++i) {
        if (whole > 922337203685477ull)
            return false;
        whole = whole * 10 + (text[i].unicode() - u'0');
        digits = true;
    }
    if (i < text.size() && text[i] == u'.') {
        for (++i; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
            const int d = text[i].unicode() - u'0';
            // Only the first four decimals are kept; more digits must be zeros, so "1.23450" is
            // accepted and "1.23451" refused.
            if (fractionDigits < 4)
                fraction = fraction * 10 + d;
            else if (d != 0)
                return false; // a fifth decimal that is not zero is no currency value
            ++fractionDigits;
            digits = true;
        }
    }
    // At least one digit on either side of the point and nothing after the number: "5." and ".5"
    // pass, while "-", "." and "1e3" fail.
    if (!digits || i != text.size())
        return false;
    // Scales to four decimals: "1.5" has fraction 5 and becomes 5000, giving 15000 units.
    for (int k = fractionDigits; k < 4; ++k)
        fraction *= 10;
    const quint64 magnitude = whole * 10000 + fraction;
    // A negative value may reach one unit further, down to the lowest qint64.
    const quint64 limit = negative ? quint64(std::numeric_limits<qint64>::max()) + 1 : quint64(std::numeric_limits<qint64>::max());
    if (whole > 922337203685477ull || magnitude > limit)
        return false;
    units = negative ? qint64(0 - magnitude) : qint64(magnitude);
    return true;
}

int digitsAt(QStringView text, qsizetype at, int count)
{
    // Gives -1 when the text is too short or any of the count characters is not an ASCII digit, so
    // callers test for a negative value.
    if (at + count > text.size())
        return -1;
    int value = 0;
    for (int k = 0; k < count; ++k) {
        const QChar c = text[at + k];
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

// "yyyy-mm-dd", optionally "Thh:mm[:ss[.fraction]]" (or a blank for the T) and a "Z"; a date
// between the years 100 and 9999, as Jet keeps them. The stored form keeps milliseconds.
bool parseDateTime(QStringView text, QString &stored)
{
    if (text.endsWith(u'Z'))
        text.chop(1);
    // Missing or non-digit parts give -1 and are refused; so are years below 100 and day and month
    // pairs that QDate rejects.
    const int year = digitsAt(text, 0, 4), month = digitsAt(text, 5, 2), day = digitsAt(text, 8, 2);
    if (year < 100 || month < 0 || day < 0 || text.size() < 10 || text[4] != u'-' || text[7] != u'-'
        || !QDate::isValid(year, month, day))
        return false;
    int hour = 0, minute = 0, second = 0, millis = 0;
    if (text.size() > 10) {
        // A time needs at least hours and minutes, so the text is at least 16 characters long with
        // ':' at index 13.
        if ((text[10] != u'T' && text[10] != u' ') || text.size() < 16 || text[13] != u':')
            return false;
        hour = digitsAt(text, 11, 2);
        minute = digitsAt(text, 14, 2);
        qsizetype at = 16;
        if (text.size() > at) {
            // Seconds are optional, but when present they follow ':' as two digits.
            if (text[at] != u':' || (second = digitsAt(text, at + 1, 2)) < 0)
                return false;
            at += 3;
            if (text.size() > at) {
                // A point must be followed by digits. Only the first three count: ".5" gives 500
                // ms, ".25" gives 250 ms and ".1234" gives 123 ms; later digits are checked but
                // dropped.
                if (text[at] != u'.' || text.size() == at + 1)
                    return false;
                for (qsizetype k = at + 1; k < text.size(); ++k) {
                    if (text[k] < u'0' || text[k] > u'9')
                        return false;
                    if (k - at <= 3)
                        millis += (text[k].unicode() - u'0') * (k - at == 1 ? 100 : k - at == 2 ? 10 : 1);
                }
            }
        }
        // Seconds can't be negative here, because a failed read was already refused above.
        if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second > 59)
            return false;
    }
    // "yyyy-MM-dd HH:mm:ss[.zzz]", put together by hand: this runs for every date of a restore.
    char16_t out[23];
    auto put = [&out](int at, int value, int digits) {
        for (int k = digits - 1; k >= 0; --k, value /= 10)
            out[at + k] = char16_t(u'0' + value % 10);
    };
    put(0, year, 4);
    put(5, month, 2);
    put(8, day, 2);
    put(11, hour, 2);
    put(14, minute, 2);
    put(17, second, 2);
    out[4] = out[7] = u'-';
    out[10] = u' ';
    out[13] = out[16] = u':';
    out[19] = u'.';
    put(20, millis, 3);
    // Nineteen characters when the milliseconds are zero, twenty-three with ".zzz" otherwise;
    // ".000" gives the shorter form.
    stored = QString(reinterpret_cast<const QChar *>(out), millis ? 23 : 19);
    return true;
}

// ---- characters outside XML 1.0 ----------------------------------------------------------
//
// A stored text may hold characters that XML 1.0 cannot carry: control characters, and what
// the database keeps that is no character at all (a lone surrogate, U+FFFE, U+FFFF). A table
// file with one is written as an XML 1.1 document in which every such character, and every
// character XML 1.1 wants written as a reference (C1 controls, U+2028), is a character
// reference: an XML 1.1 reader sees the characters themselves (NUL, surrogates and U+FFFE/F
// excepted: no reader accepts those, so it refuses the file), an XML 1.0 reader (ADO's among
// them) refuses the file, and no reader reads other text. Qt's XML classes know only XML 1.0,
// so between them and the file such a character travels as a placeholder pair: U+FDD0 (a
// noncharacter, free for a program's internal use) and U+E000 plus the character's index
// below; a U+FDD0 of the text itself travels doubled.

constexpr char16_t PlaceholderMark = 0xFDD0;
constexpr char16_t PlaceholderBase = 0xE000;

// The index of a character that an XML 1.1 file writes as a reference; -1 for the others.
int referenceIndex(char32_t c)
{
    // Indexes: C0 controls keep their code (9, 10 and 13 are never used), DEL and C1 map to 32–64,
    // U+2028 to 65, surrogates to 66–2113, and U+FFFE/U+FFFF to 2114–2115. U+0085 gives 32 + 6 =
    // 38.
    if (c < 0x20)
        return c == u'\t' || c == u'\n' || c == u'\r' ? -1 : int(c);
    if (c >= 0x7F && c <= 0x9F)
        return 32 + int(c - 0x7F);
    if (c == 0x2028)
        return 65;
    if (c >= 0xD800 && c <= 0xDFFF)
        return 66 + int(c - 0xD800);
    if (c == 0xFFFE || c == 0xFFFF)
        return 2114 + int(c - 0xFFFE);
    return -1;
}

// One past the last index; U+E000 plus 2115 stays far below U+FDD0, so a placeholder can never be
// taken for the mark.
constexpr int ReferenceIndexCount = 2116;

// The inverse of referenceIndex over 0 to 2115; every value fits in one UTF-16 unit.
char32_t referencedCharacter(int index)
{
    if (index < 32)
        return char32_t(index);
    if (index < 65)
        return char32_t(0x7F + index - 32);
    if (index == 65)
        return 0x2028;
    if (index < 2114)
        return char32_t(0xD800 + index - 66);
    return char32_t(0xFFFE + index - 2114);
}

// Characters that XML 1.0 cannot hold, not even as a reference.
bool outsideXml10(char32_t c)
{
    // Code points above U+10FFFF only reach this check from numeric references in a file.
    return (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') || (c >= 0xD800 && c <= 0xDFFF) || c == 0xFFFE
        || c == 0xFFFF || c > 0x10FFFF;
}

// A valid surrogate pair is one character and passes; a lone surrogate fails. C1 controls and
// U+2028 pass, since XML 1.0 allows them.
bool isXmlText(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())) {
            ++i;
            continue;
        }
        if (outsideXml10(c))
            return false;
    }
    return true;
}

// The text as the XML writer of an XML 1.1 file gets it: placeholders for the characters
// written as references, U+FDD0 doubled.
QString withPlaceholders(const QString &text)
{
    QString out;
    out.reserve(text.size() + 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())) {
            out += text[i];
            out += text[++i];
            continue;
        }
        if (c == PlaceholderMark) {
            out += QChar(PlaceholderMark);
            out += QChar(PlaceholderMark);
        } else if (const int index = referenceIndex(c); index >= 0) {
            out += QChar(PlaceholderMark);
            out += QChar(char16_t(PlaceholderBase + index));
        } else {
            out += QChar(c);
        }
    }
    return out;
}

// The stored text back from what the XML reader gave for an XML 1.1 file; false when a
// placeholder is broken (the filter below never makes one).
bool withoutPlaceholders(QStringView text, QString &out)
{
    out.clear();
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c != PlaceholderMark) {
            out += QChar(c);
            continue;
        }
        if (++i >= text.size())
            return false;
        const char16_t next = text[i].unicode();
        if (next == PlaceholderMark) {
            out += QChar(PlaceholderMark);
        } else if (next >= PlaceholderBase && next < PlaceholderBase + ReferenceIndexCount) {
            out += QChar(char16_t(referencedCharacter(next - PlaceholderBase)));
        } else {
            return false;
        }
    }
    return true;
}

void appendUtf8(QByteArray &out, char32_t c)
{
    // Standard UTF-8 encoding; here it encodes the placeholders, which all take three bytes.
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// The three UTF-8 bytes of U+FDD0.
constexpr char MarkBytes[] = "\xEF\xB7\x90";

// A three-byte UTF-8 sequence at p, or 0 when there is none.
char32_t threeByteCharacter(const char *p)
{
    // The caller guarantees that three bytes follow p.
    const auto b0 = uchar(p[0]), b1 = uchar(p[1]), b2 = uchar(p[2]);
    if ((b0 & 0xF0) != 0xE0 || (b1 & 0xC0) != 0x80 || (b2 & 0xC0) != 0x80)
        return 0;
    return char32_t((b0 & 0x0F) << 12 | (b1 & 0x3F) << 6 | (b2 & 0x3F));
}

// Writer side: the placeholders in the XML writer's bytes become character references (and a
// doubled U+FDD0 the character itself). Bytes of a pair cut at the end of a block wait in
// `carry` for the next one.
QByteArray placeholdersToReferences(QByteArray &carry, const QByteArray &bytes)
{
    // Bytes held back from the previous block come first, so a pair split across two writes is
    // still recognised.
    const QByteArray in = carry + bytes;
    carry.clear();
    QByteArray out;
    out.reserve(in.size());
    qsizetype i = 0;
    while (i < in.size()) {
        const qsizetype mark = in.indexOf(MarkBytes, i);
        if (mark < 0) {
            // A mark may begin in the last two bytes.
            qsizetype keep = 0;
            // With no mark left, a trailing EF or EF B7 could be the start of one, so those bytes
            // wait for the next block.
            if (in.endsWith("\xEF\xB7"))
                keep = 2;
            else if (in.endsWith('\xEF'))
                keep = 1;
            // Never keeps back more than the unscanned rest of the block.
            keep = std::min(keep, in.size() - i);
            out += QByteArrayView(in).sliced(i, in.size() - i - keep);
            carry = in.right(keep);
            break;
        }
        out += QByteArrayView(in).sliced(i, mark - i);
        // A mark and its following character take six bytes; when fewer remain, everything from
        // the mark on waits.
        if (mark + 6 > in.size()) {
            carry = in.mid(mark);
            break;
        }
        const char32_t next = threeByteCharacter(in.constData() + mark + 3);
        if (next == PlaceholderMark)
            out += MarkBytes;
        else if (next >= PlaceholderBase && next < char32_t(PlaceholderBase + ReferenceIndexCount))
            out += "&#x" + QByteArray::number(uint(referencedCharacter(int(next - PlaceholderBase))), 16).toUpper() + ';';
        else
            out += QByteArrayView(in).sliced(mark, 6); // never made by withPlaceholders
        i = mark + 6;
    }
    return out;
}

} // namespace

// Reader side, for an XML 1.1 file: references to characters outside XML 1.0 become
// placeholders, a U+FDD0 of the file is doubled, and what XML 1.1 forbids written as it is
// (C1 controls, U+2028) becomes a byte that the XML reader refuses, so that the file is
// refused at that line. Everything else passes unchanged.
class Xml11Filter
{
public:
    QByteArray feed(const QByteArray &bytes, bool end)
    {
        // m_carry holds the end of the previous block when a reference or multi-byte sequence was
        // cut there.
        const QByteArray in = m_carry + bytes;
        m_carry.clear();
        QByteArray out;
        out.reserve(in.size() + 16);
        const char *p = in.constData();
        const qsizetype n = in.size();
        qsizetype i = 0;
        while (i < n) {
            const char c = p[i];
            if (c == '&') {
                // Only "&#" (or a lone "&" at the block's end) can start a character reference;
                // named entities pass unchanged.
                if (i + 1 >= n || p[i + 1] == '#') {
                    // A reference is short: the semicolon is looked for in the next bytes only.
                    qsizetype semicolon = QByteArrayView(p + i, std::min<qsizetype>(16, n - i)).indexOf(';') + i;
                    if (semicolon < i)
                        semicolon = -1;
                    if (semicolon < 0 || (i + 1 >= n)) {
                        // With fewer than 16 bytes left and more to come, the rest waits for the
                        // next block; otherwise the "&" passes on and Qt's reader judges it.
                        if (!end && n - i < 16) { // a reference cut at the block's end
                            m_carry = in.mid(i);
                            break;
                        }
                        out += c;
                        ++i;
                        continue;
                    }
                    // Up to 12 bytes from "&" to ";" are examined. References that reference()
                    // does not convert pass unchanged, so ordinary ones such as C1 controls are
                    // resolved by Qt's reader.
                    if (semicolon - i <= 12 && reference(QByteArrayView(p + i + 2, semicolon - i - 2), out)) {
                        i = semicolon + 1;
                        continue;
                    }
                }
                out += c;
                ++i;
                continue;
            }
            const uchar u = uchar(c);
            // The lead bytes that may start U+FDD0 (EF), a C1 control (C2 80 to C2 9F) or U+2028
            // (E2 80 A8).
            if (u == 0xEF || u == 0xC2 || u == 0xE2) {
                const qsizetype length = u == 0xC2 ? 2 : 3;
                // A sequence cut at the block's end waits; at the end of the file, its bytes pass
                // as they are.
                if (i + length > n) {
                    if (!end) {
                        m_carry = in.mid(i);
                        break;
                    }
                    out += QByteArrayView(p + i, n - i);
                    break;
                }
                // A U+FDD0 written plainly in the file is doubled, so withoutPlaceholders in
                // readRow gives it back single.
                if (u == 0xEF && QByteArrayView(p + i, 3) == QByteArrayView(MarkBytes, 3)) {
                    out += MarkBytes;
                    out += MarkBytes;
                } else if ((u == 0xC2 && uchar(p[i + 1]) >= 0x80 && uchar(p[i + 1]) <= 0x9F)
                           || (u == 0xE2 && uchar(p[i + 1]) == 0x80 && uchar(p[i + 2]) == 0xA8)) {
                    // Byte 01 is a control character that XML 1.0 forbids written as it is, so
                    // Qt's reader stops with an error at this line.
                    out += '\x01';
                } else {
                    out += QByteArrayView(p + i, length);
                }
                i += length;
                continue;
            }
            out += c;
            ++i;
        }
        return out;
    }

private:
    // The digits of "&#...;" (without "&#" and ";"); true when written to out as a placeholder.
    static bool reference(QByteArrayView digits, QByteArray &out)
    {
        // For example, "x1F" and "31" both become a mark plus U+E01F, and "xFDD0" a doubled mark.
        // "65" is an ordinary character and is left to the reader.
        bool ok = false;
        const bool hex = digits.startsWith('x');
        const QByteArrayView number = hex ? digits.sliced(1) : digits;
        if (number.isEmpty())
            return false;
        // Only plain digits of the base are let through, so signs, blanks or a prefix that
        // toULongLong might accept are refused.
        for (const char d : number)
            if (!(d >= '0' && d <= '9') && !(hex && ((d >= 'a' && d <= 'f') || (d >= 'A' && d <= 'F'))))
                return false;
        const qulonglong c = number.toULongLong(&ok, hex ? 16 : 10);
        if (!ok)
            return false;
        if (c == PlaceholderMark) {
            out += MarkBytes;
            out += MarkBytes;
            return true;
        }
        if (c > 0x10FFFF || !outsideXml10(char32_t(c)))
            return false;
        out += MarkBytes;
        // Every code point up to U+10FFFF that XML 1.0 forbids has an index, so referenceIndex
        // never gives -1 here.
        appendUtf8(out, PlaceholderBase + char32_t(referenceIndex(char32_t(c))));
        return true;
    }

    QByteArray m_carry;
};

namespace {

// Whether the bytes begin an XML 1.1 document; the version then reads "1.0" for Qt's reader.
bool takeXml11Declaration(QByteArray &bytes)
{
    // A UTF-8 byte-order mark is skipped; any other leading byte makes the declaration test fail.
    qsizetype at = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    auto blanks = [&] {
        const qsizetype from = at;
        while (at < bytes.size() && (bytes[at] == ' ' || bytes[at] == '\t' || bytes[at] == '\r' || bytes[at] == '\n'))
            ++at;
        return at > from;
    };
    auto take = [&](const char *word) {
        const qsizetype length = qsizetype(qstrlen(word));
        if (QByteArrayView(bytes).sliced(at).startsWith(QByteArrayView(word, length))) {
            at += length;
            return true;
        }
        return false;
    };
    // name="value" (either quote, blanks around "="): the value, and where it starts.
    qsizetype valueAt = 0;
    auto attribute = [&](const char *name) -> std::optional<QByteArray> {
        if (!take(name))
            return std::nullopt;
        blanks();
        if (!take("="))
            return std::nullopt;
        blanks();
        if (at >= bytes.size() || (bytes[at] != '"' && bytes[at] != '\''))
            return std::nullopt;
        const char quote = bytes[at++];
        const qsizetype end = bytes.indexOf(quote, at);
        if (end < 0)
            return std::nullopt;
        valueAt = at;
        at = end + 1;
        return bytes.mid(valueAt, end - valueAt);
    };
    // Only an exact version="1.1" (in either quote) right after "<?xml" counts; any other version
    // leaves the bytes as they are.
    if (!take("<?xml") || !blanks() || attribute("version") != QByteArray("1.1"))
        return false;
    // In "1.1" the value starts at the first "1", so valueAt + 2 is the minor digit that becomes
    // "0" below.
    const qsizetype minor = valueAt + 2;
    // The placeholders are UTF-8: a file in another encoding keeps its "1.1" and is refused.
    if (blanks() && QByteArrayView(bytes).sliced(at).startsWith("encoding")) {
        const QByteArray name = attribute("encoding").value_or(QByteArray()).toLower();
        if (name != "utf-8" && name != "utf8")
            return false;
    }
    bytes[minor] = '0';
    return true;
}

qint64 codePoints(QStringView text)
{
    // Counts a surrogate pair once: a text of 12 UTF-16 units holding two pairs has 10 code
    // points.
    qint64 n = text.size();
    for (const QChar c : text)
        if (c.isLowSurrogate())
            --n;
    return n;
}

bool isNcName(const QString &name)
{
    // isLetter accepts letters of any script, so a Chinese column name is kept, while "1st" or "a
    // b" is not a name.
    if (name.isEmpty() || !(name[0].isLetter() || name[0] == u'_'))
        return false;
    for (const QChar c : name)
        if (!(c.isLetterOrNumber() || c == u'_' || c == u'-' || c == u'.'))
            return false;
    return true;
}

// ---- output ----------------------------------------------------------------------------

// Buffers what the XML writer gives, hashes it and hands it on in large blocks; for an XML 1.1
// file it turns the placeholders into character references on the way.
class HashingDevice : public QIODevice
{
public:
    // Opens itself for writing so that QXmlStreamWriter can write to it at once.
    explicit HashingDevice(QIODevice &target) : m_target(target), m_hash(DigestAlgorithm)
    {
        open(QIODevice::WriteOnly);
    }
    void writeReferences() { m_references = true; }
    // Converts the placeholders first, so the digest is taken over the bytes as they land in the
    // file. A failed write makes m_ok false for good.
    bool flushAll()
    {
        if (m_buffer.isEmpty())
            return m_ok;
        if (m_references)
            m_buffer = placeholdersToReferences(m_carry, m_buffer);
        m_hash.addData(m_buffer);
        m_ok = m_ok && m_target.write(m_buffer) == m_buffer.size();
        m_buffer.clear();
        return m_ok;
    }
    // 64 hex digits, the length CheckXmlTableDigest reads after the mark.
    QByteArray digest() { return m_hash.result().toHex(); }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    // Always reports success to the XML writer; a failed write only shows in the result of
    // flushAll or finish.
    qint64 writeData(const char *data, qint64 size) override
    {
        m_buffer.append(data, size);
        if (m_buffer.size() >= 64 * 1024)
            flushAll();
        return size;
    }

private:
    QIODevice &m_target;
    QCryptographicHash m_hash;
    QByteArray m_carry;
    bool m_references = false;
    QByteArray m_buffer;
    bool m_ok = true;
};

// The attributes written in a column's s:datatype element, and whether each is written.
struct DataType
{
    const char *type;
    const char *dbType;
    qint64 maxLength;
    int precision;
    bool fixed;
    bool isLong;
};

// What ADO declares for each Jet column type.
DataType dataTypeOf(const FieldDef &f)
{
    switch (f.type) {
    // A Text column without a size is declared as 255 wide; any unknown type is declared as a long
    // string.
    case FieldType::Text: return {"string", nullptr, f.size > 0 ? f.size : 255, 0, false, false};
    case FieldType::Memo: return {"string", nullptr, MemoLength, 0, false, true};
    case FieldType::Boolean: return {"boolean", nullptr, 2, 0, true, false};
    case FieldType::SmallInt: return {"i2", nullptr, 2, 5, true, false};
    case FieldType::Integer:
    case FieldType::AutoInc: return {"int", nullptr, 4, 10, true, false};
    case FieldType::Currency: return {"number", "currency", 8, 19, true, false};
    case FieldType::DateTime: return {"dateTime", "variantdate", 16, 0, true, false};
    case FieldType::Blob: return {"bin.hex", nullptr, BinaryLength, 0, false, true};
    case FieldType::Unknown: break;
    }
    return {"string", nullptr, MemoLength, 0, false, true};
}

} // namespace

// ---- writer ------------------------------------------------------------------------------

struct XmlTableWriter::Private
{
    // The XML writer writes through device; target is kept so that the trailer can bypass the
    // hash.
    explicit Private(QIODevice &target) : device(target), xml(&device) {}
    HashingDevice device;
    QXmlStreamWriter xml;
    QList<FieldDef> columns;
    QStringList xmlNames;
    QString error;
    QIODevice *target = nullptr;
    bool xml11 = false;
    bool needsXml11 = false;
};

XmlTableWriter::XmlTableWriter(QIODevice &target, Version version) : d(std::make_unique<Private>(target))
{
    d->target = &target;
    // A negative indent means tabs: each level is indented by one tab.
    d->xml.setAutoFormattingIndent(-1);
    d->xml11 = version == Version::Xml11;
    if (d->xml11)
        d->device.writeReferences();
}

XmlTableWriter::~XmlTableWriter() = default;

QString XmlTableWriter::errorText() const { return d->error; }

bool XmlTableWriter::needsXml11() const { return d->needsXml11; }

void XmlTableWriter::writeSchema(const QList<FieldDef> &columns)
{
    QXmlStreamWriter &x = d->xml;
    d->columns = columns;
    // ADO writes no declaration; only an XML 1.1 file needs one.
    if (d->xml11) {
        // Only the XML 1.1 pass writes a declaration; the newline puts the root on a line of its
        // own.
        x.writeStartDocument(QStringLiteral("1.1"));
        x.writeCharacters(QStringLiteral("\n"));
    }
    x.writeStartElement(QStringLiteral("xml"));
    x.writeNamespace(NsSchema, QStringLiteral("s"));
    x.writeNamespace(NsTypes, QStringLiteral("dt"));
    x.writeNamespace(NsRowset, QStringLiteral("rs"));
    x.writeNamespace(NsRow, QStringLiteral("z"));
    x.setAutoFormatting(true); // one element a line, as ADO writes it; nothing before the root
    x.writeStartElement(NsSchema, QStringLiteral("Schema"));
    x.writeAttribute(QStringLiteral("id"), QStringLiteral("RowsetSchema"));
    x.writeStartElement(NsSchema, QStringLiteral("ElementType"));
    x.writeAttribute(QStringLiteral("name"), QStringLiteral("row"));
    x.writeAttribute(QStringLiteral("content"), QStringLiteral("eltOnly"));
    const QString yes = QStringLiteral("true");
    for (int i = 0; i < columns.size(); ++i) {
        const FieldDef &f = columns[i];
        // A name that is no XML name is carried as rs:name beside an attribute name of ADO's kind.
        const QString xmlName = isNcName(f.name) ? f.name : QStringLiteral("c%1").arg(i);
        d->xmlNames << xmlName;
        x.writeStartElement(NsSchema, QStringLiteral("AttributeType"));
        x.writeAttribute(QStringLiteral("name"), xmlName);
        if (xmlName != f.name)
            x.writeAttribute(NsRowset, QStringLiteral("name"), f.name);
        x.writeAttribute(NsRowset, QStringLiteral("number"), QString::number(i + 1));
        // Every column except the auto-number one is declared nullable.
        if (f.type != FieldType::AutoInc)
            x.writeAttribute(NsRowset, QStringLiteral("nullable"), yes);
        x.writeAttribute(NsRowset, QStringLiteral("writeunknown"), yes);
        if (f.type == FieldType::AutoInc)
            x.writeAttribute(NsRowset, QStringLiteral("autoincrement"), yes);
        const DataType t = dataTypeOf(f);
        x.writeEmptyElement(NsSchema, QStringLiteral("datatype"));
        x.writeAttribute(NsTypes, QStringLiteral("type"), QLatin1String(t.type));
        if (t.dbType)
            x.writeAttribute(NsRowset, QStringLiteral("dbtype"), QLatin1String(t.dbType));
        x.writeAttribute(NsTypes, QStringLiteral("maxLength"), QString::number(t.maxLength));
        if (t.precision)
            x.writeAttribute(NsRowset, QStringLiteral("precision"), QString::number(t.precision));
        if (t.fixed)
            x.writeAttribute(NsRowset, QStringLiteral("fixedlength"), yes);
        if (t.isLong)
            x.writeAttribute(NsRowset, QStringLiteral("long"), yes);
        if (f.type == FieldType::AutoInc)
            x.writeAttribute(NsRowset, QStringLiteral("maybenull"), QStringLiteral("false"));
        x.writeEndElement();
    }
    x.writeEmptyElement(NsSchema, QStringLiteral("extends"));
    x.writeAttribute(QStringLiteral("type"), QStringLiteral("rs:rowbase"));
    x.writeEndElement(); // ElementType
    x.writeEndElement(); // Schema
    // Left open: writeRow adds the rows and finish() closes this element and the root.
    x.writeStartElement(NsRowset, QStringLiteral("data"));
}

bool XmlTableWriter::writeRow(const QVariantList &stored)
{
    QXmlStreamWriter &x = d->xml;
    // Values follow as attributes of this empty element; a NULL value, or a value missing from
    // stored, writes no attribute.
    x.writeEmptyElement(NsRow, QStringLiteral("row"));
    for (int i = 0; i < d->columns.size() && i < stored.size(); ++i) {
        const QVariant &v = stored[i];
        if (v.isNull())
            continue; // NULL: no attribute
        const FieldDef &f = d->columns[i];
        QString text;
        bool ok = true;
        switch (f.type) {
        case FieldType::Boolean:
            // Any non-zero number is written as "True"; the reader also accepts "1" and "-1".
            text = v.toLongLong() != 0 ? QStringLiteral("True") : QStringLiteral("False");
            break;
        case FieldType::SmallInt:
        case FieldType::Integer:
        case FieldType::AutoInc:
            text = QString::number(v.toLongLong(&ok));
            break;
        case FieldType::Currency: {
            qint64 units = 0;
            // A double must hold whole ten-thousandths: 15000.0 writes "1.5", while 1.5 is
            // refused.
            if (v.typeId() == QMetaType::Double) {
                const double real = v.toDouble();
                ok = real == double(qint64(real)); // whole ten-thousandths only
                units = qint64(real);
            } else {
                units = v.toLongLong(&ok);
            }
            text = moneyText(units);
            break;
        }
        case FieldType::DateTime: {
            QString canonical;
            // The stored date text is checked and normalised, then the blank at index 10 becomes
            // the "T" ADO writes.
            ok = parseDateTime(v.toString(), canonical);
            text = canonical.replace(10, 1, u'T');
            break;
        }
        case FieldType::Blob:
            // Binary values are written as lowercase hex, two characters per byte.
            text = QString::fromLatin1(v.toByteArray().toHex());
            break;
        default:
            text = v.toString();
            // In the XML 1.1 pass every text goes through the placeholders; in the first pass, one
            // character outside XML 1.0 ends the pass.
            if (d->xml11) {
                text = withPlaceholders(text);
            } else if (!isXmlText(text)) {
                // Written again as XML 1.1 (see WriteXmlTable).
                d->needsXml11 = true;
                ok = false;
            }
        }
        if (!ok) {
            // The message names the column and shows at most the first 40 characters of the value.
            d->error = fillMessage(SCnXmlValueNotSaved, {quoted(f.name), quoted(v.toString().left(40))});
            return false;
        }
        x.writeAttribute(d->xmlNames[i], text);
    }
    // A write error of the XML writer also counts as a failed row.
    return !x.hasError();
}

bool XmlTableWriter::finish()
{
    d->xml.writeEndElement(); // rs:data
    d->xml.writeEndElement(); // xml
    // Closes the document with a newline, so that the trailer starts on a line of its own.
    d->xml.writeCharacters(QStringLiteral("\n"));
    if (d->xml.hasError() || !d->device.flushAll())
        return false;
    // Written straight to the target, outside the hash, so the digest covers exactly the bytes
    // before the mark.
    const QByteArray trailer = DigestMark + d->device.digest() + DigestEnd + '\n';
    return d->target->write(trailer) == trailer.size();
}

namespace {

// Empties what was written from `start` on, so that the table can be written again.
bool rewind(QIODevice &target, qint64 start)
{
    // Only files and buffers can be cut back; for any other device the rewrite is not attempted
    // and the write fails.
    if (auto *file = qobject_cast<QFileDevice *>(&target)) {
        if (!file->flush() || !file->resize(start))
            return false;
    } else if (auto *buffer = qobject_cast<QBuffer *>(&target)) {
        buffer->buffer().truncate(start);
    } else {
        return false;
    }
    return target.seek(start);
}

bool writeTable(QSqlQuery &query, const QList<FieldDef> &columns, QIODevice &target, XmlTableWriter::Version version,
                QString *errorText, bool *needsXml11)
{
    XmlTableWriter writer(target, version);
    writer.writeSchema(columns);
    // One row list is reused for every row; SQL NULL becomes an invalid QVariant, which writeRow
    // skips.
    QVariantList row(columns.size());
    while (query.next()) {
        for (int i = 0; i < columns.size(); ++i)
            row[i] = query.isNull(i) ? QVariant() : query.value(i);
        if (!writer.writeRow(row)) {
            *needsXml11 = writer.needsXml11();
            if (errorText)
                *errorText = writer.errorText();
            return false;
        }
    }
    return writer.finish();
}

} // namespace

bool WriteXmlTable(QSqlQuery &query, const QList<FieldDef> &definitions, QIODevice &target, QString *errorText)
{
    const QSqlRecord record = query.record();
    QList<FieldDef> columns;
    // Each result column takes its type and size from the definition whose name matches ignoring
    // case; with several matches the last wins. The query's spelling of the name is kept.
    for (int i = 0; i < record.count(); ++i) {
        FieldDef f;
        f.name = record.fieldName(i);
        for (const FieldDef &d : definitions)
            if (d.name.compare(f.name, Qt::CaseInsensitive) == 0)
                f = FieldDef{f.name, d.type, d.size, {}};
        columns << f;
    }
    // The XML 1.1 pass starts writing again from this position.
    const qint64 start = target.pos();
    bool needsXml11 = false;
    if (writeTable(query, columns, target, XmlTableWriter::Version::Xml10, errorText, &needsXml11))
        return true;
    if (!needsXml11)
        return false;
    // Rare: a text holds a character that XML 1.0 cannot carry. The table is written again,
    // from the same statement, as XML 1.1 (inside the backup's read transaction it reads the
    // same rows).
    const bool prepared = !query.boundValues().isEmpty();
    if (!rewind(target, start) || !(prepared ? query.exec() : query.exec(query.lastQuery())))
        return false;
    // The first pass's message is dropped, so any message now comes from the second pass.
    if (errorText)
        errorText->clear();
    return writeTable(query, columns, target, XmlTableWriter::Version::Xml11, errorText, &needsXml11);
}

// ---- recognising and checking ------------------------------------------------------------

bool isXmlTableStart(QByteArrayView bytes)
{
    // UTF-8 (with or without its byte-order mark), or UTF-16 with one, as ADO writes through
    // a Unicode stream: the reader takes either.
    QString start;
    // With a UTF-16 byte-order mark, the code units are assembled in the mark's byte order; an odd
    // last byte is ignored.
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        const bool little = bytes[0] == '\xFF';
        for (qsizetype i = 2; i + 1 < bytes.size(); i += 2)
            start += QChar(little ? char16_t(uchar(bytes[i]) | uchar(bytes[i + 1]) << 8)
                                  : char16_t(uchar(bytes[i]) << 8 | uchar(bytes[i + 1])));
    } else {
        if (bytes.startsWith("\xEF\xBB\xBF"))
            bytes = bytes.sliced(3);
        // Latin-1 is enough to compare the ASCII markers below.
        start = QString::fromLatin1(bytes);
    }
    qsizetype i = 0;
    while (i < start.size() && (start[i] == u' ' || start[i] == u'\t' || start[i] == u'\r' || start[i] == u'\n'))
        ++i;
    const QStringView rest = QStringView(start).sliced(i);
    // Blanks, then a declaration, the root "<xml" or a comment.
    return rest.startsWith(u"<?xml") || rest.startsWith(u"<xml") || rest.startsWith(u"<!--");
}

XmlDigest CheckXmlTableDigest(QIODevice &file)
{
    const qint64 size = file.size();
    // The trailer takes 86 bytes, so the last 160 are enough to hold it.
    const qint64 tailStart = qMax<qint64>(0, size - 160);
    if (!file.seek(tailStart))
        return XmlDigest::Mismatch;
    const QByteArray tail = file.read(size - tailStart);
    // The last mark wins, so a text containing the mark higher up does not matter.
    const qsizetype mark = tail.lastIndexOf(DigestMark);
    XmlDigest result = XmlDigest::Absent;
    if (mark >= 0) {
        const QByteArray rest = tail.mid(mark + DigestMark.size());
        const QByteArray expected = rest.left(64);
        // After the 64 digits only " -->" may follow, apart from surrounding blanks.
        bool ok = rest.mid(64).trimmed() == DigestEnd.trimmed();
        QCryptographicHash hash(DigestAlgorithm);
        // Hashes every byte before the mark, in blocks of 256 KiB; a short or failed read gives a
        // mismatch.
        qint64 left = tailStart + mark;
        ok = ok && file.seek(0);
        QByteArray block(256 * 1024, Qt::Uninitialized);
        while (ok && left > 0) {
            const qint64 n = file.read(block.data(), qMin<qint64>(left, block.size()));
            ok = n > 0;
            if (ok) {
                hash.addData(QByteArrayView(block.constData(), n));
                left -= n;
            }
        }
        result = ok && hash.result().toHex() == expected ? XmlDigest::Matches : XmlDigest::Mismatch;
    }
    // The file is put back at its start; if that fails, the result counts as a mismatch.
    return file.seek(0) ? result : XmlDigest::Mismatch;
}

// ---- reader ------------------------------------------------------------------------------

XmlTableReader::~XmlTableReader() = default;

XmlTableReader::XmlTableReader(QIODevice &source) : m_source(source)
{
    // Entities are never expanded: a document type declaration is refused outright.
    m_xml.setNamespaceProcessing(true);
}

bool XmlTableReader::fail(const QString &why)
{
    // The first reason is kept; later failures only stop the reading.
    if (m_error.isEmpty())
        m_error = why;
    m_done = true;
    return false;
}

bool XmlTableReader::next()
{
    if (hasError())
        return false;
    for (;;) {
        // A premature-end error only means the reader needs more bytes; any other error refuses
        // the file and names the line.
        const QXmlStreamReader::TokenType t = m_xml.readNext();
        if (t != QXmlStreamReader::Invalid) {
            m_pending = 0;
            // Refused before its content is used, so no entity is ever declared or expanded.
            if (t == QXmlStreamReader::DTD || t == QXmlStreamReader::EntityReference)
                return fail(SCnXmlEntities);
            return true;
        }
        if (m_xml.error() != QXmlStreamReader::PrematureEndOfDocumentError)
            return fail(fillMessage(SCnXmlNotWellFormed, {QString::number(m_xml.lineNumber()), m_xml.errorString()}));
        // One token (a row with its values) may not grow without bound.
        if (m_pending > MaxTokenBytes)
            return fail(SCnXmlRowTooLarge);
        if (m_block.isEmpty())
            m_block.resize(64 * 1024);
        // Reads blocks of 64 KiB until a whole token is ready; m_pending counts the bytes fed
        // since the last token.
        const qint64 n = m_source.read(m_block.data(), m_block.size());
        const bool end = n <= 0;
        // Nothing left to feed at the end of the file: a clean end once the root has closed,
        // otherwise an incomplete file.
        if (feed(end ? QByteArray() : QByteArray(m_block.constData(), n), end) == 0 && end)
            return m_rootClosed ? false : fail(SCnXmlIncomplete);
        m_pending += std::max<qint64>(n, 0);
    }
}

qint64 XmlTableReader::feed(QByteArray bytes, bool end)
{
    // The first bytes say whether the file is XML 1.1.
    if (m_sniffing) {
        // Holds back the first 64 bytes, or fewer at the end, so that the whole declaration is
        // seen at once; feed gives 0 meanwhile.
        m_head += bytes;
        if (m_head.size() < 64 && !end)
            return 0;
        m_sniffing = false;
        bytes = std::exchange(m_head, {});
        // An XML 1.1 declaration has already been rewritten to 1.0 here, and every later byte then
        // passes through the filter.
        if (takeXml11Declaration(bytes))
            m_xml11 = std::make_unique<Xml11Filter>();
    }
    if (m_xml11)
        bytes = m_xml11->feed(bytes, end);
    if (!bytes.isEmpty())
        m_xml.addData(bytes);
    return bytes.size();
}

namespace {
bool ignorable(const QXmlStreamReader &x)
{
    // Declarations, comments, processing instructions and whitespace-only text are skipped between
    // elements.
    switch (x.tokenType()) {
    case QXmlStreamReader::StartDocument:
    case QXmlStreamReader::Comment:
    case QXmlStreamReader::ProcessingInstruction:
        return true;
    case QXmlStreamReader::Characters:
        return x.isWhitespace();
    default:
        return false;
    }
}

bool isElement(const QXmlStreamReader &x, const QString &ns, QLatin1StringView name)
{
    return x.namespaceUri() == ns && x.name() == name;
}
} // namespace

// Skips declarations, comments and blanks: the next start or end of an element.
bool XmlTableReader::nextStructural()
{
    do {
        if (!next())
            return false;
    } while (ignorable(m_xml));
    return true;
}

bool XmlTableReader::readSchema()
{
    if (!nextStructural())
        return false;
    // The root must be an element "xml" with no namespace.
    if (!m_xml.isStartElement() || !m_xml.namespaceUri().isEmpty() || m_xml.name() != u"xml")
        return fail(SCnXmlNotRowset);
    if (!nextStructural())
        return false;
    if (!m_xml.isStartElement() || !isElement(m_xml, NsSchema, QLatin1StringView("Schema"))
        || m_xml.attributes().value(QStringLiteral("id")) != u"RowsetSchema")
        return fail(SCnXmlNoSchema);
    if (!nextStructural())
        return false;
    if (!m_xml.isStartElement() || !isElement(m_xml, NsSchema, QLatin1StringView("ElementType")))
        return fail(SCnXmlNoSchema);
    // Rows are later matched by this name in the row namespace; an empty name means "row".
    m_rowName = m_xml.attributes().value(QStringLiteral("name")).toString();
    if (m_rowName.isEmpty())
        m_rowName = QStringLiteral("row");
    // order counts ElementType's children; rs:number, when present, replaces it as the column's
    // position.
    for (int order = 0;; ++order) {
        if (!nextStructural())
        return false;
        if (m_xml.isEndElement())
            break; // ElementType
        if (!m_xml.isStartElement())
            return fail(SCnXmlSchemaIncomplete);
        if (isElement(m_xml, NsSchema, QLatin1StringView("AttributeType"))) {
            if (!readColumn(order))
                return false;
        } else if (isElement(m_xml, NsSchema, QLatin1StringView("extends"))) {
            // s:extends must be empty.
            if (!nextStructural())
        return false;
            if (!m_xml.isEndElement())
                return fail(SCnXmlSchemaWrong);
        } else {
            return fail(SCnXmlSchemaUnknown + quoted(m_xml.qualifiedName().toString()));
        }
    }
    if (!nextStructural())
        return false;
    if (!m_xml.isEndElement())
        return fail(SCnXmlSchemaWrong);
    if (!nextStructural())
        return false;
    if (!m_xml.isStartElement() || !isElement(m_xml, NsRowset, QLatin1StringView("data")))
        return fail(SCnXmlNoData);
    if (m_columns.isEmpty())
        return fail(SCnXmlNoFields);
    // Columns end up in rs:number order, whatever order the schema lists them in.
    std::stable_sort(m_columns.begin(), m_columns.end(),
                     [](const XmlColumn &a, const XmlColumn &b) { return a.number < b.number; });
    // Two columns may share neither a name (ignoring case) nor an attribute name.
    for (int i = 0; i < m_columns.size(); ++i)
        for (int k = 0; k < i; ++k)
            if (m_columns[i].name.compare(m_columns[k].name, Qt::CaseInsensitive) == 0 || m_columns[i].xmlName == m_columns[k].xmlName)
                return fail(fillMessage(SCnXmlFieldTwice, {quoted(m_columns[i].name)}));
    for (XmlColumn &c : m_columns)
        c.setRange();
    // readRow returns rows only after this point.
    m_inData = true;
    return true;
}

bool XmlTableReader::readColumn(int order)
{
    if (m_columns.size() >= MaxColumns)
        return fail(SCnXmlTooManyFields);
    XmlColumn c;
    const QXmlStreamAttributes a = m_xml.attributes();
    c.xmlName = a.value(QStringLiteral("name")).toString();
    // The column is named by rs:name when present, otherwise by its attribute name.
    c.name = a.hasAttribute(NsRowset, QStringLiteral("name")) ? a.value(NsRowset, QStringLiteral("name")).toString() : c.xmlName;
    if (c.xmlName.isEmpty() || c.name.isEmpty())
        return fail(SCnXmlFieldNoName);
    bool ok = true;
    qint64 number = order + 1;
    // An explicit number must lie between 1 and MaxColumns and be unused by earlier columns.
    if (a.hasAttribute(NsRowset, QStringLiteral("number"))) {
        number = a.value(NsRowset, QStringLiteral("number")).toLongLong(&ok);
        if (!ok || number < 1 || number > MaxColumns)
            return fail(fillMessage(SCnXmlFieldNumberWrong, {quoted(c.name)}));
    }
    for (const XmlColumn &other : std::as_const(m_columns))
        if (other.number == number)
            return fail(fillMessage(SCnXmlFieldNumberTwice, {QString::number(number)}));
    c.number = int(number);
    c.autoNumber = a.value(NsRowset, QStringLiteral("autoincrement")) == u"true";
    // The type may sit on AttributeType or on an s:datatype child; the child's attributes replace
    // it, while "long" is kept when either has it.
    QString type = a.value(NsTypes, QStringLiteral("type")).toString();
    QString dbType;
    QString maxLength;
    bool isLong = a.value(NsRowset, QStringLiteral("long")) == u"true";
    for (;;) {
        if (!nextStructural())
        return false;
        if (m_xml.isEndElement())
            break;
        if (!m_xml.isStartElement() || !isElement(m_xml, NsSchema, QLatin1StringView("datatype")))
            return fail(fillMessage(SCnXmlFieldWrong, {quoted(c.name)}));
        const QXmlStreamAttributes t = m_xml.attributes();
        type = t.value(NsTypes, QStringLiteral("type")).toString();
        dbType = t.value(NsRowset, QStringLiteral("dbtype")).toString();
        maxLength = t.value(NsTypes, QStringLiteral("maxLength")).toString();
        isLong = isLong || t.value(NsRowset, QStringLiteral("long")) == u"true";
        if (!nextStructural())
        return false;
        if (!m_xml.isEndElement())
            return fail(fillMessage(SCnXmlFieldWrong, {quoted(c.name)}));
    }
    if (!maxLength.isEmpty()) {
        c.maxLength = maxLength.toLongLong(&ok);
        if (!ok || c.maxLength < 0)
            return fail(fillMessage(SCnXmlFieldLengthWrong, {quoted(c.name)}));
    }
    // Strings longer than 255 characters, or of zero or unstated width, or long, become Memo:
    // maxLength 255 gives Text and 256 gives Memo.
    if (type == u"string" || type == u"uuid")
        c.type = isLong || c.maxLength == 0 || c.maxLength > 255 ? FieldType::Memo : FieldType::Text;
    else if (type == u"boolean")
        c.type = FieldType::Boolean;
    else if (type == u"i1" || type == u"i2" || type == u"ui1")
        c.type = FieldType::SmallInt;
    else if (type == u"int" || type == u"i4" || type == u"ui2" || type == u"ui4" || type == u"i8" || type == u"ui8")
        c.type = FieldType::Integer;
    else if (type == u"number" || type == u"fixed.14.4")
        c.type = FieldType::Currency;
    else if (type == u"dateTime" || type == u"dateTime.tz" || type == u"date")
        c.type = FieldType::DateTime;
    else if (type == u"bin.hex" || type == u"bin.base64")
        c.type = FieldType::Blob;
    else
        return fail(fillMessage(SCnXmlFieldType, {quoted(c.name), quoted(type)}));
    // Only an integer column can become an auto-number.
    if (c.autoNumber && c.type == FieldType::Integer)
        c.type = FieldType::AutoInc;
    // Only Text, and Blob narrower than the OLE width, keep a width; 0 means no length check.
    c.maxLength = c.type == FieldType::Text || (c.type == FieldType::Blob && c.maxLength < BinaryLength) ? c.maxLength : 0;
    if (type == u"bin.base64")
        c.maxLength = -1 - c.maxLength; // marks base64 (negative), keeping the width
    m_columns << c;
    return true;
}

int XmlTableReader::columnIndex(const QString &name) const
{
    // Names are matched ignoring letter case, as readSchema requires them to be unique in that
    // sense.
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void XmlColumn::setRange()
{
    // SmallInt gets the 16-bit range, Integer and AutoInc the 32-bit range, and every other type
    // the full qint64 range.
    minValue = std::numeric_limits<qint64>::min();
    maxValue = std::numeric_limits<qint64>::max();
    if (type == FieldType::SmallInt) {
        minValue = -32768;
        maxValue = 32767;
    } else if (type == FieldType::Integer || type == FieldType::AutoInc) {
        minValue = std::numeric_limits<qint32>::min();
        maxValue = std::numeric_limits<qint32>::max();
    }
}

XmlColumn XmlColumn::ofKind(FieldType type)
{
    XmlColumn c;
    c.type = type;
    c.setRange();
    return c;
}

bool ConvertRowsetValue(const XmlColumn &column, QStringView text, QVariant &value)
{
    switch (column.type) {
    case FieldType::Text:
    case FieldType::Memo:
        // Counts code points only when the UTF-16 length is over the width: width 10 accepts 12
        // units that hold two surrogate pairs.
        if (column.maxLength > 0 && text.size() > column.maxLength && codePoints(text) > column.maxLength)
            return false;
        value = text.toString();
        return true;
    case FieldType::Boolean:
        // "true" and "false" in any letter case, or "1", "-1" and "0"; stored as 1 or 0.
        if (text.compare(u"true", Qt::CaseInsensitive) == 0 || text == u"1" || text == u"-1")
            value = qlonglong(1);
        else if (text.compare(u"false", Qt::CaseInsensitive) == 0 || text == u"0")
            value = qlonglong(0);
        else
            return false;
        return true;
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::AutoInc: {
        bool ok = false;
        const qlonglong n = text.toLongLong(&ok);
        // Refuses blanks around the number and values outside the column's range, such as 40000
        // for SmallInt.
        if (!ok || n < column.minValue || n > column.maxValue || text.trimmed().size() != text.size())
            return false;
        value = n;
        return true;
    }
    case FieldType::Currency: {
        qint64 units = 0;
        if (!parseMoney(text, units))
            return false;
        // Stored in ten-thousandths: "1.5" becomes 15000.
        value = qlonglong(units);
        return true;
    }
    case FieldType::DateTime: {
        QString stored;
        if (!parseDateTime(text, stored))
            return false;
        value = stored;
        return true;
    }
    case FieldType::Blob: {
        QByteArray bytes;
        if (column.maxLength < 0) {
            // Base64 is decoded strictly, so any invalid character refuses the value.
            auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
            if (!decoded)
                return false;
            bytes = *decoded;
        } else {
            // Hex needs an even number of ASCII hex digits; both letter cases are accepted.
            if (text.size() % 2)
                return false;
            for (const QChar c : text)
                if (!isxdigit(c.toLatin1()) || c.unicode() > 0x7f)
                    return false;
            bytes = QByteArray::fromHex(text.toLatin1());
        }
        const qint64 width = column.maxLength < 0 ? -1 - column.maxLength : column.maxLength;
        // For a column with a width, longer decoded data is refused.
        if (width > 0 && bytes.size() > width)
            return false;
        value = bytes;
        return true;
    }
    case FieldType::Unknown:
        break;
    }
    return false;
}

bool XmlTableReader::skipToEnd()
{
    // After rs:data: the root's end, then only comments and blanks up to the end of the file.
    if (!nextStructural())
        return false;
    // Only the root's end may follow rs:data.
    if (!m_xml.isEndElement())
        return fail(SCnXmlAfterData);
    m_rootClosed = true;
    for (;;) {
        // After the root, only comments, declarations and blanks may appear before the end of the
        // file.
        if (!next())
            break; // the file ends (or is refused)
        if (m_xml.tokenType() == QXmlStreamReader::EndDocument)
            break;
        if (!ignorable(m_xml))
            return fail(SCnXmlAfterData);
    }
    m_done = true;
    // Always false: the rows are finished, and hasError tells a refused file from a clean end.
    return false;
}

bool XmlTableReader::readRow(QVariantList &row)
{
    if (m_done || !m_inData)
        return false;
    if (!nextStructural())
        return false;
    // The end of rs:data means there are no more rows.
    if (m_xml.isEndElement())
        return skipToEnd(); // rs:data ends
    if (!m_xml.isStartElement() || m_xml.namespaceUri() != NsRow || m_xml.name() != m_rowName)
        return fail(SCnXmlDataUnknown + quoted(m_xml.qualifiedName().toString()));
    const qsizetype count = m_columns.size();
    // Every column starts as NULL; a column with no attribute stays NULL.
    row.resize(count);
    for (QVariant &v : row)
        v = QVariant();
    int expect = 0;
    const QXmlStreamAttributes attributes = m_xml.attributes();
    for (const QXmlStreamAttribute &a : attributes) {
        // Namespaced attributes never hold values and are skipped.
        if (!a.namespaceUri().isEmpty())
            continue;
        const QStringView name = a.name();
        int index = -1;
        // When attributes come in column order, each one is found at once; otherwise every column
        // is searched.
        if (expect < count && m_columns[expect].xmlName == name) {
            index = expect;
        } else {
            for (int i = 0; i < count; ++i)
                if (m_columns[i].xmlName == name)
                    index = i;
        }
        if (index < 0)
            continue; // not in the schema: ignored, as ADO does
        expect = index + 1;
        QStringView value = a.value();
        // Placeholders appear only in an XML 1.1 file; m_text is reused for each decoded value.
        if (m_xml11 && value.contains(QChar(PlaceholderMark))) {
            if (!withoutPlaceholders(value, m_text))
                return fail(fillMessage(SCnXmlValueWrong, {QString::number(m_xml.lineNumber()), quoted(m_columns[index].name), quoted(value.left(40).toString())}));
            value = m_text;
        }
        if (!ConvertRowsetValue(m_columns[index], value, row[index]))
            return fail(fillMessage(SCnXmlValueWrong, {QString::number(m_xml.lineNumber()), quoted(m_columns[index].name), quoted(a.value().left(40).toString())}));
    }
    if (!nextStructural())
        return false;
    // A row must be empty; any child element or text inside it refuses the file.
    if (!m_xml.isEndElement())
        return fail(SCnXmlRowExtra);
    return true;
}
