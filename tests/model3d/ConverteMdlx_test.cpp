// MDLX models into the document: textures, materials, the scene graph and the parts
// of the last level of detail.
#include "model3d/ConverteMdlx.h"

#include "fixtures/MdlxWriter.h"
#include "model3d/ModelLimits.h"
#include "platform/Numbers.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

using Vtx = MdlxModel::Vertex;

Vtx V(float x, float y, float z, float u = 0, float v = 0, float nx = 0, float ny = 1, float nz = 0)
{
    Vtx r;
    r.x = x, r.y = y, r.z = z, r.u = u, r.v = v, r.nx = nx, r.ny = ny, r.nz = nz;
    return r;
}

// Rotation of 90 degrees about z in the row-vector convention: (1,0,0) -> (0,1,0).
std::array<float, 16> RotZ90() { return {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }

// The model of the acceptance case: two levels of detail, a scene graph three levels
// deep (node 0 -> node 1 -> node 2, and node 3 beside node 1), three materials, two
// textures with one name given twice.
MdlxModel SampleModel()
{
    MdlxModel m;
    m.textures = {"body.bmp", "wing.bmp", "BODY.bmp"};
    MdlxModel::Material m0;
    m0.flags = 0x02;
    m0.diffuseTexture = 2;  // the repeated name: the body texture
    m0.diffuse = {1, 0, 0, 1};
    MdlxModel::Material m1;
    m1.flags = 0x02 | 0x80 | 0x20 | 0x08;
    m1.diffuseTexture = 1;
    m1.nightTexture = 2;
    m1.environmentTexture = 1;
    m1.secondTexture = 0;
    m1.firstTexture = 1;
    m1.sourceBlend = 5;
    m1.destinationBlend = 6;
    m1.power = 8;
    m1.specular = {0.5f, 0.5f, 0.5f, 1};
    MdlxModel::Material m2;
    m2.flags = 0x60;
    m2.environmentTexture = 1;
    m2.diffuse = {0.5f, 0.25f, 1, 1};
    m.materials = {m0, m1, m2};

    m.vertexSections = {
        {V(0, 0, 0, 0.25f, 0.25f), V(1, 0, 0, 1, 0), V(0, 1, 0, 0, 1), V(0, 0, 1)},
        {V(1, 0, 0, 0, 0, 1, 0, 0), V(2, 0, 0), V(1, 1, 0)},
    };
    m.triangles = {{0, 1, 2}, {1, 2, 3}, {0, 2, 1}};
    m.matrices = {MdlxTranslation(10, 0, 0), MdlxTranslation(0, 5, 0), RotZ90(), MdlxTranslation(0, 0, -3)};
    m.amap = {0, 1, 2, 3};
    m.nodes.resize(4);
    m.nodes[0] = {1, -1, 0};
    m.nodes[1] = {2, 3, 1};
    m.nodes[2] = {-1, -1, 2};
    m.nodes[3] = {-1, -1, 3};

    MdlxModel::Part a{0, 0, 0, 0, 3, 0, 3};  // node, material, section, first, count, first index, count
    MdlxModel::Part b{1, 1, 0, 0, 4, 3, 3};
    MdlxModel::Part c{2, 2, 1, 0, 3, 6, 3};
    MdlxModel::Part d{3, 0, 1, 1, 2, 0, 0};
    m.lods = {{MdlxModel::Part{0, 0, 0, 0, 1, 0, 0}}, {a, b, c, d}};
    return m;
}

struct Converted {
    CPelmarDoc doc;
    CFSObject& object() { return *doc.FirstObject(); }
};

void Convert(const MdlxModel& m, Converted& out) { ConverteMdlxMemoria(BuildMdlx(m), out.doc, out.object()); }

}  // namespace

TEST(MdlxConversion, TexturesFromTheTextList)
{
    Converted c;
    Convert(SampleModel(), c);
    const CTextureList& t = c.doc.textures;
    ASSERT_EQ(t.GetCount(), 2);
    EXPECT_EQ(t.Get(0)->fileName, "body.bmp");
    EXPECT_EQ(t.Get(0)->GetName(), "body.bmp");
    EXPECT_EQ(t.Get(0)->source, 0);
    EXPECT_EQ(t.Get(1)->fileName, "wing.bmp");
    EXPECT_EQ(t.GetSlotCount(), 3);
    EXPECT_EQ(t.MapSlot(2), 0);
}

