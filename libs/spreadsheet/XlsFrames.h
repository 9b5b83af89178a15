// The frames in which the .xls reader program (tallyfern-xlsreader) hands a workbook's sheet
// names and cells to SpreadsheetReader over its standard output. Each frame is one kind byte, the
// payload's length (4 bytes, little-endian) and the payload; numbers are little-endian too.
// Plain C++, so that the reader program needs nothing but FreeXL.
#pragma once

#include <cstdint>

namespace XlsFrames {

enum Kind : char {
    SheetName = 'N', // the name of the next sheet, UTF-8
    Opened = 'O',    // 1 byte: an OpenStatus; the names come before it
    Dimension = 'D', // u32: the rows of the sheet being read
    Cell = 'C',      // u32 row (0-based), u16 column, 1 byte CellType, the value
    Reached = 'P',   // u32: the row the reading has reached, sent now and then over empty rows
    End = 'E',       // 1 byte: 0 when the sheet was read to its end, else Damaged
};

enum OpenStatus : uint8_t { Ok = 0, NotWorkbook = 1, Encrypted = 2, Damaged = 3 };

// A cell's value follows its type: a number as an 8-byte IEEE double, the others as UTF-8 text
// (dates "yyyy-mm-dd", date-times "yyyy-mm-dd hh:mm:ss", times "hh:mm:ss").
enum CellType : char { Number = 'n', Text = 't', Date = 'd', DateTime = 'm', Time = 'h' };

constexpr int HeaderSize = 5;
// No frame is longer: a cell holds at most 32,767 characters, four bytes each at most in UTF-8.
constexpr uint32_t MaxPayload = 256 * 1024;

// After the Opened frame the reader waits for the sheet to read: its index as a u16.
constexpr int CommandSize = 2;

inline void putU32(unsigned char *out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<unsigned char>(value >> (8 * i));
}

inline uint32_t getU32(const unsigned char *in)
{
    return uint32_t(in[0]) | uint32_t(in[1]) << 8 | uint32_t(in[2]) << 16 | uint32_t(in[3]) << 24;
}

} // namespace XlsFrames
