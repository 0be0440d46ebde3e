// The MDLX chunk reader: headers, every chunk kind, the documented reading quirks and
// the checks on sizes.
#include "model3d/Umdlx.h"

#include "fixtures/MdlxWriter.h"
#include "fixtures/RiffWriter.h"
#include "platform/Numbers.h"

#include <gtest/gtest.h>

namespace {

// A RIFF/MDLX file around the chunks that `body` writes.
template <typename Body>
std::vector<uint8_t> Mdlx(Body body)
{
    // Opens a RIFF form of type MDLX, lets body add chunks inside it, and returns the bytes.
    RiffWriter w;
    w.BeginForm("MDLX");
    body(w);
    return w.Take();
}

std::vector<uint8_t> Repeat(uint8_t b, size_t n) { return std::vector<uint8_t>(n, b); }

}  // namespace

TEST(MdlxReader, HeaderCases)
{
    // `what` names the case in failure messages, and `riff` is the expected hasRiff.
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool ok;
        const char* error;
        bool riff;
    };
    RiffWriter notMdlx;
    // Form type MDL8 with a full data section. The reader returns true, yet MDLD is not read.
    notMdlx.BeginForm("MDL8").Begin("MDLD").Begin("TEXT").Text("a.bmp", 64).End().End();
    RiffWriter zero;
    zero.RawHeader("RIFF", 0).Bytes({'M', 'D', 'L', 'X'});
    RiffWriter negative;
    negative.RawHeader("RIFF", -5).Bytes({'M', 'D', 'L', 'X'});
    RiffWriter other;
    other.RawHeader("LIST", 4).Bytes({'M', 'D', 'L', 'X'});
    RiffWriter insideHeader;  // the chunk's data would end before the form type does
    // The header takes 12 bytes (tag, size, form type). Data of size 1 starting at 8 would end at
    // 9, inside it.
    insideHeader.RawHeader("RIFF", 1).Bytes({'M', 'D', 'L', 'X', 0});
    // Fewer than eight bytes fails. A header that is not RIFF gives true with no error and hasRiff
    // false. A RIFF of size 0 or below fails.
    const Case cases[] = {
        {"empty", {}, false, "Sem dados no arquivo", false},
        {"seven bytes", {'R', 'I', 'F', 'F', 1, 0, 0}, false, "Sem dados no arquivo", false},
        {"not RIFF", other.Take(), true, "", false},
        {"size 0", zero.Take(), false, "Este arquivo n\xC3\xA3o \xC3\xA9 um MDLX.", false},
        {"size negative", negative.Take(), false, "Este arquivo n\xC3\xA3o \xC3\xA9 um MDLX.", false},
        {"form not MDLX", notMdlx.Take(), true, "", true},
        {"size inside the header", insideHeader.Take(), false,
         "chunk \"RIFF\" at offset 0: its size 1 ends inside its own header, which takes 12 bytes", true},
    };
    // A fresh reader per case; none of the cases reaches a data section.
    for (const Case& c : cases) {
        TMdlX m;
        EXPECT_EQ(m.CarregaDaMemoria(c.bytes), c.ok) << c.what;
        EXPECT_EQ(m.error, c.error) << c.what;
        EXPECT_EQ(m.hasRiff, c.riff) << c.what;
        EXPECT_FALSE(m.hasMdld) << c.what;
        EXPECT_EQ(m.mdld.text.Count(), 0) << c.what;
    }
}

// Data whose limit lies before the reading position holds nothing: every read is
// refused, none reaches past the buffer.
TEST(MdlxReader, ALimitBeforeThePositionLeavesNothing)
{
    const std::vector<uint8_t> bytes = Repeat(0x41, 16);
    MdlxStream s(bytes.data(), bytes.size());
    s.Seek(12);
    // A chunk whose limit, 9, lies before the position, 12.
    MdlxStream::Chunk chunk(s, "chunk", 9);
    EXPECT_EQ(s.Remaining(), 0u);
    EXPECT_FALSE(s.CanRead(1));
    // Refused by throwing, and the position stays where it was.
    EXPECT_THROW(s.Tag(), ERangeError);
    EXPECT_EQ(s.Pos(), 12u);
}

