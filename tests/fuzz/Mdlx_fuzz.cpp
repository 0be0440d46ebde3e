// The MDLX reader and its conversion on arbitrary bytes: every failure must be one of
// the reader's own exceptions, never a crash or a read outside the buffer.
#include "model3d/ConverteMdlx.h"
#include "platform/Numbers.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CPelmarDoc doc;
    try {
        ConverteMdlxMemoria(std::span<const uint8_t>(data, size), doc, *doc.FirstObject());
    } catch (const EIntOverflow&) {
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
