#include "textures/Bmpdxt.h"

#include "platform/ByteIO.h"
#include "platform/Memory.h"
#include "platform/Processors.h"
#include "textures/Dds.h"
#include "textures/Dibs32.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>
#include <new>

namespace fs = std::filesystem;

namespace {

constexpr uint32_t FourCCOf(const char* s)
{
    return static_cast<uint32_t>(static_cast<uint8_t>(s[0])) | (static_cast<uint32_t>(static_cast<uint8_t>(s[1])) << 8) |
           (static_cast<uint32_t>(static_cast<uint8_t>(s[2])) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(s[3])) << 24);
}

constexpr uint32_t kFourCCDxt1 = FourCCOf("DXT1");
constexpr uint32_t kFourCCDxt3 = FourCCOf("DXT3");
constexpr uint32_t kFourCCDxt5 = FourCCOf("DXT5");

}  // namespace

uint32_t DxtFourCC(SurfaceFormat f)
{
    switch (f) {
    case SurfaceFormat::Dxt1: return kFourCCDxt1;
    case SurfaceFormat::Dxt3: return kFourCCDxt3;
    case SurfaceFormat::Dxt5: return kFourCCDxt5;
    default: return 0;
    }
}

SurfaceFormat DxtFormatOfFourCC(uint32_t fourCC)
{
    for (SurfaceFormat f : {SurfaceFormat::Dxt1, SurfaceFormat::Dxt3, SurfaceFormat::Dxt5})
        if (fourCC == DxtFourCC(f))
            return f;
    return SurfaceFormat::Argb32;
}

SurfaceFormat DxtFormatOfKind(TextureFormatKind kind)
{
    switch (kind) {
    case kKindDxt1: return SurfaceFormat::Dxt1;
    case kKindDxt3: return SurfaceFormat::Dxt3;
    case kKindDxt5: return SurfaceFormat::Dxt5;
    default: return SurfaceFormat::Argb32;
    }
}

TextureFormatKind DxtKindOfFormat(SurfaceFormat f)
{
    switch (f) {
    case SurfaceFormat::Dxt1: return kKindDxt1;
    case SurfaceFormat::Dxt3: return kKindDxt3;
    case SurfaceFormat::Dxt5: return kKindDxt5;
    default: return kKind32Bit;
    }
}

int MaxMipLevels(int width, int height)
{
    int levels = 1;
    for (int side = std::max(width, height); side > 1; side >>= 1)
        ++levels;
    return levels;
}

size_t LevelBytes(SurfaceFormat f, int width, int height)
{
    return IsDxtFormat(f) ? DxtLinearSize(f, width, height) : static_cast<size_t>(width) * height * 4;
}

namespace {

// A copy of `bytes` whose memory is touched here for the first time: a large level's
// in huge pages where the system has them.
std::vector<uint8_t> FreshCopy(std::span<const uint8_t> bytes)
{
    std::vector<uint8_t> v;
    v.assign(bytes.begin(), bytes.end());
    return v;
}

}  // namespace

size_t TakeLevels(std::span<const uint8_t> data, int levels, DxtStoredBlocks& stored)
{
    size_t at = 0;
    for (int l = 0; l < levels; ++l) {
        const size_t n = LevelBytes(stored.format, MipSide(stored.width, l), MipSide(stored.height, l));
        if (data.size() - at < n)
            break;
        std::vector<uint8_t> level = FreshCopy(data.subspan(at, n));
        if (l == 0)
            stored.blocks = std::move(level);
        else
            stored.mips.push_back(std::move(level));
        at += n;
    }
    return at;
}

uint32_t ContainerFS70Value(const std::vector<uint8_t>& header)
{
    return header.size() < kDxtBmpHeaderSize ? 0 : ByteReader(header.data() + 62, 4).u32();
}

void SetContainerFS70(std::vector<uint8_t>& header, uint32_t value)
{
    if (header.size() < kDxtBmpHeaderSize)
        return;
    auto put = [&](size_t at, uint32_t v) {
        for (int k = 0; k < 4; ++k)
            header[at + size_t(k)] = uint8_t(v >> (8 * k));
    };
    if (!IsFS70Block(header.data() + 54)) {
        std::memcpy(header.data() + 54, "FS70", 4);
        put(58, 20);
        std::fill(header.begin() + 66, header.begin() + kDxtBmpHeaderSize, uint8_t(0));
    }
    put(62, value);
}

