// The document, its object model and its two lists.
#include "model3d/filezeltan.h"

#include <gtest/gtest.h>

namespace {

// Builds a polygon through AddIndex, one index at a time in the order given; an empty list gives a
// polygon with no indices.
CPolygon Poly(std::initializer_list<int32_t> idx)
{
    CPolygon p;
    for (int32_t i : idx)
        p.AddIndex(i);
    return p;
}

// Puts the full text in fileName and hands the same text to SetName, which keeps only what comes
// before the first comma as the list name that CTextureList compares against.
std::unique_ptr<CFSBitmap> Bitmap(const std::string& name)
{
    auto b = std::make_unique<CFSBitmap>();
    b->fileName = name;
    b->SetName(name);
    return b;
}

}  // namespace

TEST(Document, NewDocumentHasOneEmptyObjectAndDefaults)
{
    CPelmarDoc doc;
    ASSERT_EQ(doc.objects.size(), 1u);
    // FirstObject gives the first entry of objects itself, not a separate object.
    EXPECT_EQ(doc.FirstObject(), doc.objects[0].get());
    EXPECT_EQ(doc.FirstObject()->GetPartCount(), 0);
    EXPECT_EQ(doc.materials.GetSlotCount(), 0);
    EXPECT_EQ(doc.textures.GetCount(), 0);

    CObjectPart part;
    EXPECT_EQ(part.name, "No Name");
    EXPECT_EQ(part.texture, -1);
    EXPECT_EQ(part.material, 0);
    EXPECT_EQ(part.layer, 0);
    EXPECT_EQ(part.lines, 0);

    CMaterial m;
    EXPECT_EQ(m.name, "DEFAULT");
    // Colours use the PackARGB layout, with alpha in the top byte and red in the low byte; each
    // default is opaque, with equal red, green and blue bytes.
    EXPECT_EQ(m.emissive, 0xFF000000u);
    EXPECT_EQ(m.specular, 0xFF000000u);
    EXPECT_EQ(m.ambient, 0xFF404040u);
    EXPECT_EQ(m.diffuse, 0xFFC0C0C0u);
    // Every texture slot of a new material starts at -1.
    for (int32_t t : m.textures)
        EXPECT_EQ(t, -1);

    CFSBitmap b;
    EXPECT_EQ(b.width, 256);
    EXPECT_EQ(b.height, 256);
    EXPECT_EQ(b.companionIndex, -1);
}

TEST(Document, TriangulateTable)
{
    struct Case {
        std::vector<int32_t> before;  // indices of polygon 0
        std::vector<std::vector<int32_t>> after;
    };
    // Polygon 1, {9, 9, 9}, shows where the output goes: polygon 0 is taken out and its triangles
    // are appended after the rest as a fan from its first index. For {4, 5, 6, 7, 8} that gives n
    // - 2 = 3 triangles, {4, 5, 6}, {4, 6, 7} and {4, 7, 8}. Fewer than three indices, none
    // included, leave nothing behind.
    const Case cases[] = {
        {{0, 1}, {{9, 9, 9}}},                                 // 2 vertices: removed
        {{0, 1, 2}, {{9, 9, 9}, {0, 1, 2}}},                   // a triangle moves to the end
        {{0, 1, 2, 3}, {{9, 9, 9}, {0, 1, 2}, {0, 2, 3}}},     // a quad: fan at the end
        {{4, 5, 6, 7, 8}, {{9, 9, 9}, {4, 5, 6}, {4, 6, 7}, {4, 7, 8}}},
        {{}, {{9, 9, 9}}},
    };
    for (const Case& c : cases) {
        CObjectPart part;
        CPolygon p;
        p.indices = c.before;
        part.AddPolygon(p);
        // This second polygon marks the end of the list, so the checks see whether the triangles
        // land before it or after it.
        part.AddPolygon(Poly({9, 9, 9}));
        part.Triangulate(0);
        // The count is one for the untouched polygon plus n - 2 triangles, or just one when
        // polygon 0 had fewer than three indices.
        ASSERT_EQ(part.GetPolygonCount(), static_cast<int32_t>(c.after.size()));
        for (size_t i = 0; i < c.after.size(); ++i)
            EXPECT_EQ(part.polygons[i].indices, c.after[i]);
    }
}

