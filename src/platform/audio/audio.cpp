/*
 * Decodes sounds into 16-bit clips and plays them through OpenAL, on a real device, into a
 * loopback mix or with no output at all. Sources and one-shots share a pool of voices in
 * Audio::Impl: a source keeps an index into it, and a voice may point back to its source. Playing
 * fills a voice, copies the settings with Apply and then calls Start; in each frame BeginFrame
 * places the listener and Advance moves the voices' clocks and retires what has ended. Those
 * clocks, not OpenAL, decide whether a sound is playing, so game logic works without a sound card.
 */
#include "platform/audio/audio.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>

namespace engine {

// ---- AudioClip

float AudioClip::length() const {
    // A clip without a sample rate has length 0, which Advance treats as already over.
    return frequency > 0 ? static_cast<float>(sampleFrames()) / static_cast<float>(frequency) : 0.0f;
}

// Out-of-range arguments are adjusted, not refused: channels to 1 or 2, the rate to at least 1,
// samples to -1..1.
std::shared_ptr<AudioClip> AudioClip::Create(std::string name, const std::vector<float>& samples, int channels,
                                             int frequency) {
    auto c = std::make_shared<AudioClip>();
    c->name = std::move(name);
    c->channels = std::clamp(channels, 1, 2);
    c->frequency = std::max(1, frequency);
    c->samples.resize(samples.size());
    // Full scale maps to 32767 on both sides: -1.0 becomes -32767 and 0.5 becomes 16384.
    for (size_t i = 0; i < samples.size(); ++i)
        c->samples[i] = static_cast<int16_t>(std::lround(std::clamp(samples[i], -1.0f, 1.0f) * 32767.0f));
    return c;
}

namespace {

// The top byte is widened to unsigned before the shift, because a value of 0x80 or more moved up
// 24 bits does not fit a signed int.
uint32_t U32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

}  // namespace

// Gathers the format and the data position in one pass over the chunks and decodes afterwards, so
// the two may come in either order and unknown chunks are passed over. Returns null on failure,
// with the reason in error if one was given.
std::shared_ptr<AudioClip> AudioClip::FromWAVBytes(const std::string& name, const std::vector<uint8_t>& b,
                                                   std::string* error) {
    auto fail = [&](const std::string& why) -> std::shared_ptr<AudioClip> {
        // The message starts with the clip name and ": "; LoadWAV relies on that separator to swap
        // the name for the path.
        if (error) *error = name + ": " + why;
        return nullptr;
    };
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0)
        return fail("not a WAV file");
    int format = 0, channels = 0, rate = 0, bits = 0;
    const uint8_t* data = nullptr;
    size_t dataLen = 0;
    for (size_t off = 12; off + 8 <= b.size();) {
        uint32_t len = U32(&b[off + 4]);
        size_t body = off + 8;
        // The declared length may run past the end of the file, so reads are limited to what is
        // really there.
        size_t avail = std::min<size_t>(len, b.size() - body);
        if (std::memcmp(&b[off], "fmt ", 4) == 0) {
            if (avail < 16) return fail("damaged format chunk");
            format = U16(&b[body]);
            channels = U16(&b[body + 2]);
            rate = static_cast<int>(U32(&b[body + 4]));
            bits = U16(&b[body + 14]);
            // The extensible format keeps its real code in the first two bytes of the sub-format
            // at offset 24, so the chunk needs at least 26 bytes.
            if (format == 0xFFFE && avail >= 26) format = U16(&b[body + 24]);  // extensible: sub-format
        } else if (std::memcmp(&b[off], "data", 4) == 0) {
            data = &b[body];
            dataLen = avail;  // a truncated file keeps what it has
        }
        // Chunks are padded to an even length: one of 5 bytes moves on by 8 + 5 + 1 = 14. The
        // declared length is used here, so a truncated chunk ends the loop.
        off = body + len + (len & 1);
    }
    if (!format) return fail("no format chunk");
    if (!data) return fail("no data chunk");
    if (channels < 1 || channels > 2) return fail("only mono and stereo are supported");
    if (rate <= 0 || rate > 384000) return fail("bad sample rate");
    bool pcm = format == 1, flt = format == 3;
    if (!(pcm && (bits == 8 || bits == 16 || bits == 24 || bits == 32)) && !(flt && bits == 32))
        return fail("unsupported sample format (PCM 8/16/24/32-bit or 32-bit float)");
    auto c = std::make_shared<AudioClip>();
    c->name = name;
    c->channels = channels;
    c->frequency = rate;
    size_t bps = static_cast<size_t>(bits / 8);
    size_t n = dataLen / bps;
    // Drops an incomplete last frame: 7 bytes of 16-bit stereo hold 3 whole samples, of which 2
    // are kept.
    n -= n % static_cast<size_t>(channels);
    c->samples.resize(n);
    for (size_t i = 0; i < n; ++i) {
        const uint8_t* p = data + i * bps;
        int16_t v = 0;
        // WAV stores 8-bit samples unsigned with silence at 128, so 128 becomes 0, 0 becomes
        // -32768 and 255 becomes 32512. The wider PCM forms are little-endian and keep just their
        // upper two bytes.
        if (bits == 8)
            v = static_cast<int16_t>((static_cast<int>(p[0]) - 128) << 8);
        else if (bits == 16)
            v = static_cast<int16_t>(U16(p));
        else if (bits == 24)
            v = static_cast<int16_t>(U16(p + 1));
        else if (pcm)
            v = static_cast<int16_t>(U16(p + 2));
        else {
            float f;
            uint32_t u = U32(p);
            std::memcpy(&f, &u, 4);
            // NaN would pass through the clamp and has no integer value, so it becomes silence.
            if (std::isnan(f)) f = 0;
            v = static_cast<int16_t>(std::lround(std::clamp(f, -1.0f, 1.0f) * 32767.0f));
        }
        c->samples[i] = v;
    }
    return c;
}

