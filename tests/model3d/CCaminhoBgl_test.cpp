// The bytecode walker: its listing, its flow (jumps, calls, conditions, the
// once-only targets, the ends of walks), its bounds, and the documents it builds from
// older-style and newer-style models.
#include "model3d/CCaminhoBgl.h"
#include "support/TestProgramFolder.h"

#include "fixtures/BglAsm.h"
#include "fixtures/PeWriter.h"
#include "model3d/CDecompilaMdl.h"
#include "platform/AtomicFile.h"
#include "platform/ProgramFolder.h"
#include "support/TempDir.h"

#include <cmath>
#include <gtest/gtest.h>
#include <map>
#include <set>

namespace {

struct Walked {
    int result = 0;
    std::string listing;
    std::vector<std::string> messages;
    std::string reason;
    std::map<uint16_t, int64_t> notDrawn;
    std::unique_ptr<CPelmarDoc> doc;

    CFSObject& object() const { return *doc->FirstObject(); }
    CObjectPart& part(size_t i) const { return *object().parts.at(i); }
    bool Has(const std::string& text) const { return listing.find(text) != std::string::npos; }
    size_t Count(const std::string& text) const
    {
        size_t n = 0;
        for (size_t at = listing.find(text); at != std::string::npos; at = listing.find(text, at + 1))
            ++n;
        return n;
    }
};

Walked ReadModel(const std::vector<uint8_t>& file)
{
    TempDir dir;
    const auto path = dir / "model.mdl";
    EXPECT_TRUE(WriteFileAtomically(path, file).ok);
    Walked w;
    ProgramFolder::Override(dir.path());  // the debug log of a failed read
    CDecompilaMdl reader(path);
    reader.SetListing(ModelListing::Memory);
    CFSObject* object = nullptr;
    w.result = reader.Decompila(w.doc, object);
    w.listing = reader.Listing();
    if (!reader.Outcome().message.empty())
        w.messages.push_back(reader.Outcome().message);
    w.reason = reader.Outcome().reason;
    w.notDrawn = reader.OpcodesNotDrawn();
    UseTestProgramFolder();
    return w;
}

Walked Walk(const BglAsm& a) { return ReadModel(BglRiffModel(a.Code())); }

std::string Marker(int n) { return "\tDot( " + std::to_string(n) + " " + std::to_string(n) + " " + std::to_string(n) + " )\n"; }

void ExpectVertex(const CVertex& v, double x, double y, double z)
{
    EXPECT_NEAR(v.x, x, 1e-5);
    EXPECT_NEAR(v.y, y, 1e-5);
    EXPECT_NEAR(v.z, z, 1e-5);
}

const std::vector<std::array<int16_t, 3>> kSquare = {{0, 0, 0}, {100, 0, 0}, {100, 0, 100}, {0, 0, 100}};

// The reason of a walk that went well but drew nothing (then where it ended): such a
// model does not open.
const std::string kDrawsNothing = "The drawing code builds no part with a triangle";

// One drawn triangle, for the programs whose document is looked at.
BglAsm& Triangle(BglAsm& a)
{
    return a.SurfaceColor(0xF004).Points(0, {{0, 0, 0}, {100, 0, 0}, {0, 0, 100}}).Poly({0, 32767, 0}, 0, {0, 1, 2});
}

}  // namespace

// ---- listings ------------------------------------------------------------------------

TEST(BglWalker, CallsOnceAndJumpGolden)
{
    BglAsm a;
    a.Perspective().Call("s").Call("s").Jump("e");
    a.Label("s").Nop().Return();
    a.Label("e").End();
    const Walked w = Walk(a);
    EXPECT_EQ(w.reason.rfind(kDrawsNothing + " (the walk ended at ", 0), 0u) << w.reason;
    EXPECT_EQ(w.listing,
              "000000 : \tPerspective\n"
              "000002 : \tCall(00000E:L0000000E)\n"
              "00000E : ;;; Nop \n"
              "000010 : \tReturn\n"
              "000006 : \tCall(00000E:L0000000E)\n"
              "00000A : \tJump(0012 :L00000012 )\n"
              "000012 : Interpolation table.\n");
}

TEST(BglWalker, JumpToAWalkedTargetFallsThroughGolden)
{
    BglAsm a;
    a.Perspective().Jump("t").Nop();
    a.Label("t").Nop().Jump32("t").End();
    const Walked w = Walk(a);
    EXPECT_EQ(w.reason.rfind(kDrawsNothing + " (the walk ended at ", 0), 0u) << w.reason;
    EXPECT_EQ(w.listing,
              "000000 : \tPerspective\n"
              "000002 : \tJump(0008 :L00000008 )\n"
              "000008 : ;;; Nop \n"
              "00000A : \tJump32(0008 :L00000008 )\n"
              "000010 : Interpolation table.\n");
}

TEST(BglWalker, ListingOnlyOpcodesGolden)
{
    BglAsm a;
    a.Perspective();
    a.Op(0x1F).W(0xABCD);                          // 0x02 fixed length 4
    a.Op(0x1E).W(7);                               // 0x06 format W
    a.Op(0x40).W(0x1F);                            // 0x0A Wx
    a.Op(0x8F).L(0xFFFFFFFF);                      // 0x0E ULx
    a.Op(0x81).S(-3);                              // 0x14 W signed
    a.Op(0x4A).Disp16("z").W(0x10).W(1).W(2).W(3); // 0x18 jWxWWW
    a.Op(0x30).W(32767);                           // 0x24 Brightness
    a.Op(0x30).W(16384);                           // 0x28
    a.Op(0x31).W(1).W(2).S(-1).S(-2).S(-3).S(4).S(5).S(6);  // 0x2C AutoPoints
    a.Op(0x63).W(9).L(0xA).L(0xB).L(0xC).L(0xD);  // 0x3E CallLibObj
    a.VarBase(-1);                                 // 0x52
    a.VarBase(0x20);                               // 0x58 -> 0x79
    a.Op(0x25).Disp16("z").S(1).S(2).S(3).SL(32767);  // 0x5E VectorJump, no jump
    a.Op(0x05);                                    // 0x6C StartSurface
    a.Op(0x04);                                    // 0x6E not in the table, 2 bytes
    a.Op(0x53).W(0x0022);                          // 0x70 not in the table, 4 bytes
    a.Op(0xBF).W(0);                               // 0x74: continues at 0x78
    a.Label("z").Op(0x0F).W(12);                   // 0x78 MoveToPt
    a.Op(0x37).S(-1).S(0).S(1);                    // 0x7C Dot
    a.Op(0x26).W(0x50).W(65535);                   // 0x84 BGL_SETWRD
    a.Op(0x96).Disp16("z").S(-4);                  // 0x8A I_96
    a.Op(0x0100);                                  // 0x90 above 0xC0: of unknown length
    a.Nop().End();                                 // not reached
    const Walked w = Walk(a);
    EXPECT_EQ(w.reason, kDrawsNothing + " (the walk ended at 000090); a walk ended at the opcode 100 of unknown length at 000090");
    EXPECT_EQ(w.listing,
              "000000 : \tPerspective\n"
              "000002 : \tSet19B2( 1F CD AB )\n"
              "000006 : \tBitmapMode( 7 )\n"
              "00000A : \tShadowPosInd( 1f )\n"
              "00000E : \tTransparency( ffffffff )\n"
              "000014 : \tSmoothing( -3 )\n"
              "000018 : \tLandingLights( :L0000007810 1 2 3 )\n"
              "000024 : \tBrightness( 100 )\n"
              "000028 : \tBrightness( 50 )\n"
              "00002C : \tAutoPoints( 1 2  -1 -2 -3  4 5 6 )\n"
              "00003E : \tCallLibObj( 9 A B C D )\n"
              "000052 : VarBase -> -1\n"
              "000058 : VarBase -> 00079\n"
              "00005E : \tVectorJump( :L00000078 m 1 2 3 1.000000 )\n"
              "00006C : \tStartSurface\n"
              "00006E : Codigo desconhecido -> 04\n\n"
              "000070 : Codigo desconhecido -> 53\n\n"
              "000074 : \tBGL_FS2004_BF\n "
              "000078 : \tMoveToPt( 12 )\n"
              "00007C : \tDot( -1 0 1 )\n"
              "000084 : \tBGL_SETWRD( 50 65535 )\n"
              "00008A : \tI_96( :L00000078 -4 )\n"
              "000090 : Codigo desconhecido -> 100\n\n");
}

