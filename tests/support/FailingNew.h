#pragma once
// Allocations that a test makes fail: this replaces the program's global operator new
// and delete, and asks the test's FailThisAllocation, before each allocation, whether
// it is to throw std::bad_alloc, as the system's allocator does when memory runs out.
//
// Include it in one source file of a test program, and define FailThisAllocation there.
// It is asked from every thread, before main too: it reads only what needs no
// construction (atomics, constants).

#include <cstddef>
#include <cstdlib>
#include <new>

// Whether the allocation of `bytes` about to be made fails.
bool FailThisAllocation(std::size_t bytes);

void* operator new(std::size_t n)
{
    if (FailThisAllocation(n))
        throw std::bad_alloc();
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}

void* operator new(std::size_t n, std::align_val_t a)
{
    if (FailThisAllocation(n))
        throw std::bad_alloc();
    const std::size_t al = std::size_t(a);
    if (void* p = std::aligned_alloc(al, (n + al - 1) / al * al))
        return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
