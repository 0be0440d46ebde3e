/*
 * Turns a document's first 3D object into a drawable scene and draws it. LoadAircraftScene loads
 * one scene texture per document texture plus one last slot loaded with no document texture.
 * BuildMeshes then makes a mesh entry (vertex buffer, triangle indices, material, texture slots)
 * for each part with polygons, and SortDrawOrder orders them. One user visual on entry 0 calls
 * DrawMeshes on every render. Textures must be loaded before BuildMeshes, which reads their failed
 * and alpha flags and their count. DrawMeshes runs a PassDrawer over the draw order; it sets the
 * device's blend, alpha, bias and texture-stage states per mesh and remembers some of them to skip
 * repeats.
 */
#include "model3d/Scene.h"

#include "platform/render3d/Viewport.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace render3d;

SceneData Scene;
// The settings the scene's user visual draws with on every render; changing them changes the next
// frame without a rebuild.
DrawSettings SceneDrawSettings;

namespace {

// Scales a colour byte to 0..1: 255 gives 1.0, 128 about 0.502.
constexpr float kByte = 1.0f / 255.0f;

// Only red, green and blue are scaled; the alpha is passed in, since callers choose between the
// material's alpha and 1.
QVector4D Colour(const UnpackedARGB& c, float alpha)
{
    return QVector4D(c.red * kByte, c.green * kByte, c.blue * kByte, alpha);
}

// A slot of a newer model's material: 255 is the environment picture, anything
// outside the document's textures is none.
int32_t MaterialSlot(int32_t index, int32_t uniqueCount, int32_t textureCount)
{
    // The environment picture is the extra last slot, so it exists only when the scene holds more
    // textures than the document. Example: 3 document and 4 scene textures give slot 3 for 255,
    // slot 1 for 1, and -1 for 3 or -5.
    if (index == kEnvironmentPicture)
        return textureCount > uniqueCount ? textureCount - 1 : -1;
    return index >= 0 && index < uniqueCount && index < textureCount ? index : -1;
}

void Normalise(float& x, float& y, float& z)
{
    const float len = std::sqrt(x * x + y * y + z * z);
    // A zero, infinite or NaN length gives the zero vector instead of a division by it.
    if (len > 0.0f && std::isfinite(len)) {
        x /= len;
        y /= len;
        z /= len;
    } else {
        x = y = z = 0.0f;
    }
}

}  // namespace

