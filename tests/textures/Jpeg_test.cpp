#include "textures/Jpeg.h"

#include "fixtures/HostileJpeg.h"
#include "fixtures/ImageFixtures.h"
#include "fixtures/ImageOracle.h"
#include "support/TempDir.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <jpeglib.h>

namespace {



void ExpectFlat(const Surface& s, uint32_t pixel)
{
    const uint32_t* p = s.pixels32();
    const size_t n = static_cast<size_t>(s.width()) * s.height();
    size_t wrong = 0;
    for (size_t i = 0; i < n; ++i)
        wrong += p[i] != pixel;
    EXPECT_EQ(wrong, 0u) << "of " << n << " pixels differ from " << std::hex << pixel;
}

}  // namespace

// Every kind of real file decodes to exactly the pixels of an independent decoder,
// alpha 255 included. The large flat ones at the lowest quality hold the fewest
// bytes per pixel a real encoder writes, beyond the pixels every file may declare.
TEST(JpegReader, RealFilesMatchTheOracle)
{
    const fixtures::JpegKind kinds[] = {
        {"baseline 4:2:0", 33, 17},
        {.name = "baseline 4:4:4, 17 x 9", .width = 17, .height = 9, .hSample = 1, .vSample = 1},
        {.name = "baseline 4:2:2, 31 x 15", .width = 31, .height = 15, .hSample = 2, .vSample = 1},
        {.name = "progressive 4:2:0", .width = 64, .height = 48, .progressive = true},
        {.name = "progressive 4:4:4, 17 x 9", .width = 17, .height = 9, .hSample = 1, .vSample = 1,
         .progressive = true},
        {.name = "grey baseline, 17 x 9", .width = 17, .height = 9, .components = 1},
        {.name = "grey progressive", .width = 40, .height = 23, .components = 1, .progressive = true},
        {.name = "restart markers", .width = 50, .height = 37, .restartRows = 1},
        {.name = "restart markers, progressive", .width = 50, .height = 37, .progressive = true, .restartRows = 1},
        {.name = "optimised tables, Exif and comment", .width = 20, .height = 20, .optimise = true,
         .appMarkers = true},
        {.name = "arithmetic coding", .width = 24, .height = 16, .arithmetic = true},
        {.name = "flat grey 4096 x 2048, progressive, quality 5", .width = 4096, .height = 2048, .components = 1,
         .progressive = true, .flat = true, .quality = 5},
        {.name = "flat 4:2:0 4096 x 2048, optimised baseline, quality 5", .width = 4096, .height = 2048,
         .optimise = true, .flat = true, .quality = 5},
        {.name = "flat arithmetic 2048 x 2048", .width = 2048, .height = 2048, .arithmetic = true, .flat = true,
         .quality = 5},
    };
    TempDir dir;
    std::vector<std::vector<uint8_t>> files;
    std::vector<std::filesystem::path> paths;
    for (const fixtures::JpegKind& k : kinds) {
        files.push_back(fixtures::EncodeJpegKind(k));
        paths.push_back(dir / ("k" + std::to_string(paths.size()) + ".jpg"));
        ASSERT_TRUE(fixtures::WriteFile(paths.back(), files.back()));
    }
    std::vector<fixtures::OracleImage> decoded;
    std::vector<std::string> whyNot;
    std::string error;
    ASSERT_TRUE(fixtures::OracleDecodeAll(fixtures::Oracle::Pillow, paths, decoded, whyNot, &error)) << error;
    for (size_t i = 0; i < files.size(); ++i) {
        const fixtures::JpegKind& k = kinds[i];
        const auto& file = files[i];
        SCOPED_TRACE(k.name);
        std::unique_ptr<Surface> s;
        const Result r = LoadJpeg(file, s);
        ASSERT_TRUE(r) << r.error << " (" << file.size() << " bytes)";
        ASSERT_EQ(s->width(), k.width);
        ASSERT_EQ(s->height(), k.height);
        const fixtures::OracleImage& img = decoded[i];
        ASSERT_GT(img.width, 0) << whyNot[i];
        size_t differ = 0;
        for (int y = 0; y < k.height; ++y)
            for (int x = 0; x < k.width; ++x)
                differ += s->pixels32()[static_cast<size_t>(y) * k.width + x] != img.Pixel(x, y);
        EXPECT_EQ(differ, 0u) << "pixels differ from " << fixtures::OracleName(fixtures::Oracle::Pillow);
    }
}