TEST(MdlxReader, TopLevelChunks)
{
    // One of each top-level chunk the reader knows, each with a small payload.
    const auto bytes = Mdlx([](RiffWriter& w) {
        w.Begin("MDLH").I32(7).F32(2.5f).End();
        w.Begin("MDLG").Bytes(Repeat(0xAB, 16)).End();
        w.Begin("MDLN").Text("plane", 8).End();
        w.Begin("CRAS").Bytes({1, 2, 3, 4}).End();
        w.Begin("BBOX").F32(-1).F32(-2).F32(-3).F32(1).F32(2).F32(3).End();
        w.Begin("RADI").Bytes({9, 8, 7, 6}).End();
        // The tag is written in lower case. The test expects the chunk to be found and its tag
        // read as "MDLD".
        w.Begin("mdld").Begin("TEXT").Text("a.bmp", 64).End().End();  // lower case
        w.Begin("EXTE").Begin("TEXT").Text("e.bmp", 64).End().End();
        w.Begin("INTE").Begin("TEXT").Text("i.bmp", 64).End().End();
        // Four bytes of data that PARA's reader does not interpret.
        w.Begin("PARA").U32(0).End();
    });
    TMdlX m;
    ASSERT_TRUE(m.CarregaDaMemoria(bytes));
    EXPECT_TRUE(m.hasMdlh && m.hasMdlg && m.hasMdln && m.hasCras && m.hasBbox && m.hasRadi);
    EXPECT_TRUE(m.hasPara);  // PARA reads nothing; reading goes on after its data
    EXPECT_EQ(m.mdlh.value, 7);
    EXPECT_EQ(m.mdlh.number, 2.5f);
    EXPECT_EQ(m.mdlg.data[15], 0xAB);
    EXPECT_EQ(m.mdln.name, "plane");
    EXPECT_EQ(m.cras.raw, (std::vector<uint8_t>{1, 2, 3, 4}));
    EXPECT_EQ(m.bbox.minZ, -3);
    EXPECT_EQ(m.bbox.maxY, 2);
    EXPECT_EQ(m.radi.data[0], 9);
    EXPECT_TRUE(m.hasMdld && m.hasExte && m.hasInte);
    EXPECT_EQ(m.mdld.tag, "MDLD");
    EXPECT_EQ(m.mdld.text.GetTextura(0), "a.bmp");
    EXPECT_EQ(m.exte.text.GetTextura(0), "e.bmp");
    EXPECT_EQ(m.inte.text.GetTextura(0), "i.bmp");
}

TEST(MdlxReader, ParaWithZeroSizeIsRecorded)
{
    // With no data behind it, PARA's header is all there is; a size of 0 is not parsed.
    const auto bytes = Mdlx([](RiffWriter& w) {
        // Size 0: eight bytes of header and nothing else.
        w.RawHeader("PARA", 0);
        w.Begin("MDLN").Text("x", 4).End();
    });
    TMdlX m;
    ASSERT_TRUE(m.CarregaDaMemoria(bytes));
    EXPECT_FALSE(m.hasPara);
    EXPECT_TRUE(m.hasMdln);
}

TEST(MdlxReader, MdlgOfTwentyBytesIsNotRead)
{
    // Twenty bytes instead of the sixteen read in TopLevelChunks. The chunk is marked present, but
    // its data stays zero.
    const auto bytes = Mdlx([](RiffWriter& w) { w.Begin("MDLG").Bytes(Repeat(0xAB, 20)).End(); });
    TMdlX m;
    m.CarregaDaMemoria(bytes);
    EXPECT_TRUE(m.hasMdlg);
    EXPECT_EQ(m.mdlg.data[0], 0);
}

