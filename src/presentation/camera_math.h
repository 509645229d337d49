#pragma once
// The smoothing the cameras share. All of them take the frame time explicitly, so that a
// test can drive them without an engine.

namespace presentation {

// a + (b − a) · t, t clamped to [0, 1].
float lerp(float a, float b, float t);
// Interpolates along the shorter arc between two angles (degrees), t clamped to [0, 1].
float lerpAngle(float a, float b, float t);
// Critically damped approach of `current` towards `target`: `velocity` is the caller's
// rate state (units per second), `smoothTime` (s) about the time to get there, `dt` (s)
// the frame time. Never overshoots the target.
float smoothDamp(float current, float target, float& velocity, float smoothTime, float dt);
// The same for angles (degrees): heads for the target along the shorter arc.
float smoothDampAngle(float current, float target, float& velocity, float smoothTime, float dt);

}  // namespace presentation