int32_t BuildMeshes(const CPelmarDoc& doc, const CFSObject& object, SceneData& scene, const SceneProgress& progress)
{
    // Rebuilds from nothing; entries of a previous build are dropped with their buffers.
    scene.meshTable.clear();
    scene.drawOrder.clear();
    const bool mdlx = scene.docKind == kModelMdlx;
    const int32_t uniqueTextures = doc.textures.GetCount();

    // The total over all parts, so the percentage covers the whole object instead of restarting
    // per part.
    size_t allPolygons = 0;
    for (const auto& part : object.parts)
        allPolygons += part->polygons.size();
    size_t polygonsSoFar = 0;
    int lastPercent = -1;

    scene.meshTable.reserve(object.parts.size());
    for (size_t p = 0; p < object.parts.size(); ++p) {
        const CObjectPart& part = *object.parts[p];
        // A part without polygons gets no entry, so mesh and part indices differ from the first
        // skipped part on; partIndex keeps the link.
        if (part.polygons.empty())
            continue;
        const int32_t a = int32_t(scene.meshTable.size());
        // The draw order starts as table order; SortDrawOrder reorders it later.
        scene.drawOrder.push_back(a);
        d3dMeshEntry& e = scene.meshTable.emplace_back();

        e.vertexCount = uint32_t(part.vertices.size());
        e.vertexBuffer = std::make_unique<VertexBuffer>(e.vertexCount);
        Vertex* out = e.vertexBuffer->Lock();
        for (uint32_t i = 0; i < e.vertexCount; ++i) {
            const CVertex& v = part.vertices[i];
            Vertex& o = out[i];
            o.x = float(v.x);
            o.y = float(v.y);
            o.z = float(v.z);
            o.nx = float(v.nx);
            o.ny = float(v.ny);
            o.nz = float(v.nz);
            // Stored normals come at any scale (older models keep raw 16-bit words);
            // lighting and the sphere map need unit ones.
            Normalise(o.nx, o.ny, o.nz);
            // Model coordinates are 1/16384 of the texture with v from the bottom; here they
            // become 0..1 with v from the top. Example: u 8192 gives 0.5, v 4096 gives 0.75.
            o.u = float(v.u / 16384.0);
            o.v = float((16384.0 - v.v) / 16384.0);
            // The second coordinate set is filled only when a reflection is drawn.
            o.u2 = o.v2 = 0.0f;
        }
        e.vertexBuffer->Unlock();

        e.layer = part.layer;
        const int32_t t = part.texture;
        // A texture index outside the document's list, or a texture that failed to load, leaves
        // the mesh untextured.
        const SceneTexture* tex = t < uniqueTextures ? scene.Texture(t) : nullptr;
        if (tex && !tex->failed) {
            e.textureSlot = t;
            e.transparent = tex->hasAlpha;
        } else {
            e.textureSlot = -1;
        }
        e.partIndex = int32_t(p);
        e.name = part.name.substr(0, 255);

        // Each polygon's indices last to first, as a fan for more than three; a
        // polygon of fewer than three points, or one that names a vertex the part
        // does not have, draws nothing.
        for (const CPolygon& poly : part.polygons) {
            ++polygonsSoFar;
            // Checked every 20 polygons, and the callback fires only when the whole percentage
            // changes; the zero test keeps the division away from an object with no polygons.
            if (progress.percent && polygonsSoFar % 20 == 0 && allPolygons) {
                const int pc = int(polygonsSoFar * 100 / allPolygons);
                if (pc != lastPercent) {
                    lastPercent = pc;
                    progress.percent(pc);
                }
            }
            const size_t n = poly.indices.size();
            if (n < 3)
                continue;
            bool inside = true;
            for (int32_t idx : poly.indices)
                inside = inside && idx >= 0 && uint32_t(idx) < e.vertexCount;
            if (!inside)
                continue;
            // The fan's hub is the last index. Example: indices 0,1,2,3 give triangles (3,2,1) and
            // (3,1,0), the model's winding reversed.
            const uint32_t first = uint32_t(poly.indices[n - 1]);
            for (size_t k = n - 1; k >= 2; --k) {
                e.indices.push_back(first);
                e.indices.push_back(uint32_t(poly.indices[k - 1]));
                e.indices.push_back(uint32_t(poly.indices[k - 2]));
            }
        }
        e.lines = part.lines;

        // Without a material the colours are opaque white, and the blend states and texture slots
        // keep the entry's defaults.
        const CMaterial* mat = doc.materials.GetMaterial(doc.materials.MapSlot(part.material));
        const UnpackedARGB full{255, 255, 255, 255};
        const UnpackedARGB diffuse = mat ? UnpackARGB(mat->diffuse) : full;
        const UnpackedARGB ambient = mat ? UnpackARGB(mat->ambient) : full;
        const UnpackedARGB specular = mat ? UnpackARGB(mat->specular) : full;
        const UnpackedARGB emissive = mat ? UnpackARGB(mat->emissive) : full;
        // Only newer models carry blend states and four texture slots; older ones draw from
        // textureSlot and the texture's own flags.
        if (mat && mdlx) {
            e.sourceBlend = mat->sourceBlend;
            e.destinationBlend = mat->destinationBlend;
            e.alphaFunction = mat->alphaFunction;
            e.alphaReference = mat->alphaReference;
            e.further = mat->further;
            e.blending = mat->blending;
            const int32_t count = scene.TextureCount();
            e.firstTexture = MaterialSlot(mat->textures[kMatTexFirst], uniqueTextures, count);
            e.secondTexture = MaterialSlot(mat->textures[kMatTexSecond], uniqueTextures, count);
            e.nightTexture = MaterialSlot(mat->textures[kMatTexNight], uniqueTextures, count);
            e.environmentTexture = MaterialSlot(mat->textures[kMatTexEnvironment], uniqueTextures, count);
        }
        Material& m = e.material;
        m.power = mat ? float(mat->power) : 1.0f;
        m.specular = Colour(specular, mdlx ? specular.alpha * kByte : 1.0f);
        m.emissive = Colour(emissive, 1.0f);
        // A textured mesh gets white ambient; for older models the diffuse is white too, keeping
        // only its alpha, so the texture's colours show untinted.
        if (e.textureSlot >= 0) {
            m.ambient = QVector4D(1, 1, 1, 1);
            m.diffuse = mdlx ? Colour(diffuse, diffuse.alpha * kByte) : QVector4D(1, 1, 1, diffuse.alpha * kByte);
        } else {
            m.ambient = Colour(ambient, 1.0f);
            m.diffuse = Colour(diffuse, diffuse.alpha * kByte);
        }
        // Any diffuse alpha below 255 marks the mesh transparent even when its texture has no
        // alpha, which moves it later in the sort.
        if (diffuse.alpha != 255)
            e.transparent = true;
        e.indexCount = uint32_t(e.indices.size());
    }
    // Counts meshes made, which can be fewer than the parts.
    return scene.MeshCount();
}

