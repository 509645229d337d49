// Sound on the silent loopback output: playing, ending, looping, overlapping one-shots,
// the global volume, and WAV loading.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "platform/audio/audio.h"
#include "support/engine_fixture.h"

namespace engine {
namespace {

using testing::TestWorld;

std::shared_ptr<AudioClip> Tone(float seconds, float hz = 440) {
    std::vector<float> s(static_cast<size_t>(seconds * 22050));
    for (size_t i = 0; i < s.size(); ++i) s[i] = 0.5f * std::sin(2 * kPi * hz * static_cast<float>(i) / 22050.0f);
    return AudioClip::Create("tone", s, 1, 22050);
}

int Peak(const std::vector<int16_t>& v) {
    int p = 0;
    for (int16_t s : v) p = std::max(p, std::abs(static_cast<int>(s)));
    return p;
}

// Peak once the mixer has faded out any change (it ramps gains to avoid clicks).
int SettledPeak(Audio& a) {
    a.RenderLoopback(2048);
    return Peak(a.RenderLoopback(512));
}

TEST(AudioNullOutput, PlaysEndsLoopsAndMixesSilently) {
    TestWorld w;  // 1/30 s frames
    Audio& audio = EnsureAudio(w.engine());
    ASSERT_NE(audio.output(), Audio::Output::Device);  // headless never opens a sound card
    auto* src = w.engine().CreateObject("Horn")->AddComponent<AudioSource>();
    src->clip = Tone(0.5f);
    EXPECT_NEAR(src->clip->length(), 0.5f, 1e-3f);
    src->Play();
    EXPECT_TRUE(src->isPlaying());
    if (audio.output() == Audio::Output::Loopback) {
        EXPECT_GT(Peak(audio.RenderLoopback(512)), 1000);
    }
    w.Step(10);
    EXPECT_TRUE(src->isPlaying());
    w.Step(6);  // past half a second
    EXPECT_FALSE(src->isPlaying());
    if (audio.output() == Audio::Output::Loopback) {
        EXPECT_LT(SettledPeak(audio), 8);  // silence, within dither
    }

    src->loop = true;
    src->Play();
    w.Step(40);
    EXPECT_TRUE(src->isPlaying());
    // The global volume mutes everything (pause sets it to 0).
    AudioListener::SetVolume(0);
    w.Step();
    EXPECT_FLOAT_EQ(AudioListener::volume(), 0);
    if (audio.output() == Audio::Output::Loopback) {
        EXPECT_LT(SettledPeak(audio), 8);  // silence, within dither
    }
    AudioListener::SetVolume(1);
    src->Stop();
    EXPECT_FALSE(src->isPlaying());

    // One-shots overlap each other and whatever the source plays; they end on their own.
    src->loop = false;
    src->Play();
    src->PlayOneShot(Tone(0.2f, 880));
    src->PlayOneShot(Tone(0.2f, 660));
    EXPECT_EQ(audio.voicesPlaying(), 3);
    w.Step(8);
    EXPECT_EQ(audio.voicesPlaying(), 1);
    // Destroying the object ends its own sound; a one-shot at a point plays on.
    AudioSource::PlayClipAtPoint(Tone(0.3f), {5, 0, 5});
    w.engine().Destroy(src->gameObject());
    w.Step();
    EXPECT_EQ(audio.voicesPlaying(), 1);
    w.Step(10);
    EXPECT_EQ(audio.voicesPlaying(), 0);
}

// Settings are sent to the mixer only when they change; every change must still be heard,
// however many frames passed without one.
TEST(AudioNullOutput, ChangedSettingsReachTheMixAfterUnchangedFrames) {
    TestWorld w;
    Audio& audio = EnsureAudio(w.engine());
    if (audio.output() != Audio::Output::Loopback) GTEST_SKIP() << "no loopback output here";
    w.engine().CreateObject("Ears")->AddComponent<AudioListener>();
    auto* src = w.engine().CreateObject("Engine")->AddComponent<AudioSource>();
    src->clip = Tone(1);
    src->loop = true;
    src->Play();
    struct Row {
        float volume;
        bool mute;
        float blend;     // 0: flat, 1: placed in the world
        float distance;  // m from the listener
        int minPeak, maxPeak;
    };
    const Row rows[] = {
        {1, false, 0, 0, 8000, 40000},
        {0, false, 0, 0, 0, 8},       // silenced
        {0, false, 0, 0, 0, 8},       // and still, with nothing changed
        {1, false, 0, 0, 8000, 40000},  // back
        {1, true, 0, 0, 0, 8},        // muted
        {1, false, 0, 0, 8000, 40000},
        {1, false, 1, 1, 4000, 40000},  // placed next to the listener
        {1, false, 1, 200, 0, 400},     // moved far away: faint
        {1, false, 0, 200, 8000, 40000},  // flat again: distance no longer counts
    };
    for (const Row& r : rows) {
        src->volume = r.volume;
        src->mute = r.mute;
        src->spatialBlend = r.blend;
        src->transform()->SetPosition({r.distance, 0, 0});
        w.Step(3);
        const int peak = SettledPeak(audio);
        EXPECT_GE(peak, r.minPeak) << "volume " << r.volume << " mute " << r.mute << " at " << r.distance;
        EXPECT_LE(peak, r.maxPeak) << "volume " << r.volume << " mute " << r.mute << " at " << r.distance;
    }
}

std::vector<uint8_t> Wav(int format, int channels, int rate, int bits, const std::vector<uint8_t>& data) {
    std::vector<uint8_t> b;
    auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i))); };
    auto u16 = [&](uint32_t v) { for (int i = 0; i < 2; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i))); };
    b.insert(b.end(), {'R', 'I', 'F', 'F'});
    u32(static_cast<uint32_t>(36 + data.size()));
    b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    u32(16);
    u16(static_cast<uint32_t>(format));
    u16(static_cast<uint32_t>(channels));
    u32(static_cast<uint32_t>(rate));
    u32(static_cast<uint32_t>(rate * channels * bits / 8));
    u16(static_cast<uint32_t>(channels * bits / 8));
    u16(static_cast<uint32_t>(bits));
    b.insert(b.end(), {'d', 'a', 't', 'a'});
    u32(static_cast<uint32_t>(data.size()));
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

