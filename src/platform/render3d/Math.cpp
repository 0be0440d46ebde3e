/*
 * Implements 4x4 float matrices acting on row vectors (v times M, translation in row 3), so A*B
 * applies A first, then B. Builders make identity, translation, scaling and rotations; the inverse
 * works in double and reports a singular input through ok; the vector helpers map points and
 * directions, normalise with a zero fallback and turn normals into sphere-map coordinates.
 */
#include "platform/render3d/Math.h"

#include <cmath>

namespace render3d {

Matrix Matrix::Identity()
{
    Matrix r = Zero();
    for (int i = 0; i < 4; ++i)
        r.m[i][i] = 1.0f;
    return r;
}

Matrix Matrix::Zero()
{
    Matrix r;
    for (auto& row : r.m)
        for (float& v : row)
            v = 0.0f;
    return r;
}

Matrix Matrix::operator*(const Matrix& b) const
{
    Matrix r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float s = 0.0f;
            for (int k = 0; k < 4; ++k)
                s += m[i][k] * b.m[k][j];
            r.m[i][j] = s;
        }
    return r;
}

bool Matrix::operator==(const Matrix& b) const
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            if (m[i][j] != b.m[i][j])
                return false;
    return true;
}

Matrix MatrixTranslation(float x, float y, float z)
{
    Matrix r = Matrix::Identity();
    r.m[3][0] = x;
    r.m[3][1] = y;
    r.m[3][2] = z;
    return r;
}

Matrix MatrixScaling(float x, float y, float z)
{
    Matrix r = Matrix::Identity();
    r.m[0][0] = x;
    r.m[1][1] = y;
    r.m[2][2] = z;
    return r;
}

namespace {

// The rotation by `a` that turns axis i towards axis j: rows i and j hold (c, s) and (-s, c).
Matrix PlaneRotation(int i, int j, float a)
{
    const float c = std::cos(a), s = std::sin(a);
    Matrix r = Matrix::Identity();
    // Example: MatrixRotationZ(pi/2) has row 0 = (0,1,0), so x goes to y; X turns y toward z, and
    // Y turns z toward x.
    r.m[i][i] = c;
    r.m[i][j] = s;
    r.m[j][i] = -s;
    r.m[j][j] = c;
    return r;
}

}  // namespace

Matrix MatrixRotationX(float a) { return PlaneRotation(1, 2, a); }

Matrix MatrixRotationY(float a) { return PlaneRotation(2, 0, a); }

Matrix MatrixRotationZ(float a) { return PlaneRotation(0, 1, a); }

Matrix MatrixRotationAxis(const QVector3D& axis, float a)
{
    const QVector3D k = VectorNormalize(axis);
    // A zero, infinite or NaN axis normalises to zero, giving no rotation.
    if (k.isNull())
        return Matrix::Identity();
    const float c = std::cos(a), s = std::sin(a), t = 1.0f - c;
    const float x = k.x(), y = k.y(), z = k.z();
    Matrix r = Matrix::Identity();
    // Row i is the image of the unit vector e_i.
    r.m[0][0] = t * x * x + c;
    // Check: axis (0,0,1) gives rows (c,s,0) and (-s,c,0), the same as MatrixRotationZ(a).
    r.m[0][1] = t * x * y + s * z;
    r.m[0][2] = t * x * z - s * y;
    r.m[1][0] = t * x * y - s * z;
    r.m[1][1] = t * y * y + c;
    r.m[1][2] = t * y * z + s * x;
    r.m[2][0] = t * x * z + s * y;
    r.m[2][1] = t * y * z - s * x;
    r.m[2][2] = t * z * z + c;
    return r;
}

