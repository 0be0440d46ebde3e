#pragma once
// TBmpDXT: the simulator's BMP container for DXT data: a fixed 74-byte header (file
// header, 40-byte info header whose compression field is the FourCC "DXT1", "DXT3" or
// "DXT5", the FS70 block) followed by the DXT blocks. The rows of blocks are stored
// bottom-up, except for the newer models, whose textures are stored top-down.
//
// Also the two DXT operations of the texture loader: reading a container into a
// 32-bit picture, and writing a 32-bit surface as DXT, in the container or as DDS.

#include "platform/AtomicFile.h"
#include "platform/Surface.h"
#include "textures/DdsPixelFormats.h"
#include "textures/TextureFormatKind.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

constexpr size_t kDxtBmpHeaderSize = 74;

class TBmpDXT {
public:
    TBmpDXT();

    // Sets the file name and refreshes the file-exists flag.
    void SetNomeArquivo(const std::filesystem::path& name);
    const std::filesystem::path& NomeArquivo() const { return fileName_; }
    bool ArquivoExiste() const { return fileExists_; }

    // Reads and checks the 74 header bytes of the file (frees any data first).
    Result CarregaCabs();
    // Reads the DXT data after a successful CarregaCabs: every byte from the header to
    // the file's end (tools leave the last mip levels past the image size the header
    // declares). A failure when the headers did not pass, the data is missing or shorter
    // than the picture needs.
    Result Carrega();
    // Both steps from a file image in memory.
    Result CarregaMemoria(std::span<const uint8_t> file);
    // The header check of CarregaMemoria alone: the data stays in `file` (the file image
    // holds all the data the headers declare when it passes). Dados() stays empty.
    Result CarregaCabsMemoria(std::span<const uint8_t> file);

    void SetDXT1(bool on);
    void SetDXT3(bool on);
    void SetDXT5();
    void SetTamImagem(size_t size);

    // The file image: 74 header bytes and the data.
    std::vector<uint8_t> Arquivo() const;
    // Writes the file through a temporary file renamed over the old one.
    WriteResult Salva();

    int Width = 0;
    int Height = 0;
    uint32_t FS70Value = 0;
    bool DXT1 = true;
    bool DXT3 = false;
    bool HasFS70 = false;
    uint32_t FourCC() const { return compression_; }
    // Dxt1, Dxt3 or Dxt5 from the FourCC; Argb32 when the FourCC is none of them.
    SurfaceFormat Format() const;
    std::vector<uint8_t>& Dados() { return data_; }
    const std::vector<uint8_t>& Dados() const { return data_; }
    const std::array<uint8_t, kDxtBmpHeaderSize>& RawHeader() const { return raw_; }

private:
    Result Outcome(bool ok) const { return ok ? Result::Success() : Result::Failure(error_); }
    bool CheckHeaders(std::span<const uint8_t> header, uint64_t fileLength);
    bool TakeData(std::span<const uint8_t> file);

    std::filesystem::path fileName_;
    bool fileExists_ = false;
    std::array<uint8_t, kDxtBmpHeaderSize> raw_{};
    uint32_t compression_;
    uint32_t imageSize_ = 0;
    bool headersOk_ = false;
    std::vector<uint8_t> data_;
    std::string error_;
};

// The 74 header bytes of a container of `dataSize` bytes of DXT data; DXT5 carries the
// FS70 value 0 whatever is given.
std::vector<uint8_t> DxtBmpHeader(SurfaceFormat f, int width, int height, uint32_t fs70Value, size_t dataSize);

// The FourCC of a DXT format as a little-endian 32-bit value ("DXT1" etc.).
uint32_t DxtFourCC(SurfaceFormat f);
// The DXT format of a FourCC; Argb32 when it is none of "DXT1", "DXT3", "DXT5".
SurfaceFormat DxtFormatOfFourCC(uint32_t fourCC);
// The DXT surface format of a texture kind (5, 6, 8); Argb32 for any other kind.
SurfaceFormat DxtFormatOfKind(TextureFormatKind kind);
// The texture kind of a DXT format (5, 6, 8); kind 4 (32-bit) for any other format.
TextureFormatKind DxtKindOfFormat(SurfaceFormat f);

// An uncompressed DDS file's pixels in their own layout.
struct DdsNativePixels {
    dds::PixelLayout layout;
    size_t topPitch = 0;                       // the rows of level 0 lie this far apart
    std::vector<std::vector<uint8_t>> levels;  // the first face's levels, as stored
    std::vector<uint8_t> rest;                 // what the file holds after them
};