// ---- flow ------------------------------------------------------------------------------

TEST(BglWalker, ConditionsTakenAndNotTaken)
{
    struct Case {
        const char* what;
        void (*condition)(BglAsm&);
        bool taken;
    };
    const Case cases[] = {
        {"IfVarRange inside", [](BglAsm& a) { a.IfVarRange("skip", 0x100, 0, 10); }, false},
        {"IfVarRange below", [](BglAsm& a) { a.IfVarRange("skip", 0x100, 6, 10); }, true},
        {"IfVarRange above", [](BglAsm& a) { a.IfVarRange("skip", 0x100, 0, 4); }, true},
        {"IfVarRange at the edges", [](BglAsm& a) { a.IfVarRange("skip", 0x100, 5, 5); }, false},
        {"IfVarAnd bit set", [](BglAsm& a) { a.IfVarAnd("skip", 0x100, 4); }, false},
        {"IfVarAnd bit clear", [](BglAsm& a) { a.IfVarAnd("skip", 0x100, 2); }, true},
        {"IFINF1 inside", [](BglAsm& a) { a.IfInf1("skip", 0x100, 4.5f, 5.5f); }, false},
        {"IFINF1 above", [](BglAsm& a) { a.IfInf1("skip", 0x100, 5.5f, 6.0f); }, true},
        {"IfVHRes 13", [](BglAsm& a) { a.IfVHRes("skip", 13, 0); }, true},
        {"IfVHRes 12", [](BglAsm& a) { a.IfVHRes("skip", 12, 13); }, false},
        {"CFS2Jump", [](BglAsm& a) { a.Cfs2Jump("skip"); }, true},
        {"SetVar7E then IfVarRange",
         [](BglAsm& a) {
             a.Op(0x7E).W(0x100).W(20);
             a.IfVarRange("skip", 0x100, 0, 10);
         },
         true},
        // Conditions the table does not draw: on two and three variable ranges...
        {"IFIN2 both inside", [](BglAsm& a) { a.IfIn2("skip", 0x100, 0, 5, 0x50, 20000, 20000); }, false},
        {"IFIN2 second outside", [](BglAsm& a) { a.IfIn2("skip", 0x100, 0, 5, 0x50, 0, 10); }, true},
        {"IFIN3 third outside",
         [](BglAsm& a) { a.Op(0x21).Disp16("skip").W(0x100).S(5).S(5).W(0x100).S(0).S(9).W(0x70).S(2).S(3); }, true},
        // ...and on the viewer, which are taken to hold.
        {"IFSIZEH", [](BglAsm& a) { a.IfSizeH("skip", 100, 5); }, false},
        {"REJECT", [](BglAsm& a) { a.Op(0x2C).Disp16("skip").W(0).W(0).W(0).W(0); }, false},
        {"IFVIS", [](BglAsm& a) { a.Op(0x62).Disp16("skip").W(2).W(0).W(1); }, false},
    };
    for (const Case& c : cases) {
        BglAsm a;
        a.Perspective().SetWrd(0x100, 5);
        c.condition(a);
        a.Mark(1).Label("skip").Mark(2).End();
        const Walked w = Walk(a);
        EXPECT_EQ(w.reason.rfind(kDrawsNothing + " (the walk ended at ", 0), 0u) << w.reason << c.what;
        EXPECT_EQ(w.Has(Marker(1)), !c.taken) << c.what;
        EXPECT_TRUE(w.Has(Marker(2))) << c.what;
    }
}

TEST(BglWalker, ConditionsDoNotConsultTheVisitedMap)
{
    BglAsm a;
    a.Perspective().SetWrd(0x100, 0);
    a.Label("top").Mark(7).IfVarRange("out", 0x100, 0, 0).SetWrd(0x100, 1).IfVarAnd("top", 0x100, 2);
    a.Label("out").End();
    const Walked w = Walk(a);
    EXPECT_EQ(w.reason.rfind(kDrawsNothing + " (the walk ended at ", 0), 0u) << w.reason;
    EXPECT_EQ(w.Count(Marker(7)), 2u);
}

TEST(BglWalker, ConditionFormatsInTheListing)
{
    BglAsm a;
    a.Perspective().IfVarRange("e", 0x7A, -2, 300).IfInf1("e", 0x10, -1.5f, 2.75f).IfVarAnd("e", 0x20, 0xF0);
    a.Label("e").End();
    const Walked w = Walk(a);
    EXPECT_TRUE(w.Has("000002 : \tIfVarRange( :L00000024 000024, -2 < 7A < 300 )\n")) << w.listing;
    EXPECT_TRUE(w.Has("00000C : \tIFINF1( :L00000024 000024, -1 < 10 < 2 )\n")) << w.listing;
    EXPECT_TRUE(w.Has("00001C : \tIfVarAnd( :L00000024 000024, 20 AND F0 )\n")) << w.listing;
}