Matrix MatrixRotationQuaternion(float x, float y, float z, float w)
{
    Matrix r = Matrix::Identity();
    // The quaternion is used as given, not normalised; the unit quaternion (0,0,sin(a/2),cos(a/2))
    // gives cos a at [0][0] and sin a at [0][1], as MatrixRotationZ(a) does.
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

Matrix MatrixTranspose(const Matrix& a)
{
    Matrix r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = a.m[j][i];
    return r;
}

Matrix MatrixInverse(const Matrix& a, bool* ok)
{
    // Gauss-Jordan elimination with partial pivoting, in double precision.
    double w[4][8];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            w[i][j] = a.m[i][j];
            w[i][j + 4] = i == j ? 1.0 : 0.0;
        }
    for (int col = 0; col < 4; ++col) {
        int pivot = col;
        for (int r = col + 1; r < 4; ++r)
            if (std::fabs(w[r][col]) > std::fabs(w[pivot][col]))
                pivot = r;
        // A pivot below 1e-30 in magnitude counts as singular: ok becomes false and the identity
        // is returned.
        if (std::fabs(w[pivot][col]) < 1e-30) {
            if (ok)
                *ok = false;
            return Matrix::Identity();
        }
        // Taking the row with the largest entry in this column keeps the divisor as large as
        // possible.
        if (pivot != col)
            for (int j = 0; j < 8; ++j)
                std::swap(w[col][j], w[pivot][j]);
        const double d = w[col][col];
        for (int j = 0; j < 8; ++j)
            w[col][j] /= d;
        for (int r = 0; r < 4; ++r) {
            if (r == col)
                continue;
            const double f = w[r][col];
            if (f != 0.0)
                for (int j = 0; j < 8; ++j)
                    w[r][j] -= f * w[col][j];
        }
    }
    Matrix r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = static_cast<float>(w[i][j + 4]);
    if (ok)
        *ok = true;
    return r;
}

QVector4D Vec4Transform(const QVector4D& v, const Matrix& m)
{
    const float in[4] = {v.x(), v.y(), v.z(), v.w()};
    float out[4];
    for (int j = 0; j < 4; ++j)
        out[j] = in[0] * m.m[0][j] + in[1] * m.m[1][j] + in[2] * m.m[2][j] + in[3] * m.m[3][j];
    return QVector4D(out[0], out[1], out[2], out[3]);
}

QVector4D Vec3Transform(const QVector3D& v, const Matrix& m) { return Vec4Transform(QVector4D(v, 1.0f), m); }

QVector3D Vec3TransformCoord(const QVector3D& v, const Matrix& m)
{
    const QVector4D r = Vec3Transform(v, m);
    // With w 0 the point would go to infinity; the unprojected x, y, z are returned instead of
    // dividing by zero.
    if (r.w() == 0.0f)
        return r.toVector3D();
    return QVector3D(r.x() / r.w(), r.y() / r.w(), r.z() / r.w());
}

QVector3D Vec3TransformNormal(const QVector3D& v, const Matrix& m)
{
    // w 0 drops row 3, so translation does not move a direction.
    return Vec4Transform(QVector4D(v, 0.0f), m).toVector3D();
}

QVector3D VectorCross(const QVector3D& a, const QVector3D& b)
{
    // Example: (1,0,0) x (0,1,0) = (0,0,1).
    return QVector3D(a.y() * b.z() - a.z() * b.y(), a.z() * b.x() - a.x() * b.z(), a.x() * b.y() - a.y() * b.x());
}

QVector3D VectorNormalize(const QVector3D& v)
{
    const double len = std::sqrt(double(v.x()) * v.x() + double(v.y()) * v.y() + double(v.z()) * v.z());
    // Zero, infinite or NaN lengths give the zero vector that callers test with isNull; summing in
    // double keeps the squares of large floats from overflowing.
    if (len == 0.0 || !std::isfinite(len))
        return QVector3D(0, 0, 0);
    return QVector3D(float(v.x() / len), float(v.y() / len), float(v.z() / len));
}

QVector2D SphereMapUV(const QVector3D& normal, const Matrix& world, const Matrix& view)
{
    const QVector3D n = VectorNormalize(Vec3TransformNormal(normal, world * view));
    // Camera-space x and y in -1..1 map to 0..1 with v flipped: a normal along the view axis gives
    // (0.5,0.5), (1,0,0) gives (1,0.5), and (0,1,0) gives (0.5,0).
    return QVector2D((n.x() + 1.0f) * 0.5f, (1.0f - n.y()) * 0.5f);
}

}  // namespace render3d
