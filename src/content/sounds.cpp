/*
 * Computes the game's sounds as mono float samples at one shared rate and wraps them as audio
 * clips. The generators start from a silent buffer and add or write tones and noise with falling
 * envelopes; SynthesizeSounds pairs each result with its resource path. Noise comes from
 * generators with set seeds, so a sound does not change from run to run. Skid loops are closed by
 * MakeLoop, while the sines of the engine note fit its length.
 */
#include "content/sounds.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "content/content.h"
#include "platform/audio/audio.h"

namespace content {

namespace {

constexpr int kRate = 22050;  // Hz, enough for beeps, rumble and a small synth
constexpr float kTau = 6.2831853f;

// The length is rounded down to whole samples: 0.05 seconds gives 1102.
std::vector<float> Silence(float seconds) { return std::vector<float>(static_cast<size_t>(seconds * kRate), 0.0f); }

// Mixes into what the buffer already holds, so overlapping notes add up and the caller has to keep
// the sum in range. A note that runs past the end is cut off there, and one that starts past it
// adds nothing. The start must not be negative.
void AddTone(std::vector<float>& s, float start, float length, float freq, float amp, float decay, int harmonics = 3) {
    size_t i0 = static_cast<size_t>(start * kRate);
    size_t n = std::min(s.size(), i0 + static_cast<size_t>(length * kRate));
    for (size_t i = i0; i < n; ++i) {
        float t = static_cast<float>(i - i0) / kRate;
        float v = 0;
        // Overtones fall with the square of their number: 1, 0.25 and 0.11 for three of them.
        for (int h = 1; h <= harmonics; ++h) v += std::sin(kTau * freq * h * t) / static_cast<float>(h * h);
        // The level rises over 4 ms before the decay shows, and the tail below fades the last 10
        // ms; a sudden start or stop would click.
        float env = std::exp(-t * decay) * std::min(1.0f, t / 0.004f);
        float tail = std::min(1.0f, (length - t) / 0.01f);
        s[i] += v * amp * env * tail;
    }
}

// Cross-fades the end of a buffer into its start, so that it loops without a click.
void MakeLoop(std::vector<float>& s, float fade) {
    // At most half the buffer, so that the faded head and the tail it is mixed with do not
    // overlap.
    size_t f = std::min(s.size() / 2, static_cast<size_t>(fade * kRate));
    size_t n = s.size();
    for (size_t i = 0; i < f; ++i) {
        float a = static_cast<float>(i) / static_cast<float>(f);
        // The first sample comes wholly from the tail, at the point just after the last sample
        // that is kept, so playback runs on across the wrap. By the end of the fade the original
        // start has taken over.
        s[i] = s[i] * a + s[n - f + i] * (1 - a);
    }
    s.resize(n - f);
}

std::vector<float> Beep() {
    auto s = Silence(0.22f);
    AddTone(s, 0, 0.22f, 880, 0.5f, 9, 3);
    return s;
}

std::vector<float> Horn() {
    auto s = Silence(0.9f);
    // Three voices at 0.22, each at most 1.25 times that with its overtone, stay below 0.83 in
    // sum.
    for (float f : {1318.5f, 1661.2f, 1975.5f}) AddTone(s, 0, 0.9f, f, 0.22f, 2.5f, 2);
    return s;
}

std::vector<float> Chime() {
    auto s = Silence(0.55f);
    AddTone(s, 0, 0.55f, 1046.5f, 0.35f, 7, 2);
    // Starts 0.09 seconds late and is shorter by as much, so both notes end with the buffer.
    AddTone(s, 0.09f, 0.46f, 1568.0f, 0.3f, 7, 2);
    return s;
}

std::vector<float> Click() {
    auto s = Silence(0.05f);
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> u(-1, 1);
    for (size_t i = 0; i < s.size(); ++i) {
        float t = static_cast<float>(i) / kRate;
        // At the end of the buffer the envelope is down to about 0.0025, so no separate fade-out
        // is needed.
        s[i] = (0.5f * std::sin(kTau * 2200 * t) + 0.3f * u(rng)) * std::exp(-t * 120);
    }
    return s;
}

// One second of a four-cylinder note at 100 Hz; every partial fits whole cycles into the
// buffer, so it loops seamlessly and the source's pitch moves it up and down.
std::vector<float> EngineNote() {
    auto s = Silence(1.0f);
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> u(-1, 1);
    float lp = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        float t = static_cast<float>(i) / kRate;
        float firing = 0;
        // The phase shift differs for each partial, which keeps their peaks from piling up at one
        // moment.
        for (int h = 1; h <= 8; ++h) firing += std::sin(kTau * 100 * h * t + h * 0.7f) / static_cast<float>(h);
        float rumble = std::sin(kTau * 50 * t) * 0.6f;
        // A simple low-pass filter: each sample moves 8 percent of the way to a new random value,
        // leaving a dull rumble.
        lp += (u(rng) - lp) * 0.08f;
        // Swings between 0.5 and 1, 25 times a second.
        float pulse = 0.75f + 0.25f * std::sin(kTau * 25 * t);
        s[i] = (0.3f * firing + 0.25f * rumble + 0.25f * lp) * pulse * 0.6f;
    }
    return s;
}

// Tyre noise on a ground: filtered noise, with grit for gravel and a low slosh for mud.
std::vector<float> SkidNoise(Surface surf) {
    auto s = Silence(1.2f);
    // A seed for each ground, so that no two share the same noise.
    std::mt19937 rng(100 + static_cast<int>(surf));
    std::uniform_real_distribution<float> u(-1, 1), u01(0, 1);
    // A higher cut follows the random values faster and sounds brighter: 0.6 for rock hisses where
    // 0.05 for mud is dull. Grit is the chance of a new crackle at each sample.
    float cut = 0.2f, grit = 0.0f, tone = 0, toneAmp = 0, amp = 0.5f;
    switch (surf) {
        case Surface::Dirt: cut = 0.12f, grit = 0.02f, amp = 0.6f; break;
        case Surface::Gravel: cut = 0.35f, grit = 0.12f, amp = 0.45f; break;
        case Surface::Grass: cut = 0.25f, grit = 0.0f, amp = 0.3f; break;
        case Surface::Sand: cut = 0.5f, grit = 0.01f, amp = 0.35f; break;
        case Surface::Snow: cut = 0.18f, grit = 0.06f, amp = 0.4f; break;
        case Surface::Mud: cut = 0.05f, grit = 0.0f, tone = 70, toneAmp = 0.3f, amp = 0.7f; break;
        case Surface::Rock: cut = 0.6f, grit = 0.0f, tone = 900, toneAmp = 0.15f, amp = 0.35f; break;
    }
    float lp = 0, crackle = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        float t = static_cast<float>(i) / kRate;
        lp += (u(rng) - lp) * cut;
        if (u01(rng) < grit) crackle = u(rng);
        // A crackle loses half its level in about seven samples, so it is heard as a tick.
        crackle *= 0.9f;
        float wob = 0.8f + 0.2f * std::sin(kTau * 3 * t);
        s[i] = (lp * 1.5f + crackle * 0.8f + toneAmp * std::sin(kTau * tone * t) * wob) * amp;
    }
    // The 1.2 second buffer shrinks to 1.0 second. The 3, 70 and 900 Hz sines run whole cycles in
    // that time, so head and tail are in phase while they are mixed; another length or tone could
    // break that.
    MakeLoop(s, 0.2f);
    return s;
}

