#include "platform/Memory.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <sys/mman.h>
#include <unistd.h>

namespace {

size_t PageBytes()
{
    static const size_t page = [] {
        const long p = ::sysconf(_SC_PAGESIZE);
        return p > 0 ? size_t(p) : size_t(4096);
    }();
    return page;
}

size_t RoundUp(size_t n, size_t to) { return (n + to - 1) / to * to; }

// Whether the system holds `bytes` in free blocks of 2 MiB or more (/proc/buddyinfo:
// free blocks per order in each zone). Where it does not, a huge page would first have
// to be made by moving other pages, which costs more than the small pages it saves.
bool HugePagesFree(size_t bytes)
{
    std::FILE* f = std::fopen("/proc/buddyinfo", "r");
    if (!f)
        return true;  // no figures: the system decides
    const size_t page = PageBytes();
    size_t free = 0;
    char line[512];
    while (std::fgets(line, sizeof line, f)) {
        // "Node 0, zone   Normal  n0 n1 ... n10": the counts follow the zone's name.
        const char* p = line;
        for (int field = 0; field < 4 && *p; ++field) {
            while (*p == ' ')
                ++p;
            while (*p && *p != ' ')
                ++p;
        }
        for (int order = 0; order <= 20; ++order) {
            char* end = nullptr;
            const unsigned long long n = std::strtoull(p, &end, 10);
            if (end == p)
                break;
            p = end;
            if ((page << order) >= kHugePageBytes)
                free += size_t(n) * (page << order);
        }
    }
    std::fclose(f);
    return free >= bytes;
}

}  // namespace

void* AllocatePixelMemory(size_t bytes)
{
    if (bytes < kHugePageBytes)
        return ::operator new(bytes);
    const size_t length = RoundUp(bytes, PageBytes());
    if (length < bytes || length > SIZE_MAX - kHugePageBytes)
        throw std::bad_alloc();
    // Map enough to find a 2 MiB boundary inside, then give back what lies before and
    // after the block.
    const size_t mapped = length + kHugePageBytes - PageBytes();
    void* m = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m == MAP_FAILED)
        throw std::bad_alloc();
    const uintptr_t start = uintptr_t(m);
    const uintptr_t aligned = RoundUp(start, kHugePageBytes);
    if (aligned > start)
        ::munmap(m, aligned - start);
    const uintptr_t end = aligned + length;
    if (start + mapped > end)
        ::munmap(reinterpret_cast<void*>(end), start + mapped - end);
#ifdef MADV_HUGEPAGE
    // Advice that the system may ignore (huge pages off, or not offered on request).
    const size_t whole = bytes / kHugePageBytes * kHugePageBytes;
    if (HugePagesFree(whole))
        ::madvise(reinterpret_cast<void*>(aligned), whole, MADV_HUGEPAGE);
#endif
    return reinterpret_cast<void*>(aligned);
}

void FreePixelMemory(void* p, size_t bytes) noexcept
{
    if (!p)
        return;
    if (bytes < kHugePageBytes) {
        ::operator delete(p);
        return;
    }
    ::munmap(p, RoundUp(bytes, PageBytes()));
}
