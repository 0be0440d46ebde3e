/*
 * Checks that ByteWriter packs values little-endian into one buffer and that ByteReader reads them
 * back in the same order, flagging failure once a read runs past the end.
 */
#include "platform/ByteIO.h"

#include <gtest/gtest.h>

TEST(ByteIO, LittleEndianRoundTripAndBounds)
{
    ByteWriter w;
    w.u8(0xAB);
    w.u16(0x1234);
    w.i32(-2);
    w.f32(1.5f);
    w.fixedText("abc", 5);
    // -2 as i32 is FE FF FF FF, 1.5f is 0x3FC00000 stored low byte first, and "abc" is padded with
    // zeros to five bytes.
    const std::vector<uint8_t> expect = {0xAB, 0x34, 0x12, 0xFE, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0xC0, 0x3F,
                                         'a',  'b',  'c',  0,    0};
    EXPECT_EQ(w.buffer(), expect);

    ByteReader r(w.buffer());
    EXPECT_EQ(r.u8(), 0xAB);
    EXPECT_EQ(r.u16(), 0x1234);
    EXPECT_EQ(r.i32(), -2);
    EXPECT_EQ(r.f32(), 1.5f);
    EXPECT_EQ(r.fixedText(5), "abc");
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.u32(), 0u);  // past the end: zero and failure
    EXPECT_TRUE(r.failed());
}

TEST(ByteIO, UnterminatedFixedTextStopsAtField)
{
    std::vector<uint8_t> b(8, 'x');
    ByteReader r(b);
    EXPECT_EQ(r.fixedText(4), "xxxx");
    EXPECT_EQ(r.pos(), 4u);
    // The buffer holds only eight bytes, so seeking to 9 is refused.
    EXPECT_FALSE(r.seek(9));
}
