/*
 * Resolves draw order: a non-negative renderQueue wins, otherwise blending picks the bucket.
 */
#include "platform/render/material.h"

namespace engine {

int Material::effectiveRenderQueue() const {
    if (renderQueue >= 0) return renderQueue;
    return blended() ? RenderQueue::Transparent : RenderQueue::Geometry;
}

}  // namespace engine
