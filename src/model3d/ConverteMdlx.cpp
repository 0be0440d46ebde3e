#include "model3d/ConverteMdlx.h"

#include "model3d/ModelLimits.h"
#include "platform/AtomicFile.h"
#include "platform/Numbers.h"

#include <set>
#include <string>

namespace {

uint8_t ColourByte(float f) { return static_cast<uint8_t>(Clamp(Trunc(static_cast<double>(f) * 255.0), 0, 255)); }

// The part of the last level of detail a failure lies in.
std::string PartPlace(int32_t part) { return "part " + std::to_string(part) + " of the last LODE: "; }

render3d::Matrix ToMatrix(const TMatriz& t)
{
    render3d::Matrix r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = t.m[i][j];
    return r;
}

}  // namespace

CNodeFrame::CNodeFrame(const TMdlSecaoScen& scen, const TMdlSecaoAmap& amap, const TMdlSecaoTran& tran)
    : scen_(scen), amap_(amap), tran_(tran),
      matrices_(static_cast<size_t>(scen.Count()), render3d::Matrix::Identity()), walked_(static_cast<size_t>(scen.Count()), 0)
{
}

void CNodeFrame::CalculaMatrizes(int32_t node, const render3d::Matrix& parent)
{
    // Walked without recursion: a node's sibling chain is walked (with the same
    // parent) before the node's own matrix and its children, as a recursive walk
    // "sibling first, then self, then child" would.
    struct Step {
        int32_t node;
        render3d::Matrix parent;
        bool siblingDone;
    };
    std::vector<Step> todo;
    todo.push_back({node, parent, false});
    while (!todo.empty()) {
        Step& step = todo.back();
        const int32_t n = step.node;
        if (n < 0 || n >= scen_.Count())
            throw ModelFailure<ERangeError>("scene node " + std::to_string(n) + " is not one of the " +
                                            std::to_string(scen_.Count()) + " nodes of SCEN");
        const TScen rec = scen_.Get(n);
        if (!step.siblingDone) {
            if (walked_[static_cast<size_t>(n)]) {
                todo.pop_back();
                continue;
            }
            walked_[static_cast<size_t>(n)] = 1;
            step.siblingDone = true;
            if (rec.sibling != -1) {
                const render3d::Matrix p = step.parent;
                todo.push_back({rec.sibling, p, false});  // `step` is not used after this
                continue;
            }
        }
        const int32_t amapIndex = static_cast<int32_t>(rec.amapOffset / 8);
        if (rec.amapOffset / 8 >= static_cast<uint32_t>(amap_.Count()))
            throw ModelFailure<ERangeError>("scene node " + std::to_string(n) + " names AMAP record " +
                                            std::to_string(rec.amapOffset / 8) + " of " +
                                            std::to_string(amap_.Count()));
        const TAmap a = amap_.Get(amapIndex);
        if (a.matrix >= static_cast<uint32_t>(tran_.Count()))
            throw ModelFailure<ERangeError>("AMAP record " + std::to_string(amapIndex) + " names TRAN matrix " +
                                            std::to_string(a.matrix) + " of " + std::to_string(tran_.Count()));
        const render3d::Matrix world = ToMatrix(tran_.Get(static_cast<int32_t>(a.matrix))) * step.parent;
        matrices_[static_cast<size_t>(n)] = world;
        todo.pop_back();
        if (rec.child != -1)
            todo.push_back({rec.child, world, false});
    }
}