TEST(MdlxReader, TextLeftoverIsSteppedOver)
{
    // 100 bytes: one name; the remaining 36 bytes belong to the chunk, and reading
    // goes on after them, whatever they hold (here what looks like an INDE chunk).
    const auto bytes = Mdlx([](RiffWriter& w) {
        w.Begin("MDLD");
        // TEXT's data is a 64-byte name, then 8 + 6 bytes shaped like an INDE chunk, then 22
        // zeros: 100 bytes in all.
        w.Begin("TEXT").Text("one.bmp", 64).RawHeader("INDE", 6).U16(1).U16(2).U16(3).Zeros(36 - 14).End();
        w.Begin("VISL").Bytes({1}).End();
        w.End();
    });
    TMdlX m;
    ASSERT_TRUE(m.CarregaDaMemoria(bytes));
    EXPECT_EQ(m.mdld.text.Count(), 1);
    EXPECT_EQ(m.mdld.text.GetTextura(0), "one.bmp");
    // The INDE inside TEXT's leftover is not read as a chunk.
    EXPECT_FALSE(m.mdld.hasInde);
    EXPECT_TRUE(m.mdld.hasVisl);
    EXPECT_EQ(m.mdld.visl.raw, std::vector<uint8_t>{1});
}

TEST(MdlxReader, DataChunks)
{
    const auto bytes = Mdlx([](RiffWriter& w) {
        w.Begin("MDLD");
        w.Begin("TEXT").Text("a.bmp", 64).Text("b.bmp", 64).End();
        w.Begin("MATE");
        // A 120-byte MATE chunk. It holds: a flags byte and 7 zeros; diffuse texture 1 and 4
        // zeros; first, second, night and environment textures 2 to 5, then 4 zeros. Nine floats
        // follow for diffuse, specular and power, then 28 zeros, then source blend, destination
        // blend and alpha function, then the alpha reference and one more float.
        w.U8(0xA2).Zeros(7).I32(1).Zeros(4).I32(2).I32(3).I32(4).I32(5).Zeros(4);
        w.F32(0.5f).F32(0.25f).F32(1).F32(1).F32(0.1f).F32(0.2f).F32(0.3f).F32(0.4f).F32(12);
        w.Zeros(28).I32(5).I32(6).I32(7).F32(0.75f).F32(0.125f);
        w.End();
        // Six indices at three per record make two records; record 1's c is 3.
        w.Begin("INDE").U16(0).U16(1).U16(2).U16(2).U16(1).U16(3).End();
        w.Begin("VERB");
        // Eight floats, or 32 bytes: position, normal, then u and v. The 64 zero bytes of the
        // second VERT therefore make two 32-byte vertices.
        w.Begin("VERT").F32(1).F32(2).F32(3).F32(0).F32(1).F32(0).F32(0.5f).F32(0.25f).End();
        // BMAP and SKIN sit in VERB but count as neither a VERT nor a TANS section.
        w.Begin("BMAP").Bytes(Repeat(0xFF, 12)).End();
        // A header value of 77, then 24 bytes that the test expects to read as one record.
        w.Begin("TANS").U32(77).Bytes(Repeat(0, 24)).End();
        w.Begin("SKIN").Bytes(Repeat(0xFF, 5)).End();
        w.Begin("VERT").Zeros(64).End();
        w.End();
        w.Begin("TRAN");
        for (int i = 0; i < 16; ++i)
            w.F32(static_cast<float>(i));
        w.End();
        // Two records of two 32-bit values; record 1's matrix is 4.
        w.Begin("AMAP").U32(0).U32(3).U32(0).U32(4).End();
        w.Begin("SCEN").I16(1).I16(-1).U32(8).I16(-1).I16(-1).U32(0).End();
        // Three 16-bit values make three entries.
        w.Begin("SGAL").U16(5).U16(6).U16(7).End();
        w.Begin("LODT");
        // LODE level 10, then a PART of 36 bytes holding nine 32-bit values. Values 1 to 7 come
        // out as node, material, vertex section, first vertex, vertex count, first index and index
        // count.
        w.Begin("LODE").U32(10).RawHeader("PART", 36).I32(0).I32(1).I32(2).I32(3).I32(4).I32(5).I32(6).I32(7).I32(0);
        w.End();
        // A level with no parts.
        w.Begin("LODE").U32(20).End();
        w.End();
        w.Begin("VISL").Bytes({1}).End();
        w.Begin("IKJC").Bytes({2, 3}).End();
        w.End();
    });
    TMdlX m;
    ASSERT_TRUE(m.CarregaDaMemoria(bytes));
    const TMdlSecaoDados& d = m.mdld;
    EXPECT_EQ(d.text.Count(), 2);
    EXPECT_EQ(d.text.GetTextura(1), "b.bmp");
    // An index past the count gives an empty name rather than failing.
    EXPECT_EQ(d.text.GetTextura(2), "");

    ASSERT_EQ(d.mate.Count(), 1);
    const TMaterial mat = d.mate.GetMaterial(0);
    EXPECT_EQ(mat.flags, 0xA2);
    EXPECT_EQ(mat.diffuseTexture, 1);
    EXPECT_EQ(mat.firstTexture, 2);
    EXPECT_EQ(mat.secondTexture, 3);
    EXPECT_EQ(mat.nightTexture, 4);
    EXPECT_EQ(mat.environmentTexture, 5);
    EXPECT_EQ(mat.diffuse[0], 0.5f);
    EXPECT_EQ(mat.diffuse[1], 0.25f);
    EXPECT_EQ(mat.specular[3], 0.4f);
    EXPECT_EQ(mat.power, 12);
    EXPECT_EQ(mat.sourceBlend, 5);
    EXPECT_EQ(mat.destinationBlend, 6);
    EXPECT_EQ(mat.alphaFunction, 7);
    EXPECT_EQ(mat.alphaReference, 0.75f);
    EXPECT_EQ(mat.further, 0.125f);
    // Material 1 does not exist and reads as all zero.
    EXPECT_EQ(d.mate.GetMaterial(1).flags, 0);

    EXPECT_EQ(d.inde.Count(), 2);
    EXPECT_EQ(d.inde.GetIndice(1).c, 3);

    ASSERT_EQ(d.verb.VertCount(), 2);
    EXPECT_EQ(d.verb.TansCount(), 1);
    EXPECT_EQ(d.verb.GetSecaoTans(0)->header, 77u);
    EXPECT_EQ(d.verb.GetSecaoTans(0)->Count(), 1);
    const TMdlSecaoVert* v0 = d.verb.GetSecaoVert(0);
    EXPECT_EQ(v0->Count(), 1);
    EXPECT_EQ(v0->GetVertice(0).z, 3);
    EXPECT_EQ(v0->GetVertice(0).v, 0.25f);
    EXPECT_EQ(v0->GetVertice(1).x, 0);  // index equal to the count: a zero record
    EXPECT_EQ(d.verb.GetSecaoVert(1)->Count(), 2);
    // An out-of-range section index, -1 included, gives nullptr.
    EXPECT_EQ(d.verb.GetSecaoVert(2), nullptr);

    ASSERT_EQ(d.tran.Count(), 1);
    EXPECT_EQ(d.tran.Get(0).m[3][1], 13);
    EXPECT_EQ(d.amap.Get(1).matrix, 4u);
    EXPECT_EQ(d.scen.Get(0).child, 1);
    EXPECT_EQ(d.scen.Get(0).amapOffset, 8u);
    EXPECT_EQ(d.sgal.Count(), 3);

    ASSERT_EQ(d.lodt.Count(), 2);
    const TMdlSecaoLode* l0 = d.lodt.GetSecaoLode(0);
    EXPECT_EQ(l0->level, 10u);
    ASSERT_EQ(l0->Count(), 1);
    const TParte p = l0->GetParte(0);
    EXPECT_EQ(p.node, 1);
    EXPECT_EQ(p.material, 2);
    EXPECT_EQ(p.vertexSection, 3);
    EXPECT_EQ(p.firstVertex, 4);
    EXPECT_EQ(p.vertexCount, 5);
    EXPECT_EQ(p.firstIndex, 6);
    EXPECT_EQ(p.indexCount, 7);
    EXPECT_EQ(d.lodt.GetSecaoLode(1)->Count(), 0);
    EXPECT_EQ(d.lodt.GetSecaoLode(2), nullptr);
    EXPECT_EQ(d.lodt.GetSecaoLode(-1), nullptr);

    EXPECT_TRUE(d.hasVisl);
    EXPECT_EQ(d.ikjc.raw, (std::vector<uint8_t>{2, 3}));
}