// Orders by layer, then opaque before transparent with a reflective texture before other
// transparent, then by part index; returns -1, 0 or 1. Example: in layer 0, an opaque mesh comes
// before a transparent reflective one whatever their parts.
int CompareMeshes(const SceneData& scene, int32_t a, int32_t b)
{
    auto rank = [&](const d3dMeshEntry& e) {
        if (!e.transparent)
            return 0;
        const SceneTexture* t = scene.Texture(e.textureSlot);
        return t && t->reflective ? 1 : 2;
    };
    const d3dMeshEntry& A = scene.meshTable[size_t(a)];
    const d3dMeshEntry& B = scene.meshTable[size_t(b)];
    if (A.layer != B.layer)
        return A.layer < B.layer ? -1 : 1;
    const int ra = rank(A), rb = rank(B);
    if (ra != rb)
        return ra < rb ? -1 : 1;
    if (A.partIndex != B.partIndex)
        return A.partIndex < B.partIndex ? -1 : 1;
    return 0;
}

void SortDrawOrder(SceneData& scene)
{
    std::stable_sort(scene.drawOrder.begin(), scene.drawOrder.end(),
                     [&](int32_t a, int32_t b) { return CompareMeshes(scene, a, b) < 0; });
}

SceneBox SceneBoundingBox(const SceneData& scene, const CFSObject& object)
{
    SceneBox box;
    // Only parts that became meshes count, so a part without polygons does not widen the box.
    for (const d3dMeshEntry& e : scene.meshTable) {
        if (e.partIndex < 0 || size_t(e.partIndex) >= object.parts.size())
            continue;
        CBoundingBox b;
        object.parts[size_t(e.partIndex)]->GetBoundingBox(b);
        box.minX = std::min(box.minX, float(b.minX));
        box.maxX = std::max(box.maxX, float(b.maxX));
        box.minY = std::min(box.minY, float(b.minY));
        box.maxY = std::max(box.maxY, float(b.maxY));
        box.minZ = std::min(box.minZ, float(b.minZ));
        box.maxZ = std::max(box.maxZ, float(b.maxZ));
    }
    return box;
}