std::shared_ptr<AudioClip> AudioClip::LoadWAV(const std::string& path, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error) *error = "Cannot read sound file " + path;
        return nullptr;
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The clip is named after the file without folder or extension: "sounds/horn.wav" gives
    // "horn".
    auto name = path.substr(path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/') + 1);
    auto dot = name.rfind('.');
    if (dot != std::string::npos) name = name.substr(0, dot);
    auto c = FromWAVBytes(name, bytes, error);
    // Replaces the clip name in front with the full path: "horn: no data chunk" becomes
    // "sounds/horn.wav: no data chunk".
    if (!c && error) *error = path + ": " + error->substr(error->find(": ") + 2);
    return c;
}

// ---- The subsystem

namespace {

// Sets the loopback context's rate and also turns frame time into sample frames in BeginFrame, so
// both must use this one value.
constexpr int kLoopbackRate = 44100;

// One playing sound: a source's own voice, or a one-shot.
struct Voice {
    // Stays 0 without an OpenAL context. Once made, it is kept when the voice is freed and serves
    // the next sound in that slot.
    ALuint src = 0;
    AudioSource* owner = nullptr;  // null: a one-shot left alone, or PlayClipAtPoint
    std::shared_ptr<AudioClip> clip;
    float time = 0;  // s into the clip
    // A paused voice still has playing set; audible means playing and not paused.
    bool playing = false, paused = false, loop = false, oneShot = false, positional = false;
    // Multiplies the owner's volume, or is the whole gain when there is no owner.
    float volumeScale = 1;
    Vector3 pos;
    // Marks the slot as taken. Slots are reused but not removed, which keeps the indices held by
    // sources valid.
    bool inUse = false;
    // What the OpenAL source was last told, so that a frame sends only what changed
    // (NaN and -1: not sent yet).
    struct Sent {
        float gain = NAN, pitch = NAN, referenceDistance = NAN, maxDistance = NAN;
        float position[3] = {NAN, NAN, NAN};
        int looping = -1, relative = -1;
    } sent;
};

// OpenAL is right-handed; our world is left-handed: mirror Z on the way in.
void ToAL(Vector3 v, float out[3]) {
    out[0] = v.x;
    out[1] = v.y;
    out[2] = -v.z;
}

void QuietAlsa() {
    // The ALSA library reports a missing sound card on stderr; route that nowhere. It is
    // loaded by OpenAL Soft itself when present, so we look it up the same way.
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    static bool done = false;
    if (done) return;
    done = true;
    // The handle is deliberately kept open: closing it could unload the library and lose the
    // handler just set.
    if (void* h = dlopen("libasound.so.2", RTLD_LAZY)) {
        auto set = reinterpret_cast<int (*)(Handler)>(dlsym(h, "snd_lib_error_set_handler"));
        struct Quiet {
            static void Handle(const char*, int, const char*, int, const char*, ...) {}
        };
        if (set) set(&Quiet::Handle);
    }
}

}  // namespace