TEST(MdlxReader, Animations)
{
    const auto bytes = Mdlx([](RiffWriter& w) {
        w.Begin("MDLD");
        w.Begin("ANIB");
        // ANIB's data opens with a RIFF header of size 0, which sets hasRiff; the animation chunks
        // follow it.
        w.RawHeader("RIFF", 0);
        w.Begin("XANH").U32(3).End();
        w.Begin("XANL");
        // XANI holds 16 bytes, a 32-bit value, then names of 16 and 9 bytes. Its XANS stays open
        // until after the keys.
        w.Begin("XANI").Bytes(Repeat(0x11, 16)).U32(9).Text("name-one", 16).Text("two", 9);
        w.Begin("XANS").U32(1).U32(2).U32(3);
        // Each key is a count byte, a 32-bit value and that many floats. GetValores counts from 1,
        // so key 0's GetValores(4) is its fourth float, 4, and an index past the count reads 0.
        w.Begin("XANK").U8(4).U32(5).F32(1).F32(2).F32(3).F32(4).End();
        w.Begin("XANK").U8(3).U32(6).F32(7).F32(8).F32(9).End();
        // A key with no floats.
        w.Begin("XANK").U8(0).U32(7).End();
        w.End();
        w.Begin("XAPS").Bytes({5, 5}).End();
        w.End();
        w.End();
        w.Zeros(6);  // left over
        w.End();
        w.Begin("TEXT").Text("after.bmp", 64).End();
        w.End();
    });
    TMdlX m;
    ASSERT_TRUE(m.CarregaDaMemoria(bytes));
    const TMdlSecaoAnib& a = m.mdld.anib;
    EXPECT_TRUE(m.mdld.hasAnib);
    EXPECT_TRUE(a.hasRiff && a.hasXanh && a.hasXanl);
    EXPECT_EQ(a.xanh.value, 3u);
    const TMdlSecaoXAni* ani = a.xanl.GetSecaoXAni(0);
    ASSERT_NE(ani, nullptr);
    EXPECT_EQ(ani->value, 9u);
    EXPECT_EQ(ani->name1, "name-one");
    EXPECT_EQ(ani->name2, "two");
    EXPECT_TRUE(ani->hasXaps);
    EXPECT_EQ(ani->xaps.raw.size(), 2u);
    const TMdlSecaoXAns* s = ani->GetSecaoXAns(0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->values[2], 3u);
    ASSERT_EQ(s->keys.size(), 3u);
    EXPECT_EQ(s->GetSecaoXAnk(0)->GetValores(4), 4);
    EXPECT_EQ(s->GetSecaoXAnk(1)->GetValores(3), 9);
    EXPECT_EQ(s->GetSecaoXAnk(1)->GetValores(4), 0);
    EXPECT_EQ(s->GetSecaoXAnk(2)->value, 7u);
    EXPECT_EQ(s->GetSecaoXAnk(0)->GetValores(5), 0);
    // Only three keys exist.
    EXPECT_EQ(s->GetSecaoXAnk(3), nullptr);
    // The leftover bytes were skipped, so the chunk after ANIB is read.
    EXPECT_EQ(m.mdld.text.GetTextura(0), "after.bmp");
}

