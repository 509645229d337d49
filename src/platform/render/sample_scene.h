#pragma once
// A small scene that shows the renderer's parts: a ground, a few boxes, a sun, a camera,
// particles, a 3D text and a UI button. Used by the render tests and the benchmark.

#include "platform/core/engine.h"

namespace engine {

void BuildRenderSampleScene(Engine& e);

}  // namespace engine
