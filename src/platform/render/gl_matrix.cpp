/*
 * Builds the matrices that carry points from world or screen to clip space. A camera goes through
 * MakeCameraBasis, then Mat4View, whose result is multiplied on the right by Mat4Perspective.
 */
#include "platform/render/gl_matrix.h"

#include <cmath>

namespace {
VectorD Cross(const VectorD& a, const VectorD& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

bool Normalised(const VectorD& v, VectorD* out) {
    const double length = std::sqrt(Dot(v, v));
    // Too short to have a direction; out is left untouched.
    if (length < 1e-12) return false;
    *out = v * (1.0 / length);
    return true;
}
}  // namespace

Mat4 Mat4Identity() {
    Mat4 r;
    for (int i = 0; i < 4; ++i) r.m[i][i] = 1.0f;
    return r;
}

Mat4 operator*(const Mat4& a, const Mat4& b) {
    Mat4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) sum += a.m[i][k] * b.m[k][j];
            r.m[i][j] = sum;
        }
    return r;
}

Mat4 Mat4FromMatrixD(const MatrixD& matrix) {
    Mat4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) r.m[i][j] = static_cast<float>(matrix.m[i][j]);
    return r;
}

Mat4 Mat4ScreenPixels(int width, int height) {
    // On a 960 x 600 target, pixel (480, 150) lands on (0, 0.5): y is negated because clip space
    // points up.
    Mat4 r;
    r.m[0][0] = 2.0f / static_cast<float>(width);
    r.m[1][1] = -2.0f / static_cast<float>(height);
    r.m[2][2] = 1.0f;
    r.m[3][0] = -1.0f;
    r.m[3][1] = 1.0f;
    r.m[3][3] = 1.0f;
    return r;
}

bool MakeCameraBasis(const VectorD& eye, const VectorD& target, const VectorD& up, CameraBasis* basis) {
    CameraBasis b;
    b.eye = eye;
    if (!Normalised(target - eye, &b.forward)) return false;
    // The order of the cross product fixes the handedness: up (0,0,1) and forward (0,-1,0) give
    // right (1,0,0).
    if (!Normalised(Cross(up, b.forward), &b.right)) return false;
    // Already of unit length, being the product of two perpendicular unit vectors.
    b.up = Cross(b.forward, b.right);
    *basis = b;
    return true;
}

Mat4 Mat4View(const CameraBasis& b) {
    Mat4 r;
    const VectorD axes[3] = {b.right, b.up, b.forward};
    for (int column = 0; column < 3; ++column) {
        r.m[0][column] = static_cast<float>(axes[column].x);
        r.m[1][column] = static_cast<float>(axes[column].y);
        r.m[2][column] = static_cast<float>(axes[column].z);
        // Moves the eye to the origin, measured along each axis.
        r.m[3][column] = static_cast<float>(-Dot(b.eye, axes[column]));
    }
    r.m[3][3] = 1.0f;
    return r;
}

Mat4 Mat4Perspective(double verticalFov, double aspect, double nearZ, double farZ) {
    const double sy = 1.0 / std::tan(verticalFov / 2.0);
    Mat4 r;
    r.m[0][0] = static_cast<float>(sy / aspect);
    r.m[1][1] = static_cast<float>(sy);
    // Maps depth to -1 at nearZ and 1 at farZ after the division by w, which is the view depth.
    // With planes 1 and 3 the terms are 2 and -3: depth 1 gives -1 / 1, depth 3 gives 3 / 3. The
    // planes must differ.
    r.m[2][2] = static_cast<float>((farZ + nearZ) / (farZ - nearZ));
    r.m[2][3] = 1.0f;
    r.m[3][2] = static_cast<float>(-2.0 * farZ * nearZ / (farZ - nearZ));
    return r;
}
