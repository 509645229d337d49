#pragma once
// Sound: clips, sources on objects, the listener with the global volume, and the Audio
// subsystem (OpenAL Soft). Headless, or when no sound device opens, the output is an
// in-memory loopback device that mixes like the real one but plays nothing; a device that
// fails to open gives one warning.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/engine.h"

namespace engine {

class AudioClip {
public:
    std::string name;
    int channels = 1;
    int frequency = 44100;  // Hz
    std::vector<int16_t> samples;  // interleaved

    float length() const;  // s
    int sampleFrames() const { return channels > 0 ? static_cast<int>(samples.size()) / channels : 0; }

    // A 16-bit or 8-bit PCM (or 32-bit float) WAV file; null with a message naming the file.
    static std::shared_ptr<AudioClip> LoadWAV(const std::string& path, std::string* error = nullptr);
    static std::shared_ptr<AudioClip> FromWAVBytes(const std::string& name, const std::vector<uint8_t>& bytes,
                                                   std::string* error = nullptr);
    // From float samples −1..1 (clipped).
    static std::shared_ptr<AudioClip> Create(std::string name, const std::vector<float>& samples, int channels,
                                             int frequency);
};

class AudioSource : public Behaviour<AudioSource> {
public:
    std::shared_ptr<AudioClip> clip;
    bool loop = false;
    bool playOnAwake = false;
    bool mute = false;
    float volume = 1;        // 0..1
    float pitch = 1;         // playback speed factor
    float spatialBlend = 0;  // 0: 2D (no position), 1: fully positional
    float minDistance = 1;   // m; no attenuation within it
    float maxDistance = 500; // m; no further attenuation beyond it

    void Play();
    void Stop();
    void Pause();
    void UnPause();
    bool isPlaying() const;
    float time() const;  // s into the clip
    // Plays a clip once over whatever else this source plays (overlapping).
    void PlayOneShot(const std::shared_ptr<AudioClip>& c, float volumeScale = 1);
    // Plays a clip once at a point on a temporary source.
    static void PlayClipAtPoint(const std::shared_ptr<AudioClip>& c, Vector3 position, float volume = 1);

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    // A copy does not share the playing voice.
    AudioSource(const AudioSource& o);
    AudioSource() = default;

private:
    friend class Audio;
    int voice_ = -1;  // index into the Audio subsystem's voices
};

// The ears: the first enabled listener's object places them.
class AudioListener : public Behaviour<AudioListener> {
public:
    AudioListener();
    AudioListener(const AudioListener& o);
    ~AudioListener() override;
    // The global volume 0..1 of the running engine (pause sets it to 0).
    static void SetVolume(float v);
    static float volume();
    // The ears of engine `e`: its first object, in the engine's order, that is active and
    // has an enabled listener (what FindObjectOfType<AudioListener> answers, without
    // looking through every object each frame).
    static AudioListener* Current(const Engine& e);
};

class Audio : public Subsystem {
public:
    enum class Output { Device, Loopback, None };
    explicit Audio(Engine& e, bool wantDevice);
    ~Audio() override;

    void BeginFrame() override;  // follows listeners and sources, advances the loopback mix
    void OnSceneUnload() override;
    void OnObjectDestroyed(GameObject& o) override;

    Output output() const { return output_; }
    float globalVolume() const { return globalVolume_; }
    void SetGlobalVolume(float v);
    // Loopback only: mixes `frames` stereo frames (44100 Hz) now and returns them; empty
    // with another output.
    std::vector<int16_t> RenderLoopback(int frames);
    int voicesPlaying() const;

    struct Impl;

private:
    friend class AudioSource;
    void Advance(float dt);
    Engine& engine_;
    std::unique_ptr<Impl> impl_;
    Output output_ = Output::None;
    float globalVolume_ = 1;
};

// The engine's Audio subsystem, created on first use: with a device when the engine has a
// window, else the loopback output.
Audio& EnsureAudio(Engine& e);

}  // namespace engine
