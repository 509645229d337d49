/*
 * Converts between world space, the viewport and pixels for a camera looking along its own +Z
 * axis. World points pass through the view matrix and the projection to viewport coordinates, then
 * are scaled into the pixel rectangle; ScreenPointToRay goes the other way directly from the
 * transform and lens settings, without inverting a matrix. Nothing is cached here, so results
 * follow the current transform, fields and screen size.
 */
#include "platform/render/camera.h"

#include <cmath>

#include "platform/core/engine.h"

namespace engine {

Camera* Camera::main() {
    Engine* e = Engine::current();
    if (!e) return nullptr;
    Camera* best = nullptr;
    for (Camera* c : e->FindObjectsOfType<Camera>()) {
        if (c->CompareTag("MainCamera")) return c;
        // The strict comparison keeps the first camera found when depths are equal.
        if (!best || c->depth < best->depth) best = c;
    }
    return best;
}

Vector2 Camera::screenSize() const {
    Engine* e = gameObject() && gameObject()->engine() ? gameObject()->engine() : Engine::current();
    return e ? e->input().screenSize() : Vector2{1280, 720};
}

Rect Camera::pixelRect() const {
    Vector2 s = screenSize();
    return {rect.x * s.x, rect.y * s.y, rect.width * s.x, rect.height * s.y};
}

float Camera::aspect() const {
    Rect r = pixelRect();
    // A viewport without height yields 1, which avoids a division by zero here and in the
    // projection.
    return r.height > 0 ? r.width / r.height : 1.0f;
}

Matrix4x4 Camera::worldToCameraMatrix() const {
    // Inverse of the camera's placement without scale: R^T · T(-p).
    Vector3 p = transform()->position();
    Quaternion q = transform()->rotation();
    Vector3 r = q * Vector3::right(), u = q * Vector3::up(), f = q * Vector3::forward();
    Matrix4x4 m;
    Vector3 rows[3] = {r, u, f};
    for (int i = 0; i < 3; ++i) {
        m.at(i, 0) = rows[i].x;
        m.at(i, 1) = rows[i].y;
        m.at(i, 2) = rows[i].z;
        // For an unrotated camera at z = −10 this makes the world origin come out at z = 10, in
        // front of the camera.
        m.at(i, 3) = -Vector3::Dot(rows[i], p);
    }
    return m;
}

Matrix4x4 Camera::projectionMatrix() const {
    // Camera space is left-handed (+Z into the screen): depth maps near → -1, far → +1 and
    // clip w = +z, so the picture is not mirrored.
    Matrix4x4 m;
    // The far plane is kept beyond the near one, because the depth terms divide by their
    // difference.
    float n = nearClipPlane, fa = std::max(farClipPlane, nearClipPlane + 0.01f), a = aspect();
    if (orthographic) {
        float h = std::max(orthographicSize, 1e-4f);
        m.at(0, 0) = 1.0f / (h * a);
        m.at(1, 1) = 1.0f / h;
        m.at(2, 2) = 2.0f / (fa - n);
        m.at(2, 3) = -(fa + n) / (fa - n);
        return m;
    }
    float f = 1.0f / std::tan(std::clamp(fieldOfView, 1.0f, 179.0f) * kDeg2Rad * 0.5f);
    m.at(0, 0) = f / a;
    m.at(1, 1) = f;
    // At z = n this term and the next sum to −n, at z = fa to +fa; dividing by w = z then gives −1
    // and +1.
    m.at(2, 2) = (fa + n) / (fa - n);
    m.at(2, 3) = -2.0f * fa * n / (fa - n);
    m.at(3, 2) = 1;
    m.at(3, 3) = 0;
    return m;
}

Vector3 Camera::WorldToViewportPoint(Vector3 world) const {
    Vector3 v = worldToCameraMatrix().MultiplyPoint(world);
    Matrix4x4 p = projectionMatrix();
    float cx = p.at(0, 0) * v.x + p.at(0, 3);
    float cy = p.at(1, 1) * v.y + p.at(1, 3);
    float w = orthographic ? 1.0f : v.z;
    // A point in the camera's own plane gets huge but finite coordinates instead of a division by
    // zero.
    if (std::fabs(w) < 1e-6f) w = 1e-6f;
    // Behind the camera the projection flips; keep the sign as engines usually do.
    return {(cx / w) * 0.5f + 0.5f, (cy / w) * 0.5f + 0.5f, v.z};
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
    Vector3 vp = WorldToViewportPoint(world);
    Rect r = pixelRect();
    return {r.x + vp.x * r.width, r.y + vp.y * r.height, vp.z};
}

Ray Camera::ScreenPointToRay(Vector2 pixels) const {
    Rect r = pixelRect();
    float nx = r.width > 0 ? ((pixels.x - r.x) / r.width) * 2 - 1 : 0;
    float ny = r.height > 0 ? ((pixels.y - r.y) / r.height) * 2 - 1 : 0;
    Quaternion q = transform()->rotation();
    if (orthographic) {
        Vector3 o = transform()->position() + q * Vector3{nx * orthographicSize * aspect(), ny * orthographicSize, 0};
        return {o, q * Vector3::forward()};
    }
    float t = std::tan(fieldOfView * kDeg2Rad * 0.5f);
    // At 60° t is about 0.577, so the top centre of the view gives (0, 0.577, 1), a ray 30°
    // upwards.
    Vector3 d{nx * t * aspect(), ny * t, 1};
    return {transform()->position(), (q * d).normalized()};
}

}  // namespace engine
