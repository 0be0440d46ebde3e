// The scene build and the drawing pass, headless: a recording device keeps every
// call the drawing makes, so the tests compare state sequences.

#include "model3d/Scene.h"

#include "platform/render3d/Viewport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

using namespace render3d;

namespace {

// Implements SceneDevice with no GPU. Each setter and draw call appends one text line to `calls`,
// in call order. Render and stage states are also written into `block`, so tests can compare the
// exact sequence a drawing pass produces. The viewport call is ignored and records nothing.
class RecordingDevice : public SceneDevice {
public:
    std::vector<std::string> calls;
    // Starts from the defaults. A test can write into it before drawing to present state left by
    // an earlier pass, as the bias test does by setting blending to 1.
    StateBlock block = StateBlock::Defaults();
    // Returned by GetTransform. They stay identity unless a test sets them, which the reflection
    // test does to check the sphere-map coordinates.
    Matrix world = Matrix::Identity(), view = Matrix::Identity();

    void SetCurrentViewport(Viewport&) override {}
    void SetMaterial(const Material& m) override
    {
        std::ostringstream s;
        // Only the diffuse red and alpha are kept, so a white opaque material reads "material
        // 1,1".
        s << "material " << m.diffuse.x() << ',' << m.diffuse.w();
        calls.push_back(s.str());
    }
    // Reads back what SetRenderState last stored, so GetRenderState and the recorded calls agree.
    uint32_t GetRenderState(RenderState s) const override { return block.render[int(s)]; }
    void SetRenderState(RenderState s, uint32_t v) override
    {
        block.render[int(s)] = v;
        // Recorded as "rs <name>=<value>"; for example, turning blending on gives "rs blend=1".
        calls.push_back("rs " + std::string(Name(s)) + "=" + std::to_string(v));
    }
    void SetTextureStageState(int stage, StageState s, uint32_t v) override
    {
        block.stage[stage][int(s)] = v;
        // Recorded as "ts<stage> <name>=<value>", so "ts1 cop=1" is stage 1's ColorOp set to 1.
        calls.push_back("ts" + std::to_string(stage) + " " + Name(s) + "=" + std::to_string(v));
    }
    void SetTexture(int stage, std::shared_ptr<Texture> t) override
    {
        // Textures are told apart by width, which each test keeps distinct through Tex. A null
        // texture records "none".
        calls.push_back("tex" + std::to_string(stage) + "=" + (t ? std::to_string(t->Width()) : "none"));
    }
    // Any transform type other than World gets the view matrix.
    Matrix GetTransform(TransformType t) const override { return t == TransformType::World ? world : view; }
    // Lines record the count passed in. Triangles record the index buffer's count, so one triangle
    // reads "tris 3".
    void DrawLines(VertexBuffer&, uint32_t count) override { calls.push_back("lines " + std::to_string(count)); }
    void DrawTriangles(VertexBuffer&, IndexBuffer& ib) override
    {
        calls.push_back("tris " + std::to_string(ib.Count()));
    }

    // The calls of one kind only ("rs", "ts0", "tex"...).
    std::vector<std::string> Only(const std::string& prefix) const
    {
        // rfind at position 0 is a starts-with test. So "ts" matches every stage, while "rs"
        // matches only render states.
        std::vector<std::string> r;
        for (const auto& c : calls)
            if (c.rfind(prefix, 0) == 0)
                r.push_back(c);
        return r;
    }

