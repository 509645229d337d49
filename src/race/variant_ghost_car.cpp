// The race manager's ghost car and the car shell used by playbacks (ghost car, replay).

#include "platform/audio/audio.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"
#include "platform/physics/wheel_collider.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_system.h"
#include "platform/ui/canvas.h"
#include "platform/ui/widgets.h"
#include "race/RaceManager.h"
#include "race/ghost_vehicle.h"

using engine::Component;
using engine::GameObject;
using engine::Transform;

namespace {

// The engine's own kinds of component: bodies, colliders, wheels, what draws and what
// sounds. Everything else on a car is its behaviour, the vehicle model included: left on a
// shell it would drive, steer or push the car.
bool IsEnginePart(const Component& c) {
    return dynamic_cast<const engine::RigidBody*>(&c) || dynamic_cast<const engine::Collider*>(&c) ||
           dynamic_cast<const engine::WheelCollider*>(&c) || dynamic_cast<const engine::Renderable*>(&c) ||
           dynamic_cast<const engine::AudioSource*>(&c) || dynamic_cast<const engine::AudioListener*>(&c) ||
           dynamic_cast<const engine::Camera*>(&c) || dynamic_cast<const engine::Light*>(&c) ||
           dynamic_cast<const engine::Canvas*>(&c) || dynamic_cast<const engine::UIRect*>(&c) ||
           dynamic_cast<const engine::UIGraphic*>(&c) || dynamic_cast<const engine::Selectable*>(&c);
}

template <class T>
bool Has(const GameObject& o) {
    return o.GetComponent<T>() != nullptr;
}

void CollectBelow(Transform* t, std::vector<Transform*>& out) {
    for (Transform* ch : t->children()) {
        out.push_back(ch);
        CollectBelow(ch, out);
    }
}

}  // namespace

void RaceManager::CreateGhostVehicle(GameObject* racer) {
    if (!racer) return;
    if (activeGhostCar) {
        engine().Destroy(activeGhostCar);
        activeGhostCar = nullptr;
    }
    // Built as a scene object is: the copy's own behaviours never wake, so nothing of the
    // player's car (its driver, managers, lap bookkeeping) starts a second time.
    engine::Engine::BuildGuard guard(engine());
    GameObject* copy = engine().Instantiate(*racer, engine::Vector3::zero(), engine::Quaternion::identity());
    copy->name = "Ghost";
    copy->tag = "Untagged";
    if (auto* ghost = copy->GetComponent<GhostVehicle>()) {
        ghost->record = false;
        ghost->play = true;
        ghost->progress = 0;
        ghost->vehiclePositionCache.clear();
    }
    activeGhostCar = copy;
    ChangeLayer(&copy->transform, "IgnoreCollision");
    ChangeMaterial(&copy->transform);
    DisableRacerComponents(copy);
}

void RaceManager::ChangeMaterial(Transform* racer) {
    if (!racer) return;
    const bool useMaterial = useGhostMaterial && ghostMaterial;
    if (useGhostMaterial && !ghostMaterial)
        engine::Log::Warning("The ghost material is not set; the ghost car is drawn see-through instead");
    for (engine::MeshRenderer* r : racer->gameObject()->GetComponentsInChildren<engine::MeshRenderer>(true)) {
        for (auto& m : r->materials) {
            if (useMaterial) {
                m = ghostMaterial;
                continue;
            }
            // A copy: the car it was taken from shares these materials.
            auto see = m ? m->Copy() : std::make_shared<engine::Material>("Ghost");
            see->shader = ghostShader.value_or(engine::Shader::Transparent);
            see->color.a = ghostAlpha;
            see->renderQueue = -1;
            m = std::move(see);
        }
    }
}

void RaceManager::DisableRacerComponents(GameObject* racer) {
    if (!racer) return;
    if (auto* rb = racer->GetComponent<engine::RigidBody>()) {
        rb->isKinematic = true;
        rb->useGravity = false;
        rb->velocity = engine::Vector3::zero();
        rb->angularVelocity = engine::Vector3::zero();
    }
    for (const auto& c : racer->components())
        if (!IsEnginePart(*c) && !dynamic_cast<const GhostVehicle*>(c.get())) engine().Destroy(c.get());

    std::vector<Transform*> parts{&racer->transform};
    CollectBelow(&racer->transform, parts);
    for (Transform* t : parts) {
        GameObject& part = *t->gameObject();
        if (auto* w = part.GetComponent<engine::WheelCollider>()) w->SetEnabled(false);
        if (auto* a = part.GetComponent<engine::AudioSource>()) engine().Destroy(a);
        if (t != &racer->transform && (Has<engine::ParticleSystem>(part) || Has<engine::Camera>(part))) {
            engine().Destroy(&part);
            continue;
        }
        if (t == &racer->transform) continue;
        for (const auto& c : part.components()) {
            if (IsEnginePart(*c)) continue;
            // The part's first behaviour only; already on its way out when the car was
            // stripped before in this frame.
            if (!c->destroyPending()) engine().Destroy(c.get());
            break;
        }
    }
}
