#pragma once
// TEdBmp8: turns a texture's 32-bit pixels into 8-bit rows (bottom row first) and a
// 256-entry palette whose fourth byte carries alpha. Opaque and translucent pixels are
// reduced apart: the palette keeps a reserved number of entries for translucent
// colours, each carrying the alpha of a pixel that uses it.

#include "platform/Octree.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

enum TModoConversao : int32_t { mcGif = 0, mcJpeg = 1 };

class TEdBmp8 {
public:
    void SetLargura(int width);
    void SetAltura(int height);
    int Largura() const { return width_; }
    int Altura() const { return height_; }

    // Takes width x height pixels, rows top-down, width x 4 bytes apart. Does nothing
    // without pixels or with a zero size; false then.
    bool CopiaSuperficie(const uint32_t* pixels);

    // n < 0: the number of translucent entries the picture would use, at most
    // kMostAutomaticEntries, so that the opaque colours keep half the palette (no result);
    // n = 0: plain conversion; n > 0: at most n translucent entries (at most 255).
    // Returns the count, 0, or the translucent entries used.
    int32_t ConvertePara8Bits(int32_t n);

    // The rows of the last conversion: height rows of CalculaLinha bytes, bottom first.
    const std::vector<uint8_t>& GetImagem() const { return image_; }
    // The palette of the last conversion: 256 entries {red, green, blue, fourth}.
    const std::array<uint8_t, 1024>& GetPalheta() const { return palette_; }
    bool TemResultado() const { return !image_.empty(); }

    static size_t CalculaLinha(int width) { return (static_cast<size_t>(width) * 8 + 31) / 32 * 4; }
    size_t CalculaTamanho() const { return CalculaLinha(width_) * static_cast<size_t>(height_); }

    TModoConversao Modo = mcGif;

    // The automatic reserve never takes more than half the palette; translucent
    // colours beyond it are merged into their nearest entries.
    static constexpr int32_t kMostAutomaticEntries = 128;

private:
    void Clear();
    ColourReduction Reduce(const std::vector<uint32_t>& picture, int colours) const;
    ColourReduction ReduceList(const std::vector<uint32_t>& pixels, int w, int h, int colours) const;
    ColourReduction ReduceOpaque(int colours) const;
    std::vector<uint32_t> Weighted() const;
    bool Translucent() const;
    void PlainResult();
    void StoreRows(const std::vector<uint8_t>& indices);

    int width_ = 0;
    int height_ = 0;
    std::vector<uint32_t> colours_;  // alpha bytes cleared
    std::vector<uint8_t> alpha_;
    std::vector<uint8_t> image_;
    std::array<uint8_t, 1024> palette_{};
    int count_ = -1;  // translucent count of the current picture, -1 until computed
    TModoConversao countMode_ = mcGif;
};
