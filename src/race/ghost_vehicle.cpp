/*
 * Samples a car once per physics step into two parallel lists, body poses and wheel rotations, and
 * replays them by index at the same rate. FindParts fixes the order of the wheels, which both
 * recording and playback rely on. The record and play flags choose what a step does, and the
 * cached pair of lists keeps the best lap apart from the working pair.
 */
#include "race/ghost_vehicle.h"

#include "platform/physics/rigid_body.h"
#include "race/RaceManager.h"

namespace {
// Walks depth first with a parent before its children, so the same hierarchy gives the same wheel
// order.
void CollectWheels(engine::Transform* t, std::vector<engine::Transform*>& out) {
    for (engine::Transform* ch : t->children()) {
        if (ch->gameObject()->CompareTag("Wheel")) out.push_back(ch);
        CollectWheels(ch, out);
    }
}

// Returns the first match depth first, or null; the starting transform itself is not tested.
engine::Transform* FindNamed(engine::Transform* t, const std::string& name) {
    for (engine::Transform* ch : t->children()) {
        if (ch->gameObject()->name == name) return ch;
        if (engine::Transform* found = FindNamed(ch, name)) return found;
    }
    return nullptr;
}
}  // namespace

void GhostVehicle::Start() {
    FindParts();
    if (vehicleWheels.empty()) engine::Log::Warning(kNoWheelsWarning);
}

void GhostVehicle::FindParts() {
    // Clearing first keeps a repeated search from listing wheels twice.
    vehicleWheels.clear();
    CollectWheels(transform(), vehicleWheels);
    motorbikeChassis = FindNamed(transform(), "Chassis");
}

void GhostVehicle::FixedUpdate() {
    if (record) Record();
    if (play) Play();
}

void GhostVehicle::Record() {
    GhostPose pose;
    pose.position = transform()->position();
    pose.rotation = transform()->rotation();
    if (motorbikeChassis) pose.chassisAngles = motorbikeChassis->localEulerAngles();
    vehiclePosition.push_back(pose);
    std::vector<engine::Quaternion> wheels;
    wheels.reserve(vehicleWheels.size());
    for (engine::Transform* w : vehicleWheels) wheels.push_back(w->localRotation);
    // Added in the same step as the pose, even when there are no wheels, so both lists keep
    // matching indices.
    wheelRotations.push_back(std::move(wheels));
}

void GhostVehicle::Play() {
    // Covers an empty recording, which would otherwise be indexed at 0.
    if (progress < 0 || progress >= static_cast<int32_t>(vehiclePosition.size())) {
        engine().Destroy(gameObject());
        play = false;
        return;
    }
    const size_t k = static_cast<size_t>(progress);
    const GhostPose& pose = vehiclePosition[k];
    // A kinematic body is moved through the physics engine; any other car has its transform set
    // directly.
    if (auto* rb = GetComponent<engine::RigidBody>(); rb && rb->isKinematic) {
        rb->MovePosition(pose.position);
        rb->MoveRotation(pose.rotation);
    } else {
        transform()->SetPositionAndRotation(pose.position, pose.rotation);
    }
    if (motorbikeChassis) motorbikeChassis->SetLocalEulerAngles(pose.chassisAngles);
    if (k < wheelRotations.size()) {
        const auto& wheels = wheelRotations[k];
        // The double bound tolerates a recording with a different number of wheels.
        for (size_t w = 0; w < vehicleWheels.size() && w < wheels.size(); ++w) vehicleWheels[w]->localRotation = wheels[w];
    }
    ++progress;
    // With 3 poses, progress becomes 3 right after the third is applied, so the ghost ends in that
    // same step.
    if (progress >= static_cast<int32_t>(vehiclePosition.size())) {
        // The last pose is shown; the ghost has finished its lap.
        engine().Destroy(gameObject());
        play = false;
    }
}

void GhostVehicle::OnDestroy() {
    // The race manager must not keep pointing at a ghost that is gone.
    if (RaceManager::instance && RaceManager::instance->activeGhostCar == gameObject())
        RaceManager::instance->activeGhostCar = nullptr;
}

// A cloned car must turn its own wheels and chassis, not those of the car it was copied from.
void GhostVehicle::RemapReferences(const engine::CloneMap& m) {
    for (auto*& w : vehicleWheels) w = m(w);
    motorbikeChassis = m(motorbikeChassis);
}

// Copies rather than moves, so the working lists still hold the lap for a ghost made right
// afterwards.
void GhostVehicle::KeepBestLap() {
    vehiclePositionCache = vehiclePosition;
    wheelRotationsCache_ = wheelRotations;
}

void GhostVehicle::RestoreBestLap() {
    vehiclePosition = vehiclePositionCache;
    wheelRotations = wheelRotationsCache_;
}

// Without this the next lap would be appended to the previous one.
void GhostVehicle::ClearRecording() {
    vehiclePosition.clear();
    wheelRotations.clear();
}