TEST(BglWalker, EndsOfWalks)
{
    // 0x00 in a nested walk right after Points ends that walk; elsewhere it skips the
    // table whose size is the word before it.
    BglAsm a;
    a.Perspective().Call("afterPoints").Call("table").Mark(9).End();
    a.Label("afterPoints").Points(0, {{1, 2, 3}}).End().Mark(1).Return();
    a.Label("table").SetWrd(0x100, 8).End().W(0xFFFF).W(0xFFFF).Mark(3).Return();
    const Walked w = Walk(a);
    EXPECT_EQ(w.reason.rfind(kDrawsNothing + " (the walk ended at ", 0), 0u) << w.reason;
    EXPECT_FALSE(w.Has(Marker(1)));
    EXPECT_TRUE(w.Has(Marker(3)));
    EXPECT_TRUE(w.Has(Marker(9)));
    EXPECT_EQ(w.Count("Interpolation table.\n"), 3u);

    BglAsm b;
    b.Perspective().Op(0x01);  // Translation table of the word before (0x0076 - 2 bytes on)
    const Walked tw = Walk(b);
    EXPECT_TRUE(tw.Has("Translation table.\n"));
}

TEST(BglWalker, TransformCallOnceAndReturnPopsItsTransform)
{
    BglAsm a;
    a.Perspective();
    a.TransformCall("sub", 100, 0, 0, 0, 16384, 0);  // 90 degrees about y, then (100, 0, 0)
    a.TransformCall("sub", 500, 0, 0, 0, 0, 0);      // walked already: nothing
    a.SurfaceColor(0xF004).Points(0, {{100, 0, 0}, {0, 100, 0}, {0, 0, 100}}).Poly({0, 0, 32767}, 0, {0, 1, 2});
    a.End();
    a.Label("sub").SurfaceColor(0xF005).Points(0, {{100, 0, 0}, {0, 100, 0}, {0, 0, 100}});
    a.Poly({0, 0, 32767}, 0, {0, 1, 2}).Return();
    const Walked w = Walk(a);
    ASSERT_EQ(w.result, 1) << w.listing;
    EXPECT_TRUE(w.Has("deslocX = 100, deslocY =  0, deslocZ =  0\n"
                      "\t\t angX = 0.00, varX = 0, angY = 90.00, varY = 0, angZ = 0.00,  varZ = 0)\n"))
        << w.listing;
    ASSERT_EQ(w.object().GetPartCount(), 2);
    // Inside the call: rotated, then moved; (100, 0, 0) -> (0, 0, -100) -> (100, 0, -100).
    ExpectVertex(w.part(0).vertices[0], 1, 0, -1);
    ExpectVertex(w.part(0).vertices[1], 1, 1, 0);
    // After the Return the transform is gone.
    ExpectVertex(w.part(1).vertices[0], 1, 0, 0);
}

TEST(BglWalker, TransformOfAWalkEndingAfterPointsStays)
{
    // A nested walk that ends at 0x00 after Points does not pop what its start pushed.
    BglAsm a;
    a.Perspective().TransformCall("sub", 100, 0, 0, 0, 0, 0);
    a.SurfaceColor(0xF004).Points(0, {{0, 0, 0}, {100, 0, 0}, {0, 100, 0}}).Poly({0, 0, 32767}, 0, {0, 1, 2});
    a.End();
    a.Label("sub").Points(0, {{0, 0, 0}}).End();
    const Walked w = Walk(a);
    ASSERT_EQ(w.result, 1);
    ExpectVertex(w.part(0).vertices[0], 1, 0, 0);
}

// ---- opcodes the table does not draw -------------------------------------------------

TEST(BglWalker, OpcodesTheTableDoesNotDrawAreSteppedOver)
{
    // Between drawn polygons: a textured face, colour settings, a light-shaded texture
    // setting, a condition and a call, none of them in the table. The words inside
    // them are Return opcodes, which would end the walk if they were read as code.
    BglAsm a;
    a.Perspective().SetWrd(0x100, 3);
    a.SurfaceColor(0xF004).Points(0, kSquare);
    a.Poly({0, 32767, 0}, 0, {0, 1, 2});
    a.FaceTmap({{0, 0, 0}, {1, 64, 0}, {2, 64, 64}});
    a.Poly({0, 32767, 0}, 0, {0, 2, 3});
    a.Filled(0x53, 4).Filled(0x5E, 4).Filled(0x68, 8);
    a.Poly({0, 32767, 0}, 0, {1, 2, 3});
    a.IfSizeH("far", 0x22, 0x22);
    a.Poly({0, 32767, 0}, 0, {0, 1, 3});
    a.Label("far").IfIn2("near", 0x100, 0, 5, 0x100, 3, 3);
    a.Poly({0, 32767, 0}, 0, {3, 2, 1});
    a.Label("near").AddObj("sub").End();
    a.Label("sub").SurfaceColor(0xF005).Points(0, kSquare).Poly({0, 32767, 0}, 0, {0, 1, 2}).Return();
    const Walked w = Walk(a);
    ASSERT_EQ(w.result, 1) << w.reason << w.listing;
    ASSERT_EQ(w.object().GetPartCount(), 2);
    EXPECT_EQ(w.part(0).GetPolygonCount(), 5);
    EXPECT_EQ(w.part(1).GetPolygonCount(), 1);  // in the called code
    for (const char* op : {"60", "53", "5e", "68", "6d", "1c", "32"})
        EXPECT_EQ(w.Count(std::string(" : Codigo desconhecido -> ") + op + "\n\n"), 1u) << op;
    EXPECT_EQ(w.Count("Codigo desconhecido"), 7u) << w.listing;
    EXPECT_EQ(w.Count("Return"), 1u) << w.listing;  // the one that ends the called code
    const std::map<uint16_t, int64_t> notDrawn = {{0x1C, 1}, {0x32, 1}, {0x53, 1}, {0x5E, 1},
                                                  {0x60, 1}, {0x68, 1}, {0x6D, 1}};
    EXPECT_EQ(w.notDrawn, notDrawn);
}

