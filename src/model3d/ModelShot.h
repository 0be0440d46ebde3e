#pragma once
// One rendered view of a model file with its textures, without a window: the model
// read, the textures found and loaded, the scene built and drawn exactly as the
// program's views draw it, into an offscreen target. Needs OpenGL (a display, or a
// virtual one).

#include "model3d/Scene.h"
#include "platform/Result.h"

#include <QImage>

#include <filesystem>
#include <string>

struct ModelShotOptions {
    int width = 800, height = 600;
    float turnDegrees = 0;   // about the model's vertical axis
    float tiltDegrees = 0;   // then about the view's horizontal axis: seen from above for positive values
    bool night = false;
    bool reflections = false;
    bool showAllParts = true;
    int32_t selectedPart = -1;
    uint32_t background = 0x404040;  // 0xRRGGBB
    QImage environment;              // the environment picture; a sky gradient when null
};

struct ModelShotTimes {
    double model = 0, textures = 0, meshes = 0;  // milliseconds
};

class TextureTable;
// Reads the model, loads its textures into the table (the model's folder, then the
// aircraft's texture folder) and builds its scene; the document goes to `doc`. The
// table must outlive the scene (its working surfaces feed the drawn textures). On
// failure everything is released and the result says why ("Tintora cannot read or
// display this aircraft!" for a model with nothing to draw).
Result OpenModelScene(const std::filesystem::path& model, std::unique_ptr<CPelmarDoc>& doc, TextureTable& table,
                      SceneData& scene, SceneBox& box, const QImage& environment, ModelShotTimes* times = nullptr);

// Renders the scene (as OpenModelScene built it) into an image of the options' size.
Result RenderModelShot(SceneData& scene, const SceneBox& box, const ModelShotOptions& options, QImage& image);

// The default environment picture: a sky gradient over a darker ground.
QImage DefaultEnvironmentPicture();

// Fills the table from the document's texture list (slot i for entry i, read in
// parallel) and puts the environment picture in its own slot after them. With
// `progress`, the list is read in a few runs and the percentage done told after each.
void LoadSceneTextures(const CPelmarDoc& doc, TextureTable& table, const QImage& environment,
                       const std::function<void(int percent)>& progress = {});
// What the scene draws from one slot of the table (the drawn texture is shared, so
// uploads into the table show in the scene).
SceneTexture SceneTextureOf(const TextureTable& table, int32_t slot);
// The scene's loader over the table: entry i from slot i while the table holds file
// textures that far, the environment picture (no entry) from the table's environment
// slot, and nothing for entries past the table's file textures.
SceneTexture SceneTextureOfEntry(const TextureTable& table, int32_t slot, const CFSBitmap* entry);

// The texture of a slot from a 32-bit picture (blue, green, red, alpha rows).
SceneTexture SceneTextureFromPixels(const uint8_t* bgra, int width, int height, size_t pitch, bool hasAlpha);