TEST(MdlxReader, AnimationsWithoutRiffHeaderAreSkipped)
{
    const auto bytes = Mdlx([](RiffWriter& w) {
        w.Begin("MDLD");
        // A LIST header where ANIB expects RIFF, so the whole ANIB is passed over.
        w.Begin("ANIB").RawHeader("LIST", 0).Begin("XANH").U32(3).End().End();
        w.Begin("TEXT").Text("after.bmp", 64).End();
        w.End();
    });
    TMdlX m;
    ASSERT_TRUE(m.CarregaDaMemoria(bytes));
    EXPECT_FALSE(m.mdld.anib.hasRiff);
    EXPECT_FALSE(m.mdld.anib.hasXanh);
    EXPECT_EQ(m.mdld.text.GetTextura(0), "after.bmp");
}

TEST(MdlxReader, SizesThatCannotBeTrustedEndTheirLevel)
{
    // A chunk whose size is below zero or runs past its parent ends its level with a
    // reason; what was read before it stays, and the levels around it go on after
    // their own chunk. A chunk too short for its reader is not kept, and its level
    // goes on.
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* error;
        bool textKept;        // the TEXT chunk read before
        bool afterRead;       // the MDLN chunk after the data section
    };
    // Builds an MDLD holding a TEXT chunk and whatever `inside` writes, then lets `after` write at
    // top level. MDLD starts at 12 and its data at 20, and TEXT (8 + 64 bytes) ends at 92, so each
    // first problem chunk sits at 92.
    const auto withData = [](void (*inside)(RiffWriter&), void (*after)(RiffWriter&)) {
        return Mdlx([&](RiffWriter& w) {
            w.Begin("MDLD");
            w.Begin("TEXT").Text("a.bmp", 64).End();
            inside(w);
            w.End();
            after(w);
        });
    };
    const auto nothing = [](RiffWriter&) {};
    const auto name = [](RiffWriter& w) { w.Begin("MDLN").Text("after", 6).End(); };
    // In the first three cases the problem is at top level, so nothing after it is read. The file
    // ends at 103 = 92 + 8 + 3. In the others the problem is inside MDLD, and the top level goes
    // on to MDLN. For TRAN, MDLD ends at 160 = 20 + 72 + 8 + 60, while 64 bytes from 100 would
    // reach 164.
    const Case cases[] = {
        {"a size beyond the file", withData(nothing, [](RiffWriter& w) { w.RawHeader("CRAS", 1000).Bytes({1, 2, 3}); }),
         "chunk \"CRAS\" at offset 92: its 1000 bytes run past the end of the file at 103", true, false},
        {"a size that would overflow a count",
         withData(nothing, [](RiffWriter& w) { w.RawHeader("CRAS", 0x7FFFFFF8); }),
         "chunk \"CRAS\" at offset 92: its 2147483640 bytes run past the end of the file at 100", true, false},
        {"a size below zero", withData(nothing, [](RiffWriter& w) { w.RawHeader("CRAS", -4).Zeros(8); }),
         "chunk \"CRAS\" at offset 92: its size -4 is below zero", true, false},
        {"records past their parent", withData([](RiffWriter& w) { w.RawHeader("TRAN", 64).Zeros(60); }, name),
         "chunk \"MDLD\" at offset 12: chunk \"TRAN\" at offset 92: its 64 bytes run past the end of its parent at "
         "160",
         true, true},
        {"a vertex chunk past its parent",
         withData(
             [](RiffWriter& w) {
                 // VERT at 100 ends at 140. TANS at 140 claims 100 bytes, but VERB ends at 152 =
                 // 140 + 8 + 4. The SGAL after VERB is still read.
                 w.Begin("VERB").Begin("VERT").Zeros(32).End().RawHeader("TANS", 100).Zeros(4).End();
                 w.Begin("SGAL").U16(1).End();
             },
             name),
         "chunk \"MDLD\" at offset 12: chunk \"VERB\" at offset 92: chunk \"TANS\" at offset 140: its 100 bytes "
         "run past the end of its parent at 152",
         true, true},
        {"a key too short for its reader",
         withData(
             [](RiffWriter& w) {
                 // The first XANK, at 189, has its count byte at 197 and its value at 198..201.
                 // Its first of four floats would need four bytes at 202, where its data ends.
                 w.Begin("ANIB").RawHeader("RIFF", 0).Begin("XANL");
                 w.Begin("XANI").Zeros(45).Begin("XANS").U32(1).U32(2).U32(3);
                 w.Begin("XANK").U8(4).U32(1).End();
                 w.Begin("XANK").U8(0).U32(2).End();
                 w.End().End().End().End();
             },
             name),
         "chunk \"MDLD\" at offset 12: chunk \"ANIB\" at offset 92: chunk \"XANL\" at offset 108: chunk \"XANI\" "
         "at offset 116: chunk \"XANS\" at offset 169: chunk \"XANK\" at offset 189: 4 bytes needed at offset 202, "
         "the chunk's data ends at 202",
         true, true},
    };
    // Each case fails with its own first error and keeps the TEXT read before the problem.
    for (const Case& c : cases) {
        TMdlX m;
        EXPECT_FALSE(m.CarregaDaMemoria(c.bytes)) << c.what;
        EXPECT_EQ(m.error, c.error) << c.what;
        EXPECT_EQ(m.mdld.text.GetTextura(0) == "a.bmp", c.textKept) << c.what;
        EXPECT_EQ(m.hasMdln, c.afterRead) << c.what;
    }
}

