/*
 * Draws textured quads and lit models with one shader program. StartGlRenderer needs a current
 * OpenGL context; it builds the program, a reusable quad buffer and the fixed GL state, all
 * remembered in one RendererState. Screen quads use the pixel matrix, world quads the camera's
 * matrix, and both go through DrawQuadVertices. Models are drawn by DrawTriangles between
 * BeginModelPass and EndModelPass, using the matrices the former set; a quad drawn in between
 * replaces them. ApplyPaint sends the material before each draw.
 */
#include "platform/gl_renderer.h"

#include <epoxy/gl.h>

#include <cmath>
#include <cstddef>
#include <cstdio>

namespace {
// Normals pass through the upper 3x3 of uModel, which drops the translation. That keeps them
// perpendicular for rotation and even scaling, but not for uneven scaling. Their length does not
// matter, as the fragment shader normalises them.
const char* const kVertexShader = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
uniform mat4 uTransform;
uniform mat4 uModel;
out vec3 vNormal;
out vec2 vUv;
void main() {
    gl_Position = uTransform * vec4(aPosition, 1.0);
    vNormal = mat3(uModel) * aNormal;
    vUv = aUv;
}
)";

// Textures hold premultiplied alpha so that filtering never bleeds the colour
// of transparent texels into the edges of a picture.
const char* const kFragmentShader = R"(#version 330 core
in vec3 vNormal;
in vec2 vUv;
uniform sampler2D uTexture;
uniform bool uTextured;
uniform bool uTransparent;
uniform bool uLit;
uniform vec4 uColour;
uniform float uOpacity;
uniform float uAmbient;
uniform float uDiffuse;
out vec4 fragColour;
const vec3 kTowardsLight = normalize(vec3(-0.3, 1.0, 0.45));
void main() {
    vec4 texel = uTextured ? texture(uTexture, vUv) : vec4(1.0);
    vec3 rgb = texel.a > 0.0 ? texel.rgb / texel.a : vec3(0.0);
    float alpha = uTransparent ? texel.a * uColour.a : 1.0;
    rgb *= uColour.rgb;
    if (uLit) {
        float facing = max(dot(normalize(vNormal), kTowardsLight), 0.0);
        rgb *= min(uAmbient + uDiffuse * facing, 1.0);
    }
    alpha *= uOpacity;
    if (alpha < 0.002) discard;
    fragColour = vec4(rgb * alpha, alpha);
}
)";

// GL silently ignores a uniform set at location -1, so a uniform that was not found does no harm.
struct Uniforms {
    GLint transform = -1, model = -1, texture = -1, textured = -1, transparent = -1, lit = -1;
    GLint colour = -1, opacity = -1, ambient = -1, diffuse = -1;
};

struct RendererState {
    bool running = false;
    int width = 0, height = 0;
    GLuint program = 0;
    Uniforms uniforms;
    GLuint quadArray = 0, quadBuffer = 0;
    float opacity = 1.0f;
    CameraBasis camera;
    Mat4 screen, viewProjection;
};

// Built on first use, so the size, camera and running state can be asked for before the renderer
// starts.
RendererState& State() {
    static RendererState state;
    return state;
}

