#pragma once
// Components that put something on screen. Every one derives from Renderable, so that the
// game can switch any of them on and off alike (enabled) whatever it draws.

#include <memory>
#include <vector>

#include "platform/core/object.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"

namespace engine {

class Renderable : public Component {
public:
    // The world box used for view culling; empty extents when unknown.
    virtual Bounds worldBounds() const { return {}; }
    // Dropped from every camera's view (still simulated); enabled does the same.
    bool isVisible() const { return isActiveAndEnabled(); }
};

// Draws a mesh with one material per sub-mesh (the last material repeats when there are
// fewer materials than sub-meshes).
class MeshRenderer : public Behaviour<MeshRenderer, Renderable> {
public:
    MeshRenderer() = default;
    MeshRenderer(std::shared_ptr<Mesh> m, std::shared_ptr<Material> mat) : mesh(std::move(m)) {
        materials.push_back(std::move(mat));
    }
    // A copy shares the materials but not the instance copies.
    MeshRenderer(const MeshRenderer& o) : Behaviour(o), mesh(o.mesh), materials(o.materials) {}

    std::shared_ptr<Mesh> mesh;
    std::vector<std::shared_ptr<Material>> materials;

    // The first material, shared with whoever else uses it; null when there is none.
    Material* material() const { return materials.empty() ? nullptr : materials.front().get(); }
    const std::shared_ptr<Material>& sharedMaterial() const;
    void SetMaterial(std::shared_ptr<Material> m);
    // This renderer's own copy of material i, made on first use, so that changing its colour
    // changes only this renderer.
    Material& instanceMaterial(int i = 0);

    Bounds worldBounds() const override;

private:
    std::vector<bool> instanced_;
};

}  // namespace engine
