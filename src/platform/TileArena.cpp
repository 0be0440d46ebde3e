#include "platform/TileArena.h"

#include "platform/Memory.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <new>
#include <sys/mman.h>
#include <unistd.h>

namespace {

constexpr size_t kPage = kHugePageBytes;
constexpr size_t kSmallestBlock = 64;
constexpr int kClasses = 9;  // 64 << 0 ... 64 << 8 = 16384
static_assert((kSmallestBlock << (kClasses - 1)) == kTileArenaLargestBlock);
constexpr size_t kLargestRange = size_t(64) << 30;
constexpr size_t kSmallestRange = size_t(64) << 20;
// Links and block numbers are stored one up, so that 0 (fresh mapped memory) is "none".
constexpr uint32_t kNone = 0;

int ClassOf(size_t bytes)
{
    int c = 0;
    while ((kSmallestBlock << c) < bytes)
        ++c;
    return c;
}

struct Page {
    uint32_t cls = 0;       // class + 1 while blocks of it are in use; 0 when none is
    uint32_t used = 0;      // blocks handed out
    uint32_t fresh = 0;     // blocks from here on were never handed out
    uint32_t freeHead = 0;  // the first block given back, one up
    uint32_t prev = 0, next = 0;  // the page's list (its class's pages with room, or a stack), one up
};

class Arena {
public:
    void* Allocate(size_t bytes) noexcept
    {
        const int c = ClassOf(bytes);
        std::lock_guard<std::mutex> lock(m_);
        if (!Ready())
            return nullptr;
        uint32_t i = room_[c];
        if (i == kNone) {
            i = TakePage();
            if (i == kNone)
                return nullptr;
            Page& p = pages_[i - 1];
            p.cls = uint32_t(c) + 1;
            p.used = p.fresh = p.freeHead = 0;
            Push(room_[c], i);
        }
        Page& p = pages_[i - 1];
        const size_t size = kSmallestBlock << c;
        uint8_t* start = PageStart(i);
        uint8_t* block;
        if (p.freeHead != kNone) {
            block = start + size_t(p.freeHead - 1) * size;
            p.freeHead = *reinterpret_cast<uint32_t*>(block);
        } else {
            block = start + size_t(p.fresh++) * size;
        }
        if (++p.used == Capacity(c))
            Unlink(room_[c], i);
        ++inUse_;
        return block;
    }

    bool Owns(const void* q) const noexcept
    {
        const uintptr_t a = uintptr_t(q), lo = lo_.load(std::memory_order_acquire);
        return lo != 0 && a >= lo && a < lo + range_;
    }

    void Free(void* q) noexcept
    {
        std::lock_guard<std::mutex> lock(m_);
        const size_t offset = size_t(static_cast<uint8_t*>(q) - base_);
        const uint32_t i = uint32_t(offset / kPage) + 1;
        Page& p = pages_[i - 1];
        const int c = int(p.cls) - 1;
        const size_t size = kSmallestBlock << c;
        *static_cast<uint32_t*>(q) = p.freeHead;
        p.freeHead = uint32_t((offset % kPage) / size) + 1;
        if (p.used-- == Capacity(c))
            Push(room_[c], i);
        --inUse_;
        if (p.used > 0)
            return;
        Unlink(room_[c], i);
        p.cls = 0;
        if (keptEmpty_ * kPage < kTileArenaKeptEmptyBytes) {
            Push(empty_, i);
            ++keptEmpty_;
        } else {
            Release(i);
        }
    }

    TileArenaFigures Now()
    {
        std::lock_guard<std::mutex> lock(m_);
        TileArenaFigures f;
        f.reservedBytes = range_;
        f.pagesTaken = taken_;
        f.pagesKeptEmpty = keptEmpty_;
        f.blocksInUse = inUse_;
        return f;
    }

private:
    static uint32_t Capacity(int c) { return uint32_t(kPage / (kSmallestBlock << c)); }
    uint8_t* PageStart(uint32_t i) const { return base_ + size_t(i - 1) * kPage; }

