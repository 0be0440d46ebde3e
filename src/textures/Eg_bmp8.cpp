#include "textures/Eg_bmp8.h"

#include "textures/Jpeg.h"

#include <algorithm>

namespace {

// Sets the red, green and blue bytes of a palette entry from a 0x00RRGGBB colour.
void SetRgb(uint8_t* entry, uint32_t colour)
{
    entry[0] = static_cast<uint8_t>(colour >> 16);
    entry[1] = static_cast<uint8_t>(colour >> 8);
    entry[2] = static_cast<uint8_t>(colour);
}

}  // namespace

void TEdBmp8::Clear()
{
    colours_.clear();
    alpha_.clear();
    count_ = -1;
    image_.clear();
    palette_.fill(0);
}

void TEdBmp8::SetLargura(int width)
{
    width_ = width;
    Clear();
}

void TEdBmp8::SetAltura(int height)
{
    height_ = height;
    Clear();
}

bool TEdBmp8::CopiaSuperficie(const uint32_t* pixels)
{
    if (!pixels || width_ <= 0 || height_ <= 0)
        return false;
    Clear();
    const size_t n = static_cast<size_t>(width_) * height_;
    colours_.resize(n);
    alpha_.resize(n);
    for (size_t i = 0; i < n; ++i) {
        colours_[i] = pixels[i] & 0x00FFFFFFu;
        alpha_[i] = static_cast<uint8_t>(pixels[i] >> 24);
    }
    return true;
}

ColourReduction TEdBmp8::Reduce(const std::vector<uint32_t>& picture, int colours) const
{
    return ReduceList(picture, width_, height_, colours);
}

ColourReduction TEdBmp8::ReduceList(const std::vector<uint32_t>& pixels, int w, int h, int colours) const
{
    ColourReduction r;
    if (Modo == mcJpeg && JpegQuantise(pixels.data(), w, h, w, colours, r))
        return r;
    return ReduceColors(pixels.data(), w, h, w, colours);
}

ColourReduction TEdBmp8::ReduceOpaque(int colours) const
{
    // Only the opaque pixels compete for the opaque entries: the translucent ones are
    // given entries of their own afterwards, so their colours must not push opaque
    // colours together.
    std::vector<uint32_t> opaque;
    std::vector<size_t> where;
    for (size_t i = 0; i < colours_.size(); ++i)
        if (alpha_[i] == 255) {
            opaque.push_back(colours_[i]);
            where.push_back(i);
        }
    ColourReduction r;
    r.indices.assign(colours_.size(), 0);
    if (opaque.empty())
        return r;
    // Laid out in rows of the picture's width, the last row padded with a colour it
    // already holds, so that a reducer with a width limit sees a picture it takes.
    const size_t rows = (opaque.size() + width_ - 1) / width_;
    opaque.resize(rows * width_, opaque.back());
    ColourReduction part = ReduceList(opaque, width_, static_cast<int>(rows), colours);
    for (size_t k = 0; k < where.size(); ++k)
        r.indices[where[k]] = part.indices[k];
    r.palette = std::move(part.palette);
    return r;
}

bool TEdBmp8::Translucent() const
{
    return std::any_of(alpha_.begin(), alpha_.end(), [](uint8_t a) { return a < 255; });
}

std::vector<uint32_t> TEdBmp8::Weighted() const
{
    std::vector<uint32_t> w(colours_.size());
    for (size_t i = 0; i < w.size(); ++i) {
        const uint32_t a = alpha_[i];
        if (a == 255) {
            w[i] = 0x00FFFFFFu;
            continue;
        }
        // round(c x (255 - a) / 255): an exact half never occurs with the odd divisor.
        uint32_t out = 0;
        for (int c = 0; c < 3; ++c) {
            const uint32_t num = ((colours_[i] >> (8 * c)) & 0xFF) * (255 - a);
            out |= ((2 * num + 255) / 510) << (8 * c);
        }
        w[i] = out;
    }
    return w;
}

void TEdBmp8::StoreRows(const std::vector<uint8_t>& indices)
{
    const size_t rs = CalculaLinha(width_);
    image_.assign(rs * height_, 0);
    for (int y = 0; y < height_; ++y)
        std::copy_n(indices.begin() + static_cast<std::ptrdiff_t>(y) * width_, width_,
                    image_.begin() + static_cast<std::ptrdiff_t>((height_ - 1 - y) * rs));
}

void TEdBmp8::PlainResult()
{
    const ColourReduction r = Reduce(colours_, 256);
    StoreRows(r.indices);
    palette_.fill(0);
    for (size_t i = 0; i < r.palette.size(); ++i)
        SetRgb(palette_.data() + i * 4, r.palette[i]);
}

int32_t TEdBmp8::ConvertePara8Bits(int32_t n)
{
    if (colours_.empty())
        return 0;
    int t = 0;
    std::vector<uint32_t> weighted;
    if (n != 0 && Translucent()) {
        weighted = Weighted();
        // The count depends on the picture alone: the automatic reserve asks twice.
        if (countMode_ != Modo || count_ < 0) {
            count_ = static_cast<int>(Reduce(weighted, 256).palette.size());
            countMode_ = Modo;
        }
        t = count_;
    }
    if (n < 0)
        return std::min(t, kMostAutomaticEntries);
    if (n == 0 || t == 0) {
        PlainResult();
        return 0;
    }
    // At least one entry stays for the opaque colours.
    t = std::min({t, n, 255});

    ColourReduction opaque = ReduceOpaque(256 - t);
    const int o = t > 20 ? static_cast<int>(opaque.palette.size()) : 256 - t;
    const ColourReduction trans = Reduce(weighted, t);

    std::vector<uint8_t> indices = std::move(opaque.indices);
    std::array<bool, 256> defined{};
    palette_.fill(0);
    for (int i = 0; i < 256; ++i) {
        if (static_cast<size_t>(i) < opaque.palette.size())
            SetRgb(palette_.data() + i * 4, opaque.palette[i]);
        palette_[i * 4 + 3] = 255;
    }
    for (int k = 0; k < t; ++k) {
        uint8_t* e = palette_.data() + (o + k) * 4;
        SetRgb(e, static_cast<size_t>(k) < trans.palette.size() ? trans.palette[k] : 0);
        e[3] = 0;
    }
    for (size_t i = 0; i < indices.size(); ++i) {
        if (alpha_[i] == 255)
            continue;
        const int k = trans.indices[i];
        indices[i] = static_cast<uint8_t>(o + k);
        if (!defined[k]) {
            defined[k] = true;
            uint8_t* e = palette_.data() + (o + k) * 4;
            SetRgb(e, colours_[i]);
            e[3] = alpha_[i];
        }
    }
    StoreRows(indices);
    return t;
}
