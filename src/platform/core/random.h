#pragma once
// The shared random generator of the game (seeded by --seed, else from the clock).

#include <cstdint>

namespace engine::Random {
// Integer in [min, max) (max excluded); min when max <= min.
int Range(int min, int max);
// Float in [min, max] (both ends included).
float Range(float min, float max);
// Float in [0, 1].
float value();
void InitState(uint64_t seed);
}  // namespace engine::Random