TEST(AudioClipWav, DecodesFormatsAndRejectsDamage) {
    // 16-bit stereo: two frames.
    auto c = AudioClip::FromWAVBytes("s16", Wav(1, 2, 8000, 16, {0x00, 0x40, 0x00, 0xC0, 0xFF, 0x7F, 0x00, 0x00}));
    ASSERT_TRUE(c);
    EXPECT_EQ(c->channels, 2);
    EXPECT_EQ(c->sampleFrames(), 2);
    EXPECT_EQ(c->samples[0], 0x4000);
    EXPECT_EQ(c->samples[1], -0x4000);
    EXPECT_NEAR(c->length(), 2.0f / 8000, 1e-7f);
    // 8-bit unsigned: 128 is silence.
    auto c8 = AudioClip::FromWAVBytes("u8", Wav(1, 1, 8000, 8, {128, 255, 0}));
    ASSERT_TRUE(c8);
    EXPECT_EQ(c8->samples[0], 0);
    EXPECT_GT(c8->samples[1], 32000);
    EXPECT_EQ(c8->samples[2], -32768);

    std::vector<uint8_t> truncated = Wav(1, 1, 8000, 16, {});
    truncated.resize(30);  // cut inside the format chunk
    struct Bad {
        std::vector<uint8_t> bytes;
        const char* why;
    } bad[] = {
        {{}, "not a WAV file"},
        {{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'A', 'V', 'I', ' '}, "not a WAV file"},
        {Wav(1, 6, 8000, 16, {0, 0}), "mono and stereo"},
        {Wav(2, 1, 8000, 4, {0, 0}), "unsupported sample format"},
        {truncated, "format chunk"},
    };
    for (auto& b : bad) {
        std::string err;
        EXPECT_FALSE(AudioClip::FromWAVBytes("bad", b.bytes, &err));
        EXPECT_NE(err.find(b.why), std::string::npos) << err;
    }
    std::string err;
    EXPECT_FALSE(AudioClip::LoadWAV("/nonexistent/horn.wav", &err));
    EXPECT_NE(err.find("/nonexistent/horn.wav"), std::string::npos);
}

}  // namespace
}  // namespace engine
