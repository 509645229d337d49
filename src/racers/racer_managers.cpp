/*
 * These behaviours run once per car and talk to each other through the shared gameControl::gc. In
 * each physics step playerManager publishes the player's rank and lead there; every ten seconds
 * each opponentManager reads them back, rolls for a mishap and rescales its grip and top speed.
 * The rescaling starts from the values saved in Awake, so Awake has to run before anything changes
 * the vehicle. wallForce, dust and odo work alone on their own car, and the helpers at the top
 * hold the rules shared between the managers.
 */
#include "racers/racer_managers.h"

#include <cmath>

#include "career/pd.h"
#include "platform/core/random.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"
#include "platform/physics/vehicle.h"
#include "platform/render/particle_system.h"
#include "race/RaceManager.h"
#include "race/RankManager.h"
#include "race/Statistics.h"
#include "racers/OpponentControl.h"
#include "racers/camera_links.h"
#include "racers/gameControl.h"
#include "racers/results.h"

namespace racers {

// Repeat wraps the angle first, so a roll of −20 is tested as 340 and keeps the shadow. Exactly 30
// and 330 still count as upright.
bool BlobShadowVisible(float rollDegrees) {
    const float roll = engine::Mathf::Repeat(rollDegrees, 360.0f);
    return !(roll > 30.0f && roll < 330.0f);
}

// With 60 s driven, the leader at 50 % and the second car at 45 %, this gives 60 / 50 × 5 = 6 s.
// The negated test also turns a NaN completion into 0.
float EstimateLead(float totalTime, float leaderCompletion, float secondCompletion) {
    if (!(leaderCompletion > 0)) return 0;
    return totalTime / leaderCompletion * (leaderCompletion - secondCompletion);
}

float CatchUpFactor(float diff, float playerLead) { return playerLead > 6.0f ? diff + 0.1f : diff; }

// States the slow-down rule of opponentManager::posCheck as a percentage, so the two must change
// together. AI rank 3 against player rank 10 gives a threshold of 78, hence 22 %.
int SlowDownChancePercent(int aiRank, int playerRank) {
    if (playerRank < 2) return 3;
    // r in 1..100 slows down when r > a + 85 − p.
    const int threshold = aiRank + 85 - playerRank;
    return std::max(0, std::min(100, 100 - threshold));
}

}  // namespace racers

namespace {

// Accepts the tag on either the struck object or the object holding the collider, since a wall may
// carry it on just one of them.
bool IsWall(const engine::Collision& c) {
    if (c.gameObject && c.gameObject->CompareTag("Wall")) return true;
    return c.collider && c.collider->gameObject() && c.collider->gameObject()->CompareTag("Wall");
}

bool QualifyingEvent() {
    pd* state = pd::persistentData;
    return state && racers::IsQualifying(racers::CurrentEventKind(*state));
}

// A wall hit divides the car's speed and spin by `divisor`.
void SlowOnWall(engine::RigidBody* rb, const engine::Collision& c, float divisor) {
    if (!rb || !IsWall(c)) return;
    // With the player's divisor of 1.3, a hit at 26 m/s leaves 20 m/s.
    rb->velocity = rb->velocity / divisor;
    rb->angularVelocity = rb->angularVelocity / divisor;
}

void ShowBlobShadow(engine::Transform* shadow, const engine::Transform& car) {
    if (!shadow) return;
    const bool visible = racers::BlobShadowVisible(car.eulerAngles().z);
    // SetActive is called only when the state changes, because this runs in every physics step.
    if (shadow->gameObject()->activeSelf() != visible) shadow->gameObject()->SetActive(visible);
}

void SwitchDamageOff(engine::GameObject& car) {
    pd* state = pd::persistentData;
    // Without a persistent state the car keeps the damage multiplier it was built with.
    if (!state || state->optDmg) return;
    if (auto* vd = car.GetComponent<engine::VehicleDamage>()) vd->damageMultiplier = 0;
}

// A worn-out tune-up must not leave a car without brakes or power.
float TuneScale(float percent) { return std::max(percent, 10.0f) / 100.0f; }

}  // namespace

