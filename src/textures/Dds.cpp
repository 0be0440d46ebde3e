/*
 * Reads DDS files into a 32-bit picture plus the file's stored data, and writes DDS headers back
 * for saves. ReadDds checks the header, then finds the data's format from the DX10 extended
 * header, the FourCC, or the pixel masks. It decodes the top level into an Argb32 surface and
 * collects the mip levels, faces and leftover bytes into a DxtStoredBlocks, keeping every byte
 * before the data as the header. RewriteDdsHeader adapts that kept header to a new format, size
 * and level count. BuildDdsHeader writes a fresh header, and BuildDds appends blocks to one;
 * Premultiply and Unpremultiply convert blue-green-red-alpha rows between straight and
 * premultiplied alpha.
 */
#include "textures/Dds.h"

#include "platform/ByteIO.h"
#include "textures/DdsPixelFormats.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

constexpr uint32_t kDdsFlags = 0x1007;      // caps, height, width, pixel format
constexpr uint32_t kDdsCaps = 0x1800;       // texture, system memory
constexpr uint32_t kFlagPitch = 0x8;
// Header flag and caps bits that ReadDds tests when counting levels and that RewriteDdsHeader sets
// or clears to match the level count it writes.
constexpr uint32_t kFlagMipCount = 0x20000;
constexpr uint32_t kFlagLinearSize = 0x80000;
constexpr uint32_t kCapsComplex = 0x8;
constexpr uint32_t kCapsMipmap = 0x400000;
constexpr uint32_t kCaps2Cubemap = 0x200;
constexpr uint32_t kCaps2Volume = 0x200000;
constexpr uint32_t kDx10MiscCube = 0x4;
constexpr uint32_t kDx10Texture3D = 4;

// Packs four characters least significant byte first, so the result equals the u32 read from a
// file holding them; "DX10" gives 0x30315844.
constexpr uint32_t FourCCOf(const char* s)
{
    return uint32_t(uint8_t(s[0])) | (uint32_t(uint8_t(s[1])) << 8) | (uint32_t(uint8_t(s[2])) << 16) |
           (uint32_t(uint8_t(s[3])) << 24);
}

constexpr uint32_t kFourCCDx10 = FourCCOf("DX10");
constexpr uint32_t kFourCCDxt2 = FourCCOf("DXT2");
constexpr uint32_t kFourCCDxt4 = FourCCOf("DXT4");

// Little-endian u32 at `at`; the caller keeps at + 4 within the span.
uint32_t U32(std::span<const uint8_t> b, size_t at) { return ByteReader(b.data() + at, 4).u32(); }

// Little-endian store; `b` must already hold at least at + 4 bytes, since nothing is resized here.
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    for (int k = 0; k < 4; ++k)
        b[at + size_t(k)] = uint8_t(v >> (8 * k));
}

// The FourCC as its four characters when they are printable, else as a number (older
// writers put a format number there).
std::string FourCCText(uint32_t fourCC)
{
    std::string text;
    for (int k = 0; k < 4; ++k) {
        const char c = char(fourCC >> (8 * k));
        // Any byte outside printable ASCII switches to the number form; a field of 36 has a zero
        // byte and reads as "format number 36".
        if (c < 0x20 || c > 0x7E)
            return "format number " + std::to_string(fourCC);
        text += c;
    }
    return "FourCC \"" + text + "\"";
}

// The DXGI numbers whose entries in the name table below end in _SRGB.
constexpr uint32_t kDxgiSrgb[] = {29, 72, 75, 78, 91, 93};

// Lets RewriteDdsHeader keep the sRGB form of a DX10 file when it changes the format.
bool IsSrgb(uint32_t dxgi) { return std::find(std::begin(kDxgiSrgb), std::end(kDxgiSrgb), dxgi) != std::end(kDxgiSrgb); }

