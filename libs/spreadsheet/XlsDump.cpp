/*
 * Turns an .xls workbook read through FreeXL into XlsFrames passed to the Write callback. open
 * must run first: it writes one SheetName frame per sheet, then an Opened frame with an
 * OpenStatus, and keeps the FreeXL handle and the sheet count that sheet needs. sheet selects one
 * worksheet and walks every row and column in order, writing a Dimension frame, a Cell frame for
 * each number or text cell, a Reached frame every 4096 rows, and finally an End frame. Every frame
 * goes through frame, and a false from Write stops the walk at once.
 */
#include "libs/spreadsheet/XlsDump.h"

#include "libs/spreadsheet/XlsFrames.h"

#include <freexl.h>

#include <cstring>

using namespace XlsFrames;

// m_handle is set only once freexl_open has succeeded, so this closes a handle that open kept,
// even when open later reported Encrypted or Damaged.
XlsDump::~XlsDump()
{
    if (m_handle)
        freexl_close(m_handle);
}

// A frame is the kind byte, the payload length as four little-endian bytes, then the payload. For
// example, Opened with status Ok goes out as 'O', 1, 0, 0, 0, 0.
bool XlsDump::frame(char kind, const std::string &payload)
{
    unsigned char head[HeaderSize];
    head[0] = static_cast<unsigned char>(kind);
    putU32(head + 1, static_cast<uint32_t>(payload.size()));
    // An empty payload skips the second write, so Write is never called with zero bytes. Callers
    // cap every payload with strnlen, so the length stays within MaxPayload.
    return m_write(reinterpret_cast<const char *>(head), sizeof head) && (payload.empty() || m_write(payload.data(), payload.size()));
}

bool XlsDump::open(const char *path)
{
    const void *handle = nullptr;
    const int error = freexl_open(path, &handle);
    if (error != FREEXL_OK) {
        // A failed open may still have produced a handle. It is closed here because m_handle is
        // not yet set, so the destructor would not close it.
        if (handle)
            freexl_close(handle);
        // Only FREEXL_BIFF_WORKBOOK_NOT_FOUND reads as NotWorkbook; every other open error reads
        // as Damaged.
        frame(Opened, std::string(1, char(error == FREEXL_BIFF_WORKBOOK_NOT_FOUND ? NotWorkbook : Damaged)));
        return false;
    }
    m_handle = handle;
    // The default is FREEXL_BIFF_PLAIN, so a failing get_info call counts as an unprotected
    // workbook.
    unsigned int password = FREEXL_BIFF_PLAIN;
    if (freexl_get_info(m_handle, FREEXL_BIFF_PASSWORD, &password) == FREEXL_OK && password == FREEXL_BIFF_OBFUSCATED) {
        frame(Opened, std::string(1, char(Encrypted)));
        return false;
    }
    // A sheet count that cannot be read leaves no sheets, which gives an Opened Ok frame with no
    // names.
    if (freexl_get_info(m_handle, FREEXL_BIFF_SHEET_COUNT, &m_sheets) != FREEXL_OK)
        m_sheets = 0;
    // Sheet indices travel as a u16 command and are cast to unsigned short, so a count above 65535
    // is reported as Damaged.
    if (m_sheets > 0xFFFF) {
        frame(Opened, std::string(1, char(Damaged)));
        return false;
    }
    for (unsigned i = 0; i < m_sheets; ++i) {
        const char *name = nullptr;
        // A name FreeXL cannot give is sent empty, so the number of SheetName frames still equals
        // the number of sheets.
        if (freexl_get_worksheet_name(m_handle, static_cast<unsigned short>(i), &name) != FREEXL_OK || !name)
            name = "";
        if (!frame(SheetName, std::string(name, strnlen(name, MaxPayload))))
            return false;
    }
    return frame(Opened, std::string(1, char(Ok)));
}

bool XlsDump::sheet(unsigned index)
{
    unsigned int rows = 0;
    unsigned short columns = 0;
    // The index is checked against m_sheets before the narrowing cast. Any failure to select or
    // measure the sheet is answered with End Damaged.
    if (!m_handle || index >= m_sheets || freexl_select_active_worksheet(m_handle, static_cast<unsigned short>(index)) != FREEXL_OK
        || freexl_worksheet_dimensions(m_handle, &rows, &columns) != FREEXL_OK)
        return frame(End, std::string(1, char(Damaged)));
    // This 4-byte buffer serves the Dimension and Reached frames; for each cell it is later
    // resized to the 7-byte cell head.
    std::string payload(4, '\0');
    putU32(reinterpret_cast<unsigned char *>(payload.data()), rows);
    if (!frame(Dimension, payload))
        return false;
    for (unsigned int r = 0; r < rows; ++r) {
        // The test is true for rows 4095, 8191 and so on, so the reader still hears progress
        // across long runs of empty rows.
        if ((r & 4095) == 4095) {
            putU32(reinterpret_cast<unsigned char *>(payload.data()), r);
            // The buffer may have grown to a cell's size, so only its first four bytes (the row)
            // are sent.
            if (!frame(Reached, payload.substr(0, 4)))
                return false;
        }
        for (unsigned short c = 0; c < columns; ++c) {
            FreeXL_CellValue value;
            if (freexl_get_cell_value(m_handle, r, c, &value) != FREEXL_OK)
                return frame(End, std::string(1, char(Damaged)));
            char type;
            std::string data;
            switch (value.type) {
            case FREEXL_CELL_INT:
            case FREEXL_CELL_DOUBLE: {
                // Integer cells become doubles, so the reader sees a single number type.
                const double number = value.type == FREEXL_CELL_INT ? double(value.value.int_value) : value.value.double_value;
                uint64_t bits;
                std::memcpy(&bits, &number, sizeof bits);
                data.resize(8);
                // The double's bits are written low byte first, whatever the host byte order. For
                // example, 1.0 (bits 0x3FF0000000000000) becomes 00 00 00 00 00 00 F0 3F.
                for (int i = 0; i < 8; ++i)
                    data[size_t(i)] = char(bits >> (8 * i));
                type = Number;
                break;
            }
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME:
            case FREEXL_CELL_TIME:
                if (!value.value.text_value)
                    continue;
                // The text is capped at MaxPayload - 8, so with the 7-byte head the Cell payload
                // is at most MaxPayload - 1.
                data.assign(value.value.text_value, strnlen(value.value.text_value, MaxPayload - 8));
                type = value.type == FREEXL_CELL_DATE ? Date
                     : value.type == FREEXL_CELL_DATETIME ? DateTime
                     : value.type == FREEXL_CELL_TIME ? Time
                                                        : Text;
                break;
            default:
                // Every other cell type writes no frame, so the reader sees such a cell as empty.
                continue;
            }
            // The cell head is the u32 row, the column's low byte then its high byte, and the
            // CellType byte; the value follows.
            payload.resize(7);
            putU32(reinterpret_cast<unsigned char *>(payload.data()), r);
            payload[4] = char(c & 0xFF);
            payload[5] = char(c >> 8);
            payload[6] = type;
            payload += data;
            if (!frame(Cell, payload))
                return false;
        }
    }
    return frame(End, std::string(1, char(Ok)));
}