struct Audio::Impl {
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    LPALCRENDERSAMPLESSOFT renderSamples = nullptr;
    std::vector<Voice> voices;
    struct Buf {
        std::weak_ptr<AudioClip> clip;
        ALuint id;
    };
    // Keyed by the clip's address. The weak pointer tells whether the entry still belongs to that
    // clip, and lets the clip be released while its buffer is cached.
    std::map<const AudioClip*, Buf> buffers;
    std::vector<int16_t> scratch;
    // The fraction of a sample frame still owed to the loopback mix, carried from one frame to the
    // next.
    float loopbackDebt = 0;
    // Set once the loopback mix is asked for; until then nobody hears it, so frames skip
    // the mixing (most of a headless race's time otherwise).
    bool loopbackHeard = false;

    bool al() const { return context != nullptr; }

    ALuint BufferFor(const std::shared_ptr<AudioClip>& c) {
        if (!al() || !c || c->samples.empty()) return 0;
        auto it = buffers.find(c.get());
        if (it != buffers.end()) {
            // A new clip can be allocated at the address of a dead one. The entry counts only if
            // its own clip is alive and is the one asked for; otherwise its buffer is deleted and
            // a new one filled.
            if (!it->second.clip.expired() && it->second.clip.lock() == c) return it->second.id;
            alDeleteBuffers(1, &it->second.id);
            buffers.erase(it);
        }
        ALuint b = 0;
        alGenBuffers(1, &b);
        alBufferData(b, c->channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, c->samples.data(),
                     static_cast<ALsizei>(c->samples.size() * sizeof(int16_t)), c->frequency);
        buffers[c.get()] = {c, b};
        return b;
    }

    int NewVoice() {
        for (size_t i = 0; i < voices.size(); ++i)
            if (!voices[i].inUse) {
                voices[i].inUse = true;
                return static_cast<int>(i);
            }
        // Growing the vector can move every voice, so callers take their reference after this call
        // and keep only the index for longer.
        Voice v;
        v.inUse = true;
        if (al()) alGenSources(1, &v.src);
        voices.push_back(v);
        return static_cast<int>(voices.size() - 1);
    }

    // Rewinds the voice and detaches the buffer, but leaves owner, clip and slot in place so the
    // same source can play again.
    void StopVoice(Voice& v) {
        v.playing = false;
        v.paused = false;
        v.time = 0;
        if (al() && v.src) {
            alSourceStop(v.src);
            alSourcei(v.src, AL_BUFFER, 0);
        }
    }

    // Returns the slot to the pool. The sent values are left alone, because the OpenAL source is
    // kept too and still has those settings.
    void FreeVoice(int i) {
        if (i < 0 || static_cast<size_t>(i) >= voices.size()) return;
        Voice& v = voices[static_cast<size_t>(i)];
        StopVoice(v);
        v.owner = nullptr;
        v.clip.reset();
        v.inUse = false;
        v.oneShot = false;
    }

