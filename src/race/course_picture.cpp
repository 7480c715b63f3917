// Drawing a course's picture from its walls, gates, start grid and slow ground.
#include "race/course_picture.h"

#include <cmath>

#include "platform/files/files.h"
#include "platform/render/graphics.h"
#include "race/course_file_reader.h"

namespace {
// Colours of the game's own courses: a wooden table, a grey track with pale
// curbs, rice-coloured slow ground.
constexpr CanvasColour kWood{217, 160, 102, 255};
constexpr CanvasColour kWoodGrain{204, 146, 89, 255};
constexpr CanvasColour kTrack{168, 174, 184, 255};
constexpr CanvasColour kTrackLine{158, 164, 175, 255};
constexpr CanvasColour kCurb{240, 243, 247, 255};
constexpr CanvasColour kCurbEdge{176, 183, 193, 255};
constexpr CanvasColour kSlowGround{246, 232, 203, 255};
constexpr CanvasColour kRiceRed{232, 150, 150, 255};
constexpr CanvasColour kRiceGreen{150, 196, 140, 255};
constexpr CanvasColour kWhite{255, 255, 255, 255};
constexpr CanvasColour kBlack{30, 30, 30, 255};
constexpr CanvasColour kFrame{198, 52, 58, 255};
constexpr CanvasColour kFrameEdge{110, 40, 30, 255};
constexpr CanvasColour kFramePattern{226, 92, 96, 255};

constexpr double kCurbWidth = 12.0;
constexpr double kFinishWidth = 16.0;
// Bumped whenever the drawing changes, so kept pictures are drawn anew.
constexpr int kDrawingVersion = 1;

// World (x, z) to picture pixels: the race shows the picture one world unit a
// pixel, centred on the origin, +z up.
struct View {
    // The defaults give the full-size background; the offsets are in picture pixels and are not
    // scaled.
    double scale = 1.0, left = 0.0, top = 0.0;
    CanvasPoint operator()(double x, double z) const {
        // z is subtracted because pixel rows grow downwards while +z points up. The origin lands
        // in the middle of the picture.
        return {left + (x + DrawnCourse::kWidth / 2.0) * scale, top + (DrawnCourse::kHeight / 2.0 - z) * scale};
    }
};

std::vector<CanvasPoint> Polygon(const std::vector<IntPoint2>& points, const View& view) {
    std::vector<CanvasPoint> polygon;
    polygon.reserve(points.size());
    for (const IntPoint2& p : points) polygon.push_back(view(p.x, p.z));
    return polygon;
}

// Even-odd test of a point against one outline.
bool Inside(const std::vector<IntPoint2>& outline, double x, double z) {
    bool inside = false;
    // j trails i by one and starts at the last point, so the closing edge is tested too. For an
    // empty outline the size wraps round, but the loop does not run and j is not used.
    for (std::size_t i = 0, j = outline.size() - 1; i < outline.size(); j = i++) {
        const double ax = outline[j].x, az = outline[j].z, bx = outline[i].x, bz = outline[i].z;
        // Skips edges that lie wholly on one side of z, level ones included, so the division below
        // cannot be by zero. Counting <= on one side only makes a corner shared by two edges count
        // once.
        if ((az <= z) == (bz <= z)) continue;
        if (x < ax + (z - az) / (bz - az) * (bx - ax)) inside = !inside;
    }
    return inside;
}

// A small generator of our own, so a course is always drawn alike.
struct Scatter {
    std::uint64_t state;
    double Next() {
        // Relies on unsigned arithmetic wrapping at 64 bits. The top 53 bits, divided by 2 to the
        // 53rd, give a number from 0 up to but not including 1 that a double holds exactly.
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<double>(state >> 11) / 9007199254740992.0;
    }
};

void DrawGround(PixelCanvas& canvas, const View& view) {
    // Planks of the table.
    for (int row = 0; row < DrawnCourse::kHeight; row += 12) {
        const CanvasPoint a = view(-DrawnCourse::kWidth / 2.0, DrawnCourse::kHeight / 2.0 - row);
        const CanvasPoint b = view(DrawnCourse::kWidth / 2.0, DrawnCourse::kHeight / 2.0 - row);
        canvas.DrawLine(a, b, 1.5 * view.scale, kWoodGrain);
    }
}

// The track: the ground on the start grid's side of every wall outline.
void DrawTrack(PixelCanvas& canvas, const CourseData& course, const View& view) {
    // Only the first seat's start decides which side is track, so it has to stand on the track for
    // the picture to come out right.
    const double startX = course.startPosition[0].x, startZ = course.startPosition[0].z;
    std::vector<std::uint8_t> track;
    for (const CourseWalls::Outline& outline : course.walls) {
        // Fewer than three points enclose no area and would have no inside to compare.
        if (outline.size() < 3) continue;
        std::vector<std::uint8_t> inside = canvas.Coverage(Polygon(outline, view));
        // For an outline around the start the inside is track; for one the start lies outside of,
        // such as an island, the outside is.
        const std::uint8_t trackSide = Inside(outline, startX, startZ) ? 1 : 0;
        // Begins as all track at the first usable outline; each outline then only takes cells
        // away, so what remains is on the start's side of all of them.
        if (track.empty()) track.assign(inside.size(), 1);
        for (std::size_t cell = 0; cell < inside.size(); ++cell)
            if (inside[cell] != trackSide) track[cell] = 0;
    }
    canvas.Fill(track, kTrack);
    // Faint lanes, as the game's courses have, laid over the track only.
    std::vector<std::uint8_t> lanes = track;
    // The coverage mask is finer than the picture, with two cells to a pixel across, so a row of
    // it is twice the canvas width.
    const int fineWidth = canvas.Width() * 2;
    // Dividing by the row length gives the cell's row; only rows 0, 24, 48 and so on keep their
    // track cells.
    for (std::size_t cell = 0; cell < lanes.size(); ++cell)
        if ((cell / static_cast<std::size_t>(fineWidth)) % 24 != 0) lanes[cell] = 0;
    canvas.Fill(lanes, kTrackLine);
}

void DrawSlowGround(PixelCanvas& canvas, const CourseData& course, const View& view) {
    // Seeded from the file's hash, so the same course file gets the same grains each time it is
    // drawn.
    Scatter scatter{course.fileHash | 1};
    for (const std::vector<IntPoint2>& strip : course.slowZones) {
        for (std::size_t i = 2; i < strip.size(); ++i) {
            const std::vector<CanvasPoint> triangle = Polygon({strip[i - 2], strip[i - 1], strip[i]}, view);
            canvas.FillPolygon(triangle, kSlowGround);
            // Grains of rice and sesame, as many as the triangle's size asks.
            const CanvasPoint &a = triangle[0], &b = triangle[1], &c = triangle[2];
            // Half the cross product of two sides. The sign is dropped because neighbouring
            // triangles of a strip turn opposite ways.
            const double area = std::fabs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) / 2.0;
            // One grain for each 60 square pixels: an area of 3000 gets 50, and one of 60000 would
            // get 1000 but stops at 400. The limit is applied before the cast, so a huge triangle
            // cannot overflow the int.
            const int grains = static_cast<int>(std::min(area / 60.0, 400.0));
            for (int g = 0; g < grains; ++g) {
                double u = scatter.Next(), v = scatter.Next();
                // u and v alone would fill a parallelogram. Points in its far half are folded back
                // into the triangle: 0.8 and 0.6 become 0.2 and 0.4.
                if (u + v > 1.0) u = 1.0 - u, v = 1.0 - v;
                const CanvasPoint at{a.x + u * (b.x - a.x) + v * (c.x - a.x), a.y + u * (b.y - a.y) + v * (c.y - a.y)};
                // The colour takes a third number from the same sequence, so adding or moving a
                // Next() call changes every later grain, and kDrawingVersion must then rise.
                canvas.FillDisc(at, 1.2 * view.scale, scatter.Next() < 0.5 ? kRiceRed : kRiceGreen);
            }
        }
    }
}

