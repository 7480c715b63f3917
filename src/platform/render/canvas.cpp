// Pictures drawn in memory: a few filled shapes, smoothed by drawing at twice
// the size.
#include <algorithm>
#include <cmath>
#include <cstddef>

#include "platform/render/graphics.h"

namespace {
constexpr int kFine = 2;  // fine cells per pixel, each way
}  // namespace

PixelCanvas::PixelCanvas(int width, int height, CanvasColour background)
    : width_(std::max(width, 1)), height_(std::max(height, 1)) {
    // Four bytes (RGBA) per fine cell: a 10 x 5 picture holds 20 x 10 cells, 800 bytes.
    fine_.resize(static_cast<std::size_t>(width_) * kFine * static_cast<std::size_t>(height_) * kFine * 4);
    for (std::size_t i = 0; i < fine_.size(); i += 4) {
        fine_[i] = background.r;
        fine_[i + 1] = background.g;
        fine_[i + 2] = background.b;
        fine_[i + 3] = background.a;
    }
}

namespace {
// Calls covered(cell) for every fine cell whose centre lies inside the
// polygon (even-odd), row by row within the polygon's height only.
template <class Covered>
void ForEachCoveredCell(const std::vector<CanvasPoint>& polygon, int w, int h, Covered&& covered) {
    // Fewer than three corners enclose nothing, and polygon[0] below needs at least one.
    if (polygon.size() < 3) return;
    double top = polygon[0].y, bottom = polygon[0].y;
    for (const CanvasPoint& p : polygon) top = std::min(top, p.y), bottom = std::max(bottom, p.y);
    // Clamped to the canvas, so shapes may hang over its edges. The range may take in a row too
    // many at either end; such a row finds no crossings.
    const int firstRow = std::max(0, static_cast<int>(std::floor(top * kFine)));
    const int lastRow = std::min(h - 1, static_cast<int>(std::ceil(bottom * kFine)));
    std::vector<double> crossings;
    for (int row = firstRow; row <= lastRow; ++row) {
        // Cell centres, in picture pixels.
        const double y = (row + 0.5) / kFine;
        crossings.clear();
        // j trails i by one corner and starts at the last, so the closing edge is included.
        for (std::size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
            const CanvasPoint& a = polygon[j];
            const CanvasPoint& b = polygon[i];
            // An edge counts only when exactly one of its ends is at or above this row's y. That
            // skips level edges, which would divide by zero below, and counts a corner shared by
            // two edges consistently, so the crossings come in pairs.
            if ((a.y <= y) == (b.y <= y)) continue;
            crossings.push_back(a.x + (y - a.y) / (b.y - a.y) * (b.x - a.x));
        }
        // Edges are met in polygon order; sorted from left to right, each pair of crossings bounds
        // one inside stretch.
        std::sort(crossings.begin(), crossings.end());
        for (std::size_t k = 0; k + 1 < crossings.size(); k += 2) {
            // Cells whose centre lies between the two crossings.
            const int first = std::max(0, static_cast<int>(std::ceil(crossings[k] * kFine - 0.5)));
            // Crossings at x = 1 and x = 3 give first = ceil(1.5) = 2 and last = floor(5.5) = 5,
            // the cells with centres 1.25 to 2.75. A centre exactly on a crossing is included at
            // either end, so shapes sharing an upright edge there both paint it.
            const int last = std::min(w - 1, static_cast<int>(std::floor(crossings[k + 1] * kFine - 0.5)));
            for (int column = first; column <= last; ++column)
                covered(static_cast<std::size_t>(row) * static_cast<std::size_t>(w) + static_cast<std::size_t>(column));
        }
    }
}
}  // namespace

