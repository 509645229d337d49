/*
 * Sets up the viewing side of a race: two cameras near the pole position, the skid-mark object, a
 * view button, and the tyre effects of a given car. BuildCameras looks for a RaceUI that already
 * exists, so the button appears only when the display was created first. AddCarEffects turns the
 * content surface table into SurfaceType rows, registers a smoke template for a surface that has
 * none yet, and gives a copy of the rows to a new Wheels on each wheel collider. The two halves
 * meet later, when Wheels searches for the Skidmark created here and draws into it.
 */
#include "presentation/presentation.h"

#include <string>

#include "content/content.h"
#include "content/track.h"
#include "platform/audio/audio.h"
#include "platform/physics/wheel_collider.h"
#include "platform/render/camera.h"
#include "platform/render/particle_system.h"
#include "presentation/cameras.h"
#include "presentation/skidmark.h"
#include "presentation/ui_controls.h"
#include "presentation/wheels.h"
#include "race/ui_race_ui.h"

namespace presentation {
namespace {

using engine::GameObject;
using engine::Vector3;

// Both cameras are built through here so that they share lens, clip range and layer mask; the
// caller adds the behaviours that set them apart.
engine::Camera* AddCamera(GameObject& o) {
    auto* cam = o.AddComponent<engine::Camera>();
    cam->fieldOfView = 60;
    cam->nearClipPlane = 0.2f;
    cam->farClipPlane = 1500;
    // The minimap's pointers float high above the cars; only the minimap camera shows them.
    cam->cullingMask &= ~(1u << engine::Layers::Minimap);
    o.AddComponent<engine::AudioListener>();
    return cam;
}

// The race display built before the cameras; its panels may be switched off already.
RaceUI* FindRaceUI(engine::Engine& e) {
    // The first match in the engine's object list wins. Null means there is no display, and
    // BuildCameras then leaves the view button out.
    for (GameObject* o : e.objects())
        if (auto* ui = o->GetComponent<RaceUI>()) return ui;
    return nullptr;
}

void BuildSmokeTemplate(GameObject& root, engine::Color tint) {
    auto* ps = root.AddComponent<engine::ParticleSystem>();
    ps->rateOverTime = 28;
    ps->startLifetime = 1.1f;
    ps->startLifetimeRandom = 0.3f;
    ps->startSize = 0.55f;
    ps->startSizeRandom = 0.2f;
    ps->endSizeFactor = 3.5f;
    ps->startSpeed = 0.9f;
    ps->coneAngle = 40;
    ps->shapeRadius = 0.15f;
    ps->gravityModifier = -0.03f;  // warm smoke drifts up a little
    ps->drag = 0.9f;
    ps->startColor = {tint.r, tint.g, tint.b, 0.55f};
    // At 28 particles per second living about 1.1 s, roughly 31 are alive at once, so the cap of
    // 60 leaves headroom.
    ps->maxParticles = 60;
    // Copies start without smoke; Wheels switches emission on while the tyre skids.
    ps->SetEmissionEnabled(false);
}

// Depth-first over the whole hierarchy, starting with `o` itself, so colliders are found at any
// depth below the car.
void CollectWheelColliders(GameObject& o, std::vector<engine::WheelCollider*>& out) {
    if (auto* wc = o.GetComponent<engine::WheelCollider>()) out.push_back(wc);
    for (engine::Transform* ch : o.transform.children()) CollectWheelColliders(*ch->gameObject(), out);
}

}  // namespace

// The path doubles as the key under which AddCarEffects registers the template, so cars that meet
// the same surface name share one template.
std::string TyreSmokeTemplate(const std::string& surface) { return "Effects/TyreSmoke_" + surface; }

GameObject* BuildCameras(engine::Engine& e, const content::TrackDef& track) {
    // Start behind the grid, so the first frame already shows the cars.
    Vector3 look{};
    // Used only for a track without spawn points: the cameras then look at the origin.
    Vector3 from{0, 10, -20};
    if (!track.spawnPoints.empty()) {
        const content::Pose& pole = track.spawnPoints.front();
        look = pole.position;
        // 14 units behind the pole and 5 up: a pole at (10, 0, 50) facing +z puts the cameras at
        // (10, 5, 36), looking at the pole.
        from = pole.position - pole.rotation * Vector3::forward() * 14.0f + Vector3{0, 5, 0};
    }

    GameObject* main = e.CreateObject("Main Camera");
    main->tag = "MainCamera";
    main->transform.SetPosition(from);
    main->transform.LookAt(look);
    AddCamera(*main);
    auto* follow = main->AddComponent<camFollow>();
    main->AddComponent<CameraSwitcher>();

    GameObject* chase = e.CreateObject("PlayerCamera");
    chase->transform.SetPosition(from);
    chase->transform.LookAt(look);
    AddCamera(*chase);
    chase->AddComponent<PlayerCamera>();

    GameObject* marks = e.CreateObject("Skidmarks");
    auto* sm = marks->AddComponent<Skidmark>();
    // Must be set before the Skidmark first initialises, because its renderer takes the material
    // over only once.
    sm->skidmarksMaterial = MakeSkidmarkMaterial();

    // The chase camera's views: a control of the race display, below the minimap.
    if (RaceUI* ui = FindRaceUI(e); ui && ui->racePanel) {
        engine::Button* view =
            MakeButton(e, *ui->racePanel, "View_UI", "VIEW", {1, 1}, {150, 64}, {-26, -296});  // below the minimap
        auto* switcher = main->GetComponent<CameraSwitcher>();
        engine::Camera* mainCam = main->GetComponent<engine::Camera>();
        // The pointers are captured by value and not owned, so the main camera's object has to
        // live as long as the button can be pressed.
        view->onClick.AddListener([follow, switcher, mainCam] {
            // While another of the player's cameras is shown, the first press brings the
            // chase camera's current view up; the presses after it step through its views.
            if (switcher && mainCam && !mainCam->enabled()) {
                switcher->ShowCamera(mainCam);
                return;
            }
            follow->switchCam();
        });
    }
    return main;
}

void AddCarEffects(GameObject& car, const content::CarDef& /*def*/) {
    // A car that has no engine of its own falls back to the current one; with neither, the car is
    // left without effects.
    engine::Engine* e = car.engine() ? car.engine() : engine::Engine::current();
    if (!e) return;
    const std::vector<content::SurfaceInfo> surfaces = content::SurfaceTable(*e);
    std::vector<SurfaceType> table;
    for (const content::SurfaceInfo& s : surfaces) {
        const std::string path = TyreSmokeTemplate(s.name);
        GameObject* smoke = e->LoadTemplate(path);
        if (!smoke) {
            const engine::Color tint = s.smokeColor;
            // The tint is copied into the builder, which therefore does not depend on the local
            // surface table if it runs after this function returns.
            e->RegisterTemplate(path, [tint](GameObject& root) { BuildSmokeTemplate(root, tint); });
            smoke = e->LoadTemplate(path);
        }
        SurfaceType row;
        row.surfaceName = s.name;
        row.texture = s.texture;
        row.skidParticle = smoke;
        row.skidSound = s.skidSound;
        row.sidewaySlipLimit = s.sidewaySlipLimit;
        row.forwardSlipLimit = s.forwardSlipLimit;
        row.allowSkidmark = s.allowSkidmark;
        table.push_back(std::move(row));
    }

    std::vector<engine::WheelCollider*> wheels;
    CollectWheelColliders(car, wheels);
    // Source and Wheels sit on the collider's own object, which is where Wheels looks for its
    // WheelCollider.
    for (engine::WheelCollider* wc : wheels) {
        GameObject& mount = *wc->gameObject();
        auto* src = mount.AddComponent<engine::AudioSource>();
        src->loop = true;
        src->spatialBlend = 1;
        // Silent at first: Wheels keeps the loop playing and controls the skid sound through the
        // volume alone.
        src->volume = 0;
        src->minDistance = 4;
        src->maxDistance = 120;
        auto* w = mount.AddComponent<Wheels>();
        w->skidAudioSource = src;
        w->surfaceTypes = table;
    }
}

}  // namespace presentation