    static const char* Name(RenderState s)
    {
        // Any state not listed records as "other", so two unlisted states cannot be told apart in
        // a sequence.
        switch (s) {
        case RenderState::AlphaBlendEnable: return "blend";
        case RenderState::ZBias: return "bias";
        case RenderState::SrcBlend: return "src";
        case RenderState::DestBlend: return "dst";
        case RenderState::AlphaFunc: return "afunc";
        case RenderState::AlphaRef: return "aref";
        case RenderState::AlphaTestEnable: return "atest";
        case RenderState::TextureFactor: return "tfactor";
        default: return "other";
        }
    }
    static const char* Name(StageState s)
    {
        switch (s) {
        case StageState::ColorOp: return "cop";
        case StageState::ColorArg1: return "carg1";
        case StageState::ColorArg2: return "carg2";
        case StageState::AlphaOp: return "aop";
        case StageState::AlphaArg1: return "aarg1";
        case StageState::AlphaArg2: return "aarg2";
        case StageState::TexCoordIndex: return "tci";
        case StageState::MagFilter: return "mag";
        case StageState::MinFilter: return "min";
        default: return "other";
        }
    }
};

// A texture whose width tells which one the drawing set.
SceneTexture Tex(int width, bool alpha = false, bool reflective = false, int night = -1)
{
    SceneTexture t;
    // Cleared so the build takes the texture as usable. The material test uses a
    // default-constructed SceneTexture as its failed entry.
    t.failed = false;
    t.hasAlpha = alpha;
    t.reflective = reflective;
    // -1 means no night texture. The night test gives slot 0 a night texture held in slot 1.
    t.nightSlot = night;
    t.texture = std::make_shared<Texture>();
    // A width-by-1 picture of opaque white, four bytes a pixel, with a row pitch of width*4. For
    // example, Tex(4) fills 16 bytes.
    std::vector<uint8_t> px(size_t(width) * 4, 0xFF);
    t.texture->Update(px.data(), width, 1, width * 4);
    return t;
}

// A part with one triangle (or the given polygons) over four vertices.
std::unique_ptr<CObjectPart> Part(int texture, uint16_t layer = 0, int material = 0,
                                  std::vector<std::vector<int32_t>> polys = {{0, 1, 2}})
{
    auto p = std::make_unique<CObjectPart>();
    // Vertex i sits at (i, 2i, -i), so vertex 3 is (3, 6, -3). The load test's box of x 0..3, maxY
    // 6 and minZ -3 comes from these four points.
    for (int i = 0; i < 4; ++i) {
        CVertex v;
        v.x = i;
        v.y = i * 2;
        v.z = -i;
        v.nz = 32767;  // a raw, unnormalised normal
        // The build test expects these raw 4096 values to come out as u 0.25 and v 0.75.
        v.u = 4096;
        v.v = 4096;
        p->AddVertex(v);
    }
    // Indices are passed as given. This lets tests hand in two-point polygons, or indices such as
    // 9 and -1 that name no vertex, and see the build drop them.
    for (auto& idx : polys) {
        CPolygon poly;
        for (int32_t k : idx)
            poly.AddIndex(k);
        p->AddPolygon(poly);
    }
    // -1 is how the tests mark an untextured part.
    p->texture = texture;
    p->layer = layer;
    p->material = material;
    return p;
}

// Holds a document and the scene built from it. Tests add parts to the document's first object,
// call Build, then call Draw or inspect scene.meshTable.
struct Fixture {
    CPelmarDoc doc;
    SceneData scene;
    // Dereferences FirstObject without a check, so the document has to start with an object.
    CFSObject& obj() { return *doc.FirstObject(); }

    // Names textures so that doc.textures has n unique entries.
    void Textures(int n)
    {
        // Only doc.textures gets these names; tests fill scene.textures separately. They usually
        // add one extra entry after the n file textures, for the environment picture: slot 3 after
        // three files, slot 7 after seven.
        for (int i = 0; i < n; ++i) {
            auto b = std::make_unique<CFSBitmap>();
            b->SetName("tex" + std::to_string(i) + ".bmp");
            doc.textures.Add(std::move(b));
        }
    }
    void Build()
    {
        // The kind is copied first because mesh building depends on it. Older kinds draw textured
        // meshes with a white material, while the MDLX kind keeps its diffuse. The sort then fills
        // drawOrder.
        scene.docKind = doc.kind;
        BuildMeshes(doc, obj(), scene);
        SortDrawOrder(scene);
    }
    std::vector<std::string> Draw(const DrawSettings& s = {})
    {
        // A fresh device each time, so every pass starts from the default state block and an empty
        // record.
        RecordingDevice d;
        // The recording device ignores the viewport, so null pointers and any size will do.
        Viewport v(nullptr, nullptr, 0, 0, 10, 10);
        DrawMeshes(d, v, scene, s);
        return d.calls;
    }
};

CMaterial Mat(MaterialColour diffuse)
{
    CMaterial m;
    m.diffuse = diffuse;
    // PackARGB's first argument lands in x and its last in w. Here ambient (10,20,30,255) is
    // expected as z = 30/255, and a diffuse alpha of 51 as w = 0.2.
    m.ambient = PackARGB(10, 20, 30, 255);
    m.power = 7;
    return m;
}

}  // namespace

