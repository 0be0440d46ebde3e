/*
 * Handlers for the drawing opcodes of the bytecode walk. Each reads its operands through the
 * walker, writes a listing line through the reader's Imprime, and changes the reader's shared
 * state (transform stack, point table, current part, material, texture, colour, layer) or the
 * document's materials, textures and object parts. Point-list opcodes fill the point table, and
 * polygon opcodes build polygons from that table into the current part or a new one. Colour,
 * material and texture opcodes set pendingPart, so the next polygon opens a part with the new
 * settings. Transform and animation opcodes push the transform stack, and TransformEnd pops it.
 */
#include "model3d/CCaminhoBglDesenho.h"

#include "model3d/CCaminhoBgl.h"
#include "model3d/CDecompilaMdl.h"
#include "platform/Numbers.h"
#include "platform/render3d/Math.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Ponto = CDecompilaMdl::Ponto;

// The colours of the codes 0xF000 + k.
constexpr uint8_t kColourCodes[53][3] = {
    {24, 24, 24},    {56, 56, 56},    {121, 121, 121}, {203, 203, 203}, {255, 255, 255}, {252, 60, 60},
    {60, 252, 60},   {0, 153, 230},   {252, 126, 0},   {252, 252, 0},   {125, 105, 80},  {225, 189, 144},
    {252, 99, 63},   {153, 198, 81},  {0, 58, 104},    {255, 0, 0},     {64, 255, 64},   {0, 0, 192},
    {0, 105, 105},   {255, 128, 0},   {255, 255, 0},   {228, 228, 228}, {228, 228, 228}, {84, 20, 20},
    {20, 84, 20},    {0, 40, 84},     {84, 42, 0},     {84, 84, 0},     {75, 63, 48},    {75, 63, 48},
    {84, 33, 21},    {51, 66, 27},    {126, 30, 30},   {30, 126, 30},   {0, 71, 122},    {112, 56, 0},
    {112, 112, 0},   {75, 63, 48},    {100, 84, 64},   {112, 44, 28},   {68, 88, 36},    {189, 45, 45},
    {45, 189, 45},   {0, 112, 179},   {168, 84, 0},    {168, 168, 0},   {100, 84, 64},   {150, 126, 96},
    {168, 66, 42},   {102, 132, 54},  {82, 82, 82},    {163, 163, 163}, {196, 196, 196},
};

// Scales a 0..1 channel to a byte, truncating and then clamping: 0.5 gives 127, 1.2 gives 306 and
// then 255, and a negative value gives 0.
uint8_t ChannelByte(float f) { return static_cast<uint8_t>(Clamp(Trunc(static_cast<double>(f) * 255.0), 0, 255)); }

// A position read from the code: by the top of the transform stack, then x 0.01.
QVector3D Position(CDecompilaMdl& r, float x, float y, float z)
{
    // Only x, y and z of the transformed vector are kept, with no division by w.
    const QVector4D p = render3d::Vec3Transform(QVector3D(x, y, z), r.transforms.Top());
    return QVector3D(p.x(), p.y(), p.z()) * 0.01f;
}

// Normals get the stack's transform but not the 0.01 scale that positions get, and they are not
// normalised again here.
QVector3D Normal(CDecompilaMdl& r, float x, float y, float z)
{
    return render3d::Vec3TransformNormal(QVector3D(x, y, z), r.transforms.Top());
}

CVertex ToVertex(const Ponto& p)
{
    CVertex v;
    v.x = p.x, v.y = p.y, v.z = p.z;
    v.nx = p.nx, v.ny = p.ny, v.nz = p.nz;
    v.u = p.u, v.v = p.v;
    return v;
}

// Gives 0 when no material is set. A colour material's index is absolute. A SetMaterial index is
// relative to the last material list, so materialOffset 4 and material 2 give 6.
int32_t PartMaterial(const CDecompilaMdl& r)
{
    if (r.currentMaterial < 0)
        return 0;
    return r.currentMaterialAbsolute ? r.currentMaterial : r.materialOffset + r.currentMaterial;
}

CObjectPart* CurrentPart(CDecompilaMdl& r)
{
    // Gives nullptr when no part has been opened yet (currentPart of -1) or when the index is past
    // the object's parts.
    if (r.currentPart < 0 || r.currentPart >= r.object->GetPartCount())
        return nullptr;
    return r.object->parts[static_cast<size_t>(r.currentPart)].get();
}

