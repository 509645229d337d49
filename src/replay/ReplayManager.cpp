/*
 * Records the pose of every racer in each physics step and later plays the recording back by
 * setting those poses again. AddRacers must come first, since it collects the parts and fixes the
 * layout of the lists. Record then appends one entry per step, and ViewReplay starts Playback,
 * which moves the shared index progress by speed. Transforms are held as plain pointers, so a
 * subsystem reports destroyed objects to ForgetObject, which clears them.
 */
#include "replay/ReplayManager.h"

#include <algorithm>

#include "platform/physics/rigid_body.h"
#include "presentation/cameras.h"
#include "race/RaceManager.h"
#include "race/Statistics.h"
#include "race/ui_race_ui.h"
#include "replay/ReplayCamera.h"

using engine::GameObject;
using engine::Quaternion;
using engine::Transform;
using engine::Vector3;

ReplayManager* ReplayManager::instance = nullptr;

namespace replay {

void PoseList::push_back(const RacerPositions& p) {
    poses_.push_back({p.pos, PackRotation(p.rot)});
    // Chassis angles share the index of the poses, so withChassis must be settled before the first
    // entry and stay unchanged.
    if (withChassis) chassis_.push_back(p.chassisRot);
}

RacerPositions PoseList::operator[](size_t i) const {
    const Packed& p = poses_[i];
    RacerPositions out{p.pos, UnpackRotation(p.rot), Vector3{}};
    if (withChassis && i < chassis_.size()) out.chassisRot = chassis_[i];
    return out;
}

void PoseList::clear() {
    poses_.clear();
    chassis_.clear();
}

void WheelPoseList::push_back(const WheelRotations& w) {
    const Quaternion* rots[4] = {&w.rot1, &w.rot2, &w.rot3, &w.rot4};
    // Rotations of one step lie side by side in a flat list, and only as many as the racer has
    // wheels, four at most.
    for (int i = 0; i < wheelCount && i < 4; ++i) rots_.push_back(PackRotation32(*rots[i]));
}

WheelRotations WheelPoseList::operator[](size_t i) const {
    WheelRotations out;
    Quaternion* rots[4] = {&out.rot1, &out.rot2, &out.rot3, &out.rot4};
    const size_t n = static_cast<size_t>(std::clamp(wheelCount, 0, 4));
    // With four wheels, step 10 occupies entries 40 to 43. Changing wheelCount after recording has
    // begun would shift every later lookup.
    for (size_t k = 0; k < n; ++k) *rots[k] = UnpackRotation32(rots_[i * n + k]);
    return out;
}

}  // namespace replay

namespace {

// Keeps the recording from pointing at objects that have been freed.
class ReplayObjectWatch : public engine::Subsystem {
public:
    void OnObjectDestroyed(GameObject& o) override {
        if (ReplayManager::instance) ReplayManager::instance->ForgetObject(o);
    }
};

void CollectParts(Transform& t, Racers& r) {
    GameObject& o = *t.gameObject();
    // Inactive objects in the world are skipped together with their children, while an object
    // outside the world is searched even if inactive.
    if (!o.activeInHierarchy() && o.inWorld()) return;
    // The order of this walk decides which recorded slot a wheel uses, both in Record and in
    // Playback.
    if (o.CompareTag("Wheel")) r.vehicleWheels.push_back(&t);
    if (o.name == "Chassis") r.motorbikeChassis = &t;
    for (Transform* ch : t.children()) CollectParts(*ch, r);
}

void FadeScreen() {
    if (RaceUI* ui = RaceUI::instance) ui->StartCoroutine(ui->ScreenFadeOut(5));
}

void ShowPanels() {
    if (RaceUI::instance) RaceUI::instance->HandlePanelActivation();
}

}  // namespace

void ReplayManager::Awake() {
    instance = this;
    // Added once per engine. The watch reaches the manager through instance, so it does nothing
    // while there is none.
    if (!engine().GetSubsystem<ReplayObjectWatch>()) engine().AddSubsystem(std::make_unique<ReplayObjectWatch>());
}

void ReplayManager::OnDestroy() {
    // A newer manager may already have taken the slot, and that one must stay registered.
    if (instance == this) instance = nullptr;
}

void ReplayManager::AddRacers(const std::vector<Statistics*>& allRacers) {
    // Exactly one record per racer; a grid larger than the records made at the start gets more.
    racers.resize(allRacers.size());
    for (size_t i = 0; i < allRacers.size(); ++i) {
        Racers& r = racers[i];
        // Drops any earlier recording of this slot. A null entry in allRacers keeps an empty
        // record, so the indexes still match the grid.
        r = Racers{};
        if (!allRacers[i] || !allRacers[i]->gameObject()) continue;
        r.racer = allRacers[i]->transform();
        CollectParts(*r.racer, r);
        r.racerPosition.withChassis = r.motorbikeChassis != nullptr;
        // Wheels beyond the fourth are neither recorded nor replayed.
        r.wheelRotations.wheelCount = static_cast<int>(std::min<size_t>(r.vehicleWheels.size(), 4));
        if (r.vehicleWheels.empty())
            engine::Log::Warning(
                "No wheels were found in one or more racers! Please tag your wheel transforms 'Wheel' or reconfigure "
                "your racer vehicles for replays to work properly.");
    }
}

void ReplayManager::FixedUpdate() {
    if (record) Record();
    if (play) Playback();
}

