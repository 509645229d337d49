#pragma once
// The sun and the look of a scene's air: ambient light, fog and the sky gradient.

#include "platform/core/object.h"

namespace engine {

// A directional light shining along its object's forward axis. The first enabled one lights
// the scene.
class Light : public Behaviour<Light> {
public:
    Color color{1, 0.96f, 0.88f, 1};
    float intensity = 1;
};

enum class FogMode { Off, Linear, Exponential };

// One per scene, on any object; a scene without one uses these defaults.
class RenderSettings : public Behaviour<RenderSettings> {
public:
    Color ambientLight{0.42f, 0.45f, 0.5f, 1};
    FogMode fog = FogMode::Linear;
    Color fogColor{0.7f, 0.76f, 0.82f, 1};
    float fogStartDistance = 150;  // m, linear fog
    float fogEndDistance = 700;    // m, linear fog
    float fogDensity = 0.002f;     // 1/m, exponential fog
    Color skyTopColor{0.32f, 0.52f, 0.82f, 1};
    Color skyHorizonColor{0.75f, 0.82f, 0.9f, 1};
    Color skyGroundColor{0.45f, 0.42f, 0.38f, 1};

    // The scene's settings, or the defaults.
    static const RenderSettings& Current();
};

}  // namespace engine