    // Copies the source's settings (and place) to the voice.
    void Apply(Voice& v, float globalVolume) {
        if (v.owner) {
            const AudioSource& s = *v.owner;
            // A one-shot ignores its source's loop flag, or it would not end.
            if (!v.oneShot) v.loop = s.loop;
            // The blend works as a switch at 0.5, not as a mix. Stereo clips stay unpositioned,
            // since OpenAL places only mono buffers in space.
            v.positional = s.spatialBlend >= 0.5f && v.clip && v.clip->channels == 1;
            if (s.transform()) v.pos = s.transform()->position();
        }
        if (!al() || !v.src) return;
        const AudioSource* s = v.owner;
        Voice::Sent& sent = v.sent;
        auto setf = [&](ALenum param, float& last, float value) {
            if (last == value) return;
            alSourcef(v.src, param, value);
            last = value;
        };
        auto seti = [&](ALenum param, int& last, int value) {
            if (last == value) return;
            alSourcei(v.src, param, value);
            last = value;
        };
        // The global volume is left out here because it is applied once, as the listener's gain. A
        // volume of 0.5 with a scale of 0.8 gives 0.4.
        float gain = s ? (s->mute ? 0.0f : Mathf::Clamp01(s->volume)) * v.volumeScale : v.volumeScale;
        setf(AL_GAIN, sent.gain, gain);
        setf(AL_PITCH, sent.pitch, s ? std::clamp(s->pitch, 0.05f, 4.0f) : 1.0f);
        seti(AL_LOOPING, sent.looping, v.loop ? AL_TRUE : AL_FALSE);
        float p[3] = {0, 0, 0};
        if (v.positional) ToAL(v.pos, p);
        // An unpositioned voice sits at the origin relative to the listener, so it follows the
        // ears and is neither panned nor faded by distance.
        seti(AL_SOURCE_RELATIVE, sent.relative, v.positional ? AL_FALSE : AL_TRUE);
        if (p[0] != sent.position[0] || p[1] != sent.position[1] || p[2] != sent.position[2]) {
            alSourcefv(v.src, AL_POSITION, p);
            std::copy(p, p + 3, sent.position);
        }
        if (v.positional) {
            setf(AL_REFERENCE_DISTANCE, sent.referenceDistance, s ? std::max(0.01f, s->minDistance) : 1.0f);
            // The far limit is raised to the near one if set below it, so the range cannot turn
            // inside out.
            setf(AL_MAX_DISTANCE, sent.maxDistance, s ? std::max(s->minDistance, s->maxDistance) : 500.0f);
        }
        (void)globalVolume;
    }

    // Begins at the clip's start, even if the voice was playing or paused. Without OpenAL just the
    // flags and the clock change, which is enough for Advance to time the sound.
    void Start(Voice& v) {
        v.playing = true;
        v.paused = false;
        v.time = 0;
        if (!al() || !v.src) return;
        // OpenAL refuses a new buffer on a source that is playing or paused, so the stop must come
        // first.
        alSourceStop(v.src);
        alSourcei(v.src, AL_BUFFER, static_cast<ALint>(BufferFor(v.clip)));
        alSourcePlay(v.src);
    }
};

// Tries a real device if wanted, then the loopback device, and otherwise leaves the context null.
// Each failed attempt clears device and context again, since the next step tests them.
Audio::Audio(Engine& e, bool wantDevice) : engine_(e), impl_(std::make_unique<Impl>()) {
    Impl& I = *impl_;
    // The last argument 0 keeps a log level already set in the environment.
    setenv("ALSOFT_LOGLEVEL", "0", 0);
    if (wantDevice) {
        QuietAlsa();
        I.device = alcOpenDevice(nullptr);
        if (I.device) {
            I.context = alcCreateContext(I.device, nullptr);
            if (I.context && alcMakeContextCurrent(I.context)) {
                output_ = Output::Device;
            } else {
                if (I.context) alcDestroyContext(I.context);
                I.context = nullptr;
                alcCloseDevice(I.device);
                I.device = nullptr;
            }
        }
        if (!I.device) Log::Warning("No sound device could be opened; the game runs silent");
    }
    if (!I.device && alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) {
        auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
        I.renderSamples = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
        if (open && I.renderSamples) I.device = open(nullptr);
        if (I.device) {
            // Pairs of attribute and value, ended by 0. Stereo and 16-bit must match the buffer
            // that RenderLoopback hands over.
            ALCint attrs[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_SHORT_SOFT,
                              ALC_FREQUENCY, kLoopbackRate, 0};
            I.context = alcCreateContext(I.device, attrs);
            if (I.context && alcMakeContextCurrent(I.context)) {
                output_ = Output::Loopback;
            } else {
                if (I.context) alcDestroyContext(I.context);
                I.context = nullptr;
                alcCloseDevice(I.device);
                I.device = nullptr;
            }
        }
    }
    // Volume falls with the inverse of distance: at OpenAL's default roll-off, a source with
    // minDistance 2 is at half gain 4 units away. Nearer than the minimum it gets no louder, and
    // beyond the maximum no quieter.
    if (I.context) alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
}

// Sources go before the buffers they may still hold, and the context is released before it and its
// device are closed.
Audio::~Audio() {
    Impl& I = *impl_;
    for (auto& v : I.voices) {
        // A source may outlive the service; without this its index would point into a pool that is
        // gone.
        if (v.owner) v.owner->voice_ = -1;
        if (I.al() && v.src) {
            alSourceStop(v.src);
            alDeleteSources(1, &v.src);
        }
    }
    if (I.al()) {
        for (auto& [k, b] : I.buffers) alDeleteBuffers(1, &b.id);
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(I.context);
    }
    if (I.device) alcCloseDevice(I.device);
}