void ReplayManager::Record() {
    for (Racers& r : racers) {
        if (!r.racer) continue;
        const Vector3 chassis = r.motorbikeChassis ? r.motorbikeChassis->localEulerAngles() : Vector3{};
        r.racerPosition.push_back({r.racer->position(), r.racer->rotation(), chassis});
        if (r.wheelRotations.wheelCount > 0) {
            // A wheel that has been freed leaves its slot at the default value, so the other
            // wheels keep their places.
            WheelRotations w;
            Quaternion* rots[4] = {&w.rot1, &w.rot2, &w.rot3, &w.rot4};
            for (size_t k = 0; k < 4 && k < r.vehicleWheels.size(); ++k)
                if (r.vehicleWheels[k]) *rots[k] = r.vehicleWheels[k]->rotation();
            r.wheelRotations.push_back(w);
        }
    }
}

void ReplayManager::Playback() {
    const int32_t count = GetMaxProgress();
    // Nothing to show until there are at least two poses (the last one is never shown).
    if (count < 2) return;
    // Speed counts recorded steps per physics step: 1 is normal, 0 stands still and a negative
    // value runs backwards.
    progress += speed;
    if (progress <= 2) speed = 1;  // running backwards turns into normal play near the start
    if (progress < 0) progress = 0;
    replayPercent = maxProgress > 0 ? static_cast<float>(progress) / static_cast<float>(maxProgress) : 0.0f;

    for (Racers& r : racers) {
        // With 500 poses, steps 0 to 498 are shown and 499 starts the replay over. The count comes
        // from the first racer.
        if (progress >= count - 1) {
            RestartReplay();
            continue;
        }
        // A racer with a shorter recording stays at its last pose while the others go on.
        if (!r.racer || static_cast<size_t>(progress) >= r.racerPosition.size()) continue;
        const auto at = static_cast<size_t>(progress);
        const RacerPositions pose = r.racerPosition[at];
        // A car with a rigid body is moved through the physics engine, any other by its transform.
        if (auto* rb = r.racer->gameObject()->GetComponent<engine::RigidBody>()) rb->MovePosition(pose.pos);
        else r.racer->SetPosition(pose.pos);
        r.racer->SetRotation(pose.rot);

        // Wheel rotations were taken in world space, so they are set after the body has turned;
        // otherwise the body's turn would carry them along. The chassis angles are local.
        if (r.wheelRotations.wheelCount > 0 && at < r.wheelRotations.size()) {
            const WheelRotations w = r.wheelRotations[at];
            const Quaternion rots[4] = {w.rot1, w.rot2, w.rot3, w.rot4};
            for (size_t k = 0; k < 4 && k < r.vehicleWheels.size(); ++k)
                if (r.vehicleWheels[k]) r.vehicleWheels[k]->SetRotation(rots[k]);
        }
        if (r.motorbikeChassis) r.motorbikeChassis->SetLocalEulerAngles(pose.chassisRot);
    }
}

void ReplayManager::ViewReplay() {
    RaceManager* rm = RaceManager::instance;
    // A replay can only begin once the race is completed.
    if (!rm || !rm->raceCompleted) return;
    // Fixed here as the full length for replayPercent.
    maxProgress = GetMaxProgress();
    for (Racers& r : racers) {
        if (!r.racer) continue;
        auto* stats = r.racer->gameObject()->GetComponent<Statistics>();
        if (!stats) continue;
        stats->finishedRace = true;
        Invoke("DisableRacerComponents", 0.1f, [this] { DisableRacerComponents(); });
    }
    // Viewing the replay again reuses the camera added the first time.
    if (!engine().FindObjectOfType<ReplayCamera>()) {
        if (auto* pc = engine().FindObjectOfType<PlayerCamera>())
            pc->gameObject()->AddComponent<ReplayCamera>();
        else
            engine::Log::Error("Could not add a replay camera! Please ensure that you have an active PlayerCamera in your scene.");
    }
    // PauseReplay responds only while this is set.
    rm->viewingReplay = true;
    FadeScreen();
    ShowPanels();
    play = true;
}

void ReplayManager::RestartReplay() {
    FadeScreen();
    progress = 0;
}

// Choosing the running speed a second time returns to normal play.
void ReplayManager::AdjustSpeed(int32_t s) { speed = s == speed ? 1 : s; }

void ReplayManager::PauseReplay() {
    RaceManager* rm = RaceManager::instance;
    if (!rm || !rm->viewingReplay) return;
    // Resuming always gives normal speed, not the speed that was set before the pause.
    speed = speed == 0 ? 1 : 0;
}

void ReplayManager::ExitReplay() {
    if (RaceManager* rm = RaceManager::instance) rm->viewingReplay = false;
    ShowPanels();
}

// The first racer stands for all: its number of poses is taken as the length of the recording.
int32_t ReplayManager::GetMaxProgress() const {
    if (racers.empty()) return 0;
    return static_cast<int32_t>(racers.front().racerPosition.size());
}

void ReplayManager::DisableRacerComponents() {
    RaceManager* rm = RaceManager::instance;
    if (!rm) return;
    for (Racers& r : racers)
        if (r.racer) rm->DisableRacerComponents(r.racer->gameObject());
}

size_t ReplayManager::RecordingBytes() const {
    size_t total = 0;
    for (const Racers& r : racers) total += r.racerPosition.bytes() + r.wheelRotations.bytes();
    return total;
}

void ReplayManager::ForgetObject(GameObject& o) {
    Transform* t = &o.transform;
    for (Racers& r : racers) {
        if (r.racer == t) {
            // The recorded poses stay, so the length taken from the first racer survives the loss
            // of its car. Record and Playback skip a racer whose transform is null.
            r.racer = nullptr;
            r.vehicleWheels.clear();
            r.motorbikeChassis = nullptr;
        }
        // The wheel is replaced by null instead of being erased, because a wheel's place in this
        // list is also its slot in the recording.
        std::replace(r.vehicleWheels.begin(), r.vehicleWheels.end(), t, static_cast<Transform*>(nullptr));
        if (r.motorbikeChassis == t) r.motorbikeChassis = nullptr;
    }
}