TEST(BuildMeshes, IndicesReversedFannedAndCheckedAgainstTheVertices)
{
    Fixture f;
    // Five polygons on one part: a triangle, a two-point line, a quad, and two triangles naming
    // vertex 9 and -1, which four vertices cannot have.
    f.obj().AddPart(Part(-1, 0, 0, {{0, 1, 2}, {0, 1}, {0, 1, 2, 3}, {0, 9, 1}, {-1, 0, 1}}));
    f.obj().AddPart(Part(-1, 0, 0, {}));  // no polygons: no mesh
    f.obj().AddPart(Part(-1));
    f.Build();
    // Three parts but two meshes. The polygonless part yields none, so the second mesh records
    // partIndex 2, not 1.
    ASSERT_EQ(f.scene.MeshCount(), 2);
    const d3dMeshEntry& e = f.scene.meshTable[0];
    // (0 1 2) -> 2 1 0; the two-point polygon and those naming vertex 9 or -1 are
    // dropped; the quad becomes a fan from its last point.
    EXPECT_EQ(e.indices, (std::vector<uint32_t>{2, 1, 0, 3, 2, 1, 3, 1, 0}));
    // 3 indices from the triangle plus 6 from the quad's two-triangle fan.
    EXPECT_EQ(e.indexCount, 9u);
    EXPECT_EQ(f.scene.meshTable[1].partIndex, 2);
    // Built from Part's vertex with i = 1, whose y is 2.
    const Vertex& v = e.vertexBuffer->Read()[1];
    EXPECT_FLOAT_EQ(v.u, 0.25f);
    EXPECT_FLOAT_EQ(v.v, 0.75f);
    EXPECT_FLOAT_EQ(v.nz, 1.0f);  // normalised
    EXPECT_FLOAT_EQ(v.y, 2.0f);
}

TEST(BuildMeshes, MaterialConversionAndTransparency)
{
    Fixture f;
    f.Textures(3);
    f.doc.materials.Add(Mat(PackARGB(128, 64, 32, 255)));
    f.doc.materials.Add(Mat(PackARGB(128, 64, 32, 51)));
    // Four slots for three file textures: slot 2 is a failed load and slot 3 is the environment
    // picture.
    f.scene.textures = {Tex(1), Tex(2, true), SceneTexture{} /* failed */, Tex(9)};
    f.obj().AddPart(Part(0, 0, 0));   // textured, opaque
    f.obj().AddPart(Part(1, 0, 0));   // texture with alpha
    f.obj().AddPart(Part(2, 0, 0));   // failed texture: drawn without
    f.obj().AddPart(Part(-1, 0, 1));  // diffuse alpha 51
    f.obj().AddPart(Part(3, 0, 99));  // slot 3 is the environment picture, not a file texture; no material
    f.obj().AddPart(Part(50, 0, 0));  // texture number beyond the table
    f.Build();
    // Every part with polygons gets a mesh, even when its texture failed or its numbers are out of
    // range.
    ASSERT_EQ(f.scene.MeshCount(), 6);
    auto& t = f.scene.meshTable;
    EXPECT_EQ(t[0].textureSlot, 0);
    EXPECT_FALSE(t[0].transparent);
    // With a usable texture an older kind turns ambient white as well as diffuse. The
    // failed-texture mesh below keeps its ambient.
    EXPECT_EQ(t[0].material.ambient, QVector4D(1, 1, 1, 1));
    EXPECT_EQ(t[0].material.diffuse, QVector4D(1, 1, 1, 1));  // white with the texture (older kinds)
    EXPECT_FLOAT_EQ(t[0].material.power, 7.0f);
    EXPECT_TRUE(t[1].transparent);
    EXPECT_EQ(t[2].textureSlot, -1);
    // The packed byte divided by 255: 128/255, about 0.502.
    EXPECT_NEAR(t[2].material.diffuse.x(), 128 / 255.0f, 1e-6);
    EXPECT_NEAR(t[2].material.ambient.z(), 30 / 255.0f, 1e-6);
    EXPECT_TRUE(t[3].transparent);
    // 51/255 = 0.2, which makes this mesh transparent without any texture.
    EXPECT_NEAR(t[3].material.diffuse.w(), 0.2f, 1e-6);
    EXPECT_EQ(t[4].textureSlot, -1);
    EXPECT_EQ(t[4].material.diffuse, QVector4D(1, 1, 1, 1));  // no material: white, power 1
    EXPECT_FLOAT_EQ(t[4].material.power, 1.0f);
    // Texture 50 is past the four slots, so the mesh is drawn untextured.
    EXPECT_EQ(t[5].textureSlot, -1);
}

