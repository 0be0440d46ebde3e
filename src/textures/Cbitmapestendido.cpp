#include "textures/Cbitmapestendido.h"

#include "platform/AsciiCase.h"
#include "platform/AtomicFile.h"
#include "platform/ByteIO.h"
#include "textures/Bmpdxt.h"
#include "textures/Dds.h"
#include "textures/Eg_comv.h"
#include "textures/Jpeg.h"
#include "textures/Pcx.h"

#include <array>
#include <cstring>

namespace {

bool Contains(const std::string& s, const char* part) { return s.find(part) != std::string::npos; }

}  // namespace

// The readers are chosen by parts of the file name, in any letter case: paint programs
// and older tools write "Wing.Bmp" or "FUSE.Dds" as often as "wing.bmp".
bool IsTextureFileName(const std::string& name)
{
    const std::string lower = AsciiCase::ToLower(name);
    for (const char* e : {".bmp", ".pcx", ".r8", ".jpg", ".jpeg", ".dds"})
        if (Contains(lower, e))
            return true;
    for (int i = 0; i <= 24; ++i)
        if (Contains(lower, ("." + std::to_string(i) + "af").c_str()))
            return true;
    return false;
}

TextureReader TextureReaderOf(const std::string& name)
{
    if (!IsTextureFileName(name))
        return TextureReader::None;
    const std::string lower = AsciiCase::ToLower(name);
    if (Contains(lower, ".dds"))
        return TextureReader::Dds;
    if (Contains(lower, ".pcx"))
        return TextureReader::Pcx;
    if (Contains(lower, ".jpg") || Contains(lower, ".jpeg"))
        return TextureReader::Jpeg;
    if (Contains(lower, ".bmp"))
        return TextureReader::Bmp;
    return TextureReader::BmpOrRaw;
}

CBitmapEstendido::CBitmapEstendido() = default;

void CBitmapEstendido::Reset(int32_t mode)
{
    Dib = TDIB();
    LoadMode = mode;
    HasAlpha = false;
    FS70Value = 0;
    Kind = kKind32Bit;
    HasFS70 = false;
    AlphaBytesZero = false;
    PcxFile = PcxLayout();
    Bitmap.reset();
    DxtBlocks.reset();
}

Result CBitmapEstendido::Carrega(const std::filesystem::path& name, int32_t mode, bool topDown)
{
    Reset(mode);
    if (!IsTextureFileName(name.string()))
        return Result::Failure("\"" + name.string() + "\" is not a texture file name");
    std::vector<uint8_t> bytes;
    if (Result r = ReadWholeFile(name, bytes); !r)
        return r;
    return CarregaDados(name.string(), bytes, mode, topDown);
}

Result CBitmapEstendido::CarregaDados(const std::string& name, std::span<const uint8_t> bytes, int32_t mode,
                                      bool topDown)
{
    Reset(mode);
    Result r = Load(name, bytes, mode, topDown);
    // A load that yields no picture is a failed load, never an empty success.
    if (r && (!Bitmap || Bitmap->width() < 1 || Bitmap->height() < 1))
        r = Result::Failure("The file holds no picture");
    if (!r) {
        // Nothing of a refused file is offered as a picture.
        Bitmap.reset();
        DxtBlocks.reset();
        Dib = TDIB();
    }
    return r;
}

Result CBitmapEstendido::Load(const std::string& name, std::span<const uint8_t> bytes, int32_t mode, bool topDown)
{
    const TextureReader reader = TextureReaderOf(name);
    if (reader == TextureReader::None)
        return Result::Failure("\"" + name + "\" is not a texture file name");
    if (reader == TextureReader::Dds)
        return CarregaDDS(bytes);
    if (reader == TextureReader::Pcx) {
        Result r = CarregaPCX(bytes);
        // Only a file with an alpha plane carries alpha.
        HasAlpha = r && PcxFile.bitsPerPixel == 8 && PcxFile.planes == 4;
        Kind = kKind8Bit;
        return r;
    }
    if (reader == TextureReader::Jpeg) {
        Result r = CarregaJPEG(bytes);
        HasAlpha = false;
        Kind = kKind32Bit;
        return r;
    }
    Result r = CarregaBMP(bytes, topDown);
    if (!r && reader == TextureReader::BmpOrRaw) {
        // What the BMP reader found does not describe a raw texture.
        const std::string bmpError = r.error;
        Reset(mode);
        r = CarregaR8(bytes);
        HasAlpha = false;
        Kind = kKind8Bit;
        if (!r)
            r.error = bmpError.empty() ? r.error : bmpError + "; " + r.error;
    }
    return r;
}

