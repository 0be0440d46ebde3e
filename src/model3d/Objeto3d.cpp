/*
 * Holds the geometry of a read model. Each part keeps its vertices and polygons, and a polygon is
 * a list of indices into its part's vertices. Vectors keep their length and unit direction beside
 * their components. An object owns its parts, and a bitmap keeps a list name cut from its text.
 */
#include "model3d/Objeto3d.h"

#include <algorithm>
#include <cmath>

void CVector::Set(double nx, double ny, double nz)
{
    x = nx;
    y = ny;
    z = nz;
    length = std::sqrt(x * x + y * y + z * z);
    // For a zero vector the length is 0 and the unit components keep their previous values.
    if (length != 0) {
        unitX = x / length;
        unitY = y / length;
        unitZ = z / length;
    }
}

// Reversing the index order turns the winding the other way.
void CPolygon::Flip() { std::reverse(indices.begin(), indices.end()); }

int32_t CObjectPart::AddVertex(const CVertex& vertex)
{
    vertices.push_back(vertex);
    // Returns the new vertex's index: the first vertex added gets 0.
    return static_cast<int32_t>(vertices.size() - 1);
}

int32_t CObjectPart::AddPolygon(CPolygon polygon)
{
    polygons.push_back(std::move(polygon));
    return static_cast<int32_t>(polygons.size() - 1);
}

void CObjectPart::FlipPolygon(int32_t polygonIndex) { polygons[static_cast<size_t>(polygonIndex)].Flip(); }

void CObjectPart::Triangulate(int32_t polygonIndex)
{
    const size_t i = static_cast<size_t>(polygonIndex);
    // The indices are copied because AddPolygon may reallocate the array and invalidate a
    // reference.
    const std::vector<int32_t> idx = polygons[i].indices;  // copy: the array grows below
    const size_t n = idx.size();
    if (n > 2) {
        polygons.reserve(polygons.size() + n - 2);
        // A fan from the first index: the quad {a, b, c, d} becomes {a, b, c} and {a, c, d},
        // appended at the end.
        for (size_t k = 1; k + 1 < n; ++k) {
            CPolygon tri;
            tri.indices = {idx[0], idx[k], idx[k + 1]};
            AddPolygon(std::move(tri));
        }
    }
    // The original is then erased, so every later polygon's index drops by one. A polygon with
    // fewer than 3 indices is simply removed.
    polygons.erase(polygons.begin() + static_cast<std::ptrdiff_t>(i));
}

void CObjectPart::GetBoundingBox(CBoundingBox& box) const
{
    box.axisX = axis.x;
    box.axisY = axis.y;
    box.axisZ = axis.z;
    // With no vertices the box stays inverted, with min 10000 above max -10000.
    box.minX = box.minY = box.minZ = 10000;
    box.maxX = box.maxY = box.maxZ = -10000;
    for (const CVertex& v : vertices) {
        // Vertices are relative to the part's axis, so the box is offset by it.
        const double x = axis.x + v.x, y = axis.y + v.y, z = axis.z + v.z;
        box.minX = std::min(box.minX, x);
        box.minY = std::min(box.minY, y);
        box.minZ = std::min(box.minZ, z);
        box.maxX = std::max(box.maxX, x);
        box.maxY = std::max(box.maxY, y);
        box.maxZ = std::max(box.maxZ, z);
    }
}

CVector CObjectPart::GetVertexNormal(int32_t vertexIndex) const
{
    const CVertex& v = vertices[static_cast<size_t>(vertexIndex)];
    CVector n;
    // Set is used so the normal carries its length and unit direction.
    n.Set(v.nx, v.ny, v.nz);
    return n;
}

CObjectPart& CFSObject::AddPart(std::unique_ptr<CObjectPart> part)
{
    parts.push_back(std::move(part));
    return *parts.back();
}

void CFSBitmap::SetName(const std::string& text)
{
    // The name is the text up to the first comma: "a.bmp,1" gives "a.bmp", and text without a
    // comma is kept whole.
    const size_t comma = text.find(',');
    listName = comma == std::string::npos ? text : text.substr(0, comma);
}
