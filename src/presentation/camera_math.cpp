/*
 * Eases values and degree angles a step at a time and keeps no state of its own. The damped
 * versions carry their rate in the caller's velocity, and the angle one unwraps its target first.
 */
#include "presentation/camera_math.h"

#include <algorithm>

#include "platform/core/math.h"

namespace presentation {

float lerp(float a, float b, float t) { return a + (b - a) * std::clamp(t, 0.0f, 1.0f); }

float lerpAngle(float a, float b, float t) {
    // From 350 to 10, Repeat(-340, 360) gives 20, so the turn runs forward; the result is not
    // wrapped and can reach 370.
    float d = engine::Mathf::Repeat(b - a, 360.0f);
    if (d > 180.0f) d -= 360.0f;
    return a + d * std::clamp(t, 0.0f, 1.0f);
}

float smoothDamp(float current, float target, float& velocity, float smoothTime, float dt) {
    smoothTime = std::max(0.0001f, smoothTime);
    const float omega = 2.0f / smoothTime;
    const float x = omega * dt;
    // Approximates exp(-x), staying between 0 and 1 however long the frame is.
    const float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    const float change = current - target;
    const float k = (velocity + omega * change) * dt;
    velocity = (velocity - omega * k) * e;
    float out = target + (change + k) * e;
    // Arriving from either side, the result stops at the target instead of passing it.
    if ((target - current > 0.0f) == (out > target)) {
        out = target;
        velocity = 0;
    }
    return out;
}

float smoothDampAngle(float current, float target, float& velocity, float smoothTime, float dt) {
    return smoothDamp(current, current + engine::Mathf::DeltaAngle(current, target), velocity, smoothTime, dt);
}

}  // namespace presentation