Result CBitmapEstendido::CarregaBMP(std::span<const uint8_t> bytes, bool topDown)
{
    if (bytes.size() < 35 || bytes[0] != 'B' || bytes[1] != 'M')
        return Result::Failure("Invalid bitmap");
    if (std::memcmp(bytes.data() + 30, "DXT", 3) == 0) {
        DxtPicture p;
        // The kind follows the FourCC even when the data is refused.
        Kind = DxtKindOfFormat(DxtFormatOfFourCC(ByteReader(bytes.data() + 30, 4).u32()));
        if (Result r = ReadDxtBmp(bytes, topDown, p); !r)
            return r;
        Bitmap = std::move(p.bitmap);
        DxtBlocks = std::move(p.stored);
        FS70Value = p.fs70Value;
        HasAlpha = true;
        Kind = p.kind;
        return Result::Success();
    }
    if (Result r = Dib.LoadFromMemory(bytes); !r)
        return r;
    if (Dib.Empty())
        return Result::Failure("The file holds no picture");
    FS70Value = Dib.FS70Value();
    HasFS70 = Dib.HasFS70;
    HasAlpha = false;
    switch (Dib.GetBitDepth()) {
    case 1:
    case 4:
    case 24: {
        Kind = Dib.GetBitDepth() == 24 ? kKind32Bit : kKind8Bit;
        Result made;
        Bitmap = Surface::Create(SurfaceFormat::Argb32, Dib.GetWidth(), Dib.GetHeight(), &made);
        if (!Bitmap)
            return made;
        Dib.ToBgra32(Bitmap->pixels32());
        return Result::Success();
    }
    case 8: return Converte8Bits();
    case 16:
        if (Dib.BitFields) {
            const uint32_t r = Dib.Mask(0), g = Dib.Mask(1), b = Dib.Mask(2);
            const bool is4444 = r == 0x0F00 && g == 0x00F0 && b == 0x000F;
            Kind = is4444 ? kKind16Bit4444 : kKind16Bit565;
            // Alpha from the header's own mask where it has one; else 4-4-4-4 takes the
            // bits outside the colour masks and other layouts have none.
            const uint32_t a = Dib.HasAlphaMask() ? Dib.Mask(3) : is4444 ? 0xF000u : 0u;
            HasAlpha = a != 0;
            return ConverteMascaras(HasAlpha, r, g, b, a);
        }
        Kind = kKind16Bit555;
        return ConverteMascaras(false, 0x7C00, 0x03E0, 0x001F, 0);
    case 32: {
        Kind = kKind32Bit;
        if (HasFS70 && FS70Value != 512 && FS70Value != 1024)
            LoadMode = 1;
        HasAlpha = LoadMode == 0;
        // Bit fields are read through the file's masks; the alpha is the header's alpha
        // mask where it has one, else the bits outside the colour masks.
        const uint32_t r = Dib.BitFields ? Dib.Mask(0) : 0x00FF0000u;
        const uint32_t g = Dib.BitFields ? Dib.Mask(1) : 0x0000FF00u;
        const uint32_t b = Dib.BitFields ? Dib.Mask(2) : 0x000000FFu;
        const uint32_t a = Dib.HasAlphaMask() ? Dib.Mask(3) : ~(r | g | b);
        if (a == 0)
            HasAlpha = false;
        if (Result res = ConverteMascaras(HasAlpha, r, g, b, a); !res || HasFS70 || !HasAlpha)
            return res;
        // Without an FS70 block, alpha bytes that are all 0 are no alpha channel: the
        // picture would be invisible. It is read opaque.
        uint32_t* px = Bitmap->pixels32();
        const size_t n = size_t(Bitmap->width()) * size_t(Bitmap->height());
        for (size_t i = 0; i < n; ++i)
            if (px[i] >> 24)
                return Result::Success();
        for (size_t i = 0; i < n; ++i)
            px[i] |= 0xFF000000u;
        AlphaBytesZero = true;
        HasAlpha = false;
        LoadMode = 1;
        return Result::Success();
    }
    default: return Result::Failure("Unsupported bitmap depth");
    }
}

// A 32-bit surface of the bitmap's size, its rows top-down: `pixel(row, x)` gives
// pixel x of one stored row (the stored rows run bottom-up).
template <class PixelFn>
Result CBitmapEstendido::ConverteLinhas(PixelFn pixel)
{
    const int w = Dib.GetWidth(), h = Dib.GetHeight();
    Result made;
    Bitmap = Surface::Create(SurfaceFormat::Argb32, w, h, &made);
    if (!Bitmap)
        return made;
    const size_t rs = Dib.RowSize();
    const uint8_t* bits = Dib.GetBits();
    for (int y = 0; y < h; ++y) {
        uint32_t* d = Bitmap->pixels32() + static_cast<size_t>(y) * w;
        const uint8_t* s = bits + static_cast<size_t>(h - 1 - y) * rs;
        for (int x = 0; x < w; ++x)
            d[x] = pixel(s, x);
    }
    return Result::Success();
}

