#include "platform/render/text_mesh.h"

namespace engine {

Bounds TextMesh::worldBounds() const {
    if (!transform() || text.empty()) return {};
    // A generous box: the text is laid out only when drawn.
    float h = characterSize * fontSize;
    float w = h * 0.6f * static_cast<float>(text.size());
    float r = std::max(w, h);
    return {transform()->position(), Vector3{r, r, r} * std::max(1.0f, transform()->lossyScale().magnitude())};
}

}  // namespace engine
