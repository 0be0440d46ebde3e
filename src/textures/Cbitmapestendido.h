#pragma once
// CBitmapEstendido: turns any texture file the simulator uses into one 32-bit picture
// with alpha in the top byte, and reports what the file was: its format kind, whether
// its format carries alpha, and its FS70 block. The reader is chosen by the file name:
// DDS, PCX, JPEG, then BMP in every depth and the DXT container, with the simulator's
// raw 8-bit textures as the fallback for names that are not BMP names.
//
// Every outcome sets Kind; a file that a reader refuses, or that yields no picture,
// makes the load fail with the reason.
//
// Each load starts clean: its inputs are its arguments, and every result field is
// reset before the file is read, so nothing of an earlier load survives. After a
// failed load Bitmap is empty and Dib holds no picture; Kind (and what the reader
// found before it refused the file) describes the failed file.

#include "platform/Result.h"
#include "platform/Surface.h"
#include "textures/Bmpdxt.h"
#include "textures/Dibs32.h"
#include "textures/Pcx.h"
#include "textures/TextureFormatKind.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

// True when the name contains one of the texture extensions in any letter case: .bmp
// .pcx .r8 .jpg .jpeg .dds, or .0af to .24af.
bool IsTextureFileName(const std::string& name);

// The reader the loader chooses for a file name, first match wins: DDS, PCX, JPEG, then
// BMP (the DXT container included), with the raw 8-bit reader as the fallback for a
// name that is not a BMP name. None for a name that is no texture name.
enum class TextureReader { None, Dds, Pcx, Jpeg, Bmp, BmpOrRaw };
TextureReader TextureReaderOf(const std::string& name);

class CBitmapEstendido {
public:
    CBitmapEstendido();

    // Loads the file; the result's flag is the load's. Mode 0 reads the alpha of 32-bit
    // BMP files; any other mode reads them opaque. `topDown`: the rows of DXT data in
    // the BMP container are stored top-down (the newer models' textures).
    Result Carrega(const std::filesystem::path& name, int32_t mode, bool topDown = false);
    // The same from the file's bytes, the reader chosen by `name`.
    Result CarregaDados(const std::string& name, std::span<const uint8_t> bytes, int32_t mode, bool topDown = false);

    // Writes a 32-bit surface as DXT (kind 5, 6 or 8): DDS for a ".dds" name, else the
    // DXT BMP container, its rows top-down when `topDown` asks for it.
    Result SalvaDXT(const std::filesystem::path& name, TextureFormatKind kind, int width, int height,
                    const Surface& source, uint32_t fs70Value, bool topDown = false);

    // What the last load found.
    TDIB Dib;
    int32_t LoadMode = 0;  // the mode given, or 1 when the 32-bit rule turned alpha off
    bool HasAlpha = false;
    uint32_t FS70Value = 0;
    TextureFormatKind Kind = kKind32Bit;
    bool HasFS70 = false;
    // A 32-bit BMP without an FS70 block whose fourth bytes are all 0 (what many paint
    // programs write): it carries no alpha and was read opaque.
    bool AlphaBytesZero = false;
    // PCX files: how the file holds its pixels; empty (0 planes) for other files.
    PcxLayout PcxFile;
    std::unique_ptr<Surface> Bitmap;  // 32-bit, rows top-down
    // DXT files and DDS files: the data as stored, whose top level Bitmap is the decoding of.
    std::shared_ptr<DxtStoredBlocks> DxtBlocks;

private:
    void Reset(int32_t mode);
    Result Load(const std::string& name, std::span<const uint8_t> bytes, int32_t mode, bool topDown);
    Result CarregaBMP(std::span<const uint8_t> bytes, bool topDown);
    Result CarregaPCX(std::span<const uint8_t> bytes);
    Result CarregaJPEG(std::span<const uint8_t> bytes);
    Result CarregaR8(std::span<const uint8_t> bytes);
    Result CarregaDDS(std::span<const uint8_t> bytes);
    Result Converte8Bits();
    Result ConverteMascaras(bool withAlpha, uint32_t redMask, uint32_t greenMask, uint32_t blueMask,
                            uint32_t alphaMask);
    template <class PixelFn>
    Result ConverteLinhas(PixelFn pixel);
};