TEST(Document, AddReturnsIndicesAndFlipReverses)
{
    CObjectPart part;
    // AddPolygon and AddVertex return the new element's index, counting from 0 separately for
    // polygons and for vertices.
    EXPECT_EQ(part.AddPolygon(Poly({0, 1, 2})), 0);
    EXPECT_EQ(part.AddPolygon(Poly({3, 4, 5, 6})), 1);
    EXPECT_EQ(part.AddVertex(CVertex{}), 0);
    EXPECT_EQ(part.AddVertex(CVertex{}), 1);
    // FlipPolygon reverses the index order of one polygon and leaves polygon 0 as it was.
    part.FlipPolygon(1);
    EXPECT_EQ(part.polygons[1].indices, (std::vector<int32_t>{6, 5, 4, 3}));

    // A copy of a part is a copy of everything it holds.
    CObjectPart copy = part;
    // Changing the copy's index must leave the original at 0, so a copied part shares no polygon
    // storage with its source.
    copy.polygons[0].indices[0] = 42;
    EXPECT_EQ(part.polygons[0].indices[0], 0);
}

TEST(Document, BoundingBoxStartsAtTenThousand)
{
    struct Case {
        std::vector<std::array<double, 3>> vertices;
        std::array<double, 3> axis;
        std::array<double, 6> box;  // min x y z, max x y z
    };
    // Min starts at 10000 and max at -10000, so an empty part gives an inverted box. In case two,
    // x values of 20000 and 30000 never get below the starting min, so minX stays 10000 while maxX
    // becomes 30000. In case three, the axis is added to each vertex: (1, 2, 3) + (10, 20, 30) =
    // (11, 22, 33).
    const Case cases[] = {
        {{}, {0, 0, 0}, {10000, 10000, 10000, -10000, -10000, -10000}},
        {{{20000, 1, 2}, {30000, -1, 5}}, {0, 0, 0}, {10000, -1, 2, 30000, 1, 5}},
        {{{1, 2, 3}}, {10, 20, 30}, {11, 22, 33, 11, 22, 33}},
    };
    for (const Case& c : cases) {
        CObjectPart part;
        part.axis.x = c.axis[0];
        part.axis.y = c.axis[1];
        part.axis.z = c.axis[2];
        for (const auto& v : c.vertices) {
            CVertex vx;
            vx.x = v[0];
            vx.y = v[1];
            vx.z = v[2];
            part.AddVertex(vx);
        }
        CBoundingBox b;
        part.GetBoundingBox(b);
        // GetBoundingBox also copies the part's axis into the box.
        EXPECT_EQ(b.axisX, c.axis[0]);
        EXPECT_EQ(b.minX, c.box[0]);
        EXPECT_EQ(b.minY, c.box[1]);
        EXPECT_EQ(b.minZ, c.box[2]);
        EXPECT_EQ(b.maxX, c.box[3]);
        EXPECT_EQ(b.maxY, c.box[4]);
        EXPECT_EQ(b.maxZ, c.box[5]);
    }
}

TEST(Document, VectorKeepsUnitVectorOfZeroLength)
{
    CVector v;
    // Set works out the length and the unit vector: (3, 0, 4) has length 5, giving unit 0.6 and
    // 0.8.
    v.Set(3, 0, 4);
    EXPECT_DOUBLE_EQ(v.length, 5);
    EXPECT_DOUBLE_EQ(v.unitX, 0.6);
    EXPECT_DOUBLE_EQ(v.unitZ, 0.8);
    // A zero-length vector sets length to 0 but keeps the unit vector of the previous Set rather
    // than dividing by zero.
    v.Set(0, 0, 0);
    EXPECT_EQ(v.length, 0);
    EXPECT_DOUBLE_EQ(v.unitX, 0.6);
    EXPECT_DOUBLE_EQ(v.unitZ, 0.8);

    CObjectPart part;
    CVertex vx;
    vx.nx = 0;
    vx.ny = 2;
    part.AddVertex(vx);
    // GetVertexNormal builds a vector from the vertex's normal components, so a normal of length 2
    // along y comes back with unitY 1.
    EXPECT_DOUBLE_EQ(part.GetVertexNormal(0).unitY, 1);
}