void Audio::SetGlobalVolume(float v) {
    // NaN counts as silence.
    globalVolume_ = Mathf::Clamp01(std::isnan(v) ? 0.0f : v);
    if (impl_->al()) alListenerf(AL_GAIN, globalVolume_);
}

int Audio::voicesPlaying() const {
    int n = 0;
    for (auto& v : impl_->voices)
        if (v.inUse && v.playing && !v.paused) ++n;
    return n;
}

// Moves each voice in use on by dt seconds of real time. Settings are applied before the pause
// test, so a change made during a pause still reaches OpenAL.
void Audio::Advance(float dt) {
    Impl& I = *impl_;
    for (size_t i = 0; i < I.voices.size(); ++i) {
        Voice& v = I.voices[i];
        if (!v.inUse) continue;
        I.Apply(v, globalVolume_);
        if (!v.playing || v.paused) continue;
        float len = v.clip ? v.clip->length() : 0.0f;
        // The same limits as in Apply, so the clock keeps pace with what OpenAL plays. At pitch 2
        // a clip of 3 s is over after 1.5 s.
        float pitch = v.owner ? std::clamp(v.owner->pitch, 0.05f, 4.0f) : 1.0f;
        v.time += dt * pitch;
        if (len <= 0) {
            v.playing = false;
        } else if (v.time >= len) {
            // The overshoot is kept: a 2 s loop whose clock reaches 2.1 goes on at about 0.1
            // rather than at 0.
            if (v.loop)
                v.time = std::fmod(v.time, len);
            else
                v.playing = false;
        }
        // A finished one-shot gives its slot back, while a source's own voice stays reserved for
        // the next Play.
        if (!v.playing) {
            if (v.oneShot)
                I.FreeVoice(static_cast<int>(i));
            else
                I.StopVoice(v);
        }
    }
}

void Audio::BeginFrame() {
    Impl& I = *impl_;
    if (I.al()) {
        // The ears follow the first enabled listener.
        if (auto* l = AudioListener::Current(engine_)) {
            Transform* t = l->transform();
            float p[3], o[6];
            ToAL(t->position(), p);
            ToAL(t->forward(), o);
            // The orientation is six numbers, forward and then up, both mirrored like the
            // position.
            ToAL(t->up(), o + 3);
            alListenerfv(AL_POSITION, p);
            alListenerfv(AL_ORIENTATION, o);
        }
        alListenerf(AL_GAIN, globalVolume_);
    }
    // Unscaled time keeps sounds running at their own speed when the game is slowed or stopped.
    float dt = engine_.unscaledDeltaTime();
    Advance(dt);
    // The loopback output, once listened to, mixes as much as the frame lasted, so its
    // sources move on with the game as a device's would.
    if (output_ == Output::Loopback && dt > 0 && I.loopbackHeard) {
        // Whole sample frames are mixed and the rest is carried over: 1/144 s owes 306.25, so 306
        // are mixed and 0.25 remains.
        I.loopbackDebt += dt * kLoopbackRate;
        int frames = static_cast<int>(I.loopbackDebt);
        I.loopbackDebt -= static_cast<float>(frames);
        if (frames > 0) RenderLoopback(frames);
    }
}

std::vector<int16_t> Audio::RenderLoopback(int frames) {
    Impl& I = *impl_;
    if (output_ != Output::Loopback || frames <= 0) return {};
    // The first call also starts the mixing in BeginFrame, which then consumes sound as the game
    // runs.
    I.loopbackHeard = true;
    // Two interleaved values per frame, left and right: 441 frames need 882.
    std::vector<int16_t> out(static_cast<size_t>(frames) * 2);
    I.renderSamples(I.device, out.data(), frames);
    return out;
}

// Covers the voices of every source on the object. The source's index is reset before the slot is
// freed, because FreeVoice clears the owner.
void Audio::OnObjectDestroyed(GameObject& o) {
    Impl& I = *impl_;
    for (size_t i = 0; i < I.voices.size(); ++i) {
        Voice& v = I.voices[i];
        if (!v.inUse || !v.owner || v.owner->gameObject() != &o) continue;
        if (v.oneShot) {
            // A one-shot finishes where its source was.
            v.owner = nullptr;
        } else {
            v.owner->voice_ = -1;
            I.FreeVoice(static_cast<int>(i));
        }
    }
}