TEST(BuildMeshes, NewerModelKeepsItsDiffuseAndMapsItsTextureNumbers)
{
    Fixture f;
    f.doc.kind = kModelMdlx;
    f.Textures(2);
    CMaterial m = Mat(PackARGB(200, 100, 50, 255));
    m.blending = 1;
    m.sourceBlend = BlendSrcAlpha;
    // Position 1 is the second texture, 2 the night texture and 3 the environment.
    // kEnvironmentPicture maps to the slot after the file textures, which is slot 2 with two
    // files.
    m.textures = {0, -1, 1, kEnvironmentPicture, -1};
    f.doc.materials.Add(m);
    CMaterial bad = m;
    // 7 and 40 name no file texture, and 2 is a plain number rather than kEnvironmentPicture, so
    // each maps to -1.
    bad.textures = {0, 7, 40, 2, -1};  // beyond the two file textures
    f.doc.materials.Add(bad);
    f.scene.textures = {Tex(1), Tex(2), Tex(3)};
    f.obj().AddPart(Part(0, 0, 0));
    f.obj().AddPart(Part(0, 0, 1));
    f.Build();
    auto& t = f.scene.meshTable;
    // Unlike older kinds, the diffuse is kept even though the mesh has a texture.
    EXPECT_NEAR(t[0].material.diffuse.x(), 200 / 255.0f, 1e-6);
    EXPECT_EQ(t[0].nightTexture, 1);
    EXPECT_EQ(t[0].environmentTexture, 2);  // the environment picture's slot
    EXPECT_EQ(t[0].blending, 1);
    EXPECT_EQ(t[1].secondTexture, -1);
    EXPECT_EQ(t[1].nightTexture, -1);
    EXPECT_EQ(t[1].environmentTexture, -1);
}

TEST(DrawOrder, LayerThenOpaqueReflectiveTransparentThenPart)
{
    Fixture f;
    f.Textures(3);
    // Slot 0 has alpha, slot 1 has alpha and is reflective, and slots 2 and 3 are opaque.
    f.scene.textures = {Tex(1, true, false), Tex(2, true, true), Tex(3), Tex(4)};
    f.obj().AddPart(Part(0, 1));  // 0: layer 1, plain transparent
    f.obj().AddPart(Part(1, 1));  // 1: layer 1, reflective transparent
    f.obj().AddPart(Part(2, 1));  // 2: layer 1, opaque
    f.obj().AddPart(Part(0, 0));  // 3: layer 0, transparent
    f.obj().AddPart(Part(2, 0));  // 4: layer 0, opaque
    f.Build();
    // Layer 0 comes first (opaque 4, then transparent 3). Layer 1 follows: opaque 2, reflective 1,
    // then plain transparent 0.
    EXPECT_EQ(f.scene.drawOrder, (std::vector<int32_t>{4, 3, 2, 1, 0}));
    // A mesh compared with itself is equal.
    EXPECT_EQ(CompareMeshes(f.scene, 2, 2), 0);
}

