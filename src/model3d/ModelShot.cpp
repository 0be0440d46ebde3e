/*
 * Reads a model into a document, loads the textures it names into a texture table, and builds and
 * draws its scene offscreen. OpenModelScene reads the model, points the table at the model's
 * folder and the aircraft's texture folder, fills the table through LoadSceneTextures, and builds
 * the scene with SceneTextureOfEntry as the loader. RenderModelShot then draws that scene. It
 * needs the box OpenModelScene produced and the table kept alive. While it draws, it replaces the
 * global SceneDrawSettings, then puts the old values back.
 */
#include "model3d/ModelShot.h"

#include "model3d/CDecompilaMdl.h"
#include "platform/NameResolver.h"
#include "platform/Processors.h"
#include "platform/Surface.h"
#include "platform/render3d/Viewport.h"
#include "textures/TextureTable.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

using namespace render3d;
namespace fs = std::filesystem;

namespace {

// Milliseconds since the timer's last start, with the fraction kept: 2,500,000 ns gives 2.5.
double Ms(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

}  // namespace

SceneTexture SceneTextureFromPixels(const uint8_t* bgra, int width, int height, size_t pitch, bool hasAlpha)
{
    SceneTexture t;
    // Null pixels or a non-positive size give the default value, with no texture made.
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
        // Rows 0 to 33 are sky: blue stays at 250 while red rises from 90 (row 0 gives 90, 150,
        // 250). Rows 34 to 63 are ground that darkens, from (76, 61, 53) at row 34 to (47, 32, 39)
        // at row 63.
        const QRgb c = y < 34 ? qRgb(int(90 + 120 * f), int(150 + 80 * f), 250) : qRgb(110 - y, 95 - y, 70 - y / 2);
        for (int x = 0; x < 64; ++x)
            img.setPixel(x, y, c);
    }
    return img;
}

void LoadSceneTextures(const CPelmarDoc& doc, TextureTable& table, const QImage& environment,
                       const std::function<void(int percent)>& progress)
{
    table.Clear();
    std::vector<TextureRequest> requests;
    const int32_t count = doc.textures.GetCount();
    // Every entry gets a request, even a null one with an empty name, so request i stays slot i.
    for (int32_t i = 0; i < count; ++i) {
        const CFSBitmap* e = doc.textures.Get(i);
        TextureRequest r;
        r.name = e ? e->GetName() : std::string();
        r.listIndex = i;
        r.topDown = TexturesTopDown(doc);
        if (e) {
            TextureReference ref;
            ref.listName = e->GetName();
            ref.reflective = e->reflective != 0;
            ref.nightIndex = e->companionIndex;
            ref.isNight = e->companion != 0;
            ref.environment = e->environment != 0;
            r.reference = ref;
        }
        requests.push_back(std::move(r));
    }
    if (!progress) {
        table.AddTextures(requests);
    } else {
        // Runs of two textures per processor keep the reading parallel (each run waits
        // for its slowest file); a handful of runs make the progress move.
        const size_t run =
            std::max<size_t>({1, 2 * size_t(UsableProcessors()), (requests.size() + 4) / 5});
        for (size_t from = 0; from < requests.size(); from += run) {
            const size_t to = std::min(requests.size(), from + run);
            // The requests of the run are moved out; the moved-from ones are never used again.
            table.AddTextures(std::vector<TextureRequest>(std::make_move_iterator(requests.begin() + long(from)),
                                                          std::make_move_iterator(requests.begin() + long(to))));
            // Integer percentage. The last run always reports 100, and an empty list never enters
            // the loop, so there is no division by zero.
            progress(int(to * 100 / requests.size()));
        }
    }
    // Format_ARGB32 makes every row exactly width * 4 bytes. They are copied row by row because
    // the surface's pitch may differ from the image's. If the surface cannot be created, no
    // environment slot is added.
    const QImage env = environment.convertToFormat(QImage::Format_ARGB32);
    if (auto surface = Surface::Create(SurfaceFormat::Argb32, env.width(), env.height())) {
        for (int y = 0; y < env.height(); ++y)
            std::memcpy(surface->bits() + size_t(y) * surface->pitch(), env.constScanLine(y), size_t(env.width()) * 4);
        table.AddEnvironment(*surface);
    }
}

SceneTexture SceneTextureOf(const TextureTable& table, int32_t slot)
{
    SceneTexture t;
    const TextureSlot* s = table.Slot(slot);
    // A missing slot, a failed load or a slot without a drawn texture gives the default value.
    if (!s || s->Failed || !s->D3DTexture)
        return t;
    t.failed = false;
    t.hasAlpha = s->HasAlpha;
    t.reflective = s->Reflective;
    t.nightSlot = s->NightSlot;
    t.texture = s->D3DTexture;
    return t;
}

SceneTexture SceneTextureOfEntry(const TextureTable& table, int32_t slot, const CFSBitmap* entry)
{
    // An entry of null means the environment picture, so it comes from the table's environment
    // slot.
    if (!entry)
        return SceneTextureOf(table, table.EnvSlot());
    // Slots past the file textures, or one landing on the environment slot, give nothing, so a
    // file entry never draws the environment picture.
    if (slot >= kMaxFileTextures || slot == table.EnvSlot())
        return SceneTexture{};
    return SceneTextureOf(table, slot);
}