TBmpDXT::TBmpDXT() : compression_(kFourCCDxt1) {}

void TBmpDXT::SetNomeArquivo(const fs::path& name)
{
    fileName_ = name;
    std::error_code ec;
    fileExists_ = fs::is_regular_file(name, ec);
}

SurfaceFormat TBmpDXT::Format() const { return DxtFormatOfFourCC(compression_); }

void TBmpDXT::SetDXT1(bool on)
{
    DXT1 = on;
    DXT3 = !on;
    compression_ = on ? kFourCCDxt1 : kFourCCDxt3;
}

void TBmpDXT::SetDXT3(bool on) { SetDXT1(!on); }

void TBmpDXT::SetDXT5()
{
    DXT1 = false;
    DXT3 = false;
    compression_ = kFourCCDxt5;
}

void TBmpDXT::SetTamImagem(size_t size)
{
    data_.assign(size, 0);
}

bool TBmpDXT::CheckHeaders(std::span<const uint8_t> header, uint64_t fileLength)
{
    headersOk_ = false;
    if (header.size() < kDxtBmpHeaderSize) {
        error_ = "The file is shorter than a DXT bitmap header";
        return false;
    }
    std::memcpy(raw_.data(), header.data(), kDxtBmpHeaderSize);
    ByteReader r(header.data(), kDxtBmpHeaderSize);
    const bool bm = r.u8() == 'B' && r.u8() == 'M';
    const uint32_t fileSize = r.u32();
    r.u32();
    const uint32_t offset = r.u32();
    const uint32_t infoSize = r.u32();
    const int32_t width = r.i32();
    const int32_t height = r.i32();
    r.u16();
    r.u16();
    const uint32_t compression = r.u32();
    const uint32_t imageSize = r.u32();
    if (!bm || offset != kDxtBmpHeaderSize) {
        error_ = "Not a DXT bitmap";
        return false;
    }
    if (infoSize != 40 || static_cast<uint64_t>(fileSize) != static_cast<uint64_t>(imageSize) + kDxtBmpHeaderSize) {
        error_ = "The DXT bitmap header is damaged";
        return false;
    }
    if (!IsDxtFormat(DxtFormatOfFourCC(compression))) {
        error_ = "Unsupported DXT compression";
        return false;
    }
    if (width < 1 || height < 1 || width > kMaxSurfaceSide || height > kMaxSurfaceSide) {
        error_ = "DXT bitmap size " + std::to_string(width) + " x " + std::to_string(height) + " is not supported";
        return false;
    }
    compression_ = compression;
    DXT1 = compression == kFourCCDxt1;
    DXT3 = compression == kFourCCDxt3;
    Width = width;
    Height = height;
    imageSize_ = imageSize;
    HasFS70 = IsFS70Block(header.data() + 54);
    r.seek(62);
    FS70Value = HasFS70 ? r.u32() : 0;
    if (imageSize == 0) {
        error_ = "The DXT bitmap holds no data";
        return false;
    }
    if (imageSize < DxtLinearSize(Format(), width, height)) {
        error_ = "The DXT data is shorter than the picture needs";
        return false;
    }
    if (fileLength < static_cast<uint64_t>(imageSize) + kDxtBmpHeaderSize) {
        error_ = "The DXT bitmap file is truncated";
        return false;
    }
    headersOk_ = true;
    return true;
}

Result TBmpDXT::CarregaCabs()
{
    data_.clear();
    DXT1 = DXT3 = false;
    headersOk_ = false;
    SetNomeArquivo(fileName_);
    if (!fileExists_) {
        error_ = "Cannot open \"" + fileName_.string() + "\"";
        return Outcome(false);
    }
    std::vector<uint8_t> h;
    uint64_t length = 0;
    if (Result r = ReadFileStart(fileName_, kDxtBmpHeaderSize, h, length); !r) {
        error_ = r.error;
        return Outcome(false);
    }
    return Outcome(CheckHeaders(h, length));
}

