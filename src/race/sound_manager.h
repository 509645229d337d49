#pragma once
// SoundManager: the race's named one-shot sounds (countdown, start, checkpoint), the
// garage's button sound, the scene's background music, and the stored "Sound" volume
// applied to the listener. One per scene that needs sounds, reached through `instance`.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/core/engine.h"

class SoundManager : public engine::Behaviour<SoundManager> {
public:
    struct GameSounds {
        std::string soundName;
        std::shared_ptr<engine::AudioClip> sound;
    };

    static SoundManager* instance;

    std::vector<GameSounds> gameSounds;  // a name may occur more than once: all play
    std::vector<std::shared_ptr<engine::AudioClip>> backgroundMusic;  // the music tracks
    float musicVolume = 0.5f;  // 0..1, applied every frame
    bool randomize = false;    // random track order instead of list order
    engine::AudioSource* bgmAudio = nullptr;  // the music player, made at start when there is music
    int32_t trackIndex = 0;  // track in effect in list order
    int32_t lastIndex = 0;   // track started last

    // Settings-store key of the global volume (float 0..1; absent means 1).
    static constexpr const char* kVolumeKey = "Sound";

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    // Plays every clip named `name` once on the manager's own source; unknown names play nothing.
    void PlaySound(const std::string& name, bool sound2D);
    void PlaySoundAtLocation(const std::string& name, engine::Vector3 location);
    // A positional one-shot on its own object, removed after the clip's length.
    void PlayClip(const std::shared_ptr<engine::AudioClip>& clip, engine::Vector3 position, float volume,
                  float minDistance);
    void PlayMusicTrack(int32_t index);
    void NewRandomTrack();
    // Global listener volume = the stored "Sound" value (clamped to 0..1), or 1 when absent.
    void SetVolume();
    // The stored volume as SetVolume applies it; usable without a manager in the scene.
    static float StoredVolume();

    void RemapReferences(const engine::CloneMap& m) override { bgmAudio = m(bgmAudio); }

private:
    engine::AudioSource* OwnSource();
    int musicCount() const { return static_cast<int>(backgroundMusic.size()); }
};

namespace race {
// Creates the scene's "SoundManager" object with the game's named sounds ("countdown",
// "start", "checkpoint", "Button") and the race music, from the registered sound assets.
// A sound that is not registered is left out (and so plays nothing).
SoundManager* BuildSoundManager(engine::Engine& e);
}  // namespace race