// One byte per fine cell, not per pixel, 1 where covered; Fill reads the cells in the same order.
std::vector<std::uint8_t> PixelCanvas::Coverage(const std::vector<CanvasPoint>& polygon) const {
    const int w = width_ * kFine, h = height_ * kFine;
    std::vector<std::uint8_t> mask(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
    ForEachCoveredCell(polygon, w, h, [&mask](std::size_t cell) { mask[cell] = 1; });
    return mask;
}

// Mixes a straight-alpha colour into one cell in whole numbers, rounding down: 200 at alpha 128
// over 100 gives (25600 + 12700) / 255 = 150. Alpha keeps the larger of the two values, so
// painting never makes a cell more transparent.
void PixelCanvas::Blend(std::size_t cell, CanvasColour colour) {
    std::uint8_t* p = &fine_[cell * 4];
    const int a = colour.a;
    p[0] = static_cast<std::uint8_t>((colour.r * a + p[0] * (255 - a)) / 255);
    p[1] = static_cast<std::uint8_t>((colour.g * a + p[1] * (255 - a)) / 255);
    p[2] = static_cast<std::uint8_t>((colour.b * a + p[2] * (255 - a)) / 255);
    p[3] = static_cast<std::uint8_t>(std::max<int>(p[3], a));
}

void PixelCanvas::Fill(const std::vector<std::uint8_t>& mask, CanvasColour colour) {
    // Stops at the shorter of the two, so a mask of another size cannot run past the buffer. The
    // shape only keeps its place if the mask comes from a canvas of the same width.
    const std::size_t cells = std::min(mask.size(), fine_.size() / 4);
    for (std::size_t cell = 0; cell < cells; ++cell)
        if (mask[cell]) Blend(cell, colour);
}

void PixelCanvas::FillPolygon(const std::vector<CanvasPoint>& polygon, CanvasColour colour) {
    ForEachCoveredCell(polygon, width_ * kFine, height_ * kFine, [&](std::size_t cell) { Blend(cell, colour); });
}

void PixelCanvas::FillDisc(CanvasPoint centre, double radius, CanvasColour colour) {
    // Written as a negation so that NaN is turned away along with zero and negative radii.
    if (!(radius > 0.0)) return;
    const int w = width_ * kFine, h = height_ * kFine;
    // Only the disc's bounding box, cut to the canvas, is visited; the distance test below picks
    // the cells.
    const int top = std::max(0, static_cast<int>(std::floor((centre.y - radius) * kFine)));
    const int bottom = std::min(h - 1, static_cast<int>(std::ceil((centre.y + radius) * kFine)));
    const int left = std::max(0, static_cast<int>(std::floor((centre.x - radius) * kFine)));
    const int right = std::min(w - 1, static_cast<int>(std::ceil((centre.x + radius) * kFine)));
    for (int row = top; row <= bottom; ++row)
        for (int column = left; column <= right; ++column) {
            const double dx = (column + 0.5) / kFine - centre.x, dy = (row + 0.5) / kFine - centre.y;
            if (dx * dx + dy * dy <= radius * radius)
                Blend(static_cast<std::size_t>(row) * static_cast<std::size_t>(w) + static_cast<std::size_t>(column), colour);
        }
}

// Draws a band of the given width between the points and a disc at each. For (0,0) to (10,0) with
// width 4, the offset (nx, ny) is (0, 2) and the band spans y from -2 to 2. When the points
// coincide there is no direction to divide by, so only the discs are drawn.
void PixelCanvas::DrawLine(CanvasPoint a, CanvasPoint b, double width, CanvasColour colour) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double length = std::hypot(dx, dy);
    const double half = width / 2.0;
    if (length > 1e-9) {
        const double nx = -dy / length * half, ny = dx / length * half;
        FillPolygon({{a.x + nx, a.y + ny}, {b.x + nx, b.y + ny}, {b.x - nx, b.y - ny}, {a.x - nx, a.y - ny}}, colour);
    }
    // Round ends; an opaque colour hides where they overlap the band.
    FillDisc(a, half, colour);
    FillDisc(b, half, colour);
}

// The even-odd test ignores winding, so swapped edges fill the same area.
void PixelCanvas::FillRectangle(double left, double top, double right, double bottom, CanvasColour colour) {
    FillPolygon({{left, top}, {right, top}, {right, bottom}, {left, bottom}}, colour);
}

void PixelCanvas::DrawCanvas(const PixelCanvas& picture, double left, double top, double right, double bottom) {
    const int w = width_ * kFine, h = height_ * kFine;
    const int pw = picture.width_ * kFine, ph = picture.height_ * kFine;
    // Rejects empty, reversed and NaN rectangles, and keeps the divisions by width and height
    // below from dividing by zero.
    if (!(right > left) || !(bottom > top)) return;
    const int firstRow = std::max(0, static_cast<int>(std::floor(top * kFine)));
    // The -1 makes the bound inclusive: bottom = 3 ends at fine row 5, the last one above it.
    const int lastRow = std::min(h - 1, static_cast<int>(std::ceil(bottom * kFine)) - 1);
    const int firstColumn = std::max(0, static_cast<int>(std::floor(left * kFine)));
    const int lastColumn = std::min(w - 1, static_cast<int>(std::ceil(right * kFine)) - 1);
    for (int row = firstRow; row <= lastRow; ++row) {
        const double v = ((row + 0.5) / kFine - top) / (bottom - top);
        // Takes the nearest source cell without smoothing. A picture 8 pixels high (ph = 16) drawn
        // from top 0 to bottom 4 maps row 3 to v = 0.4375 and source row 7. The clamp is needed
        // because a partly covered edge cell can have its centre outside the rectangle, which puts
        // v below 0 or above 1.
        const int sourceRow = std::clamp(static_cast<int>(v * ph), 0, ph - 1);
        for (int column = firstColumn; column <= lastColumn; ++column) {
            const double u = ((column + 0.5) / kFine - left) / (right - left);
            const int sourceColumn = std::clamp(static_cast<int>(u * pw), 0, pw - 1);
            const std::uint8_t* s =
                &picture.fine_[(static_cast<std::size_t>(sourceRow) * static_cast<std::size_t>(pw) + static_cast<std::size_t>(sourceColumn)) * 4];
            // Blended with the source's own alpha, so clear cells of the picture leave the canvas
            // showing.
            Blend(static_cast<std::size_t>(row) * static_cast<std::size_t>(w) + static_cast<std::size_t>(column),
                  CanvasColour{s[0], s[1], s[2], s[3]});
        }
    }
}

std::vector<std::uint8_t> PixelCanvas::Pixels() const {
    const std::size_t w = static_cast<std::size_t>(width_), fineW = w * kFine;
    std::vector<std::uint8_t> pixels(w * static_cast<std::size_t>(height_) * 4);
    for (std::size_t y = 0; y < static_cast<std::size_t>(height_); ++y)
        for (std::size_t x = 0; x < w; ++x)
            for (std::size_t c = 0; c < 4; ++c) {
                // Each channel, alpha included, is the average of the pixel's four fine cells,
                // rounded down: 255, 255, 0, 0 gives 510 / 4 = 127.
                int sum = 0;
                for (std::size_t fy = 0; fy < kFine; ++fy)
                    for (std::size_t fx = 0; fx < kFine; ++fx)
                        sum += fine_[((y * kFine + fy) * fineW + x * kFine + fx) * 4 + c];
                pixels[(y * w + x) * 4 + c] = static_cast<std::uint8_t>(sum / (kFine * kFine));
            }
    return pixels;
}
