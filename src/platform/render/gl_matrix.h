#pragma once
// Single-precision 4x4 matrices for the GPU, in the same row-vector convention
// as MatrixD (p' = p x M, translation in the fourth row). Stored row by row,
// such a matrix is exactly what GLSL's column-major `M * p` expects, so it is
// uploaded untransposed.
#include "platform/math.h"

struct Mat4 {
    float m[4][4] = {};
    bool operator==(const Mat4&) const = default;
};

Mat4 Mat4Identity();
// a x b: a is applied first.
Mat4 operator*(const Mat4& a, const Mat4& b);
Mat4 Mat4FromMatrixD(const MatrixD& matrix);
// Screen pixels (origin top-left, y down) of a width x height target to clip space.
Mat4 Mat4ScreenPixels(int width, int height);

// A left-handed view: with the eye above the ground looking down and up = +z,
// world +x runs to the right of the screen.
struct CameraBasis {
    VectorD eye, right, up, forward;
};
// Nothing when eye and target coincide or up is parallel to the view.
bool MakeCameraBasis(const VectorD& eye, const VectorD& target, const VectorD& up, CameraBasis* basis);
Mat4 Mat4View(const CameraBasis& basis);
// Perspective onto GL clip space; the view looks along +z.
Mat4 Mat4Perspective(double verticalFov, double aspect, double nearZ, double farZ);
