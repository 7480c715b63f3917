#pragma once
// Double-precision vectors and 4x4 matrices in the row-vector convention:
// a point p is transformed as p x M, so the translation sits in the fourth row
// and MatrixMultiplyD(A, B) applies A first.

struct VectorD {
    double x = 0.0, y = 0.0, z = 0.0;
};

struct VectorF {
    float x = 0.0f, y = 0.0f, z = 0.0f;
};

struct MatrixD {
    double m[4][4] = {};
    bool operator==(const MatrixD&) const = default;
};

// In the header: the collision tests run these millions of times a second,
// and a call each would cost more than the sum.
inline VectorD operator+(const VectorD& a, const VectorD& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline VectorD operator-(const VectorD& a, const VectorD& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline VectorD operator*(const VectorD& a, double s) { return {a.x * s, a.y * s, a.z * s}; }
inline double Dot(const VectorD& a, const VectorD& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline VectorF ToFloat(const VectorD& v) {
    return {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
}
inline VectorD ToDouble(const VectorF& v) { return {v.x, v.y, v.z}; }

// 0 when the squared length is below 1e-7.
double VectorLengthD(const VectorD& v);
// (-1, -1, -1) when the squared length is below 1e-7; callers rely on that value.
VectorD VectorNormalizeD(const VectorD& v);

MatrixD MatrixIdentityD();
// Rotation about y: m00 = cos, m02 = -sin, m20 = sin, m22 = cos.
MatrixD MatrixRotateYD(double angle);
MatrixD MatrixTranslateD(const VectorD& offset);
// A x B: A is applied first.
MatrixD MatrixMultiplyD(const MatrixD& a, const MatrixD& b);
VectorD TransformPointD(const VectorD& p, const MatrixD& m);