void DrawWalls(PixelCanvas& canvas, const CourseData& course, const View& view) {
    // All edges are drawn before any curb. In a single pass, the dark edge of one segment would
    // cross the pale curb of the segment before it where they meet. The curb is 4 units narrower,
    // leaving 2 of edge on either side.
    for (const WallSegment& segment : course.walls.Segments())
        canvas.DrawLine(view(segment.a.x, segment.a.z), view(segment.b.x, segment.b.z), kCurbWidth * view.scale, kCurbEdge);
    for (const WallSegment& segment : course.walls.Segments())
        canvas.DrawLine(view(segment.a.x, segment.a.z), view(segment.b.x, segment.b.z), (kCurbWidth - 4.0) * view.scale,
                        kCurb);
}

// A chequered band along the last gate: a lap counts there.
void DrawFinishLine(PixelCanvas& canvas, const CourseData& course, const View& view) {
    if (course.gates.empty()) return;
    const Gate& gate = course.gates.back();
    const double dx = gate.b.x - gate.a.x, dz = gate.b.z - gate.a.z;
    const double length = std::hypot(dx, dz);
    // A gate this short has no useful direction, and a length of 0 would divide by zero below.
    if (length < 1.0) return;
    const double ux = dx / length, uz = dz / length;  // along the gate
    const double nx = -uz, nz = ux;                   // across it
    const double square = kFinishWidth / 2.0;
    // Rounded up so that the band reaches the gate's end: a length of 100 with squares of 8 gives
    // 13, the last one cut by the min below to run from 96 to 100.
    const int squares = static_cast<int>(std::ceil(length / square));
    for (int k = 0; k < squares; ++k)
        for (int side = 0; side < 2; ++side) {
            const double s0 = k * square, s1 = std::min(length, (k + 1) * square);
            // Side 0 covers -8 to 0 and side 1 covers 0 to 8, so the band lies centred on the
            // gate.
            const double t0 = (side - 1) * square, t1 = side * square;
            auto at = [&](double s, double t) {
                return view(gate.a.x + ux * s + nx * t, gate.a.z + uz * s + nz * t);
            };
            canvas.FillPolygon({at(s0, t0), at(s1, t0), at(s1, t1), at(s0, t1)}, (k + side) % 2 ? kBlack : kWhite);
        }
}