bool LoadAircraftScene(const CPelmarDoc& doc, SceneData& scene, const SceneTextureLoader& loader, SceneBox& box,
                       const SceneProgress& progress)
{
    // Released first, so an empty load keeps no meshes or textures of the last document.
    ReleaseScene(scene);
    const CFSObject* object = doc.FirstObject();
    scene.docKind = doc.kind;
    if (progress.caption)
        progress.caption("Loading textures...  ");
    const int32_t n = doc.textures.GetCount();
    // One more than the document's textures, for the extra last slot.
    scene.textures.reserve(size_t(n) + 1);
    for (int32_t i = 0; i < n; ++i) {
        scene.textures.push_back(loader ? loader(i, doc.textures.Get(i)) : SceneTexture{});
        // Reported every second texture; with n of 0 the loop never runs, so the division is never
        // by zero.
        if (progress.percent && i % 2 == 0)
            progress.percent(int(i * 100 / n));
    }
    // The loader called with index n and no document texture fills the extra slot that
    // MaterialSlot and the reflection stages take as the environment picture.
    scene.textures.push_back(loader ? loader(n, nullptr) : SceneTexture{});
    if (progress.caption)
        progress.caption("Loading aircraft...  ");
    if (object)
        BuildMeshes(doc, *object, scene, progress);
    // Runs even with no object; the draw order is then empty.
    SortDrawOrder(scene);
    box = object ? SceneBoundingBox(scene, *object) : SceneBox{};
    if (progress.caption)
        progress.caption("Drawing...  ");
    if (progress.percent)
        progress.percent(0);
    // An empty scene is released and reported as a failure, so no visual is made for it.
    if (scene.MeshCount() == 0) {
        ReleaseScene(scene);
        return false;
    }
    // One user visual draws every mesh; entry 0 carries it.
    SceneData* s = &scene;
    // The visual holds a plain pointer to the scene, so the scene must outlive it, and it draws
    // with the global SceneDrawSettings. Each load makes a new visual, which the pick box cache
    // uses to tell scenes apart.
    scene.meshTable[0].userVisual = std::make_shared<UserVisual>([s](UserVisual&, VisualReason reason, Viewport& vp) {
        if (reason == VisualReason::Render) {
            if (auto dev = vp.GetDevice()) {
                LayerSceneDevice d(*dev);
                DrawMeshes(d, vp, *s, SceneDrawSettings);
            }
        }
        // True for every reason, whether or not anything was drawn.
        return true;
    });
    return true;
}

void ReleaseScene(SceneData& scene)
{
    // Clearing the table drops each entry's buffers and the user visual that entry 0 holds.
    scene.meshTable.clear();
    scene.drawOrder.clear();
    scene.textures.clear();
}

void MultiplyMatrix4(float out[4][4], const float a[4][4], const float b[4][4])
{
    // Computes b times a into a temporary, so out may be the same array as a or b; with row
    // vectors, MultiplyMatrix4(m, view, world) applies world first, then view.
    float t[4][4];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float s = 0.0f;
            for (int k = 0; k < 4; ++k)
                s += b[i][k] * a[k][j];
            t[i][j] = s;
        }
    std::memcpy(out, t, sizeof t);
}

namespace {

// Neither -1 nor a slot, so the first mesh of a pass always sets its stages.
constexpr int32_t kUnsetSlot = -2;
// The texture factor that stage 0 adds to the night texture.
constexpr uint32_t kNightFactor = 0xFF141414u;

// The mesh's index list as a buffer of the card, uploaded once.
render3d::IndexBuffer& IndicesOnCard(d3dMeshEntry& e)
{
    // Built on the first draw only; later changes to e.indices reach the card only if indexBuffer
    // is reset.
    if (!e.indexBuffer) {
        e.indexBuffer = std::make_unique<render3d::IndexBuffer>();
        e.indexBuffer->SetTriangles(e.indices, e.vertexCount);
    }
    return *e.indexBuffer;
}

class PassDrawer {
public:
    PassDrawer(SceneDevice& d, SceneData& s, const DrawSettings& set) : dev_(d), scene_(s), set_(set) {}

