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

VectorD operator+(const VectorD& a, const VectorD& b);
VectorD operator-(const VectorD& a, const VectorD& b);
VectorD operator*(const VectorD& a, double s);
double Dot(const VectorD& a, const VectorD& b);
VectorF ToFloat(const VectorD& v);
VectorD ToDouble(const VectorF& v);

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
