// The picture an outside paint program hands back, read into the edited texture: the
// exchange file is written as the editing starts (the started program's "_LVT.bmp", or
// the desktop's "OLE_TEMP.bmp" through the hidden container), the fuzzer's bytes are
// saved over it as the other program would, and the bridge takes the save.
//
// First byte: bit 0 the desktop way, bit 1 the alpha plane; the rest is the file. The
// texture takes the size the file's header names (when small), so most pictures fit.
//
// A refused file leaves the drawing and the texture as they were; a taken one changes
// only the edited plane, the texture shows exactly its pixels, and it writes back to a
// file that reads again to the same pixels.
#include "AreaFuzz.h"

#include "editor/ui/Eg_editor3.h"
#include "editor/ui/Eg_troca.h"

#include <QWidget>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;
using namespace uifuzz;

namespace {

int32_t Le32(const uint8_t* p) { return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24); }

// The size the BMP header gives, when it is one the texture can take at once.
void TamanhoDoArquivo(std::span<const uint8_t> f, int32_t& w, int32_t& h)
{
    w = 7, h = 5;
    if (f.size() < 26)
        return;
    const int32_t fw = Le32(&f[18]), fh = Le32(&f[22]);
    const int32_t ah = fh < 0 ? (fh == INT32_MIN ? 0 : -fh) : fh;
    if (fw >= 1 && fw <= 256 && ah >= 1 && ah <= 256)
        w = fw, h = ah;
}

// The stamp of a save: another size or time than the file had.
void GravaComoOutroPrograma(const fs::path& file, std::span<const uint8_t> bytes)
{
    std::error_code ec;
    const auto antes = fs::last_write_time(file, ec);
    if (!WriteBytes(file, bytes))
        Fault();
    if (!ec)
        fs::last_write_time(file, antes + std::chrono::seconds(2), ec);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    UiFuzzInit(argc, argv);
    // The desktop is never asked: the container's file counts as opened.
    TOleContainerImg::AbridorPadrao = [](const fs::path&) { return true; };
    return 0;
}

static int Run(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    ClearScratch();
    const bool desktop = data[0] & 1, alfa = data[0] & 2;
    const std::span<const uint8_t> file(data + 1, size - 1);
    int32_t w, h;
    TamanhoDoArquivo(file, w, h);

    EditedTexture t(w, h, alfa ? EditedTexture::kAlpha : EditedTexture::kColour);
    QWidget janela;
    TPonteEditor3 ponte(t.area, &janela);
    fs::path troca;
    if (desktop) {
        HOLDS(ponte.Editor3ArquivoBitmap());
        troca = ponte.LVT_Editor->ObjectFile();
    } else {
        HOLDS(ponte.Editor3ExeGravaBitmap().ok);
        troca = ponte.Editor3ExeNomeArqBmp;
    }
    HOLDS(fs::exists(troca));
    const Plane32 cor0 = t.B().BmpDesenho;
    const Plane8 alfa0 = t.B().BmpDesenhoAlfa;
    const std::vector<uint8_t> superficie0 = t.surface;

    GravaComoOutroPrograma(troca, file);
    // What the file holds for a plane of the texture's size (the reader the bridge uses).
    Plane32 corLida = cor0;
    Plane8 alfaLida = alfa0;
    const bool legivel = LeBitmapTroca(troca, alfa ? nullptr : &corLida, alfa ? &alfaLida : nullptr).ok;

    ponte.TomaUltimaGravacao();

    const TGerenciaBitmaps& b = t.B();
    HOLDS(b.BmpDesenho.Width() == w && b.BmpDesenho.Height() == h);
    if (!legivel) {
        HOLDS(b.BmpDesenho == cor0 && b.BmpDesenhoAlfa == alfa0 && t.surface == superficie0);
    } else {
        // Only the edited plane took the picture, and the texture shows it.
        HOLDS(alfa ? (b.BmpDesenho == cor0 && b.BmpDesenhoAlfa == alfaLida)
                   : (b.BmpDesenho == corLida && b.BmpDesenhoAlfa == alfa0));
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                const uint8_t* p = t.Pixel(x, y);
                const uint8_t* q = &superficie0[(size_t(y) * size_t(w) + size_t(x)) * 4];
                const uint32_t c = b.BmpDesenho.Get(x, y);
                HOLDS(p[0] == uint8_t(c) && p[1] == uint8_t(c >> 8) && p[2] == uint8_t(c >> 16));
                HOLDS(p[3] == (alfa ? b.BmpDesenhoAlfa.Get(x, y) : q[3]));
            }
        // What was taken goes out and comes back the same.
        const fs::path de_novo = Scratch() / "again.bmp";
        HOLDS(GravaBitmapTroca(de_novo, alfa ? nullptr : &b.BmpDesenho, alfa ? &b.BmpDesenhoAlfa : nullptr,
                               desktop ? TFormatoTroca::Proprio : TFormatoTroca::Rgb24)
                  .ok);
        Plane32 cor2 = cor0;
        Plane8 alfa2 = alfa0;
        HOLDS(LeBitmapTroca(de_novo, alfa ? nullptr : &cor2, alfa ? &alfa2 : nullptr).ok);
        HOLDS(alfa ? alfa2 == b.BmpDesenhoAlfa : cor2 == b.BmpDesenho);
    }
    // The end of the editing removes the exchange file.
    ponte.EliminaBitmapsTemporarios();
    HOLDS(!fs::exists(troca));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const int r = Run(data, size);
    // What the input's widgets and watches posted goes with the input.
    FlushEvents();
    return r;
}