// A texture the materials name only as their environment picture is marked so (the
// simulator has its own); one also drawn as a surface's texture is not.
TEST(MdlxConversion, ATextureNamedOnlyAsTheEnvironmentIsMarked)
{
    MdlxModel m = SampleModel();
    m.textures.push_back("sim_env.bmp");
    m.materials[2].flags = 0x20;
    m.materials[2].environmentTexture = 3;
    Converted c;
    Convert(m, c);
    const CTextureList& t = c.doc.textures;
    ASSERT_EQ(t.GetCount(), 3);
    EXPECT_EQ(t.Get(2)->fileName, "sim_env.bmp");
    EXPECT_EQ(t.Get(2)->environment, 1);
    EXPECT_EQ(t.Get(1)->environment, 0) << "wing.bmp is an environment and a surface texture";
    EXPECT_EQ(t.Get(0)->environment, 0);
}

TEST(MdlxConversion, Materials)
{
    Converted c;
    Convert(SampleModel(), c);
    const CMaterialList& ml = c.doc.materials;
    ASSERT_EQ(ml.GetSlotCount(), 3);
    ASSERT_EQ(ml.GetUniqueCount(), 3);

    const CMaterial& m0 = *ml.GetMaterial(ml.MapSlot(0));
    EXPECT_EQ(m0.name, "MATERIAL0");
    EXPECT_EQ(m0.diffuse, PackARGB(255, 0, 0, 255));
    EXPECT_EQ(m0.ambient, 0xFF404040u);  // ambient and emissive keep their defaults
    EXPECT_EQ(m0.emissive, 0xFF000000u);
    EXPECT_EQ(m0.blending, 0);          // one and zero: opaque
    EXPECT_EQ(m0.textures[kMatTexFifth], 0);  // TEXT 2 is the body texture, unique entry 0
    EXPECT_EQ(m0.textures[kMatTexSecond], -1);
    EXPECT_EQ(m0.textures[kMatTexNight], -1);
    EXPECT_EQ(m0.textures[kMatTexEnvironment], -1);

    const CMaterial& m1 = *ml.GetMaterial(ml.MapSlot(1));
    EXPECT_EQ(m1.name, "MATERIAL1");
    EXPECT_EQ(m1.blending, 1);
    EXPECT_EQ(m1.sourceBlend, 5);
    EXPECT_EQ(m1.destinationBlend, 6);
    EXPECT_EQ(m1.power, 8);
    EXPECT_EQ(m1.specular, PackARGB(127, 127, 127, 255));
    EXPECT_EQ(m1.textures[kMatTexFirst], 1);
    EXPECT_EQ(m1.textures[kMatTexSecond], 0);
    EXPECT_EQ(m1.textures[kMatTexNight], 0);
    EXPECT_EQ(m1.textures[kMatTexEnvironment], 1);
    EXPECT_EQ(m1.textures[kMatTexFifth], 1);

    const CMaterial& m2 = *ml.GetMaterial(ml.MapSlot(2));
    EXPECT_EQ(m2.diffuse, PackARGB(127, 63, 255, 255));
    EXPECT_EQ(m2.textures[kMatTexEnvironment], 255);  // flags 0x60: the environment picture
}

