/*
 * Holds the OpenGL function pointers and the shared lifetime of the context. A successful LoadGL
 * raises the generation, which lets handles from older contexts be recognised; the last
 * ReleaseContext clears the pointers, then runs the registered destroyer.
 */
#include "platform/render/gl.h"

#include <SDL.h>

namespace engine::gl {
#define DL_GL_DEFINE(type, name) type name = nullptr;
DL_GL_FUNCTIONS(DL_GL_DEFINE)
#undef DL_GL_DEFINE

namespace {
bool g_loaded = false;
uint32_t g_generation = 0;
int g_refs = 0;
std::function<void()> g_destroy;
}  // namespace

uint32_t generation() { return g_generation; }

void SetContextDestroyer(std::function<void()> destroy) { g_destroy = std::move(destroy); }

void RetainContext() { ++g_refs; }

void ReleaseContext() {
    // A release without a matching retain is ignored, so the count never drops below zero.
    if (g_refs <= 0 || --g_refs > 0) return;
#define DL_GL_CLEAR(type, name) name = nullptr;
    DL_GL_FUNCTIONS(DL_GL_CLEAR)
#undef DL_GL_CLEAR
    g_loaded = false;
    // Moved out before the call; the moved-from function has an unspecified value, hence the
    // explicit reset afterwards.
    if (auto d = std::move(g_destroy)) d();
    g_destroy = nullptr;
}

bool LoadGL(std::string* error) {
    bool ok = true;
// Keeps going after a failure so the message lists every missing name.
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
    if (ok) ++g_generation;
    return ok;
}

bool loaded() { return g_loaded; }
}  // namespace engine::gl