// A new part, when a colour, material or texture opcode asked for one. Its vertices
// come from the point table as its polygons name them.
CObjectPart* NewPart(CDecompilaMdl& r, bool textured)
{
    auto part = std::make_unique<CObjectPart>();
    part->layer = r.layer;
    // A textured part takes the mapping of the last texture slot, so it uses the texture added
    // most recently.
    if (textured && r.doc->textures.GetCount() >= 1)
        part->texture = r.doc->textures.MapSlot(r.doc->textures.GetSlotCount() - 1);
    if (r.currentMaterial >= 0)
        part->material = PartMaterial(r);
    // currentPart moves on by one as the part is appended.
    ++r.currentPart;
    r.pendingPart = 0;
    // partVertices maps point ids to this part's vertex indices, so it must start empty for each
    // part.
    r.partVertices.clear();
    return &r.object->AddPart(std::move(part));
}

// The part's vertex of the point table's entry n (written: see Written), added to the
// part when the part has none of that point yet.
int32_t PartVertex(CDecompilaMdl& r, CObjectPart& part, uint16_t n)
{
    // The caller must have checked that entry n was written. The key is the point's id, not its
    // table index, so points in several polygons share one vertex, and a rewritten entry (which
    // gets a new id) gets a new vertex.
    const Ponto& p = r.points[n];
    const auto [it, added] = r.partVertices.try_emplace(p.id, 0);
    if (added) {
        r.budget.AddVertices(1);
        it->second = part.AddVertex(ToVertex(p));
    }
    return it->second;
}

// An entry counts as written when its id is non-zero; entries added by resize that were never
// written fail this test.
bool Written(const CDecompilaMdl& r, size_t n) { return n < r.points.size() && r.points[n].id != 0; }

// Writes a point of a list at entry n of the point table.
void WritePoint(CDecompilaMdl& r, size_t n, Ponto p)
{
    // Grows the table up to entry n; any gap left below n stays unwritten.
    if (n >= r.points.size())
        r.points.resize(n + 1);
    // Each write takes a fresh id, so PartVertex tells a rewritten entry apart from the old point
    // at the same index.
    p.id = ++r.pointWrites;
    r.points[n] = p;
}