TEST(MdlxReader, WhatTheLevelsAroundAProblemHold)
{
    // The problems of the table above, looked at more closely.
    const auto vertexPastItsParent = Mdlx([](RiffWriter& w) {
        w.Begin("MDLD");
        w.Begin("VERB").Begin("VERT").Zeros(32).End().RawHeader("TANS", 100).Zeros(4).End();
        w.Begin("SGAL").U16(1).End();
        w.End();
    });
    TMdlX m;
    m.CarregaDaMemoria(vertexPastItsParent);
    EXPECT_EQ(m.mdld.verb.VertCount(), 1);  // read before the problem
    EXPECT_EQ(m.mdld.verb.TansCount(), 0);
    EXPECT_TRUE(m.mdld.hasSgal);  // after the VERB that holds it

    const auto shortKey = Mdlx([](RiffWriter& w) {
        w.Begin("MDLD").Begin("ANIB").RawHeader("RIFF", 0).Begin("XANL");
        w.Begin("XANI").Zeros(45).Begin("XANS").U32(1).U32(2).U32(3);
        w.Begin("XANK").U8(4).U32(1).End();
        w.Begin("XANK").U8(0).U32(2).End();
        w.End().End().End().End().End();
    });
    TMdlX k;
    k.CarregaDaMemoria(shortKey);
    const TMdlSecaoXAns* stream = k.mdld.anib.xanl.GetSecaoXAni(0)->GetSecaoXAns(0);
    ASSERT_NE(stream, nullptr);
    ASSERT_EQ(stream->keys.size(), 1u);  // the short key is not kept
    // The key after the short one is kept.
    EXPECT_EQ(stream->GetSecaoXAnk(0)->value, 2u);

    // Several problems: the first is the error text, with how many more there were.
    const auto two = Mdlx([](RiffWriter& w) {
        // LODT at 20 has its data from 28 and ends at 36, so a LODE claiming 50 bytes is the first
        // problem. The VERT of size -1 in the next VERB is the second; it is counted but not
        // described.
        w.Begin("MDLD").Begin("LODT").RawHeader("LODE", 50).End().Begin("VERB").RawHeader("VERT", -1).End().End();
    });
    TMdlX t;
    t.CarregaDaMemoria(two);
    EXPECT_EQ(t.error, "chunk \"MDLD\" at offset 12: chunk \"LODT\" at offset 20: chunk \"LODE\" at offset 28: its 50 "
                       "bytes run past the end of its parent at 36 (and 1 more problems)");
}

