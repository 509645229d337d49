/*
 * Ages, moves and spawns billboard particles on the CPU. Update passes the frame time to Simulate,
 * which first retires and moves what is alive, then works out how many new particles are due and
 * hands them to Emit, so a newborn is first moved one step later. SpawnOne draws its random values
 * from a per-thread state that Awake stirs. Play and Stop only set state that the next Simulate
 * reads, apart from Stop's optional clearing.
 */
#include "platform/render/particle_system.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/core/engine.h"

namespace engine {

namespace {
// Particles draw their own random numbers so that effects never shift the game's shared
// random sequence.
float Rand01(uint32_t& s) {
    // Reversible shift and xor steps, so a nonzero state never becomes zero. The low 24 bits fit a
    // float exactly, which keeps the result below 1.
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return static_cast<float>(s & 0xFFFFFF) / static_cast<float>(0x1000000);
}
float RandSigned(uint32_t& s) { return Rand01(s) * 2 - 1; }
uint32_t g_seed = 0x9E3779B9u;
thread_local uint32_t t_rng = 0x12345678u;
}  // namespace

float ParticleScreenFade(float screenSize, float maxScreenSize) {
    if (maxScreenSize <= 0) return 1;
    // For a limit of 0.6, a size of 0.3 gives t = 0 and opacity 1, 0.45 gives 0.5, and 0.6 gives
    // 0.
    float t = std::clamp((screenSize - 0.5f * maxScreenSize) / (0.5f * maxScreenSize), 0.0f, 1.0f);
    return 1 - t * t * (3 - 2 * t);
}

void ParticleSystem::Awake() {
    t_rng ^= (g_seed += 0x6D2B79F5u);
    if (playOnAwake) Play();
}

void ParticleSystem::Play() {
    playing_ = true;
    time_ = 0;
    hasLastPos_ = false;
}

void ParticleSystem::Stop(bool clear) {
    playing_ = false;
    emitDebt_ = 0;
    if (clear) particles_.clear();
}

void ParticleSystem::Emit(int n) {
    for (int i = 0; i < n; ++i) SpawnOne();
}

void ParticleSystem::SpawnOne() {
    if (static_cast<int>(particles_.size()) >= maxParticles) return;
    uint32_t& s = t_rng;
    Transform* t = transform();
    Particle p;
    // A direction inside the cone about the local up axis, a start point on the disc.
    float ang = coneAngle * kDeg2Rad * std::sqrt(Rand01(s));
    float az = Rand01(s) * 2 * kPi;
    Vector3 localDir{std::sin(ang) * std::cos(az), std::cos(ang), std::sin(ang) * std::sin(az)};
    // The square root spreads start points evenly over the disc's area; without it they would
    // crowd the centre.
    float rr = shapeRadius * std::sqrt(Rand01(s));
    float raz = Rand01(s) * 2 * kPi;
    Vector3 localPos{rr * std::cos(raz), 0, rr * std::sin(raz)};
    float speed = std::max(0.0f, startSpeed + RandSigned(s) * startSpeedRandom);
    if (simulationSpace == ParticleSpace::World && t) {
        p.position = t->TransformPoint(localPos);
        p.velocity = t->TransformDirection(localDir) * speed;
    } else {
        p.position = localPos;
        p.velocity = localDir * speed;
    }
    p.lifetime = std::max(0.05f, startLifetime + RandSigned(s) * startLifetimeRandom);
    p.size = std::max(0.01f, startSize + RandSigned(s) * startSizeRandom);
    p.rotation = Rand01(s) * 360;
    p.color = startColor;
    particles_.push_back(p);
}

void ParticleSystem::Update() { Simulate(engine().deltaTime()); }

void ParticleSystem::Simulate(float dt) {
    if (dt <= 0) return;
    // Age and move the live particles; the dead ones are swapped out.
    Vector3 g{0, -9.81f * gravityModifier, 0};
    float damp = drag > 0 ? std::exp(-drag * dt) : 1.0f;
    for (size_t i = 0; i < particles_.size();) {
        Particle& p = particles_[i];
        p.age += dt;
        if (p.age >= p.lifetime) {
            // The last particle takes the freed slot and i stays put, so that one is aged in this
            // same pass. Order in the vector is not kept.
            p = particles_.back();
            particles_.pop_back();
            continue;
        }
        p.velocity = (p.velocity + g * dt) * damp;
        p.position += p.velocity * dt;
        ++i;
    }
    if (!playing_) return;
    time_ += dt;
    if (!looping && time_ >= duration) {
        playing_ = false;
        return;
    }
    if (!emission_) {
        hasLastPos_ = false;
        return;
    }
    float owed = rateOverTime * dt;
    if (rateOverDistance > 0 && transform()) {
        Vector3 pos = transform()->position();
        // The first step after a restart only records the position, so a jump made while not
        // emitting does not release a burst.
        if (hasLastPos_) owed += (pos - lastPos_).magnitude() * rateOverDistance;
        lastPos_ = pos;
        hasLastPos_ = true;
    }
    emitDebt_ += owed;
    // The fraction is carried over: at 10 per second and 0.02 s steps, 0.2 is owed per step, about
    // one particle every fifth step.
    int n = static_cast<int>(emitDebt_);
    emitDebt_ -= static_cast<float>(n);
    Emit(n);
}

Bounds ParticleSystem::worldBounds() const {
    if (particles_.empty()) return {};
    Bounds b{particles_[0].position, {}};
    float maxSize = 0;
    for (auto& p : particles_) {
        b.Encapsulate(p.position);
        maxSize = std::max(maxSize, p.size * std::max(1.0f, endSizeFactor));
    }
    b.extents += Vector3{maxSize, maxSize, maxSize};
    if (simulationSpace == ParticleSpace::Local && transform()) return b.Transformed(transform()->localToWorldMatrix());
    return b;
}

}  // namespace engine