// Twelve semitones double the frequency: 0 gives 440 Hz and -12 gives 220 Hz.
float Note(int semitonesFromA4) { return 440.0f * std::pow(2.0f, static_cast<float>(semitonesFromA4) / 12.0f); }

// A small four-chord loop: bass, chord stabs, a lead arpeggio and drums.
std::vector<float> Music(float bpm, const int (&chords)[4], int leadOctave, bool driving, uint32_t seed) {
    // At 96 beats a minute a beat lasts 0.625 seconds and the eight bars 20 seconds.
    const float beat = 60.0f / bpm;
    const int bars = 8;
    auto s = Silence(beat * 4 * bars);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u(-1, 1);
    static const int kMinor[3] = {0, 3, 7}, kMajor[3] = {0, 4, 7};
    for (int bar = 0; bar < bars; ++bar) {
        int root = chords[bar % 4];
        // The first and last chord of the four are minor and the middle two major, so the roots in
        // the chord arrays must be listed in that order.
        const int* tri = (bar % 4 == 0 || bar % 4 == 3) ? kMinor : kMajor;
        float t0 = static_cast<float>(bar) * 4 * beat;
        for (int b = 0; b < 8; ++b) {
            float t = t0 + static_cast<float>(b) * beat * 0.5f;
            // The bass plays two octaves below the root. Its octave jump falls on odd eighths, so
            // it is heard only in the driving style.
            if (driving || b % 2 == 0) AddTone(s, t, beat * 0.45f, Note(root - 24 + (b % 4 == 3 ? 12 : 0)), 0.22f, 6, 4);
        }
        for (int k = 0; k < 3; ++k) AddTone(s, t0, beat * 1.6f, Note(root - 12 + tri[k]), 0.07f, 2.2f, 2);
        AddTone(s, t0 + 2 * beat, beat * 1.2f, Note(root - 12 + tri[1]), 0.06f, 3, 2);
        for (int k = 0; k < 8; ++k) {
            // The starting chord note moves on with each bar, and notes 3 to 5 of the eight go up
            // an octave, so the pattern varies while the chords repeat.
            int idx = (k + bar) % 3;
            int oct = (k / 3) % 2;
            float t = t0 + static_cast<float>(k) * beat * 0.5f;
            AddTone(s, t, beat * 0.4f, Note(root + leadOctave * 12 + tri[idx] + 12 * oct), 0.08f, 9, 2);
        }
        for (int b = 0; b < 4; ++b) {
            float t = t0 + static_cast<float>(b) * beat;
            size_t i0 = static_cast<size_t>(t * kRate);
            bool kick = driving ? true : (b % 2 == 0);
            for (size_t i = 0; i < static_cast<size_t>(0.25f * kRate) && i0 + i < s.size(); ++i) {
                float tt = static_cast<float>(i) / kRate;
                // The kick starts near 145 Hz and drops quickly to 55 Hz.
                if (kick) s[i0 + i] += 0.45f * std::sin(kTau * (55 + 90 * std::exp(-tt * 30)) * tt) * std::exp(-tt * 14);
                if (b % 2 == 1) s[i0 + i] += 0.18f * u(rng) * std::exp(-tt * 22);  // snare
            }
            // The hat falls halfway between beats.
            size_t h0 = static_cast<size_t>((t + beat * 0.5f) * kRate);
            for (size_t i = 0; i < static_cast<size_t>(0.05f * kRate) && h0 + i < s.size(); ++i)
                s[h0 + i] += 0.06f * u(rng) * std::exp(-static_cast<float>(i) / kRate * 80);  // hat
        }
    }
    float peak = 0;
    for (float v : s) peak = std::max(peak, std::abs(v));
    // Loud mixes are scaled down as a whole, which keeps their balance: a peak of 1.8 halves every
    // sample. Quieter ones stay as they are.
    if (peak > 0.9f)
        for (float& v : s) v *= 0.9f / peak;
    return s;
}

