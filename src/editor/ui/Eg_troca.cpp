/*
 * Moves an edited plane to and from a BMP file for an outside editor. Writing builds bottom-up
 * rows with Linhas, turns them into a TDIB in one of three pixel layouts, and writes the stream
 * atomically once any old file is removed. Reading takes the whole file, rewrites a long info
 * header into the 40-byte form with ParaCabecalho40, and loads it bounded by the plane's size. It
 * copies the pixels in only when the picture's size matches the plane's exactly.
 */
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
    // Each output row takes the padded length BmpRowSize gives for w pixels at this bit depth;
    // bytes past the last pixel stay zero from the vector's initialisation.
    const size_t tamLinha = size_t(BmpRowSize(uint64_t(w), bits));
    const size_t bpp = bits / 8;
    std::vector<uint8_t> rows(tamLinha * size_t(h));
    for (int32_t y = 0; y < h; ++y) {
        const T* s = p.Row(y);
        // Plane row y lands in slot h-1-y: with h = 3, row 0 is written last in the buffer and row
        // 2 first.
        uint8_t* d = rows.data() + size_t(h - 1 - y) * tamLinha;
        for (int32_t x = 0; x < w; ++x, d += bpp)
            pixel(s[x], d);
    }
    return rows;
}

// Little-endian 32-bit read at `at`; the caller makes sure four bytes exist there.
uint32_t U32(const std::vector<uint8_t>& b, size_t at)
{
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    for (size_t i = 0; i < 4; ++i)
        b[at + i] = uint8_t(v >> (8 * i));
}

// Many editors save BMP files with the longer info headers (52, 56, 108 or 124 bytes),
// whose fields after the first 40 hold masks and colour-space data. The picture itself is
// read from the 40-byte form: the first 40 bytes of the header, the masks of a bit-field
// picture right after them, then everything that followed the header. Other files are
// left as they are.
void ParaCabecalho40(std::vector<uint8_t>& f)
{
    constexpr size_t kArquivo = 14, kInfo = 40;
    // 66 bytes covers the file header, the 40-byte info header and three masks, which is enough
    // for every offset read below.
    if (f.size() < kArquivo + kInfo + 12 || f[0] != 'B' || f[1] != 'M')
        return;
    // Offset 14 holds the info header's own size; only the four longer sizes are rewritten.
    const uint32_t tamanho = U32(f, 14);
    if (tamanho != 52 && tamanho != 56 && tamanho != 108 && tamanho != 124)
        return;
    // Compression sits at offset 30: only uncompressed (0) and bit-field (3) pictures are
    // rewritten, and the pixel offset at 10 must lie after the whole header and inside the file.
    const uint32_t compressao = U32(f, 30);
    const uint32_t inicio = U32(f, 10);
    if ((compressao != 0 && compressao != 3) || inicio < kArquivo + tamanho || inicio > f.size() ||
        f.size() < kArquivo + tamanho)
        return;
    // Bit-field pictures keep their three 4-byte masks, which in the longer headers sit in bytes
    // 40 to 51 of the info header.
    const size_t mascaras = compressao == 3 ? 12 : 0;
    std::vector<uint8_t> n(f.begin(), f.begin() + kArquivo + kInfo);
    n.insert(n.end(), f.begin() + kArquivo + kInfo, f.begin() + kArquivo + kInfo + mascaras);
    // Everything after the long header, palette and gaps included, follows unchanged, so the pixel
    // data moves back by the bytes dropped.
    n.insert(n.end(), f.begin() + kArquivo + tamanho, f.end());
    // The header now claims 40 bytes, so a reader finds the masks or palette straight after it.
    Put32(n, 14, kInfo);
    // Example: a 124-byte bit-field header with pixels at 138 gives 138 - 124 + 40 + 12 = 66,
    // right after the kept masks.
    Put32(n, 10, uint32_t(inicio - tamanho + kInfo + mascaras));
    f = std::move(n);
}

}  // namespace

Result GravaBitmapTroca(const fs::path& file, const Plane32* cor, const Plane8* alfa, TFormatoTroca formato)
{
    // The colour plane gives the size when present, else the alpha plane; with neither, w and h
    // are 0 and the call fails.
    const int32_t w = cor ? cor->Width() : alfa ? alfa->Width() : 0;
    const int32_t h = cor ? cor->Height() : alfa ? alfa->Height() : 0;
    if (w < 1 || h < 1)
        return Result::Failure("there is no picture to write");
    std::error_code ec;
    // Removing a file that does not exist leaves ec clear, so only a real removal failure stops
    // the write.
    fs::remove(file, ec);
    if (ec)
        return Result::Failure("cannot remove the old " + file.string() + ": " + ec.message());

    const DibLimits limites{w, h};
    TDIB dib;
    bool feito = false;
    // Rgb24 serves both planes; the own format writes colour as 32-bit and alpha as 8-bit.
    if (formato == TFormatoTroca::Rgb24) {
        const auto rows = cor ? Linhas(*cor, 24,
                                       [](uint32_t v, uint8_t* d) {
                                           // The value's three low bytes go out lowest first, in
                                           // the BMP's blue, green, red order; the fourth byte is
                                           // dropped.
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
        // A 256-entry palette of 4-byte entries where entry i is (i, i, i, 0), so each alpha byte
        // indexes its own grey.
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
    std::vector<uint8_t> bytes;
    // A failure from ReadWholeFile is handed back as it is, before either plane is touched.
    if (Result r = ReadWholeFile(file, bytes); !r)
        return r;
    ParaCabecalho40(bytes);
    TDIB dib;
    if (Result r = dib.LoadFromMemory(bytes, DibLimits{w, h}); !r)
        return r;
    if (dib.Empty())
        return Result::Failure("the file holds no picture");
    // Both dimensions are checked so that nothing is copied into the plane from a picture of
    // another size.
    if (dib.GetWidth() != w || dib.GetHeight() != h)
        return Result::Failure("the picture is " + std::to_string(dib.GetWidth()) + " x " +
                               std::to_string(dib.GetHeight()) + ", not " + std::to_string(w) + " x " +
                               std::to_string(h));
    // Only the pixels change: the plane keeps its pens and modes. A colour plane takes
    // the rows in place, an alpha plane through a colour copy.
    if (cor) {
        // The picture is converted starting at row 0 of the plane; the loop after it clears the
        // top byte of every pixel, which the colour plane leaves unused.
        dib.ToBgra32(cor->Row(0));
        for (int32_t y = 0; y < h; ++y) {
            uint32_t* d = cor->Row(y);
            for (int32_t x = 0; x < w; ++x)
                d[x] &= 0x00FFFFFFu;
        }
        return Result::Success();
    }
    // The alpha path converts into a temporary colour plane first, because ToBgra32 produces
    // 32-bit pixels.
    Plane32 px;
    if (Result r = px.Create(w, h); !r)
        return r;
    dib.ToBgra32(px.Row(0));
    for (int32_t y = 0; y < h; ++y) {
        const uint32_t* s = px.Row(y);
        uint8_t* d = alfa->Row(y);
        for (int32_t x = 0; x < w; ++x) {
            const uint32_t v = s[x];
            // The rounded mean (r + g + b + 1) / 3: a grey (a, a, a) gives (3a + 1) / 3 = a back
            // exactly, and (10, 11, 11) gives 33 / 3 = 11.
            d[x] = uint8_t(((v & 0xFF) + ((v >> 8) & 0xFF) + ((v >> 16) & 0xFF) + 1) / 3);
        }
    }
    return Result::Success();
}