// ---------------------------------------------------------------- playerManager

void playerManager::Awake() {
    if (gameControl::gc) gameControl::gc->playerPos = transform();
    rb = GetComponent<engine::RigidBody>();
    vc = GetComponent<engine::VehiclePhysics>();
    stats = GetComponent<Statistics>();
    SwitchDamageOff(*gameObject());
    // FixedUpdate recognises the start phase by this exact value, so a drag set by other code is
    // left alone there.
    if (rb) rb->drag = kStartLineDrag;
}

void playerManager::Start() {
    if (engine::GameObject* cam = engine::Object::Find("Main Camera")) {
        for (auto& c : cam->components())
            if (auto* link = dynamic_cast<racers::ChaseCameraLink*>(c.get())) camScript = link;
    }
    pd* state = pd::persistentData;
    // Tune-ups belong to a career team: a race with no running league (the garage's, or a
    // track started from a fresh state) drives the car as built instead of at a 0 % tune.
    if (vc && state && !state->SR && state->league) {
        // The scales multiply the current values in place, so applying them twice would compound.
        // A tune of 90 gives 0.9, while 5 is lifted to the floor of 10 and gives 0.1.
        vc->maxBrakeForce *= TuneScale(state->tuBrakes);
        vc->tireFriction *= TuneScale(state->tuHandle);
        vc->maxForwardSpeed *= TuneScale(state->tuPower);
    }
}

void playerManager::FixedUpdate() {
    const float speed = vc ? vc->speed() : 0.0f;
    if (rb && rb->drag == kStartLineDrag && speed > 10.0f) rb->drag = 0;
    // Looks back while reversing, or while the look-back key is held.
    const bool lookBack = speed < -1.0f || engine::Engine::get().input().GetKey(engine::KeyCode::C);
    if (camScript) camScript->SetAdjust(lookBack ? 180.0f : 0.0f);

    if (gameControl* gc = gameControl::gc) {
        // The lead is written in every step and starts from 0, so the AI boost loses its ground as
        // soon as the player drops from first place or has no rival.
        float lead = 0;
        RankManager* ranks = RankManager::instance;
        if (stats && stats->rank == 1 && ranks && ranks->totalRacers >= 2 && ranks->racerRanks.size() >= 2)
            lead = racers::EstimateLead(stats->totalTimeCounter, ranks->racerRanks[0].raceCompletion,
                                        ranks->racerRanks[1].raceCompletion);
        gc->playerLead = lead;
    }
    ShowBlobShadow(blobShadow, *transform());
    posCheck();
}

void playerManager::posCheck() {
    if (gameControl::gc && stats) gameControl::gc->playerRank = stats->rank;
}

void playerManager::finishProcedure() {
    if (!vc) return;
    // Halves the present top speed, tune-up included, so a second call would halve it again. The
    // grip is a fixed value instead and replaces whatever tune was applied.
    vc->maxForwardSpeed *= 0.5f;
    vc->tireFriction = 2.25f;
    vc->tractionControl = true;
    vc->tractionControlRatio = 1;
}

void playerManager::OnCollisionEnter(const engine::Collision& c) { SlowOnWall(rb, c, 1.3f); }

// Only the car's own parts are remapped. camScript belongs to the scene's camera and is looked up
// in Start.
void playerManager::RemapReferences(const engine::CloneMap& m) {
    stats = m(stats);
    rb = m(rb);
    vc = m(vc);
    blobShadow = m(blobShadow);
}

// ---------------------------------------------------------------- opponentManager

void opponentManager::Awake() {
    if (gameControl::gc) playerPos = gameControl::gc->playerPos;
    rb = GetComponent<engine::RigidBody>();
    vd = GetComponent<engine::VehicleDamage>();
    if (!stats) stats = GetComponent<Statistics>();
    if (!OC) OC = GetComponent<OpponentControl>();
    if (!vc) vc = GetComponent<engine::VehiclePhysics>();
    SwitchDamageOff(*gameObject());
    // These saved values are the base for each later factor. Scaling the current values instead
    // would make the factor pile up at every check.
    if (vc) {
        stTireFriction = vc->tireFriction;
        stMaxSpeed = vc->maxForwardSpeed;
    }
}

