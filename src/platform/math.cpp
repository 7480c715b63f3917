/*
 * Computes lengths, unit vectors and row-vector matrices in double precision, each function
 * working only from its arguments.
 */
#include "platform/math.h"

#include <cmath>

namespace {
// Compared with squared lengths, so the cut-off is a length of about 0.000316.
constexpr double kTinySquaredLength = 1e-7;
}

double VectorLengthD(const VectorD& v) {
    const double squared = Dot(v, v);
    return squared < kTinySquaredLength ? 0.0 : std::sqrt(squared);
}

VectorD VectorNormalizeD(const VectorD& v) {
    const double squared = Dot(v, v);
    if (squared < kTinySquaredLength) return {-1.0, -1.0, -1.0};
    return v * (1.0 / std::sqrt(squared));
}

MatrixD MatrixIdentityD() {
    MatrixD m;
    for (int i = 0; i < 4; ++i) m.m[i][i] = 1.0;
    return m;
}

// At 90 degrees the point (1, 0, 0) goes to (0, 0, -1).
MatrixD MatrixRotateYD(double angle) {
    MatrixD m = MatrixIdentityD();
    const double c = std::cos(angle), s = std::sin(angle);
    m.m[0][0] = c;
    m.m[0][2] = -s;
    m.m[2][0] = s;
    m.m[2][2] = c;
    return m;
}

MatrixD MatrixTranslateD(const VectorD& offset) {
    MatrixD m = MatrixIdentityD();
    m.m[3][0] = offset.x;
    m.m[3][1] = offset.y;
    m.m[3][2] = offset.z;
    return m;
}

MatrixD MatrixMultiplyD(const MatrixD& a, const MatrixD& b) {
    // The separate result keeps both inputs intact while they are read, so a product may be
    // assigned back to one of its operands.
    MatrixD r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k) sum += a.m[i][k] * b.m[k][j];
            r.m[i][j] = sum;
        }
    return r;
}

// Takes w as 1, which is what adds the translation row, and does no division by w.
VectorD TransformPointD(const VectorD& p, const MatrixD& m) {
    return {p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0],
            p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1],
            p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2]};
}
