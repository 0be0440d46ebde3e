// The program-image reader: headers, sections, resources, and every header that does
// not hold.
#include "platform/PeImage.h"

#include "fixtures/PeWriter.h"

#include <gtest/gtest.h>

namespace {

std::vector<uint8_t> Data(size_t n, uint8_t fill) { return std::vector<uint8_t>(n, fill); }

// Two resources are found by number (5 and 300) and one by the name MODEL; the entry whose first
// field is true carries the name instead of an id.
PeSpec TwoSectionsAndResources()
{
    PeSpec spec;
    // .text has a virtual size of 0x3000 over 0x300 data bytes. .data passes 0 and is later read
    // back with size 0x10, the length of its data.
    spec.sections = {{".text", 0x3000, Data(0x300, 0xCC)}, {".data", 0, Data(0x10, 0xDD)}};
    PeSpec::Resource r1{false, 5, "", {1, 2, 3}};
    PeSpec::Resource r2{true, 0, "MODEL", {4, 5}};
    PeSpec::Resource r3{false, 300, "", {6}};
    spec.resources = {r1, r2, r3};
    return spec;
}

}  // namespace

TEST(PeImage, SectionsAndResources)
{
    const PeSpec spec = TwoSectionsAndResources();
    PeImage img;
    const Result loaded = img.Load(BuildPe(spec));
    ASSERT_TRUE(loaded) << loaded.error;
    // The third section, .rsrc, holds the resources.
    ASSERT_EQ(img.Sections().size(), 3u);
    EXPECT_EQ(img.Sections()[0].name, ".text");
    EXPECT_EQ(img.Sections()[0].virtualSize, 0x3000u);
    EXPECT_EQ(img.Sections()[0].pointerToRawData, PeRawOffset(spec, 0));
    EXPECT_EQ(img.Sections()[1].name, ".data");
    EXPECT_EQ(img.Sections()[1].virtualSize, 0x10u);
    EXPECT_EQ(img.Sections()[2].name, ".rsrc");
    EXPECT_EQ(img.Bytes()[PeRawOffset(spec, 1)], 0xDD);

    // Named entries come before numbered ones, and numbered ones are in ascending order, which is
    // how PE resource directories are laid out.
    const auto names = img.ResourceNames(PeImage::kRtRcData);
    ASSERT_EQ(names.size(), 3u);
    EXPECT_FALSE(names[0].isId);  // named entries come first
    EXPECT_EQ(names[0].name, "MODEL");
    EXPECT_TRUE(names[1].isId);
    EXPECT_EQ(names[1].id, 5);
    EXPECT_EQ(names[2].id, 300);

    auto r5 = img.FindResource(PeImage::kRtRcData, 5);
    ASSERT_TRUE(r5.has_value());
    EXPECT_EQ(std::vector<uint8_t>(r5->begin(), r5->end()), (std::vector<uint8_t>{1, 2, 3}));
    auto r300 = img.FindResource(PeImage::kRtRcData, 300);
    ASSERT_TRUE(r300.has_value());
    EXPECT_EQ((*r300)[0], 6);
    EXPECT_FALSE(img.FindResource(PeImage::kRtRcData, 6).has_value());
    // Type 3 holds nothing here, so both the id lookup and the listing come back empty.
    EXPECT_FALSE(img.FindResource(3, 5).has_value());
    EXPECT_TRUE(img.ResourceNames(3).empty());
}

TEST(PeImage, ImageWithoutResources)
{
    PeSpec spec;
    spec.sections = {{".text", 0, Data(4, 0x90)}};
    PeImage img;
    ASSERT_TRUE(img.Load(BuildPe(spec)));
    EXPECT_TRUE(img.ResourceNames(PeImage::kRtRcData).empty());
    EXPECT_FALSE(img.FindResource(PeImage::kRtRcData, 1).has_value());
}

