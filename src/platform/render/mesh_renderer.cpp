/*
 * Manages a renderer's material slots and world box. Slots hold shared materials until
 * instanceMaterial swaps in a private copy, which instanced_ records.
 */
#include "platform/render/mesh_renderer.h"

namespace engine {

const std::shared_ptr<Material>& MeshRenderer::sharedMaterial() const {
    // A lasting null pointer, so a reference can be returned with no materials.
    static const std::shared_ptr<Material> none;
    return materials.empty() ? none : materials.front();
}

void MeshRenderer::SetMaterial(std::shared_ptr<Material> m) {
    if (materials.empty())
        materials.push_back(std::move(m));
    else
        materials.front() = std::move(m);
    // The new material may be shared, so the next instanceMaterial must copy it again.
    if (!instanced_.empty()) instanced_[0] = false;
}

Material& MeshRenderer::instanceMaterial(int i) {
    size_t idx = static_cast<size_t>(std::max(0, i));
    // Growing leaves skipped slots null.
    if (materials.size() <= idx) materials.resize(idx + 1);
    if (instanced_.size() < materials.size()) instanced_.resize(materials.size(), false);
    if (!instanced_[idx]) {
        materials[idx] = materials[idx] ? materials[idx]->Copy() : std::make_shared<Material>("Default");
        instanced_[idx] = true;
    }
    return *materials[idx];
}

Bounds MeshRenderer::worldBounds() const {
    if (!mesh || !transform()) return {};
    return mesh->bounds.Transformed(transform()->localToWorldMatrix());
}

}  // namespace engine