    void Mesh(d3dMeshEntry& e, Viewport& vp)
    {
        const bool mdlx = scene_.docKind == kModelMdlx;
        dev_.SetCurrentViewport(vp);
        dev_.SetMaterial(e.material);
        // Older models blend when transparent, newer ones by their material's blending flag; the
        // state is set only when it differs from the last mesh's.
        const bool blend = mdlx ? e.blending != 0 : e.transparent;
        if (blend != lastBlend_) {
            dev_.SetRenderState(RenderState::AlphaBlendEnable, blend ? 1 : 0);
            lastBlend_ = blend;
        }
        uint32_t saved[5] = {};
        static constexpr RenderState kSaved[5] = {RenderState::SrcBlend, RenderState::DestBlend,
                                                  RenderState::AlphaFunc, RenderState::AlphaRef,
                                                  RenderState::AlphaTestEnable};
        // Newer models' five blend and alpha states are saved, set for this mesh and restored
        // after the draw, so they do not carry over to the next mesh.
        if (mdlx) {
            for (int i = 0; i < 5; ++i)
                saved[i] = dev_.GetRenderState(kSaved[i]);
            dev_.SetRenderState(RenderState::AlphaTestEnable, e.alphaFunction != CmpNever ? 1 : 0);
            dev_.SetRenderState(RenderState::SrcBlend, uint32_t(e.sourceBlend));
            dev_.SetRenderState(RenderState::DestBlend, uint32_t(e.destinationBlend));
            dev_.SetRenderState(RenderState::AlphaFunc, uint32_t(e.alphaFunction));
            // Clamped to the byte range, NaN or infinity giving 0. Example: 300 gives 255, -4
            // gives 0.
            const float ref = std::isfinite(e.alphaReference) ? std::clamp(e.alphaReference, 0.0f, 255.0f) : 0.0f;
            dev_.SetRenderState(RenderState::AlphaRef, uint32_t(ref));
        }
        // Line meshes always draw untextured.
        const int32_t t = e.lines ? -1 : e.textureSlot;
        Stages(e, t, mdlx);
        lastTexture_ = t;
        // The layer is the depth bias, set only when it differs from the last mesh's.
        if (e.layer != lastBias_) {
            dev_.SetRenderState(RenderState::ZBias, e.layer);
            lastBias_ = e.layer;
        }
        if (e.lines)
            dev_.DrawLines(*e.vertexBuffer, e.vertexCount);
        else
            dev_.DrawTriangles(*e.vertexBuffer, IndicesOnCard(e));
        if (mdlx)
            for (int i = 4; i >= 0; --i)
                dev_.SetRenderState(kSaved[i], saved[i]);
    }

    // Puts blending and bias in the states lastBlend_ and lastBias_ start from, so the
    // skip-when-unchanged tests hold from the first mesh.
    void Start()
    {
        dev_.SetRenderState(RenderState::AlphaBlendEnable, 0);
        dev_.SetRenderState(RenderState::ZBias, 0);
    }

private:
    void Stage(int s, StageState st, uint32_t v) { dev_.SetTextureStageState(s, st, v); }

    std::shared_ptr<Texture> TextureOf(int32_t slot) const
    {
        const SceneTexture* t = scene_.Texture(slot);
        return t && !t->failed ? t->texture : nullptr;
    }
    bool Usable(int32_t slot) const
    {
        const SceneTexture* t = scene_.Texture(slot);
        return t && !t->failed;
    }

    // Texture times diffuse colour; reflective textures pass TopDisable, since in Reflection their
    // alpha weighs the environment picture.
    void Plain(int32_t t, uint32_t alphaOp)
    {
        dev_.SetTexture(0, TextureOf(t));
        Stage(0, StageState::ColorOp, TopModulate);
        Stage(0, StageState::ColorArg1, TaTexture);
        Stage(0, StageState::ColorArg2, TaDiffuse);
        Stage(0, StageState::AlphaOp, alphaOp);
        Stage(1, StageState::ColorOp, TopDisable);
    }

    void Stages(d3dMeshEntry& e, int32_t t, bool mdlx)
    {
        // Untextured: only stage 0 is turned off, and only if the last mesh had a texture.
        if (t == -1) {
            if (lastTexture_ != -1)
                Stage(0, StageState::ColorOp, TopDisable);
            return;
        }
        // Newer models reflect when they name an environment texture, older ones when the texture
        // is flagged reflective.
        const bool reflective = mdlx ? e.environmentTexture >= 0 : scene_.Texture(t) && scene_.Texture(t)->reflective;
        if (set_.dayLighting) {
            if (!reflective) {
                Plain(t, TopModulate);
            } else if (set_.reflections) {
                // Older models always take the extra last slot as the environment picture.
                const int32_t env = mdlx ? e.environmentTexture : scene_.TextureCount() - 1;
                if (Usable(env))
                    Reflection(e, t, env);
                else
                    Plain(t, TopDisable);
            } else {
                Plain(t, TopDisable);
            }
            return;
        }
        // At night a usable night texture gives stage 0 night texture plus the factor, and stage 1
        // that sum times the base texture on the first coordinate set; otherwise the plain stages.
        const int32_t n = mdlx ? e.nightTexture : scene_.Texture(t)->nightSlot;
        if (n != -1 && Usable(n)) {
            dev_.SetRenderState(RenderState::TextureFactor, kNightFactor);
            dev_.SetTexture(0, TextureOf(n));
            Stage(0, StageState::ColorOp, TopAdd);
            Stage(0, StageState::ColorArg1, TaTexture);
            Stage(0, StageState::ColorArg2, TaTFactor);
            Stage(0, StageState::AlphaOp, TopDisable);
            dev_.SetTexture(1, TextureOf(t));
            Stage(1, StageState::TexCoordIndex, 0);
            Stage(1, StageState::ColorOp, TopModulate);
            Stage(1, StageState::ColorArg1, TaTexture);
            Stage(1, StageState::ColorArg2, TaCurrent);
            Stage(2, StageState::ColorOp, TopDisable);
        } else {
            Plain(t, TopModulate);
        }
    }