// A white bracket behind each start spot, open in the racer's heading.
void DrawStartGrid(PixelCanvas& canvas, const CourseData& course, const View& view) {
    // Goes over all seats, so a seat the file gave no start is drawn too, at the position it still
    // has.
    for (int seat = 0; seat < kSeatCount; ++seat) {
        const double x = course.startPosition[seat].x, z = course.startPosition[seat].z;
        const double h = course.startHeading[seat];
        // The minus makes headings turn clockwise in the picture: 0 points right and 90 degrees
        // points down, towards -z.
        const double fx = std::cos(h), fz = -std::sin(h);  // ahead
        const double sx = -fz, sz = fx;                    // to one side
        const double back = 22.0, halfWidth = 16.0, arm = 12.0;
        // For a racer at the origin with heading 0, the bar stands at x = -22 from z = -16 to 16,
        // and the arms reach forward to x = -10.
        const double rx = x - fx * back, rz = z - fz * back;
        const CanvasPoint left = view(rx + sx * halfWidth, rz + sz * halfWidth);
        const CanvasPoint right = view(rx - sx * halfWidth, rz - sz * halfWidth);
        const double width = 3.0 * view.scale;
        canvas.DrawLine(left, right, width, kWhite);
        canvas.DrawLine(left, view(rx + sx * halfWidth + fx * arm, rz + sz * halfWidth + fz * arm), width, kWhite);
        canvas.DrawLine(right, view(rx - sx * halfWidth + fx * arm, rz - sz * halfWidth + fz * arm), width, kWhite);
    }
}

// The order is the layering: each step paints over the ones before. Slow ground must follow the
// track or be hidden by it, and the curbs then cover the rough borders of both.
void DrawCourseInto(PixelCanvas& canvas, const CourseData& course, const View& view) {
    DrawGround(canvas, view);
    DrawTrack(canvas, course, view);
    DrawSlowGround(canvas, course, view);
    DrawWalls(canvas, course, view);
    DrawFinishLine(canvas, course, view);
    DrawStartGrid(canvas, course, view);
}

constexpr std::size_t kMaxKeptPictureBytes = 8 * 1024 * 1024;
}  // namespace

