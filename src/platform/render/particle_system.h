#pragma once
// Billboard particles (dust, tyre smoke). The simulation runs every frame, also headless;
// the renderer draws all particles that share a material in one batch.

#include <memory>
#include <vector>

#include "platform/core/object.h"
#include "platform/render/material.h"
#include "platform/render/mesh_renderer.h"

namespace engine {

enum class ParticleSpace { World, Local };

struct Particle {
    Vector3 position;  // in the system's simulation space
    Vector3 velocity;  // m/s
    float age = 0;       // s
    float lifetime = 1;  // s
    float size = 1;      // m
    float rotation = 0;  // degrees about the view axis
    Color color;
};

// Opacity factor of a particle that fills `screenSize` of the view's height, for a limit
// of `maxScreenSize` (see ParticleSystem::maxScreenSize): 1 up to half the limit, easing to
// 0 at the limit.
float ParticleScreenFade(float screenSize, float maxScreenSize);

class ParticleSystem : public Behaviour<ParticleSystem, Renderable> {
public:
    // ---- Settings
    bool playOnAwake = true;
    bool looping = true;
    float duration = 5;        // s, one cycle of rateOverTime emission
    float rateOverTime = 10;   // particles per second while emitting
    float rateOverDistance = 0;  // particles per metre the system moves while emitting
    float startLifetime = 1.5f;  // s
    float startLifetimeRandom = 0.3f;  // ± s
    float startSize = 1;       // m
    float startSizeRandom = 0.3f;  // ± m
    float endSizeFactor = 2;   // size at the end of life ÷ start size
    float startSpeed = 1;      // m/s along the shape's direction
    float startSpeedRandom = 0.5f;  // ± m/s
    Color startColor = Color::white();
    float endAlpha = 0;        // colour alpha at the end of life ÷ start alpha
    float gravityModifier = 0;  // × 9.81 m/s² downwards
    float drag = 0;             // 1/s, velocity damping
    float coneAngle = 25;       // degrees of spread about the object's up (+Y) axis
    float shapeRadius = 0.1f;   // m, emission disc radius
    int maxParticles = 200;
    // Fraction of the view's height one particle may fill: from half of it the particle fades
    // out, beyond it it is not drawn. A puff passing the camera would otherwise veil the whole
    // screen, and every veil costs a full-screen blend. 0: no limit.
    float maxScreenSize = 0.6f;
    ParticleSpace simulationSpace = ParticleSpace::World;
    std::shared_ptr<Material> material;  // null: default soft white particle

    // ---- Control
    // Emission switch, independent of playing: a stopped-emitting system lets its
    // particles die out.
    bool emissionEnabled() const { return emission_; }
    void SetEmissionEnabled(bool on) { emission_ = on; }
    void Play();
    // Stops emitting; live particles fade out unless clear is set.
    void Stop(bool clear = false);
    void Clear() { particles_.clear(); }
    bool isPlaying() const { return playing_; }
    bool isEmitting() const { return playing_ && emission_; }
    // Emits n particles at once (whatever the emission switch).
    void Emit(int n);
    int particleCount() const { return static_cast<int>(particles_.size()); }
    const std::vector<Particle>& particles() const { return particles_; }

    void Awake() override;
    void Update() override;
    // Advances by dt seconds (the frame's scaled time in Update).
    void Simulate(float dt);

    Bounds worldBounds() const override;

private:
    void SpawnOne();
    std::vector<Particle> particles_;
    bool playing_ = false;
    bool emission_ = true;
    float time_ = 0;
    float emitDebt_ = 0;
    Vector3 lastPos_;
    bool hasLastPos_ = false;
};

}  // namespace engine