// The data of a texture file exactly as stored, kept beside the decoded picture so that
// a save can give back the same file: the header, every mip level of the first face, and
// whatever follows them (the other faces of a cube map with their levels). A save in the
// same format writes back every block whose pixels did not change, and every level and
// face the file had.
struct DxtStoredBlocks {
    // Dxt1, Dxt3, Dxt5, or Argb32 for an uncompressed DDS file (stored as blue, green,
    // red, alpha bytes; a file of another pixel layout is kept converted to that one,
    // and in its own layout in `native`).
    SurfaceFormat format = SurfaceFormat::Dxt1;
    int width = 0, height = 0;
    // The rows of blocks run bottom-up in the file (the container's usual order): file
    // block row r holds picture rows height - 1 - 4r downwards. Every level is stored so.
    bool mirrored = false;
    bool dds = false;  // read from (or written as) a DDS file
    // The file's header (74 bytes for the container; for DDS 128, 148 with the extended
    // header, and the palette of a palette picture); empty when none is worth keeping.
    std::vector<uint8_t> header;
    std::vector<uint8_t> blocks;               // level 0 of the first face, in file order
    std::vector<std::vector<uint8_t>> mips;    // levels 1, 2 ... of the first face
    std::vector<uint8_t> rest;                 // what the file holds after them
    int faces = 1;                             // faces of a cube map, or textures of an array (1 otherwise)
    uint32_t caps2 = 0;                        // a DDS file's cube-map flags
    // DXT2 and DXT4: the colour is stored multiplied by the alpha. The picture holds it
    // divided again; a save in the same kind multiplies it before encoding.
    bool premultiplied = false;
    // A volume texture: the top level is its first slice, and `rest` holds every other
    // slice and level as the file had them.
    bool volume = false;
    // An uncompressed DDS file in a layout other than 32-bit A8R8G8B8 (the levels above
    // hold it converted to that): the file's own layout and bytes, so that a save writes
    // that layout again, byte for byte where no pixel changed.
    std::shared_ptr<const DdsNativePixels> native;

    int levels() const { return 1 + static_cast<int>(mips.size()); }
};

// The side of mip level `level` of a side (halved per level, at least 1).
inline int MipSide(int side, int level) { return side >> level > 0 ? side >> level : 1; }
// The most mip levels a picture can have (down to 1 x 1).
int MaxMipLevels(int width, int height);
// The bytes of one level of `f` (DXT blocks, or 4 bytes a pixel for Argb32).
size_t LevelBytes(SurfaceFormat f, int width, int height);
// Splits up to `levels` whole levels of `stored`'s format and size off the start of
// `data` into its top level and mips; returns the bytes they took.
size_t TakeLevels(std::span<const uint8_t> data, int levels, DxtStoredBlocks& stored);

// The FS70 value of a container header (kDxtBmpHeaderSize bytes), and setting it: a
// header without the block gets one (its other bytes 0), one with it keeps the rest.
uint32_t ContainerFS70Value(const std::vector<uint8_t>& header);
void SetContainerFS70(std::vector<uint8_t>& header, uint32_t value);

// A picture read by one of the DXT readers.
struct DxtPicture {
    std::unique_ptr<Surface> bitmap;  // 32-bit, rows top-down
    TextureFormatKind kind = kKind32Bit;
    uint32_t fs70Value = 0;
    bool hasFS70 = false;
    std::shared_ptr<DxtStoredBlocks> stored;  // DXT data only
};

// Reads a DXT BMP container. The picture's rows are flipped unless the data is stored
// top-down. A failure leaves `out` as it was.
Result ReadDxtBmp(std::span<const uint8_t> file, bool topDown, DxtPicture& out);

// Writes a 32-bit surface as DXT of `kind` (5, 6 or 8): as DDS when the name's
// extension is ".dds" in any case, else as a DXT BMP container. The container holds the
// given FS70 value for DXT1 and DXT3 and 0 for DXT5, and its rows are mirrored unless
// the texture is stored top-down; DDS rows are never mirrored.
// A failed write leaves the old file as it was.
Result WriteDxtTexture(const std::filesystem::path& path, TextureFormatKind kind, const Surface& source,
                       uint32_t fs70Value, bool topDown, const DxtEncodeOptions& options = DefaultDxtOptions());
