/*
 * Passes GPU object names from dying or overwritten handles to a shared queue, tagged with their
 * context generation. Nothing here calls GL.
 */
#include "platform/render/gpu_handle.h"

#include "platform/render/gpu_trash.h"

namespace engine::detail {

GpuHandle::~GpuHandle() {
    if (vao || vbo || ibo || tex) GpuTrash().push_back({vao, vbo, ibo, tex, generation});
}

GpuHandle& GpuHandle::operator=(GpuHandle&& o) noexcept {
    if (this == &o) return *this;
    // The target's own objects are queued first, or their names would be lost when overwritten.
    if (vao || vbo || ibo || tex) GpuTrash().push_back({vao, vbo, ibo, tex, generation});
    vao = std::exchange(o.vao, 0);
    vbo = std::exchange(o.vbo, 0);
    ibo = std::exchange(o.ibo, 0);
    tex = std::exchange(o.tex, 0);
    uploadedVersion = std::exchange(o.uploadedVersion, 0);
    capacityBytes = std::exchange(o.capacityBytes, 0);
    indexCapacityBytes = std::exchange(o.indexCapacityBytes, 0);
    // Copied rather than reset: with zeroed names the source queues nothing.
    generation = o.generation;
    return *this;
}

std::vector<GpuObjects>& GpuTrash() {
    static std::vector<GpuObjects> trash;
    return trash;
}

}  // namespace engine::detail