TEST(Document, BitmapListNameStopsAtComma)
{
    // The list name is the text before the first comma: ",x" gives an empty name, "a,b,c" gives
    // "a", and text with no comma is kept whole.
    const std::pair<std::string, std::string> cases[] = {
        {"a.bmp,1", "a.bmp"}, {"a.bmp", "a.bmp"}, {",x", ""}, {"", ""}, {"a,b,c", "a"}};
    for (const auto& [text, listName] : cases) {
        CFSBitmap b;
        b.fileName = text;
        b.SetName(text);
        EXPECT_EQ(b.GetName(), listName) << text;
        // SetName changes only the list name; fileName keeps the full text with its comma part.
        EXPECT_EQ(b.fileName, text);
    }
}

TEST(Materials, SlotMapAndEquality)
{
    CMaterial a, b;
    b.diffuse = PackARGB(1, 2, 3, 4);
    CMaterialList list;
    EXPECT_EQ(list.Add(a), 0);
    EXPECT_EQ(list.Add(b), 1);
    // Add stores a material only when no stored one is equal to it; otherwise it returns the
    // earlier index. Every Add still takes a new slot, so three adds give three slots but two
    // unique materials.
    EXPECT_EQ(list.Add(a), 0);
    EXPECT_EQ(list.GetSlotCount(), 3);
    EXPECT_EQ(list.GetUniqueCount(), 2);
    // MapSlot turns a slot into the index of its unique material, with -1 for any slot outside 0
    // to slot count - 1.
    EXPECT_EQ(list.MapSlot(0), 0);
    EXPECT_EQ(list.MapSlot(1), 1);
    EXPECT_EQ(list.MapSlot(2), 0);
    EXPECT_EQ(list.MapSlot(3), -1);
    EXPECT_EQ(list.MapSlot(-1), -1);
    // GetMaterial takes a unique index, not a slot, so index 2 is out of range with two unique
    // materials and gives null.
    EXPECT_EQ(list.GetMaterial(2), nullptr);
    EXPECT_EQ(list.GetMaterial(-1), nullptr);
    ASSERT_NE(list.GetMaterial(1), nullptr);
    EXPECT_EQ(list.GetMaterial(1)->diffuse, PackARGB(1, 2, 3, 4));
}

TEST(Materials, WhatTakesPartInEquality)
{
    struct Case {
        const char* what;
        void (*change)(CMaterial&);
        bool equal;
    };
    // IsEqual ignores the name and the fifth texture slot; every other field listed here, and the
    // other texture slots, count.
    const Case cases[] = {
        {"name", [](CMaterial& m) { m.SetName("OTHER"); }, true},
        {"fifth texture", [](CMaterial& m) { m.textures[kMatTexFifth] = 3; }, true},
        {"power", [](CMaterial& m) { m.power = 2; }, false},
        {"emissive", [](CMaterial& m) { m.emissive = 1; }, false},
        {"ambient", [](CMaterial& m) { m.ambient = 1; }, false},
        {"specular", [](CMaterial& m) { m.specular = 1; }, false},
        {"diffuse", [](CMaterial& m) { m.diffuse = 1; }, false},
        {"source blend", [](CMaterial& m) { m.sourceBlend = 5; }, false},
        {"destination blend", [](CMaterial& m) { m.destinationBlend = 6; }, false},
        {"alpha function", [](CMaterial& m) { m.alphaFunction = 7; }, false},
        {"alpha reference", [](CMaterial& m) { m.alphaReference = 0.5f; }, false},
        {"further", [](CMaterial& m) { m.further = 0.5f; }, false},
        {"blending", [](CMaterial& m) { m.blending = 1; }, false},
        {"first texture", [](CMaterial& m) { m.textures[kMatTexFirst] = 0; }, false},
        {"second texture", [](CMaterial& m) { m.textures[kMatTexSecond] = 0; }, false},
        {"night texture", [](CMaterial& m) { m.textures[kMatTexNight] = 0; }, false},
        {"environment texture", [](CMaterial& m) { m.textures[kMatTexEnvironment] = 255; }, false},
    };
    for (const Case& c : cases) {
        CMaterial a, b;
        c.change(b);
        EXPECT_EQ(a.IsEqual(b), c.equal) << c.what;
        CMaterialList list;
        list.Add(a);
        // Add relies on IsEqual, so a change that IsEqual ignores makes Add reuse index 0.
        EXPECT_EQ(list.Add(b), c.equal ? 0 : 1) << c.what;
    }
}

