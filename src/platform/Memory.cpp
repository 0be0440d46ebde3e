#include "platform/Memory.h"

#include "platform/TileArena.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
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

// The bytes /proc/buddyinfo shows in free blocks of 2 MiB or more (free blocks per order
// in each zone); -1 without figures.
long long FreeHugeBlockBytes() noexcept
{
    std::FILE* f = std::fopen("/proc/buddyinfo", "r");
    if (!f)
        return -1;
    const size_t page = PageBytes();
    long long free = 0;
    bool any = false;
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
            any = true;
            if ((page << order) >= kHugePageBytes)
                free += static_cast<long long>(n * (page << order));
        }
    }
    std::fclose(f);
    return any ? free : -1;
}

// Whether the system holds `bytes` in free blocks of 2 MiB or more. Read at most once a
// second: each block advised in between is taken off the figure read, and a refusal
// stands until the next read.
bool HugePagesFree(size_t bytes) noexcept
{
    using Clock = std::chrono::steady_clock;
    static std::mutex m;
    static bool read = false;
    static Clock::time_point readAt;
    static long long free = -1;
    std::lock_guard<std::mutex> lock(m);
    const Clock::time_point now = Clock::now();
    if (!read || now - readAt >= std::chrono::seconds(1)) {
        free = FreeHugeBlockBytes();
        readAt = now;
        read = true;
    }
    if (free < 0)
        return true;  // no figures: the system decides
    if (static_cast<unsigned long long>(free) < bytes)
        return false;
    free -= static_cast<long long>(bytes);
    return true;
}

}  // namespace

void AdviseHugePages(void* p, size_t bytes) noexcept
{
#ifdef MADV_HUGEPAGE
    const uintptr_t start = RoundUp(uintptr_t(p), kHugePageBytes);
    const uintptr_t end = (uintptr_t(p) + bytes) / kHugePageBytes * kHugePageBytes;
    if (!p || end <= start || !HugePagesFree(end - start))
        return;
    ::madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
#else
    (void)p;
    (void)bytes;
#endif
}

void* AllocatePixelMemory(size_t bytes)
{
    if (bytes < kHugePageBytes) {
        if (TileArenaScope::Active())
            if (void* p = TileArenaAllocate(bytes))
                return p;
        return ::operator new(bytes);
    }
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
    // Advice that the system may ignore (huge pages off, or not offered on request).
    AdviseHugePages(reinterpret_cast<void*>(aligned), bytes);
    return reinterpret_cast<void*>(aligned);
}

void FreePixelMemory(void* p, size_t bytes) noexcept
{
    if (!p)
        return;
    if (bytes < kHugePageBytes) {
        if (TileArenaOwns(p))
            TileArenaFree(p);
        else
            ::operator delete(p);
        return;
    }
    ::munmap(p, RoundUp(bytes, PageBytes()));
}
