// Takes the bytes that the .xls reader program writes (XlsFrames) as they come and hands out its
// frames one at a time, with their values decoded. A frame that breaks the framing (unknown kind,
// wrong size, a row going back, a cell beyond a sheet's last column or longer than a cell can
// be) makes the stream broken: the program that wrote it cannot be trusted any further.
#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

class XlsFrameReader
{
public:
    enum class Event { NeedMore, SheetName, Opened, Dimension, Cell, Reached, End, Broken };

    void append(const char *data, qsizetype size);
    // The next whole frame among the bytes appended so far.
    Event next();

    QString name() const { return m_name; }   // SheetName
    int status() const { return m_status; }   // Opened, End: an XlsFrames::OpenStatus
    int row() const { return m_row; }         // Cell, Reached (0-based); Dimension: the rows
    int column() const { return m_column; }   // Cell (0-based)
    QVariant value() const { return m_value; } // Cell

private:
    Event broken();

    QByteArray m_buffer;
    qsizetype m_at = 0;
    bool m_broken = false;
    QString m_name;
    int m_status = 0;
    int m_row = 0;
    int m_lastRow = 0;
    int m_column = 0;
    QVariant m_value;
};
