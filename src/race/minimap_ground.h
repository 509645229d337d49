#pragma once
// The minimap's ground: one flat quad under the racer pointers, painted once from the
// terrain's texture layers, alpha maps and hill shading. The minimap camera draws only the
// minimap layer, so the terrain is not drawn a second time each frame for the corner view.

#include "platform/core/engine.h"

namespace engine {
class TerrainData;
class Texture;
}  // namespace engine

class MinimapGround : public engine::Behaviour<MinimapGround> {
public:
    int texels = 512;  // picture side; about 1 m a texel on a 520 m terrain

    // Finds the scene's terrain and lays the painted quad over it (not headless: nothing
    // draws there).
    void Start() override;
};

namespace race::detail {
// The terrain seen from straight above: each texel the alpha-map blend of the layers'
// mean colours, lit by the sun like the terrain (ambient + sun × facing). Row 0 is the
// terrain's low z edge.
std::shared_ptr<engine::Texture> PaintGround(const engine::TerrainData& d, int texels, engine::Vector3 sunDir,
                                             engine::Color sunColor, engine::Color ambient);
}  // namespace race::detail
