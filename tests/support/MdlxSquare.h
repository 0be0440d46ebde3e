#pragma once
// A square part for the models the view tests draw: it stands at depth x, across y
// and z, and faces a camera looking along +x.
#include "fixtures/MdlxWriter.h"

#include <cstdint>
#include <utility>
#include <vector>

// The square from (x, -halfY, -halfZ) to (x, halfY, halfZ), added to `m` as a section
// and triangles of its own, in `material`. `bothWindings` adds its triangles the other
// way round too, so that it shows whichever way faces are culled.
inline MdlxModel::Part AddSquarePart(MdlxModel& m, int32_t material, float x, float halfY, float halfZ,
                                     bool bothWindings = false)
{
    std::vector<MdlxModel::Vertex> v(4);
    const float yz[4][2] = {{halfY, halfZ}, {halfY, -halfZ}, {-halfY, -halfZ}, {-halfY, halfZ}};
    for (size_t i = 0; i < 4; ++i) {
        v[i].x = x;
        v[i].y = yz[i][0];
        v[i].z = yz[i][1];
        v[i].nx = -1;
        v[i].ny = 0;
    }
    MdlxModel::Part p;
    p.material = material;
    p.vertexSection = int32_t(m.vertexSections.size());
    p.vertexCount = 4;
    p.firstIndex = int32_t(m.triangles.size() * 3);
    p.indexCount = bothWindings ? 12 : 6;
    m.vertexSections.push_back(std::move(v));
    m.triangles.push_back({0, 1, 2});
    m.triangles.push_back({0, 2, 3});
    if (bothWindings) {
        m.triangles.push_back({0, 2, 1});
        m.triangles.push_back({0, 3, 2});
    }
    return p;
}