bool TBmpDXT::TakeData(std::span<const uint8_t> file)
{
    if (!headersOk_)
        return false;
    if (file.size() < kDxtBmpHeaderSize + static_cast<size_t>(imageSize_)) {
        error_ = "The DXT bitmap file is truncated";
        return false;
    }
    // Every byte to the file's end: tools that write the container leave the last mip
    // levels (2 x 2, 1 x 1) past the image size their header declares.
    data_.assign(file.begin() + kDxtBmpHeaderSize, file.end());
    return true;
}

Result TBmpDXT::Carrega()
{
    if (!fileExists_ || !headersOk_) {
        if (error_.empty())
            error_ = "The DXT bitmap's headers were not read";
        return Outcome(false);
    }
    std::vector<uint8_t> bytes;
    if (Result r = ReadWholeFile(fileName_, bytes); !r) {
        error_ = r.error;
        return Outcome(false);
    }
    // The file may have changed since its headers were read: check them again.
    if (!CheckHeaders(bytes, bytes.size()))
        return Outcome(false);
    // The data is the file's bytes after the header (as TakeData takes them), moved down in
    // the buffer they were read into rather than copied to fresh memory.
    bytes.erase(bytes.begin(), bytes.begin() + kDxtBmpHeaderSize);
    data_ = std::move(bytes);
    return Outcome(true);
}

Result TBmpDXT::CarregaCabsMemoria(std::span<const uint8_t> file)
{
    data_.clear();
    DXT1 = DXT3 = false;
    return Outcome(CheckHeaders(file, file.size()));
}

Result TBmpDXT::CarregaMemoria(std::span<const uint8_t> file)
{
    data_.clear();
    DXT1 = DXT3 = false;
    if (!CheckHeaders(file, file.size()))
        return Outcome(false);
    return Outcome(TakeData(file));
}

namespace {

std::vector<uint8_t> ContainerHeader(uint32_t fourCC, int width, int height, uint32_t fs70Value, size_t dataSize)
{
    ByteWriter w;
    w.u8('B');
    w.u8('M');
    w.u32(static_cast<uint32_t>(dataSize + kDxtBmpHeaderSize));
    w.u32(0);
    w.u32(kDxtBmpHeaderSize);
    w.u32(40);
    w.i32(width);
    w.i32(height);
    w.u16(1);
    w.u16(16);
    w.u32(fourCC);
    w.u32(static_cast<uint32_t>(dataSize));
    w.zeros(16);
    w.bytes("FS70", 4);
    w.u32(20);
    w.u32(fs70Value);
    w.zeros(8);
    return std::move(w.buffer());
}

}  // namespace

std::vector<uint8_t> DxtBmpHeader(SurfaceFormat f, int width, int height, uint32_t fs70Value, size_t dataSize)
{
    return ContainerHeader(DxtFourCC(f), width, height, f == SurfaceFormat::Dxt5 ? 0 : fs70Value, dataSize);
}

std::vector<uint8_t> TBmpDXT::Arquivo() const
{
    std::vector<uint8_t> file = ContainerHeader(compression_, Width, Height, FS70Value, data_.size());
    file.insert(file.end(), data_.begin(), data_.end());
    return file;
}

WriteResult TBmpDXT::Salva()
{
    WriteResult r = WriteFileAtomically(fileName_, Arquivo());
    SetNomeArquivo(fileName_);
    return r;
}

namespace {

// The least number of pixels a thread of a decode takes.
constexpr size_t kDecodePiecePixels = size_t(1) << 20;

// Decodes `width` x `height` pixels of DXT blocks into `out` (32-bit), each row of blocks
// to its place, or to the mirrored place when `mirrored` (the blocks run bottom-up): a
// row of blocks is decoded into a small buffer and its four rows copied down, so the
// picture is written once. Rows of blocks are shared out among the processors the program
// may use; decoding is most of what opening a large texture costs.
void DecodeTopLevel(SurfaceFormat f, const uint8_t* blocks, int width, int height, bool mirrored, Surface& out)
{
    const int blockRows = (height + 3) / 4;
    const size_t rowOfBlocks = size_t((width + 3) / 4) * DxtBlockBytes(f);
    const size_t rowBytes = size_t(width) * 4;
    uint8_t* bits = out.bits();
    const size_t pitch = out.pitch();
    std::atomic<bool> noMemory{false};
    auto piece = [&](int from, int to) {
        try {
            std::vector<uint8_t> band(mirrored ? rowBytes * 4 : 0);
            for (int by = from; by < to; ++by) {
                const int y0 = by * 4, rows = std::min(4, height - y0);
                const uint8_t* src = blocks + size_t(by) * rowOfBlocks;
                if (!mirrored) {
                    DxtDecode(f, src, width, rows, bits + size_t(y0) * pitch, pitch);
                    continue;
                }
                DxtDecode(f, src, width, rows, band.data(), rowBytes);
                for (int r = 0; r < rows; ++r)
                    std::memcpy(bits + size_t(height - 1 - (y0 + r)) * pitch, band.data() + size_t(r) * rowBytes,
                                rowBytes);
            }
        } catch (const std::bad_alloc&) {
            noMemory = true;
        }
    };
    const size_t grain = std::max<size_t>(1, kDecodePiecePixels / (size_t(width) * 4));
    ForEachPiece(size_t(blockRows), grain, [&](size_t from, size_t to) { piece(int(from), int(to)); });
    if (noMemory)
        throw std::bad_alloc();
}

}  // namespace

