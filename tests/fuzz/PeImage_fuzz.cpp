// The program-image reader and the model reader's program-image path on arbitrary
// bytes: headers, sections and resource directories that do not hold are refused.
#include "model3d/CDecompilaMdl.h"
#include "platform/PeImage.h"
#include "platform/ProgramFolder.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> bytes(data, data + size);
    PeImage img;
    if (img.Load(bytes)) {
        for (const PeResourceName& n : img.ResourceNames(PeImage::kRtRcData))
            if (n.isId)
                if (auto r = img.FindResource(PeImage::kRtRcData, n.id))
                    if (r->data() < img.Bytes().data() || r->data() + r->size() > img.Bytes().data() + img.Bytes().size())
                        __builtin_trap();
    }

    // The whole read: recognition, the code search, the variable scan, the walk.
    // A failed read writes its reason to the debug log; here the log goes nowhere (no
    // file can be made under /dev/null), or millions of reads would fill it.
    static const bool quiet = [] {
        ProgramFolder::Override("/dev/null");
        return true;
    }();
    (void)quiet;
    if (size >= 2 && data[0] == 'M' && data[1] == 'Z') {
        CDecompilaMdl reader("");  // no model path: no listing file
        reader.maxInstructions = 20000;
        std::unique_ptr<CPelmarDoc> doc;
        CFSObject* object = nullptr;
        reader.DecompilaDados(bytes, doc, object);
    }
    return 0;
}
