// The paint editor's brush files of any bytes, read from the program's folder as the
// editor reads them when it opens: the two patterns stay 32 x 32, a pixel changes only
// where the file has pure white or pure black (and to that; the program's own BMP reader
// sees the same colour there), and a changed pattern saves and reads back as it was.
// The brush then paints a stroke on a picture without harm.
//
// The input is BRUSH01.BMP and, under a name in other letter case, brush02.bmp.
#include "FuzzEngine.h"
#include "FuzzFolder.h"
#include "editor/engine/Eg_ferra.h"
#include "textures/Dibs32.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

fuzz::Folder& Program()
{
    static fuzz::Folder f("brushes");
    return f;
}

constexpr uint8_t kUnset = 128, kUnsetAgain = 77;

Plane8 Filled(uint8_t v)
{
    Plane8 p;
    if (!p.Create(32, 32).ok)
        std::abort();
    p.Fill(v);
    return p;
}

// The texture reader also keeps the simulator's FS70 block (the 20 bytes before the
// pixels) out of the colour table; a brush file has no such block.
bool HasFS70Block(std::span<const uint8_t> file)
{
    if (file.size() < 14)
        return false;
    const uint32_t at = uint32_t(file[10]) | uint32_t(file[11]) << 8 | uint32_t(file[12]) << 16 |
                        uint32_t(file[13]) << 24;
    return at >= kFS70BlockSize && at <= file.size() && IsFS70Block(file.data() + at - kFS70BlockSize);
}

bool WidensAlike(const TDIB& dib)
{
    if (dib.GetBitDepth() == 16)
        return false;
    if (!dib.BitFields)
        return true;
    // Masks of one run of bits: the texture reader takes only a mask's lowest run.
    for (int i = 0; i < 3; ++i) {
        const ColourMask m = AnalyseColorMask(dib.Mask(i));
        if (m.bits < 8 || ((((uint64_t(1) << m.bits) - 1) << m.shift) != m.mask))
            return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const fs::path& dir = Program().path();
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(dir))
        fs::remove(e.path(), ec);
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    fuzz::WriteFile(dir / "BRUSH01.BMP", bytes);
    fuzz::WriteFile(dir / "brush02.bmp", bytes);

    // Patterns of a grey that no file can give show what the reader took.
    TEdFerramentas f;
    f.BmpBrush01 = f.BmpBrush02 = Filled(kUnset);
    f.CarregaBrushes(dir);
    FUZZ_CHECK(f.ArquivoBrush01 == (dir / "BRUSH01.BMP").string() && f.ArquivoBrush02 == (dir / "brush02.bmp").string());
    FUZZ_CHECK(f.BmpBrush01 == f.BmpBrush02 && f.BmpBrush01Salvo == f.BmpBrush01 && f.BmpBrush02Salvo == f.BmpBrush02);
    const Plane8 taken = f.BmpBrush01;
    FUZZ_CHECK(taken.Width() == 32 && taken.Height() == 32);
    bool changed = false;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const uint8_t v = taken.Get(x, y);
            FUZZ_CHECK(v == 0 || v == 255 || v == kUnset);
            changed |= v != kUnset;
        }

    // Where the brush reader saw pure white or black, so does the texture reader, where
    // both widen colours alike: the brush reader scales channels of fewer than 8 bits to
    // 0-255, the texture reader widens them as the system's drawing does (5 bits of 31 to
    // 248), and the two read masks with gaps in them differently.
    TDIB dib;
    if (changed && dib.LoadFromMemory(std::span<const uint8_t>(data, size)).ok && dib.GetWidth() == 32 &&
        dib.GetHeight() == 32 && WidensAlike(dib) &&
        !HasFS70Block(std::span<const uint8_t>(data, size))) {
        const std::vector<uint32_t> px = dib.ToBgra32();
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                const uint8_t v = taken.Get(x, y);
                const uint32_t c = px[size_t(y * 32 + x)] & 0xFFFFFFu;
                if (v == 0)
                    FUZZ_CHECK(c == 0);
                else if (v == 255)
                    FUZZ_CHECK(c == 0xFFFFFFu);
            }
    }

    // A changed pattern is written (to the name it was read from) and reads back.
    f.BmpBrush01.Put(0, 0, taken.Get(0, 0) == 0 ? 255 : 0, PenMode::Copy);
    const Plane8 saved = f.BmpBrush01;
    FUZZ_CHECK(f.SalvaBrushes().ok);
    FUZZ_CHECK(fs::exists(dir / "BRUSH01.BMP") && fs::exists(dir / "brush02.bmp"));
    TEdFerramentas g;
    g.BmpBrush01 = g.BmpBrush02 = Filled(kUnsetAgain);
    g.CarregaBrushes(dir);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const uint8_t v = saved.Get(x, y);
            FUZZ_CHECK(g.BmpBrush01.Get(x, y) == (v == kUnset ? kUnsetAgain : v));
        }

    // The pattern as the brush stamps it, on a picture.
    fuzz::EngineOnPicture p(16, 12, 1);
    p.e.EdFerra.BmpBrush01 = saved;
    p.e.EdFerra.BmpBrush02 = taken;
    for (TFerramenta sub : {tfBrush01, tfBrush02}) {
        p.e.EdFerra.Registros[krBrush] = {sub, 1 + int32_t(size % 32)};
        p.e.EdFerra.FixaTipo(tfNulo);
        p.e.EdFerra.FixaTipo(tfBrush);
        p.e.EdPenas.Desenha(tbDesenho, {-4, 3}, {14, 20}, TCanaisPintura{});
    }
    FUZZ_CHECK(p.e.EdBmp.BmpDesenho.Width() == 16 && p.e.EdBmp.BmpDesenho.Height() == 12);
    return 0;
}
