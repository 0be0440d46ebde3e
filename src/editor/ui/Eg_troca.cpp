#include "editor/ui/Eg_troca.h"

#include "textures/Dibs32.h"

#include <array>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The rows bottom-up, as a BMP stores them.
template <typename T, typename F>
std::vector<uint8_t> Linhas(const RasterPlane<T>& p, uint16_t bits, F pixel)
{
    const int32_t w = p.Width(), h = p.Height();
    const size_t tamLinha = size_t(BmpRowSize(uint64_t(w), bits));
    const size_t bpp = bits / 8;
    std::vector<uint8_t> rows(tamLinha * size_t(h));
    for (int32_t y = 0; y < h; ++y) {
        const T* s = p.Row(y);
        uint8_t* d = rows.data() + size_t(h - 1 - y) * tamLinha;
        for (int32_t x = 0; x < w; ++x, d += bpp)
            pixel(s[x], d);
    }
    return rows;
}

}  // namespace

Result GravaBitmapTroca(const fs::path& file, const Plane32* cor, const Plane8* alfa, TFormatoTroca formato)
{
    const int32_t w = cor ? cor->Width() : alfa ? alfa->Width() : 0;
    const int32_t h = cor ? cor->Height() : alfa ? alfa->Height() : 0;
    if (w < 1 || h < 1)
        return Result::Failure("there is no picture to write");
    std::error_code ec;
    fs::remove(file, ec);
    if (ec)
        return Result::Failure("cannot remove the old " + file.string() + ": " + ec.message());

    const DibLimits limites{w, h};
    TDIB dib;
    bool feito = false;
    if (formato == TFormatoTroca::Rgb24) {
        const auto rows = cor ? Linhas(*cor, 24,
                                       [](uint32_t v, uint8_t* d) {
                                           d[0] = uint8_t(v), d[1] = uint8_t(v >> 8), d[2] = uint8_t(v >> 16);
                                       })
                              : Linhas(*alfa, 24, [](uint8_t a, uint8_t* d) { d[0] = d[1] = d[2] = a; });
        feito = dib.NovaImagem(w, h, 24, false, 0, nullptr, rows.data(), false, limites);
    } else if (cor) {
        const auto rows = Linhas(*cor, 32, [](uint32_t v, uint8_t* d) {
            d[0] = uint8_t(v), d[1] = uint8_t(v >> 8), d[2] = uint8_t(v >> 16), d[3] = 255;
        });
        feito = dib.NovaImagem(w, h, 32, false, 0, nullptr, rows.data(), false, limites);
    } else {
        std::array<uint8_t, 256 * 4> cinzas{};
        for (size_t i = 0; i < 256; ++i)
            cinzas[i * 4] = cinzas[i * 4 + 1] = cinzas[i * 4 + 2] = uint8_t(i);
        const auto rows = Linhas(*alfa, 8, [](uint8_t a, uint8_t* d) { d[0] = a; });
        feito = dib.NovaImagem(w, h, 8, false, 256, cinzas.data(), rows.data(), false, limites);
    }
    if (!feito)
        return Result::Failure("cannot build a picture of " + std::to_string(w) + " x " + std::to_string(h));
    // A scratch file for another program: no need to wait for the disk.
    return WriteFileAtomically(file, dib.WriteStream(), Durability::Deferred);
}

Result LeBitmapTroca(const fs::path& file, Plane32* cor, Plane8* alfa)
{
    const int32_t w = cor ? cor->Width() : alfa ? alfa->Width() : 0;
    const int32_t h = cor ? cor->Height() : alfa ? alfa->Height() : 0;
    if (w < 1 || h < 1)
        return Result::Failure("there is no picture to take the file");
    TDIB dib;
    if (Result r = dib.LoadFromFile(file, DibLimits{w, h}); !r)
        return r;
    if (dib.Empty())
        return Result::Failure("the file holds no picture");
    if (dib.GetWidth() != w || dib.GetHeight() != h)
        return Result::Failure("the picture is " + std::to_string(dib.GetWidth()) + " x " +
                               std::to_string(dib.GetHeight()) + ", not " + std::to_string(w) + " x " +
                               std::to_string(h));
    // Only the pixels change: the plane keeps its pens and modes. A colour plane takes
    // the rows in place, an alpha plane through a colour copy.
    if (cor) {
        dib.ToBgra32(cor->Row(0));
        for (int32_t y = 0; y < h; ++y) {
            uint32_t* d = cor->Row(y);
            for (int32_t x = 0; x < w; ++x)
                d[x] &= 0x00FFFFFFu;
        }
        return Result::Success();
    }
    Plane32 px;
    if (Result r = px.Create(w, h); !r)
        return r;
    dib.ToBgra32(px.Row(0));
    for (int32_t y = 0; y < h; ++y) {
        const uint32_t* s = px.Row(y);
        uint8_t* d = alfa->Row(y);
        for (int32_t x = 0; x < w; ++x) {
            const uint32_t v = s[x];
            d[x] = uint8_t(((v & 0xFF) + ((v >> 8) & 0xFF) + ((v >> 16) & 0xFF) + 1) / 3);
        }
    }
    return Result::Success();
}
