// Fuzz target: the Bmp reader on arbitrary bytes. It must refuse or read, never
// crash, hang or read out of bounds.
//
// Seeds: tests/fuzz/corpus/bmp, one small file of each kind paint programs write (info
// headers of 40 to 124 bytes, bit fields with and without alpha, top-down rows, RLE8 and
// RLE4 with deltas, the FS70 block).
#include "textures/Dibs32.h"

#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    std::span<const uint8_t> span(data, size);
    TDIB d;
    (void)d.LoadFromMemory(span);
    d.ToBgra32();
    return 0;
}