// Nothing is stopped here: a source's voice ends with its object, and one-shots may ring on into
// the next scene.
void Audio::OnSceneUnload() {}

Audio& EnsureAudio(Engine& e) {
    if (auto* a = e.GetSubsystem<Audio>()) return *a;
    // A headless engine does not ask for a device and so goes straight to the loopback attempt.
    return *e.AddSubsystem(std::make_unique<Audio>(e, !e.headless()));
}

// ---- AudioSource

AudioSource::AudioSource(const AudioSource& o)
    : Behaviour(o), clip(o.clip), loop(o.loop), playOnAwake(o.playOnAwake), mute(o.mute), volume(o.volume),
      pitch(o.pitch), spatialBlend(o.spatialBlend), minDistance(o.minDistance), maxDistance(o.maxDistance) {}

void AudioSource::Awake() {}

void AudioSource::OnEnable() {
    // Leaves a sound that is already running alone instead of starting it over.
    if (playOnAwake && clip && !isPlaying()) Play();
}

// Stops just the source's own voice; its one-shots play on.
void AudioSource::OnDisable() { Stop(); }

void AudioSource::OnDestroy() {
    Engine* e = gameObject() ? gameObject()->engine() : nullptr;
    Audio* a = e ? e->GetSubsystem<Audio>() : nullptr;
    if (!a) return;
    // Searches the whole pool because one-shots also point back here and are not found through
    // voice_. Left in place, those pointers would dangle when the component goes but its object
    // stays.
    auto& voices = a->impl_->voices;
    for (size_t i = 0; i < voices.size(); ++i)
        if (voices[i].inUse && voices[i].owner == this) {
            if (voices[i].oneShot)
                voices[i].owner = nullptr;
            else
                a->impl_->FreeVoice(static_cast<int>(i));
        }
    voice_ = -1;
}

// Restarts from the beginning when already playing or paused. The first call reserves a voice,
// which later calls reuse, so a source has one main sound at a time.
void AudioSource::Play() {
    Engine* e = gameObject() ? gameObject()->engine() : nullptr;
    if (!e || !clip) return;
    Audio& a = EnsureAudio(*e);
    auto& I = *a.impl_;
    if (voice_ < 0) {
        voice_ = I.NewVoice();
        I.voices[static_cast<size_t>(voice_)].owner = this;
    }
    Voice& v = I.voices[static_cast<size_t>(voice_)];
    v.clip = clip;
    v.volumeScale = 1;
    I.Apply(v, a.globalVolume());
    I.Start(v);
}

void AudioSource::Stop() {
    Engine* e = gameObject() ? gameObject()->engine() : nullptr;
    Audio* a = e ? e->GetSubsystem<Audio>() : nullptr;
    if (!a || voice_ < 0) return;
    a->impl_->StopVoice(a->impl_->voices[static_cast<size_t>(voice_)]);
}

// Works only on a playing voice, so UnPause cannot revive one that was stopped.
void AudioSource::Pause() {
    Engine* e = gameObject() ? gameObject()->engine() : nullptr;
    Audio* a = e ? e->GetSubsystem<Audio>() : nullptr;
    if (!a || voice_ < 0) return;
    Voice& v = a->impl_->voices[static_cast<size_t>(voice_)];
    if (!v.playing) return;
    v.paused = true;
    if (a->impl_->al() && v.src) alSourcePause(v.src);
}

void AudioSource::UnPause() {
    Engine* e = gameObject() ? gameObject()->engine() : nullptr;
    Audio* a = e ? e->GetSubsystem<Audio>() : nullptr;
    if (!a || voice_ < 0) return;
    Voice& v = a->impl_->voices[static_cast<size_t>(voice_)];
    if (!v.paused) return;
    v.paused = false;
    if (a->impl_->al() && v.src) alSourcePlay(v.src);
}

bool AudioSource::isPlaying() const {
    Engine* e = gameObject() ? gameObject()->engine() : nullptr;
    Audio* a = e ? e->GetSubsystem<Audio>() : nullptr;
    if (!a || voice_ < 0) return false;
    const Voice& v = a->impl_->voices[static_cast<size_t>(voice_)];
    // A paused source reports false, although its position is kept.
    return v.playing && !v.paused;
}