TEST(LoadAircraftScene, EnvironmentTakesTheNextSlotAndNothingToDrawLeavesNothing)
{
    Fixture f;
    f.Textures(7);
    f.obj().AddPart(Part(6));
    std::vector<int32_t> asked;
    // Starts non-null, so the check below shows the loader really received a null entry for slot
    // 7.
    const CFSBitmap* envEntry = reinterpret_cast<const CFSBitmap*>(1);
    auto loader = [&](int32_t slot, const CFSBitmap* e) {
        asked.push_back(slot);
        // Slot 7 follows the seven file textures, so it is the environment picture, which has no
        // bitmap entry.
        if (slot == 7)
            envEntry = e;
        // A width of slot+1 tells the slots apart.
        return Tex(slot + 1);
    };
    SceneBox box;
    std::vector<std::string> captions;
    // Only the caption callback is given; the second member is left empty.
    SceneProgress progress{[&](const std::string& c) { captions.push_back(c); }, {}};
    ASSERT_TRUE(LoadAircraftScene(f.doc, f.scene, loader, box, progress));
    // Seven file textures plus the environment picture.
    EXPECT_EQ(f.scene.TextureCount(), 8);
    EXPECT_EQ(asked.back(), 7);
    EXPECT_EQ(envEntry, nullptr);
    EXPECT_EQ(captions, (std::vector<std::string>{"Loading textures...  ", "Loading aircraft...  ", "Drawing...  "}));
    // The box spans Part's four vertices (i, 2i, -i) for i = 0..3.
    EXPECT_FLOAT_EQ(box.minX, 0.0f);
    EXPECT_FLOAT_EQ(box.maxX, 3.0f);
    EXPECT_FLOAT_EQ(box.maxY, 6.0f);
    EXPECT_FLOAT_EQ(box.minZ, -3.0f);
    ASSERT_TRUE(f.scene.meshTable[0].userVisual);

    Fixture empty;
    empty.Textures(2);
    // A part with no polygons leaves nothing to draw, so the load below returns false.
    empty.obj().AddPart(Part(0, 0, 0, {}));
    // Called here without a progress argument.
    EXPECT_FALSE(LoadAircraftScene(empty.doc, empty.scene, loader, box));
    EXPECT_EQ(empty.scene.TextureCount(), 0);  // the textures it loaded are let go
    EXPECT_EQ(empty.scene.MeshCount(), 0);
}

TEST(DrawMeshes, PlainTextureThenLinesDisablesStageZero)
{
    Fixture f;
    f.Textures(1);
    // Slot 0 is the plain texture of width 4, and slot 1 is the environment picture of width 8.
    f.scene.textures = {Tex(4), Tex(8)};
    f.obj().AddPart(Part(0));
    auto lines = Part(0);
    lines->lines = 1;
    f.obj().AddPart(std::move(lines));
    f.Build();
    // The pass opens with blending off and bias 0. The lines mesh sets only stage 0's colour op
    // and draws with no texture call of its own.
    const std::vector<std::string> expected = {
        "rs blend=0", "rs bias=0",
        "material 1,1", "tex0=4", "ts0 cop=4", "ts0 carg1=2", "ts0 carg2=0", "ts0 aop=4", "ts1 cop=1", "tris 3",
        "material 1,1", "ts0 cop=1", "lines 4"};
    EXPECT_EQ(f.Draw(), expected);
}

TEST(DrawMeshes, OneBiasChangeForTwoMeshesOfALayerAndBlendOnlyOnChange)
{
    Fixture f;
    f.Textures(2);
    // Slot 0 is opaque and slot 1 has alpha. So the first two parts are opaque and the last two
    // transparent, all in layer 5.
    f.scene.textures = {Tex(1), Tex(2, true), Tex(3)};
    f.obj().AddPart(Part(0, 5));
    f.obj().AddPart(Part(0, 5));
    f.obj().AddPart(Part(1, 5));
    f.obj().AddPart(Part(1, 5));
    f.Build();
    RecordingDevice d;
    Viewport v(nullptr, nullptr, 0, 0, 1, 1);
    // A pass after one that ended blended starts unblended and unbiased.
    d.block.render[int(RenderState::AlphaBlendEnable)] = 1;
    DrawMeshes(d, v, f.scene, {});
    // Bias moves from 0 to 5 once for the shared layer. Blending goes on once, before the first
    // transparent mesh, and is not set again for the second.
    EXPECT_EQ(d.Only("rs"), (std::vector<std::string>{"rs blend=0", "rs bias=0", "rs bias=5", "rs blend=1"}));
}

