// The MDLX reader and its conversion on arbitrary bytes: the chunk reader never
// throws (what it cannot read it notes), the conversion fails only by its own range
// error, and nothing crashes or reads outside the buffer.
#include "model3d/ConverteMdlx.h"
#include "platform/Numbers.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::span<const uint8_t> bytes(data, size);
    {
        TMdlX mdlx;
        const bool ok = mdlx.CarregaDaMemoria(bytes);  // an exception here is a finding
        if (ok != mdlx.error.empty())
            __builtin_trap();
    }
    CPelmarDoc doc;
    try {
        ConverteMdlxMemoria(bytes, doc, *doc.FirstObject());
    } catch (const ERangeError&) {
    }
    // What was built must hold together: every polygon names vertices of its part.
    for (const auto& part : doc.FirstObject()->parts)
        for (const CPolygon& p : part->polygons)
            for (int32_t i : p.indices)
                if (i < 0 || i >= part->GetVertexCount())
                    __builtin_trap();
    return 0;
}
