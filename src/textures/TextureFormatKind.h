#pragma once
// The format code of a texture file, used by every reader, writer and dialog of the
// texture store. The numbering is fixed; 7 is read only.

#include <cstdint>

enum TextureFormatKind : int32_t {
    kKind8Bit = 0,         // 8 bits per pixel, palette, no alpha
    kKind8BitAlpha = 1,    // 8 bits per pixel, palette whose fourth byte carries alpha
    kKind16Bit565 = 2,     // 16 bits, bit fields 0xF800, 0x07E0, 0x001F
    kKind16Bit4444 = 3,    // 16 bits, bit fields 0x0F00, 0x00F0, 0x000F, alpha in the top four bits
    kKind32Bit = 4,        // 32 bits (also 24-bit and JPEG pictures)
    kKindDxt1 = 5,
    kKindDxt3 = 6,
    kKind16Bit555 = 7,     // 16 bits 5-5-5 without bit fields (read only)
    kKindDxt5 = 8,
};
