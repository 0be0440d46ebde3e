// Template file bytes of any kind: a refused file leaves the pictures and the region as
// they were; an accepted one gives pictures of one size, a region that fits them, and
// writes back to a file that reads again to the same pictures and region.
#include "editor/engine/Eg_templ.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Most inputs keep a signature so that the fuzzer spends its time past it.
    std::vector<uint8_t> bytes;
    if (size > 0 && (data[0] & 1)) {
        const char* sig = (data[0] & 2) ? "100LVTTEMPLATE " : "200LVTTEMPLATE ";
        bytes.assign(sig, sig + 15);
        bytes.insert(bytes.end(), data + 1, data + size);
    } else {
        bytes.assign(data, data + size);
    }
    Plane32 cor;
    Plane8 alfa;
    if (!cor.Create(2, 3).ok || !alfa.Create(2, 3).ok)
        std::abort();
    cor.Fill(0x123456);
    alfa.Fill(9);
    const Plane32 cor0 = cor;
    const Plane8 alfa0 = alfa;
    Region r = QRegion(0, 0, 1, 1);
    TEdTemplate t;
    for (int i = 0; i < 256; ++i)
        t.Paleta[size_t(i)] = uint32_t(i) * 0x010101u;
    const int32_t c = t.LerDe(bytes, cor, alfa, r);
    if (c != 0) {
        if (!(cor == cor0) || !(alfa == alfa0) || !r || *r != QRegion(0, 0, 1, 1) || t.Motivo.empty())
            std::abort();
        return 0;
    }
    if (cor.Width() != alfa.Width() || cor.Height() != alfa.Height() || cor.Empty() || !r)
        std::abort();
    const RasterRect box = RegionBox(*r);
    if (box.Width() > cor.Width() || box.Height() > cor.Height())
        std::abort();
    const std::vector<uint8_t> again = TEdTemplate::Codifica(cor, alfa, r);
    Plane32 cor2;
    Plane8 alfa2;
    Region r2;
    if (t.LerDe(again, cor2, alfa2, r2) != 0 || !(cor2 == cor) || !(alfa2 == alfa) || !r2 || *r2 != *r)
        std::abort();
    return 0;
}
