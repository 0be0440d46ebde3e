#include "textures/Dds.h"

#include "platform/ByteIO.h"
#include "textures/DdsPixelFormats.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint32_t kDdsFlags = 0x1007;      // caps, height, width, pixel format
constexpr uint32_t kDdsCaps = 0x1800;       // texture, system memory
constexpr uint32_t kFlagMipCount = 0x20000;
constexpr uint32_t kCapsComplex = 0x8;
constexpr uint32_t kCapsMipmap = 0x400000;
constexpr uint32_t kCaps2Cubemap = 0x200;


}  // namespace

Result ReadDds(std::span<const uint8_t> file, DxtPicture& out)
{
    if (file.size() < 4 || std::memcmp(file.data(), "DDS ", 4) != 0)
        return Result::Failure("Not a DDS file");
    if (file.size() < kDdsHeaderSize)
        return Result::Failure("The DDS header is truncated");
    ByteReader r(file.data(), kDdsHeaderSize);
    r.seek(4);
    const uint32_t size = r.u32();
    const uint32_t flags = r.u32();
    const uint32_t height = r.u32();
    const uint32_t width = r.u32();
    const uint32_t pitchField = r.u32();  // pitch or linear size, as the writer filled it
    r.u32();                              // depth
    const uint32_t mipCount = r.u32();
    r.seek(76);
    const uint32_t pfSize = r.u32();
    const uint32_t pfFlags = r.u32();
    const uint32_t fourCC = r.u32();
    const uint32_t bitCount = r.u32();
    const uint32_t rMask = r.u32(), gMask = r.u32(), bMask = r.u32(), aMask = r.u32();
    const uint32_t caps = r.u32();
    const uint32_t caps2 = r.u32();
    if (size != 124 || pfSize != 32)
        return Result::Failure("The DDS header is damaged");
    if (width < 1 || height < 1 || width > kMaxSurfaceSide || height > kMaxSurfaceSide)
        return Result::Failure("DDS size " + std::to_string(width) + " x " + std::to_string(height) +
                                   " is not supported");
    const int w = static_cast<int>(width), h = static_cast<int>(height);
    const std::span<const uint8_t> data = file.subspan(kDdsHeaderSize);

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

    // What follows the top level: its mip levels, then the other faces of a cube map
    // (each with its own levels). Levels the file announces but does not hold are not
    // counted.
    auto stored = std::make_shared<DxtStoredBlocks>();
    stored->width = w;
    stored->height = h;
    stored->dds = true;
    stored->caps2 = caps2;
    if (caps2 & kCaps2Cubemap) {
        int faces = 0;
        for (uint32_t bit = 0x400; bit <= 0x8000; bit <<= 1)
            faces += (caps2 & bit) ? 1 : 0;
        stored->faces = faces > 0 ? faces : 6;
    }
    const int announced = ((flags & kFlagMipCount) || (caps & kCapsMipmap)) && mipCount > 1
                              ? static_cast<int>(std::min<uint32_t>(mipCount, 64))
                              : 1;
    const int levels = std::min(announced, MaxMipLevels(w, h));
    size_t used = 0;
    bool native = true;  // the rest of the file is in the stored layout as it stands
    if (pfFlags & dds::kPixelFourCC) {
        const SurfaceFormat f = DxtFormatOfFourCC(fourCC);
        if (!IsDxtFormat(f))
            return Result::Failure("Unsupported DDS pixel format");
        if (!allocate(DxtLinearSize(f, w, h)))
            return Result::Failure(why);
        DxtDecode(f, data.data(), w, h, bitmap->Lock(), bitmap->pitch());
        bitmap->Unlock();
        out.kind = DxtKindOfFormat(f);
        stored->format = f;
        used = TakeLevels(data, levels, *stored);
    } else if (const dds::PixelFormat pf{pfFlags, fourCC, bitCount, rMask, gMask, bMask, aMask};
               dds::UncompressedBytesPerPixel(pf) > 0) {
        const size_t pitch = dds::UncompressedRowPitch(pf, w, h, pitchField, mipCount, data.size());
        const size_t bpp = static_cast<size_t>(dds::UncompressedBytesPerPixel(pf));
        const size_t tight = static_cast<size_t>(w) * bpp;
        if (!allocate(pitch * static_cast<size_t>(h - 1) + tight))
            return Result::Failure(why);
        dds::DecodeUncompressed(pf, data.data(), pitch, w, h, bitmap->pixels32(), bitmap->pitch() / 4);
        out.kind = kKind32Bit;
        // The save writes 32-bit blue, green, red, alpha pixels: a file of that layout is
        // kept as it stands, any other is kept converted to it.
        native = bpp == 4 && pitch == tight && (pfFlags & dds::kPixelRgb) && (pfFlags & dds::kPixelAlphaPixels) &&
                 rMask == 0x00FF0000 && gMask == 0x0000FF00 && bMask == 0x000000FF && aMask == 0xFF000000;
        stored->format = SurfaceFormat::Argb32;
        stored->blocks.assign(bitmap->bits(), bitmap->bits() + bitmap->linearSize());
        // Level 0 keeps the file's row pitch; smaller levels and other faces are packed.
        size_t at = std::min(data.size(), pitch * static_cast<size_t>(h));
        auto level = [&](int lw, int lh, std::vector<uint8_t>& px) {
            const size_t rowPitch = static_cast<size_t>(lw) * bpp;
            if (data.size() - at < rowPitch * static_cast<size_t>(lh))
                return false;
            px.resize(static_cast<size_t>(lw) * static_cast<size_t>(lh) * 4);
            dds::DecodeUncompressed(pf, data.data() + at, rowPitch, lw, lh, reinterpret_cast<uint32_t*>(px.data()),
                                    static_cast<size_t>(lw));
            at += rowPitch * static_cast<size_t>(lh);
            return true;
        };
        std::vector<uint8_t> px;
        for (int l = 1; l < levels && level(MipSide(w, l), MipSide(h, l), px); ++l)
            stored->mips.push_back(px);
        used = at;
        if (!native)
            for (int k = 1; k < stored->faces; ++k)
                for (int l = 0; l < stored->levels() && level(MipSide(w, l), MipSide(h, l), px); ++l)
                    stored->rest.insert(stored->rest.end(), px.begin(), px.end());
    } else {
        return Result::Failure("Unsupported DDS pixel format");
    }
    if (native) {
        stored->rest.assign(data.begin() + static_cast<std::ptrdiff_t>(used), data.end());
        stored->header.assign(file.begin(), file.begin() + kDdsHeaderSize);
    } else {
        stored->header = BuildDdsHeader(stored->format, w, h, stored->levels(), stored->faces > 1 ? caps2 : 0);
    }
    out.stored = std::move(stored);
    out.bitmap = std::move(bitmap);
    out.fs70Value = 0;
    out.hasFS70 = false;
    return Result::Success();
}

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
    w.u32(kDdsCaps | (mips ? kCapsMipmap | kCapsComplex : 0u) | (caps2 & kCaps2Cubemap ? kCapsComplex : 0u));
    w.u32(caps2);
    w.zeros(8 + 4);  // caps3, caps4, reserved
    return std::move(w.buffer());
}

std::vector<uint8_t> BuildDds(SurfaceFormat format, int width, int height, std::span<const uint8_t> blocks)
{
    std::vector<uint8_t> file = BuildDdsHeader(format, width, height, 1, 0);
    file.insert(file.end(), blocks.begin(), blocks.end());
    return file;
}
