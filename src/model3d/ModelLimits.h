#pragma once
// Bounds on what one model may build, and the place a failed model read ended.
//
// The counts in a model file are checked against the file, but parts may name the
// same vertices over and over; the bounds keep a damaged or hostile file from building
// a document larger than any aircraft needs. Going past one raises ERangeError, which
// ends the model read.

#include "platform/Numbers.h"

#include <cstdint>
#include <string>
#include <utility>

// Where a model read failed: the chunk, the offset, the record or the bound that was
// passed. The readers' exceptions carry it beside their own message, and each level a
// failure passes through (a chunk inside a chunk) puts its own place in front, so
// that the model reader can tell the whole reason to the debug log and the tests.
class ModelFailurePlace {
public:
    virtual ~ModelFailurePlace() = default;
    const std::string& Where() const { return where_; }
    void Within(const std::string& outer) { where_ = where_.empty() ? outer : outer + ": " + where_; }

protected:
    explicit ModelFailurePlace(std::string where) : where_(std::move(where)) {}

private:
    std::string where_;
};

// A failure of kind E (ERangeError, EIntOverflow) that says where it arose. Whoever
// catches E catches it, with E's message.
template <class E>
class ModelFailure : public E, public ModelFailurePlace {
public:
    explicit ModelFailure(std::string where) : ModelFailurePlace(std::move(where)) {}
};

constexpr int64_t kMaxModelVertices = 4'000'000;
constexpr int64_t kMaxModelPolygons = 4'000'000;

class ModelBudget {
public:
    void AddVertices(int64_t n)
    {
        vertices_ += n;
        if (n < 0 || vertices_ > kMaxModelVertices)
            throw ModelFailure<ERangeError>(Passed(n, "vertices", kMaxModelVertices));
    }
    void AddPolygons(int64_t n)
    {
        polygons_ += n;
        if (n < 0 || polygons_ > kMaxModelPolygons)
            throw ModelFailure<ERangeError>(Passed(n, "polygons", kMaxModelPolygons));
    }

private:
    static std::string Passed(int64_t n, const char* what, int64_t bound)
    {
        if (n < 0)
            return "a count of " + std::to_string(n) + " " + what;
        return std::string("more than ") + std::to_string(bound) + " " + what + " in the model";
    }

    int64_t vertices_ = 0;
    int64_t polygons_ = 0;
};