// The formats of the extended header that a livery can be: BC1 to BC3, or an
// uncompressed layout. sRGB and typeless forms hold the same bytes and read as stored.
bool Dx10Format(uint32_t dxgi, SurfaceFormat& dxt, dds::PixelLayout& l)
{
    using K = dds::PixelLayout;
    // Fills `l` as a masked RGB layout and returns true, so each uncompressed case is one
    // statement.
    auto rgb = [&](int bits, uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
        l.kind = K::Rgb;
        l.bits = bits;
        l.rMask = r, l.gMask = g, l.bMask = b, l.aMask = a;
        return true;
    };
    // Defaults to Argb32 so that uncompressed cases leave `dxt` non-DXT; ReadDds tells the two
    // paths apart with IsDxtFormat.
    dxt = SurfaceFormat::Argb32;
    switch (dxgi) {
    // Each BC group takes its TYPELESS, plain and UNORM_SRGB numbers, as named in the table of
    // DxgiFormatName.
    case 70: case 71: case 72: dxt = SurfaceFormat::Dxt1; return true;
    case 73: case 74: case 75: dxt = SurfaceFormat::Dxt3; return true;
    case 76: case 77: case 78: dxt = SurfaceFormat::Dxt5; return true;
    // B8G8R8A8 in its UNORM, TYPELESS and SRGB forms: blue in the low byte. The next case is the
    // X8 forms, whose alpha mask is 0.
    case 87: case 90: case 91: return rgb(32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000);
    case 88: case 92: case 93: return rgb(32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0);
    // R8G8B8A8 forms: red in the low byte, so the masks are swapped against the B8G8R8A8 cases.
    case 27: case 28: case 29: return rgb(32, 0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000);
    // B5G6R5, B5G5R5A1 and B4G4R4A4, named in the same table.
    case 85: return rgb(16, 0xF800, 0x07E0, 0x001F, 0);
    case 86: return rgb(16, 0x7C00, 0x03E0, 0x001F, 0x8000);
    case 115: return rgb(16, 0x0F00, 0x00F0, 0x000F, 0xF000);
    case 61:
        // One channel: the grey of converters that have no luminance format.
        l.kind = K::Luminance;
        l.bits = 8;
        l.rMask = 0xFF;
        return true;
    // A8_UNORM: only an alpha mask, read as an alpha-only layout.
    case 65:
        l.kind = K::Alpha;
        l.bits = 8;
        l.aMask = 0xFF;
        return true;
    // Unlisted formats fail; ReadDds reports them by name, or by number when the table has no
    // name.
    default: return false;
    }
}

// Inverse of Dx10Format for a save. Any non-DXT format maps to B8G8R8A8 (87, or 91 for sRGB), the
// layout of the 32-bit pixels the save writes.
uint32_t Dx10FormatOf(SurfaceFormat f, bool srgb)
{
    switch (f) {
    case SurfaceFormat::Dxt1: return srgb ? 72 : 71;
    case SurfaceFormat::Dxt3: return srgb ? 75 : 74;
    case SurfaceFormat::Dxt5: return srgb ? 78 : 77;
    default: return srgb ? 91 : 87;
    }
}

// Writes the legacy pixel format of `format` at offset 76 of a header.
void PutPixelFormat(std::vector<uint8_t>& h, SurfaceFormat format)
{
    // The pixel format's own size field, fixed at 32; its flags, FourCC, bit count and four masks
    // follow up to offset 107.
    Put32(h, 76, 32);
    if (IsDxtFormat(format)) {
        Put32(h, 80, dds::kPixelFourCC);
        Put32(h, 84, DxtFourCC(format));
        for (size_t at = 88; at < 108; at += 4)
            Put32(h, at, 0);
    } else {
        Put32(h, 80, dds::kPixelRgb | dds::kPixelAlphaPixels);
        Put32(h, 84, 0);
        Put32(h, 88, 32);
        Put32(h, 92, 0x00FF0000);
        Put32(h, 96, 0x0000FF00);
        Put32(h, 100, 0x000000FF);
        Put32(h, 104, 0xFF000000);
    }
}

}  // namespace