TEST(Materials, NameFieldKeeps31Characters)
{
    CMaterial m;
    // SetName keeps only the first 31 characters of a longer name.
    m.SetName(std::string(40, 'x'));
    EXPECT_EQ(m.name.size(), 31u);
}

TEST(Materials, PackKeepsRedInTheLowByte)
{
    // PackARGB takes red, green, blue, alpha and places red in bits 0 to 7, green in 8 to 15, blue
    // in 16 to 23 and alpha in 24 to 31; UnpackARGB reverses this.
    EXPECT_EQ(PackARGB(0x11, 0x22, 0x33, 0x44), 0x44332211u);
    const UnpackedARGB u = UnpackARGB(0x44332211u);
    EXPECT_EQ(u.red, 0x11);
    EXPECT_EQ(u.green, 0x22);
    EXPECT_EQ(u.blue, 0x33);
    EXPECT_EQ(u.alpha, 0x44);
}

TEST(Textures, FindAndAdd)
{
    CTextureList list;
    EXPECT_EQ(list.Find("a.bmp"), -1);
    // Get gives null for an index with no entry, and the empty list has none.
    EXPECT_EQ(list.Get(0), nullptr);

    EXPECT_EQ(list.Add(Bitmap("tex.bmp")), 0);
    // Names match without regard to case, and the entry first stored keeps its own file name.
    EXPECT_EQ(list.Add(Bitmap("Tex.BMP")), 0);  // same name in another case
    EXPECT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list.Get(0)->fileName, "tex.bmp");

    // An entry "a.bmp" and one "a.bmp,1": the latter's file name is not found under
    // the former's list name, so it is stored again; Find then gives the later one.
    EXPECT_EQ(list.Add(Bitmap("a.bmp")), 1);
    // "a.bmp" takes entry 1, and this add makes entry 2, whose list name is also "a.bmp".
    EXPECT_EQ(list.Add(Bitmap("a.bmp,1")), 2);
    // When two entries share a list name, Find returns the later one.
    EXPECT_EQ(list.Find("a.bmp"), 2);
    EXPECT_EQ(list.Find("A.BMP"), 2);
    EXPECT_EQ(list.Add(Bitmap("a.bmp,1")), 3);  // and stored again on every add

    // Each of the five adds took a slot, the reused ones included. Slot 1 was the "Tex.BMP" add
    // that reused entry 0, and slot 4 the last add, stored as entry 3.
    EXPECT_EQ(list.GetSlotCount(), 5);
    EXPECT_EQ(list.MapSlot(1), 0);
    EXPECT_EQ(list.MapSlot(4), 3);
    EXPECT_EQ(list.MapSlot(5), -1);
    // Get takes an entry index, and only entries 0 to 3 exist.
    EXPECT_EQ(list.Get(4), nullptr);
    EXPECT_EQ(list.Get(-1), nullptr);

    // DeleteAll drops the entries but leaves the slot map, so the slot count stays 5.
    list.DeleteAll();
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.GetSlotCount(), 5);
}

TEST(Textures, CaseFoldingIsAsciiOnly)
{
    // Only ASCII letters fold; bytes above 127 match only when they are the same byte.
    EXPECT_TRUE(SameTextNoCase("ABC.bmp", "abc.BMP"));
    EXPECT_FALSE(SameTextNoCase("\xC9", "\xE9"));  // accented letters match only exactly
    // Text of different lengths never matches, even when one is a prefix of the other.
    EXPECT_FALSE(SameTextNoCase("ab", "abc"));
}

TEST(Document, FreeDocumentClearsThePointers)
{
    CurrentDoc = std::make_unique<CPelmarDoc>();
    // CurrentObject points at an object owned by CurrentDoc, so FreeDocument must clear it along
    // with the document.
    CurrentObject = CurrentDoc->FirstObject();
    FreeDocument();
    EXPECT_EQ(CurrentDoc, nullptr);
    EXPECT_EQ(CurrentObject, nullptr);
    FreeDocument();  // twice is harmless
}
