#include "textures/Dds.h"

#include "platform/ByteIO.h"
#include "textures/DdsPixelFormats.h"

#include <cstring>

namespace {

constexpr uint32_t kDdsFlags = 0x1007;      // caps, height, width, pixel format
constexpr uint32_t kDdsCaps = 0x1800;       // texture, system memory
constexpr uint32_t kPixelFourCC = 0x4;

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
    r.u32();  // flags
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
        bitmap = Surface::Create(SurfaceFormat::Argb32, w, h, &why);
        return bitmap != nullptr;
    };

    if (pfFlags & kPixelFourCC) {
        const SurfaceFormat f = DxtFormatOfFourCC(fourCC);
        if (!IsDxtFormat(f))
            return Result::Failure("Unsupported DDS pixel format");
        if (!allocate(DxtLinearSize(f, w, h)))
            return Result::Failure(why);
        DxtDecode(f, data.data(), w, h, bitmap->Lock(), bitmap->pitch());
        bitmap->Unlock();
        out.kind = DxtKindOfFormat(f);
        auto stored = std::make_shared<DxtStoredBlocks>();
        stored->format = f;
        stored->width = w;
        stored->height = h;
        stored->dds = true;
        const size_t linear = DxtLinearSize(f, w, h);
        stored->blocks.assign(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(linear));
        if (data.size() == linear)
            stored->header.assign(file.begin(), file.begin() + kDdsHeaderSize);
        out.stored = std::move(stored);
    } else if (const dds::PixelFormat pf{pfFlags, fourCC, bitCount, rMask, gMask, bMask, aMask};
               dds::UncompressedBytesPerPixel(pf) > 0) {
        const size_t pitch = dds::UncompressedRowPitch(pf, w, h, pitchField, mipCount, data.size());
        const size_t tight = static_cast<size_t>(w) * static_cast<size_t>(dds::UncompressedBytesPerPixel(pf));
        if (!allocate(pitch * static_cast<size_t>(h - 1) + tight))
            return Result::Failure(why);
        dds::DecodeUncompressed(pf, data.data(), pitch, w, h, bitmap->pixels32(), bitmap->pitch() / 4);
        out.kind = kKind32Bit;
    } else {
        return Result::Failure("Unsupported DDS pixel format");
    }
    out.bitmap = std::move(bitmap);
    out.fs70Value = 0;
    out.hasFS70 = false;
    if (out.kind == kKind32Bit)
        out.stored.reset();
    return Result::Success();
}

std::vector<uint8_t> BuildDds(SurfaceFormat format, int width, int height, std::span<const uint8_t> blocks)
{
    ByteWriter w;
    w.bytes("DDS ", 4);
    w.u32(124);
    w.u32(kDdsFlags);
    w.u32(static_cast<uint32_t>(height));
    w.u32(static_cast<uint32_t>(width));
    w.zeros(4 + 4 + 4 + 44);  // pitch, depth, mipmap count, reserved
    w.u32(32);
    w.u32(kPixelFourCC);
    w.u32(DxtFourCC(format));
    w.zeros(20);  // bit count and masks
    w.u32(kDdsCaps);
    w.zeros(12 + 4);  // caps2..caps4, reserved
    w.bytes(blocks.data(), blocks.size());
    return std::move(w.buffer());
}
