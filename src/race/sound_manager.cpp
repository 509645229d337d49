/*
 * Plays the race's sounds through two separate sources: one-shots on the manager's own object, and
 * music on an object that Start creates. Awake publishes the instance and applies the stored
 * volume; Update then watches the music source and starts the next track when one ends.
 * BuildSoundManager fills both lists when the scene is built, before Start looks for music.
 */
#include "race/sound_manager.h"

#include <algorithm>
#include <cmath>

#include "content/content.h"
#include "platform/core/random.h"

SoundManager* SoundManager::instance = nullptr;

void SoundManager::Awake() {
    instance = this;
    SetVolume();
}

void SoundManager::OnDestroy() {
    // Cleared only if it still points here: when a newer manager has already taken over,
    // destroying the old one must not remove it.
    if (instance == this) instance = nullptr;
}

float SoundManager::StoredVolume() {
    auto& store = engine::Engine::get().settings();
    if (!store.HasKey(kVolumeKey)) return 1.0f;
    float v = store.GetFloat(kVolumeKey, 1.0f);
    // A hand-edited settings file must not make the game deafening or silent by accident.
    if (!std::isfinite(v)) return 1.0f;
    // A stored 1.7 becomes 1 and -0.2 becomes 0. NaN has to be turned away beforehand, because
    // clamp would pass it through.
    return std::clamp(v, 0.0f, 1.0f);
}

void SoundManager::SetVolume() { engine::AudioListener::SetVolume(StoredVolume()); }

void SoundManager::Start() {
    if (backgroundMusic.empty()) return;
    engine::GameObject* music = engine().CreateObject("Background Music");
    bgmAudio = music->AddComponent<engine::AudioSource>();
    // A single track loops by itself. With several, each must be allowed to end, since Update
    // moves on only when the source has stopped.
    bgmAudio->loop = musicCount() == 1;
    bgmAudio->spatialBlend = 0;
    bgmAudio->volume = musicVolume;
    PlayMusicTrack(randomize ? engine::Random::Range(0, musicCount()) : 0);
}

void SoundManager::PlayMusicTrack(int32_t index) {
    // Also covers an empty list, where index 0 is already out of range.
    if (!bgmAudio || index < 0 || index >= musicCount()) return;
    bgmAudio->Stop();
    bgmAudio->clip = backgroundMusic[static_cast<size_t>(index)];
    bgmAudio->Play();
    lastIndex = index;
}

void SoundManager::NewRandomTrack() {
    if (musicCount() < 2) {
        PlayMusicTrack(0);
        return;
    }
    // Draws until the track differs from the last one. This needs at least two tracks, or the loop
    // would never end; hence the early return above.
    int index = lastIndex;
    while (index == lastIndex) index = engine::Random::Range(0, musicCount());
    PlayMusicTrack(index);
}

void SoundManager::Update() {
    if (!bgmAudio) return;
    if (!bgmAudio->isPlaying()) {
        if (randomize) {
            NewRandomTrack();
        } else {
            // In list order three tracks run 0, 1, 2 and then 0 again. The count starts at 0,
            // which is the track Start has already played.
            trackIndex += 1;
            if (trackIndex < musicCount()) {
                PlayMusicTrack(trackIndex);
            } else {
                trackIndex = 0;
                PlayMusicTrack(0);
            }
        }
    }
    bgmAudio->volume = musicVolume;
}

engine::AudioSource* SoundManager::OwnSource() {
    // The music source sits on another object, so this lookup does not return it and changes for
    // one-shots leave the music alone.
    auto* src = GetComponent<engine::AudioSource>();
    if (!src) src = gameObject()->AddComponent<engine::AudioSource>();
    return src;
}

void SoundManager::PlaySound(const std::string& name, bool sound2D) {
    engine::AudioSource* src = OwnSource();
    src->spatialBlend = sound2D ? 0.0f : 1.0f;
    for (const auto& s : gameSounds)
        if (s.soundName == name && s.sound) src->PlayOneShot(s.sound);
}

void SoundManager::PlaySoundAtLocation(const std::string& name, engine::Vector3 location) {
    OwnSource()->spatialBlend = 1.0f;
    for (const auto& s : gameSounds)
        if (s.soundName == name && s.sound) engine::AudioSource::PlayClipAtPoint(s.sound, location);
}

void SoundManager::PlayClip(const std::shared_ptr<engine::AudioClip>& clip, engine::Vector3 position, float volume,
                            float minDistance) {
    // Checked before the object is created, so a missing clip leaves nothing behind in the scene.
    if (!clip) return;
    engine::GameObject* o = engine().CreateObject("One shot audio");
    o->transform.SetPosition(position);
    auto* src = o->AddComponent<engine::AudioSource>();
    src->spatialBlend = 1.0f;
    src->clip = clip;
    src->volume = volume;
    src->minDistance = minDistance;
    src->Play();
    engine().Destroy(o, clip->length());
}

namespace race {
SoundManager* BuildSoundManager(engine::Engine& e) {
    engine::GameObject* o = e.CreateObject("SoundManager");
    o->AddComponent<engine::AudioSource>();
    auto* sm = o->AddComponent<SoundManager>();
    for (const std::string* name :
         {&content::kSoundCountdown, &content::kSoundStart, &content::kSoundCheckpoint, &content::kSoundButton}) {
        // The asset's name is also the name to play it by, so callers can pass the same content
        // constant to PlaySound.
        if (auto clip = e.LoadAsset<engine::AudioClip>(*name)) sm->gameSounds.push_back({*name, clip});
    }
    if (auto music = e.LoadAsset<engine::AudioClip>(content::kMusicRace)) sm->backgroundMusic.push_back(music);
    return sm;
}
}  // namespace race