TEST(DrawMeshes, ReflectiveWithReflectionsOnAndOff)
{
    Fixture f;
    f.Textures(1);
    // Slot 0 has alpha and is reflective; slot 1, of width 16, is the environment picture.
    f.scene.textures = {Tex(2, true, true), Tex(16)};
    f.obj().AddPart(Part(0));
    f.Build();
    DrawSettings off;
    off.reflections = false;
    // With reflections off, the environment picture is never set, and only stage 0 gets a texture.
    auto calls = f.Draw(off);
    // Calls before the texture are left out of the comparison.
    EXPECT_EQ(std::vector<std::string>(calls.begin() + 4, calls.end()),
              (std::vector<std::string>{"tex0=2", "ts0 cop=4", "ts0 carg1=2", "ts0 carg2=0", "ts0 aop=1",
                                        "ts1 cop=1", "tris 3"}));

    RecordingDevice d;
    // A model turned a quarter about y, the camera turned a quarter about x: the
    // sphere map takes the normal through the world and then the view.
    d.world = Matrix::Identity();
    // Row 2 becomes (1,0,0), so a row vector (0,0,1) times this matrix is (1,0,0).
    d.world.m[0][0] = 0; d.world.m[0][2] = -1; d.world.m[2][0] = 1; d.world.m[2][2] = 0;
    d.view = Matrix::Identity();
    // Row 0 stays (1,0,0), so the view keeps x.
    d.view.m[1][1] = 0; d.view.m[1][2] = 1; d.view.m[2][1] = -1; d.view.m[2][2] = 0;
    Viewport v(nullptr, nullptr, 0, 0, 1, 1);
    DrawMeshes(d, v, f.scene, {});
    const std::vector<std::string> stages = {
        "tex0=2", "ts0 cop=2", "ts0 carg1=2", "ts0 aop=2",
        "tex1=16", "ts1 cop=16", "ts1 carg1=1", "ts1 carg2=2", "ts1 aop=7", "ts1 tci=1", "ts1 mag=2", "ts1 min=2",
        "ts2 cop=4", "ts2 carg1=0", "ts2 carg2=1", "ts2 aop=4", "ts2 aarg1=0", "ts2 aarg2=1", "tris 3"};
    // With reflections on, stage 1 carries the environment picture with its own coordinate index
    // and filters, and stage 2 combines the two.
    EXPECT_EQ(std::vector<std::string>(d.calls.begin() + 4, d.calls.end()), stages);
    // Normal (0,0,1): world takes it to (1,0,0), the view keeps x: u2 = 1, v2 = 0.5.
    const Vertex& vx = f.scene.meshTable[0].vertexBuffer->Read()[0];
    EXPECT_NEAR(vx.u2, 1.0f, 1e-6);
    EXPECT_NEAR(vx.v2, 0.5f, 1e-6);
}