bool ConverteSecaoDados(CPelmarDoc& doc, CFSObject& object, const TMdlSecaoDados& data)
{
    // Textures: TEXT number i is texture slot (offset + i); the unique index comes
    // from the slot map, so repeated names do not shift later textures.
    const int32_t textureOffset = doc.textures.GetSlotCount();
    const int32_t textCount = data.hasText ? data.text.Count() : 0;
    for (int32_t i = 0; i < textCount; ++i) {
        auto bitmap = std::make_unique<CFSBitmap>();
        const std::string name = data.text.GetTextura(i);
        bitmap->SetName(name);
        bitmap->fileName = name;
        bitmap->source = 0;
        doc.textures.Add(std::move(bitmap));
    }
    auto uniqueTexture = [&](int32_t textIndex) -> int32_t {
        if (textIndex < 0 || textIndex >= textCount)
            return -1;
        return doc.textures.MapSlot(textureOffset + textIndex);
    };

    std::set<int32_t> environmentOnly, otherUse;
    if (data.hasMate) {
        for (int32_t i = 0; i < data.mate.Count(); ++i) {
            const TMaterial r = data.mate.GetMaterial(i);
            CMaterial m;
            m.SetName("MATERIAL" + std::to_string(i));
            m.diffuse = PackARGB(ColourByte(r.diffuse[0]), ColourByte(r.diffuse[1]), ColourByte(r.diffuse[2]),
                                 ColourByte(r.diffuse[3]));
            m.specular = PackARGB(ColourByte(r.specular[0]), ColourByte(r.specular[1]), ColourByte(r.specular[2]),
                                  ColourByte(r.specular[3]));
            m.power = r.power;
            m.sourceBlend = r.sourceBlend;
            m.destinationBlend = r.destinationBlend;
            m.alphaFunction = r.alphaFunction;
            m.alphaReference = r.alphaReference;
            m.further = r.further;
            m.blending = (r.sourceBlend == 2 && r.destinationBlend == 1) ? 0 : 1;
            m.textures[kMatTexFirst] = uniqueTexture(r.firstTexture);
            m.textures[kMatTexSecond] = (r.flags & kMateSecondValid) ? uniqueTexture(r.secondTexture) : -1;
            m.textures[kMatTexNight] = (r.flags & kMateNightValid) ? uniqueTexture(r.nightTexture) : -1;
            if (r.flags & kMateEnvironmentPicture)
                m.textures[kMatTexEnvironment] = kEnvironmentPicture;
            else if (r.flags & kMateEnvironmentValid)
                m.textures[kMatTexEnvironment] = uniqueTexture(r.environmentTexture);
            else
                m.textures[kMatTexEnvironment] = -1;
            m.textures[kMatTexFifth] = (r.flags & kMateDiffuseValid) ? uniqueTexture(r.diffuseTexture) : -1;
            for (size_t k = 0; k < m.textures.size(); ++k)
                if (m.textures[k] >= 0 && m.textures[k] != kEnvironmentPicture)
                    (k == kMatTexEnvironment ? environmentOnly : otherUse).insert(m.textures[k]);
            doc.materials.Add(m);
        }
    }
    // A texture the materials name only as their environment picture is the
    // simulator's unless the aircraft brings its own.
    for (int32_t t : environmentOnly)
        if (!otherUse.count(t))
            if (CFSBitmap* b = doc.textures.Get(t))
                b->environment = 1;

    if (!data.hasLodt)
        return true;
    const TMdlSecaoLode* lode = data.lodt.GetSecaoLode(data.lodt.Count() - 1);

    CNodeFrame frames(data.scen, data.amap, data.tran);
    frames.CalculaMatrizes(0, render3d::Matrix::Identity());
    const std::vector<render3d::Matrix>& world = frames.Matrices();
    if (!lode)
        return true;

    ModelBudget budget;
    int32_t partNumber = 0;
    for (int32_t j = 0; j < lode->Count(); ++j) {
        const TParte p = lode->GetParte(j);
        auto part = std::make_unique<CObjectPart>();
        part->name = std::to_string(partNumber);
        part->layer = 0;
        part->material = p.material;
        const TMaterial mate = data.mate.GetMaterial(p.material);
        part->texture = (mate.flags & kMateDiffuseValid) ? uniqueTexture(mate.diffuseTexture) : -1;

        const TMdlSecaoVert* vert = data.verb.GetSecaoVert(p.vertexSection);
        const bool hasNode = p.node >= 0 && static_cast<size_t>(p.node) < world.size();
        const bool buildsVertices = vert && hasNode && data.hasVerb;
        if (buildsVertices) {
            if (p.vertexCount < 0 || (p.vertexCount > 0 && (p.firstVertex < 0 || p.vertexCount > vert->Count() - p.firstVertex)))
                throw ModelFailure<ERangeError>(PartPlace(j) + "vertices " + std::to_string(p.firstVertex) + " + " +
                                                std::to_string(p.vertexCount) + " are not in the " +
                                                std::to_string(vert->Count()) + " of vertex section " +
                                                std::to_string(p.vertexSection));
            budget.AddVertices(p.vertexCount);
            const render3d::Matrix& w = world[static_cast<size_t>(p.node)];
            part->vertices.reserve(static_cast<size_t>(p.vertexCount));
            for (int32_t k = 0; k < p.vertexCount; ++k) {
                const TVertice t = vert->GetVertice(p.firstVertex + k);
                const QVector4D pos = render3d::Vec3Transform(QVector3D(t.x, t.y, t.z), w);
                const QVector3D nor = render3d::Vec3TransformNormal(QVector3D(t.nx, t.ny, t.nz), w);
                CVertex v;
                v.x = pos.x();
                v.y = pos.y();
                v.z = pos.z();
                v.nx = nor.x();
                v.ny = nor.y();
                v.nz = nor.z();
                v.u = Trunc(static_cast<double>(t.u) * 16384.0);
                v.v = 16384.0 - Trunc(static_cast<double>(t.v) * 16384.0);
                part->vertices.push_back(v);
            }
        }
        CObjectPart& added = object.AddPart(std::move(part));

        // Triangles, with the file's winding reversed. A part that built no vertices
        // gets none; any other index must name one of the part's vertices.
        if (buildsVertices && p.indexCount >= 3) {
            if (p.firstIndex < 0)
                throw ModelFailure<ERangeError>(PartPlace(j) + "first index " + std::to_string(p.firstIndex));
            const int32_t first = p.firstIndex / 3;
            const int32_t count = p.indexCount / 3;
            if (!data.hasInde || count > data.inde.Count() - first)
                throw ModelFailure<ERangeError>(PartPlace(j) + "triangles " + std::to_string(first) + " + " +
                                                std::to_string(count) + " are not in the " +
                                                std::to_string(data.hasInde ? data.inde.Count() : 0) +
                                                " of INDE");
            budget.AddPolygons(count);
            added.polygons.reserve(static_cast<size_t>(count));
            const int32_t nVerts = added.GetVertexCount();
            for (int32_t t = 0; t < count; ++t) {
                const TIndice tri = data.inde.GetIndice(first + t);
                if (tri.a >= nVerts || tri.b >= nVerts || tri.c >= nVerts)
                    throw ModelFailure<ERangeError>(PartPlace(j) + "triangle " + std::to_string(first + t) +
                                                    " names a vertex beyond the part's " + std::to_string(nVerts));
                CPolygon poly;
                poly.indices = {tri.c, tri.b, tri.a};
                added.AddPolygon(std::move(poly));
            }
        }
        ++partNumber;
    }
    return true;
}

std::string ConverteMdlxMemoria(std::span<const uint8_t> bytes, CPelmarDoc& doc, CFSObject& object)
{
    TMdlX mdlx;
    mdlx.CarregaDaMemoria(bytes);  // an error text still leaves what was read
    const TMdlSecaoDados* data = mdlx.hasMdld ? &mdlx.mdld : mdlx.hasExte ? &mdlx.exte : nullptr;
    if (!data)
        return mdlx.error.empty() ? std::string("The file has no MDLD or EXTE section") : mdlx.error;
    try {
        ConverteSecaoDados(doc, object, *data);
    } catch (ModelFailurePlace& f) {
        f.Within(std::string("the ") + (data == &mdlx.mdld ? "MDLD" : "EXTE") + " section");
        throw;
    }
    return mdlx.error;
}

std::string ConverteMdlx(const std::filesystem::path& modelPath, CPelmarDoc& doc, CFSObject& object)
{
    std::vector<uint8_t> bytes;
    if (Result r = ReadWholeFile(modelPath, bytes); !r)
        return r.error;
    return ConverteMdlxMemoria(bytes, doc, object);
}