// Indexed by DXGI number; a number past the table gives an empty string, which ReadDds turns into
// "DXGI format N".
std::string DxgiFormatName(uint32_t dxgi)
{
    static const char* const kNames[] = {
        "UNKNOWN", "R32G32B32A32_TYPELESS", "R32G32B32A32_FLOAT", "R32G32B32A32_UINT", "R32G32B32A32_SINT",
        "R32G32B32_TYPELESS", "R32G32B32_FLOAT", "R32G32B32_UINT", "R32G32B32_SINT", "R16G16B16A16_TYPELESS",
        "R16G16B16A16_FLOAT", "R16G16B16A16_UNORM", "R16G16B16A16_UINT", "R16G16B16A16_SNORM", "R16G16B16A16_SINT",
        "R32G32_TYPELESS", "R32G32_FLOAT", "R32G32_UINT", "R32G32_SINT", "R32G8X24_TYPELESS", "D32_FLOAT_S8X24_UINT",
        "R32_FLOAT_X8X24_TYPELESS", "X32_TYPELESS_G8X24_UINT", "R10G10B10A2_TYPELESS", "R10G10B10A2_UNORM",
        "R10G10B10A2_UINT", "R11G11B10_FLOAT", "R8G8B8A8_TYPELESS", "R8G8B8A8_UNORM", "R8G8B8A8_UNORM_SRGB",
        "R8G8B8A8_UINT", "R8G8B8A8_SNORM", "R8G8B8A8_SINT", "R16G16_TYPELESS", "R16G16_FLOAT", "R16G16_UNORM",
        "R16G16_UINT", "R16G16_SNORM", "R16G16_SINT", "R32_TYPELESS", "D32_FLOAT", "R32_FLOAT", "R32_UINT",
        "R32_SINT", "R24G8_TYPELESS", "D24_UNORM_S8_UINT", "R24_UNORM_X8_TYPELESS", "X24_TYPELESS_G8_UINT",
        "R8G8_TYPELESS", "R8G8_UNORM", "R8G8_UINT", "R8G8_SNORM", "R8G8_SINT", "R16_TYPELESS", "R16_FLOAT",
        "D16_UNORM", "R16_UNORM", "R16_UINT", "R16_SNORM", "R16_SINT", "R8_TYPELESS", "R8_UNORM", "R8_UINT",
        "R8_SNORM", "R8_SINT", "A8_UNORM", "R1_UNORM", "R9G9B9E5_SHAREDEXP", "R8G8_B8G8_UNORM", "G8R8_G8B8_UNORM",
        "BC1_TYPELESS", "BC1", "BC1_UNORM_SRGB", "BC2_TYPELESS", "BC2", "BC2_UNORM_SRGB", "BC3_TYPELESS", "BC3",
        "BC3_UNORM_SRGB", "BC4_TYPELESS", "BC4", "BC4_SNORM", "BC5_TYPELESS", "BC5", "BC5_SNORM", "B5G6R5_UNORM",
        "B5G5R5A1_UNORM", "B8G8R8A8_UNORM", "B8G8R8X8_UNORM", "R10G10B10_XR_BIAS_A2_UNORM", "B8G8R8A8_TYPELESS",
        "B8G8R8A8_UNORM_SRGB", "B8G8R8X8_TYPELESS", "B8G8R8X8_UNORM_SRGB", "BC6H_TYPELESS", "BC6H_UF16",
        "BC6H_SF16", "BC7_TYPELESS", "BC7", "BC7_UNORM_SRGB", "AYUV", "Y410", "Y416", "NV12", "P010", "P016",
        "420_OPAQUE", "YUY2", "Y210", "Y216", "NV11", "AI44", "IA44", "P8", "A8P8", "B4G4R4A4_UNORM"};
    return dxgi < std::size(kNames) ? kNames[dxgi] : "";
}

// Divides each colour by alpha with rounding and clamps to 255. Pixels with alpha 0 are left alone
// to avoid dividing by zero. Colour 64 at alpha 128 gives (64·255 + 64) / 128 = 128.
void Unpremultiply(uint8_t* bgra, int width, int height, size_t pitch)
{
    for (int y = 0; y < height; ++y) {
        uint8_t* p = bgra + pitch * size_t(y);
        for (int x = 0; x < width; ++x, p += 4) {
            const uint32_t a = p[3];
            if (a == 0)
                continue;
            for (int k = 0; k < 3; ++k)
                p[k] = uint8_t(std::min<uint32_t>(255, (uint32_t(p[k]) * 255 + a / 2) / a));
        }
    }
}

// Multiplies each colour by alpha / 255 with rounding: colour 128 at alpha 128 gives (16384 + 127)
// / 255 = 64, undoing the Unpremultiply example.
void Premultiply(uint8_t* bgra, int width, int height, size_t pitch)
{
    for (int y = 0; y < height; ++y) {
        uint8_t* p = bgra + pitch * size_t(y);
        for (int x = 0; x < width; ++x, p += 4)
            for (int k = 0; k < 3; ++k)
                p[k] = uint8_t((uint32_t(p[k]) * p[3] + 127) / 255);
    }
}