std::shared_ptr<engine::AudioClip> Clip(const std::string& name, const std::vector<float>& s) {
    return engine::AudioClip::Create(name, s, 1, kRate);
}

}  // namespace

std::vector<std::pair<std::string, std::shared_ptr<engine::AudioClip>>> SynthesizeSounds() {
    std::vector<std::pair<std::string, std::shared_ptr<engine::AudioClip>>> out;
    out.emplace_back(kSoundCountdown, Clip(kSoundCountdown, Beep()));
    out.emplace_back(kSoundStart, Clip(kSoundStart, Horn()));
    out.emplace_back(kSoundCheckpoint, Clip(kSoundCheckpoint, Chime()));
    out.emplace_back(kSoundButton, Clip(kSoundButton, Click()));
    out.emplace_back(kSoundEngine, Clip(kSoundEngine, EngineNote()));
    for (Surface s : {Surface::Dirt, Surface::Gravel, Surface::Grass, Surface::Sand, Surface::Snow, Surface::Mud,
                      Surface::Rock}) {
        // SurfaceTable looks clips up by this same function, so both sides agree on the path.
        auto path = SkidSoundPath(s);
        out.emplace_back(path, Clip(path, SkidNoise(s)));
    }
    static const int kMenuChords[4] = {-9, -4, -2, -7};  // relaxed minor turn
    static const int kRaceChords[4] = {-7, -5, -2, -9};
    out.emplace_back(kMusicMenu, Clip(kMusicMenu, Music(96, kMenuChords, 0, false, 21)));
    out.emplace_back(kMusicRace, Clip(kMusicRace, Music(138, kRaceChords, 1, true, 42)));
    return out;
}

}  // namespace content
