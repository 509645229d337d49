#pragma once
// The GL side of drawing: every enabled camera in depth order draws the opaque meshes, the
// terrain, the sky behind them, the blended meshes back to front, particles and 3D text; then the
// UI canvases and the immediate-mode labels go on top. Below full render scale the cameras
// draw into an offscreen target that is stretched onto the window before the UI. Exists
// only with a window: headless runs create no Renderer and make no GL call; the components
// still run their logic.

#include <memory>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/render/camera.h"
#include "platform/render/font.h"
#include "platform/render/material.h"

namespace engine {

// What the last frame cost.
struct RenderStats {
    int drawCalls = 0;
    long triangles = 0;
    int cameras = 0;
    int particles = 0;  // drawn; the faded-out ones are left out
};

// A 2D quad in window pixels (origin bottom-left), corners counter-clockwise from lower-left.
struct Quad2D {
    Vector2 p[4];
    Vector2 uv[4];
    Color color;
};

class Renderer : public Subsystem {
public:
    explicit Renderer(Engine& e);
    ~Renderer() override;

    void Render() override;
    void Present() override;
    void OnSceneUnload() override;

    const RenderStats& stats() const { return stats_; }
    // Pixels of the drawable (the window's size in pixels).
    Vector2 drawableSize() const;

    // ---- 2D overlay, drawn in Present in the order queued (the UI uses these)
    void DrawQuads2D(const std::vector<Quad2D>& quads, const std::shared_ptr<Texture>& tex);
    void DrawText2D(std::string_view text, Rect pixels, float sizePx, TextAnchor anchor, Color color,
                    bool wrap = true, float lineSpacing = 1, const Font* font = nullptr);
    // Scissor for the following 2D quads (pixels); empty rect: none.
    void SetClip2D(Rect pixels);

    // Reads the colour buffer (RGBA8, bottom row first) of the frame just drawn.
    std::vector<uint8_t> ReadPixels(int& width, int& height);

    // ---- render scale of the 3D view ("RenderScale" in the settings store)
    // The scale the world was last drawn at (1: full resolution, straight to the window).
    float renderScale() const;
    bool renderScaleAutomatic() const;
    // A scale for this run that wins over the settings and is not stored (the command
    // line): 0 automatic, else 0.5..1; out of range is clamped with a warning.
    void SetRenderScaleOverride(float scale);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    Engine& engine_;
    RenderStats stats_;
};

// Creates the renderer when the engine has a window (a GL context must be current);
// headless: returns null and creates nothing.
Renderer* EnsureRenderer(Engine& e);

}  // namespace engine