DrawnCourse DrawCourse(const CourseData& course) {
    DrawnCourse drawn;
    // The canvas starts out wood-coloured, so DrawGround only has to add the grain.
    PixelCanvas background(DrawnCourse::kWidth, DrawnCourse::kHeight, kWood);
    DrawCourseInto(background, course, View{});
    drawn.background = background.Pixels();

    // The course page's picture: the course inside a red lacquer frame.
    PixelCanvas picture(DrawnCourse::kWidth, DrawnCourse::kHeight, kFrame);
    // The same steps serve all four sides, with centres at 20, 60, 100 and on to 1580.
    for (int k = 0; k < 40; ++k) {
        const double along = k * 40.0 + 20.0;
        picture.FillDisc({along, 11.0}, 5.0, kFramePattern);
        picture.FillDisc({along, DrawnCourse::kHeight - 11.0}, 5.0, kFramePattern);
        picture.FillDisc({11.0, along}, 5.0, kFramePattern);
        picture.FillDisc({DrawnCourse::kWidth - 11.0, along}, 5.0, kFramePattern);
    }
    const double inset = 26.0;
    // Reaches 4 pixels beyond the course on each side. It has to be filled first, so that the
    // course drawn over it leaves just that rim showing.
    picture.FillRectangle(inset - 4.0, inset - 4.0, DrawnCourse::kWidth - inset + 4.0, DrawnCourse::kHeight - inset + 4.0,
                          kFrameEdge);
    // The course, shrunk into the frame.
    picture.DrawCanvas(background, inset, inset, DrawnCourse::kWidth - inset, DrawnCourse::kHeight - inset);
    drawn.picture = picture.Pixels();
    return drawn;
}

// The hash ties the file to the course's content, so an edited course gets a new picture. The
// version in the name makes drawings of another version go unfound.
std::string DrawnBackgroundPath(std::uint64_t courseHash) {
    return PlayerFilePath("Data/Course/Pictures/" + CourseHashText(courseHash) + "-" + std::to_string(kDrawingVersion) + "-course.png");
}

std::string DrawnPicturePath(std::uint64_t courseHash) {
    return PlayerFilePath("Data/Course/Pictures/" + CourseHashText(courseHash) + "-" + std::to_string(kDrawingVersion) + "-picture.png");
}

// Needs course.fileHash to be set, as both paths and the scattered grains depend on it.
CoursePictureHandles DrawnCoursePictures(const CourseData& course) {
    CoursePictureHandles handles;
    const std::string backgroundPath = DrawnBackgroundPath(course.fileHash);
    const std::string picturePath = DrawnPicturePath(course.fileHash);
    // Drawn before: the kept files, when both are still good pictures.
    if (!backgroundPath.empty() && !picturePath.empty()) {
        handles.background = LoadImageFromDisk(backgroundPath, kMaxKeptPictureBytes);
        handles.picture = LoadImageFromDisk(picturePath, kMaxKeptPictureBytes);
        int w = 0, h = 0;
        // The handles are tested first, so no size is asked of a picture that failed to load. w
        // and h are used again for the second picture, once the first has been compared.
        const bool good = handles.background != -1 && handles.picture != -1 &&
                          GetImageSize(handles.background, &w, &h) == 0 && w == DrawnCourse::kWidth &&
                          h == DrawnCourse::kHeight && GetImageSize(handles.picture, &w, &h) == 0 &&
                          w == DrawnCourse::kWidth && h == DrawnCourse::kHeight;
        if (good) return handles;
        // One of the two may have loaded well, but both are given up and replaced, so the pair
        // always comes from the same drawing.
        DeleteImage(handles.background, 0);
        DeleteImage(handles.picture, 0);
    }
    const DrawnCourse drawn = DrawCourse(course);
    handles.background = CreateImageFromPixels(DrawnCourse::kWidth, DrawnCourse::kHeight, drawn.background);
    handles.picture = CreateImageFromPixels(DrawnCourse::kWidth, DrawnCourse::kHeight, drawn.picture);
    handles.drawnNow = true;
    // Kept for next time; a folder that cannot be written only costs the drawing again.
    if (!backgroundPath.empty() && !picturePath.empty()) {
        WritePngFile(backgroundPath, DrawnCourse::kWidth, DrawnCourse::kHeight, drawn.background);
        WritePngFile(picturePath, DrawnCourse::kWidth, DrawnCourse::kHeight, drawn.picture);
    }
    return handles;
}
