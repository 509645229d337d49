#include "platform/render/gl.h"

#include <SDL.h>

namespace engine::gl {
#define DL_GL_DEFINE(type, name) type name = nullptr;
DL_GL_FUNCTIONS(DL_GL_DEFINE)
#undef DL_GL_DEFINE

namespace {
bool g_loaded = false;
}

bool LoadGL(std::string* error) {
    bool ok = true;
#define DL_GL_LOAD(type, name)                                                 \
    name = reinterpret_cast<type>(SDL_GL_GetProcAddress(#name));               \
    if (!name) {                                                               \
        ok = false;                                                            \
        if (error) *error += std::string(error->empty() ? "" : ", ") + #name; \
    }
    DL_GL_FUNCTIONS(DL_GL_LOAD)
#undef DL_GL_LOAD
    if (!ok && error) *error = "OpenGL functions missing: " + *error;
    g_loaded = ok;
    return ok;
}

bool loaded() { return g_loaded; }
}  // namespace engine::gl