TEST(BglWalker, LengthsThatDependOnTheInstruction)
{
    // Each is followed by a marker, which is reached only when the instruction was
    // stepped over by its length; an instruction whose length is not known ends the
    // walk there.
    struct Case {
        const char* what;
        void (*instruction)(BglAsm&);
        bool known;
    };
    const Case cases[] = {
        {"FACE of 3 points", [](BglAsm& a) { a.Op(0x1D).W(3).W(0x22).W(0x22).W(0x22).W(0x22).W(0x22).W(0x22).W(0).W(1).W(2); }, true},
        {"TEXTURED_FACET of 2 points", [](BglAsm& a) { a.Op(0x27).W(2).W(0x22).W(0x22).W(0x22).W(0x22).W(0x22).W(0).W(1); }, true},
        {"FACE_TMAP of 1 point", [](BglAsm& a) { a.FaceTmap({{0, 0x22, 0x22}}); }, true},
        {"GFACE_TMAP of 2 points",
         [](BglAsm& a) { a.Op(0x7B).W(2).W(0x22).W(0x22).W(0x22).W(0x22).W(0x22).W(0x22).W(0).W(0).W(0).W(0).W(0).W(0); },
         true},
        {"IFVIS of 2 points", [](BglAsm& a) { a.Op(0x62).W(0).W(2).W(0x22).W(0x22); }, true},
        {"LIST of 10 bytes", [](BglAsm& a) { a.Op(0x64).W(10).W(0x22).W(0x22).W(0x22); }, true},
        {"LIST shorter than its header", [](BglAsm& a) { a.Op(0x64).W(2).W(0x22); }, false},
        {"AREA_SENSE", [](BglAsm& a) { a.Op(0x70).W(0).W(1).W(0).W(0); }, false},
        {"PALETTE", [](BglAsm& a) { a.Op(0x19).W(0).W(0); }, false},
        {"NEW_BUILDING", [](BglAsm& a) { a.Op(0xA0).W(1).W(0); }, false},
        {"CRASH", [](BglAsm& a) { a.Op(0x94).W(0).W(0); }, false},
        {"above 0xC0", [](BglAsm& a) { a.Op(0xC1).W(0).W(0); }, false},
    };
    for (const Case& c : cases) {
        BglAsm a;
        a.Perspective();
        Triangle(a);
        c.instruction(a);
        a.Mark(4).End();
        const Walked w = Walk(a);
        EXPECT_EQ(w.result, 1) << c.what << ": " << w.reason;
        EXPECT_EQ(w.Has(Marker(4)), c.known) << c.what << "\n" << w.listing;
        EXPECT_EQ(w.Count("Codigo desconhecido"), 1u) << c.what << "\n" << w.listing;
        EXPECT_FALSE(w.Has("Return")) << c.what;
    }
}

TEST(BglWalker, AnOpcodeOfUnknownLengthEndsOnlyItsPath)
{
    // In called code it ends that walk as a return would (taking away the call's
    // transform); the caller goes on after the call.
    BglAsm a;
    a.Perspective().TransformCall("sub", 1000, 0, 0, 0, 0, 0);
    a.SurfaceColor(0xF005).Points(0, {{0, 0, 0}, {100, 0, 0}, {0, 0, 100}}).Poly({0, 32767, 0}, 0, {0, 1, 2});
    a.End();
    a.Label("sub");
    Triangle(a).Op(0x90).W(0x22).Mark(6).Return();
    const Walked w = Walk(a);
    ASSERT_EQ(w.result, 1) << w.reason;
    ASSERT_EQ(w.object().GetPartCount(), 2);
    ExpectVertex(w.part(0).vertices[1], 11, 0, 0);  // in the call: moved
    ExpectVertex(w.part(1).vertices[1], 1, 0, 0);   // after it: not
    EXPECT_FALSE(w.Has(Marker(6)));
    EXPECT_EQ(w.Count("Codigo desconhecido -> 90\n\n"), 1u);
    EXPECT_EQ(w.notDrawn, (std::map<uint16_t, int64_t>{{0x90, 1}}));
}

// ---- bounds ------------------------------------------------------------------------

TEST(BglWalker, WalksThatWouldNotEndOrLeaveTheCodeEndWithTheMessage)
{
    struct Case {
        const char* what;
        void (*program)(BglAsm&);
        const char* why;  // the reason: what ended the walk, and in which instruction
    };
    const Case cases[] = {
        {"a condition that jumps to itself", [](BglAsm& a) { a.Label("x").IfVarAnd("x", 0x100, 0); },
         "More than 2000000 instructions walked (in the instruction at 000002)"},
        {"CFS2Jump to itself", [](BglAsm& a) { a.Label("x").Cfs2Jump("x"); },
         "More than 2000000 instructions walked (in the instruction at 000002)"},
        {"a call before the code", [](BglAsm& a) { a.Op(0x23).S(-100); },
         "A target at -98 outside the code, 000000 to 000006 (in the instruction at 000002)"},
        {"a jump beyond the code", [](BglAsm& a) { a.Op(0x88).SL(100000); },
         "A target at 0186A2 outside the code, 000000 to 000008 (in the instruction at 000002)"},
        {"a conditional jump before the code", [](BglAsm& a) { a.Op(0x24).S(-50).W(0x100).S(5).S(6); },
         "A target at -48 outside the code, 000000 to 00000C (in the instruction at 000002)"},
        {"a table that skips backwards out of the code",
         [](BglAsm& a) {
             a.Call("t").Return();
             a.SetWrd(0x100, 0x8000).Label("t").Op(0x01);
         },
         "A target at -32756 outside the code, 000000 to 000010 (in the instruction at 00000E)"},
        {"a read past the end", [](BglAsm& a) { a.Op(0x89).B(1).B(2); },
         "A read of 4 bytes at 000004 goes past the end of the code at 000006 (in the instruction at 000002)"},
        {"code without an end", [](BglAsm& a) { a.Nop(); },
         "A read of 2 bytes at 000004 goes past the end of the code at 000004 (in the instruction at 000004)"},
    };
    for (const Case& c : cases) {
        BglAsm a;
        a.Perspective();
        c.program(a);
        const Walked w = Walk(a);
        EXPECT_EQ(w.result, 0) << c.what;
        EXPECT_EQ(w.doc, nullptr) << c.what;
        ASSERT_EQ(w.messages.size(), 1u) << c.what;
        EXPECT_EQ(w.messages[0], kModelReadFailed) << c.what;
        EXPECT_EQ(w.reason, c.why) << c.what;
    }
}

TEST(BglWalker, CallDepthIsBounded)
{
    for (int depth : {100, 400}) {
        BglAsm a;
        a.Perspective().Call("s0").End();
        for (int i = 0; i < depth; ++i)
            a.Label("s" + std::to_string(i)).Call("s" + std::to_string(i + 1)).Return();
        a.Label("s" + std::to_string(depth));
        Triangle(a).Return();
        const Walked w = Walk(a);
        EXPECT_EQ(w.result, depth < kMaxBglCallDepth ? 1 : 0) << depth;
        if (depth >= kMaxBglCallDepth) {
            EXPECT_EQ(w.reason.rfind("Calls nested deeper than 256 (in the instruction at ", 0), 0u) << w.reason;
        }
    }
}

TEST(BglWalker, ReadsMayTouchTheEndByteOnlyWithBytesAndWords)
{
    // The code block ends before its chunk's last byte; a byte or a word read may take
    // that byte, a long read may not.
    BglAsm bytes;
    bytes.Perspective().Op(0x2D).B(0x10).B(0xEF).B(0x20);  // the blue byte is the end byte
    const Walked wb = Walk(bytes);
    EXPECT_TRUE(wb.Has("000002 : \tRGBSColor( EF 16 32 0 )\n")) << wb.listing;
    EXPECT_EQ(wb.result, 0);  // the next opcode lies beyond

    BglAsm longs;
    longs.Perspective().Op(0x89).B(1).B(2).B(3);  // the long's last byte would be the end byte
    const Walked wl = Walk(longs);
    EXPECT_EQ(wl.result, 0);
    EXPECT_FALSE(wl.Has("VarBase")) << wl.listing;
    EXPECT_TRUE(wl.Has("000002 : ")) << wl.listing;
}

