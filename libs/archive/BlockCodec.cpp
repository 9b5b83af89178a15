#include "libs/archive/BlockCodec.h"

#include <zlib.h>

BlockCompressor::BlockCompressor(int level)
    : m_stream(new z_stream{})
{
    // Window 15 and memory level 8 are zlib's defaults; readers rely on nothing else.
    m_ready = deflateInit2(m_stream, level, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) == Z_OK;
}

BlockCompressor::~BlockCompressor()
{
    if (m_ready)
        deflateEnd(m_stream);
    delete m_stream;
}

int BlockCompressor::compress(const char *data, int size, char *out)
{
    if (!m_ready || size <= 0 || size > ArchiveFormat::ChunkSize)
        return -1;
    if (deflateReset(m_stream) != Z_OK)
        return -1;
    m_stream->next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data));
    m_stream->avail_in = uInt(size);
    m_stream->next_out = reinterpret_cast<Bytef *>(out);
    // Room for one byte less than the chunk: a stream that needs more is no gain, and zlib
    // stops early instead of finishing work that would be thrown away.
    m_stream->avail_out = uInt(size - 1);
    const int rc = deflate(m_stream, Z_FINISH);
    if (rc == Z_STREAM_END)
        return int(m_stream->total_out);
    if (rc == Z_OK || rc == Z_BUF_ERROR)
        return 0;
    return -1;
}

BlockExpander::BlockExpander()
    : m_stream(new z_stream{})
{
    m_ready = inflateInit2(m_stream, 15) == Z_OK;
}

BlockExpander::~BlockExpander()
{
    if (m_ready)
        inflateEnd(m_stream);
    delete m_stream;
}

int BlockExpander::expand(const char *data, int size, char *out)
{
    if (!m_ready || size <= 0 || size > ArchiveFormat::ChunkSize)
        return -1;
    if (inflateReset(m_stream) != Z_OK)
        return -1;
    m_stream->next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data));
    m_stream->avail_in = uInt(size);
    m_stream->next_out = reinterpret_cast<Bytef *>(out);
    m_stream->avail_out = uInt(ArchiveFormat::ChunkSize);
    // One call with the finish flag: anything short of the stream's end (truncated input,
    // output beyond the chunk, a dictionary request, bad data) is a damaged block.
    if (inflate(m_stream, Z_FINISH) != Z_STREAM_END)
        return -1;
    return int(m_stream->total_out);
}
