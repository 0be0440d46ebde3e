// Fuzz target: the Dds reader on arbitrary bytes. It must refuse or read, never
// crash, hang or read out of bounds.
//
// Seeds: tests/fuzz/corpus/dds, the uncompressed layouts (24-bit, 16-bit 5-6-5, 1-5-5-5,
// 4-4-4-4, 5-5-5, 32-bit, luminance with and without alpha, alpha only, 8- and 4-bit
// palettes), with mipmaps and with the pitch field 0, wrong or padded; the extended
// header (an array of BC3 with levels, 5-6-5, a volume); premultiplied DXT2.
#include "textures/Dds.h"

#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    std::span<const uint8_t> span(data, size);
    DxtPicture p;
    (void)ReadDds(span, p);
    return 0;
}
