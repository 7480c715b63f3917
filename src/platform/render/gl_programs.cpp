/*
 * Builds the shader programs and caches them in a table indexed by kind of surface. ProgramFor
 * fills an entry on first use, from a binary kept on disk if one fits, otherwise by compiling and
 * linking, after which the new binary is stored for later runs. Trouble with kept files only costs
 * a compile; a program that cannot be built has name 0. These calls need a current GL context,
 * except KeepProgramsIn, which just sets the folder.
 */
#include "platform/render/gl_programs.h"

#include <epoxy/gl.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "platform/files/files.h"

namespace {
// The locations match the attributes the renderer describes for GlVertex. All variants share this
// vertex shader; only the fragment shader is switched by defines.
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
// of transparent texels into the edges of a picture. The output is
// premultiplied too (blending is ONE, ONE_MINUS_SRC_ALPHA).
const char* const kFragmentShader = R"(
in vec3 vNormal;
in vec2 vUv;
uniform sampler2D uTexture;
uniform vec4 uColour;
uniform float uOpacity;
uniform float uAmbient;
uniform float uDiffuse;
out vec4 fragColour;
const vec3 kTowardsLight = normalize(vec3(-0.3, 1.0, 0.45));
void main() {
#if TEXTURED
    vec4 texel = texture(uTexture, vUv);
#else
    vec4 texel = vec4(1.0);
#endif
#if IGNORE_ALPHA
    vec3 rgb = (texel.a > 0.0 ? texel.rgb / texel.a : vec3(0.0)) * uColour.rgb;
    float alpha = 1.0;
#else
    float alpha = texel.a * uColour.a;
    vec3 rgb = texel.rgb * uColour.rgb * uColour.a;
#endif
#if LIT
    float facing = max(dot(normalize(vNormal), kTowardsLight), 0.0);
    rgb *= min(uAmbient + uDiffuse * facing, 1.0);
    // Clear texels of a model must not hide what lies behind them.
    if (alpha * uOpacity < 0.002) discard;
#endif
    fragColour = vec4(rgb, alpha) * uOpacity;
}
)";

// Bits that combine into an index of the program table: textured and lit is 1 + 4 = 5. A new bit
// must double kVariantCount.
enum VariantBit { kTextured = 1, kIgnoreAlpha = 2, kLit = 4, kVariantCount = 8 };

// Where built programs are kept between runs; empty: nowhere.
std::string& StorePath() {
    static std::string path;
    return path;
}

std::array<GlProgram, kVariantCount>& Programs() {
    static std::array<GlProgram, kVariantCount> programs;
    return programs;
}

int VariantOf(const Paint& paint) {
    // The alpha bit is inverted: it is set when the paint is not transparent. Any texture number
    // but 0 counts as textured.
    return (paint.texture ? kTextured : 0) | (paint.transparent ? 0 : kIgnoreAlpha) | (paint.lit ? kLit : 0);
}

GLuint CompileShader(GLenum kind, const std::string& source) {
    const GLuint shader = glCreateShader(kind);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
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

std::string Defines(int variant) {
    // GLSL wants #version before anything else but comments and blank space, so it is written
    // here, ahead of the defines, and kFragmentShader has none of its own.
    return "#version 330 core\n#define TEXTURED " + std::to_string((variant & kTextured) != 0) +
           "\n#define IGNORE_ALPHA " + std::to_string((variant & kIgnoreAlpha) != 0) + "\n#define LIT " +
           std::to_string((variant & kLit) != 0) + "\n";
}

// A kept program: its key (the sources and the driver that built it), the
// driver's binary format and the binary.
struct KeptHeader {
    // The struct is copied to and from disk byte for byte, so its layout is the file format.
    char magic[4] = {'Z', 'P', 'R', 'G'};
    std::uint64_t key = 0;
    std::uint32_t format = 0;
    std::uint32_t length = 0;
};
constexpr std::size_t kLargestKept = 4 << 20;

// Hashes everything the binary depends on: both sources, the variant's defines and the driver's
// strings. An edited shader or an updated driver changes the key, so the old file is passed over
// and then overwritten. A null string from the driver counts as empty, since std::string must not
// be built from null.
std::uint64_t ProgramKey(int variant) {
    const auto text = [](GLenum name) {
        const GLubyte* value = glGetString(name);
        return value ? std::string(reinterpret_cast<const char*>(value)) : std::string();
    };
    return std::hash<std::string>{}(std::string(kVertexShader) + Defines(variant) + kFragmentShader + "|" +
                                    text(GL_VENDOR) + "|" + text(GL_RENDERER) + "|" + text(GL_VERSION));
}

std::string KeptPath(int variant) {
    return StorePath().empty() ? std::string() : StorePath() + "/Program" + std::to_string(variant) + ".bin";
}

// The folder is checked first, so no GL query is made when nothing is kept. A driver with no
// binary formats cannot hand programs out or take them back.
bool CanKeepPrograms() {
    if (StorePath().empty()) return false;
    GLint formats = 0;
    glGetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS, &formats);
    return formats > 0;
}

