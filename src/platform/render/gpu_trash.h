#pragma once
// GPU objects whose owners died; the renderer deletes them at its next frame, or forgets
// them when its context goes away.

#include <cstdint>
#include <vector>

namespace engine::detail {

struct GpuObjects {
    uint32_t vao, vbo, ibo, tex;
    uint32_t generation;
};

std::vector<GpuObjects>& GpuTrash();

}  // namespace engine::detail