void opponentManager::Start() {
    // The random first delay spreads the checks, so that the AI cars don't all roll in the same
    // step.
    InvokeRepeating("posCheck", engine::Random::Range(20.0f, 30.0f), 10.0f, [this] { posCheck(); });
    InvokeRepeating("optimize", 3.0f, 0.75f, [this] { optimize(); });
    if (QualifyingEvent()) {
        // The player qualifies alone.
        gameObject()->SetActive(false);
        return;
    }
    const float diff = gameControl::gc ? gameControl::gc->diff : 1.0f;
    if (vc) {
        vc->tireFriction = stTireFriction * diff;
        vc->maxForwardSpeed = stMaxSpeed * diff;
    }
    if (OC) OC->avoidanceSensitivity = 0.4f;
}

void opponentManager::FixedUpdate() {
    // A racer without Statistics is respawned with a null node; without a RaceManager nothing
    // happens here.
    if (transform()->position().y < -20.0f) {
        if (RaceManager* race = RaceManager::instance)
            race->RespawnRacer(transform(), stats ? stats->lastPassedNode : nullptr, 3);
    }
    ShowBlobShadow(blobShadow, *transform());
}

void opponentManager::posCheck() {
    gameControl* gc = gameControl::gc;
    if (!gc) return;
    const int p = gc->playerRank;
    const int a = stats ? stats->rank : 0;
    auto roll = [] { return engine::Random::Range(1, 101); };

    // At most one mishap starts per check: driverSlow raises aidFlag at once, which makes the
    // second test skip its roll.
    if (!aidFlag) {
        const int r = roll();
        // A leading player leaves 98 to 100, a 3 % chance. Otherwise AI rank 5 against player rank
        // 10 needs more than 80, a 20 % chance, so cars further ahead slow down more often.
        if (p < 2 ? r > 97 : r > a + 85 - p) driverSlow();
    }
    if (!aidFlag) {
        const int r = roll();
        // The chance of an error is 3 % while the player is in the first nine places and 10 % from
        // tenth place on.
        if (p < 10 ? r >= 98 : r >= 91) driverError();
    }
    // A base top speed of 45 with diff 1 and a lead of 8 s becomes 49.5. Once the lead shrinks,
    // the next check brings it back to 45.
    const float f = racers::CatchUpFactor(gc->diff, gc->playerLead);
    if (vc) {
        vc->tireFriction = stTireFriction * f;
        vc->maxForwardSpeed = stMaxSpeed * f;
    }
}

void opponentManager::optimize() {
    // The lookup is repeated here because this car may have woken before the player's car
    // published its transform.
    if (!playerPos && gameControl::gc) playerPos = gameControl::gc->playerPos;
    if (!vc || !playerPos) return;
    const float d = engine::Vector3::Distance(transform()->position(), playerPos->position());
    vc->wheelSpinRefresh = d > kOptimizeDistance ? engine::WheelSpinRefresh::Never : engine::WheelSpinRefresh::EveryStep;
}

void opponentManager::driverSlow() {
    aidFlag = true;
    StartCoroutine(SlowRoutine());
}

void opponentManager::driverError() {
    aidFlag = true;
    StartCoroutine(ErrorRoutine());
}

// The drag holds the car back for ten seconds and then goes to 0, not to a remembered value.
// aidFlag falls last, which lets posCheck roll again.
engine::Routine opponentManager::SlowRoutine() {
    if (vc) vc->aeroDrag = kSlowDownDrag;
    co_await engine::WaitForSeconds{10.0f};
    if (vc) vc->aeroDrag = 0;
    aidFlag = false;
}