// Fills `out` only on success; any refusal returns before `out` is touched.
Result ReadDds(std::span<const uint8_t> file, DxtPicture& out)
{
    // The magic is checked first, so a short or foreign file is named as not DDS rather than
    // truncated.
    if (file.size() < 4 || std::memcmp(file.data(), "DDS ", 4) != 0)
        return Result::Failure("Not a DDS file");
    if (file.size() < kDdsHeaderSize)
        return Result::Failure("The DDS header is truncated");
    ByteReader r(file.data(), kDdsHeaderSize);
    // Skips the magic; the fields follow in header order.
    r.seek(4);
    const uint32_t size = r.u32();
    const uint32_t flags = r.u32();
    const uint32_t height = r.u32();
    const uint32_t width = r.u32();
    const uint32_t pitchField = r.u32();  // pitch or linear size, as the writer filled it
    const uint32_t depth = r.u32();
    const uint32_t mipCount = r.u32();
    r.seek(76);
    const uint32_t pfSize = r.u32();
    // A braced initializer evaluates its elements left to right, so the seven reads fill the
    // pixel-format fields in file order. Caps and caps2 follow directly after them.
    const dds::PixelFormat pf{r.u32(), r.u32(), r.u32(), r.u32(), r.u32(), r.u32(), r.u32()};
    const uint32_t caps = r.u32();
    const uint32_t caps2 = r.u32();
    if (size != 124 || pfSize != 32)
        return Result::Failure("The DDS header is damaged");
    // Bounding both sides also keeps the casts to int below in range.
    if (width < 1 || height < 1 || width > kMaxSurfaceSide || height > kMaxSurfaceSide)
        return Result::Failure("DDS size " + std::to_string(width) + " x " + std::to_string(height) +
                                   " is not supported");
    const int w = static_cast<int>(width), h = static_cast<int>(height);

    // What the data is, where it starts, and how many faces (or textures of an array)
    // follow one another.
    size_t dataOffset = kDdsHeaderSize;
    SurfaceFormat dxt = SurfaceFormat::Argb32;
    bool premultiplied = false;
    dds::PixelLayout layout;
    uint64_t faces = 1;
    bool volume = false;
    const bool fourCC = (pf.flags & dds::kPixelFourCC) != 0;
    // The extended header holds the DXGI format, dimension, misc flags and array size; its fifth
    // field is not read.
    if (fourCC && pf.fourCC == kFourCCDx10) {
        if (file.size() < kDdsDx10HeaderSize)
            return Result::Failure("The DDS extended header is truncated");
        ByteReader x(file.data() + kDdsHeaderSize, 20);
        const uint32_t dxgi = x.u32(), dimension = x.u32(), misc = x.u32(), arraySize = x.u32();
        if (!Dx10Format(dxgi, dxt, layout))
            return Result::Failure("DDS, DX10 header, " +
                                   (DxgiFormatName(dxgi).empty() ? "DXGI format " + std::to_string(dxgi)
                                                                 : DxgiFormatName(dxgi) + " (DXGI " + std::to_string(dxgi) + ")") +
                                   ": not supported");
        dataOffset = kDdsDx10HeaderSize;
        // An array size of 0 counts as 1, and a cube multiplies by six: a cube array of 2 gives 12
        // faces.
        faces = std::max<uint64_t>(1, arraySize) * ((misc & kDx10MiscCube) ? 6 : 1);
        volume = dimension == kDx10Texture3D && depth > 1;
    } else if (fourCC) {
        // DXT2 and DXT4 are the premultiplied forms of DXT3 and DXT5; the flag makes the top level
        // be unpremultiplied after decoding.
        if (pf.fourCC == kFourCCDxt2 || pf.fourCC == kFourCCDxt4) {
            dxt = pf.fourCC == kFourCCDxt2 ? SurfaceFormat::Dxt3 : SurfaceFormat::Dxt5;
            premultiplied = true;
        } else {
            dxt = DxtFormatOfFourCC(pf.fourCC);
        }
        if (!IsDxtFormat(dxt))
            return Result::Failure("DDS, " + FourCCText(pf.fourCC) + ": not supported");
    } else {
        // Mask-described data. A palette, when the format has one, sits between the header and the
        // pixels, so the data offset moves past it.
        std::string why;
        if (!dds::ClassifyPixelFormat(pf, layout, why))
            return Result::Failure(why);
        const size_t palette = dds::PaletteBytes(pf);
        if (file.size() < kDdsHeaderSize + palette)
            return Result::Failure("The DDS palette is truncated");
        if (palette)
            dds::TakePalette(file.subspan(kDdsHeaderSize, palette), layout);
        dataOffset += palette;
    }
    // Legacy files give cube faces as six caps2 bits from 0x400 to 0x8000. A cube flag with no
    // face bits counts as all six; caps2 with two face bits gives 2 faces.
    if (!fourCC || pf.fourCC != kFourCCDx10) {
        if (caps2 & kCaps2Cubemap) {
            int n = 0;
            for (uint32_t bit = 0x400; bit <= 0x8000; bit <<= 1)
                n += (caps2 & bit) ? 1 : 0;
            faces = n > 0 ? n : 6;
        }
        volume = (caps2 & kCaps2Volume) && depth > 1;
    }
    // A volume's slices are not faces: they stay in the leftover bytes.
    if (volume)
        faces = 1;
    const std::span<const uint8_t> data = file.subspan(dataOffset);

    std::string why;
    std::unique_ptr<Surface> bitmap;
    // The data is checked against the file before the picture is allocated.
    auto allocate = [&](size_t need) {
        if (data.size() < need) {
            why = "The DDS data is truncated";
            return false;
        }
        Result made;
        bitmap = Surface::Create(SurfaceFormat::Argb32, w, h, &made);
        why = made.error;
        return bitmap != nullptr;
    };

    // What follows the top level: its mip levels, then the other faces of a cube map or
    // textures of an array (each with its own levels); for a volume, every other slice
    // and level. Levels the file announces but does not hold are not counted.
    auto stored = std::make_shared<DxtStoredBlocks>();
    stored->width = w;
    stored->height = h;
    stored->dds = true;
    stored->caps2 = caps2;
    stored->faces = int(std::min<uint64_t>(faces, 1u << 16));
    stored->premultiplied = premultiplied;
    stored->volume = volume;
    // The header's count is used only when a flag or the caps announce mips. It is capped at 64
    // and then at the levels the size allows; a volume keeps one level.
    const int announced = ((flags & kFlagMipCount) || (caps & kCapsMipmap)) && mipCount > 1
                              ? static_cast<int>(std::min<uint32_t>(mipCount, 64))
                              : 1;
    const int levels = volume ? 1 : std::min(announced, MaxMipLevels(w, h));
    size_t used = 0;
    // The top level needs DxtLinearSize bytes. It is decoded into the locked surface, and
    // unpremultiplied before the unlock. TakeLevels returns the bytes it consumed, and `rest`
    // keeps everything after them.
    if (IsDxtFormat(dxt)) {
        const size_t top = DxtLinearSize(dxt, w, h);
        if (!allocate(top))
            return Result::Failure(why);
        DxtDecode(dxt, data.data(), w, h, bitmap->Lock(), bitmap->pitch());
        if (premultiplied)
            Unpremultiply(bitmap->bits(), w, h, bitmap->pitch());
        bitmap->Unlock();
        out.kind = DxtKindOfFormat(dxt);
        stored->format = dxt;
        used = TakeLevels(data, levels, *stored);
        stored->rest.assign(data.begin() + static_cast<std::ptrdiff_t>(used), data.end());
    } else {
        // The row pitch may exceed the tight row, and the last row need not be padded: pitch 16,
        // tight 12 and 4 rows need 3·16 + 12 = 60 bytes.
        const size_t pitch = dds::RowPitch(layout, w, h, pitchField, mipCount, data.size());
        const size_t tight = dds::RowBytes(layout, w);
        if (!allocate(pitch * static_cast<size_t>(h - 1) + tight))
            return Result::Failure(why);
        // The destination stride is given in pixels, hence the pitch divided by 4.
        dds::Decode(layout, data.data(), pitch, w, h, bitmap->pixels32(), bitmap->pitch() / 4);
        out.kind = kKind32Bit;
        stored->format = SurfaceFormat::Argb32;
        stored->blocks.assign(bitmap->bits(), bitmap->bits() + bitmap->linearSize());
        // The save writes 32-bit blue, green, red, alpha pixels as they stand; a file of
        // any other layout is kept in its own layout beside them.
        auto native = std::make_shared<DdsNativePixels>();
        native->layout = layout;
        native->topPitch = pitch;
        // Level 0 keeps the file's row pitch; smaller levels and other faces are packed.
        size_t at = std::min(data.size(), pitch * static_cast<size_t>(h));
        native->levels.emplace_back(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(at));
        // Decodes one packed level at `at` into `px` (lw·lh pixels, stride lw) and advances `at`.
        // It returns false without advancing when the data runs out.
        auto level = [&](int lw, int lh, std::vector<uint8_t>& px) {
            const size_t rowPitch = dds::RowBytes(layout, lw);
            if (data.size() - at < rowPitch * static_cast<size_t>(lh))
                return false;
            px.resize(static_cast<size_t>(lw) * static_cast<size_t>(lh) * 4);
            dds::Decode(layout, data.data() + at, rowPitch, lw, lh, reinterpret_cast<uint32_t*>(px.data()),
                        static_cast<size_t>(lw));
            at += rowPitch * static_cast<size_t>(lh);
            return true;
        };
        std::vector<uint8_t> px;
        // Stops at the first level that does not fit, so `mips` and `native->levels` hold only
        // complete levels, with matching counts.
        for (int l = 1; l < levels; ++l) {
            const size_t from = at;
            if (!level(MipSide(w, l), MipSide(h, l), px))
                break;
            stored->mips.push_back(px);
            native->levels.emplace_back(data.begin() + std::ptrdiff_t(from), data.begin() + std::ptrdiff_t(at));
        }
        used = at;
        native->rest.assign(data.begin() + static_cast<std::ptrdiff_t>(used), data.end());
        // For tight 32-bit ARGB data the raw leftover bytes already equal the converted ones, so
        // they are reused and no native copy is kept.
        if (layout.IsArgb32() && pitch == tight) {
            stored->rest = native->rest;
        } else {
            // The other faces converted too, for a save in another format.
            if (!volume)
                for (int k = 1; k < stored->faces; ++k)
                    for (int l = 0; l < stored->levels() && level(MipSide(w, l), MipSide(h, l), px); ++l)
                        stored->rest.insert(stored->rest.end(), px.begin(), px.end());
            stored->native = std::move(native);
        }
    }
    // Keeps every byte before the data, the DX10 header and any palette included, for
    // RewriteDdsHeader.
    stored->header.assign(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(dataOffset));
    out.stored = std::move(stored);
    out.bitmap = std::move(bitmap);
    // DDS files carry no FS70 block.
    out.fs70Value = 0;
    out.hasFS70 = false;
    return Result::Success();
}

