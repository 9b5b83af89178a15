// Reads an .xls workbook through FreeXL and writes it as XlsFrames: the heart of the reader
// program, which runs it apart from the program because FreeXL can crash on a damaged file.
// Plain C++ and FreeXL only.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

class XlsDump
{
public:
    // Takes each frame's bytes; false when they cannot be passed on (the reading then stops).
    using Write = std::function<bool(const char *data, size_t size)>;

    explicit XlsDump(Write write) : m_write(std::move(write)) {}
    ~XlsDump();
    XlsDump(const XlsDump &) = delete;
    XlsDump &operator=(const XlsDump &) = delete;

    // Opens the workbook and writes its sheet names and the Opened frame; true when it is open.
    bool open(const char *path);
    // Writes the Dimension, Cell and Reached frames of the sheet, then the End frame.
    bool sheet(unsigned index);

private:
    bool frame(char kind, const std::string &payload);

    Write m_write;
    const void *m_handle = nullptr;
    unsigned m_sheets = 0;
};
