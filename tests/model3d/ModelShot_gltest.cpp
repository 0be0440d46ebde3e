// Pictures of generated aircraft of both model kinds, drawn on OpenGL exactly as the
// program's views draw them: the textures found along the lookup (in another letter
// case, one of them missing), the night texture at night, the environment picture
// through a low base alpha with reflections on, Only Selected Part.
#include "model3d/ModelShot.h"

#include "fixtures/BglAsm.h"
#include "fixtures/ImageFixtures.h"
#include "fixtures/MdlxWriter.h"
#include "support/MdlxSquare.h"
#include "support/TempDir.h"
#include "textures/Cbitmapestendido.h"
#include "textures/TextureTable.h"

#include <gtest/gtest.h>

#include <cstring>

namespace fs = std::filesystem;

namespace {

constexpr int kSide = 16;

std::vector<uint32_t> Solid(uint32_t argb)
{
    return std::vector<uint32_t>(size_t(kSide) * kSide, argb);
}

void WriteDxtBmp(const fs::path& file, uint32_t argb, bool topDown)
{
    auto surface = Surface::Create(SurfaceFormat::Argb32, kSide, kSide);
    const auto px = Solid(argb);
    std::memcpy(surface->bits(), px.data(), px.size() * 4);
    CBitmapEstendido w;
    ASSERT_TRUE(w.SalvaDXT(file, kKindDxt1, kSide, kSide, *surface, 0, topDown));
}

// The aircraft with solid-colour textures: a white fuselage with a green night
// texture, red wings of alpha 10 (nearly all reflection; a picture of alpha 0 throughout counts as opaque), a yellow propeller; the tail's
// texture is missing.
struct Aircraft {
    TempDir dir;
    fs::path model;

    explicit Aircraft(bool mdlx)
    {
        const fs::path root = dir.path() / "Test Prop";
        fs::create_directories(root / "model");
        fs::create_directories(root / "Texture");
        AircraftTextureNames names;
        names.fuselage = "FUSELAGE.BMP";     // on disk in lower case
        names.propeller = "prop.DDS";        // on disk as prop.bmp
        model = root / "model" / "test.mdl";
        fixtures::WriteFile(model, mdlx ? BuildMdlx(MakeAircraftMdlx(names)) : MakeAircraftBgl(names));
        const fs::path tex = root / "Texture";
        WriteDxtBmp(tex / "fuselage.bmp", 0xFFE6E6E6u, mdlx);
        WriteDxtBmp(tex / names.fuselageNight, 0xFF00FF00u, mdlx);
        fixtures::BmpSpec wings;
        wings.width = wings.height = kSide;
        wings.bpp = 32;
        wings.fs70 = true;
        wings.fs70Value = 512;  // the value under which the alpha counts
        wings.rows = fixtures::RowsFromPicture(Solid(0x0ADC0000u), kSide, kSide, 32);
        fixtures::WriteFile(tex / names.wings, fixtures::BuildBmp(wings));
        WriteDxtBmp(tex / "prop.bmp", 0xFFF0F000u, mdlx);
    }
};

struct Counts {
    int red = 0, green = 0, blue = 0, light = 0;
};

Counts Classify(const QImage& img)
{
    Counts c;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb p = img.pixel(x, y);
            const int r = qRed(p), g = qGreen(p), b = qBlue(p);
            if (r > 2 * g + 30 && r > 2 * b + 30)
                ++c.red;
            if (g > r + 40 && g > b + 40)
                ++c.green;
            if (b > r + 40 && b > g + 40)
                ++c.blue;
            if (r > 150 && g > 150 && b > 150 && std::abs(r - g) < 20 && std::abs(g - b) < 20)
                ++c.light;
        }
    return c;
}

struct Shot {
    std::unique_ptr<CPelmarDoc> doc;
    TextureTable table;
    SceneData scene;
    SceneBox box;

    explicit Shot(const fs::path& model)
    {
        QImage env(4, 4, QImage::Format_ARGB32);
        env.fill(qRgb(0, 0, 255));
        const Result r = OpenModelScene(model, doc, table, scene, box, env);
        EXPECT_TRUE(r) << r.error;
    }
    ~Shot()
    {
        ReleaseScene(scene);
        table.Clear();
    }
    Counts Draw(ModelShotOptions o)
    {
        o.width = 320;
        o.height = 240;
        o.turnDegrees = 30;
        o.tiltDegrees = 35;
        QImage img;
        const Result r = RenderModelShot(scene, box, o, img);
        EXPECT_TRUE(r) << r.error;
        return Classify(img);
    }
};

class ModelShotGl : public ::testing::TestWithParam<bool> {};

}  // namespace

TEST_P(ModelShotGl, TexturesFoundAndDrawnByDayNightAndWithReflections)
{
    Aircraft a(GetParam());
    Shot s(a.model);
    ASSERT_EQ(s.scene.MeshCount(), 6);
    // Fuselage, its night texture, wings, tail (missing), propeller, and the
    // environment picture; the older kind also lists the wings' reflection entry.
    int failed = 0;
    for (const SceneTexture& t : s.scene.textures)
        failed += t.failed;
    EXPECT_EQ(failed, GetParam() ? 1 : 2);
    EXPECT_FALSE(s.scene.textures.back().failed);  // the environment picture

    ModelShotOptions day;
    const Counts d = s.Draw(day);
    EXPECT_GT(d.light, 1500) << "white fuselage";
    EXPECT_GT(d.red, 800) << "red wings, their alpha ignored without reflections";
    EXPECT_EQ(d.green, 0);
    EXPECT_LT(d.blue, 50);

    ModelShotOptions reflect;
    reflect.reflections = true;
    const Counts r = s.Draw(reflect);
    EXPECT_LT(r.red, d.red / 10) << "low alpha: the environment instead of the base";
    EXPECT_GT(r.blue, 800);

    ModelShotOptions night;
    night.night = true;
    const Counts n = s.Draw(night);
    EXPECT_GT(n.green, 1500) << "the night texture on the fuselage";
    EXPECT_LT(n.light, 50);
}