std::vector<uint8_t> RewriteDdsHeader(std::span<const uint8_t> header, SurfaceFormat format, int width, int height,
                                      int levels, bool keepPixelFormat)
{
    // Too short to adapt, so a plain header is built instead.
    if (header.size() < kDdsHeaderSize)
        return BuildDdsHeader(format, width, height, levels, 0);
    // Offsets 80 and 84 are the pixel format's flags and FourCC.
    const bool dx10 = header.size() >= kDdsDx10HeaderSize && (U32(header, 80) & dds::kPixelFourCC) &&
                      U32(header, 84) == kFourCCDx10;
    std::vector<uint8_t> h(header.begin(), header.end());
    // For a new format, a DX10 header keeps its extended header but takes the new DXGI number, in
    // sRGB form when the old one was sRGB. A legacy header is cut at the palette and gets the new
    // pixel format.
    if (!keepPixelFormat) {
        if (dx10) {
            h.resize(kDdsDx10HeaderSize);
            Put32(h, kDdsHeaderSize, Dx10FormatOf(format, IsSrgb(U32(header, kDdsHeaderSize))));
        } else {
            h.resize(kDdsHeaderSize);  // a palette goes with its pixel format
            PutPixelFormat(h, format);
        }
    }
    Put32(h, 12, uint32_t(height));
    Put32(h, 16, uint32_t(width));
    uint32_t flags = U32(h, 8), caps = U32(h, 108);
    // Several levels set the mip flag, the caps bits and the count. One level clears the mipmap
    // cap and writes a count of 1 only when the flag stays set.
    if (levels > 1) {
        flags |= kFlagMipCount;
        caps |= kCapsMipmap | kCapsComplex;
        Put32(h, 28, uint32_t(levels));
    } else {
        caps &= ~kCapsMipmap;
        Put32(h, 28, (flags & kFlagMipCount) ? 1u : 0u);
    }
    Put32(h, 8, flags);
    Put32(h, 108, caps);
    // The pitch or linear size field, as the writer chose to fill it.
    const uint32_t field = U32(h, 20);
    uint32_t rowBytes = 0, linear = 0;
    if (IsDxtFormat(format)) {
        // A DXT row is one row of 4-pixel blocks: width 10 gives 3 block columns.
        rowBytes = uint32_t(std::max(1, (width + 3) / 4) * DxtBlockBytes(format));
        linear = uint32_t(DxtLinearSize(format, width, height));
    } else {
        dds::PixelLayout l;
        // A kept legacy layout is classified again from the header's masks, with no FourCC. One
        // that cannot be classified is sized as 32-bit.
        if (keepPixelFormat && !dx10 && !(U32(h, 80) & dds::kPixelFourCC)) {
            std::string why;
            const dds::PixelFormat pf{U32(h, 80), 0, U32(h, 88), U32(h, 92), U32(h, 96), U32(h, 100), U32(h, 104)};
            if (!dds::ClassifyPixelFormat(pf, l, why))
                l.bits = 32;
        } else if (keepPixelFormat && dx10) {
            SurfaceFormat ignored;
            if (!Dx10Format(U32(h, kDdsHeaderSize), ignored, l))
                l.bits = 32;
        } else {
            l.bits = 32;
        }
        rowBytes = uint32_t(dds::RowBytes(l, width));
        linear = rowBytes * uint32_t(height);
    }
    // The linear-size flag takes precedence over the pitch flag.
    if (flags & kFlagLinearSize)
        Put32(h, 20, linear);
    else if (flags & kFlagPitch)
        Put32(h, 20, rowBytes);
    else if (field)
        Put32(h, 20, IsDxtFormat(format) ? linear : rowBytes);
    return h;
}