    // The range and its page table, reserved at the first use. Without them the arena
    // gives nothing and every tile comes from the ordinary allocator.
    bool Ready() noexcept
    {
        if (base_)
            return true;
        if (tried_)
            return false;
        tried_ = true;
        const long pages = ::sysconf(_SC_PHYS_PAGES), pageSize = ::sysconf(_SC_PAGESIZE);
        size_t range = kLargestRange;
        if (pages > 0 && pageSize > 0)
            range = std::min(range, (size_t(pages) * size_t(pageSize) + kPage - 1) / kPage * kPage);
        for (range = std::max(range, kSmallestRange); range >= kSmallestRange; range /= 2) {
            // Address space only: nothing behind it, nothing counted against the memory.
            void* m = ::mmap(nullptr, range + kPage, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
            if (m == MAP_FAILED)
                continue;
            const size_t count = range / kPage;
            void* table = ::mmap(nullptr, count * sizeof(Page), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                                 -1, 0);
            if (table == MAP_FAILED) {
                ::munmap(m, range + kPage);
                return false;
            }
            // Whole 2 MiB pages: the start moves up to the first boundary, the rest goes back.
            const uintptr_t start = uintptr_t(m), aligned = (start + kPage - 1) / kPage * kPage;
            if (aligned > start)
                ::munmap(m, aligned - start);
            if (start + range + kPage > aligned + range)
                ::munmap(reinterpret_cast<void*>(aligned + range), start + range + kPage - (aligned + range));
            base_ = reinterpret_cast<uint8_t*>(aligned);
            pages_ = static_cast<Page*>(table);
            count_ = count;
            range_ = range;
            lo_.store(aligned, std::memory_order_release);
            return true;
        }
        return false;
    }

    // A page for a class: one kept empty, else one given back before, else one never used.
    uint32_t TakePage() noexcept
    {
        if (empty_ != kNone) {
            const uint32_t i = empty_;
            Unlink(empty_, i);
            --keptEmpty_;
            return i;
        }
        uint32_t i = released_;
        const bool again = i != kNone;
        if (!again) {
            if (frontier_ >= count_)
                return kNone;
            i = uint32_t(frontier_ + 1);
        }
        uint8_t* at = PageStart(i);
        if (::mprotect(at, kPage, PROT_READ | PROT_WRITE) != 0)
            return kNone;  // the system would not count it against its memory
        // No huge-page advice: where the system hands free memory back to its host, a fresh
        // huge page costs several times its small pages at the first touch, and a page the
        // arena keeps is resident again after its first use either way.
        if (again)
            Unlink(released_, i);
        else
            ++frontier_;
        ++taken_;
        return i;
    }

    // The page's memory goes back to the system; its addresses stay the arena's.
    void Release(uint32_t i) noexcept
    {
        void* at = PageStart(i);
        if (::mmap(at, kPage, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_FIXED, -1, 0) == MAP_FAILED) {
            // Still the arena's and still usable: kept after all.
            Push(empty_, i);
            ++keptEmpty_;
            return;
        }
        Push(released_, i);
        --taken_;
    }

    void Push(uint32_t& head, uint32_t i) noexcept
    {
        Page& p = pages_[i - 1];
        p.prev = kNone;
        p.next = head;
        if (head != kNone)
            pages_[head - 1].prev = i;
        head = i;
    }

    void Unlink(uint32_t& head, uint32_t i) noexcept
    {
        Page& p = pages_[i - 1];
        if (p.prev != kNone)
            pages_[p.prev - 1].next = p.next;
        else if (head == i)
            head = p.next;
        else
            return;  // not on this list
        if (p.next != kNone)
            pages_[p.next - 1].prev = p.prev;
        p.prev = p.next = kNone;
    }

    std::mutex m_;
    bool tried_ = false;
    uint8_t* base_ = nullptr;
    size_t range_ = 0;
    std::atomic<uintptr_t> lo_{0};
    Page* pages_ = nullptr;
    size_t count_ = 0;
    size_t frontier_ = 0;  // pages below it were taken once
    size_t taken_ = 0;
    size_t keptEmpty_ = 0;
    size_t inUse_ = 0;
    uint32_t room_[kClasses] = {};
    uint32_t empty_ = kNone, released_ = kNone;
};

// Never destroyed, since tiles may be freed while the program ends; made in place, so
// that its making asks no allocator for anything.
Arena& TheArena()
{
    alignas(Arena) static unsigned char storage[sizeof(Arena)];
    static Arena* arena = new (storage) Arena;
    return *arena;
}

thread_local int t_scopes = 0;

}  // namespace

void* TileArenaAllocate(size_t bytes) noexcept
{
    if (bytes == 0 || bytes > kTileArenaLargestBlock)
        return nullptr;
    return TheArena().Allocate(bytes);
}

bool TileArenaOwns(const void* p) noexcept { return TheArena().Owns(p); }

void TileArenaFree(void* p) noexcept
{
    if (p)
        TheArena().Free(p);
}

TileArenaFigures TileArenaNow() { return TheArena().Now(); }

TileArenaScope::TileArenaScope() { ++t_scopes; }
TileArenaScope::~TileArenaScope() { --t_scopes; }
bool TileArenaScope::Active() noexcept { return t_scopes > 0; }
