#pragma once
// The tile arena: small pixel stores (the undo ring's 64 x 64 tiles) carved out of whole
// 2 MiB pages that the program keeps and hands out again. A snapshot of a large picture is
// thousands of tiles; from the ordinary allocator the pages of freed tiles go back to the
// system and fault again at the next snapshot. Here the blocks of tiles the ring drops are
// the next snapshot's, already resident (a page is touched for the first time only once).
//
// The arena is one range of address space reserved at its first use (no memory behind it
// until a 2 MiB page of it is taken). Each page holds blocks of one size, a power of two
// from 64 bytes to kTileArenaLargestBlock. A page whose blocks are all free again is kept
// for the next one asked for, up to kTileArenaKeptEmptyBytes of them; beyond that it goes
// back to the system. When the range is full or the system refuses a page, Allocate gives
// nullptr and the caller asks the ordinary allocator: the arena never makes an allocation
// fail that could otherwise be had.
//
// Pixel stores come from here only while a TileArenaScope lives on the thread that asks
// (AllocatePixelMemory looks); any thread may free them.

#include <cstddef>

inline constexpr size_t kTileArenaLargestBlock = 16384;
inline constexpr size_t kTileArenaKeptEmptyBytes = size_t(64) << 20;

// A block of at least `bytes` (1 to kTileArenaLargestBlock), or nullptr (see above).
void* TileArenaAllocate(size_t bytes) noexcept;
// Whether p lies in the arena's range (a block it gave, if p came from an allocation).
bool TileArenaOwns(const void* p) noexcept;
// Gives back a block TileArenaAllocate gave.
void TileArenaFree(void* p) noexcept;

struct TileArenaFigures {
    size_t reservedBytes = 0;   // the address range
    size_t pagesTaken = 0;      // 2 MiB pages with memory behind them (in use or kept empty)
    size_t pagesKeptEmpty = 0;  // of those, pages with no block in use
    size_t blocksInUse = 0;
};
TileArenaFigures TileArenaNow();

// While one lives on a thread, that thread's pixel stores of up to kTileArenaLargestBlock
// bytes come from the tile arena. Scopes nest.
class TileArenaScope {
public:
    TileArenaScope();
    ~TileArenaScope();
    TileArenaScope(const TileArenaScope&) = delete;
    TileArenaScope& operator=(const TileArenaScope&) = delete;
    static bool Active() noexcept;
};
