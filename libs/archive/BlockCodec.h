// One file's data in an archive: 16 KiB chunks, each deflated as a zlib stream of its own
// or kept raw. One zlib state per direction is set up once and reset for every block, which
// gives the same bytes as a fresh stream per block without allocating per block.
#pragma once

#include <QtGlobal>

struct z_stream_s;

namespace ArchiveFormat {
constexpr int ChunkSize = 16384;          // bytes of file per block; also the largest |L|
constexpr char BlockMagic[4] = {'E', 'C', '2', '\0'};
} // namespace ArchiveFormat

class BlockCompressor
{
public:
    // level: a zlib level, 0 to 9 or -1 for zlib's default.
    explicit BlockCompressor(int level);
    ~BlockCompressor();
    BlockCompressor(const BlockCompressor &) = delete;
    BlockCompressor &operator=(const BlockCompressor &) = delete;

    bool isValid() const { return m_ready; }

    // Compresses `size` (1 to ChunkSize) bytes into `out` (room for ChunkSize bytes).
    // Returns the compressed length when it is smaller than the chunk, 0 when the chunk is
    // to be stored raw, and -1 on a zlib error.
    int compress(const char *data, int size, char *out);

private:
    z_stream_s *m_stream = nullptr;
    bool m_ready = false;
};

class BlockExpander
{
public:
    BlockExpander();
    ~BlockExpander();
    BlockExpander(const BlockExpander &) = delete;
    BlockExpander &operator=(const BlockExpander &) = delete;

    bool isValid() const { return m_ready; }

    // Inflates one complete zlib stream of `size` bytes into `out` (room for ChunkSize
    // bytes). Returns the produced length, or -1 when the stream is damaged, incomplete
    // or would produce more than ChunkSize bytes.
    int expand(const char *data, int size, char *out);

private:
    z_stream_s *m_stream = nullptr;
    bool m_ready = false;
};