// ---- older-style geometry --------------------------------------------------------

TEST(BglWalker, ColourPointsAndPolygons)
{
    BglAsm a;
    a.Perspective().ZBias(3).SurfaceColor(0xF00F);
    a.Points(10, kSquare);
    a.Poly({0, 32767, 0}, 0, {10, 11, 12, 13});   // declared normal (0, 0, 1): kept
    a.Poly({0, -32767, 0}, 0, {10, 11, 12});      // declared (0, 0, -1): same facing, flipped
    a.Poly({0, 32767, 0}, 0, {10, 11});           // two points: nothing
    a.Poly({0, 32767, 0}, 0, {10, 11, 20});       // outside the point list: nothing
    a.End();
    const Walked w = Walk(a);
    ASSERT_EQ(w.result, 1) << w.listing;
    ASSERT_EQ(w.object().GetPartCount(), 1);
    const CObjectPart& p = w.part(0);
    EXPECT_EQ(p.layer, 3);
    EXPECT_EQ(p.texture, -1);
    EXPECT_EQ(p.material, 0);
    ASSERT_EQ(p.GetVertexCount(), 4);
    ExpectVertex(p.vertices[0], 0, 0, 0);
    ExpectVertex(p.vertices[2], 1, 0, 1);
    EXPECT_EQ(p.vertices[0].u, -1);
    EXPECT_EQ(p.vertices[0].nx, -1);
    ASSERT_EQ(p.GetPolygonCount(), 3);
    EXPECT_EQ(p.polygons[0].indices, (std::vector<int32_t>{0, 1, 2}));  // the quad's fan
    EXPECT_EQ(p.polygons[1].indices, (std::vector<int32_t>{0, 2, 3}));
    EXPECT_EQ(p.polygons[2].indices, (std::vector<int32_t>{2, 1, 0}));  // the triangle, turned round

    const CMaterial* m = w.doc->materials.GetMaterial(w.doc->materials.MapSlot(p.material));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->name, "MATERIAL");
    EXPECT_EQ(m->diffuse, PackARGB(255, 0, 0, 255));
    EXPECT_EQ(m->ambient, PackARGB(85, 85, 85, 255));
    EXPECT_TRUE(w.Has("\tPoly( m 0 32767 0 0.000000   10 11 12 13 )\n")) << w.listing;
    EXPECT_TRUE(w.Has("\tPoints( 4, 10\n\t\t0 0 0\n\t\t100 0 0\n\t\t100 100 0\n\t\t0 100 0\n\t)\n")) << w.listing;
    EXPECT_TRUE(w.Has("\tSurfaceColor( F00F )\n"));
}

TEST(BglWalker, PolygonsThatNameNothingBuildNothing)
{
    // Before any colour there is no part; a point never written names nothing. A
    // second list without a colour writes over the first: the part's next polygon
    // takes the new points.
    BglAsm a;
    a.Perspective().Points(0, kSquare).Poly({0, 32767, 0}, 0, {0, 1, 2});
    a.SurfaceColor(0xF004).Points(0, {{0, 0, 0}, {100, 0, 0}, {0, 0, 100}}).Poly({0, 32767, 0}, 0, {0, 1, 2});
    a.Poly({0, 32767, 0}, 0, {0, 1, 7});
    a.Points(0, {{0, 0, 0}, {0, 300, 0}, {300, 300, 0}, {300, 0, 0}}).Poly({0, 32767, 0}, 0, {1, 2, 3});
    a.End();
    const Walked w = Walk(a);
    ASSERT_EQ(w.result, 1);
    ASSERT_EQ(w.object().GetPartCount(), 1);
    const CObjectPart& p = w.part(0);
    ASSERT_EQ(p.GetVertexCount(), 6);
    ASSERT_EQ(p.GetPolygonCount(), 2);
    for (int32_t i : p.polygons[1].indices)
        EXPECT_GE(i, 3);  // vertices of the new points
    ExpectVertex(p.vertices[3], 0, 3, 0);
    ExpectVertex(p.vertices[5], 3, 0, 0);
}

// Programs of the oldest generation load several lists into one point table (239
// points at 0, then lists at 239 and further on, one of them in called code) and take
// their colours from variables; their polygons index the whole table.
TEST(BglWalker, PolygonsIndexTheWholePointTable)
{
    std::vector<std::array<int16_t, 3>> first;  // point i at (i, i % 7, i / 7) x 100
    for (int16_t i = 0; i < 239; ++i)
        first.push_back({int16_t(i * 100), int16_t(i % 7 * 100), int16_t(i / 7 * 100)});
    std::vector<std::array<int16_t, 6>> called;  // points 239 ..., with normals
    for (int16_t i = 0; i < 20; ++i)
        called.push_back({int16_t(-100 - i * 100), 0, 500, 0, int16_t(10 + i), 0});
    const std::vector<std::array<int16_t, 3>> further = {{0, 2000, 0}, {2000, 2000, 0}, {0, 2000, 2000}};
    auto position = [&](uint16_t n) -> std::array<double, 3> {
        if (n < 239)
            return {first[n][0] * 0.01, first[n][1] * 0.01, first[n][2] * 0.01};
        if (n < 259)
            return {called[n - 239][0] * 0.01, called[n - 239][1] * 0.01, called[n - 239][2] * 0.01};
        return {further[n - 400][0] * 0.01, further[n - 400][1] * 0.01, further[n - 400][2] * 0.01};
    };
    const std::vector<std::vector<uint16_t>> flat = {{0, 1, 8}, {238, 400, 10}, {100, 245, 401, 3}};
    const std::vector<std::vector<uint16_t>> shaded = {{239, 240, 250}, {258, 5, 402}};

    BglAsm a;
    a.Perspective().SetWrd(0x300, 0xF005);  // variable 0x300 holds red; 0x301 nothing
    a.Points(0, first).Call("more").Points(400, further);
    a.VsColor(0x300);
    for (const auto& p : flat)
        a.Poly({0, 32767, 0}, 0, p);
    a.Poly({0, 32767, 0}, 0, {1, 2, 300});  // entry 300 was never written
    a.VgColor(0x301);
    for (const auto& p : shaded)
        a.ShadedPoly({0, 32767, 0}, 0, p);
    a.End();
    a.Label("more").VecPoints(239, called).Return();
    const Walked w = Walk(a);
    ASSERT_EQ(w.result, 1) << w.reason << w.listing;
    ASSERT_EQ(w.object().GetPartCount(), 2);

    // Every polygon the walk reached, with the points it names (in either turn).
    const std::vector<std::vector<uint16_t>>* named[] = {&flat, &shaded};
    for (size_t part = 0; part < 2; ++part) {
        const CObjectPart& p = w.part(part);
        const std::vector<std::vector<uint16_t>>& expected = *named[part];
        size_t triangles = 0;
        for (const auto& e : expected)
            triangles += e.size() - 2;
        ASSERT_EQ(size_t(p.GetPolygonCount()), triangles) << part;
        std::multiset<std::array<double, 3>> corners, wanted;
        for (const CPolygon& poly : p.polygons)
            for (int32_t i : poly.indices) {
                const CVertex& v = p.vertices[size_t(i)];
                corners.insert({std::round(v.x * 100) / 100, std::round(v.y * 100) / 100, std::round(v.z * 100) / 100});
            }
        // A quad becomes the fan (0,1,2), (0,2,3).
        for (const auto& e : expected) {
            std::vector<uint16_t> fan;
            for (size_t k = 1; k + 1 < e.size(); ++k)
                fan.insert(fan.end(), {e[0], e[k], e[k + 1]});
            for (uint16_t n : fan)
                wanted.insert(position(n));
        }
        EXPECT_EQ(corners, wanted) << part;
    }
    auto colour = [&](size_t part) {
        return w.doc->materials.GetMaterial(w.doc->materials.MapSlot(w.part(part).material))->diffuse;
    };
    EXPECT_EQ(colour(0), PackARGB(252, 60, 60, 255));   // the variable's colour code
    EXPECT_EQ(colour(1), PackARGB(128, 128, 128, 255));  // none held: mid grey
    // The shaded polygons carry the normals of their points.
    const CObjectPart& s = w.part(1);
    for (const CVertex& v : s.vertices)
        EXPECT_TRUE(v.ny == -1 || v.ny >= 10) << v.ny;
    EXPECT_NEAR(s.vertices[0].ny, 10, 1e-5);
    EXPECT_TRUE(w.Has("\tVSCOLOR( 300 )\n")) << w.listing;
    EXPECT_TRUE(w.Has("\tVGCOLOR( 301 )\n"));
    EXPECT_TRUE(w.notDrawn.empty());
}

