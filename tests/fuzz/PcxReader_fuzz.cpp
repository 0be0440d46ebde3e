// Fuzz target: the Pcx reader on arbitrary bytes. It must refuse or read, never
// crash, hang or read out of bounds.
#include "textures/Pcx.h"

#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    std::span<const uint8_t> span(data, size);
    PcxPicture p;
    (void)Pcx::LoadFromMemory(span, p);
    return 0;
}
