#pragma once
// The shader programs of the renderer: one small program per kind of surface
// (textured or flat, alpha honoured or ignored, lit or not), each built from
// the same source on first use. Branch-free programs matter on a CPU
// renderer, which pays for every instruction of every pixel.
#include <string>

#include "platform/render/draw_list.h"

struct ProgramUniforms {
    int transform = -1, model = -1, colour = -1, opacity = -1, ambient = -1, diffuse = -1;
};

struct GlProgram {
    unsigned name = 0;  // 0: could not be built
    bool attempted = false;
    ProgramUniforms uniforms;
};

// The program that paints surfaces of this kind, built on first use.
const GlProgram& ProgramFor(const Paint& paint);
// Builds the most common program now, so a broken driver shows at start-up.
bool StartPrograms();
void StopPrograms();
// Programs built are kept in that folder (the driver's own binaries) and
// later runs load them instead of compiling, as long as the sources and the
// driver are the same; "" keeps none (the default).
void KeepProgramsIn(const std::string& folder);
