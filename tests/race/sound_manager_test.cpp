// The sound manager: the stored volume on the listener, named one-shots, and the music
// order (list order wraps, random order never repeats a track, one track loops).

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "platform/audio/audio.h"
#include "race/sound_manager.h"
#include "support/engine_fixture.h"

namespace {

// A mono clip of constant level; 0.5 s at this rate is 4000 samples. The length is what the tests
// depend on, since it decides when a track ends.
std::shared_ptr<engine::AudioClip> Tone(const char* name, float seconds) {
    const int rate = 8000;
    return engine::AudioClip::Create(name, std::vector<float>(static_cast<size_t>(seconds * rate), 0.25f), 1, rate);
}

struct SoundWorld {
    engine::testing::TestWorld world;
    SoundManager* Make(std::vector<std::shared_ptr<engine::AudioClip>> music, bool randomize = false) {
        // The guard is held until the music list and `randomize` are set, so the manager does not
        // start up with an empty list.
        engine::Engine::BuildGuard guard(world.engine());
        engine::GameObject* o = world.engine().CreateObject("SoundManager");
        auto* sm = o->AddComponent<SoundManager>();
        sm->backgroundMusic = std::move(music);
        sm->randomize = randomize;
        return sm;
    }
    engine::Audio& audio() { return engine::EnsureAudio(world.engine()); }
};

// With no stored value the volume is 1, and stored values are held between 0 and 1: 7 becomes 1
// and -2 becomes 0.
TEST(SoundManager, CreationAppliesTheStoredVolume) {
    struct Row {
        std::optional<float> stored;
        float listener;
    };
    const Row rows[] = {{std::nullopt, 1.0f}, {0.3f, 0.3f}, {0.0f, 0.0f}, {7.0f, 1.0f}, {-2.0f, 0.0f}};
    for (const Row& r : rows) {
        SoundWorld w;
        if (r.stored) w.world.engine().settings().SetFloat("Sound", *r.stored);
        // The listener volume is static and survives from row to row. No row expects 0.5, so a
        // passing value must have been set by the creation.
        engine::AudioListener::SetVolume(0.5f);
        SoundManager* sm = w.Make({});
        EXPECT_EQ(SoundManager::instance, sm);
        EXPECT_FLOAT_EQ(engine::AudioListener::volume(), r.listener) << (r.stored ? *r.stored : -99);
    }
}

// Two of the three sounds share the name "countdown", so one call adds two voices. Voices are
// counted against `before`, and the unknown name must add none.
TEST(SoundManager, PlaySoundPlaysEveryClipOfThatNameAndIgnoresUnknownNames) {
    SoundWorld w;
    SoundManager* sm = w.Make({});
    sm->gameSounds = {{"countdown", Tone("beep", 0.5f)}, {"start", Tone("go", 0.5f)}, {"countdown", Tone("beep2", 0.5f)}};
    w.world.Step();
    const int before = w.audio().voicesPlaying();
    sm->PlaySound("nothing", true);
    EXPECT_EQ(w.audio().voicesPlaying(), before);
    sm->PlaySound("countdown", true);
    EXPECT_EQ(w.audio().voicesPlaying(), before + 2);
    EXPECT_EQ(sm->GetComponent<engine::AudioSource>()->spatialBlend, 0.0f);
}

// The music player is made on demand, so `bgmAudio` stays null without music and has to be checked
// before use.
TEST(SoundManager, WithoutMusicNoPlayerIsMade) {
    SoundWorld w;
    SoundManager* sm = w.Make({});
    w.world.Step(3);
    EXPECT_EQ(sm->bgmAudio, nullptr);
    EXPECT_EQ(w.world.engine().Find("Background Music"), nullptr);
}

// The index of each track started, in order, over `frames` frames.
std::vector<int> TracksStarted(SoundWorld& w, SoundManager* sm, int frames) {
    // A start shows as a new clip, or as a play time that falls back, which also catches the same
    // clip starting again. The first track counts because `lastClip` begins as null.
    std::vector<int> started;
    float lastTime = -1;
    const engine::AudioClip* lastClip = nullptr;
    for (int i = 0; i < frames; ++i) {
        w.world.Step();
        if (!sm->bgmAudio) continue;
        float t = sm->bgmAudio->time();
        if (sm->bgmAudio->clip.get() != lastClip || t < lastTime) started.push_back(sm->lastIndex);
        lastClip = sm->bgmAudio->clip.get();
        lastTime = t;
    }
    return started;
}

// Looping must be off with several tracks, because a looping source would not reach its end and
// the next track would not get its turn.
TEST(SoundManager, ListOrderPlaysEachTrackInTurnAndWraps) {
    SoundWorld w;
    SoundManager* sm = w.Make({Tone("a", 0.3f), Tone("b", 0.3f), Tone("c", 0.3f)});
    std::vector<int> started = TracksStarted(w, sm, 60);  // 2 s: about six tracks
    ASSERT_GE(started.size(), 5u);
    for (size_t i = 0; i < started.size(); ++i) EXPECT_EQ(started[i], static_cast<int>(i % 3)) << i;
    EXPECT_FALSE(sm->bgmAudio->loop);
    EXPECT_EQ(sm->bgmAudio->gameObject()->name, "Background Music");
}

// Only neighbours are compared: a track may return later, but not straight after itself. In 4 s
// there is room for at most 20 tracks of 0.2 s, so asking for 10 leaves slack for the gaps between
// them.
TEST(SoundManager, RandomOrderNeverRepeatsATrack) {
    SoundWorld w;
    SoundManager* sm = w.Make({Tone("a", 0.2f), Tone("b", 0.2f), Tone("c", 0.2f)}, true);
    std::vector<int> started = TracksStarted(w, sm, 120);
    ASSERT_GE(started.size(), 10u);
    for (size_t i = 1; i < started.size(); ++i) EXPECT_NE(started[i], started[i - 1]) << i;
}

TEST(SoundManager, OneTrackLoopsAndTheMusicVolumeFollowsTheSetting) {
    SoundWorld w;
    SoundManager* sm = w.Make({Tone("only", 0.2f)});
    // 30 frames are 1 s, five times the length of the clip, so it can still be playing only
    // because it loops.
    w.world.Step(30);
    ASSERT_NE(sm->bgmAudio, nullptr);
    EXPECT_TRUE(sm->bgmAudio->loop);
    EXPECT_TRUE(sm->bgmAudio->isPlaying());
    EXPECT_EQ(sm->lastIndex, 0);
    EXPECT_FLOAT_EQ(sm->bgmAudio->volume, 0.5f);
    // The volume is applied while running, so a change to the setting reaches the source on the
    // next step.
    sm->musicVolume = 0.2f;
    w.world.Step();
    EXPECT_FLOAT_EQ(sm->bgmAudio->volume, 0.2f);
}

// PlayClip makes its own object at the given place, fully spatial, unlike PlaySound, which plays
// flat on the manager's source. The object is there as soon as the call returns.
TEST(SoundManager, PlayClipLeavesAOneShotObjectThatGoesAwayAfterTheClip) {
    SoundWorld w;
    SoundManager* sm = w.Make({});
    w.world.Step();
    sm->PlayClip(Tone("crash", 0.3f), {5, 0, 5}, 0.8f, 4);
    engine::GameObject* shot = w.world.engine().Find("One shot audio");
    ASSERT_NE(shot, nullptr);
    auto* src = shot->GetComponent<engine::AudioSource>();
    EXPECT_EQ(src->spatialBlend, 1.0f);
    EXPECT_FLOAT_EQ(src->minDistance, 4);
    EXPECT_TRUE(src->isPlaying());
    // Longer than the 0.3 s clip, so the object is gone by now and `shot` and `src` must not be
    // used any more.
    w.world.Step(15);  // 0.5 s
    EXPECT_EQ(w.world.engine().Find("One shot audio"), nullptr);
}

}  // namespace
