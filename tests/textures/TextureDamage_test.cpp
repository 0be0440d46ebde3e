// One table of damaged inputs for every texture reader: each valid file truncated at
// every tenth of its length, random bytes, and huge sizes in the header. Every one of
// them must fail the load with a reason, and never crash or hang.

#include "textures/Cbitmapestendido.h"

#include "fixtures/ImageFixtures.h"
#include "textures/Bmpdxt.h"
#include "textures/Dds.h"
#include "textures/Jpeg.h"

#include <gtest/gtest.h>
#include <cstring>
#include <random>

namespace {

struct Format {
    const char* name;  // decides the reader
    std::vector<uint8_t> valid;
    // Offsets of 16- or 32-bit size fields, with their width in bytes.
    std::vector<std::pair<size_t, int>> sizeFields;
};

std::vector<Format> Formats()
{
    std::vector<Format> f;
    auto pic = fixtures::PhotoLikePicture(24, 20);
    {
        fixtures::BmpSpec s;
        s.width = 24;
        s.height = 20;
        s.bpp = 32;
        s.fs70 = true;
        s.fs70Value = 1024;
        s.rows = fixtures::RowsFromPicture(pic, 24, 20, 32);
        f.push_back({"a.bmp", fixtures::BuildBmp(s), {{18, 4}, {22, 4}}});
        fixtures::BmpSpec s8;
        s8.width = 24;
        s8.height = 20;
        s8.bpp = 8;
        s8.palette.assign(256, 0x00AABBCC);
        s8.rows.assign(24 * 20, 7);
        f.push_back({"b.bmp", fixtures::BuildBmp(s8), {{18, 4}, {22, 4}}});
    }
    {
        auto src = Surface::Create(SurfaceFormat::Argb32, 24, 20);
        std::memcpy(src->bits(), pic.data(), pic.size() * 4);
        auto blocks = Surface::Create(SurfaceFormat::Dxt5, 24, 20);
        EXPECT_TRUE(blocks->Blt(*src));
        TBmpDXT c;
        c.Width = 24;
        c.Height = 20;
        c.SetDXT5();
        c.Dados().assign(blocks->bits(), blocks->bits() + blocks->linearSize());
        f.push_back({"c.bmp", c.Arquivo(), {{18, 4}, {22, 4}, {34, 4}}});
        f.push_back({"d.dds",
                     BuildDds(SurfaceFormat::Dxt5, 24, 20,
                              std::vector<uint8_t>(blocks->bits(), blocks->bits() + blocks->linearSize())),
                     {{12, 4}, {16, 4}}});
    }
    {
        fixtures::PcxSpec s;
        s.xmax = 23;
        s.ymax = 19;
        s.bytesPerLine = 24;
        for (int y = 0; y < 20; ++y) {
            std::vector<uint8_t> line(24);
            for (int x = 0; x < 24; ++x)
                line[x] = static_cast<uint8_t>(pic[y * 24 + x]);
            s.lines.push_back(line);
        }
        f.push_back({"e.pcx", fixtures::BuildPcx(s), {{8, 2}, {10, 2}, {66, 2}}});
        fixtures::PcxSpec rgb = s;
        rgb.planes = 3;
        rgb.palette256 = false;
        for (auto& line : rgb.lines)
            line.resize(72, 0x33);
        f.push_back({"f.pcx", fixtures::BuildPcx(rgb), {{8, 2}, {10, 2}}});
    }
    {
        std::vector<uint8_t> jpeg;
        EXPECT_TRUE(EncodeJpeg(pic.data(), 24, 20, 24, 90, jpeg));
        // The frame header's height and width follow the SOF0 marker's length and precision.
        size_t sof = 0;
        for (size_t i = 0; i + 1 < jpeg.size(); ++i)
            if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
                sof = i;
                break;
            }
        f.push_back({"g.jpg", jpeg, {}});
        auto huge = jpeg;
        huge[sof + 5] = 0xFF;
        huge[sof + 6] = 0xFF;
        f.push_back({"h.jpg", huge, {}});  // 65535 rows
    }
    f.push_back({"i.r8", std::vector<uint8_t>(65536, 9), {}});
    return f;
}

}  // namespace

TEST(TextureDamage, EveryReaderFailsCleanly)
{
    std::mt19937 rng(1234);
    for (const auto& fmt : Formats()) {
        SCOPED_TRACE(fmt.name);
        CBitmapEstendido l;
        const bool validLoads = std::string(fmt.name) != "h.jpg";
        const Result valid = l.CarregaDados(fmt.name, fmt.valid, 0);
        EXPECT_EQ(valid.ok, validLoads) << valid.error;

        for (int tenth = 0; tenth < 10; ++tenth) {
            const size_t n = fmt.valid.size() * tenth / 10;
            std::vector<uint8_t> cut(fmt.valid.begin(), fmt.valid.begin() + static_cast<std::ptrdiff_t>(n));
            CBitmapEstendido t;
            const Result r = t.CarregaDados(fmt.name, cut, 0);
            EXPECT_FALSE(r) << "cut at " << n;
            EXPECT_FALSE(r.error.empty());
            EXPECT_EQ(t.Bitmap, nullptr);
        }
        for (size_t size : {size_t(1), size_t(35), size_t(128), size_t(1000), size_t(30000)}) {
            std::vector<uint8_t> junk(size);
            for (uint8_t& b : junk)
                b = static_cast<uint8_t>(rng());
            CBitmapEstendido t;
            EXPECT_FALSE(t.CarregaDados(fmt.name, junk, 0)) << "random " << size;
            // Random bytes behind a valid start.
            auto mixed = fmt.valid;
            for (size_t i = mixed.size() / 2; i < mixed.size(); ++i)
                mixed[i] = static_cast<uint8_t>(rng());
            CBitmapEstendido m;
            (void)m.CarregaDados(fmt.name, mixed, 0);  // may load or fail; must not crash
        }
        for (auto [off, width] : fmt.sizeFields) {
            // (A PCX end coordinate of 0 or a BMP height of -1 still make a valid picture.)
            for (uint32_t v : {16385u, 65535u, 0x7FFFFFFFu, width == 4 ? 0u : 0xFFFFu}) {
                auto big = fmt.valid;
                for (int i = 0; i < width; ++i)
                    big[off + i] = static_cast<uint8_t>(v >> (8 * i));
                CBitmapEstendido t;
                EXPECT_FALSE(t.CarregaDados(fmt.name, big, 0)) << "field " << off << " = " << v;
            }
        }
    }
}
