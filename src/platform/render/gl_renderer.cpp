#include "platform/render/gl_renderer.h"

#include "platform/render/gl_programs.h"
#include "platform/render/graphics.h"

#include <epoxy/gl.h>

#include <cmath>
#include <cstddef>

namespace {
struct RendererState {
    bool running = false;
    int width = 0, height = 0;                  // the game's screen
    int drawableWidth = 0, drawableHeight = 0;  // the window's pixels
    Letterbox box;
    GLuint quadArray = 0, quadBuffer = 0;
    float opacity = 1.0f;
    CameraBasis camera;
    Mat4 screen, viewProjection;

    DrawList recording;         // the frame being drawn (kept after it is presented)
    DrawList shown;             // the frame on the screen
    bool recordingPresented = false;
    bool backBufferHoldsRecording = false;
    bool shownKnown = false;    // false: the screen must be drawn whatever it shows
    bool skipRepeatedFrames = true;
    unsigned long long contentVersion = 0, shownContentVersion = 0;
    long long drawnFrames = 0;
};

RendererState& State() {
    static RendererState state;
    return state;
}

void DescribeVertexLayout() {
    const GLsizei stride = sizeof(GlVertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(GlVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(GlVertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(GlVertex, uv)));
}

void SetMatrix(GLint location, const Mat4& matrix) { glUniformMatrix4fv(location, 1, GL_FALSE, &matrix.m[0][0]); }

// Blending costs a read of every covered pixel; only surfaces that can let
// something through pay for it.
bool NeedsBlending(const Paint& paint, float opacity) {
    if (opacity < 1.0f) return true;
    if (!paint.transparent) return false;
    return paint.colour[3] < 1.0f || (paint.texture != 0 && !paint.opaqueTexture);
}

// The GL state the replay has set so far, so that only changes are sent.
struct ReplayState {
    GLuint program = 0, vertexArray = 0, texture = 0;
    bool blending = true;
};

void UsePaint(ReplayState& replay, const Paint& paint, float opacity, const Mat4& transform, const Mat4& model) {
    const GlProgram& program = ProgramFor(paint);
    if (program.name != replay.program) glUseProgram(replay.program = program.name);
    const ProgramUniforms& u = program.uniforms;
    SetMatrix(u.transform, transform);
    SetMatrix(u.model, model);
    glUniform4fv(u.colour, 1, paint.colour);
    glUniform1f(u.ambient, paint.ambient);
    glUniform1f(u.diffuse, paint.diffuse);
    glUniform1f(u.opacity, opacity);
    if (paint.texture && paint.texture != replay.texture) glBindTexture(GL_TEXTURE_2D, replay.texture = paint.texture);
    const bool blending = NeedsBlending(paint, opacity);
    if (blending != replay.blending) {
        if (blending)
            glEnable(GL_BLEND);
        else
            glDisable(GL_BLEND);
        replay.blending = blending;
    }
}

// Each model's depth is its own: model n of the frame gets the nth slice of
// the depth range, each nearer than the last, so a model is hidden only by
// its own surfaces and covers every model drawn before it. Clearing the depth
// buffer per model would do the same at the cost of a full-screen clear each.
constexpr int kDepthSlices = 64;
// Near and far planes as shares of the eye's distance to what it looks at.
constexpr double kNearOfTarget = 0.25;
constexpr double kFarOfTarget = 10.0;

void UseFreshDepth(int slice) {
    const int inRound = slice % kDepthSlices;
    if (inRound == 0 && slice > 0) glClear(GL_DEPTH_BUFFER_BIT);
    const double nearest = 1.0 - static_cast<double>(inRound + 1) / kDepthSlices;
    glDepthRange(nearest, nearest + 1.0 / kDepthSlices);
}

// The strips of the drawable area beside (or above and below) the screen.
void ClearBars() {
    const RendererState& s = State();
    const Letterbox& b = s.box;
    if (b.width == s.drawableWidth && b.height == s.drawableHeight) return;
    // Rectangles in GL's bottom-up rows: left, right, top, bottom strips.
    const int glY = s.drawableHeight - b.y - b.height;
    const int bars[4][4] = {{0, 0, b.x, s.drawableHeight},
                            {b.x + b.width, 0, s.drawableWidth - b.x - b.width, s.drawableHeight},
                            {0, glY + b.height, s.drawableWidth, s.drawableHeight - glY - b.height},
                            {0, 0, s.drawableWidth, glY}};
    glEnable(GL_SCISSOR_TEST);
    for (const auto& bar : bars) {
        if (bar[2] <= 0 || bar[3] <= 0) continue;
        glScissor(bar[0], bar[1], bar[2], bar[3]);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    glDisable(GL_SCISSOR_TEST);
}

void UseLetterbox() {
    RendererState& s = State();
    s.box = FitScreen(s.width, s.height, s.drawableWidth, s.drawableHeight);
    glViewport(s.box.x, s.drawableHeight - s.box.y - s.box.height, s.box.width, s.box.height);
}

// Replays the recorded frame into the back buffer.
void DrawRecording() {
    RendererState& s = State();
    const DrawList& frame = s.recording;
    const auto& quads = frame.QuadVertices();
    ReplayState replay;
    glEnable(GL_BLEND);
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(replay.vertexArray = s.quadArray);
    glBindBuffer(GL_ARRAY_BUFFER, s.quadBuffer);
    // Fresh storage every frame, so the GPU never waits on the last frame's quads.
    if (!quads.empty())
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(quads.size() * sizeof(GlVertex)), quads.data(),
                     GL_STREAM_DRAW);
    // A frame painted over the last one still owes the bars their black.
    if (frame.StartsCleared())
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    else
        ClearBars();
    Mat4 modelTransform, modelMatrix;
    int depthSlice = 0;
    for (const DrawCommand& command : frame.Commands()) {
        switch (command.step) {
            case DrawStep::Quad:
                UsePaint(replay, command.paint, command.opacity, command.transform, command.model);
                if (replay.vertexArray != s.quadArray) glBindVertexArray(replay.vertexArray = s.quadArray);
                glDrawArrays(GL_TRIANGLE_FAN, command.first, command.count);
                break;
            case DrawStep::BeginModel:
                modelTransform = command.transform;
                modelMatrix = command.model;
                UseFreshDepth(depthSlice++);
                glEnable(GL_DEPTH_TEST);
                break;
            case DrawStep::Triangles:
                UsePaint(replay, command.paint, command.opacity, modelTransform, modelMatrix);
                if (replay.vertexArray != command.vertexArray)
                    glBindVertexArray(replay.vertexArray = command.vertexArray);
                glDrawArrays(GL_TRIANGLES, command.first, command.count);
                break;
            case DrawStep::EndModel:
                glDisable(GL_DEPTH_TEST);
                break;
        }
    }
    glDisable(GL_DEPTH_TEST);
    glDepthRange(0.0, 1.0);
    s.backBufferHoldsRecording = true;
}

// Drawing after a presented frame without clearing paints over it.
DrawList& Recording() {
    RendererState& s = State();
    if (s.recordingPresented) {
        s.recording.BeginOverPrevious();
        s.recordingPresented = false;
    }
    s.backBufferHoldsRecording = false;
    return s.recording;
}

const float kQuadUv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
}  // namespace

bool StartGlRenderer(int screenWidth, int screenHeight, int drawableWidth, int drawableHeight) {
    RendererState& s = State();
    if (s.running) StopGlRenderer();
    if (!StartPrograms()) return false;
    s.width = screenWidth;
    s.height = screenHeight;
    s.drawableWidth = drawableWidth;
    s.drawableHeight = drawableHeight;
    s.opacity = 1.0f;
    s.screen = Mat4ScreenPixels(screenWidth, screenHeight);

    glGenVertexArrays(1, &s.quadArray);
    glGenBuffers(1, &s.quadBuffer);
    glBindVertexArray(s.quadArray);
    glBindBuffer(GL_ARRAY_BUFFER, s.quadBuffer);
    glBufferData(GL_ARRAY_BUFFER, 4 * sizeof(GlVertex), nullptr, GL_STREAM_DRAW);
    DescribeVertexLayout();

    UseLetterbox();
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glClearColor(0, 0, 0, 1);
    glClearDepth(1.0);
    s.running = true;
    SetGlCamera({0, 520, 0}, {0, 0, 0}, {0, 0, 1});
    return true;
}

void StopGlRenderer() {
    RendererState& s = State();
    if (!s.running) return;
    glDeleteBuffers(1, &s.quadBuffer);
    glDeleteVertexArrays(1, &s.quadArray);
    StopPrograms();
    s = RendererState{};
}

bool IsGlRendererRunning() { return State().running; }
int ScreenWidth() { return State().width; }
int ScreenHeight() { return State().height; }
int DrawableWidth() { return State().drawableWidth; }
int DrawableHeight() { return State().drawableHeight; }
const Letterbox& ScreenLetterbox() { return State().box; }

void SetGlDrawableSize(int width, int height) {
    RendererState& s = State();
    if (!s.running || (width == s.drawableWidth && height == s.drawableHeight)) return;
    s.drawableWidth = width;
    s.drawableHeight = height;
    UseLetterbox();
    s.backBufferHoldsRecording = false;
    s.shownKnown = false;
}

float SnapToPixelX(float x) {
    const RendererState& s = State();
    if (s.width <= 0 || s.box.width == s.width) return x;
    const double perPixel = static_cast<double>(s.box.width) / s.width;
    return static_cast<float>(std::round(x * perPixel) / perPixel);
}

float SnapToPixelY(float y) {
    const RendererState& s = State();
    if (s.height <= 0 || s.box.height == s.height) return y;
    const double perPixel = static_cast<double>(s.box.height) / s.height;
    return static_cast<float>(std::round(y * perPixel) / perPixel);
}

void ClearGlFrame() {
    RendererState& s = State();
    s.recording.BeginCleared();
    s.recordingPresented = false;
    s.backBufferHoldsRecording = false;
}

void FlushGlFrame() {
    const RendererState& s = State();
    if (s.running && !s.backBufferHoldsRecording) DrawRecording();
}

void FinishGlFrame() {
    const RendererState& s = State();
    if (!s.running) return;
    if (!s.recordingPresented) FlushGlFrame();
    glFinish();
}

bool PresentGlFrame() {
    RendererState& s = State();
    if (!s.running) return false;
    s.recordingPresented = true;
    const bool repeatsShown = s.skipRepeatedFrames && s.shownKnown && s.recording.StartsCleared() &&
                              s.contentVersion == s.shownContentVersion && s.recording == s.shown;
    if (repeatsShown) return false;
    if (!s.backBufferHoldsRecording) DrawRecording();
    s.shown.CopyFrom(s.recording);
    s.shownContentVersion = s.contentVersion;
    s.shownKnown = true;
    // After the swap the back buffer's content is undefined.
    s.backBufferHoldsRecording = false;
    ++s.drawnFrames;
    return true;
}

void ForgetShownFrame() { State().shownKnown = false; }
void NoteGpuContentChanged() { ++State().contentVersion; }
void SetRepeatedFramesSkipped(bool skipped) { State().skipRepeatedFrames = skipped; }
long long DrawnFrameCount() { return State().drawnFrames; }

void SetDrawOpacity(float opacity) { State().opacity = opacity; }

bool SetGlCamera(const VectorD& eye, const VectorD& target, const VectorD& up) {
    RendererState& s = State();
    CameraBasis basis;
    if (!MakeCameraBasis(eye, target, up, &basis)) return false;
    s.camera = basis;
    // One world unit per pixel on a plane 520 units in front of the eye.
    const double fov = 2.0 * std::atan(300.0 / 520.0);
    const double aspect = s.height > 0 ? static_cast<double>(s.width) / s.height : 960.0 / 600.0;
    // Depth resolution is set by the near plane. Each model gets only a slice
    // of the depth range, so a near plane close to the eye would leave about
    // one depth step per world unit at the target, and a topping lying just
    // over its rice would flicker through it. Nothing is drawn between the eye
    // and a quarter of the way to the target.
    const double distance = VectorLengthD(target - eye);
    s.viewProjection =
        Mat4View(basis) * Mat4Perspective(fov, aspect, distance * kNearOfTarget, distance * kFarOfTarget);
    return true;
}

const CameraBasis& GlCamera() { return State().camera; }

double PixelsPerWorldUnitFacing(const VectorD& point) {
    const RendererState& s = State();
    // The point and one unit above it on that plane, through the view and
    // projection onto the screen's pixels (the fitted part of the window).
    const auto screenY = [&](const VectorD& p, double* y) {
        const double in[4] = {p.x, p.y, p.z, 1.0};
        double clip[4] = {};
        for (int column = 0; column < 4; ++column)
            for (int row = 0; row < 4; ++row) clip[column] += in[row] * s.viewProjection.m[row][column];
        if (clip[3] <= 1e-9) return false;
        *y = clip[1] / clip[3] * s.box.height / 2.0;
        return true;
    };
    double at = 0, above = 0;
    if (!screenY(point, &at) || !screenY(point + s.camera.up, &above)) return 0.0;
    return std::abs(above - at);
}

void DrawScreenQuad(const float (&corners)[4][2], const Paint& paint) {
    if (!State().running) return;
    GlVertex vertices[4] = {};
    for (int i = 0; i < 4; ++i) {
        vertices[i].position[0] = corners[i][0];
        vertices[i].position[1] = corners[i][1];
        vertices[i].uv[0] = kQuadUv[i][0];
        vertices[i].uv[1] = kQuadUv[i][1];
    }
    Recording().AddQuad(vertices, State().screen, paint, State().opacity);
}

void DrawWorldQuad(const VectorF (&corners)[4], const float (&uv)[4][2], const Paint& paint) {
    if (!State().running) return;
    GlVertex vertices[4] = {};
    for (int i = 0; i < 4; ++i) {
        vertices[i].position[0] = corners[i].x;
        vertices[i].position[1] = corners[i].y;
        vertices[i].position[2] = corners[i].z;
        vertices[i].uv[0] = uv[i][0];
        vertices[i].uv[1] = uv[i][1];
    }
    Recording().AddQuad(vertices, State().viewProjection, paint, State().opacity);
}

unsigned CreateVertexArray(const GlVertex* vertices, int count, unsigned* buffer) {
    GLuint array = 0, data = 0;
    glGenVertexArrays(1, &array);
    glGenBuffers(1, &data);
    glBindVertexArray(array);
    glBindBuffer(GL_ARRAY_BUFFER, data);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(count) * static_cast<GLsizeiptr>(sizeof(GlVertex)),
                 vertices, GL_STATIC_DRAW);
    DescribeVertexLayout();
    NoteGpuContentChanged();
    *buffer = data;
    return array;
}

void DeleteVertexArray(unsigned vertexArray, unsigned buffer) {
    if (!State().running) return;
    glDeleteBuffers(1, &buffer);
    glDeleteVertexArrays(1, &vertexArray);
}

void BeginModelPass(const Mat4& model) {
    if (!State().running) return;
    Recording().AddModelBegin(model * State().viewProjection, model);
}

void DrawTriangles(unsigned vertexArray, int first, int count, const Paint& paint) {
    if (!State().running) return;
    Recording().AddTriangles(vertexArray, first, count, paint, State().opacity);
}

void EndModelPass() {
    if (!State().running) return;
    Recording().AddModelEnd();
}
