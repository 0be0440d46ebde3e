#pragma once
// What an allocation that cannot be had reports, and the memory of large pixel stores.
//
// Every step that turns a file into a texture (reading, decoding, the working surface,
// the mipmap levels, the thumbnails, the undo copies) catches std::bad_alloc and fails
// with a reason that starts with kNotEnoughMemory, so the texture is named in the open's
// message and the program goes on.
//
// Large stores (texture surfaces, the editor's planes, the save's levels) come from
// AllocatePixelMemory: from 2 MiB on, a block of its own aligned to 2 MiB whose whole
// 2 MiB pages ask the system for transparent huge pages. Touching fresh memory for the
// first time costs more than decoding a texture into it when it comes in 4 KiB pages
// (one fault each); in 2 MiB pages it is a few hundred faults for a large texture. The
// part of a block beyond its last whole 2 MiB stays in small pages, so a store takes no
// more memory than it asked for. Smaller stores go through the ordinary allocator, except
// while a TileArenaScope lives on the asking thread (TileArena.h): then stores of up to
// 16 KiB come from the tile arena.
//
// Huge pages are asked for only while the system holds enough free blocks of 2 MiB
// (/proc/buddyinfo); where it does not, a huge page would first have to be made by moving
// other pages, which costs more than the small pages it saves. The figure is read again
// at most once a second; in between, each block advised is taken off it.

#include <cstddef>
#include <string>

inline constexpr const char* kNotEnoughMemory = "Not enough memory";

inline bool IsNotEnoughMemory(const std::string& reason)
{
    return reason.rfind(kNotEnoughMemory, 0) == 0;
}

inline constexpr size_t kHugePageBytes = size_t(2) << 20;

// Throws std::bad_alloc when the memory cannot be had. FreePixelMemory takes the same
// byte count that was asked for.
void* AllocatePixelMemory(size_t bytes);
void FreePixelMemory(void* p, size_t bytes) noexcept;

// Asks for transparent huge pages for the whole 2 MiB pages inside [p, p + bytes), memory
// the caller owns and has not touched yet, when the system holds the free blocks for them.
// Advice only: nothing changes where it is not taken.
void AdviseHugePages(void* p, size_t bytes) noexcept;

template <class T>
struct PixelAllocator {
    using value_type = T;
    PixelAllocator() = default;
    template <class U>
    PixelAllocator(const PixelAllocator<U>&) noexcept
    {
    }
    T* allocate(size_t n) { return static_cast<T*>(AllocatePixelMemory(n * sizeof(T))); }
    void deallocate(T* p, size_t n) noexcept { FreePixelMemory(p, n * sizeof(T)); }
    template <class U>
    bool operator==(const PixelAllocator<U>&) const noexcept
    {
        return true;
    }
};