// Returns 0 on failure, a name GL never gives to a real shader.
GLuint CompileShader(GLenum kind, const char* source) {
    const GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        std::fprintf(stderr, "shader does not compile: %s\n", log);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

GLuint LinkProgram() {
    const GLuint vertex = CompileShader(GL_VERTEX_SHADER, kVertexShader);
    const GLuint fragment = CompileShader(GL_FRAGMENT_SHADER, kFragmentShader);
    // Both shaders are compiled before this check, so one run reports the errors of both.
    if (!vertex || !fragment) {
        if (vertex) glDeleteShader(vertex);
        if (fragment) glDeleteShader(fragment);
        return 0;
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glLinkProgram(program);
    // Still attached, the shaders are only marked here; GL frees them together with the program.
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

Uniforms FindUniforms(GLuint program) {
    Uniforms u;
    u.transform = glGetUniformLocation(program, "uTransform");
    u.model = glGetUniformLocation(program, "uModel");
    u.texture = glGetUniformLocation(program, "uTexture");
    u.textured = glGetUniformLocation(program, "uTextured");
    u.transparent = glGetUniformLocation(program, "uTransparent");
    u.lit = glGetUniformLocation(program, "uLit");
    u.colour = glGetUniformLocation(program, "uColour");
    u.opacity = glGetUniformLocation(program, "uOpacity");
    u.ambient = glGetUniformLocation(program, "uAmbient");
    u.diffuse = glGetUniformLocation(program, "uDiffuse");
    return u;
}

// Needs the vertex array and its buffer bound already, since each pointer call records the bound
// buffer in the bound array. Attributes 0, 1 and 2 match the layout locations in the vertex
// shader.
void DescribeVertexLayout() {
    const GLsizei stride = sizeof(GlVertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(GlVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(GlVertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(GlVertex, uv)));
}

// Sent untransposed, so GL takes the first four floats as the first column. Products in this code
// put the transform applied first on the left, as in model * viewProjection.
void SetMatrix(GLint location, const Mat4& matrix) { glUniformMatrix4fv(location, 1, GL_FALSE, &matrix.m[0][0]); }

// Sets every material uniform each time, because all draws share one program and would otherwise
// inherit the last paint. It relies on the program that StartGlRenderer left in use.
void ApplyPaint(const Paint& paint) {
    const RendererState& s = State();
    const Uniforms& u = s.uniforms;
    glUniform4fv(u.colour, 1, paint.colour);
    glUniform1i(u.textured, paint.texture != 0);
    glUniform1i(u.transparent, paint.transparent);
    glUniform1i(u.lit, paint.lit);
    glUniform1f(u.ambient, paint.ambient);
    glUniform1f(u.diffuse, paint.diffuse);
    glUniform1f(u.opacity, s.opacity);
    // Without a texture the old binding may stay, as the shader then uses plain white instead of
    // sampling.
    if (paint.texture) {
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, paint.texture);
    }
}

void DrawQuadVertices(const GlVertex (&vertices)[4], const Mat4& transform, const Paint& paint) {
    RendererState& s = State();
    SetMatrix(s.uniforms.transform, transform);
    SetMatrix(s.uniforms.model, Mat4Identity());
    ApplyPaint(paint);
    glBindVertexArray(s.quadArray);
    glBindBuffer(GL_ARRAY_BUFFER, s.quadBuffer);
    glBufferSubData(GL_ARRAY_BUFFER, 0, sizeof vertices, vertices);
    // The fan makes triangles 0-1-2 and 0-2-3, so the corners must follow the outline in order,
    // not zigzag.
    glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
}

// The texture corners in the same round order as the quad's corners.
const float kQuadUv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
}  // namespace

bool StartGlRenderer(int width, int height) {
    RendererState& s = State();
    // A restart first releases the old GL objects, whose names would otherwise be overwritten and
    // lost.
    if (s.running) StopGlRenderer();
    s.program = LinkProgram();
    if (!s.program) return false;
    s.uniforms = FindUniforms(s.program);
    s.width = width;
    s.height = height;
    s.opacity = 1.0f;
    s.screen = Mat4ScreenPixels(width, height);

    glGenVertexArrays(1, &s.quadArray);
    glGenBuffers(1, &s.quadBuffer);
    glBindVertexArray(s.quadArray);
    glBindBuffer(GL_ARRAY_BUFFER, s.quadBuffer);
    // Only reserves room for four vertices; each quad refills it with glBufferSubData.
    glBufferData(GL_ARRAY_BUFFER, 4 * sizeof(GlVertex), nullptr, GL_STREAM_DRAW);
    DescribeVertexLayout();

    glUseProgram(s.program);
    // Texture unit 0 is the one ApplyPaint binds to, so this needs setting only once.
    glUniform1i(s.uniforms.texture, 0);
    glViewport(0, 0, width, height);
    // Quads may be mirrored or seen from behind, so both sides are drawn.
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glEnable(GL_BLEND);
    // The shader's output is already multiplied by alpha, hence GL_ONE for the source. White at
    // alpha 0.5 over black gives 0.5; GL_SRC_ALPHA would multiply again and give 0.25.
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // Rows of pixels are packed without padding: a row of three RGB pixels is 9 bytes, where GL's
    // default alignment of 4 would expect 12.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glClearColor(0, 0, 0, 1);
    glClearDepth(1.0);
    s.running = true;
    // Needs the width and height stored above for its aspect ratio. It also replaces any camera
    // set before the start, so callers set theirs afterwards.
    SetGlCamera({0, 520, 0}, {0, 0, 0}, {0, 0, 1});
    return true;
}

void StopGlRenderer() {
    RendererState& s = State();
    if (!s.running) return;
    glDeleteBuffers(1, &s.quadBuffer);
    glDeleteVertexArrays(1, &s.quadArray);
    glDeleteProgram(s.program);
    // Clears the running flag along with the deleted names, so later quad draws and clears return
    // early.
    s = RendererState{};
}

bool IsGlRendererRunning() { return State().running; }
int ScreenWidth() { return State().width; }
int ScreenHeight() { return State().height; }

void ClearGlFrame() {
    if (!State().running) return;
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// Stays in force for all later draws until set again, and a restart returns it to 1. It multiplies
// the paint's own alpha, and the shader drops pixels that end below 0.002.
void SetDrawOpacity(float opacity) { State().opacity = opacity; }

bool SetGlCamera(const VectorD& eye, const VectorD& target, const VectorD& up) {
    RendererState& s = State();
    CameraBasis basis;
    // Worked out in a local first, so a view that gives no basis leaves the previous camera in
    // place.
    if (!MakeCameraBasis(eye, target, up, &basis)) return false;
    s.camera = basis;
    // One world unit per pixel on a plane 520 units in front of the eye.
    const double fov = 2.0 * std::atan(300.0 / 520.0);
    // Before a start the height is 0; the fallback ratio of 1.6 avoids dividing by it.
    const double aspect = s.height > 0 ? static_cast<double>(s.width) / s.height : 960.0 / 600.0;
    s.viewProjection = Mat4View(basis) * Mat4Perspective(fov, aspect, 1.0, 5000.0);
    return true;
}

const CameraBasis& GlCamera() { return State().camera; }

void DrawScreenQuad(const float (&corners)[4][2], const Paint& paint) {
    if (!State().running) return;
    // Depth and normals stay zero. The shader reads normals only when paint.lit is set.
    GlVertex vertices[4] = {};
    for (int i = 0; i < 4; ++i) {
        vertices[i].position[0] = corners[i][0];
        vertices[i].position[1] = corners[i][1];
        vertices[i].uv[0] = kQuadUv[i][0];
        vertices[i].uv[1] = kQuadUv[i][1];
    }
    // This matrix is built only in StartGlRenderer, so corners are in pixels of the size given
    // there.
    DrawQuadVertices(vertices, State().screen, paint);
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
    DrawQuadVertices(vertices, State().viewProjection, paint);
}

// GL copies the vertices, so the caller may free them afterwards. The caller owns the returned
// array and the buffer, and hands both to DeleteVertexArray.
unsigned CreateVertexArray(const GlVertex* vertices, int count, unsigned* buffer) {
    GLuint array = 0, data = 0;
    glGenVertexArrays(1, &array);
    glGenBuffers(1, &data);
    glBindVertexArray(array);
    glBindBuffer(GL_ARRAY_BUFFER, data);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(count) * static_cast<GLsizeiptr>(sizeof(GlVertex)),
                 vertices, GL_STATIC_DRAW);
    DescribeVertexLayout();
    *buffer = data;
    return array;
}

void DeleteVertexArray(unsigned vertexArray, unsigned buffer) {
    // Objects that outlive the renderer make no GL call here, when the context may be gone.
    if (!State().running) return;
    glDeleteBuffers(1, &buffer);
    glDeleteVertexArrays(1, &vertexArray);
}

void BeginModelPass(const Mat4& model) {
    RendererState& s = State();
    SetMatrix(s.uniforms.transform, model * s.viewProjection);
    SetMatrix(s.uniforms.model, model);
    // Each pass starts with empty depth, so its models cover what was drawn before and hide only
    // one another.
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
}

// first and count are in vertices, three to a triangle.
void DrawTriangles(unsigned vertexArray, int first, int count, const Paint& paint) {
    ApplyPaint(paint);
    glBindVertexArray(vertexArray);
    glDrawArrays(GL_TRIANGLES, first, count);
}

// With the test off GL neither checks nor writes depth, so quads layer in the order they are
// drawn.
void EndModelPass() { glDisable(GL_DEPTH_TEST); }
