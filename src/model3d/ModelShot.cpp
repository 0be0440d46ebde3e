#include "model3d/ModelShot.h"

#include "model3d/CDecompilaMdl.h"
#include "platform/NameResolver.h"
#include "platform/Surface.h"
#include "platform/render3d/Viewport.h"
#include "textures/Cbitmapestendido.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

using namespace render3d;
namespace fs = std::filesystem;

namespace {

double Ms(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

// The name with ".dds" for ".bmp" or the reverse; empty for other names.
std::string SwappedExtension(const std::string& name)
{
    if (name.size() < 4)
        return {};
    std::string ext = name.substr(name.size() - 4);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (ext == ".dds")
        return name.substr(0, name.size() - 4) + ".bmp";
    if (ext == ".bmp")
        return name.substr(0, name.size() - 4) + ".dds";
    return {};
}

// The texture file of an entry: the aircraft's texture folder beside the model's
// folder, then the model's own folder; at each place the name as written (without
// regard to case), then with the other of ".dds" and ".bmp".
fs::path FindTextureFile(const fs::path& modelFolder, const std::string& name)
{
    const fs::path aircraft = modelFolder.parent_path();
    std::vector<fs::path> places;
    if (fs::path tex = NameResolver::FindEntry(aircraft, "texture"); !tex.empty())
        places.push_back(tex);
    places.push_back(modelFolder);
    for (const fs::path& place : places)
        for (const std::string& n : {name, SwappedExtension(name)}) {
            if (n.empty())
                continue;
            const NameResolver::Resolved r = NameResolver::Resolve(place, n, aircraft);
            std::error_code ec;
            if (r.found() && fs::is_regular_file(r.path, ec))
                return r.path;
        }
    return {};
}

SceneTexture LoadFileTexture(const fs::path& modelFolder, const CFSBitmap& entry, bool topDown)
{
    const fs::path file = FindTextureFile(modelFolder, entry.GetName());
    if (file.empty())
        return {};
    CBitmapEstendido bmp;
    if (!bmp.Carrega(file, 0, topDown) || !bmp.Bitmap)
        return {};
    size_t pitch = 0;
    const uint8_t* px = bmp.Bitmap->Lock(&pitch);
    SceneTexture t = SceneTextureFromPixels(px, bmp.Bitmap->width(), bmp.Bitmap->height(), pitch, bmp.HasAlpha);
    bmp.Bitmap->Unlock();
    t.reflective = entry.reflective != 0;
    return t;
}

}  // namespace

SceneTexture SceneTextureFromPixels(const uint8_t* bgra, int width, int height, size_t pitch, bool hasAlpha)
{
    SceneTexture t;
    if (!bgra || width <= 0 || height <= 0)
        return t;
    t.texture = std::make_shared<Texture>();
    t.texture->Update(bgra, width, height, int(pitch));
    t.failed = false;
    t.hasAlpha = hasAlpha;
    return t;
}

QImage DefaultEnvironmentPicture()
{
    QImage img(64, 64, QImage::Format_ARGB32);
    for (int y = 0; y < 64; ++y) {
        const float f = float(y) / 63.0f;
        const QRgb c = y < 34 ? qRgb(int(90 + 120 * f), int(150 + 80 * f), 250) : qRgb(110 - y, 95 - y, 70 - y / 2);
        for (int x = 0; x < 64; ++x)
            img.setPixel(x, y, c);
    }
    return img;
}

Result OpenModelScene(const fs::path& model, std::unique_ptr<CPelmarDoc>& doc, SceneData& scene, SceneBox& box,
                      const QImage& environment, ModelShotTimes* times)
{
    ReleaseScene(scene);
    doc.reset();
    QElapsedTimer t;
    t.start();
    CDecompilaMdl reader(model);
    CFSObject* object = nullptr;
    if (reader.Decompila(doc, object) != 1 || !doc) {
        doc.reset();
        return Result::Failure(reader.Outcome().reason.empty() ? kModelReadFailed : reader.Outcome().reason);
    }
    if (times)
        times->model = Ms(t);
    t.start();
    const fs::path folder = model.parent_path();
    const bool topDown = doc->kind == kModelMdlx;
    const int32_t count = doc->textures.GetCount();
    std::vector<SceneTexture> loaded(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
        if (const CFSBitmap* e = doc->textures.Get(i))
            loaded[size_t(i)] = LoadFileTexture(folder, *e, topDown);
    // Night textures of the older kinds: the entry's companion.
    for (int32_t i = 0; i < count; ++i)
        if (const CFSBitmap* e = doc->textures.Get(i); e && e->companionIndex >= 0 && e->companionIndex < count)
            loaded[size_t(i)].nightSlot = e->companionIndex;
    const QImage env = (environment.isNull() ? DefaultEnvironmentPicture() : environment)
                           .convertToFormat(QImage::Format_ARGB32);
    if (times)
        times->textures = Ms(t);
    t.start();
    auto loader = [&](int32_t slot, const CFSBitmap* entry) -> SceneTexture {
        if (!entry)
            return SceneTextureFromPixels(env.constBits(), env.width(), env.height(), size_t(env.bytesPerLine()),
                                          false);
        return std::move(loaded[size_t(slot)]);
    };
    const bool ok = LoadAircraftScene(*doc, scene, loader, box);
    if (times)
        times->meshes = Ms(t);
    if (!ok) {
        doc.reset();
        return Result::Failure(kModelReadFailed);
    }
    return Result::Success();
}

Result RenderModelShot(SceneData& scene, const SceneBox& box, const ModelShotOptions& o, QImage& image)
{
    auto device = std::make_shared<Device>(o.width, o.height, true);
    QString why;
    if (!device->Realize(&why))
        return Result::Failure("OpenGL: " + why.toStdString());
    device->SetTextureQuality(QualityLinear);

    auto root = Frame::Create();
    root->SetSceneBackgroundRGB(float((o.background >> 16) & 255) / 255.0f, float((o.background >> 8) & 255) / 255.0f,
                                float(o.background & 255) / 255.0f);
    const float ambient = o.night ? 0.25f : 0.45f, directional = o.night ? 0.2f : 0.75f;
    root->AddLight(std::make_shared<Light>(LightType::Ambient, ambient, ambient, ambient));
    auto sun = Frame::Create(root);
    sun->SetOrientation(nullptr, QVector3D(0.5f, -1.0f, 0.7f), QVector3D(0, 1, 0));
    sun->AddLight(std::make_shared<Light>(LightType::Directional, directional, directional, directional));

    // The model turned about its centre; the camera at (-d, 0, 0) looks along +x.
    const float cx = (box.minX + box.maxX) / 2, cy = (box.minY + box.maxY) / 2, cz = (box.minZ + box.maxZ) / 2;
    const float dx = box.maxX - box.minX, dy = box.maxY - box.minY, dz = box.maxZ - box.minZ;
    const float radius = std::max(0.5f * std::sqrt(dx * dx + dy * dy + dz * dz), 0.01f);
    auto model = Frame::Create(root);
    const float deg = std::numbers::pi_v<float> / 180.0f;
    model->SetLocalTransform(MatrixRotationY(o.turnDegrees * deg) * MatrixRotationZ(o.tiltDegrees * deg));
    auto centred = Frame::Create(model);
    centred->SetPosition(nullptr, QVector3D(-cx, -cy, -cz));
    auto camera = Frame::Create(root);
    const float field = 0.5f;
    const float aspect = float(std::min(o.width, o.height)) / float(std::max(o.width, o.height));
    const float distance = radius / (field * aspect) * 0.75f + radius * 0.2f;
    camera->SetPosition(nullptr, QVector3D(-distance, 0, 0));
    camera->SetOrientation(nullptr, QVector3D(1, 0, 0), QVector3D(0, 1, 0));

    Viewport vp(device, camera, 0, 0, o.width, o.height);
    vp.SetField(field);
    vp.SetFront(std::max(distance - radius * 2.0f, 0.05f));
    vp.SetBack(distance + radius * 2.0f);

    const DrawSettings saved = SceneDrawSettings;
    SceneDrawSettings.dayLighting = !o.night;
    SceneDrawSettings.reflections = o.reflections;
    SceneDrawSettings.showAllParts = o.showAllParts;
    SceneDrawSettings.selectedPart = o.selectedPart;
    if (scene.MeshCount() > 0 && scene.meshTable[0].userVisual)
        centred->AddVisual(scene.meshTable[0].userVisual);
    vp.Clear();
    vp.Render(root.get());
    device->ReadBack(QRect(0, 0, o.width, o.height));
    SceneDrawSettings = saved;
    image = device->BackBuffer().copy();
    return Result::Success();
}
