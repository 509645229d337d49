#pragma once
// GPU objects of a mesh or texture. Only the renderer fills them; a copy of the owner
// starts without GPU objects. When the owner dies its objects are queued for deletion by
// the renderer on its next frame (so that no GL call happens outside the GL thread or
// after the context is gone).

#include <cstdint>
#include <utility>

namespace engine::detail {

struct GpuHandle {
    uint32_t vao = 0, vbo = 0, ibo = 0, tex = 0;
    uint64_t uploadedVersion = 0;
    uint32_t capacityBytes = 0;  // vertex buffer size, so dynamic meshes can update in place
    uint32_t indexCapacityBytes = 0;
    uint32_t generation = 0;  // of the GL context the objects belong to

    GpuHandle() = default;
    GpuHandle(const GpuHandle&) {}
    GpuHandle& operator=(const GpuHandle&) { return *this; }
    // A move hands the objects over.
    GpuHandle(GpuHandle&& o) noexcept { *this = std::move(o); }
    GpuHandle& operator=(GpuHandle&& o) noexcept;
    ~GpuHandle();
};

}  // namespace engine::detail