TEST(DrawMeshes, NightWithAndWithoutANightTexture)
{
    Fixture f;
    f.Textures(3);
    // Slot 0 (width 2) has its night texture in slot 1 (width 32). Slot 2 (width 4) has none, and
    // slot 3 is the environment picture.
    f.scene.textures = {Tex(2, false, false, 1), Tex(32), Tex(4), Tex(64)};
    f.obj().AddPart(Part(0));
    f.obj().AddPart(Part(2));
    f.Build();
    DrawSettings night;
    night.dayLighting = false;
    // At night the first mesh sets the texture factor, puts the night texture in stage 0 and the
    // day texture in stage 1. The second mesh has no night texture and gets the same states as the
    // plain day pass.
    const std::vector<std::string> expected = {
        "rs blend=0", "rs bias=0", "material 1,1",
        "rs tfactor=4279505940", "tex0=32", "ts0 cop=7", "ts0 carg1=2", "ts0 carg2=3", "ts0 aop=1",
        "tex1=2", "ts1 tci=0", "ts1 cop=4", "ts1 carg1=2", "ts1 carg2=1", "ts2 cop=1", "tris 3",
        "material 1,1", "tex0=4", "ts0 cop=4", "ts0 carg1=2", "ts0 carg2=0", "ts0 aop=4", "ts1 cop=1", "tris 3"};
    EXPECT_EQ(f.Draw(night), expected);
}

TEST(DrawMeshes, NewerModelBlendStatesSetAndRestored)
{
    Fixture f;
    f.doc.kind = kModelMdlx;
    f.Textures(1);
    CMaterial m = Mat(PackARGB(255, 255, 255, 255));
    m.blending = 1;
    m.sourceBlend = BlendOne;
    m.destinationBlend = BlendOne;
    m.alphaFunction = CmpGreater;
    // A fractional reference; the expected "rs aref=127" shows it is truncated to an integer.
    m.alphaReference = 127.9f;
    m.textures = {0, -1, -1, -1, -1};
    f.doc.materials.Add(m);
    f.scene.textures = {Tex(1), Tex(2)};
    f.obj().AddPart(Part(0));
    f.Build();
    RecordingDevice d;
    Viewport v(nullptr, nullptr, 0, 0, 1, 1);
    DrawMeshes(d, v, f.scene, {});
    // The material's blend states are set for the mesh, then put back afterwards in reverse order:
    // alpha test, reference, function, destination, source.
    EXPECT_EQ(d.Only("rs"), (std::vector<std::string>{"rs blend=0", "rs bias=0", "rs blend=1", "rs atest=1",
                                                       "rs src=2", "rs dst=2", "rs afunc=5", "rs aref=127",
                                                       "rs atest=0", "rs aref=0", "rs afunc=8", "rs dst=6",
                                                       "rs src=5"}));
}

TEST(DrawMeshes, OnlySelectedPart)
{
    Fixture f;
    for (int i = 0; i < 3; ++i)
        f.obj().AddPart(Part(-1, 0, 0, std::vector<std::vector<int32_t>>(size_t(i + 1), {0, 1, 2})));
    f.Build();
    auto tris = [&](DrawSettings s) {
        std::vector<std::string> r;
        for (auto& c : f.Draw(s))
            if (c.rfind("tris", 0) == 0)
                r.push_back(c);
        return r;
    };
    DrawSettings only;
    only.showAllParts = false;
    EXPECT_EQ(tris(only).size(), 3u);  // nothing selected: everything
    only.selectedPart = 1;
    // Part 1's two triangles give 6 indices.
    EXPECT_EQ(tris(only), (std::vector<std::string>{"tris 6"}));
    only.showAllParts = true;
    // Showing all parts overrides the selection.
    EXPECT_EQ(tris(only).size(), 3u);
}

TEST(MultiplyMatrix4, ProductBTimesAInPlace)
{
    float a[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    float b[4][4] = {{1, 2, 0, 0}, {3, 4, 0, 0}, {0, 0, 1, 0}, {5, 6, 0, 1}};
    float out[4][4];
    // The identity times b gives b.
    MultiplyMatrix4(out, a, b);
    EXPECT_EQ(0, std::memcmp(out, b, sizeof out));
    float c[4][4] = {{0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    // Output and input may be the same array. Each row of b times the swap c trades its first two
    // entries: row 0 (1,2,0,0) gives (2,1,0,0) and row 3 (5,6,0,1) gives (6,5,0,1).
    MultiplyMatrix4(c, c, b);  // b x c: columns 0 and 1 swapped
    EXPECT_EQ(c[0][0], 2);
    EXPECT_EQ(c[0][1], 1);
    EXPECT_EQ(c[3][0], 6);
}