int Sign(double v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

// Appends the polygon, turns it to face the declared normal and cuts it into
// triangles; returns the facing value.
float AddFacedPolygon(CDecompilaMdl& r, CObjectPart& part, CPolygon poly, double declaredSum)
{
    // The facing is measured on the first three corners only.
    const size_t n = poly.Count();
    float tri[9];
    for (int k = 0; k < 3; ++k) {
        const CVertex& v = part.vertices[static_cast<size_t>(poly.indices[static_cast<size_t>(k)])];
        tri[k * 3] = static_cast<float>(v.x);
        tri[k * 3 + 1] = static_cast<float>(v.y);
        tri[k * 3 + 2] = static_cast<float>(v.z);
    }
    float value = 0;
    FaceOrientation(tri, 0, 1, 2, value);
    // A polygon of n corners counts as n - 2 triangles (a pentagon counts 3), and a triangle
    // counts 1.
    r.budget.AddPolygons(n > 3 ? static_cast<int64_t>(n) - 2 : 1);
    const int32_t index = part.AddPolygon(std::move(poly));
    // The polygon is flipped when its facing has the same sign as the declared normal's sum. Both
    // being zero also flips it.
    if (Sign(value) == Sign(declaredSum))
        part.FlipPolygon(index);
    // The flip comes first, so Triangulate works on the turned polygon.
    if (n > 3)
        part.Triangulate(index);
    return value;
}

double DeclaredSum(int16_t a, int16_t b, int16_t c)
{
    // b and c trade places, as the listing prints x z y. Only the direction matters: (0, 32767, 0)
    // normalises to (0, 0, 1), which gives a sum of 1.
    const QVector3D n = render3d::VectorNormalize(QVector3D(a, c, b));
    return static_cast<double>(n.x()) + n.y() + n.z();
}

// Reads the table of an animation at code offset `at`; false when it lies outside.
bool ReadAt(const CDecompilaMdl& r, int64_t at, size_t n, void* out)
{
    // Refuses any table that would run past the code. With at = Length - 1 and n = 2, it returns
    // false.
    if (at < 0 || at + static_cast<int64_t>(n) > static_cast<int64_t>(r.Length()))
        return false;
    std::memcpy(out, r.Base() + at, n);
    return true;
}

std::string TrimRight(std::string s)
{
    // Cuts at the first NUL and then drops trailing spaces, so "AB\0CD " gives "AB".
    const size_t nul = s.find('\0');
    if (nul != std::string::npos)
        s.resize(nul);
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

int32_t AddTexture(CDecompilaMdl& r, const std::string& name, uint16_t source, int32_t companion = 0,
                   int32_t companionIndex = -1)
{
    auto b = std::make_unique<CFSBitmap>();
    b->SetName(name);
    b->fileName = name;
    b->source = source;
    b->companion = companion;
    b->companionIndex = companionIndex;
    // Returns the index the texture list gives the new bitmap.
    return r.doc->textures.Add(std::move(b));
}

void AddColourMaterial(CDecompilaMdl& r)
{
    CMaterial m;
    m.SetName("MATERIAL");
    const auto& c = r.colour;
    // The diffuse colour takes the colour's alpha. The ambient colour is the opaque grey mean of
    // red, green and blue, so (255, 0, 0) gives 85.
    m.diffuse = PackARGB(c[0], c[1], c[2], c[3]);
    const uint8_t grey = static_cast<uint8_t>((c[0] + c[1] + c[2]) / 3);
    m.ambient = PackARGB(grey, grey, grey, 255);
    r.doc->materials.Add(m);
    // The new material is used by its absolute slot index, not relative to materialOffset.
    r.currentMaterial = r.doc->materials.GetSlotCount() - 1;
    r.currentMaterialAbsolute = true;
    r.pendingPart = 1;
}

}  // namespace

namespace BglDesenho {

// ---- transforms ------------------------------------------------------------------

void TransformMat(CCaminhoBgl& w, const char* name, uint16_t)
{
    // Twelve floats: three for the translation, then nine for the 3x3 part row by row. The
    // translation goes in row 3, so points are row vectors.
    float v[12];
    for (float& f : v)
        f = w.LeFloat();
    render3d::Matrix m = render3d::Matrix::Identity();
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            m.m[row][col] = v[3 + row * 3 + col];
    m.m[3][0] = v[0];
    m.m[3][1] = v[1];
    m.m[3][2] = v[2];
    CDecompilaMdl& r = w.Leitor();
    // Each push here needs a TransformEnd to pop it, or later geometry keeps this transform.
    r.transforms.Push();
    r.transforms.MultMatrixLocal(m);
    r.Imprime("\t%s (%f, %f, %f)\n", name, v[0], v[1], v[2]);
}

void TransformEnd(CCaminhoBgl& w, const char* name, uint16_t)
{
    CDecompilaMdl& r = w.Leitor();
    r.transforms.Pop();
    r.Imprime("\t%s\n", name);
}

void ZBias(CCaminhoBgl& w, const char* name, uint16_t)
{
    CDecompilaMdl& r = w.Leitor();
    // The word becomes the layer of every part opened after it, whether by NewPart or by DrawList.
    r.layer = w.LeWord();
    r.Imprime("\t%s\n", name);
}

void Animate(CCaminhoBgl& w, const char* name, uint16_t)
{
    CDecompilaMdl& r = w.Leitor();
    // The first long is read past and not used.
    w.LeLong();
    const uint32_t var = w.LeLong();
    int32_t base = w.LeSLong();
    const int32_t offset = w.LeSLong();
    const float tx = w.LeFloat(), ty = w.LeFloat(), tz = w.LeFloat();
    // A base of -1 or 1 is taken to mean the reader's varBase.
    if (base == -1 || base == 1)
        base = r.varBase;
    // t is the code offset of the animation's table. For example, a base of 0x100 and an offset of
    // 0x20 give 0x11F.
    const int64_t t = int64_t(base) + offset - 1;

    uint8_t kindBytes[2] = {0, 0};
    const bool hasKind = ReadAt(r, t, 2, kindBytes);
    // A little-endian word of 1 at t means translation. Any other value, or a table that cannot be
    // read, is listed as ROTATION.
    const bool translation = hasKind && (kindBytes[0] | (kindBytes[1] << 8)) == 1;
    r.Imprime("\t%s (%s, %X)\n", name, translation ? "TRANSLATION" : "ROTATION", static_cast<uint32_t>(t));

    // An animation that cannot be built still pushes (the identity), so that its
    // TransformEnd does not take away the transform of the code around it.
    render3d::Matrix m = render3d::Matrix::Identity();
    uint8_t count = 0;
    // The key count is the byte at t + 0x46, and the keys begin at t + 0x48.
    if (hasKind && var < 65536 && ReadAt(r, t + 0x46, 1, &count) && count > 0) {
        // The variable runs 0..100 over the keys. With 5 keys, a value of 50 picks key trunc(4 *
        // 0.5) = 2 and a value of 100 picks key 4. A key out of range leaves the identity.
        const int64_t k = Trunc((count - 1) * static_cast<double>(r.Variable(var)) * 0.01);
        const int64_t size = translation ? 16 : 20;
        float f[4] = {0, 0, 0, 0};
        // Translation records are 16 bytes and rotation records are 20. Each begins with 4 bytes
        // that are not read, followed by 3 or 4 floats.
        if (k >= 0 && k < count && ReadAt(r, t + 0x48 + k * size + 4, translation ? 12 : 16, f)) {
            m = translation ? render3d::MatrixTranslation(f[0], f[1], f[2])
                            : render3d::MatrixRotationQuaternion(f[0], f[1], f[2], -f[3]);
            // The operand translation is added after the key's matrix is built, so it applies on
            // top of the animated motion.
            m.m[3][0] += tx;
            m.m[3][1] += ty;
            m.m[3][2] += tz;
        }
    }
    r.transforms.Push();
    r.transforms.MultMatrixLocal(m);
}

// ---- point lists -------------------------------------------------------------------

void Points(CCaminhoBgl& w, const char* name, uint16_t)
{
    CDecompilaMdl& r = w.Leitor();
    // Three signed words per point, stored from entry `first` on. Normals and uv stay at -1 until
    // a TexPoly or a later write sets them.
    const uint16_t first = w.LeWord(), n = w.LeWord();
    r.Imprime("\t%s( %d, %d\n", name, n, first);
    for (uint16_t i = 0; i < n; ++i) {
        const int16_t x = w.LeSWord(), y = w.LeSWord(), z = w.LeSWord();
        const QVector3D p = Position(r, x, y, z);
        WritePoint(r, size_t(first) + i, {p.x(), p.y(), p.z(), -1, -1, -1, -1, -1});
        r.Imprime("\t\t%d %d %d\n", x, z, y);
    }
    r.Imprime("\t)\n");
    // Only the latest point list's count and first entry are kept.
    r.pointCount = n;
    r.firstPoints = first;
}

void VecPoints(CCaminhoBgl& w, const char* name, uint16_t)
{
    CDecompilaMdl& r = w.Leitor();
    // Each entry has six words: a position, which is transformed and scaled, then a normal, which
    // is only transformed.
    const uint16_t first = w.LeWord(), n = w.LeWord();
    r.Imprime("\t%s( %d, %d\n", name, n, first);
    for (uint16_t i = 0; i < n; ++i) {
        int16_t v[6];
        for (int16_t& x : v)
            x = w.LeSWord();
        const QVector3D p = Position(r, v[0], v[1], v[2]);
        const QVector3D nn = Normal(r, v[3], v[4], v[5]);
        WritePoint(r, size_t(first) + i, {p.x(), p.y(), p.z(), nn.x(), nn.y(), nn.z(), -1, -1});
        r.Imprime("\t\t%d %d %d   %d %d %d\n", v[0], v[2], v[1], v[3], v[5], v[4]);
    }
    r.Imprime("\t)\n");
    r.pointCount = n;
    r.firstVecPoints = first;
}

void VertexList(CCaminhoBgl& w, const char* name, uint16_t)
{
    CDecompilaMdl& r = w.Leitor();
    // The count is followed by a long that is not used. The floats are stored as read; the stack
    // and scale are applied later by DrawList, which adds no 0.01 factor.
    const uint16_t n = w.LeWord();
    w.LeLong();
    // The vertex list replaces the whole table.
    r.points.clear();
    r.points.reserve(n);
    for (uint16_t i = 0; i < n; ++i) {
        Ponto p;
        p.x = w.LeFloat(), p.y = w.LeFloat(), p.z = w.LeFloat();
        p.nx = w.LeFloat(), p.ny = w.LeFloat(), p.nz = w.LeFloat();
        p.u = w.LeFloat(), p.v = w.LeFloat();
        WritePoint(r, i, p);
    }
    r.Imprime("\t%s \n", name);
}

// ---- polygons --------------------------------------------------------------------

namespace {

// The polygon can be built: a part holds it (or a colour asked for one), it has three
// corners or more, and each names a point the walk wrote. A refused one is counted.
bool IndicesFit(CDecompilaMdl& r, const std::vector<uint16_t>& idx)
{
    // Fewer than three corners, or no part to draw into, also refuses the polygon.
    bool fits = (r.pendingPart || CurrentPart(r)) && idx.size() >= 3;
    for (uint16_t i : idx)
        fits = fits && Written(r, i);
    if (!fits)
        r.NotaRecusado();
    return fits;
}

}  // namespace

void Poly(CCaminhoBgl& w, const char* name, uint16_t)
{
    CDecompilaMdl& r = w.Leitor();
    // All operands are read before the fit check, so a refused polygon still leaves the walk at
    // the next instruction.
    const uint16_t n = w.LeWord();
    const int16_t a = w.LeSWord(), b = w.LeSWord(), c = w.LeSWord();
    // d is only listed, divided by 32767. It plays no part in the geometry.
    const int32_t d = w.LeSLong();
    std::vector<uint16_t> idx(n);
    for (uint16_t& i : idx)
        i = w.LeWord();
    r.Imprime("\t%s( m %d %d %d %f   ", name, a, b, c, d / 32767.0);
    for (uint16_t i : idx)
        r.Imprime("%d ", i);
    r.Imprime(")\n");

    if (!IndicesFit(r, idx))
        return;
    // A pending part opens a new untextured part. Otherwise the polygon joins the current part.
    CObjectPart* part = r.pendingPart ? NewPart(r, false) : CurrentPart(r);
    CPolygon poly;
    poly.indices.reserve(idx.size());
    for (uint16_t i : idx)
        poly.AddIndex(PartVertex(r, *part, i));
    AddFacedPolygon(r, *part, std::move(poly), DeclaredSum(a, b, c));
}

void TexPoly(CCaminhoBgl& w, const char* name, uint16_t)
{
    CDecompilaMdl& r = w.Leitor();
    const uint16_t n = w.LeWord();
    const int16_t a = w.LeSWord(), b = w.LeSWord(), c = w.LeSWord();
    // The plane long is only listed.
    const uint32_t plane = w.LeLong();
    struct Corner {
        uint16_t index;
        int16_t u, v;
    };
    std::vector<Corner> corners(n);
    std::vector<uint16_t> idx(n);
    for (uint16_t i = 0; i < n; ++i) {
        corners[i].index = w.LeWord();
        corners[i].u = w.LeSWord();
        corners[i].v = w.LeSWord();
        idx[i] = corners[i].index;
    }

    float facing = 0;
    if (IndicesFit(r, idx)) {
        CObjectPart* part = r.pendingPart ? NewPart(r, true) : CurrentPart(r);
        CPolygon poly;
        for (const Corner& k : corners) {
            // Corner uv values are scaled by 64.
            const double U = k.u * 64, V = k.v * 64;
            int32_t use = PartVertex(r, *part, k.index);
            CVertex& vx = part->vertices[static_cast<size_t>(use)];
            // A vertex still at -1, -1 takes this corner's uv. A vertex already holding a
            // different uv is copied with the new uv. The copy is not put in partVertices, so a
            // point used with (1, 1) and then (2, 2) gives two vertices.
            if (vx.u == -1 && vx.v == -1) {
                vx.u = U;
                vx.v = V;
            } else if (vx.u != U || vx.v != V) {
                CVertex copy = vx;
                copy.u = U;
                copy.v = V;
                r.budget.AddVertices(1);
                use = part->AddVertex(copy);
            }
            poly.AddIndex(use);
        }
        facing = AddFacedPolygon(r, *part, std::move(poly), DeclaredSum(a, b, c));
    }
    // The listing is written even for a refused polygon, which shows a facing of 0.
    r.Imprime("\t%s(numVert = nX; nX = %d, nY = %d, nZ = %d, orientacao = %f, dotP = %.2f\n", name, a, c, b, facing,
              static_cast<int32_t>(plane) / 32768.0);
    for (const Corner& k : corners)
        r.Imprime("\t\t vert = %d,  uh = %d,  uv = %d\n", k.index, k.u, k.v);
    r.Imprime("\t)\n");
}

namespace {

void DrawList(CCaminhoBgl& w, const char* name, bool lines)
{
    CDecompilaMdl& r = w.Leitor();
    // The indices are relative to base. vertexCount is only listed.
    const uint16_t base = w.LeWord(), vertexCount = w.LeWord(), m = w.LeWord();
    std::vector<uint16_t> idx(m);
    for (uint16_t& i : idx)
        i = w.LeWord();
    bool fits = true;
    for (uint16_t i : idx)
        if (!Written(r, size_t(base) + i))
            fits = false;
    if (!fits)
        r.NotaRecusado(std::max<int64_t>(m / (lines ? 2 : 3), 1));  // the whole list
    if (fits) {
        auto part = std::make_unique<CObjectPart>();
        // The part is named by its number, currentPart + 1, which also becomes the current part.
        const int32_t number = r.currentPart + 1;
        part->name = std::to_string(number);
        // Only triangle lists take a texture, at textureOffset plus the index given by
        // SetMaterial.
        if (!lines && r.currentTexture >= 0)
            part->texture = r.doc->textures.MapSlot(r.textureOffset + r.currentTexture);
        if (r.currentMaterial >= 0)
            part->material = PartMaterial(r);
        part->layer = r.layer;
        part->lines = lines ? 1 : 0;
        // Each index becomes its own vertex. Nothing is shared, so m indices give m vertices.
        r.budget.AddVertices(m);
        part->vertices.reserve(m);
        for (uint16_t i : idx) {
            const Ponto& p = r.points[size_t(base) + i];
            // Table points are transformed by the stack's top, with no 0.01 scale.
            const QVector4D pos = render3d::Vec3Transform(QVector3D(p.x, p.y, p.z), r.transforms.Top());
            const QVector3D nor = Normal(r, p.nx, p.ny, p.nz);
            CVertex v;
            v.x = pos.x(), v.y = pos.y(), v.z = pos.z();
            v.nx = nor.x(), v.ny = nor.y(), v.nz = nor.z();
            if (!lines) {
                // Float uv values are scaled by 16384.
                v.u = static_cast<double>(p.u) * 16384.0;
                v.v = static_cast<double>(p.v) * 16384.0;
            }
            part->vertices.push_back(v);
        }
        const int step = lines ? 2 : 3;
        r.budget.AddPolygons(m / step);
        // Indices are grouped two or three at a time, and a leftover is dropped. With m = 8
        // triangle indices, 2 triangles are made and vertices 6 and 7 go unused.
        for (int k = 0; k + step <= m; k += step) {
            CPolygon poly;
            for (int j = 0; j < step; ++j)
                poly.AddIndex(k + j);
            part->AddPolygon(std::move(poly));
        }
        r.object->AddPart(std::move(part));
        r.currentPart = number;
        r.partVertices.clear();  // its vertices are its own, not the table's
    }
    r.Imprime("\t%s (%d, %d, partNum-> %d)\n", name, vertexCount, m, r.currentPart);
}

}  // namespace

void DrawTriangleList(CCaminhoBgl& w, const char* name, uint16_t) { DrawList(w, name, false); }
void DrawLineList(CCaminhoBgl& w, const char* name, uint16_t) { DrawList(w, name, true); }

// ---- colours and materials ---------------------------------------------------------

void ColourCode(CCaminhoBgl& w, const char* name, uint16_t)
{
    CDecompilaMdl& r = w.Leitor();
    const uint16_t code = w.LeWord();
    // Codes outside 0xF000..0xF034 keep the previous colour, but a material is still added. 0xF004
    // gives white.
    if (code >= 0xF000 && code < 0xF000 + 53) {
        const uint8_t* c = kColourCodes[code - 0xF000];
        r.colour = {c[0], c[1], c[2], 255};
    }
    AddColourMaterial(r);
    r.Imprime("\t%s( %02X )\n", name, code);
}

void VariableColour(CCaminhoBgl& w, const char* name, uint16_t)
{
    CDecompilaMdl& r = w.Leitor();
    const uint16_t var = w.LeWord();
    const int32_t code = r.Variable(var);
    // A variable's code that is not in the table gives mid grey.
    if (code >= 0xF000 && code < 0xF000 + 53) {
        const uint8_t* c = kColourCodes[code - 0xF000];
        r.colour = {c[0], c[1], c[2], 255};
    } else {
        r.colour = {128, 128, 128, 255};  // the colour the program would set is not known
    }
    AddColourMaterial(r);
    r.Imprime("\t%s( %X )\n", name, var);
}

void RgbColour(CCaminhoBgl& w, const char* name, uint16_t)
{
    CDecompilaMdl& r = w.Leitor();
    // The bytes come in the order red, level, green, blue.
    const uint8_t red = w.LeByte(), level = w.LeByte(), green = w.LeByte(), blue = w.LeByte();
    // A level of 239 gives alpha 255, 231 gives 255 - 136 = 119, and 224 or less gives 0. Levels
    // above 239 clamp to 255.
    const int alpha = Clamp(255 - (239 - int(level)) * 255 / 15, 0, 255);
    r.colour = {red, green, blue, static_cast<uint8_t>(alpha)};
    AddColourMaterial(r);
    r.Imprime("\t%s( %02X %d %d %d )\n", name, level, red, green, blue);
}

void MaterialList(CCaminhoBgl& w, const char* name, uint16_t)
{
    CDecompilaMdl& r = w.Leitor();
    // The offset is recorded before the list's materials are added, so SetMaterial's indices count
    // from this list's first material.
    r.materialOffset = r.doc->materials.GetSlotCount();
    const uint16_t n = w.LeWord();
    // The count is followed by a long that is not used.
    w.LeLong();
    r.Imprime("\t%s\n", name);
    for (uint16_t i = 0; i < n; ++i) {
        // Seventeen floats per material: diffuse 0-3, ambient 4-6, specular 8-10, emissive 12-14
        // and power 16. Floats 7, 11 and 15 are not used.
        float f[17];
        for (float& x : f)
            x = w.LeFloat();
        CMaterial m;
        m.diffuse = PackARGB(ChannelByte(f[0]), ChannelByte(f[1]), ChannelByte(f[2]), ChannelByte(f[3]));
        m.ambient = PackARGB(ChannelByte(f[4]), ChannelByte(f[5]), ChannelByte(f[6]), 255);
        m.specular = PackARGB(ChannelByte(f[8]), ChannelByte(f[9]), ChannelByte(f[10]), 255);
        m.emissive = PackARGB(ChannelByte(f[12]), ChannelByte(f[13]), ChannelByte(f[14]), 255);
        m.power = f[16];
        m.SetName("Material" + std::to_string(i));
        r.doc->materials.Add(m);
        r.Imprime("\tAmbient -> %08X, Emissive -> %08X, Specular -> %08X, Diffuse -> %08X, S.Power = %d\n", m.ambient,
                  m.emissive, m.specular, m.diffuse, Trunc(f[16]));
    }
    r.pendingPart = 1;
}

void SetMaterial(CCaminhoBgl& w, const char* name, uint16_t)
{
    CDecompilaMdl& r = w.Leitor();
    const uint16_t material = w.LeWord(), texture = w.LeWord();
    // The material index is relative to materialOffset. A texture of 0xFFFF means no texture.
    r.currentMaterial = material;
    r.currentMaterialAbsolute = false;
    r.currentTexture = texture == 0xFFFF ? -1 : texture;
    r.Imprime("\t%s (%d) (%d)\n", name, r.currentMaterial, r.currentTexture);
    r.pendingPart = 1;
}

// ---- textures ---------------------------------------------------------------------

void Bitmap(CCaminhoBgl& w, const char* name, uint16_t)
{
    CDecompilaMdl& r = w.Leitor();
    int16_t v[4];
    for (int16_t& x : v)
        x = w.LeSWord();
    // The name takes 12 bytes: 8 for the base name and 4 for the extension. Each half is trimmed
    // and the halves are joined as they stand.
    uint8_t raw[12];
    w.LeBloco(raw, sizeof raw, 12);
    // The word after the name is read past and not used.
    w.LeWord();
    const std::string base = TrimRight(std::string(reinterpret_cast<const char*>(raw), 8));
    const std::string ext = TrimRight(std::string(reinterpret_cast<const char*>(raw) + 8, 4));
    const std::string file = base + ext;
    AddTexture(r, file, 1);
    r.Imprime("\t%s( %s %d %d %d %d )\n", name, file.c_str(), v[0], v[1], v[2], v[3]);
    r.pendingPart = 1;
}

void LoadBitmap(CCaminhoBgl& w, const char* name, uint16_t)
{
    CDecompilaMdl& r = w.Leitor();
    const uint16_t length = w.LeWord(), x = w.LeWord(), flags = w.LeWord();
    const uint8_t b1 = w.LeByte(), b2 = w.LeByte(), b3 = w.LeByte(), b4 = w.LeByte();
    // A length below the 12 bytes read so far names nothing.
    const int64_t nameLength = length > 12 ? length - 12 : 0;
    // A name of nameLength bytes is read into 99 bytes. A longer name is skipped as an overflow
    // and leaves the file name empty. A length of 24 gives a 12-byte name.
    uint8_t buffer[99] = {};
    std::string file;
    if (w.LeBloco(buffer, sizeof buffer, nameLength))
        file = TrimRight(std::string(reinterpret_cast<const char*>(buffer), static_cast<size_t>(nameLength)));

    std::string flagText;
    if (flags & 0x80)
        flagText += "L";
    if (flags & 0x20)
        flagText += "W";
    if (flags & 0x10)
        flagText += "F";
    if (flags & 0x08)
        flagText += "S";
    // Flag letters come first, then the low three bits as a number: 0x85 gives "L5".
    flagText += std::to_string(flags & 7);

    int32_t night = -1;
    if (flags & 0x80) {
        std::string lm = file;
        // "_LM" goes before the last four characters, so "TREE.BMP" becomes "TREE_LM.BMP". This
        // companion is added first, and its index is stored as the main texture's companionIndex.
        lm.insert(lm.size() >= 4 ? lm.size() - 4 : 0, "_LM");
        night = AddTexture(r, lm, 1, 1);
    }
    AddTexture(r, file, 1, 0, night);
    // The listing prints b2 before b1.
    r.Imprime("\t%s( %x %s %x %d %d %d %s )\n", name, x, flagText.c_str(), b2, b1, b3, b4, file.c_str());
    r.pendingPart = 1;
}

void TextureList(CCaminhoBgl& w, const char* name, uint16_t)
{
    CDecompilaMdl& r = w.Leitor();
    CTextureList& list = r.doc->textures;
    // The offset is recorded before the list's textures are added, so SetMaterial's texture
    // indices count from this list's first texture.
    r.textureOffset = list.GetSlotCount();
    const uint16_t n = w.LeWord();
    w.LeLong();
    r.Imprime("\t%s - > %d textures\n", name, n);
    int32_t base = 0;
    for (uint16_t i = 0; i < n; ++i) {
        // Each entry has a category long, two longs and a float that are read past, then a 64-byte
        // name cut at its first NUL.
        const uint32_t category = w.LeLong();
        w.LeLong();
        w.LeLong();
        w.LeFloat();
        uint8_t raw[64];
        w.LeBloco(raw, sizeof raw, 64);
        const std::string file(reinterpret_cast<const char*>(raw), strnlen(reinterpret_cast<const char*>(raw), 64));
        auto bitmap = std::make_unique<CFSBitmap>();
        bitmap->SetName(file);
        bitmap->fileName = file;
        bitmap->source = 1;
        // Category 0x200 marks the entry as reflective and environment, and also marks the current
        // base texture reflective.
        bitmap->reflective = category == 0x200 ? 1 : 0;
        bitmap->environment = category == 0x200 ? 1 : 0;
        const int32_t e = list.Add(std::move(bitmap));
        if (category == 0x200)
            if (CFSBitmap* b = list.Get(base))
                b->reflective = 1;
        // A matching entry becomes the companion of the current base texture, which records the
        // entry's index.
        if ((category & 0x100) == 0x100 || (category & 0x300) == 0x300 || (category & 0x400) == 0x400) {
            if (CFSBitmap* b = list.Get(base))
                b->companionIndex = e;
            if (CFSBitmap* b = list.Get(e))
                b->companion = 1;
        }
        // base starts at list index 0. An entry of category exactly 1 becomes the base for the
        // entries after it.
        if (category == 1)
            base = e;
        r.Imprime("\t\t %s. Categoria: %04X\n", file.c_str(), category);
    }
    r.pendingPart = 1;
}

}  // namespace BglDesenho
