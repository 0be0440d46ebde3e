#pragma once
// The 3D object model that the model readers fill and the scene build reads:
// objects, parts, polygons, vertices, texture references and the small geometry
// records. Pure data: no widgets, no drawing.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A 3D vector with its length and unit vector. A zero vector keeps the unit vector
// it had before.
class CVector {
public:
    virtual ~CVector() = default;
    void Set(double x, double y, double z);

    double x = 0, y = 0, z = 0;
    double length = 0;
    double unitX = 0, unitY = 0, unitZ = 0;
};

class CRotation {
public:
    virtual ~CRotation() = default;
    double x = 0, y = 0, z = 0;  // angles
};

class CAxis {
public:
    virtual ~CAxis() = default;
    CRotation rotation;
    double x = 0, y = 0, z = 0;  // position
};

// One vertex of a part. Texture coordinates are in 1/16384 of the texture: u from
// the left edge, v from the bottom edge.
class CVertex {
public:
    virtual ~CVertex() = default;
    double x = 0, y = 0, z = 0;
    double nx = 0, ny = 0, nz = 0;
    double u = 0, v = 0;
};

// One polygon of a part: indices into the part's vertices, in model order.
class CPolygon {
public:
    CPolygon() = default;
    CPolygon(const CPolygon&) = default;
    CPolygon(CPolygon&&) noexcept = default;
    CPolygon& operator=(const CPolygon&) = default;  // a copy with its own index array
    CPolygon& operator=(CPolygon&&) noexcept = default;
    virtual ~CPolygon() = default;
    void AddIndex(int32_t index) { indices.push_back(index); }
    void Flip();
    size_t Count() const { return indices.size(); }

    std::vector<int32_t> indices;
};

// The box of a part, filled by CObjectPart::GetBoundingBox.
struct CBoundingBox {
    double axisX = 0, axisY = 0, axisZ = 0;
    double minX = 0, minY = 0, minZ = 0;
    double maxX = 0, maxY = 0, maxZ = 0;
};

// One drawable piece of the model. Polygons and vertices are held by value, so a
// part copies as a whole (the main window's undo keeps copies).
class CObjectPart {
public:
    CObjectPart() = default;
    CObjectPart(const CObjectPart&) = default;
    CObjectPart(CObjectPart&&) noexcept = default;
    CObjectPart& operator=(const CObjectPart&) = default;
    CObjectPart& operator=(CObjectPart&&) noexcept = default;
    virtual ~CObjectPart() = default;

    // Appends a vertex; returns its index.
    int32_t AddVertex(const CVertex& vertex);
    // Appends a polygon; returns its index.
    int32_t AddPolygon(CPolygon polygon);
    void FlipPolygon(int32_t polygonIndex);
    // Replaces the polygon by a fan of triangles appended at the end of the array;
    // a polygon of fewer than three vertices just disappears.
    void Triangulate(int32_t polygonIndex);
    int32_t GetPolygonCount() const { return static_cast<int32_t>(polygons.size()); }
    int32_t GetVertexCount() const { return static_cast<int32_t>(vertices.size()); }
    void GetBoundingBox(CBoundingBox& box) const;
    CVector GetVertexNormal(int32_t vertexIndex) const;

    CAxis axis;
    std::string name = "No Name";
    uint16_t layer = 0;
    int32_t lines = 0;
    std::vector<CPolygon> polygons;
    std::vector<CVertex> vertices;
    int32_t texture = -1;   // unique index in the document's texture list, -1 none
    int32_t material = 0;   // slot of the document's material list
};

// One 3D object of the document; it owns its parts. A part's index in `parts` is the
// part index of the mesh table.
class CFSObject {
public:
    virtual ~CFSObject() = default;
    CObjectPart& AddPart(std::unique_ptr<CObjectPart> part);
    int32_t GetPartCount() const { return static_cast<int32_t>(parts.size()); }

    std::vector<std::unique_ptr<CObjectPart>> parts;
};

// A texture named by the model. The names are the model's own strings; nothing here
// looks at the disk.
class CFSBitmap {
public:
    virtual ~CFSBitmap() = default;
    // Stores the list name: the text before its first ',' (the whole text without one).
    void SetName(const std::string& text);
    std::string GetName() const { return listName; }

    std::string fileName;
    std::string listName;
    int32_t width = 256;
    int32_t height = 256;
    int32_t reflective = 0;
    int32_t companion = 0;         // this entry is the night texture of another
    int32_t companionIndex = -1;   // list index of this entry's night texture
    int32_t environment = 0;       // the model's environment picture (the simulator has one of its own)
    uint16_t source = 0;           // 1 drawing code of older models, 0 MDLX
};
