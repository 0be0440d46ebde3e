#pragma once
// The aircraft's scene: one drawable mesh per part that has polygons, the order in
// which they are drawn, and the drawing of them all through the 3D device with the
// texture stages for day, night and reflections.
//
// Nothing here knows a widget. The textures come in as a table of what the drawing
// needs from each loaded texture; the device is reached through SceneDevice, so the
// tests can record every state the drawing sets.

#include "model3d/filezeltan.h"
#include "platform/render3d/Device.h"
#include "platform/render3d/Frames.h"
#include "platform/render3d/Resources.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// What the scene reads from one texture slot.
struct SceneTexture {
    bool failed = true;
    bool hasAlpha = false;
    bool reflective = false;
    int32_t nightSlot = -1;
    std::shared_ptr<render3d::Texture> texture;
};

// One drawable part.
struct d3dMeshEntry {
    std::unique_ptr<render3d::VertexBuffer> vertexBuffer;
    std::shared_ptr<render3d::UserVisual> userVisual;
    render3d::Material material;
    std::string name;           // at most 255 characters
    int32_t textureSlot = -1;   // slot of the texture table, -1 none
    int32_t partIndex = 0;      // index of the part in the object
    bool transparent = false;
    uint32_t layer = 0;
    uint32_t vertexCount = 0;
    uint32_t indexCount = 0;
    int32_t lines = 0;
    std::vector<uint32_t> indices;  // triangles, every index below vertexCount
    // The indices on the card: made from `indices` at the first draw and kept (drop it
    // when the indices change).
    std::unique_ptr<render3d::IndexBuffer> indexBuffer;
    // Newer-model materials only.
    int32_t sourceBlend = 0;
    int32_t destinationBlend = 0;
    int32_t alphaFunction = 0;
    float alphaReference = 0;
    float further = 0;
    uint8_t blending = 0;
    int32_t firstTexture = -1, secondTexture = -1;
    int32_t nightTexture = -1;        // slot, -1 none
    int32_t environmentTexture = -1;  // slot, -1 none
};

struct SceneData {
    std::vector<d3dMeshEntry> meshTable;
    std::vector<int32_t> drawOrder;  // meshTable indices in drawing order
    std::vector<SceneTexture> textures;  // the texture table's slots in use
    int32_t docKind = 0;
    int32_t MeshCount() const { return int32_t(meshTable.size()); }
    int32_t TextureCount() const { return int32_t(textures.size()); }
    // The texture of a slot, none for a slot outside the table.
    const SceneTexture* Texture(int32_t slot) const
    {
        return slot >= 0 && slot < TextureCount() ? &textures[size_t(slot)] : nullptr;
    }
};

// Progress of a long build (the wait window); every call may be left empty.
struct SceneProgress {
    std::function<void(const std::string& caption)> caption;
    std::function<void(int percent)> percent;
};

// Fills scene.meshTable and scene.drawOrder (in part order, unsorted) from the
// object; scene.textures and scene.docKind must be set. Returns the mesh count.
int32_t BuildMeshes(const CPelmarDoc& doc, const CFSObject& object, SceneData& scene,
                    const SceneProgress& progress = {});

// The drawing-order comparison: layer, then opaque before transparent reflective
// before other transparent, then part index.
int CompareMeshes(const SceneData& scene, int32_t a, int32_t b);
void SortDrawOrder(SceneData& scene);

struct SceneBox {
    float minX = 100000, maxX = -100000, minY = 100000, maxY = -100000, minZ = 100000, maxZ = -100000;
};
SceneBox SceneBoundingBox(const SceneData& scene, const CFSObject& object);

// Loads the document's textures into the scene's table (slot i for unique entry i,
// then the environment picture in the next slot), builds and sorts the meshes and
// gives the box. The loader gets the slot and the entry, no entry for the
// environment picture. The user visual of every mesh calls draw. Returns true when
// at least one mesh was built; on false the scene is empty again (nothing loaded is
// kept).
using SceneTextureLoader = std::function<SceneTexture(int32_t slot, const CFSBitmap* entry)>;
bool LoadAircraftScene(const CPelmarDoc& doc, SceneData& scene, const SceneTextureLoader& loader,
                       SceneBox& box, const SceneProgress& progress = {});
// Drops every mesh and texture of the scene.
void ReleaseScene(SceneData& scene);

// The calls the drawing makes on the device.
class SceneDevice {
public:
    virtual ~SceneDevice() = default;
    virtual void SetCurrentViewport(render3d::Viewport& vp) = 0;
    virtual void SetMaterial(const render3d::Material& m) = 0;
    virtual uint32_t GetRenderState(render3d::RenderState s) const = 0;
    virtual void SetRenderState(render3d::RenderState s, uint32_t v) = 0;
    virtual void SetTextureStageState(int stage, render3d::StageState s, uint32_t v) = 0;
    virtual void SetTexture(int stage, std::shared_ptr<render3d::Texture> t) = 0;
    virtual render3d::Matrix GetTransform(render3d::TransformType t) const = 0;
    virtual void DrawLines(render3d::VertexBuffer& vb, uint32_t count) = 0;
    virtual void DrawTriangles(render3d::VertexBuffer& vb, render3d::IndexBuffer& ib) = 0;
};

// SceneDevice on the 3D layer's device.
class LayerSceneDevice : public SceneDevice {
public:
    explicit LayerSceneDevice(render3d::Device& d) : d_(d) {}
    void SetCurrentViewport(render3d::Viewport& vp) override { d_.SetCurrentViewport(vp); }
    void SetMaterial(const render3d::Material& m) override { d_.SetMaterial(m); }
    uint32_t GetRenderState(render3d::RenderState s) const override { return d_.GetRenderState(s); }
    void SetRenderState(render3d::RenderState s, uint32_t v) override { d_.SetRenderState(s, v); }
    void SetTextureStageState(int stage, render3d::StageState s, uint32_t v) override
    {
        d_.SetTextureStageState(stage, s, v);
    }
    void SetTexture(int stage, std::shared_ptr<render3d::Texture> t) override { d_.SetTexture(stage, std::move(t)); }
    render3d::Matrix GetTransform(render3d::TransformType t) const override { return d_.GetTransform(t); }
    void DrawLines(render3d::VertexBuffer& vb, uint32_t count) override
    {
        d_.DrawPrimitiveVB(render3d::Primitive::LineList, vb, 0, count);
    }
    void DrawTriangles(render3d::VertexBuffer& vb, render3d::IndexBuffer& ib) override
    {
        d_.DrawIndexedPrimitiveVB(render3d::Primitive::TriangleList, vb, ib);
    }

private:
    render3d::Device& d_;
};

// What the main window's menus decide about the drawing.
struct DrawSettings {
    bool dayLighting = true;
    bool showAllParts = true;
    bool reflections = true;
    int32_t selectedPart = -1;
};

// Whether the drawing shows mesh m: with Only Selected Part chosen and a part
// selected, that part alone.
inline bool MeshShown(const DrawSettings& s, int32_t m)
{
    return s.showAllParts || s.selectedPart == -1 || m == s.selectedPart;
}

// One render of the meshes into the viewport.
void DrawMeshes(SceneDevice& device, render3d::Viewport& vp, SceneData& scene, const DrawSettings& settings);

// out := B x A for row-major 4 x 4 matrices; out may be A or B.
void MultiplyMatrix4(float out[4][4], const float a[4][4], const float b[4][4]);

// The program's scene and drawing settings.
extern SceneData Scene;
extern DrawSettings SceneDrawSettings;