TEST(PeImage, RefusedHeaders)
{
    const std::vector<uint8_t> good = BuildPe(TwoSectionsAndResources());
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // Copies `good` and overwrites it starting at `at`; the patch must fit inside the image.
    auto with = [&](size_t at, std::vector<uint8_t> patch) {
        std::vector<uint8_t> b = good;
        std::copy(patch.begin(), patch.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
        return b;
    };
    // The patches follow the PE layout: 0x3C holds the file offset of the PE header, here 64.
    // Offset 64 is the signature, 64+6 the section count and 64+20 the optional header size.
    // 0xFFFFFFF0 is so close to 2^32 that adding even a short header length passes it.
    const Case cases[] = {
        {"empty", {}},
        {"shorter than the DOS header", std::vector<uint8_t>(good.begin(), good.begin() + 63)},
        {"no MZ", with(0, {'Z', 'M'})},
        {"image header beyond the file", with(0x3C, {0xF0, 0xFF, 0xFF, 0x7F})},
        {"image header at the very end", with(0x3C, {0xF0, 0xFF, 0xFF, 0xFF})},
        {"no PE signature", with(64, {'P', 'X'})},
        {"section table beyond the file", with(64 + 6, {0xFF, 0x7F})},
        {"optional header beyond the file", with(64 + 20, {0xFF, 0xFF})},
        {"text file", std::vector<uint8_t>(100, 'a')},
    };
    for (const Case& c : cases) {
        PeImage img;
        const Result r = img.Load(c.bytes);
        EXPECT_FALSE(r) << c.what;
        EXPECT_FALSE(r.error.empty()) << c.what;
    }
}

TEST(PeImage, ResourceDataOutsideTheFileIsNotFound)
{
    const PeSpec spec = TwoSectionsAndResources();
    std::vector<uint8_t> bytes = BuildPe(spec);
    // The data entries follow the root, the name directory and three language
    // directories; the second one (resource 5, after the named entry) gets a huge size.
    const size_t rsrc = PeRawOffset(spec, 2);
    // Each directory table is 16 bytes and each entry 8, so the root with one type entry takes 24,
    // the name directory with three entries 40, and each language directory 24. Data entries are
    // 16 bytes, bytes 4 to 7 of one hold its size, and its low and high bytes are set here.
    const size_t entry5 = 24 + 16 + 8 * 3 + 24 * 3 + 16;
    bytes[rsrc + entry5 + 4] = 0xFF;
    bytes[rsrc + entry5 + 7] = 0x7F;
    PeImage img;
    ASSERT_TRUE(img.Load(bytes));
    EXPECT_FALSE(img.FindResource(PeImage::kRtRcData, 5).has_value());
    EXPECT_TRUE(img.FindResource(PeImage::kRtRcData, 300).has_value());

    // A name directory whose entry count runs past the section.
    std::vector<uint8_t> b2 = BuildPe(spec);
    // rsrc + 24 is the name directory, and bytes 14 and 15 of a directory table hold its count of
    // id entries, set here to 0xFFFF.
    b2[rsrc + 24 + 14] = 0xFF;
    b2[rsrc + 24 + 15] = 0xFF;
    PeImage img2;
    ASSERT_TRUE(img2.Load(b2));
    EXPECT_TRUE(img2.ResourceNames(PeImage::kRtRcData).empty());
    EXPECT_FALSE(img2.FindResource(PeImage::kRtRcData, 5).has_value());
}

TEST(PeImage, RvaToOffset)
{
    const PeSpec spec = TwoSectionsAndResources();
    PeImage img;
    ASSERT_TRUE(img.Load(BuildPe(spec)));
    const PeSection& text = img.Sections()[0];
    // An address 4 bytes into .text maps to the same distance past its raw data offset.
    EXPECT_EQ(img.RvaToOffset(text.virtualAddress + 4, 4), std::optional<size_t>(text.pointerToRawData + 4));
    // A 4-byte read that starts 2 bytes before the end of the raw data runs past the section's
    // file bytes.
    EXPECT_FALSE(img.RvaToOffset(text.virtualAddress + text.sizeOfRawData - 2, 4).has_value());
    // Address 0 falls in no section of this image.
    EXPECT_FALSE(img.RvaToOffset(0, 1).has_value());
    // Address plus length passes 2^32.
    EXPECT_FALSE(img.RvaToOffset(0xFFFFFFFF, 0xFFFFFFFF).has_value());
}
