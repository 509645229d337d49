/*
 * Turns rotations into integers and back, in a four-component form and a one-word form. Both
 * directions normalise, so rounding does not leave a result off unit length. The one-word form
 * rebuilds its dropped component from that unit length, which works only because packing made the
 * component positive.
 */
#include "replay/replay_storage.h"

#include <algorithm>
#include <cmath>

namespace replay {
namespace {

constexpr float kHalfRange = 0.70710678f;  // the three smaller components of a unit quaternion lie within ±1/√2
constexpr uint32_t kTenBits = 1023;

// The clamp keeps a component that rounding pushed slightly above 1 from overflowing 16 bits.
int16_t ToInt16(float v) { return static_cast<int16_t>(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f)); }

}  // namespace

PackedRotation PackRotation(engine::Quaternion q) {
    q = q.normalized();
    return {{ToInt16(q.x), ToInt16(q.y), ToInt16(q.z), ToInt16(q.w)}};
}

engine::Quaternion UnpackRotation(const PackedRotation& p) {
    return engine::Quaternion{p.q[0] / 32767.0f, p.q[1] / 32767.0f, p.q[2] / 32767.0f, p.q[3] / 32767.0f}.normalized();
}

uint32_t PackRotation32(engine::Quaternion q) {
    q = q.normalized();
    float c[4] = {q.x, q.y, q.z, q.w};
    uint32_t largest = 0;
    for (uint32_t i = 1; i < 4; ++i)
        if (std::fabs(c[i]) > std::fabs(c[largest])) largest = i;
    // q and −q are the same rotation: keep the largest component positive and drop it.
    const float sign = c[largest] < 0 ? -1.0f : 1.0f;
    uint32_t bits = largest << 30;
    int shift = 20;
    for (uint32_t i = 0; i < 4; ++i) {
        if (i == largest) continue;
        // Zero falls between two steps: the identity's x gives 0.5, so 511.5 rounds to 512 and
        // unpacks as about 0.0007.
        const float n = (c[i] * sign / kHalfRange + 1.0f) * 0.5f;  // 0..1
        const auto v = static_cast<uint32_t>(std::lround(std::clamp(n, 0.0f, 1.0f) * kTenBits));
        bits |= v << shift;
        shift -= 10;
    }
    return bits;
}

engine::Quaternion UnpackRotation32(uint32_t bits) {
    const uint32_t largest = bits >> 30;
    float c[4];
    float sum = 0;
    int shift = 20;
    for (uint32_t i = 0; i < 4; ++i) {
        if (i == largest) continue;
        const float n = static_cast<float>((bits >> shift) & kTenBits) / kTenBits;
        c[i] = (n * 2.0f - 1.0f) * kHalfRange;
        sum += c[i] * c[i];
        shift -= 10;
    }
    // Three fields of 1023 would sum to 1.5, so the difference is held at zero before the root.
    c[largest] = std::sqrt(std::max(0.0f, 1.0f - sum));
    return engine::Quaternion{c[0], c[1], c[2], c[3]}.normalized();
}

}  // namespace replay