TEST(MdlxConversion, PartsOfTheLastLevelWithWorldTransforms)
{
    Converted c;
    Convert(SampleModel(), c);
    CFSObject& o = c.object();
    ASSERT_EQ(o.GetPartCount(), 4);

    const CObjectPart& a = *o.parts[0];
    EXPECT_EQ(a.name, "0");
    EXPECT_EQ(a.layer, 0);
    EXPECT_EQ(a.material, 0);
    EXPECT_EQ(a.texture, 0);
    ASSERT_EQ(a.GetVertexCount(), 3);
    EXPECT_DOUBLE_EQ(a.vertices[0].x, 10);  // node 0: translation (10, 0, 0)
    EXPECT_DOUBLE_EQ(a.vertices[2].y, 1);
    EXPECT_EQ(a.vertices[0].u, 4096);
    EXPECT_EQ(a.vertices[0].v, 16384 - 4096);
    EXPECT_EQ(a.vertices[1].u, 16384);
    EXPECT_EQ(a.vertices[1].v, 16384);
    ASSERT_EQ(a.GetPolygonCount(), 1);
    EXPECT_EQ(a.polygons[0].indices, (std::vector<int32_t>{2, 1, 0}));  // file winding reversed

    const CObjectPart& b = *o.parts[1];  // node 1 under node 0
    EXPECT_EQ(b.material, 1);
    EXPECT_EQ(b.texture, 1);
    EXPECT_DOUBLE_EQ(b.vertices[3].x, 10);
    EXPECT_DOUBLE_EQ(b.vertices[3].y, 5);
    EXPECT_DOUBLE_EQ(b.vertices[3].z, 1);
    EXPECT_EQ(b.polygons[0].indices, (std::vector<int32_t>{3, 2, 1}));

    const CObjectPart& cpart = *o.parts[2];  // node 2: rotated, under node 1 and node 0
    EXPECT_EQ(cpart.texture, -1);
    ASSERT_EQ(cpart.GetVertexCount(), 3);
    EXPECT_NEAR(cpart.vertices[0].x, 10, 1e-6);
    EXPECT_NEAR(cpart.vertices[0].y, 6, 1e-6);
    EXPECT_NEAR(cpart.vertices[0].z, 0, 1e-6);
    EXPECT_NEAR(cpart.vertices[0].nx, 0, 1e-6);  // the normal turns but does not move
    EXPECT_NEAR(cpart.vertices[0].ny, 1, 1e-6);
    EXPECT_NEAR(cpart.vertices[2].x, 9, 1e-6);  // (1, 1, 0) turned is (-1, 1, 0)
    EXPECT_NEAR(cpart.vertices[2].y, 6, 1e-6);
    EXPECT_EQ(cpart.polygons[0].indices, (std::vector<int32_t>{1, 2, 0}));

    const CObjectPart& d = *o.parts[3];  // node 3 beside node 1: under node 0 only
    ASSERT_EQ(d.GetVertexCount(), 2);
    EXPECT_DOUBLE_EQ(d.vertices[0].x, 12);
    EXPECT_DOUBLE_EQ(d.vertices[0].z, -3);
    EXPECT_EQ(d.GetPolygonCount(), 0);
}

TEST(MdlxConversion, ExteWhenThereIsNoMdld)
{
    for (const char* tag : {"EXTE", "INTE"}) {
        MdlxModel m = SampleModel();
        m.dataTag = tag;
        Converted c;
        Convert(m, c);
        const bool converted = std::string(tag) == "EXTE";
        EXPECT_EQ(c.object().GetPartCount(), converted ? 4 : 0) << tag;
        EXPECT_EQ(c.doc.textures.GetCount(), converted ? 2 : 0) << tag;
    }
}

TEST(MdlxConversion, MissingNodeOrSectionBuildsNoVertices)
{
    MdlxModel m = SampleModel();
    m.lods.back()[0].node = 9;
    m.lods.back()[1].vertexSection = 5;
    Converted c;
    Convert(m, c);
    ASSERT_EQ(c.object().GetPartCount(), 4);
    EXPECT_EQ(c.object().parts[0]->GetVertexCount(), 0);
    EXPECT_EQ(c.object().parts[0]->GetPolygonCount(), 0);
    EXPECT_EQ(c.object().parts[1]->GetVertexCount(), 0);
    EXPECT_EQ(c.object().parts[1]->GetPolygonCount(), 0);
    EXPECT_EQ(c.object().parts[2]->GetVertexCount(), 3);
}

TEST(MdlxConversion, SceneGraphCycleIsWalkedOnce)
{
    MdlxModel m = SampleModel();
    m.nodes[2].child = 0;    // back to the root
    m.nodes[3].sibling = 1;  // and round the siblings
    Converted c;
    Convert(m, c);
    ASSERT_EQ(c.object().GetPartCount(), 4);
    EXPECT_DOUBLE_EQ(c.object().parts[1]->vertices[3].y, 5);
}

TEST(MdlxConversion, UnreachedNodeKeepsTheIdentity)
{
    MdlxModel m = SampleModel();
    m.nodes[1].sibling = -1;  // node 3 is reached by no link now
    Converted c;
    Convert(m, c);
    EXPECT_DOUBLE_EQ(c.object().parts[3]->vertices[0].x, 2);
    EXPECT_DOUBLE_EQ(c.object().parts[3]->vertices[0].z, 0);
}