Result OpenModelScene(const fs::path& model, std::unique_ptr<CPelmarDoc>& doc, TextureTable& table, SceneData& scene,
                      SceneBox& box, const QImage& environment, ModelShotTimes* times)
{
    // The previous scene, table and document are dropped first, so a failure leaves nothing of the
    // last model behind.
    ReleaseScene(scene);
    table.Clear();
    doc.reset();
    QElapsedTimer t;
    t.start();
    CDecompilaMdl reader(model);
    CFSObject* object = nullptr;
    // Success needs both a return of 1 and a document. The reader's own reason is preferred; the
    // generic message is used only when it gave none.
    if (reader.Decompila(doc, object) != 1 || !doc) {
        doc.reset();
        return Result::Failure(reader.Outcome().reason.empty() ? kModelReadFailed : reader.Outcome().reason);
    }
    if (times)
        times->model = Ms(t);
    t.start();
    // The textures along the program's lookup: the model's folder, then the
    // aircraft's texture folder.
    const fs::path folder = model.parent_path();
    TextureLookup lookup;
    lookup.modelFolder = folder;
    // The texture folder is looked up beside the model's folder and is set only when found.
    if (fs::path tex = NameResolver::FindEntry(folder.parent_path(), "texture"); !tex.empty())
        lookup.currentTextureFolder = tex;
    table.SetLookup(lookup);
    // No progress callback, so the whole list goes to the table in one AddTextures call.
    LoadSceneTextures(*doc, table, environment.isNull() ? DefaultEnvironmentPicture() : environment);
    if (times)
        times->textures = Ms(t);
    t.start();
    auto loader = [&](int32_t slot, const CFSBitmap* entry) { return SceneTextureOfEntry(table, slot, entry); };
    const bool ok = LoadAircraftScene(*doc, scene, loader, box);
    if (times)
        times->meshes = Ms(t);
    // A scene build that fails also drops the document and the textures, and reports the generic
    // message.
    if (!ok) {
        doc.reset();
        table.Clear();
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
    // 0xRRGGBB is split into channels scaled to 0..1: the default 0x404040 gives 64/255 ≈ 0.25 for
    // each.
    root->SetSceneBackgroundRGB(float((o.background >> 16) & 255) / 255.0f, float((o.background >> 8) & 255) / 255.0f,
                                float(o.background & 255) / 255.0f);
    // Night dims the ambient light from 0.45 to 0.25 and the directional light from 0.75 to 0.2.
    const float ambient = o.night ? 0.25f : 0.45f, directional = o.night ? 0.2f : 0.75f;
    root->AddLight(std::make_shared<Light>(LightType::Ambient, ambient, ambient, ambient));
    auto sun = Frame::Create(root);
    sun->SetOrientation(nullptr, QVector3D(0.5f, -1.0f, 0.7f), QVector3D(0, 1, 0));
    sun->AddLight(std::make_shared<Light>(LightType::Directional, directional, directional, directional));

    // The model turned about its centre; the camera at (-d, 0, 0) looks along +x.
    const float cx = (box.minX + box.maxX) / 2, cy = (box.minY + box.maxY) / 2, cz = (box.minZ + box.maxZ) / 2;
    const float dx = box.maxX - box.minX, dy = box.maxY - box.minY, dz = box.maxZ - box.minZ;
    // Half the box diagonal, with a floor of 0.01 so an empty or flat box still yields a usable
    // distance. A box of 10 x 4 x 2 gives sqrt(120) / 2 ≈ 5.48.
    const float radius = std::max(0.5f * std::sqrt(dx * dx + dy * dy + dz * dz), 0.01f);
    auto model = Frame::Create(root);
    const float deg = std::numbers::pi_v<float> / 180.0f;
    model->SetLocalTransform(MatrixRotationY(o.turnDegrees * deg) * MatrixRotationZ(o.tiltDegrees * deg));
    auto centred = Frame::Create(model);
    // The child frame moves the box centre onto the model frame's origin, so the turn and tilt
    // pivot about the centre.
    centred->SetPosition(nullptr, QVector3D(-cx, -cy, -cz));
    auto camera = Frame::Create(root);
    const float field = 0.5f;
    // Smaller side over larger side, at most 1, so the fit follows the narrower side of the image.
    const float aspect = float(std::min(o.width, o.height)) / float(std::max(o.width, o.height));
    // For radius 5.48 at 800 x 600: aspect 0.75, 5.48 / 0.375 * 0.75 ≈ 10.96, plus 1.10 gives a
    // distance of about 12.06.
    const float distance = radius / (field * aspect) * 0.75f + radius * 0.2f;
    camera->SetPosition(nullptr, QVector3D(-distance, 0, 0));
    camera->SetOrientation(nullptr, QVector3D(1, 0, 0), QVector3D(0, 1, 0));

    Viewport vp(device, camera, 0, 0, o.width, o.height);
    vp.SetField(field);
    // The near and far planes enclose the model's sphere with a margin. The near plane never drops
    // below 0.05; in the example it is 1.10 and the far plane 23.02.
    vp.SetFront(std::max(distance - radius * 2.0f, 0.05f));
    vp.SetBack(distance + radius * 2.0f);

    const DrawSettings saved = SceneDrawSettings;
    SceneDrawSettings.dayLighting = !o.night;
    SceneDrawSettings.reflections = o.reflections;
    SceneDrawSettings.showAllParts = o.showAllParts;
    SceneDrawSettings.selectedPart = o.selectedPart;
    // Only the first mesh's visual is attached. An empty scene draws just the background.
    if (scene.MeshCount() > 0 && scene.meshTable[0].userVisual)
        centred->AddVisual(scene.meshTable[0].userVisual);
    vp.Clear();
    vp.Render(root.get());
    device->ReadBack(QRect(0, 0, o.width, o.height));
    SceneDrawSettings = saved;
    // A copy, so the image does not depend on the device's buffer.
    image = device->BackBuffer().copy();
    return Result::Success();
}