// The program as a run before built it: the GLSL compiler is never started
// (its first compile alone builds all its built-in functions, tens of
// milliseconds and megabytes). 0 when none is kept for these sources and this
// driver, or the driver refuses it.
GLuint LoadKeptProgram(int variant) {
    const auto bytes = ReadDiskFile(KeptPath(variant), kLargestKept);
    KeptHeader header;
    if (!bytes || bytes->size() < sizeof header) return 0;
    // Copied out rather than read in place, because the file's bytes need not be aligned for the
    // struct.
    std::memcpy(&header, bytes->data(), sizeof header);
    // The length must match exactly what follows the header, so a file cut short never reaches the
    // driver: 1024 bytes with a 24-byte header must claim 1000.
    if (std::memcmp(header.magic, KeptHeader{}.magic, 4) != 0 || header.key != ProgramKey(variant) ||
        header.length != bytes->size() - sizeof header)
        return 0;
    const GLuint program = glCreateProgram();
    glProgramBinary(program, header.format, bytes->data() + sizeof header, static_cast<GLsizei>(header.length));
    // A driver may refuse its own earlier binary; that shows as a failed link, and returning 0
    // makes BuildProgram compile instead.
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok) return program;
    glDeleteProgram(program);
    return 0;
}

// Gives up quietly when the driver offers no binary, one over the size limit or one of another
// length than announced. The program in hand still works, and the next run compiles again.
void KeepProgram(int variant, GLuint program) {
    GLint length = 0;
    glGetProgramiv(program, GL_PROGRAM_BINARY_LENGTH, &length);
    if (length <= 0 || static_cast<std::size_t>(length) > kLargestKept) return;
    KeptHeader header;
    header.key = ProgramKey(variant);
    std::string content(sizeof header + static_cast<std::size_t>(length), '\0');
    GLenum format = 0;
    GLsizei written = 0;
    glGetProgramBinary(program, length, &written, &format, content.data() + sizeof header);
    if (written != length) return;
    header.format = format;
    header.length = static_cast<std::uint32_t>(length);
    // Filled in last, because the format is known only once the driver has written the binary
    // behind the space left for the header.
    std::memcpy(content.data(), &header, sizeof header);
    WriteFileAtomically(KeptPath(variant), content);
}

GLuint LinkProgram(int variant) {
    const std::string defines = Defines(variant);
    const GLuint vertex = CompileShader(GL_VERTEX_SHADER, kVertexShader);
    const GLuint fragment = CompileShader(GL_FRAGMENT_SHADER, defines + kFragmentShader);
    // Both shaders are compiled before this check, so either may be the one to delete; 0 marks the
    // one that failed.
    if (!vertex || !fragment) {
        if (vertex) glDeleteShader(vertex);
        if (fragment) glDeleteShader(fragment);
        return 0;
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    // Has to be set before linking to take effect on this program.
    glProgramParameteri(program, GL_PROGRAM_BINARY_RETRIEVABLE_HINT, GL_TRUE);
    glLinkProgram(program);
    // The shaders are still attached, so GL only marks them here and frees them along with the
    // program.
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

GlProgram BuildProgram(int variant) {
    GlProgram built;
    const bool keeping = CanKeepPrograms();
    if (keeping) built.name = LoadKeptProgram(variant);
    if (!built.name) {
        built.name = LinkProgram(variant);
        if (built.name && keeping) KeepProgram(variant, built.name);
    }
    if (!built.name) return built;
    // Uniforms that a variant does not use get location -1, which glUniform calls ignore, so the
    // renderer can set them all without knowing the variant.
    ProgramUniforms& u = built.uniforms;
    u.transform = glGetUniformLocation(built.name, "uTransform");
    u.model = glGetUniformLocation(built.name, "uModel");
    u.colour = glGetUniformLocation(built.name, "uColour");
    u.opacity = glGetUniformLocation(built.name, "uOpacity");
    u.ambient = glGetUniformLocation(built.name, "uAmbient");
    u.diffuse = glGetUniformLocation(built.name, "uDiffuse");
    // glUniform1i acts on the program in use, so it is bound first. The sampler stays on texture
    // unit 0 from then on, the unit the renderer makes active.
    glUseProgram(built.name);
    glUniform1i(glGetUniformLocation(built.name, "uTexture"), 0);
    return built;
}
}  // namespace

const GlProgram& ProgramFor(const Paint& paint) {
    GlProgram& program = Programs()[VariantOf(paint)];
    if (!program.attempted) {
        program = BuildProgram(VariantOf(paint));
        // Set after the assignment, which replaces the whole entry and would reset it. A failed
        // build is marked too, so it is not tried again at each draw.
        program.attempted = true;
    }
    return program;
}

bool StartPrograms() {
    Paint picture;
    // Any number but 0 selects the textured variant; no texture is bound or read here.
    picture.texture = 1;
    return ProgramFor(picture).name != 0;
}

// Affects only programs built afterwards, so it belongs before StartPrograms.
void KeepProgramsIn(const std::string& folder) { StorePath() = folder; }

void StopPrograms() {
    for (GlProgram& program : Programs()) {
        if (program.name) glDeleteProgram(program.name);
        // Clears attempted as well, so a later start builds the programs afresh instead of using
        // deleted names. The folder stays set.
        program = GlProgram{};
    }
}
