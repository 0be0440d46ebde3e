#pragma once
// CBitmapEstendido: turns any texture file the simulator uses into one 32-bit picture
// with alpha in the top byte, and reports what the file was: its format kind, whether
// its format carries alpha, and its FS70 block. The reader is chosen by the file name:
// DDS, PCX, JPEG, then BMP in every depth and the DXT container, with the simulator's
// raw 8-bit textures as the fallback for names that are not BMP names.
//
// Every outcome sets Kind; a file that a reader refuses, or that yields no picture,
// makes the load fail with the reason.

#include "platform/Result.h"
#include "platform/Surface.h"
#include "textures/Dibs32.h"
#include "textures/TextureFormatKind.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

// True when the name contains one of the texture extensions in all-lower or all-upper
// case: .bmp .pcx .r8 .jpg .jpeg .dds, or .0af to .24af.
bool IsTextureFileName(const std::string& name);

class CBitmapEstendido {
public:
    CBitmapEstendido();

    // Loads the file; the result's flag is the load's. Mode 0 reads the alpha of 32-bit
    // BMP files; any other mode reads them opaque.
    Result Carrega(const std::filesystem::path& name, int32_t mode);
    // The same from the file's bytes, the reader chosen by `name`.
    Result CarregaDados(const std::string& name, std::span<const uint8_t> bytes, int32_t mode);

    // Writes a 32-bit surface as DXT (kind 5, 6 or 8): DDS for a ".dds" name, else the
    // DXT BMP container, in the row order TopDown asks for.
    Result SalvaDXT(const std::filesystem::path& name, TextureFormatKind kind, int width, int height,
                    const Surface& source, uint32_t fs70Value);

    TDIB Dib;
    int32_t LoadMode = 0;
    bool HasAlpha = false;
    uint32_t FS70Value = 0;
    TextureFormatKind Kind = kKind32Bit;
    bool HasFS70 = false;
    std::unique_ptr<Surface> Bitmap;  // 32-bit, rows top-down
    bool TopDown = false;

private:
    Result Load(const std::string& name, std::span<const uint8_t> bytes);
    Result CarregaBMP(std::span<const uint8_t> bytes);
    Result CarregaPCX(std::span<const uint8_t> bytes);
    Result CarregaJPEG(std::span<const uint8_t> bytes);
    Result CarregaR8(std::span<const uint8_t> bytes);
    Result CarregaDDS(std::span<const uint8_t> bytes);
    Result Converte8Bits();
    Result ConverteMascaras(bool withAlpha, uint32_t redMask, uint32_t greenMask, uint32_t blueMask);
    template <class PixelFn>
    Result ConverteLinhas(PixelFn pixel);
};
