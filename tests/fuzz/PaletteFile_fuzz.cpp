// Palette file bytes of any kind: decoding reads whole entries only, never more than the
// palette holds, leaves the rest as it was, and what it read encodes back to the same
// bytes.
#include "platform/PaletteFile.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The palette's size comes from the first byte, so short palettes are tried too.
    const size_t n = size > 0 ? data[0] * 2u : kDefaultPaletteSize;
    const std::vector<TEntradaCorP> base = DefaultPaletteEntries(int32_t(n));
    std::vector<TEntradaCorP> e = base;
    const size_t lidas = DecodePaletteInto({data, size}, e);
    if (lidas != std::min(size / kPaletteEntryBytes, n) || e.size() != base.size())
        std::abort();
    for (size_t i = lidas; i < e.size(); ++i)
        if (!(e[i] == base[i]))
            std::abort();
    const std::vector<uint8_t> bytes = EncodePalette(std::span(e).first(lidas));
    if (bytes.size() != lidas * kPaletteEntryBytes || (lidas && std::memcmp(bytes.data(), data, bytes.size()) != 0))
        std::abort();
    return 0;
}
