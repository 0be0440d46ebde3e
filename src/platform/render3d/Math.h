#pragma once
// Matrices and vectors in the 3D layer's conventions: left-handed coordinates
// (+x right, +y up, +z into the screen) and row vectors (v' = v * M, translation
// in the fourth row, "A then B" is A * B). Positive angles turn clockwise when
// seen from the tip of the axis toward the origin.

#include <QVector2D>
#include <QVector3D>
#include <QVector4D>

#include <vector>

namespace render3d {

struct Matrix {
    float m[4][4];

    static Matrix Identity();
    static Matrix Zero();

    float* operator[](int row) { return m[row]; }
    const float* operator[](int row) const { return m[row]; }

    // Row-vector product: (*this) applied first, then b.
    Matrix operator*(const Matrix& b) const;
    bool operator==(const Matrix& b) const;
};

Matrix MatrixTranslation(float x, float y, float z);
Matrix MatrixScaling(float x, float y, float z);
Matrix MatrixRotationX(float angle);
Matrix MatrixRotationY(float angle);
Matrix MatrixRotationZ(float angle);
// Rotation about an axis through the origin (the axis is normalised; a zero axis
// gives the identity).
Matrix MatrixRotationAxis(const QVector3D& axis, float angle);
// Rotation of a unit quaternion (x, y, z, w).
Matrix MatrixRotationQuaternion(float x, float y, float z, float w);
Matrix MatrixTranspose(const Matrix& a);
// General inverse; a singular matrix gives the identity and *ok = false.
Matrix MatrixInverse(const Matrix& a, bool* ok = nullptr);

// v * M with w = 1, returned as a 4-vector without dividing by w.
QVector4D Vec3Transform(const QVector3D& v, const Matrix& m);
// v * M with w = 1, divided by the resulting w (w = 0 leaves x, y, z undivided).
QVector3D Vec3TransformCoord(const QVector3D& v, const Matrix& m);
// v * M with w = 0 (directions, normals); no normalisation.
QVector3D Vec3TransformNormal(const QVector3D& v, const Matrix& m);
QVector4D Vec4Transform(const QVector4D& v, const Matrix& m);

// Cross product with the usual formula; in left-handed space x = y cross z.
QVector3D VectorCross(const QVector3D& a, const QVector3D& b);
// Unit vector; the zero vector stays zero.
QVector3D VectorNormalize(const QVector3D& v);

// Sphere-map texture coordinates of a normal for a reflection: the normal is taken
// from model space into camera space by world * view (the world transform first)
// and normalised; u = (nx + 1) / 2, v = (1 - ny) / 2.
QVector2D SphereMapUV(const QVector3D& normal, const Matrix& world, const Matrix& view);

// A stack of matrices: one identity entry to begin with. Popping the last entry
// does nothing, so the stack is never empty.
class MatrixStack {
public:
    MatrixStack() : stack_{Matrix::Identity()} {}
    void LoadIdentity() { stack_.back() = Matrix::Identity(); }
    void LoadMatrix(const Matrix& m) { stack_.back() = m; }
    void Push() { stack_.push_back(stack_.back()); }
    void Pop()
    {
        if (stack_.size() > 1)
            stack_.pop_back();
    }
    // top := m * top: m acts first, in the local space of the top.
    void MultMatrixLocal(const Matrix& m) { stack_.back() = m * stack_.back(); }
    // top := top * m.
    void MultMatrix(const Matrix& m) { stack_.back() = stack_.back() * m; }
    const Matrix& Top() const { return stack_.back(); }
    size_t Depth() const { return stack_.size(); }

private:
    std::vector<Matrix> stack_;
};

}  // namespace render3d