Result CBitmapEstendido::Converte8Bits()
{
    const int entries = Dib.GetColorTableSize();
    HasAlpha = false;
    for (int i = 0; i < entries; ++i)
        if ((Dib.ColorEntry(i) >> 24) != 0)
            HasAlpha = true;
    Kind = HasAlpha ? kKind8BitAlpha : kKind8Bit;
    // The colour of every index, looked up once rather than once a pixel.
    const uint32_t opaque = HasAlpha ? 0u : 0xFF000000u;
    std::array<uint32_t, 256> colours;
    for (int i = 0; i < 256; ++i)
        colours[i] = Dib.ColorEntry(i) | opaque;
    return ConverteLinhas([&](const uint8_t* row, int x) { return colours[row[x]]; });
}

Result CBitmapEstendido::ConverteMascaras(bool withAlpha, uint32_t redMask, uint32_t greenMask, uint32_t blueMask,
                                          uint32_t alphaMask)
{
    const ColourMask mr = AnalyseColorMask(redMask), mg = AnalyseColorMask(greenMask),
                     mb = AnalyseColorMask(blueMask);
    if (!redMask || !greenMask || !blueMask)
        return Result::Failure("A colour mask of the bitmap is empty");
    const int bpp = Dib.GetBitDepth();
    const uint32_t all = bpp == 32 ? 0xFFFFFFFFu : ((1u << bpp) - 1u);
    const ColourMask ma = AnalyseColorMask(alphaMask & all);
    if (!ma.mask)
        withAlpha = false;
    return ConverteLinhas([&](const uint8_t* s, int x) {
        uint32_t px;
        if (bpp == 16)
            px = static_cast<uint32_t>(s[2 * x] | (s[2 * x + 1] << 8));
        else
            px = s[4 * x] | (s[4 * x + 1] << 8) | (s[4 * x + 2] << 16) | (static_cast<uint32_t>(s[4 * x + 3]) << 24);
        const uint32_t a = withAlpha ? ma.Widen(px) : 255u;
        return (a << 24) | (mr.Widen(px) << 16) | (mg.Widen(px) << 8) | mb.Widen(px);
    });
}

Result CBitmapEstendido::CarregaPCX(std::span<const uint8_t> bytes)
{
    PcxPicture p;
    if (Result r = Pcx::LoadFromMemory(bytes, p); !r)
        return r;
    Bitmap = std::move(p.bitmap);
    PcxFile = p.layout;
    return Result::Success();
}

Result CBitmapEstendido::CarregaJPEG(std::span<const uint8_t> bytes)
{
    std::unique_ptr<Surface> s;
    if (Result r = LoadJpeg(bytes, s); !r)
        return r;
    Bitmap = std::move(s);
    return Result::Success();
}

Result CBitmapEstendido::CarregaR8(std::span<const uint8_t> bytes)
{
    // 256 rows of 256 palette indices, the first row of the file the bottom row.
    constexpr size_t kSide = 256;
    if (bytes.size() < kSide * kSide)
        return Result::Failure("The raw 8-bit texture is shorter than 65536 bytes");
    auto indexed = Surface::Create(SurfaceFormat::Pal8, kSide, kSide);
    auto bitmap = indexed ? Surface::Create(SurfaceFormat::Argb32, kSide, kSide) : nullptr;
    if (!bitmap)
        return Result::Failure("DirectX Error - Could not create texture surface.");
    std::memcpy(indexed->bits(), bytes.data(), kSide * kSide);
    indexed->palette() = AircraftPalettePixels();
    BltOptions o;
    o.mirrorUpDown = true;
    if (Result r = bitmap->Blt(*indexed, o); !r)
        return r;
    Bitmap = std::move(bitmap);
    return Result::Success();
}

Result CBitmapEstendido::CarregaDDS(std::span<const uint8_t> bytes)
{
    DxtPicture p;
    if (Result r = ReadDds(bytes, p); !r)
        return r;
    Bitmap = std::move(p.bitmap);
    DxtBlocks = std::move(p.stored);
    HasAlpha = true;
    Kind = p.kind;
    return Result::Success();
}

Result CBitmapEstendido::SalvaDXT(const std::filesystem::path& name, TextureFormatKind kind, int width, int height,
                                  const Surface& source, uint32_t fs70Value, bool topDown)
{
    if (width != source.width() || height != source.height())
        return Result::Failure("The surface does not have the texture's size");
    return WriteDxtTexture(name, kind, source, fs70Value, topDown);
}