TEST(MdlxConversion, ReferencesOutsideTheirArraysEndTheRead)
{
    struct Case {
        const char* what;
        void (*change)(MdlxModel&);
    };
    const Case cases[] = {
        {"scene link outside", [](MdlxModel& m) { m.nodes[1].child = 7; }},
        {"AMAP record outside", [](MdlxModel& m) { m.nodes[2].amapRecord = 4; }},
        {"TRAN matrix outside", [](MdlxModel& m) { m.amap[1] = 9; }},
        {"no scene graph", [](MdlxModel& m) { m.nodes.clear(); }},
        {"vertex range outside", [](MdlxModel& m) { m.lods.back()[0].vertexCount = 5; }},
        {"negative first vertex", [](MdlxModel& m) { m.lods.back()[0].firstVertex = -1; }},
        {"index range outside", [](MdlxModel& m) { m.lods.back()[2].firstIndex = 9; }},
        {"index names no vertex of the part", [](MdlxModel& m) { m.triangles[0][1] = 3; }},
    };
    for (const Case& c : cases) {
        MdlxModel m = SampleModel();
        c.change(m);
        Converted out;
        EXPECT_THROW(Convert(m, out), ERangeError) << c.what;
    }
}

TEST(MdlxConversion, ColourBeyondOneIsClamped)
{
    MdlxModel m = SampleModel();
    m.materials[0].diffuse = {2.0f, -1.0f, 0.999f, NAN};
    Converted c;
    Convert(m, c);
    EXPECT_EQ(c.doc.materials.GetMaterial(0)->diffuse, PackARGB(255, 0, 254, 0));
}

TEST(MdlxConversion, TextureNumberOutsideTheListIsNone)
{
    MdlxModel m = SampleModel();
    m.materials[0].diffuseTexture = 3;
    m.materials[1].nightTexture = -2;
    Converted c;
    Convert(m, c);
    EXPECT_EQ(c.object().parts[0]->texture, -1);
    EXPECT_EQ(c.doc.materials.GetMaterial(1)->textures[kMatTexNight], -1);
}

TEST(MdlxConversion, FilesShapedLikeRealOnes)
{
    // The chunks real files carry around the ones converted change nothing in what is
    // read: every part and triangle of the last level, as from the plain file.
    const MdlxModel plain = SampleModel();
    MdlxModel real = plain;
    real.realFileChunks = true;
    Converted a, b;
    EXPECT_EQ(ConverteMdlxMemoria(BuildMdlx(plain), a.doc, a.object()), "");
    EXPECT_EQ(ConverteMdlxMemoria(BuildMdlx(real), b.doc, b.object()), "");
    ASSERT_EQ(b.object().GetPartCount(), 4);
    for (int i = 0; i < 4; ++i) {
        const CObjectPart& pa = *a.object().parts[static_cast<size_t>(i)];
        const CObjectPart& pb = *b.object().parts[static_cast<size_t>(i)];
        ASSERT_EQ(pb.GetVertexCount(), pa.GetVertexCount()) << i;
        ASSERT_EQ(pb.GetPolygonCount(), pa.GetPolygonCount()) << i;
        for (int32_t k = 0; k < pa.GetPolygonCount(); ++k)
            EXPECT_EQ(pb.polygons[static_cast<size_t>(k)].indices, pa.polygons[static_cast<size_t>(k)].indices);
        for (int32_t k = 0; k < pa.GetVertexCount(); ++k) {
            EXPECT_EQ(pb.vertices[static_cast<size_t>(k)].x, pa.vertices[static_cast<size_t>(k)].x);
            EXPECT_EQ(pb.vertices[static_cast<size_t>(k)].v, pa.vertices[static_cast<size_t>(k)].v);
        }
    }
    EXPECT_EQ(b.doc.textures.GetCount(), 2);  // no texture of a chunk that was not read
    EXPECT_EQ(b.doc.materials.GetSlotCount(), 3);
}

