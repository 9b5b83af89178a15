// tallyfern-xlsreader FILE: reads an .xls workbook for SpreadsheetReader, which starts it with a
// socket on its standard input and output. It writes the sheet names (XlsFrames), reads the index
// of the sheet wanted and writes that sheet's cells. FreeXL can crash or run away on a damaged
// file: here that ends this process only, and the limits below keep it from taking the machine's
// memory, time or disk with it.
#include "libs/spreadsheet/XlsDump.h"
#include "libs/spreadsheet/XlsFrames.h"

#include <cerrno>
#include <string>
#include <csignal>
#include <unistd.h>

#include <sys/resource.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

#if defined(__SANITIZE_ADDRESS__)
#define READER_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define READER_UNDER_ASAN 1
#endif
#endif

namespace {

void limit(int resource, rlim_t value)
{
    const rlimit l{value, value};
    setrlimit(resource, &l);
}

// Frames go out in pieces of 64 KB, not a write for every cell.
std::string pending;

// Moves all of size bytes through fd with read or write, across interruptions and short moves.
template<typename Io, typename Byte>
bool whole(Io io, int fd, Byte *data, size_t size)
{
    while (size > 0) {
        const ssize_t n = io(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

bool flush()
{
    const bool ok = whole(write, STDOUT_FILENO, pending.data(), pending.size());
    pending.clear();
    return ok;
}

bool buffered(const char *data, size_t size)
{
    pending.append(data, size);
    return pending.size() < (1 << 16) || flush();
}

} // namespace

int main(int argc, char **argv)
{
#ifdef __linux__
    prctl(PR_SET_PDEATHSIG, SIGKILL); // the program gone, nobody waits for the cells
#endif
    close_range(3, ~0U, 0); // nothing of the program's but the socket and the file
    // Address space is what FreeXL's allocations run into; AddressSanitizer's shadow memory
    // needs terabytes of it, so a sanitizer build goes without that one limit.
#ifndef READER_UNDER_ASAN
    limit(RLIMIT_AS, rlim_t(1) << 30);
#endif
    limit(RLIMIT_CPU, 60);
    limit(RLIMIT_FSIZE, 0);
    limit(RLIMIT_CORE, 0);
    limit(RLIMIT_NOFILE, 64);
    if (argc != 2)
        return 2;

    XlsDump dump(buffered);
    const bool open = dump.open(argv[1]);
    if (!flush() || !open)
        return 1;
    unsigned char command[XlsFrames::CommandSize];
    if (!whole(read, STDIN_FILENO, command, sizeof command))
        return 1;
    const bool read = dump.sheet(unsigned(command[0]) | unsigned(command[1]) << 8);
    return flush() && read ? 0 : 1;
}
