/*
 * Turns a car's JSON file into a checked CarDef and builds the car object from it. LoadCar caches
 * what ReadCarFile returns, and BuildCarBody takes such a definition and adds parts in stages:
 * looks and wheels for every use, a rigid body for all but menu cars, and the collider, drive,
 * dust and sound for race cars only. The stages depend on their order, since menu and ghost cars
 * leave the function early. The make picks the body shape, the chassis sizes and the hull height,
 * so a new make needs a case in each of those places.
 */
#include "content/car.h"

#include <cmath>
#include <filesystem>
#include <map>
#include <mutex>

#include "content/engine_audio.h"
#include "content/json_fields.h"
#include "content/mesh_builder.h"
#include "content/track.h"
#include "platform/audio/audio.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"
#include "platform/physics/vehicle.h"
#include "platform/physics/wheel_collider.h"
#include "platform/render/material.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_system.h"
#include "platform/render/texture.h"

namespace content {

using detail::MeshBuilder;
using engine::Color;
using engine::GameObject;
using engine::Quaternion;
using engine::Vector3;

// The list is built on the first call and lives until the program ends, so callers may keep the
// reference.
const std::vector<std::string>& CarIds() {
    static const std::vector<std::string> ids = {"TypeR_1", "TypeR_2", "TypeR_3", "TypeR_4", "TypeR_5",
                                                 "TypeR_6", "TypeR_7", "TypeR_8", "TypeR_9", "TypeR_10"};
    return ids;
}

const std::vector<std::string>& CarMakes() {
    static const std::vector<std::string> m = {"Chariot", "Fred", "Blizzard"};
    return m;
}

// Fills a CarDef field by field. Fields given std::nullopt have no default here, the others fall
// back to the value passed. The numbers at the end of a call are the accepted range.
std::shared_ptr<const CarDef> ReadCarFile(const std::string& path) {
    auto json = detail::ReadJsonFile(path);
    detail::Fields f(json, path);
    auto c = std::make_shared<CarDef>();
    c->file = path;
    c->id = f.String("id", std::nullopt);
    // LoadCar finds a file by its id, so the id inside must agree with the name:
    // "cars/TypeR_3.json" has the stem "TypeR_3" and must hold exactly that id.
    std::string stem = std::filesystem::path(path).stem().string();
    if (c->id != stem) f.Fail("id", "'" + c->id + "' does not match the file name '" + stem + "'");
    c->make = f.String("make", std::nullopt);
    // An unknown make has to be refused here, because the later choices by make end in a plain
    // else and would quietly treat it as a Blizzard.
    bool known = false;
    for (auto& m : CarMakes()) known |= m == c->make;
    if (!known) f.Fail("make", "unknown make '" + c->make + "' (Chariot, Fred, Blizzard)");
    c->team = f.String("team", std::nullopt);
    c->sponsorMoney = f.Int("sponsorMoney", std::nullopt, 0, 100000);
    c->qClass = f.Int("qClass", std::nullopt, 0, 2);
    auto col = f.Object("colors", true);
    c->colors.body = col.ColorValue("body", std::nullopt);
    c->colors.stripe = col.ColorValue("stripe", std::nullopt);
    // Trim and wheel colours are optional: the value CarDef starts with is passed as its own
    // default.
    c->colors.trim = col.ColorValue("trim", c->colors.trim);
    c->colors.wheel = col.ColorValue("wheel", c->colors.wheel);
    auto tu = f.Object("tuning", true);
    c->mass = tu.Number("mass", std::nullopt, 500, 3000);
    c->maxForwardSpeed = tu.Number("maxForwardSpeed", std::nullopt, 10, 100);
    c->tireFriction = tu.Number("tireFriction", std::nullopt, 0.3f, 3);
    c->maxBrakeForce = tu.Number("maxBrakeForce", std::nullopt, 1000, 60000);
    c->maxPower = tu.Number("maxPower", std::nullopt, 20000, 1000000);
    // The defaults for drive force and steering reprise the initial values in CarDef, so a change
    // to one belongs in both.
    c->maxDriveForce = tu.Number("maxDriveForce", 11000.0f, 1000, 60000);
    c->maxSteerAngle = tu.Number("maxSteerAngle", 32.0f, 10, 50);
    // Chassis sizes come from the make alone and replace the initial values in CarDef. They have
    // to suit the body shapes drawn in BodyMesh, as the wheels are placed from them.
    if (c->make == "Chariot") {
        c->wheelRadius = 0.34f, c->wheelBase = 2.5f, c->trackWidth = 1.56f;
    } else if (c->make == "Fred") {
        c->wheelRadius = 0.33f, c->wheelBase = 2.6f, c->trackWidth = 1.6f;
    } else {
        c->wheelRadius = 0.37f, c->wheelBase = 2.55f, c->trackWidth = 1.62f;
    }
    return c;
}

// Returns the shared definition, or null when the file is refused, so callers must test the
// result. A failure is not cached: the next call for the same id reads the file and logs again.
std::shared_ptr<const CarDef> LoadCar(const std::string& carId) {
    static std::mutex mu;
    static std::map<std::string, std::shared_ptr<const CarDef>> cache;
    // The lock is held during the file read too, so two threads asking for the same car cannot
    // both load it.
    std::lock_guard<std::mutex> lock(mu);
    if (auto it = cache.find(carId); it != cache.end()) return it->second;
    auto path = (engine::Engine::AssetDir() / "cars" / (carId + ".json")).string();
    try {
        auto c = ReadCarFile(path);
        cache[carId] = c;
        return c;
    } catch (const AssetError& e) {
        engine::Log::Error("Car '", carId, "' not loaded: ", e.what());
        return nullptr;
    }
}

namespace {

// Two draw calls per body: the paint (its material's colour, which the garage changes) and
// the details (stripes, trim, glass, lights) in vertex colours.
const Color kGlass{0.12f, 0.16f, 0.22f, 1};
const Color kLights{1, 0.96f, 0.8f, 1};

// Corners of a block from z0 (rear) to z1 (front): bottom at y0, top at y1 at the rear
// and y1f at the front, half widths wb (bottom) and wt (top).
void Block(MeshBuilder& b, Color col, float z0, float z1, float y0, float y1, float y1f, float wb, float wt, float zt0,
           float zt1) {
    // Corners go round the bottom face first and then round the top in the same order, so p[i + 4]
    // lies above p[i]. The top has its own z range (zt0 to zt1), which lets windscreens and rear
    // windows slope.
    Vector3 p[8] = {
        {-wb, y0, z0}, {wb, y0, z0}, {wb, y0, z1}, {-wb, y0, z1},
        {-wt, y1, zt0}, {wt, y1, zt0}, {wt, y1f, zt1}, {-wt, y1f, zt1},
    };
    b.Hexahedron(p, col);
}

// Builds the body in metres around the car's origin, with the ground at y = 0 and the front
// towards +z. Submesh 0 collects painted parts and submesh 1 the details. The submesh and `w` are
// switched together before each group of parts, because every part goes to whichever submesh was
// chosen last.
std::shared_ptr<engine::Mesh> BodyMesh(const CarDef& c) {
    MeshBuilder b;
    Color w = Color::white();
    if (c.make == "Chariot") {
        // A boxy rally hatch.
        b.SetSubMesh(0), w = Color::white();
        Block(b, w, -2.0f, 2.0f, 0.38f, 0.95f, 0.82f, 0.9f, 0.88f, -2.0f, 2.0f);
        b.SetSubMesh(1), w = kGlass;
        Block(b, w, -1.7f, 0.75f, 0.95f, 1.42f, 1.42f, 0.84f, 0.72f, -1.55f, 0.05f);
        b.SetSubMesh(0), w = Color::white();
        // The roof spans y 1.415 to 1.485 and so overlaps the top of the glass at 1.42, leaving no
        // gap between them.
        b.Box({0, 1.45f, -0.75f}, {1.46f, 0.07f, 1.55f}, Quaternion::identity(), w);
        // Tailgate and pillars in paint, so that the back reads as a hatch.
        b.Box({0, 1.06f, -1.66f}, {1.64f, 0.24f, 0.1f}, Quaternion::Euler(-17, 0, 0), w);
        b.Box({0.74f, 1.2f, -1.6f}, {0.14f, 0.5f, 0.1f}, Quaternion::Euler(-17, 0, 0), w);
        b.Box({-0.74f, 1.2f, -1.6f}, {0.14f, 0.5f, 0.1f}, Quaternion::Euler(-17, 0, 0), w);
        b.SetSubMesh(1), w = c.colors.stripe;
        b.Box({0, 0.90f, 1.35f}, {0.5f, 0.06f, 1.3f}, Quaternion::Euler(-3.3f, 0, 0), w);
        b.Box({0, 1.49f, -0.75f}, {0.5f, 0.03f, 1.5f}, Quaternion::identity(), w);
        // The side stripes reach x = 0.915 while the body is at most 0.9 wide on each side, so
        // they stand out from the paint instead of sharing a plane with it and flickering.
        b.Box({0.905f, 0.66f, 0}, {0.02f, 0.16f, 3.6f}, Quaternion::identity(), w);
        b.Box({-0.905f, 0.66f, 0}, {0.02f, 0.16f, 3.6f}, Quaternion::identity(), w);
        b.SetSubMesh(1), w = c.colors.trim;
        b.Box({0, 0.45f, 2.02f}, {1.84f, 0.22f, 0.14f}, Quaternion::identity(), w);
        b.Box({0, 0.45f, -2.02f}, {1.84f, 0.22f, 0.14f}, Quaternion::identity(), w);
        b.Box({0, 1.42f, -1.72f}, {1.5f, 0.06f, 0.35f}, Quaternion::Euler(8, 0, 0), w);
        b.SetSubMesh(1), w = kLights;
        b.Box({0.55f, 0.75f, 2.0f}, {0.34f, 0.14f, 0.04f}, Quaternion::identity(), w);
        b.Box({-0.55f, 0.75f, 2.0f}, {0.34f, 0.14f, 0.04f}, Quaternion::identity(), w);
    } else if (c.make == "Fred") {
        // A low wedge with a canopy and a tall rear wing.
        b.SetSubMesh(0), w = Color::white();
        Block(b, w, -2.1f, 2.15f, 0.34f, 0.9f, 0.52f, 0.92f, 0.86f, -2.1f, 2.15f);
        b.SetSubMesh(1), w = kGlass;
        Block(b, w, -1.1f, 0.7f, 0.8f, 1.24f, 1.24f, 0.74f, 0.55f, -0.85f, 0.05f);
        b.SetSubMesh(1), w = c.colors.stripe;
        b.Box({0.35f, 0.72f, 1.2f}, {0.16f, 0.05f, 1.9f}, Quaternion::Euler(-10.5f, 0, 0), w);
        b.Box({-0.35f, 0.72f, 1.2f}, {0.16f, 0.05f, 1.9f}, Quaternion::Euler(-10.5f, 0, 0), w);
        b.Box({0, 0.92f, -1.6f}, {0.5f, 0.03f, 1.0f}, Quaternion::identity(), w);
        b.SetSubMesh(1), w = c.colors.trim;
        // The wing's struts run from y 0.875 to 1.225. They sink slightly into the sloping deck,
        // which is about 0.878 high there, and into the wing, whose underside is near 1.22.
        b.Box({0.6f, 1.05f, -1.85f}, {0.08f, 0.35f, 0.12f}, Quaternion::identity(), w);
        b.Box({-0.6f, 1.05f, -1.85f}, {0.08f, 0.35f, 0.12f}, Quaternion::identity(), w);
        b.Box({0, 1.25f, -1.92f}, {1.8f, 0.06f, 0.45f}, Quaternion::Euler(-6, 0, 0), w);
        b.Box({0, 0.4f, 2.16f}, {1.7f, 0.12f, 0.12f}, Quaternion::identity(), w);
        b.SetSubMesh(1), w = kLights;
        b.Box({0.6f, 0.56f, 2.1f}, {0.36f, 0.08f, 0.06f}, Quaternion::identity(), w);
        b.Box({-0.6f, 0.56f, 2.1f}, {0.36f, 0.08f, 0.06f}, Quaternion::identity(), w);
    } else {
        // A tall buggy-pickup with an open bed and a roll bar.
        b.SetSubMesh(0), w = Color::white();
        Block(b, w, -2.0f, 2.0f, 0.48f, 1.1f, 0.98f, 0.92f, 0.9f, -2.0f, 1.95f);
        b.SetSubMesh(1), w = kGlass;
        Block(b, w, -0.6f, 1.05f, 1.1f, 1.72f, 1.72f, 0.86f, 0.76f, -0.55f, 0.45f);
        b.SetSubMesh(0), w = Color::white();
        b.Box({0, 1.75f, -0.05f}, {1.56f, 0.07f, 1.05f}, Quaternion::identity(), w);
        b.SetSubMesh(1), w = c.colors.trim;
        b.Box({0, 1.12f, -1.35f}, {1.7f, 0.06f, 1.2f}, Quaternion::identity(), w);
        // The posts of the roll bar reach from y 1.1 to 1.9, starting inside the bed floor and
        // ending inside the cross bar, which spans 1.84 to 1.92.
        b.Box({0.78f, 1.5f, -0.8f}, {0.08f, 0.8f, 0.08f}, Quaternion::identity(), w);
        b.Box({-0.78f, 1.5f, -0.8f}, {0.08f, 0.8f, 0.08f}, Quaternion::identity(), w);
        b.Box({0, 1.88f, -0.8f}, {1.64f, 0.08f, 0.08f}, Quaternion::identity(), w);
        b.Box({0, 0.52f, 2.05f}, {1.9f, 0.3f, 0.16f}, Quaternion::identity(), w);
        b.Box({0, 0.52f, -2.05f}, {1.9f, 0.3f, 0.16f}, Quaternion::identity(), w);
        b.SetSubMesh(1), w = c.colors.stripe;
        b.Box({0, 1.04f, 1.4f}, {1.2f, 0.05f, 0.35f}, Quaternion::Euler(-1.7f, 25, 0), w);
        b.Box({0.925f, 0.8f, 0}, {0.02f, 0.24f, 3.7f}, Quaternion::identity(), w);
        b.Box({-0.925f, 0.8f, 0}, {0.02f, 0.24f, 3.7f}, Quaternion::identity(), w);
        b.SetSubMesh(1), w = kLights;
        b.Box({0, 1.8f, 0.3f}, {1.1f, 0.1f, 0.12f}, Quaternion::identity(), w);
        b.Box({0.6f, 0.85f, 2.0f}, {0.3f, 0.18f, 0.04f}, Quaternion::identity(), w);
        b.Box({-0.6f, 0.85f, 2.0f}, {0.3f, 0.18f, 0.04f}, Quaternion::identity(), w);
    }
    // Stripe and trim colours are baked into the vertices, so cars of one make need separate
    // meshes although the meshes share a name.
    return b.Build(c.make + "Body");
}

// A wheel with its axle along local X, tyre and rim in vertex colours (one draw call).
std::shared_ptr<engine::Mesh> WheelMesh(float radius, float width, Color rimColor) {
    MeshBuilder b;
    const int sides = 10;
    const float hw = width * 0.5f, rim = radius * 0.62f;
    const Color tyre{0.08f, 0.08f, 0.08f, 1};
    // Gives the point at step i on a circle of radius r in the plane x, 36 degrees apart with ten
    // sides. Step 10 comes round to step 0, so i + 1 closes the ring without a special case.
    // Corners lie on the circle, so the middle of each flat side is only 0.951 of the radius out:
    // 0.323 m for a 0.34 m wheel.
    auto at = [&](float x, float r, int i) {
        float a = 2 * engine::kPi * static_cast<float>(i) / sides;
        return Vector3{x, std::sin(a) * r, std::cos(a) * r};
    };
    Vector3 centre{0, 0, 0};
    for (int i = 0; i < sides; ++i) {
        b.Quad(at(-hw, radius, i), at(hw, radius, i), at(hw, radius, i + 1), at(-hw, radius, i + 1), centre, tyre);
        // Both ends get the same faces: a tyre ring from the full radius in to 62 percent of it,
        // then a rim triangle that reaches the axle.
        for (float x : {-hw, hw}) {
            b.Quad(at(x, radius, i), at(x, radius, i + 1), at(x, rim, i + 1), at(x, rim, i), centre, tyre);
            b.Tri(Vector3{x, 0, 0}, at(x, rim, i), at(x, rim, i + 1), centre, rimColor);
        }
    }
    return b.Build("Wheel");
}

// One texture serves all cars on an engine: the first call draws and registers it, and later calls
// find it by its path. Without an engine there is nowhere to keep it, so each call draws a new
// one.
std::shared_ptr<engine::Texture> ShadowTexture(engine::Engine* e) {
    const std::string path = "Textures/blobShadow";
    if (e)
        if (auto t = e->LoadAsset<engine::Texture>(path)) return t;
    auto t = engine::Texture::Procedural(path, 32, 32, [](float u, float v) {
        float dx = (u - 0.5f) * 2, dy = (v - 0.5f) * 2;
        // The distance is 0 in the middle and 1 at the edge midpoints. Opacity falls with the
        // square: 0.75 in the centre, 0.1875 halfway out and 0 at the edge. The corners lie beyond
        // 1, where the clamp keeps them at 0 instead of letting the square make them dark again.
        float d = std::sqrt(dx * dx + dy * dy);
        float a = std::clamp(1.0f - d, 0.0f, 1.0f);
        return Color{0, 0, 0, a * a * 0.75f};
    });
    t->wrap = engine::TextureWrap::Clamp;
    if (e) e->RegisterAsset<engine::Texture>(path, t);
    return t;
}

// A ghost overrides both the requested shader and the colour's alpha, so callers can describe the
// solid car and pass the flag.
std::shared_ptr<engine::Material> Paint(const std::string& name, Color c, engine::Shader s, bool ghost) {
    if (ghost) {
        c.a = 0.3f;
        s = engine::Shader::Transparent;
    }
    return std::make_shared<engine::Material>(name, c, s);
}

// A root without an engine is a template, whose children have to be made by another call than
// those of a world object. Going through here lets BuildCarBody serve both.
GameObject* Child(GameObject& parent, const std::string& name) {
    if (auto* e = parent.engine()) return e->CreateObject(name, &parent.transform);
    return engine::Engine::CreateTemplateChild(parent, name);
}

// Reaches only the children that exist at the time of the call, so it must run after the last
// child has been added.
void SetLayerBelow(GameObject& o, int layer) {
    o.layer = layer;
    for (auto* t : o.transform.children()) SetLayerBelow(*t->gameObject(), layer);
}

}  // namespace

// Menu cars stop after the wheels and ghosts after the rigid body. Anything added for all uses
// must therefore come before the first return, and anything for race cars after the second.
void BuildCarBody(GameObject& root, const CarDef& car, CarUse use) {
    const bool race = use == CarUse::Player || use == CarUse::AI;
    const bool ghost = use == CarUse::Ghost;
    // A template has no engine of its own, so the running one is used to share assets. It can
    // still be null, which the code below allows for.
    engine::Engine* eng = root.engine() ? root.engine() : engine::Engine::current();
    if (use == CarUse::Player) root.tag = "Player";
    if (use == CarUse::AI) root.tag = "Opponent";

    // ---- Looks
    auto* body = Child(root, "Body");
    auto* mr = body->AddComponent<engine::MeshRenderer>();
    mr->mesh = BodyMesh(car);
    // The order must match the submeshes of BodyMesh: paint first, details second. The details
    // material is white so that the vertex colours show unchanged.
    mr->materials = {
        Paint(car.id + "_body", car.colors.body, engine::Shader::Opaque, ghost),
        Paint(car.id + "_details", Color::white(), engine::Shader::Opaque, ghost),
    };

    auto* shadow = Child(root, "BlobShadow");
    // Raised 4 cm so that the shadow does not lie in the same plane as flat ground.
    shadow->transform.localPosition = {0, 0.04f, 0};
    auto shadowMat = std::make_shared<engine::Material>("BlobShadow", Color::white(), engine::Shader::Transparent);
    shadowMat->mainTexture = ShadowTexture(eng);
    shadow->AddComponent<engine::MeshRenderer>(engine::Mesh::Plane(2.4f, 4.9f, 1), shadowMat);
    if (ghost) shadow->SetActive(false);

    auto* camTarget = Child(root, "camTarget");
    camTarget->transform.localPosition = {0, 1.1f, 0};
    auto* camPos1 = Child(root, "camPos1");
    camPos1->transform.localPosition = {0, use == CarUse::Menu ? 1.3f : (car.make == "Blizzard" ? 1.6f : 1.25f), -0.3f};

    // ---- Wheels
    const float suspension = 0.3f;
    // The suspension mount sits above the wheel centre by 60 percent of the travel. With a radius
    // of 0.34 that is 0.34 + 0.18 = 0.52.
    const float mountY = car.wheelRadius + suspension * 0.6f;
    auto wheelMesh = WheelMesh(car.wheelRadius, 0.26f, car.colors.wheel);
    auto wheelPaint = Paint(car.id + "_wheel", Color::white(), engine::Shader::Opaque, ghost);
    struct Spot {
        const char* name;
        float x, z;
    };
    // Left is negative x and front is positive z. The offsets are halves of the track width and
    // wheel base, which centres the four wheels on the origin.
    const Spot spots[4] = {{"WheelFL", -car.trackWidth * 0.5f, car.wheelBase * 0.5f},
                           {"WheelFR", car.trackWidth * 0.5f, car.wheelBase * 0.5f},
                           {"WheelRL", -car.trackWidth * 0.5f, -car.wheelBase * 0.5f},
                           {"WheelRR", car.trackWidth * 0.5f, -car.wheelBase * 0.5f}};
    for (const auto& s : spots) {
        auto* mount = Child(root, s.name);
        // Menu and ghost wheels have no suspension, so their mount is placed at the wheel centre
        // itself and the tyre stands on y = 0.
        mount->transform.localPosition = {s.x, race ? mountY : car.wheelRadius, s.z};
        auto* visual = Child(*mount, std::string(s.name) + "Mesh");
        visual->tag = "Wheel";
        // Brings the visible wheel back down to the height of its radius: 0.34 - 0.52 = -0.18
        // below the mount, so a race car looks the same as a menu car before physics moves it.
        if (race) visual->transform.localPosition = {0, car.wheelRadius - mountY, 0};
        auto* wr = visual->AddComponent<engine::MeshRenderer>();
        // All four wheels share one mesh and one material, so recolouring the material of one
        // changes the others.
        wr->mesh = wheelMesh;
        wr->materials = {wheelPaint};
        if (race) {
            auto* wc = mount->AddComponent<engine::WheelCollider>();
            wc->radius = car.wheelRadius;
            wc->suspensionDistance = suspension;
            wc->mass = 20;
            // Spring and damper grow with the mass, so light and heavy cars keep the same ratio
            // and ride alike: 1200 kg gives 36000 and 4320.
            wc->suspensionSpring = car.mass * 30;
            wc->suspensionDamper = car.mass * 3.6f;
            // Dirt: a broad peak and a gentle fall, so that slides are catchable.
            wc->forwardFriction = {0.25f, 1.0f, 0.8f, 0.75f, 1.0f};
            wc->sidewaysFriction = {0.2f, 1.0f, 0.6f, 0.8f, 1.0f};
            wc->visual = visual;
        }
    }

    if (use == CarUse::Menu) return;

    // ---- Physics
    auto* rb = root.AddComponent<engine::RigidBody>();
    rb->mass = car.mass;
    rb->drag = 0.02f;
    rb->angularDrag = 0.1f;
    // Low down, so that a car on a bank tips back onto its wheels.
    rb->centerOfMass = Vector3{0, 0.38f, 0.05f};
    // A fast car covers much ground in one physics step, for example 0.8 m at 40 m/s in 0.02 s,
    // and could otherwise pass through a thin barrier between two steps.
    rb->continuousCollision = true;
    if (ghost) {
        // Forces and gravity do not move a kinematic body, so the ghost stays where it is until
        // other code places it.
        rb->isKinematic = true;
        rb->useGravity = false;
        // All the ghost's children have been made by now, so the whole car gets the layer.
        SetLayerBelow(root, engine::Layers::Ghost);
        return;
    }
    auto* hull = body->AddComponent<engine::BoxCollider>();
    float height = car.make == "Blizzard" ? 1.15f : (car.make == "Fred" ? 0.85f : 1.0f);
    hull->size = {1.84f, height, 4.15f};
    // The centre is derived from the height so that the underside stays at 0.42 for every make,
    // clear of the ground, which leaves the wheels to carry the car. A height of 1.0 spans 0.42 to
    // 1.42, and the Fred's 0.85 ends at 1.27.
    hull->center = {0, 0.42f + height * 0.5f, 0};
    hull->material = {0.25f, 0.1f};

    auto* vp = root.AddComponent<engine::VehiclePhysics>();
    vp->maxForwardSpeed = car.maxForwardSpeed;
    vp->tireFriction = car.tireFriction;
    vp->maxBrakeForce = car.maxBrakeForce;
    vp->drivetrain.maxPower = car.maxPower;
    vp->drivetrain.maxDriveForce = car.maxDriveForce;
    vp->drivetrain.maxSteerAngle = car.maxSteerAngle;
    vp->drivetrain.frontDriveShare = 0.4f;
    root.AddComponent<engine::VehicleDamage>();
    if (use == CarUse::Player) {
        auto* input = root.AddComponent<engine::VehicleStandardInput>();
        input->SetEnabled(false);
    }

    auto* dust = Child(root, "Dust");
    dust->transform.localPosition = {0, 0.3f, -2.2f};
    auto* ps = dust->AddComponent<engine::ParticleSystem>();
    // At 18 particles a second living 1.8 s each, about 32 are alive at once, well below the limit
    // of 80. Raising the rate or lifetime much needs a higher limit too.
    ps->rateOverTime = 18;
    ps->startLifetime = 1.8f;
    ps->startSize = 1.6f;
    ps->endSizeFactor = 3;
    ps->startSpeed = 1.2f;
    ps->coneAngle = 40;
    ps->gravityModifier = -0.02f;
    ps->drag = 0.6f;
    ps->startColor = {1, 1, 1, 0.5f};
    ps->maxParticles = 80;
    // Starts silent: the dust appears only once other code enables the emission.
    ps->SetEmissionEnabled(false);

    auto* src = root.AddComponent<engine::AudioSource>();
    src->loop = true;
    // The player's own engine is heard mostly without direction, while opponents are placed fully
    // in space.
    src->spatialBlend = use == CarUse::Player ? 0.3f : 1.0f;
    src->minDistance = 6;
    src->maxDistance = 200;
    src->volume = 0.4f;
    // Without an engine the clip stays empty, and EngineAudio::Start loads it later.
    if (eng) src->clip = eng->LoadAsset<engine::AudioClip>("Engine");
    auto* ea = root.AddComponent<EngineAudio>();
    ea->source = src;
    ea->vehicle = vp;
}

}  // namespace content
