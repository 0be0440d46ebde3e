#pragma once
// The matrix arithmetic of the model readers, in the simulator's conventions:
// left-handed coordinates, row vectors (v' = v * M), translation in the fourth row.
// A * B applies A first, then B.

#include <array>
#include <cmath>
#include <vector>

struct MdlVec3 {
    double x = 0, y = 0, z = 0;
};

struct MdlMatrix {
    // m[row][column], row-major.
    std::array<std::array<double, 4>, 4> m{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

    static MdlMatrix Identity() { return {}; }

    static MdlMatrix Translation(double x, double y, double z)
    {
        MdlMatrix r;
        r.m[3][0] = x;
        r.m[3][1] = y;
        r.m[3][2] = z;
        return r;
    }

    static MdlMatrix RotationX(double a)
    {
        MdlMatrix r;
        const double c = std::cos(a), s = std::sin(a);
        r.m[1][1] = c;
        r.m[1][2] = s;
        r.m[2][1] = -s;
        r.m[2][2] = c;
        return r;
    }

    static MdlMatrix RotationY(double a)
    {
        MdlMatrix r;
        const double c = std::cos(a), s = std::sin(a);
        r.m[0][0] = c;
        r.m[0][2] = -s;
        r.m[2][0] = s;
        r.m[2][2] = c;
        return r;
    }

    static MdlMatrix RotationZ(double a)
    {
        MdlMatrix r;
        const double c = std::cos(a), s = std::sin(a);
        r.m[0][0] = c;
        r.m[0][1] = s;
        r.m[1][0] = -s;
        r.m[1][1] = c;
        return r;
    }

    // Rotation of the quaternion (x, y, z, w), taken as given (not normalised).
    static MdlMatrix RotationQuaternion(double x, double y, double z, double w)
    {
        MdlMatrix r;
        r.m[0][0] = 1 - 2 * (y * y + z * z);
        r.m[0][1] = 2 * (x * y + z * w);
        r.m[0][2] = 2 * (x * z - y * w);
        r.m[1][0] = 2 * (x * y - z * w);
        r.m[1][1] = 1 - 2 * (x * x + z * z);
        r.m[1][2] = 2 * (y * z + x * w);
        r.m[2][0] = 2 * (x * z + y * w);
        r.m[2][1] = 2 * (y * z - x * w);
        r.m[2][2] = 1 - 2 * (x * x + y * y);
        return r;
    }

    friend MdlMatrix operator*(const MdlMatrix& a, const MdlMatrix& b)
    {
        MdlMatrix r;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) {
                double s = 0;
                for (int k = 0; k < 4; ++k)
                    s += a.m[i][k] * b.m[k][j];
                r.m[i][j] = s;
            }
        return r;
    }

    // (x, y, z, 1) * M, without the division by w.
    MdlVec3 TransformPoint(const MdlVec3& v) const
    {
        return {v.x * m[0][0] + v.y * m[1][0] + v.z * m[2][0] + m[3][0],
                v.x * m[0][1] + v.y * m[1][1] + v.z * m[2][1] + m[3][1],
                v.x * m[0][2] + v.y * m[1][2] + v.z * m[2][2] + m[3][2]};
    }

    // (x, y, z, 0) * M: no translation, no normalisation.
    MdlVec3 TransformNormal(const MdlVec3& v) const
    {
        return {v.x * m[0][0] + v.y * m[1][0] + v.z * m[2][0], v.x * m[0][1] + v.y * m[1][1] + v.z * m[2][1],
                v.x * m[0][2] + v.y * m[1][2] + v.z * m[2][2]};
    }
};

// A stack of transforms whose top applies to everything read. Popping the last entry
// does nothing.
class MdlMatrixStack {
public:
    MdlMatrixStack() : stack_(1) {}
    void LoadIdentity() { stack_.back() = MdlMatrix::Identity(); }
    void Push() { stack_.push_back(stack_.back()); }
    void Pop()
    {
        if (stack_.size() > 1)
            stack_.pop_back();
    }
    const MdlMatrix& Top() const { return stack_.back(); }
    // New top = m * top: m applies first, in the local frame.
    void MultiplyLocal(const MdlMatrix& m) { stack_.back() = m * stack_.back(); }
    size_t Depth() const { return stack_.size(); }

private:
    std::vector<MdlMatrix> stack_;
};
