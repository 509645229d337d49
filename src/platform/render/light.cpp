/*
 * Looks up the scene's render settings on every call, with shared defaults when no engine or
 * object exists.
 */
#include "platform/render/light.h"

#include "platform/core/engine.h"

namespace engine {

const RenderSettings& RenderSettings::Current() {
    static const RenderSettings defaults;
    Engine* e = Engine::current();
    if (!e) return defaults;
    auto* s = e->FindObjectOfType<RenderSettings>();
    return s ? *s : defaults;
}

}  // namespace engine
