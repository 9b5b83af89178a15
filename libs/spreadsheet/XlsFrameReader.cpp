/*
 * Decodes the reader program's byte stream into events, one frame at a time. append stores bytes
 * as they arrive. next takes one whole frame off the front, checks it, and leaves its decoded
 * values in the members the accessors return. next returns NeedMore until a whole header and
 * payload are present, and once any check fails every later call returns Broken. Rows may not go
 * back: m_lastRow, reset by Dimension, is the lowest row a later Cell or Reached may carry.
 */
#include "libs/spreadsheet/XlsFrameReader.h"

#include "libs/spreadsheet/SpreadsheetReader.h"
#include "libs/spreadsheet/XlsFrames.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <cmath>
#include <cstring>

using namespace XlsFrames;

namespace {

// The formats match the text the writer sends. Text that does not parse stays a QString, so such a
// cell still arrives with its text.
QVariant dateValue(CellType type, const QString &text)
{
    switch (type) {
    case Date: {
        const QDate date = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
        return date.isValid() ? QVariant(date) : QVariant(text);
    }
    case DateTime: {
        const QDateTime dt = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        return dt.isValid() ? QVariant(dt) : QVariant(text);
    }
    // Callers pass only Date, DateTime or Time, so this branch handles Time.
    default: {
        const QTime time = QTime::fromString(text, QStringLiteral("HH:mm:ss"));
        return time.isValid() ? QVariant(time) : QVariant(text);
    }
    }
}

} // namespace

void XlsFrameReader::append(const char *data, qsizetype size)
{
    // The frames read are dropped in place, so that the buffer keeps its memory.
    if (m_at > 0 && m_at == m_buffer.size()) {
        m_buffer.resize(0);
        m_at = 0;
    } else if (m_at > (1 << 16)) {
        m_buffer.remove(0, m_at);
        m_at = 0;
    }
    m_buffer.append(data, size);
}

XlsFrameReader::Event XlsFrameReader::broken()
{
    // Broken is sticky: next checks this flag before looking at any more bytes.
    m_broken = true;
    return Event::Broken;
}

XlsFrameReader::Event XlsFrameReader::next()
{
    if (m_broken)
        return Event::Broken;
    // There are fewer than the 5 header bytes left to read.
    if (m_buffer.size() - m_at < HeaderSize)
        return Event::NeedMore;
    const auto *head = reinterpret_cast<const unsigned char *>(m_buffer.constData() + m_at);
    const uint32_t length = getU32(head + 1);
    // The length is checked before waiting for the payload, so a bad length cannot keep the buffer
    // growing toward 4 GB.
    if (length > MaxPayload)
        return broken();
    if (m_buffer.size() - m_at - HeaderSize < qsizetype(length))
        return Event::NeedMore;
    const char kind = char(head[0]);
    const auto *payload = head + HeaderSize;
    // The frame is consumed before its checks run; a rejected frame still leaves the reader
    // Broken.
    m_at += HeaderSize + qsizetype(length);

    switch (kind) {
    case SheetName:
        m_name = QString::fromUtf8(reinterpret_cast<const char *>(payload), qsizetype(length));
        return Event::SheetName;
    case Opened:
    case End:
        // A status byte above Damaged (3) is not an OpenStatus.
        if (length != 1 || payload[0] > Damaged)
            return broken();
        m_status = payload[0];
        return kind == Opened ? Event::Opened : Event::End;
    case Dimension:
    case Reached: {
        if (length != 4)
            return broken();
        const uint32_t row = getU32(payload);
        // Dimension carries a count of rows, so MaxRows itself is accepted; a Cell row is 0-based
        // and must lie below it.
        if (row > uint32_t(SpreadsheetReader::MaxRows))
            return broken();
        m_row = int(row);
        if (kind == Dimension) {
            // A new sheet lets rows start again from 0.
            m_lastRow = 0;
            return Event::Dimension;
        }
        // Reached may repeat the last row but may not fall below it.
        if (m_row < m_lastRow)
            return broken();
        m_lastRow = m_row;
        return Event::Reached;
    }
    case Cell: {
        if (length < 7)
            return broken();
        const uint32_t row = getU32(payload);
        // The column is the low byte plus the high byte shifted up; for example, bytes 0x10, 0x01
        // give 272. It must lie below 16384.
        const int column = payload[4] | payload[5] << 8;
        // Equal rows are allowed because one row holds many cells.
        if (row >= uint32_t(SpreadsheetReader::MaxRows) || int(row) < m_lastRow || column >= SpreadsheetReader::MaxColumns)
            return broken();
        m_row = m_lastRow = int(row);
        m_column = column;
        const auto type = CellType(payload[6]);
        const char *data = reinterpret_cast<const char *>(payload + 7);
        const qsizetype size = qsizetype(length) - 7;
        if (type == Number) {
            if (size != 8)
                return broken();
            uint64_t bits = 0;
            for (int i = 0; i < 8; ++i)
                bits |= uint64_t(static_cast<unsigned char>(data[i])) << (8 * i);
            double number;
            std::memcpy(&number, &bits, sizeof number);
            if (!std::isfinite(number)) // no spreadsheet stores one
                return broken();
            m_value = number;
            return Event::Cell;
        }
        // Any type byte other than the five CellTypes breaks the stream.
        if (type != Text && type != Date && type != DateTime && type != Time)
            return broken();
        const QString text = QString::fromUtf8(data, size);
        // The length is counted in QString (UTF-16) units against the 32767-character cell limit.
        if (text.size() > SpreadsheetReader::MaxCellCharacters)
            return broken();
        m_value = type == Text ? QVariant(text) : dateValue(type, text);
        return Event::Cell;
    }
    default:
        return broken();
    }
}