// Writes the magic, then the 124-byte header with its fields in file order. The pitch and depth
// fields are zero, and the mip count is written only when there are several levels.
std::vector<uint8_t> BuildDdsHeader(SurfaceFormat format, int width, int height, int levels, uint32_t caps2)
{
    const bool mips = levels > 1;
    const bool dxt = IsDxtFormat(format);
    ByteWriter w;
    w.bytes("DDS ", 4);
    w.u32(124);
    w.u32(kDdsFlags | (mips ? kFlagMipCount : 0u));
    w.u32(static_cast<uint32_t>(height));
    w.u32(static_cast<uint32_t>(width));
    w.zeros(4 + 4);  // pitch, depth
    w.u32(mips ? static_cast<uint32_t>(levels) : 0u);
    w.zeros(44);  // reserved
    w.u32(32);
    if (dxt) {
        w.u32(dds::kPixelFourCC);
        w.u32(DxtFourCC(format));
        w.zeros(20);  // bit count and masks
    } else {
        w.u32(dds::kPixelRgb | dds::kPixelAlphaPixels);
        w.u32(0);
        w.u32(32);
        w.u32(0x00FF0000);
        w.u32(0x0000FF00);
        w.u32(0x000000FF);
        w.u32(0xFF000000);
    }
    // The complex cap marks both a mip chain and a cube map.
    w.u32(kDdsCaps | (mips ? kCapsMipmap | kCapsComplex : 0u) | (caps2 & kCaps2Cubemap ? kCapsComplex : 0u));
    w.u32(caps2);
    w.zeros(8 + 4);  // caps3, caps4, reserved
    return std::move(w.buffer());
}

// A single-level header with no cube flags, followed by the blocks exactly as given.
std::vector<uint8_t> BuildDds(SurfaceFormat format, int width, int height, std::span<const uint8_t> blocks)
{
    std::vector<uint8_t> file = BuildDdsHeader(format, width, height, 1, 0);
    file.insert(file.end(), blocks.begin(), blocks.end());
    return file;
}