float AudioSource::time() const {
    Engine* e = gameObject() ? gameObject()->engine() : nullptr;
    Audio* a = e ? e->GetSubsystem<Audio>() : nullptr;
    if (!a || voice_ < 0) return 0;
    // The position comes from the voice's clock: it stands still during a pause and is 0 again
    // after a stop or at the natural end.
    return a->impl_->voices[static_cast<size_t>(voice_)].time;
}

// Takes a new voice on each call, so repeated shots overlap and leave the main sound alone. While
// the source exists, the shot follows its place, volume and pitch.
void AudioSource::PlayOneShot(const std::shared_ptr<AudioClip>& c, float volumeScale) {
    Engine* e = gameObject() ? gameObject()->engine() : nullptr;
    if (!e || !c) return;
    Audio& a = EnsureAudio(*e);
    auto& I = *a.impl_;
    int i = I.NewVoice();
    Voice& v = I.voices[static_cast<size_t>(i)];
    v.owner = this;
    v.clip = c;
    v.oneShot = true;
    v.loop = false;
    // No upper limit here, so a scale above 1 can make the shot louder than the source's own
    // volume.
    v.volumeScale = std::max(0.0f, volumeScale);
    I.Apply(v, a.globalVolume());
    I.Start(v);
}

// Needs no source: with a null owner, Apply leaves the place and flags set here untouched. A
// stereo clip ignores the position.
void AudioSource::PlayClipAtPoint(const std::shared_ptr<AudioClip>& c, Vector3 position, float volume) {
    Engine* e = Engine::current();
    if (!e || !c) return;
    Audio& a = EnsureAudio(*e);
    auto& I = *a.impl_;
    int i = I.NewVoice();
    Voice& v = I.voices[static_cast<size_t>(i)];
    v.owner = nullptr;
    v.clip = c;
    v.oneShot = true;
    v.loop = false;
    v.positional = c->channels == 1;
    v.pos = position;
    v.volumeScale = Mathf::Clamp01(volume);
    I.Apply(v, a.globalVolume());
    I.Start(v);
}

// ---- AudioListener

namespace {
// Holds the listeners of every engine as plain pointers; constructors add and the destructor
// removes, so no entry outlives its listener.
std::vector<AudioListener*>& AllListeners() {
    static std::vector<AudioListener*> all;
    return all;
}
}  // namespace

AudioListener::AudioListener() { AllListeners().push_back(this); }
// A copy must register itself too, or a cloned listener would not be found.
AudioListener::AudioListener(const AudioListener& o) : Behaviour<AudioListener>(o) { AllListeners().push_back(this); }
AudioListener::~AudioListener() {
    auto& all = AllListeners();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

// Picks among the listeners of this engine that are enabled, active in the hierarchy and not about
// to be destroyed; null if there are none.
AudioListener* AudioListener::Current(const Engine& e) {
    AudioListener* best = nullptr;
    uint64_t bestId = 0;
    size_t bestSlot = 0;
    for (AudioListener* l : AllListeners()) {
        GameObject* o = l->gameObject();
        if (!o || o->engine() != &e || o->destroyPending() || !l->enabled() || l->destroyPending() ||
            !o->activeInHierarchy())
            continue;
        const uint64_t id = o->instanceId();
        // The lowest object id wins, whatever the order in the list: of objects 12 and 7, the one
        // with 7 is heard.
        if (best && id > bestId) continue;
        // Two on one object: the one added first.
        size_t slot = 0;
        while (slot < o->components().size() && o->components()[slot].get() != l) ++slot;
        if (best && id == bestId && slot > bestSlot) continue;
        best = l;
        bestId = id;
        bestSlot = slot;
    }
    return best;
}

// Sets the volume for the whole current engine, not for one listener, and creates the audio
// service if needed. Without an engine it does nothing.
void AudioListener::SetVolume(float v) {
    if (Engine* e = Engine::current()) EnsureAudio(*e).SetGlobalVolume(v);
}

float AudioListener::volume() {
    Engine* e = Engine::current();
    return e ? EnsureAudio(*e).globalVolume() : 1.0f;
}

}  // namespace engine