engine::Routine opponentManager::ErrorRoutine() {
    if (OC) {
        // The wide wander distance makes the AI driver stray for five seconds before it is set
        // back to 1.
        OC->maxWanderDistance = 40;
        OC->wanderRate = 0.2f;
    }
    co_await engine::WaitForSeconds{5.0f};
    if (OC) {
        OC->maxWanderDistance = 1;
        OC->wanderRate = 0.2f;
    }
    aidFlag = false;
}

void opponentManager::finishProcedure() {
    if (vc) vc->maxForwardSpeed *= 0.5f;
}

void opponentManager::OnCollisionEnter(const engine::Collision& c) { SlowOnWall(rb, c, 1.2f); }

// playerPos is not remapped, as it points at another car and is fetched from gameControl.
void opponentManager::RemapReferences(const engine::CloneMap& m) {
    stats = m(stats);
    OC = m(OC);
    vc = m(vc);
    vd = m(vd);
    rb = m(rb);
    blobShadow = m(blobShadow);
}

// ---------------------------------------------------------------- wallForce

namespace {
// Horizontal unit vector away from the wall, from the contact normals (which point from
// the wall toward this car).
engine::Vector3 AwayFromWall(const engine::Collision& c) {
    engine::Vector3 n;
    for (const engine::ContactPoint& p : c.contacts) n = n + p.normal;
    // Dropping the vertical part keeps the push from lifting the car or pressing it down. If
    // almost nothing remains, or there are no contacts, the zero vector results in no push instead
    // of a division by nearly zero.
    n.y = 0;
    return n.sqrMagnitude() < 1e-6f ? engine::Vector3::zero() : n.normalized();
}
}  // namespace

void wallForce::OnCollisionEnter(const engine::Collision& c) {
    if (rb && IsWall(c))
        engine::Log::Info("wallForce: ", gameObject()->name, " touches a wall at ", rb->velocity.magnitude(), " m/s");
}

void wallForce::OnCollisionStay(const engine::Collision& c) {
    if (!rb || !IsWall(c)) return;
    // Pushed ahead of the centre, so that the nose also turns away from the wall.
    const engine::Vector3 centre = rb->worldCenterOfMass();
    // Acts in every step of the contact, unlike the single speed cut on entering it. On a car of
    // 1000 kg the push amounts to 20 m/s².
    rb->AddForceAtPosition(AwayFromWall(c) * kPush, centre + transform()->forward() * 1.5f);
}

void wallForce::RemapReferences(const engine::CloneMap& m) { rb = m(rb); }

// ---------------------------------------------------------------- dust

void dust::OnEnable() {
    pd* state = pd::persistentData;
    if (state && !state->optDust) {
        // off_ must be set before Start runs, since Start then schedules no polling for the
        // destroyed particle system.
        off_ = true;
        if (ps) engine::Object::Destroy(ps->gameObject());
        ps = nullptr;
    }
}

void dust::Start() {
    if (off_) return;
    InvokeRepeating("handleDust", 2.0f, 1.5f, [this] { handleDust(); });
    if (ps && gameControl::gc && gameControl::gc->dm) ps->material = gameControl::gc->dm;
}

// Polled every 1.5 s, so the cloud may start or stop that much late. The isPlaying tests avoid
// restarting a cloud that is already running.
void dust::handleDust() {
    if (!ps || !rb) return;
    if (rb->velocity.magnitude() > kMinSpeed) {
        if (!ps->isPlaying()) ps->Play();
    } else if (ps->isPlaying()) {
        ps->Stop();
    }
}

void dust::RemapReferences(const engine::CloneMap& m) {
    ps = m(ps);
    rb = m(rb);
}

// ---------------------------------------------------------------- odo

void odo::Start() { lastPosition = transform()->position(); }

// Adds the straight line between two frames, so a respawn jump counts as distance too. Start sets
// the first position, which keeps the way from the world origin out of the sum.
void odo::Update() {
    const engine::Vector3 p = transform()->position();
    totalDistance += engine::Vector3::Distance(lastPosition, p);
    lastPosition = p;
}
