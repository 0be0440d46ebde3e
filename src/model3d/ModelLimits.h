#pragma once
// Bounds on what one model may build. The counts in a model file are checked against
// the file, but parts may name the same vertices over and over; these bounds keep a
// damaged or hostile file from building a document larger than any aircraft needs.
// Going past one raises ERangeError, which ends the model read with its message.

#include "platform/Numbers.h"

#include <cstdint>

constexpr int64_t kMaxModelVertices = 4'000'000;
constexpr int64_t kMaxModelPolygons = 4'000'000;

class ModelBudget {
public:
    void AddVertices(int64_t n)
    {
        vertices_ += n;
        if (n < 0 || vertices_ > kMaxModelVertices)
            throw ERangeError();
    }
    void AddPolygons(int64_t n)
    {
        polygons_ += n;
        if (n < 0 || polygons_ > kMaxModelPolygons)
            throw ERangeError();
    }

private:
    int64_t vertices_ = 0;
    int64_t polygons_ = 0;
};
