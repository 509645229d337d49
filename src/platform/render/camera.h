#pragma once
// A view of the world. Cameras draw in order of depth (lowest first) into their viewport
// rectangle, so that a minimap camera with a higher depth draws over a corner of the main view.

#include <cstdint>

#include "platform/core/object.h"
#include "platform/render/rect.h"

namespace engine {

enum class CameraClearFlags {
    Skybox,      // the sky gradient of the scene's RenderSettings
    SolidColor,  // backgroundColor
    Depth,       // keep the colours drawn by lower cameras
    Nothing,
};

struct Ray {
    Vector3 origin;
    Vector3 direction;  // unit length
    Vector3 GetPoint(float d) const { return origin + direction * d; }
};

class Camera : public Behaviour<Camera> {
public:
    float fieldOfView = 60;  // degrees, vertical
    float nearClipPlane = 0.3f;  // m
    float farClipPlane = 1000;   // m
    bool orthographic = false;
    float orthographicSize = 50;  // m, half the view height when orthographic
    float depth = 0;              // drawing order; higher draws later (on top)
    Rect rect;                    // viewport, normalised
    CameraClearFlags clearFlags = CameraClearFlags::Skybox;
    Color backgroundColor{0.19f, 0.3f, 0.47f, 1};
    uint32_t cullingMask = 0xFFFFFFFFu;  // bit n: layer n drawn

    // The enabled camera tagged "MainCamera", else the enabled camera of lowest depth.
    static Camera* main();

    // Screen size in pixels (the window's, 1280×720 headless) and this camera's share of it.
    Vector2 screenSize() const;
    float aspect() const;
    // Pixels, origin bottom-left: x, y, width, height.
    Rect pixelRect() const;

    Matrix4x4 worldToCameraMatrix() const;
    Matrix4x4 projectionMatrix() const;
    // Pixels (origin bottom-left) and z = distance in front of the camera (m, negative behind).
    Vector3 WorldToScreenPoint(Vector3 world) const;
    Vector3 WorldToViewportPoint(Vector3 world) const;  // x, y 0..1 across the viewport
    Ray ScreenPointToRay(Vector2 pixels) const;
    bool IsLayerDrawn(int layer) const { return layer >= 0 && layer < 32 && (cullingMask >> layer) & 1u; }
};

}  // namespace engine
