#include "textures/BmpRle.h"

#include <string>

namespace bmp {

Result DecodeRle(std::span<const uint8_t> data, int bpp, int width, int height, uint8_t* rows, size_t rowSize)
{
    const bool four = bpp == 4;
    const size_t n = data.size();
    size_t p = 0;
    int64_t x = 0, y = 0;
    auto put = [&](uint8_t v) {
        uint8_t* row = rows + static_cast<size_t>(y) * rowSize;
        if (four) {
            uint8_t& b = row[x >> 1];
            b = (x & 1) ? static_cast<uint8_t>((b & 0xF0) | (v & 0x0F)) : static_cast<uint8_t>((b & 0x0F) | (v << 4));
        } else {
            row[x] = v;
        }
        ++x;
    };
    auto runFits = [&](int64_t count) -> Result {
        if (y >= height)
            return Result::Failure("An RLE run of the bitmap lies past its last row");
        if (x + count > width)
            return Result::Failure("An RLE run of the bitmap goes past the end of row " + std::to_string(y));
        return Result::Success();
    };
    const auto truncated = [] { return Result::Failure("The RLE data of the bitmap ends before the picture does"); };

    while (true) {
        if (p + 2 > n) {
            // Some writers leave out the final end of bitmap once every row is written.
            if (y >= height || (y == height - 1 && x == width))
                return Result::Success();
            return truncated();
        }
        const uint8_t count = data[p], value = data[p + 1];
        p += 2;
        if (count > 0) {
            if (Result r = runFits(count); !r)
                return r;
            for (int i = 0; i < count; ++i)
                put(four ? ((i & 1) ? (value & 0x0F) : (value >> 4)) : value);
            continue;
        }
        switch (value) {
        case 0:  // end of line
            x = 0;
            ++y;
            break;
        case 1:  // end of bitmap
            return Result::Success();
        case 2: {  // delta: columns right, rows up
            if (p + 2 > n)
                return truncated();
            x += data[p];
            y += data[p + 1];
            p += 2;
            if (x > width || y > height || (y == height && x > 0))
                return Result::Failure("An RLE delta of the bitmap moves past the picture");
            break;
        }
        default: {  // a literal run of `value` indices
            const size_t bytes = four ? (value + 1u) / 2u : value;
            if (p + bytes > n)
                return truncated();
            if (Result r = runFits(value); !r)
                return r;
            for (int i = 0; i < value; ++i) {
                const uint8_t b = data[p + (four ? i / 2 : i)];
                put(four ? ((i & 1) ? (b & 0x0F) : (b >> 4)) : b);
            }
            p += bytes + (bytes & 1);
            break;
        }
        }
    }
}

}  // namespace bmp