TEST(MdlxConversion, FilesShapedLikeRealOnesWithASizePastItsParent)
{
    // The same file with one chunk's size running past its parent: that level ends
    // with a reason, and what the levels around it hold is still converted.
    struct Case {
        const char* tag;
        int skip;       // chunks of that tag before the one that grows
        int parts;      // of the last level read
        int triangles;
        const char* within;  // the chunk whose level ends
    };
    const Case cases[] = {
        // The TANS after the two VERTs: both vertex sections are read.
        {"TANS", 0, 4, 3, "chunk \"VERB\""},
        // The second LODE: the first level is the last one read.
        {"LODE", 1, 1, 0, "chunk \"LODT\""},
    };
    for (const Case& c : cases) {
        MdlxModel m = SampleModel();
        m.realFileChunks = true;
        std::vector<uint8_t> file = BuildMdlx(m);
        ASSERT_TRUE(GrowChunkSize(file, c.tag, 100000, c.skip)) << c.tag;
        Converted out;
        const std::string reason = ConverteMdlxMemoria(file, out.doc, out.object());
        EXPECT_EQ(reason.rfind("chunk \"MDLD\" at offset ", 0), 0u) << reason;
        EXPECT_NE(reason.find(std::string(c.within) + " at offset "), std::string::npos) << reason;
        EXPECT_NE(reason.find("chunk \"" + std::string(c.tag) + "\" at offset "), std::string::npos) << reason;
        EXPECT_NE(reason.find("bytes run past the end of its parent at "), std::string::npos) << reason;
        EXPECT_EQ(reason.find("more problems"), std::string::npos) << reason;
        EXPECT_EQ(out.object().GetPartCount(), c.parts) << c.tag;
        int triangles = 0;
        for (const auto& p : out.object().parts)
            triangles += p->GetPolygonCount();
        EXPECT_EQ(triangles, c.triangles) << c.tag;
    }
}

TEST(MdlxConversion, LargeGridModel)
{
    const MdlxModel m = MakeGridMdlx(100000);
    Converted c;
    Convert(m, c);
    int64_t triangles = 0;
    for (const auto& p : c.object().parts)
        triangles += p->GetPolygonCount();
    EXPECT_GE(triangles, 100000);
    EXPECT_LT(triangles, 100010);
}

// The bounds on what one model may build: parts that name the same vertices and
// triangles over and over reach exactly the bound and are read; one vertex or one
// triangle more ends the read with the bound's reason.
TEST(MdlxConversion, VertexAndPolygonBoundsHoldExactly)
{
    struct Case {
        const char* what;
        int parts, verticesPerPart, trianglesPerPart;  // parts that fill the bound
        bool onePast;                                  // then a part of 3 vertices and 1 triangle
        const char* reason;
    };
    const Case cases[] = {
        {"vertices at the bound", 4000, 1000, 0, false, nullptr},
        {"one vertex past", 4000, 1000, 0, true, "more than 4000000 vertices in the model"},
        {"polygons at the bound", 2000, 1000, 2000, false, nullptr},
        {"one polygon past", 2000, 1000, 2000, true, "more than 4000000 polygons in the model"},
    };
    for (const Case& c : cases) {
        MdlxModel m;
        m.textures = {"grid.bmp"};
        m.materials = {MdlxModel::Material{}};
        m.matrices = {MdlxIdentity()};
        m.amap = {0};
        m.nodes = {MdlxModel::Node{}};
        m.vertexSections.assign(1, std::vector<Vtx>(1000, V(0, 0, 0)));
        for (int t = 0; t < 2000; ++t)
            m.triangles.push_back({uint16_t(t % 1000), uint16_t((t + 1) % 1000), uint16_t((t + 2) % 1000)});
        std::vector<MdlxModel::Part> parts(static_cast<size_t>(c.parts),
                                           MdlxModel::Part{0, 0, 0, 0, c.verticesPerPart, 0, 3 * c.trianglesPerPart});
        if (c.onePast)
            parts.push_back(MdlxModel::Part{0, 0, 0, 0, c.trianglesPerPart ? 3 : 1, 0, c.trianglesPerPart ? 3 : 0});
        m.lods = {parts};
        Converted out;
        if (!c.reason) {
            EXPECT_NO_THROW(Convert(m, out)) << c.what;
            continue;
        }
        try {
            Convert(m, out);
            ADD_FAILURE() << c.what << ": read";
        } catch (const ERangeError& e) {
            const auto* place = dynamic_cast<const ModelFailurePlace*>(&e);
            ASSERT_NE(place, nullptr) << c.what;
            EXPECT_NE(place->Where().find(c.reason), std::string::npos) << c.what << ": " << place->Where();
        }
    }
}