TEST(BglWalker, TexturedPolygonsShareOrCopyVertices)
{
    BglAsm a;
    a.Perspective().Bitmap("PLANE", ".BMP");
    a.VecPoints(5, {{0, 0, 0, 0, 100, 0}, {100, 0, 0, 0, 100, 0}, {0, 0, 100, 0, 100, 0}});
    a.TexPoly({0, 32767, 0}, 0, {{5, 1, 2}, {6, 3, 4}, {7, 5, 6}});
    a.TexPoly({0, 32767, 0}, 0, {{5, 1, 2}, {6, 9, 9}, {7, 5, 6}});  // vertex 6 with other coordinates
    a.End();
    const Walked w = Walk(a);
    ASSERT_EQ(w.result, 1) << w.listing;
    ASSERT_EQ(w.object().GetPartCount(), 1);
    const CObjectPart& p = w.part(0);
    EXPECT_EQ(p.texture, 0);
    ASSERT_EQ(p.GetVertexCount(), 4);
    EXPECT_EQ(p.vertices[0].u, 64);
    EXPECT_EQ(p.vertices[0].v, 128);
    EXPECT_EQ(p.vertices[3].u, 9 * 64);
    ExpectVertex(p.vertices[3], 1, 0, 0);
    EXPECT_NEAR(p.vertices[0].ny, 100, 1e-5);  // normals are kept as given, not normalised
    ASSERT_EQ(p.GetPolygonCount(), 2);
    EXPECT_EQ(p.polygons[0].indices, (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(p.polygons[1].indices, (std::vector<int32_t>{0, 3, 2}));
    EXPECT_TRUE(w.Has("\t\t vert = 6,  uh = 3,  uv = 4\n")) << w.listing;
    EXPECT_TRUE(w.Has("\tBitmap( PLANE.BMP 1 2 3 4 )\n")) << w.listing;
}

TEST(BglWalker, ColourCodesAndLevels)
{
    struct Case {
        std::vector<uint16_t> codes;
        MaterialColour diffuse;
    };
    const Case cases[] = {
        {{0xF015}, PackARGB(228, 228, 228, 255)},
        {{0xF016}, PackARGB(228, 228, 228, 255)},
        {{0xF034}, PackARGB(196, 196, 196, 255)},
        {{0xF000}, PackARGB(24, 24, 24, 255)},
        {{0xF005, 0xF035}, PackARGB(252, 60, 60, 255)},  // k = 53 leaves the colour
        {{0x1234}, PackARGB(255, 255, 255, 255)},
    };
    for (const Case& c : cases) {
        BglAsm a;
        a.Perspective();
        for (uint16_t code : c.codes)
            a.SurfaceColor(code);
        a.Points(0, kSquare).Poly({0, 32767, 0}, 0, {0, 1, 2}).End();
        const Walked w = Walk(a);
        ASSERT_EQ(w.result, 1);
        EXPECT_EQ(w.doc->materials.GetSlotCount(), static_cast<int32_t>(c.codes.size()));
        const CMaterial* m = w.doc->materials.GetMaterial(w.doc->materials.MapSlot(w.part(0).material));
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->diffuse, c.diffuse) << std::hex << c.codes.back();
    }

    const std::pair<uint8_t, uint8_t> levels[] = {{0xEF, 255}, {0xE0, 0}, {0xE8, 136}, {0xFF, 255}, {0x00, 0}};
    for (const auto& [level, alpha] : levels) {
        BglAsm a;
        a.Perspective().RgbsColor(10, level, 20, 30).Points(0, kSquare).Poly({0, 32767, 0}, 0, {0, 1, 2}).End();
        const Walked w = Walk(a);
        ASSERT_EQ(w.result, 1);
        EXPECT_EQ(w.doc->materials.GetMaterial(0)->diffuse, PackARGB(10, 20, 30, alpha)) << int(level);
        EXPECT_EQ(w.doc->materials.GetMaterial(0)->ambient, PackARGB(20, 20, 20, 255));
    }
}

TEST(BglWalker, TransformsAndTheirStack)
{
    BglAsm a;
    a.Perspective();
    a.TransformMat({1000, 0, 0}, {1, 0, 0, 0, 1, 0, 0, 0, 1});
    a.Animate(70000, 0, 0);  // a variable beyond the table: builds nothing
    a.TransformEnd();
    a.SurfaceColor(0xF004).Points(0, {{0, 0, 0}, {100, 0, 0}, {0, 100, 0}}).Poly({0, 0, 32767}, 0, {0, 1, 2});
    a.TransformEnd();
    a.SurfaceColor(0xF005).Points(0, {{0, 0, 0}, {100, 0, 0}, {0, 100, 0}}).Poly({0, 0, 32767}, 0, {0, 1, 2});
    a.End();
    const Walked w = Walk(a);
    ASSERT_EQ(w.result, 1) << w.listing;
    ASSERT_EQ(w.object().GetPartCount(), 2);
    ExpectVertex(w.part(0).vertices[0], 10, 0, 0);  // the outer transform is still there
    ExpectVertex(w.part(1).vertices[0], 0, 0, 0);
    EXPECT_TRUE(w.Has("\tTransformMat (1000.000000, 0.000000, 0.000000)\n")) << w.listing;
}

TEST(BglWalker, AnimationTables)
{
    struct Case {
        bool translation;
        int16_t value;
        std::array<double, 3> expected;  // of the point (100, 0, 0)
    };
    const Case cases[] = {
        {true, 0, {1, 0, 0}},       // first entry: no move
        {true, 50, {2, 0, 0}},      // middle entry: (100, 0, 0)
        {true, 100, {3, 0, 0}},     // last entry: (200, 0, 0)
        {false, 0, {1, 0, 0}},      // identity
        {false, 100, {0, 0, 1}},    // the quaternion's w is negated
    };
    for (const Case& c : cases) {
        BglAsm a;
        a.Perspective().SetWrd(0x120, static_cast<uint16_t>(c.value));
        const size_t varBaseAt = a.Here();
        a.Op(0x89).Disp32("table");  // the variable base: o + 1 + n
        a.Animate(0x120, -1, 1);     // the table at base + 1 - 1
        a.SurfaceColor(0xF004).Points(0, {{100, 0, 0}, {0, 100, 0}, {0, 0, 100}}).Poly({0, 0, 32767}, 0, {0, 1, 2});
        a.TransformEnd().End();
        a.Label("tablePad").B(0);  // the variable base lands one byte after o + n
        a.Label("table").W(c.translation ? 1 : 0);
        while (a.Here() < a.At("table") + 0x46)
            a.B(0);
        const float s = std::sqrt(0.5f);
        if (c.translation) {
            a.B(3).B(0);
            for (float x : {0.0f, 100.0f, 200.0f})
                a.L(0).F(x).F(0).F(0);
        } else {
            a.B(2).B(0);
            a.L(0).F(0).F(0).F(0).F(1);
            a.L(0).F(0).F(s).F(0).F(s);
        }
        std::vector<uint8_t> code = a.Code();
        // The displacement of VarBase is the table's offset from the instruction minus
        // one, so that o + 1 + n is the table.
        const int32_t n = static_cast<int32_t>(a.At("table") - varBaseAt) - 1;
        for (int i = 0; i < 4; ++i)
            code[varBaseAt + 2 + static_cast<size_t>(i)] = static_cast<uint8_t>(n >> (8 * i));
        const Walked w = ReadModel(BglRiffModel(code));
        ASSERT_EQ(w.result, 1) << w.listing;
        ExpectVertex(w.part(0).vertices[0], c.expected[0], c.expected[1], c.expected[2]);
        EXPECT_TRUE(w.Has(c.translation ? "(TRANSLATION, " : "(ROTATION, ")) << w.listing;
    }
}

// ---- newer-style geometry --------------------------------------------------------

TEST(BglWalker, MaterialAndTextureListsWithTriangleLists)
{
    BglAsm a;
    a.Perspective();
    a.SurfaceColor(0xF004);    // material slot 0
    a.Bitmap("FIRST", ".BMP");  // texture slot 0
    BglAsm::Material m0, m1;
    m0.diffuse = {1, 0, 0, 1};
    m0.power = 5;
    m1.diffuse = {0, 1, 0, 0.5f};
    m1.ambient = {0.5f, 0.5f, 0.5f};
    m1.specular = {2.0f, -1.0f, 1e30f};  // beyond a byte: clamped
    a.MaterialList({m0, m1});  // slots 1 and 2
    a.TextureList({{1, "body.bmp"}, {0x100, "body_lm.bmp"}, {0x200, "env.bmp"}});  // slots 1, 2, 3
    a.VertexList({{0, 0, 0, 0, 1, 0, 0, 0}, {10, 0, 0, 0, 1, 0, 1, 0}, {10, 0, 10, 0, 1, 0, 1, 1},
                  {0, 0, 10, 0, 1, 0, 0.25f, 0.5f}});
    a.SetMaterial(1, 0);
    a.DrawTriangleList(0, 4, {0, 1, 2, 2, 3, 0, 1});  // the seventh index makes no triangle
    a.SetMaterial(0, 0xFFFF);
    a.DrawLineList(0, 4, {0, 1, 1, 2});
    a.DrawTriangleList(2, 2, {0, 1, 2});  // point 4 is outside the list: nothing
    a.SurfaceColor(0xF005);  // slot 3 of the whole list, not 1 + 3
    a.Points(0, kSquare).Poly({0, 32767, 0}, 0, {0, 1, 2});
    a.End();
    const Walked w = Walk(a);
    ASSERT_EQ(w.result, 1) << w.listing;
    ASSERT_EQ(w.object().GetPartCount(), 3);

    const CObjectPart& tri = w.part(0);
    EXPECT_EQ(tri.name, "0");
    EXPECT_EQ(tri.material, 2);
    EXPECT_EQ(tri.texture, 1);  // texture slot 1 + 0: body.bmp
    ASSERT_EQ(tri.GetVertexCount(), 7);
    ExpectVertex(tri.vertices[2], 10, 0, 10);  // triangle-list points are not scaled
    EXPECT_EQ(tri.vertices[4].u, 0.25 * 16384);  // the fifth index names point 3
    EXPECT_EQ(tri.vertices[4].v, 0.5 * 16384);
    ASSERT_EQ(tri.GetPolygonCount(), 2);
    EXPECT_EQ(tri.polygons[1].indices, (std::vector<int32_t>{3, 4, 5}));

    const CObjectPart& lines = w.part(1);
    EXPECT_EQ(lines.lines, 1);
    EXPECT_EQ(lines.texture, -1);
    EXPECT_EQ(lines.material, 1);
    EXPECT_EQ(lines.GetPolygonCount(), 2);
    EXPECT_EQ(lines.polygons[1].indices, (std::vector<int32_t>{2, 3}));

    EXPECT_EQ(w.part(2).material, 3);

    const CMaterialList& ml = w.doc->materials;
    const CMaterial* green = ml.GetMaterial(ml.MapSlot(2));
    ASSERT_NE(green, nullptr);
    EXPECT_EQ(green->name, "Material1");
    EXPECT_EQ(green->diffuse, PackARGB(0, 255, 0, 127));
    EXPECT_EQ(green->ambient, PackARGB(127, 127, 127, 255));
    EXPECT_EQ(green->specular, PackARGB(255, 0, 255, 255));
    EXPECT_EQ(ml.GetMaterial(ml.MapSlot(1))->power, 5);

    const CTextureList& tl = w.doc->textures;
    ASSERT_EQ(tl.GetCount(), 4);
    EXPECT_EQ(tl.Get(1)->fileName, "body.bmp");
    EXPECT_EQ(tl.Get(1)->companionIndex, 2);
    EXPECT_EQ(tl.Get(1)->reflective, 1);
    EXPECT_EQ(tl.Get(2)->companion, 1);
    EXPECT_EQ(tl.Get(3)->reflective, 1);
    EXPECT_EQ(tl.Get(3)->source, 1);
    EXPECT_TRUE(w.Has("\tTextureList - > 3 textures\n\t\t body.bmp. Categoria: 0001\n")) << w.listing;
    EXPECT_TRUE(w.Has("\tDrawTriangleList (4, 7, partNum-> 0)\n")) << w.listing;
    EXPECT_TRUE(w.Has("\tSetMaterial (0) (-1)\n")) << w.listing;
    EXPECT_TRUE(w.Has("\tAmbient -> FF000000, Emissive -> FF000000, Specular -> FF000000, Diffuse -> FF0000FF, "
                      "S.Power = 5\n"))
        << w.listing;
}

TEST(BglWalker, CompanionBeforeAnyBaseTextureGoesToEntryZero)
{
    BglAsm a;
    a.Perspective().Bitmap("ZERO", ".BMP").TextureList({{0x100, "night.bmp"}});
    Triangle(a).End();
    const Walked w = Walk(a);
    ASSERT_EQ(w.result, 1);
    EXPECT_EQ(w.doc->textures.Get(0)->companionIndex, 1);
    EXPECT_EQ(w.doc->textures.Get(1)->companion, 1);
}

TEST(BglWalker, LoadBitmapNamesAndFlags)
{
    struct Case {
        uint16_t flags;
        std::string name;
        int length;  // -1: the right one
        std::vector<std::string> textures;
        std::string line;
    };
    const Case cases[] = {
        {0x80 | 0x20 | 0x10 | 0x08 | 5, "wing.bmp  ", -1, {"wing_LM.bmp", "wing.bmp"},
         "\tLoadBitmap( 1234 LWFS5 2 1 3 4 wing.bmp )\n"},
        {0x02, "tail.bmp", -1, {"tail.bmp"}, "\tLoadBitmap( 1234 2 2 1 3 4 tail.bmp )\n"},
        {0x80, "ab", -1, {"_LMab", "ab"}, "\tLoadBitmap( 1234 L0 2 1 3 4 ab )\n"},
        {0, std::string(120, 'n'), -1, {""}, "\tLoadBitmap( 1234 0 2 1 3 4  )\n"},
        {0, "", 4, {""}, "\tLoadBitmap( 1234 0 2 1 3 4  )\n"},  // a length below its header
    };
    for (const Case& c : cases) {
        BglAsm a;
        a.Perspective().LoadBitmap(c.flags, c.name, c.length).Mark(5);
        Triangle(a).End();
        const Walked w = Walk(a);
        ASSERT_EQ(w.result, 1) << c.name;
        ASSERT_EQ(w.doc->textures.GetCount(), static_cast<int32_t>(c.textures.size())) << c.name;
        for (size_t i = 0; i < c.textures.size(); ++i)
            EXPECT_EQ(w.doc->textures.Get(static_cast<int32_t>(i))->fileName, c.textures[i]);
        EXPECT_TRUE(w.Has(c.line)) << w.listing;
        EXPECT_TRUE(w.Has(Marker(5))) << "the walk goes on after the instruction";
        if (c.textures.size() == 2) {
            EXPECT_EQ(w.doc->textures.Get(0)->companion, 1);
            EXPECT_EQ(w.doc->textures.Get(1)->companionIndex, 0);
        }
        if (c.name.size() > 98) {
            EXPECT_TRUE(w.Has("Buffer overflow.\n"));
        }
    }
}

TEST(BglWalker, TextureNamesAreKeptAsTheModelGivesThem)
{
    // Nothing is looked up on disk here; the texture loader resolves the names.
    BglAsm a;
    a.Perspective().TextureList({{1, "..\\..\\other\\x.bmp"}, {1, "C:\\x.bmp"}}).Bitmap("A B", "");
    Triangle(a).End();
    const Walked w = Walk(a);
    ASSERT_EQ(w.result, 1);
    EXPECT_EQ(w.doc->textures.Get(0)->fileName, "..\\..\\other\\x.bmp");
    EXPECT_EQ(w.doc->textures.Get(1)->fileName, "C:\\x.bmp");
    EXPECT_EQ(w.doc->textures.Get(2)->fileName, "A B");
}

// ---- kinds 0 and 1 -------------------------------------------------------------------

TEST(BglWalker, ProgramImageModelsOpen)
{
    BglAsm a;
    for (int i = 0; i < 7; ++i)
        a.B(0x33);  // data before the first Perspective
    a.Perspective().SurfaceColor(0xF004).Points(0, kSquare).Poly({0, 32767, 0}, 0, {0, 1, 2, 3}).End();
    const std::vector<uint8_t> lead = a.Code();

    PeSpec section;
    section.sections = {{".data", 0x4000, lead}};
    PeSpec resource;
    resource.sections = {{".text", 0x10, {0x76, 0x00}}};
    resource.resources = {{false, 3, "", lead}};
    resource.resourceVirtualSize = 0x8000;
    for (const auto& [spec, kind] : {std::pair{section, kModelSection}, std::pair{resource, kModelResource}}) {
        const Walked w = ReadModel(BuildPe(spec));
        ASSERT_EQ(w.result, 1) << kind << w.listing;
        EXPECT_EQ(w.doc->kind, kind);
        ASSERT_EQ(w.object().GetPartCount(), 1);
        EXPECT_EQ(w.part(0).GetPolygonCount(), 2);
    }
}

// ---- geometric functions ---------------------------------------------------------

TEST(BglGeometry, FaceOrientation)
{
    const float ccw[] = {0, 0, 0, 1, 0, 0, 0, 0, 1};  // e1 x e2 = (0, -1, 0)
    float v = 0;
    EXPECT_FALSE(FaceOrientation(ccw, 0, 1, 2, v));
    EXPECT_FLOAT_EQ(v, -1);
    EXPECT_TRUE(FaceOrientation(ccw, 0, 2, 1, v));
    EXPECT_FLOAT_EQ(v, 1);
    const float line[] = {0, 0, 0, 1, 0, 0, 2, 0, 0};  // degenerate: value 0
    EXPECT_TRUE(FaceOrientation(line, 0, 1, 2, v));
    EXPECT_EQ(v, 0);
}

TEST(BglGeometry, PointInPolygon)
{
    // Records of 16 bytes: x, y and two floats not used.
    const float square[] = {0, 0, 9, 9, 10, 0, 9, 9, 10, 10, 9, 9, 0, 10, 9, 9};
    const std::tuple<int, int, int> cases[] = {
        {5, 5, 1}, {-1, 5, 0}, {11, 5, 0}, {5, 11, 0}, {5, -1, 0}, {0, 0, 1}, {10, 5, 0}, {5, 10, 0},
    };
    for (const auto& [x, y, inside] : cases)
        EXPECT_EQ(PointInPolygon(x, y, 4, square), inside) << x << "," << y;
    EXPECT_EQ(PointInPolygon(1, 1, 0, square), 0);
}