TEST(JpegReader, CmykFilesAreRefused)
{
    for (bool ycck : {false, true}) {
        SCOPED_TRACE(ycck ? "YCCK" : "CMYK");
        std::unique_ptr<Surface> s;
        const Result r = LoadJpeg(fixtures::EncodeJpegKind({.name = "cmyk", .width = 16, .height = 16, .components = 4,
                                          .hSample = 1, .vSample = 1, .ycck = ycck}),
                                  s);
        EXPECT_FALSE(r);
        EXPECT_EQ(r.error, "CMYK JPEG pictures are not supported");
        EXPECT_EQ(s, nullptr);
    }
}

// Small files that declare huge pictures, endless scans and damaged data are refused
// with their reason, before the picture is made.
TEST(JpegReader, HostileFilesAreRefusedWithTheirReason)
{
    const auto baselineCut = fixtures::JpegBaselineCutAfterScanHeader();
    const auto progressiveCut = fixtures::JpegProgressiveCutAfterScanHeader();
    EXPECT_LT(baselineCut.size(), 1024u);
    EXPECT_LT(progressiveCut.size(), 300u);
    auto thinCut = fixtures::JpegProgressiveManyScans(4096, 2048, 1);
    thinCut.resize(thinCut.size() - 100);  // still long enough for its size
    auto photoCut = fixtures::EncodeJpegKind({.name = "photo", .width = 300, .height = 200});
    photoCut.resize(photoCut.size() / 2);
    auto photoBadCode = fixtures::EncodeJpegKind({.name = "photo", .width = 300, .height = 200});
    for (size_t i = photoBadCode.size() / 2; i < photoBadCode.size() / 2 + 64; ++i)
        photoBadCode[i] = 0xFE;  // runs of 1 bits, longer than any Huffman code
    const struct {
        const char* name;
        std::vector<uint8_t> file;
        std::string error;
    } cases[] = {
        {"baseline 16384 x 16384 cut after its scan header", baselineCut,
         "Damaged JPEG picture: " + std::to_string(baselineCut.size()) + " bytes cannot hold 16384 x 16384 pixels"},
        {"progressive 16384 x 16384 cut after its scan header", progressiveCut,
         "Damaged JPEG picture: " + std::to_string(progressiveCut.size()) +
             " bytes cannot hold 16384 x 16384 pixels"},
        {"progressive with 5000 scans", fixtures::JpegProgressiveManyScans(2048, 2048, 5000),
         "Damaged JPEG picture: more than 100 scans"},
        {"progressive cut in its DC scan", thinCut, "Damaged JPEG picture"},
        {"baseline photo cut in half", photoCut, "Damaged JPEG picture"},
        {"baseline photo with a bad Huffman code", photoBadCode, "Damaged JPEG picture"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<Surface> s;
        const Result r = LoadJpeg(c.file, s);
        EXPECT_FALSE(r);
        EXPECT_EQ(r.error, c.error);
        EXPECT_EQ(s, nullptr);
    }
}

// The limits refuse nothing a real file can be: kJpegMaxScans scans still load, and so
// does a file with a single bit for each 8x8 block (the least any Huffman-coded picture
// holds) at a size above the pixels every file may declare.
TEST(JpegReader, FilesAtTheLimitsLoad)
{
    static_assert(kJpegMaxScans == 100);
    const struct {
        const char* name;
        int width, height, scans;
        bool loads;
    } cases[] = {
        {"the most scans", 64, 40, kJpegMaxScans, true},
        {"one scan too many", 64, 40, kJpegMaxScans + 1, false},
        {"a bit per block, 4096 x 2048", 4096, 2048, 1, true},
        {"a bit per block, 17 x 9", 17, 9, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<Surface> s;
        const Result r = LoadJpeg(fixtures::JpegProgressiveManyScans(c.width, c.height, c.scans), s);
        ASSERT_EQ(static_cast<bool>(r), c.loads) << r.error;
        if (c.loads) {
            ASSERT_EQ(s->width(), c.width);
            ASSERT_EQ(s->height(), c.height);
            ExpectFlat(*s, 0xFF808080);  // DC 0 is mid-grey
        }
    }
}

TEST(JpegReader, SizeBudget)
{
    const struct {
        uint64_t bytes;
        uint32_t width, height;
        bool plausible;
    } cases[] = {
        {1, 2048, 2048, true},              // every file may declare this much
        {1, 2049, 2048, false},
        {16384, 4096, 2048, true},          // 512 pixels a byte
        {16383, 4096, 2048, false},
        {524288, 16384, 16384, true},
        {623, 16384, 16384, false},
        {uint64_t(1) << 40, 16385, 1, false},  // the largest surface stays the cap
        {uint64_t(1) << 40, 1, 16385, false},
        {1000, 0, 10, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(JpegSizePlausible(c.bytes, c.width, c.height), c.plausible)
            << c.bytes << " bytes, " << c.width << " x " << c.height;
}

TEST(JpegReader, DeadlineStopsTheDecode)
{
    const auto file = fixtures::EncodeJpegKind({.name = "progressive", .width = 64, .height = 64, .progressive = true});
    std::unique_ptr<Surface> s;
    JpegDecodeLimits past;
    past.deadline = std::chrono::steady_clock::now() - std::chrono::seconds(1);
    const Result stopped = LoadJpeg(file, s, past);
    EXPECT_FALSE(stopped);
    EXPECT_EQ(stopped.error, "JPEG decoding stopped at its time limit");
    EXPECT_EQ(s, nullptr);
    JpegDecodeLimits later;
    later.deadline = std::chrono::steady_clock::now() + std::chrono::hours(1);
    EXPECT_TRUE(LoadJpeg(file, s, later));
}

// The 256-colour reduction through libjpeg's quantiser: at most N colours, every
// palette entry used, and each pixel near its original colour.
TEST(JpegQuantiser, ReducesToAtMostNColoursNearTheOriginal)
{
    const int w = 61, h = 37;
    const auto pic = fixtures::PhotoLikePicture(w, h);
    const struct {
        int n;
        double meanError;  // per channel, about 1.5 times what the quantiser reaches
    } cases[] = {{256, 10}, {40, 18}, {8, 32}};
    for (const auto [n, meanError] : cases) {
        SCOPED_TRACE(n);
        ColourReduction r;
        const Result done = JpegQuantise(pic.data(), w, h, w, n, r);
        ASSERT_TRUE(done) << done.error;
        ASSERT_EQ(r.indices.size(), static_cast<size_t>(w) * h);
        ASSERT_LE(r.palette.size(), static_cast<size_t>(n));
        std::vector<bool> used(r.palette.size());
        double error = 0;
        for (size_t i = 0; i < r.indices.size(); ++i) {
            ASSERT_LT(r.indices[i], r.palette.size());
            used[r.indices[i]] = true;
            for (int shift : {0, 8, 16})
                error += std::abs(int((r.palette[r.indices[i]] >> shift) & 0xFF) - int((pic[i] >> shift) & 0xFF));
        }
        EXPECT_EQ(std::count(used.begin(), used.end(), false), 0);
        EXPECT_LT(error / (3.0 * w * h), meanError);
    }
}
