// The AI driver of a car that the simple car or bike controller drives (the garage's race
// vehicles): the route-following of NavigateCar on that controller's speeds, and the nitro
// that a motorbike burns after a nitro trigger. The bike leans its "Chassis" into the turns
// itself, from the steering it is given here.

#include <algorithm>
#include <cmath>

#include "platform/core/random.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"
#include "platform/physics/simple_vehicle.h"
#include "platform/physics/vehicle.h"
#include "race/Statistics.h"
#include "racers/OpponentControl.h"

namespace {
constexpr float kMphPerMs = 2.237f;
constexpr float kNitroSeconds = 5;
}  // namespace

void OpponentControl::NavigateBike() {
    target = stats_->target;
    if (!target) return;
    const float topSpeed = std::max(simple_vehicle->tuning.topSpeed, 0.0f) / kMphPerMs;  // m/s
    const float steer = PlanDrive(topSpeed, simple_vehicle->speedMs());
    // 4. Obstacles, brake zones and the feelers.
    FeedBikeInput(throttle, throttle, steer);
}

// FeedInput's rules, written to the simple controller. A car that also carries a (resting)
// VehiclePhysics gets the same inputs there, since the garage's link copies those over.
void OpponentControl::FeedBikeInput(float motor, float brake, float steer) {
    engine::SimpleVehicle& sv = *simple_vehicle;
    float m = 0, b = 0;
    if (shouldBrake || brakezone) {
        if (sv.speedMs() < 1) {
            m = -1;  // backs away from what blocks it
        } else {
            b = 1;
        }
    } else {
        m = engine::Mathf::Clamp(motor, 0.0f, 1.0f);
        b = -engine::Mathf::Clamp(brake, -1.0f, 0.0f);
    }
    const engine::Vector3 v = rb_ ? transform()->InverseTransformDirection(rb_->velocity) : engine::Vector3{};
    float s = engine::Mathf::Clamp(avoidanceSteer + steer, -1.0f, 1.0f);
    if (v.z <= 0.01f && b > 0) s = -s;

    sv.motorInput = m;
    sv.brakeInput = b;
    sv.steerInput = s;
    if (dynamic_cast<engine::SimpleBikeController*>(&sv)) sv.nitroInput = nitroBurns_ > 0;
    if (car_controller) {
        car_controller->throttleInput = m;
        car_controller->brakeInput = b;
        car_controller->steerInput = s;
    }
}

void OpponentControl::OnTriggerEnter(engine::Collider& other) {
    if (!other.gameObject() || !other.gameObject()->CompareTag("NitroTrigger")) return;
    // The game's own cars have no nitro to use: only a motorbike's driver rolls for it.
    if (!dynamic_cast<engine::SimpleBikeController*>(simple_vehicle)) return;
    if (engine::Random::value() <= nitroProbability) StartCoroutine(UseNitro(kNitroSeconds));
}

engine::Routine OpponentControl::UseNitro(float time) {
    if (!stats_) stats_ = GetComponent<Statistics>();
    if (stats_ && stats_->knockedOut) co_return;
    if (!dynamic_cast<engine::SimpleBikeController*>(simple_vehicle)) co_return;
    // Overlapping triggers keep it burning until the last one runs out.
    ++nitroBurns_;
    co_await engine::WaitForSeconds{time};
    nitroBurns_ = std::max(0, nitroBurns_ - 1);
}
