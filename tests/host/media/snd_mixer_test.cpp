/*
 * Checks how three volume lines and their mutes combine into one gain for effects and one for
 * music, each out of 256. The speakers line scales both gains, the wave line the effects and the
 * CD line the music. The mixer keeps its state between calls, so the steps inside a test build on
 * each other.
 */
#include "host/runtime/settings.h"
#include "host/media/snd_mixer.h"
#include "kit/host.h"

#include <gtest/gtest.h>

#include <string>

namespace snd_mixer_test {
namespace {

using SndMixer = kit::guest_process;

TEST_F(SndMixer, GainsFollowTheLines)
{
    struct row {
        int line;
        uint32_t left, right;
        int effects, music;
    };
    // A gain uses the mean of left and right. Speakers at 0xFFFF and 0 therefore halve the 128
    // left by the wave and CD rows to 64.
    const row rows[] = {
        {MIXER_SPEAKERS, 0xFFFF, 0xFFFF, 256, 256},
        {MIXER_WAVE, 0xFFFF, 0, 128, 256},
        {MIXER_CD, 0x8000, 0x8000, 128, 128},
        {MIXER_SPEAKERS, 0xFFFF, 0, 64, 64},
        {MIXER_SPEAKERS, 0x12345, 0x12345, 128, 128},
    };
    for (const row& r : rows) {
        mixer_set_volume(r.line, r.left, r.right);
        EXPECT_EQ(mixer_effects_gain(), r.effects) << r.line << " " << r.left << " " << r.right;
        EXPECT_EQ(mixer_music_gain(), r.music) << r.line << " " << r.left << " " << r.right;
    }
    // 0x12345 was clamped to 0xFFFF, not cut to its low 16 bits.
    EXPECT_EQ(mixer_volume(MIXER_SPEAKERS, 0), 0xFFFFu);
    EXPECT_EQ(mixer_volume(MIXER_WAVE, 1), 0u);
    EXPECT_EQ(mixer_volume(3, 0), 0u);
}

TEST_F(SndMixer, MutingSpeakersSilencesBothAndUnmutingRestores)
{
    mixer_set_mute(MIXER_SPEAKERS, 5);
    EXPECT_EQ(mixer_muted(MIXER_SPEAKERS), 1);
    EXPECT_EQ(mixer_effects_gain(), 0);
    EXPECT_EQ(mixer_music_gain(), 0);
    mixer_set_mute(MIXER_SPEAKERS, 0);
    EXPECT_EQ(mixer_effects_gain(), 256);
    mixer_set_mute(MIXER_CD, 1);
    EXPECT_EQ(mixer_music_gain(), 0);
    EXPECT_EQ(mixer_effects_gain(), 256);
    mixer_set_mute(7, 1);
    EXPECT_EQ(mixer_muted(7), 0);
}

TEST_F(SndMixer, TheSameVolumeTwiceLogsOnce)
{
    env.set("KX5_MIXER_LOG", "1");
    settings_bool("debug.mixer_log", 0); // the first read writes the settings file, and says so
    testing::internal::CaptureStderr();
    mixer_set_volume(MIXER_CD, 0x1000, 0x2000);
    mixer_set_volume(MIXER_CD, 0x1000, 0x2000);
    std::string log = testing::internal::GetCapturedStderr();
    // The mean of 0x1000 and 0x2000 is 6144, and 6144 * 256 / 65535 gives 24.
    EXPECT_EQ(log, "kx5 mixer: cd volume: volume 1000 / 2000 -> effects gain 256, music gain 24 (of 256)\n");
}

} // namespace
} // namespace snd_mixer_test
