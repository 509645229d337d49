/*
 * Draws random numbers from the engine's one shared generator and computes repeatable 2D gradient
 * noise from a fixed table. Each draw advances the shared state, so results depend on the order of
 * calls across the game; the noise never touches it.
 */
#include "platform/core/random.h"

#include <cmath>
#include <random>

#include "platform/core/engine.h"

namespace engine {

namespace Random {
int Range(int min, int max) {
    // The distribution needs a non-empty range, so this returns without drawing. Range(0, 3)
    // yields 0, 1 or 2.
    if (max <= min) return min;
    std::uniform_int_distribution<int> d(min, max - 1);
    return d(Engine::get().rng());
}

float Range(float min, float max) {
    if (max < min) std::swap(min, max);
    // 24 random bits over [0, 1] inclusive, so both ends can come up.
    uint64_t bits = Engine::get().rng()() >> 40;
    float t = static_cast<float>(bits) / static_cast<float>((1u << 24) - 1);
    return min + (max - min) * t;
}

float value() { return Range(0.0f, 1.0f); }

void InitState(uint64_t seed) { Engine::get().rng().seed(seed); }
}  // namespace Random

namespace Mathf {
namespace {
// Fixed permutation, so the noise is the same in every run.
const uint8_t* Perm() {
    static uint8_t p[512];
    static bool init = false;
    if (!init) {
        std::mt19937 g(1337);
        uint8_t base[256];
        for (int i = 0; i < 256; ++i) base[i] = static_cast<uint8_t>(i);
        for (int i = 255; i > 0; --i) std::swap(base[i], base[g() % (i + 1)]);
        // Stored twice because lookups reach p[xi] + yi + 1, at most 255 + 255 + 1 = 511.
        for (int i = 0; i < 512; ++i) p[i] = base[i & 255];
        init = true;
    }
    return p;
}
// Flat at 0 and 1, so neighbouring cells join without a crease.
float Fade(float t) { return t * t * t * (t * (t * 6 - 15) + 10); }
float Grad(int h, float x, float y) {
    switch (h & 7) {
        case 0: return x + y;
        case 1: return -x + y;
        case 2: return x - y;
        case 3: return -x - y;
        case 4: return x;
        case 5: return -x;
        case 6: return y;
        default: return -y;
    }
}
}  // namespace

float PerlinNoise(float x, float y) {
    const uint8_t* p = Perm();
    float fx = std::floor(x), fy = std::floor(y);
    // The pattern repeats every 256 units; x = -0.25 gives cell 255 and xf 0.75.
    int xi = static_cast<int>(fx) & 255, yi = static_cast<int>(fy) & 255;
    float xf = x - fx, yf = y - fy;
    float u = Fade(xf), v = Fade(yf);
    int aa = p[p[xi] + yi], ab = p[p[xi] + yi + 1], ba = p[p[xi + 1] + yi], bb = p[p[xi + 1] + yi + 1];
    float x1 = LerpUnclamped(Grad(aa, xf, yf), Grad(ba, xf - 1, yf), u);
    float x2 = LerpUnclamped(Grad(ab, xf, yf - 1), Grad(bb, xf - 1, yf - 1), u);
    float n = LerpUnclamped(x1, x2, v);  // about −1..1
    // At whole coordinates n is 0, so the result is exactly 0.5.
    return Clamp01(n * 0.5f + 0.5f);
}
}  // namespace Mathf

}  // namespace engine