TEST_P(ModelShotGl, OnlySelectedPartDrawsThatMeshAlone)
{
    Aircraft a(GetParam());
    Shot s(a.model);
    int wings = -1;
    for (int i = 0; i < s.scene.MeshCount(); ++i)
        if (s.scene.meshTable[size_t(i)].partIndex == 1)
            wings = i;
    ASSERT_GE(wings, 0);
    ModelShotOptions o;
    o.showAllParts = false;
    o.selectedPart = wings;
    const Counts c = s.Draw(o);
    EXPECT_GT(c.red, 800);
    EXPECT_EQ(c.light, 0);
}

INSTANTIATE_TEST_SUITE_P(Kinds, ModelShotGl, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Mdlx" : "Bytecode"; });

// A model of 101 textures: the table keeps 99 file textures and the environment picture
// after them. The propeller's texture is entry 99 (its file on disk): past the table's
// file textures it is drawn untextured, never with the environment picture, and the
// wings still reflect the environment picture.
TEST(ModelShotGlManyTextures, EnvironmentFromItsOwnSlotAndEntriesPastTheTableUntextured)
{
    Aircraft a(true);
    AircraftTextureNames names;
    names.fuselage = "FUSELAGE.BMP";
    names.propeller = "prop.DDS";
    MdlxModel m = MakeAircraftMdlx(names);
    ASSERT_EQ(m.textures.size(), 5u);
    const std::string propeller = m.textures[4];
    m.textures.resize(4);
    while (m.textures.size() < 99)
        m.textures.push_back("missing" + std::to_string(m.textures.size()) + ".bmp");
    m.textures.push_back(propeller);
    m.textures.push_back("missing100.bmp");
    for (MdlxModel::Material& mat : m.materials)
        if ((mat.flags & 0x02) && mat.diffuseTexture == 4)
            mat.diffuseTexture = 99;
    fixtures::WriteFile(a.model, BuildMdlx(m));

    Shot s(a.model);
    ASSERT_EQ(s.scene.TextureCount(), 102);
    EXPECT_TRUE(s.scene.textures[99].failed);
    EXPECT_TRUE(s.scene.textures[100].failed);
    EXPECT_FALSE(s.scene.textures.back().failed);  // the environment picture

    const Counts d = s.Draw(ModelShotOptions{});
    EXPECT_GT(d.light, 1500);
    EXPECT_LT(d.blue, 50) << "no part drawn with the environment picture";
    ModelShotOptions reflect;
    reflect.reflections = true;
    const Counts r = s.Draw(reflect);
    EXPECT_LT(r.red, d.red / 10);
    EXPECT_GT(r.blue, 800) << "the wings reflect the environment picture";
}

namespace {

// A square across the view (the camera looks along +x) at depth x, facing the camera,
// in one material, shown whichever way faces are culled.
MdlxModel::Part AddSquare(MdlxModel& m, float x, int32_t material) { return AddSquarePart(m, material, x, 1, 1, true); }

QRgb CentrePixel(const fs::path& model)
{
    Shot s(model);
    ModelShotOptions o;
    o.width = 64;
    o.height = 48;
    o.background = 0x000000;
    QImage img;
    const Result r = RenderModelShot(s.scene, s.box, o, img);
    EXPECT_TRUE(r) << r.error;
    return img.isNull() ? 0 : img.pixel(img.width() / 2, img.height() / 2);
}

}  // namespace

// A half transparent blue square in front of an opaque red one, the blue one first in
// the file: the transparent parts are drawn after the opaque ones, so the red shows
// through the blue. Drawn in the file's order, the blue square would hide the red one
// behind it (its depth written first) and show over the black background alone.
TEST(ModelShotGlOrder, TransparentPartDrawnOverTheOpaqueBehindIt)
{
    TempDir dir;
    MdlxModel m;
    m.textures = {"unused.bmp"};
    MdlxModel::Material red, blue;
    red.diffuse = {1, 0, 0, 1};
    blue.diffuse = {0, 0, 1, 0.5f};
    blue.sourceBlend = 5;       // source alpha
    blue.destinationBlend = 6;  // inverse source alpha
    m.materials = {red, blue};
    m.matrices = {MdlxIdentity()};
    m.amap = {0};
    m.nodes = {MdlxModel::Node{}};
    const MdlxModel::Part front = AddSquare(m, -1, 1);
    const MdlxModel::Part back = AddSquare(m, 1, 0);
    m.lods = {{front, back}};
    const fs::path model = dir.path() / "model" / "order.mdl";
    fs::create_directories(model.parent_path());
    fixtures::WriteFile(model, BuildMdlx(m));

    const QRgb p = CentrePixel(model);
    // Both squares carry the same grey of the ambient light (seen in green); the blend
    // shows about half of each square's own colour above it. The blue square over the
    // black alone would show half of its grey and no red above it.
    EXPECT_GT(qRed(p), qGreen(p) + 20) << "the red square through the blue one: " << std::hex << p;
    EXPECT_GT(qBlue(p), qGreen(p) + 20) << std::hex << p;
    EXPECT_GT(qGreen(p), 20) << std::hex << p;
}
