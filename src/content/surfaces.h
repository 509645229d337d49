#pragma once
// The palette of ground textures shared by every terrain (internal to content).

#include <string>
#include <vector>

#include "content/track.h"
#include "platform/core/math.h"

namespace content::detail {

struct SurfacePalette {
    const char* name;
    Surface surface;
    engine::Color base;    // average colour
    engine::Color speck;   // colour of the grain mixed in
    float grain;           // 0..1, how much speck shows
    float sidewaySlipLimit;  // rad
    float forwardSlipLimit;
    bool allowSkidmark;
};

const std::vector<SurfacePalette>& Palette();
// Null when the name is not in the palette.
const SurfacePalette* FindSurface(const std::string& name);

}  // namespace content::detail
