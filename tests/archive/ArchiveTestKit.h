// Test-side view of the archive format, written independently of the library: a builder for
// hand-made archives and a walker that finds every field of a well-formed one.
#pragma once

#include <QByteArray>
#include <QList>
#include <QtEndian>
#include <random>
#include <zlib.h>

namespace kit {

inline void put32(QByteArray &bytes, qint32 value)
{
    char raw[4];
    qToLittleEndian(value, raw);
    bytes.append(raw, 4);
}

inline qint32 get32(const QByteArray &bytes, qint64 at)
{
    return qFromLittleEndian<qint32>(bytes.constData() + at);
}

inline void set32(QByteArray &bytes, qint64 at, qint32 value)
{
    qToLittleEndian(value, bytes.data() + at);
}

// One member whose data is stored in raw blocks.
inline QByteArray rawMember(const QByteArray &name, quint32 dosTime, const QByteArray &data)
{
    QByteArray member;
    put32(member, qint32(name.size()));
    member += name;
    put32(member, qint32(dosTime));
    member += QByteArray("EC2\0", 4);
    for (qsizetype at = 0; at < data.size(); at += 16384) {
        const QByteArray chunk = data.mid(at, 16384);
        put32(member, -qint32(chunk.size()));
        member += chunk;
    }
    put32(member, 0);
    return member;
}

inline QByteArray archive(const QList<QByteArray> &members, const QByteArray &title = {}, qint32 total = 0)
{
    QByteArray bytes;
    put32(bytes, qint32(title.size()));
    bytes += title;
    put32(bytes, total);
    put32(bytes, qint32(members.size()));
    for (const QByteArray &member : members)
        bytes += member;
    put32(bytes, 0);
    return bytes;
}

struct Walk
{
    struct Member
    {
        qint64 nameLengthAt = 0;
        QByteArray name;
        quint32 dosTime = 0;
        qint64 magicAt = 0;
        QList<qint64> blockAt; // offsets of the block length fields
        QList<qint32> lengths;
        qint64 end = 0;        // just after the member's closing 0
    };
    qint64 totalAt = 0;
    QList<Member> members;
    qint64 endAt = 0;
};

// Walks a well-formed archive.
inline Walk walk(const QByteArray &a)
{
    Walk w;
    qint64 at = 4 + get32(a, 0);
    w.totalAt = at;
    at += 8;
    for (;;) {
        const qint32 n = get32(a, at);
        if (n == 0) {
            w.endAt = at;
            return w;
        }
        Walk::Member m;
        m.nameLengthAt = at;
        m.name = a.mid(at + 4, n);
        at += 4 + n;
        m.dosTime = quint32(get32(a, at));
        at += 4;
        m.magicAt = at;
        at += 4;
        for (;;) {
            const qint32 l = get32(a, at);
            if (l == 0)
                break;
            m.blockAt << at;
            m.lengths << l;
            at += 4 + std::abs(l);
        }
        at += 4;
        m.end = at;
        w.members << m;
    }
}

// A member's data, its blocks expanded with zlib's one-shot call.
inline QByteArray memberData(const QByteArray &a, const Walk::Member &m)
{
    QByteArray data;
    for (int i = 0; i < m.blockAt.size(); ++i) {
        const QByteArray block = a.mid(m.blockAt[i] + 4, std::abs(m.lengths[i]));
        if (m.lengths[i] < 0) {
            data += block;
            continue;
        }
        QByteArray chunk(16384, '\0');
        uLongf size = uLongf(chunk.size());
        if (uncompress(reinterpret_cast<Bytef *>(chunk.data()), &size, reinterpret_cast<const Bytef *>(block.constData()),
                       uLong(block.size())) != Z_OK)
            return "<damaged>";
        data += chunk.left(qsizetype(size));
    }
    return data;
}

// Incompressible bytes from a fixed seed.
inline QByteArray randomBytes(qsizetype size, quint32 seed)
{
    std::mt19937 generator(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &c : bytes)
        c = char(generator() & 0xFF);
    return bytes;
}

// Rows of a table as the program's backup saves them: repetitive, well compressible text.
inline QByteArray tableText(qsizetype size, quint32 seed = 1)
{
    std::mt19937 generator(seed);
    QByteArray text;
    text.reserve(size + 256);
    int id = 0;
    while (text.size() < size) {
        text += "<z:row ID=\"" + QByteArray::number(++id) + "\" TaxNo=\"44030019870" + QByteArray::number(generator() % 1000)
            + "\" Money=\"" + QByteArray::number(generator() % 1000000) + '.' + QByteArray::number(generator() % 100)
            + "\" BillDate=\"2024-0" + QByteArray::number(1 + generator() % 9) + "-1" + QByteArray::number(generator() % 10)
            + "T00:00:00\" Payee=\"Shenzhen Trading Co. " + QByteArray::number(generator() % 50) + "\"/>\r\n";
    }
    text.truncate(size);
    return text;
}

} // namespace kit