Result ReadDxtBmp(std::span<const uint8_t> file, bool topDown, DxtPicture& out)
{
    TBmpDXT c;
    if (Result r = c.CarregaCabsMemoria(file); !r)
        return r;
    // Decoded and kept from the file's own bytes: every byte from the header to the end
    // (see TakeData).
    const std::span<const uint8_t> d = file.subspan(kDxtBmpHeaderSize);
    const SurfaceFormat f = c.Format();
    Result made;
    auto bitmap = Surface::Create(SurfaceFormat::Argb32, c.Width, c.Height, &made);
    if (!bitmap)
        return made;
    // The headers were checked to hold at least DxtLinearSize bytes of blocks, and the file
    // to hold the data they declare.
    DecodeTopLevel(f, d.data(), c.Width, c.Height, !topDown, *bitmap);
    auto stored = std::make_shared<DxtStoredBlocks>();
    stored->format = f;
    stored->width = c.Width;
    stored->height = c.Height;
    stored->mirrored = !topDown;
    // The data runs to the file's end and holds the mip levels that follow the top
    // level, each stored in the same row order; bytes beyond the last whole level are
    // kept as they are.
    const size_t at = TakeLevels(d, MaxMipLevels(c.Width, c.Height), *stored);
    stored->rest.assign(d.begin() + static_cast<std::ptrdiff_t>(at), d.end());
    stored->header.assign(c.RawHeader().begin(), c.RawHeader().end());
    out.bitmap = std::move(bitmap);
    out.kind = DxtKindOfFormat(f);
    out.fs70Value = c.FS70Value;
    out.hasFS70 = c.HasFS70;
    out.stored = std::move(stored);
    return Result::Success();
}

Result WriteDxtTexture(const fs::path& path, TextureFormatKind kind, const Surface& source, uint32_t fs70Value,
                       bool topDown, const DxtEncodeOptions& options)
{
    const SurfaceFormat f = DxtFormatOfKind(kind);
    if (!IsDxtFormat(f))
        return Result::Failure("Texture kind " + std::to_string(kind) + " is not a DXT kind");
    if (source.format() != SurfaceFormat::Argb32)
        return Result::Failure("The source of a DXT write must be a 32-bit surface");

    std::string ext = path.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char ch) { return std::toupper(ch); });
    const bool dds = ext == ".DDS";

    Result made;
    auto blocks = Surface::Create(f, source.width(), source.height(), &made);
    if (!blocks)
        return made;
    BltOptions o;
    o.mirrorUpDown = !dds && !topDown;
    o.dxt = options;
    if (Result r = blocks->Blt(source, o); !r)
        return r;

    const std::span<const uint8_t> data(blocks->Lock(), blocks->linearSize());
    WriteResult r;
    if (dds) {
        r = WriteFileAtomically(path, BuildDds(f, source.width(), source.height(), data));
    } else {
        TBmpDXT c;
        c.SetNomeArquivo(path);
        c.Width = source.width();
        c.Height = source.height();
        if (f == SurfaceFormat::Dxt5) {
            c.SetDXT5();
            c.FS70Value = 0;
        } else {
            c.SetDXT1(f == SurfaceFormat::Dxt1);
            c.FS70Value = fs70Value;
        }
        c.Dados().assign(data.begin(), data.end());
        r = c.Salva();
    }
    blocks->Unlock();
    return r;
}
