/*
 * Defines the garage's five vehicles and builds each in two forms, a showroom model and a race
 * vehicle. An entry with a base car borrows that car's body; one without becomes a motorbike put
 * together from simple shapes. Paint textures and body materials are registered as engine assets,
 * so the menu and the race share them. In a race, drivers write their inputs into a disabled
 * VehiclePhysics, and SimpleVehicleDriverLink copies them to the simple controller at each physics
 * step and decides when the vehicle may move.
 */
#include "garage/garage_vehicles.h"

#include <algorithm>
#include <cmath>

#include "content/car.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"
#include "platform/physics/vehicle.h"
#include "platform/physics/wheel_collider.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_renderer.h"
#include "presentation/presentation.h"
#include "race/RaceManager.h"
#include "race/Statistics.h"
#include "race/race_links.h"
#include "race/race_objects.h"
#include "racers/race_control.h"

using engine::Color;
using engine::GameObject;
using engine::Vector3;

namespace garage {

namespace {

using Tuning = engine::SimpleVehicleTuning;

// Fields not named here keep the defaults of SimpleVehicleTuning. The five arguments are plain
// floats, so swapping two of them still compiles.
Tuning MakeTuning(float topSpeed, float engineForce, float traction, float steerHelper, float brakeForce) {
    Tuning t;
    t.topSpeed = topSpeed;
    t.engineForce = engineForce;
    t.traction = traction;
    t.steerHelper = steerHelper;
    t.brakeForce = brakeForce;
    return t;
}

// The motorbike: light and quick off the line, with a boost and its own gearing.
Tuning BikeTuning() {
    Tuning t = MakeTuning(92, 2600, 1.1f, 0.5f, 3800);
    // Upgrades raise boost and not engineForce: at level 3 the bike has 1200 + 900 = 2100.
    t.boost = 1200;
    t.gearRatios = {3.0f, 2.0f, 1.5f, 1.2f, 1.05f, 0.95f};
    t.maxSteerAngle = 28;
    t.downforce = 0.15f;
    t.slipstreamForce = 250;
    return t;
}

// The position in this list is the menu's vehicle index, and resourceName is part of settings keys
// and asset paths, so reordering or renaming detaches what players have stored. Increments count
// from the base set-up: the Rustbucket's level 2 gives a top speed of 86 + 8 = 94, not 98. Each
// vehicle has as many menuLevels as increments, and the two must grow together. The named
// initialisers have to follow the order in which the struct declares its fields.
std::vector<GarageVehicleDef> MakeVehicles() {
    return {
        {.name = "Rustbucket", .resourceName = "Rustbucket", .baseCar = "TypeR_1", .price = 0, .unlocked = true,
         .topSpeed = 0.45f, .acceleration = 0.4f, .handling = 0.5f, .braking = 0.45f,
         .menuLevels = {{0.5f, 0.47f, 0.55f, 0.5f, 1500}, {0.56f, 0.54f, 0.6f, 0.56f, 3000}, {0.62f, 0.6f, 0.66f, 0.62f, 5000}},
         .increments = {{4, 600, 0.04f, 0.03f, 800}, {8, 1200, 0.08f, 0.06f, 1600}, {12, 1800, 0.12f, 0.1f, 2400}},
         .tuning = MakeTuning(86, 9000, 1.0f, 0.35f, 12000),
         .paints = {{0.62f, 0.32f, 0.18f, 1}, {0.2f, 0.42f, 0.3f, 1}, {0.85f, 0.8f, 0.7f, 1}}},
        {.name = "Sandstorm", .resourceName = "Sandstorm", .baseCar = "TypeR_4", .price = 4000,
         .topSpeed = 0.6f, .acceleration = 0.55f, .handling = 0.6f, .braking = 0.55f,
         .menuLevels = {{0.65f, 0.6f, 0.64f, 0.6f, 2000}, {0.7f, 0.66f, 0.68f, 0.65f, 4000}, {0.76f, 0.72f, 0.73f, 0.7f, 6500}},
         .increments = {{5, 700, 0.05f, 0.03f, 900}, {10, 1400, 0.09f, 0.06f, 1800}, {15, 2100, 0.14f, 0.1f, 2700}},
         .tuning = MakeTuning(96, 10000, 1.05f, 0.35f, 13000),
         .paints = {{0.93f, 0.75f, 0.35f, 1}, {0.9f, 0.9f, 0.88f, 1}, {0.25f, 0.25f, 0.28f, 1}}},
        {.name = "Dune Hawk", .resourceName = "DuneHawk", .baseCar = "TypeR_7", .price = 7500,
         .topSpeed = 0.7f, .acceleration = 0.7f, .handling = 0.65f, .braking = 0.6f,
         .menuLevels = {{0.75f, 0.75f, 0.7f, 0.65f, 2500}, {0.8f, 0.8f, 0.75f, 0.7f, 5000}, {0.86f, 0.86f, 0.8f, 0.76f, 8000}},
         .increments = {{5, 800, 0.05f, 0.04f, 1000}, {12, 1600, 0.1f, 0.07f, 2000}, {18, 2400, 0.15f, 0.1f, 3000}},
         .tuning = MakeTuning(104, 11500, 1.08f, 0.4f, 14000),
         .paints = {{0.15f, 0.35f, 0.75f, 1}, {0.85f, 0.15f, 0.12f, 1}, {0.1f, 0.1f, 0.1f, 1}}},
        {.name = "Vulcan", .resourceName = "Vulcan", .baseCar = "TypeR_10", .price = 15000,
         .topSpeed = 0.82f, .acceleration = 0.78f, .handling = 0.72f, .braking = 0.75f,
         .menuLevels = {{0.86f, 0.82f, 0.76f, 0.8f, 4000}, {0.9f, 0.87f, 0.8f, 0.85f, 7000}, {0.96f, 0.92f, 0.86f, 0.9f, 11000}},
         .increments = {{6, 900, 0.05f, 0.04f, 1200}, {12, 1800, 0.1f, 0.08f, 2400}, {20, 2700, 0.16f, 0.12f, 3600}},
         .tuning = MakeTuning(112, 12500, 1.1f, 0.4f, 15000),
         .paints = {{0.75f, 0.08f, 0.08f, 1}, {0.95f, 0.5f, 0.1f, 1}, {0.7f, 0.72f, 0.75f, 1}}},
        {.name = "Scrambler", .resourceName = "Scrambler", .price = 6000,
         .topSpeed = 0.68f, .acceleration = 0.8f, .handling = 0.75f, .braking = 0.5f,
         .menuLevels = {{0.72f, 0.84f, 0.78f, 0.55f, 2000}, {0.77f, 0.88f, 0.82f, 0.6f, 4000}, {0.83f, 0.93f, 0.86f, 0.66f, 6500}},
         .increments = {{5, 300, 0.05f, 0.04f, 300}, {10, 600, 0.1f, 0.08f, 600}, {15, 900, 0.15f, 0.12f, 900}},
         .tuning = BikeTuning(),
         .paints = {{0.2f, 0.65f, 0.2f, 1}, {0.95f, 0.85f, 0.15f, 1}, {0.55f, 0.2f, 0.65f, 1}}},
    };
}

// A live root belongs to an engine and gets a live child; a template root has none and gets a
// template child. This lets the same builders serve both the showroom and the race templates.
GameObject* Child(GameObject& parent, const std::string& name) {
    if (auto* e = parent.engine()) return e->CreateObject(name, &parent.transform);
    return engine::Engine::CreateTemplateChild(parent, name);
}

GameObject* Part(GameObject& parent, const std::string& name, std::shared_ptr<engine::Mesh> mesh,
                 std::shared_ptr<engine::Material> mat, Vector3 pos, Vector3 euler = {}) {
    GameObject* o = Child(parent, name);
    o->transform.localPosition = pos;
    o->transform.SetLocalEulerAngles(euler);
    o->AddComponent<engine::MeshRenderer>(std::move(mesh), std::move(mat));
    return o;
}

std::shared_ptr<engine::Material> Flat(const std::string& name, Color c) { return std::make_shared<engine::Material>(name, c); }

constexpr float kBikeWheelRadius = 0.33f;
constexpr float kBikeWheelBase = 1.45f;  // m, axle to axle

// The bike's looks below `chassis`: frame, tank, seat and rider.
void BuildBikeLooks(GameObject& chassis, const GarageVehicleDef& v, std::shared_ptr<engine::Material> paint) {
    auto trim = Flat(v.resourceName + "_trim", v.trim);
    auto rider = Flat(v.resourceName + "_rider", Color{0.15f, 0.16f, 0.2f, 1});
    auto helmet = Flat(v.resourceName + "_helmet", Color{0.9f, 0.9f, 0.92f, 1});
    Part(chassis, "Frame", engine::Mesh::Box({0.22f, 0.3f, 1.1f}), trim, {0, 0.55f, 0});
    Part(chassis, "Tank", engine::Mesh::Box({0.34f, 0.26f, 0.55f}), paint, {0, 0.8f, 0.2f});
    Part(chassis, "Fairing", engine::Mesh::Box({0.3f, 0.35f, 0.25f}), paint, {0, 0.85f, 0.62f}, {-20, 0, 0});
    Part(chassis, "Seat", engine::Mesh::Box({0.3f, 0.1f, 0.6f}), trim, {0, 0.8f, -0.35f});
    Part(chassis, "Fender", engine::Mesh::Box({0.2f, 0.05f, 0.5f}), paint, {0, 0.62f, -0.75f}, {15, 0, 0});
    Part(chassis, "Fork", engine::Mesh::Box({0.08f, 0.6f, 0.08f}), trim, {0, 0.55f, 0.68f}, {-25, 0, 0});
    Part(chassis, "Rider", engine::Mesh::Box({0.42f, 0.55f, 0.3f}), rider, {0, 1.15f, -0.2f}, {20, 0, 0});
    Part(chassis, "Helmet", engine::Mesh::Sphere(0.16f, 12), helmet, {0, 1.55f, -0.05f});
}

void BuildBikeWheels(GameObject& root, const GarageVehicleDef& v, bool race) {
    auto tyre = Flat(v.resourceName + "_tyre", Color{0.08f, 0.08f, 0.08f, 1});
    const float suspension = 0.25f;
    // In a race the mount sits above the wheel to leave room for the suspension: 0.33 + 0.25 * 0.6
    // = 0.48. The visual is then lowered by 0.15, so the wheel's centre is at 0.33 in both forms
    // and the tyre touches the ground at the root's height.
    const float mountY = race ? kBikeWheelRadius + suspension * 0.6f : kBikeWheelRadius;
    for (int k = 0; k < 2; ++k) {
        const bool front = k == 0;
        GameObject* mount = Child(root, front ? "WheelF" : "WheelR");
        // Half the wheel base to either side of the root: 0.725 m in front and 0.725 m behind.
        mount->transform.localPosition = {0, mountY, (front ? 0.5f : -0.5f) * kBikeWheelBase};
        GameObject* visual = Child(*mount, front ? "WheelFMesh" : "WheelRMesh");
        visual->tag = "Wheel";
        visual->transform.localPosition = {0, kBikeWheelRadius - mountY, 0};
        // A wheel of the cylinder mesh, its axle across the bike.
        GameObject* tyreMesh = Part(*visual, "Tyre", engine::Mesh::Cylinder(kBikeWheelRadius, 0.16f, 20), tyre, {}, {0, 0, 90});
        (void)tyreMesh;
        // The showroom bike needs no physics, so its wheels stop at the visible parts.
        if (!race) continue;
        auto* wc = mount->AddComponent<engine::WheelCollider>();
        wc->radius = kBikeWheelRadius;
        wc->suspensionDistance = suspension;
        wc->mass = 10;
        wc->suspensionSpring = 9000;
        wc->suspensionDamper = 900;
        wc->forwardFriction = {0.25f, 1.0f, 0.8f, 0.75f, 1.0f};
        wc->sidewaysFriction = {0.2f, 1.1f, 0.6f, 0.85f, 1.0f};
        wc->visual = visual;
    }
}

// Throws on missing data, which lets callers use the result without a null check. Call it only for
// a vehicle with a base car.
std::shared_ptr<const content::CarDef> BaseCar(const GarageVehicleDef& v) {
    auto car = content::LoadCar(v.baseCar);
    if (!car) throw std::runtime_error("car data '" + v.baseCar + "' for the garage's " + v.name + " is missing or damaged");
    return car;
}

// The car body with the garage's paint on its body material.
void BuildCar(GameObject& root, const GarageVehicleDef& v, content::CarUse use) {
    // A copy, because the loaded definition is shared and const and these colours must not reach
    // other users of the car.
    content::CarDef def = *BaseCar(v);
    def.colors.body = Color::white();
    def.colors.trim = v.trim;
    content::BuildCarBody(root, def, use);
    // A template root has no engine of its own, so the current one is used. Without either there
    // is no asset store to take the paint from, and the body keeps the plain white set above.
    engine::Engine* e = root.engine() ? root.engine() : engine::Engine::current();
    if (!e) return;
    // Takes the first material of "Body" to be the paintwork; the other materials stay as the car
    // builder made them.
    if (engine::Transform* body = root.transform.Find("Body"))
        if (auto* mr = body->gameObject()->GetComponent<engine::MeshRenderer>(); mr && !mr->materials.empty())
            mr->materials[0] = BodyMaterial(*e, v);
}

}  // namespace

const std::vector<GarageVehicleDef>& GarageVehicles() {
    // Built on the first call and kept until the program ends, so references to the entries stay
    // valid.
    static const std::vector<GarageVehicleDef> list = MakeVehicles();
    return list;
}

// The result's index is the paint number stored under "VehicleColor" plus the resource name, so
// the order of paints must not change.
std::vector<std::shared_ptr<engine::Texture>> PaintTextures(engine::Engine& e, const GarageVehicleDef& v) {
    std::vector<std::shared_ptr<engine::Texture>> out;
    for (size_t k = 0; k < v.paints.size(); ++k) {
        const std::string path = "Garage/Paint/" + v.resourceName + "/" + std::to_string(k);
        auto t = e.LoadAsset<engine::Texture>(path);
        // Draws a texture only when none is registered under the path, so a picture supplied there
        // takes precedence.
        if (!t) {
            const Color c = v.paints[k];
            // A colour with a lighter racing band down the middle and a darker lower edge.
            t = engine::Texture::Procedural(path, 32, 32, [c](float u, float vv) {
                // The band covers u from 0.42 to 0.58. For the Rustbucket's first paint, red 0.62
                // becomes about 0.83 in the band, and 0.465 in the dark edge below v = 0.15.
                const bool band = std::fabs(u - 0.5f) < 0.08f;
                const float shade = vv < 0.15f ? 0.75f : 1.0f;
                Color p = band ? Color::Lerp(c, Color::white(), 0.55f) : c;
                return Color{p.r * shade, p.g * shade, p.b * shade, 1};
            });
            e.RegisterAsset<engine::Texture>(path, t);
        }
        out.push_back(t);
    }
    return out;
}

// One material per vehicle, made on first use. The stored paint is read at that moment only; a
// later change has to be made on the material itself to be seen.
std::shared_ptr<engine::Material> BodyMaterial(engine::Engine& e, const GarageVehicleDef& v) {
    const std::string path = "Garage/Paint/" + v.resourceName;
    if (auto m = e.LoadAsset<engine::Material>(path)) return m;
    auto m = std::make_shared<engine::Material>(v.resourceName + "_paint", Color::white());
    auto paints = PaintTextures(e, v);
    const int stored = e.settings().GetInt("VehicleColor" + v.resourceName, 0);
    // A stored number outside the list falls back to the first paint: with three paints, both -1
    // and 3 give paint 0. Without paints the material stays white.
    if (!paints.empty()) m->mainTexture = paints[stored >= 0 && stored < static_cast<int>(paints.size()) ? stored : 0];
    e.RegisterAsset<engine::Material>(path, m);
    return m;
}

void BuildShowroomModel(GameObject& root, const GarageVehicleDef& v) {
    if (!v.baseCar.empty()) {
        BuildCar(root, v, content::CarUse::Menu);
        return;
    }
    engine::Engine* e = root.engine() ? root.engine() : engine::Engine::current();
    GameObject* chassis = Child(root, "Chassis");
    // Without an engine the bike gets a flat material in its first paint, so a bike needs at least
    // one entry in paints.
    BuildBikeLooks(*chassis, v, e ? BodyMaterial(*e, v) : Flat(v.resourceName + "_paint", v.paints.front()));
    BuildBikeWheels(root, v, false);
}

// Adds components in an order that matters to a maintainer: body, then controller and its tuning,
// then upgrades, then the race and driver parts that feed the controller.
void BuildRaceVehicle(GameObject& root, const GarageVehicleDef& v) {
    engine::SimpleVehicle* ctl = nullptr;
    if (!v.baseCar.empty()) {
        BuildCar(root, v, content::CarUse::Player);
        // The game's drivers write into VehiclePhysics; the simple controller drives instead.
        if (auto* vp = root.GetComponent<engine::VehiclePhysics>()) vp->SetEnabled(false);
        ctl = root.AddComponent<engine::SimpleCarController>();
    } else {
        engine::Engine* e = root.engine() ? root.engine() : engine::Engine::current();
        // SimpleVehicleDriverLink looks for this tag before it lets the keyboard work the nitro.
        root.tag = "Player";
        GameObject* chassis = Child(root, "Chassis");
        BuildBikeLooks(*chassis, v, e ? BodyMaterial(*e, v) : Flat(v.resourceName + "_paint", v.paints.front()));
        BuildBikeWheels(root, v, true);
        GameObject* camTarget = Child(root, "camTarget");
        camTarget->transform.localPosition = {0, 1.1f, 0};
        GameObject* camPos1 = Child(root, "camPos1");
        camPos1->transform.localPosition = {0, 1.5f, -0.2f};
        auto* rb = root.AddComponent<engine::RigidBody>();
        rb->mass = 260;
        rb->drag = 0.02f;
        rb->angularDrag = 0.5f;
        // Level with the hull's lower edge; a low centre of mass makes the bike harder to tip
        // over.
        rb->centerOfMass = Vector3{0, 0.45f, 0};
        rb->continuousCollision = true;
        // The box reaches from 0.45 to 1.25 above the chassis origin, which keeps it off the
        // ground so that the wheels carry the bike. It sits on the chassis and moves with it.
        auto* hull = chassis->AddComponent<engine::BoxCollider>();
        hull->size = {0.5f, 0.8f, 1.9f};
        hull->center = {0, 0.85f, 0};
        // Receives the drivers' inputs for the link below; never drives.
        root.AddComponent<engine::VehiclePhysics>()->SetEnabled(false);
        auto* bike = root.AddComponent<engine::SimpleBikeController>();
        bike->chassis = &chassis->transform;
        ctl = bike;
    }
    // Both branches have set the controller by now. The base tuning must be in place before
    // VehicleUpgrades wakes and adds the bought level to it.
    ctl->tuning = v.tuning;
    auto* up = root.AddComponent<VehicleUpgrades>();
    up->upgradeLevels = v.increments;
    race::AddRacerComponents(root, true);
    racers::AddPlayerComponents(root);
    // The effects are laid out from the base car's data, which the bike doesn't have.
    if (!v.baseCar.empty()) presentation::AddCarEffects(root, *BaseCar(v));
    root.AddComponent<SimpleVehicleDriverLink>();
}

void RegisterVehicleTemplates(engine::Engine& e) {
    // The builder captures its own copy of the definition and doesn't depend on the loop variable.
    for (const GarageVehicleDef& v : GarageVehicles())
        e.RegisterTemplate(RaceVehiclePath(v.resourceName), [v](GameObject& root) { BuildRaceVehicle(root, v); });
}

void SimpleVehicleDriverLink::FixedUpdate() {
    auto* ctl = GetComponent<engine::SimpleVehicle>();
    if (!ctl) return;
    // The inputs are read although the component is disabled: it serves as a mailbox between the
    // drivers and the simple controller.
    if (auto* vp = GetComponent<engine::VehiclePhysics>()) {
        ctl->motorInput = vp->throttleInput;
        ctl->brakeInput = vp->brakeInput;
        ctl->steerInput = vp->steerInput;
    }
    // Without an enabled AI driver, a vehicle not tagged as the player's has its nitro switched
    // off at each step.
    const bool player = gameObject()->CompareTag("Player");
    // An AI driver (the player's car in a headless race too) works the nitro itself.
    if (engine::Component* driver = race::links::FindAIDriver(*gameObject()); !driver || !driver->enabled())
        ctl->nitroInput = player && engine().input().GetKey(engine::KeyCode::LeftShift);
    // Held until the start; let go at the player's finish unless the car keeps lapping.
    const RaceManager* race = RaceManager::instance;
    // Without a race manager, as in a bare test scene, the vehicle can be driven at once.
    bool controllable = !race || race->raceStarted;
    // A time trial's starter drives the car to the line before the clock starts.
    if (race && race->_raceType == RaceManager::RaceType::TimeTrial)
        if (engine::Component* ai = race::links::FindAIDriver(*gameObject()); ai && ai->enabled()) controllable = true;
    // Checked last so that it overrules the cases above: a finished vehicle stops even if an AI
    // driver is at the wheel in a time trial.
    if (auto* st = GetComponent<Statistics>(); st && race && st->finishedRace && !race->continueAfterFinish)
        controllable = false;
    ctl->canControl = controllable;
}

}  // namespace garage