    // Stage 0 passes the texture, stage 1 blends it with the environment picture by the texture's
    // alpha on the second coordinate set, and stage 2 multiplies by the diffuse colour and alpha.
    void Reflection(d3dMeshEntry& e, int32_t t, int32_t env)
    {
        dev_.SetTexture(0, TextureOf(t));
        Stage(0, StageState::ColorOp, TopSelectArg1);
        Stage(0, StageState::ColorArg1, TaTexture);
        Stage(0, StageState::AlphaOp, TopSelectArg1);
        dev_.SetTexture(1, TextureOf(env));
        Stage(1, StageState::ColorOp, TopBlendCurrentAlpha);
        Stage(1, StageState::ColorArg1, TaCurrent);
        Stage(1, StageState::ColorArg2, TaTexture);
        Stage(1, StageState::AlphaOp, TopAdd);
        Stage(1, StageState::TexCoordIndex, 1);
        Stage(1, StageState::MagFilter, FilterLinear);
        Stage(1, StageState::MinFilter, FilterLinear);
        Stage(2, StageState::ColorOp, TopModulate);
        Stage(2, StageState::ColorArg1, TaDiffuse);
        Stage(2, StageState::ColorArg2, TaCurrent);
        Stage(2, StageState::AlphaOp, TopModulate);
        Stage(2, StageState::AlphaArg1, TaDiffuse);
        Stage(2, StageState::AlphaArg2, TaCurrent);

        // Sphere map: the normal taken through the world and then the view transform.
        const Matrix world = dev_.GetTransform(TransformType::World);
        const Matrix view = dev_.GetTransform(TransformType::View);
        float m[4][4];
        MultiplyMatrix4(m, view.m, world.m);
        // Redone on every draw, since the view changes the result; only the rotation part is used
        // and the normal is renormalised. Example: a normal along view z (0,0,1) maps to 0.5, 0.5;
        // one straight up gives v2 of 0.
        Vertex* v = e.vertexBuffer->Lock();
        for (uint32_t i = 0; i < e.vertexCount; ++i) {
            float x = v[i].nx * m[0][0] + v[i].ny * m[1][0] + v[i].nz * m[2][0];
            float y = v[i].nx * m[0][1] + v[i].ny * m[1][1] + v[i].nz * m[2][1];
            float z = v[i].nx * m[0][2] + v[i].ny * m[1][2] + v[i].nz * m[2][2];
            Normalise(x, y, z);
            v[i].u2 = (x + 1.0f) * 0.5f;
            v[i].v2 = (1.0f - y) * 0.5f;
        }
        e.vertexBuffer->Unlock();
    }

    SceneDevice& dev_;
    SceneData& scene_;
    const DrawSettings& set_;
    bool lastBlend_ = false;
    int32_t lastTexture_ = kUnsetSlot;
    uint32_t lastBias_ = 0;
};

}  // namespace

void DrawMeshes(SceneDevice& device, Viewport& vp, SceneData& scene, const DrawSettings& settings)
{
    PassDrawer pass(device, scene, settings);
    pass.Start();
    const int32_t count = scene.MeshCount();
    // Skips indices outside the table and meshes the settings hide.
    for (int32_t m : scene.drawOrder) {
        if (m < 0 || m >= count)
            continue;
        if (!MeshShown(settings, m))
            continue;
        pass.Mesh(scene.meshTable[size_t(m)], vp);
    }
}
