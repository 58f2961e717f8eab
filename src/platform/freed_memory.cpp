#include "platform/freed_memory.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>

namespace pindle {

void returnFreedMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

namespace {

// Whether [from, to) lies inside one mapping of a file that is not written
// and holds no page changed in memory (relocated data made read-only after
// does): its pages are the file's own.
bool inUnchangedFileMapping(uintptr_t from, uintptr_t to)
{
    FILE* maps = std::fopen("/proc/self/smaps", "re");
    if (!maps)
        return false;
    bool inside = false;
    bool unchanged = false;
    char line[512];
    while (std::fgets(line, sizeof line, maps)) {
        unsigned long start = 0;
        unsigned long end = 0;
        char permissions[8] = {};
        unsigned long long offset = 0;
        unsigned int major = 0;
        unsigned int minor = 0;
        unsigned long inode = 0;
        if (std::sscanf(line, "%lx-%lx %7s %llx %x:%x %lu", &start, &end, permissions, &offset, &major, &minor,
                        &inode)
            == 7) {
            if (inside)
                break; // the mapping holding the range ended with no answer
            inside = from >= start && to <= end && inode != 0 && permissions[1] == '-';
            continue;
        }
        long changed = -1;
        if (inside && std::sscanf(line, "Anonymous: %ld kB", &changed) == 1) {
            unchanged = changed == 0;
            break;
        }
    }
    std::fclose(maps);
    return inside && unchanged;
}

} // namespace

void returnReadOnlyPages(const void* data, size_t size)
{
    const long page = sysconf(_SC_PAGESIZE);
    if (!data || page <= 0)
        return;
    const auto pageSize = uintptr_t(page);
    const auto start = reinterpret_cast<uintptr_t>(data);
    const uintptr_t from = (start + pageSize - 1) / pageSize * pageSize;
    const uintptr_t to = (start + size) / pageSize * pageSize;
    if (to <= from || !inUnchangedFileMapping(from, to))
        return;
    // Never written, the pages come back from the file as they were.
    madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
}

} // namespace pindle
