// The bytecode walker on arbitrary code in a RIFF model of the older kind: every walk
// must end (by its end, a bound or a read past the code), and what it built must hold
// together.
#include "fixtures/BglAsm.h"
#include "model3d/CDecompilaMdl.h"
#include "platform/ProgramFolder.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A failed read writes its reason to the debug log; here the log goes nowhere (no
    // file can be made under /dev/null), or millions of reads would fill it.
    static const bool quiet = [] {
        ProgramFolder::Override("/dev/null");
        return true;
    }();
    (void)quiet;
    // The code starts with Perspective so that the walk begins at once.
    std::vector<uint8_t> code = {0x76, 0x00};
    code.insert(code.end(), data, data + size);
    CDecompilaMdl reader("");  // no model path: no listing file
    reader.SetListing(ModelListing::Memory);  // the listing's formats are walked too
    reader.maxInstructions = 20000;  // loops end sooner; the bound itself is what is tested
    std::unique_ptr<CPelmarDoc> doc;
    CFSObject* object = nullptr;
    if (reader.DecompilaDados(BglRiffModel(code), doc, object) == 1) {
        for (const auto& part : doc->FirstObject()->parts)
            for (const CPolygon& p : part->polygons)
                for (int32_t i : p.indices)
                    if (i < 0 || i >= part->GetVertexCount())
                        __builtin_trap();
    }
    return 0;
}
