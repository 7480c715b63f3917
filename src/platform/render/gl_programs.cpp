#include "platform/render/gl_programs.h"

#include <epoxy/gl.h>

#include <array>
#include <cstdio>
#include <string>

namespace {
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

enum VariantBit { kTextured = 1, kIgnoreAlpha = 2, kLit = 4, kVariantCount = 8 };

std::array<GlProgram, kVariantCount>& Programs() {
    static std::array<GlProgram, kVariantCount> programs;
    return programs;
}

int VariantOf(const Paint& paint) {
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

GLuint LinkProgram(int variant) {
    const std::string defines = "#version 330 core\n#define TEXTURED " + std::to_string((variant & kTextured) != 0) +
                                "\n#define IGNORE_ALPHA " + std::to_string((variant & kIgnoreAlpha) != 0) +
                                "\n#define LIT " + std::to_string((variant & kLit) != 0) + "\n";
    const GLuint vertex = CompileShader(GL_VERTEX_SHADER, kVertexShader);
    const GLuint fragment = CompileShader(GL_FRAGMENT_SHADER, defines + kFragmentShader);
    if (!vertex || !fragment) {
        if (vertex) glDeleteShader(vertex);
        if (fragment) glDeleteShader(fragment);
        return 0;
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glLinkProgram(program);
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
    built.name = LinkProgram(variant);
    if (!built.name) return built;
    ProgramUniforms& u = built.uniforms;
    u.transform = glGetUniformLocation(built.name, "uTransform");
    u.model = glGetUniformLocation(built.name, "uModel");
    u.colour = glGetUniformLocation(built.name, "uColour");
    u.opacity = glGetUniformLocation(built.name, "uOpacity");
    u.ambient = glGetUniformLocation(built.name, "uAmbient");
    u.diffuse = glGetUniformLocation(built.name, "uDiffuse");
    glUseProgram(built.name);
    glUniform1i(glGetUniformLocation(built.name, "uTexture"), 0);
    return built;
}
}  // namespace

const GlProgram& ProgramFor(const Paint& paint) {
    GlProgram& program = Programs()[VariantOf(paint)];
    if (!program.attempted) {
        program = BuildProgram(VariantOf(paint));
        program.attempted = true;
    }
    return program;
}

bool StartPrograms() {
    Paint picture;
    picture.texture = 1;
    return ProgramFor(picture).name != 0;
}

void StopPrograms() {
    for (GlProgram& program : Programs()) {
        if (program.name) glDeleteProgram(program.name);
        program = GlProgram{};
    }
}