TEST(MdlxReader, UnknownTagIsSteppedOver)
{
    // A chunk of a tag no level knows is stepped over by its size, whatever it holds
    // (here a whole TEXT chunk, which is not read).
    const auto bytes = Mdlx([](RiffWriter& w) {
        w.Begin("MDLD");
        // ZZZZ is unknown, so the TEXT inside it is never seen.
        w.Begin("ZZZZ").Begin("TEXT").Text("inner.bmp", 64).End().End();
        w.Begin("VISL").Bytes({1}).End();
        w.End();
    });
    TMdlX m;
    ASSERT_TRUE(m.CarregaDaMemoria(bytes));
    EXPECT_FALSE(m.mdld.hasText);
    EXPECT_TRUE(m.mdld.hasVisl);
}

TEST(MdlxReader, ChunkTreeOfARealFile)
{
    // Every level holds chunks no reader knows, odd sizes follow each other without
    // padding, and known chunks hold more than their records.
    MdlxModel model = MakeGridMdlx(20);
    // An extra vertex section with one default vertex, plus the first level of detail duplicated
    // at the front, so two of each are expected.
    model.vertexSections.push_back({MdlxModel::Vertex{}});
    model.lods.insert(model.lods.begin(), model.lods.front());
    model.realFileChunks = true;
    const std::vector<uint8_t> bytes = BuildMdlx(model);
    TMdlX m;
    ASSERT_TRUE(m.CarregaDaMemoria(bytes)) << m.error;
    EXPECT_EQ(m.mdln.name, "TestJet-01");
    EXPECT_EQ(m.mdln.size, 11);
    EXPECT_TRUE(m.hasPara && m.hasBbox && m.hasRadi);
    EXPECT_EQ(m.bbox.maxZ, 1);
    const TMdlSecaoDados& d = m.mdld;
    EXPECT_EQ(d.text.Count(), 1);  // not the decoy's
    EXPECT_EQ(d.text.GetTextura(0), "grid.bmp");
    ASSERT_EQ(d.verb.VertCount(), 2);
    EXPECT_EQ(d.verb.GetSecaoVert(1)->Count(), 1);
    ASSERT_EQ(d.verb.TansCount(), 1);
    EXPECT_EQ(d.scen.Count(), 1);
    EXPECT_EQ(d.visl.size, 3 * 8 + 75 + 197 + 235);
    EXPECT_TRUE(d.hasMrec && d.hasMrei && d.hasSgvl && d.hasSgjc && d.hasSgbr);
    EXPECT_EQ(d.sgbr.raw.size(), 3u);
    EXPECT_EQ(d.anib.size, 32768);
    const TMdlSecaoXAni* ani = d.anib.xanl.GetSecaoXAni(0);
    ASSERT_NE(ani, nullptr);
    EXPECT_EQ(ani->name1, "gear");
    EXPECT_GT(ani->GetSecaoXAns(0)->keys.size(), 1000u);
    EXPECT_TRUE(ani->hasXaps);
    ASSERT_EQ(d.lodt.Count(), 2);
    EXPECT_EQ(d.lodt.GetSecaoLode(1)->level, 1u);
    EXPECT_EQ(d.lodt.GetSecaoLode(1)->Count(), 1);
    EXPECT_EQ(d.lodt.GetSecaoLode(1)->GetParte(0).indexCount, 60);
}

TEST(MdlxReader, MissingFileGivesAnErrorText)
{
    TMdlX m;
    // A path that cannot be opened gives false, with the failure described in error.
    EXPECT_FALSE(m.CarregaDoArquivo("/nonexistent/folder/plane.mdl"));
    EXPECT_FALSE(m.error.empty());
}
