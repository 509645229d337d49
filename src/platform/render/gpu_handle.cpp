#include "platform/render/gpu_handle.h"

#include "platform/render/gpu_trash.h"

namespace engine::detail {

GpuHandle::~GpuHandle() {
    if (vao || vbo || ibo || tex) GpuTrash().push_back({vao, vbo, ibo, tex, generation});
}

std::vector<GpuObjects>& GpuTrash() {
    static std::vector<GpuObjects> trash;
    return trash;
}

}  // namespace engine::detail
