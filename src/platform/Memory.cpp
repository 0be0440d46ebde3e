#include "platform/Memory.h"

#include <cstdint>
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
    ::madvise(reinterpret_cast<void*>(aligned), bytes / kHugePageBytes * kHugePageBytes, MADV_HUGEPAGE);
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
