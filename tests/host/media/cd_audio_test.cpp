// The CD player over a raw disc image made by sox, heard through the mix
// callback run directly while SDL's own callback thread is paused.
#include "host/media/cd_audio.h"
#include "host/media/cd_image.h"
#include "host/media/snd_mix.h"
#include "host/media/snd_mixer.h"
#include "host/runtime/settings.h"
#include "host/win32/kernel32/frame_clock.h"
#include "host/win32/winmm/win32_mm.h"
#include "kit/disc.h"
#include "kit/env.h"
#include "kit/host.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cd_audio_test {
namespace {

// The kit's three-track disc: track 2 has a pregap at sector 10 and starts at
// 12, track 3 starts at 20.
struct CdAudio : kit::guest_process {
    kit::temp_dir dir;
    // dir has to be declared before this member, since members are initialized in order and the
    // path is made from it.
    std::string bin = dir.file("disc.bin");
    cd_image* image = nullptr;

    void SetUp() override
    {
        std::string cue = kit::write_disc(dir.path);
        ASSERT_NE(cue, "");
        env.set("KX5_CDIMAGE", cue.c_str());
    }
    // Kept apart from SetUp so that a test can first set the variables the player is to start
    // with, such as KX5_LOOP_MUSIC.
    void init()
    {
        const char* status = nullptr;
        image = cd_audio_init(&status);
        ASSERT_NE(image, nullptr) << status;
        // With the device paused only the tests' own mix() calls take samples, so positions can be
        // checked exactly.
        SDL_PauseAudioDevice(snd_audio_device(), 1);
    }
    std::vector<int16_t> file_samples(int64_t sector, int frames)
    {
        std::string bytes = kit::read_file(bin);
        std::vector<int16_t> out(size_t(frames) * 2);
        for (size_t i = 0; i < out.size(); i++) {
            size_t at = size_t(sector) * CD_SECTOR_BYTES + 2 * i;
            // Samples are 16-bit little-endian. The bytes go through uint8_t because a signed char
            // of 0x80 or more would spread its sign over the high byte: 34 FF must give 0xFF34,
            // which is -204.
            out[i] = int16_t(uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8);
        }
        return out;
    }
    std::vector<int16_t> mix(int frames)
    {
        std::vector<int16_t> out(size_t(frames) * 2);
        snd_mix(nullptr, reinterpret_cast<uint8_t*>(out.data()), frames * 4);
        return out;
    }
};

TEST_F(CdAudio, PlayingTrackTwoMixesTrackTwosSamples)
{
    init();
    EXPECT_EQ(snd_extra_mix, cd_audio_mix);
    uint32_t from = uint32_t(cd_image_track_lba(image, 2));
    cd_audio_play(from, from + uint32_t(cd_image_track_len(image, 2)));
    EXPECT_EQ(cd_audio_state(), CD_PLAYING);
    // Three callbacks of SDL's size, crossing sector boundaries.
    std::vector<int16_t> heard;
    // 3 x 1024 = 3072 frames at 588 a sector are 5 whole sectors and part of a sixth, so the
    // position ends at 12 + 5 = 17, still inside the track's 8 sectors.
    for (int i = 0; i < 3; i++) {
        std::vector<int16_t> part = mix(1024);
        heard.insert(heard.end(), part.begin(), part.end());
    }
    EXPECT_EQ(heard, file_samples(12, 3072));
    EXPECT_EQ(cd_audio_pos(), 12u + 3072 / CD_SECTOR_FRAMES);
}

TEST_F(CdAudio, ReachingTheEndStopsAndCountsOnce)
{
    init();
    cd_audio_play(20, 22);
    // The range holds two sectors and the mix asks for 100 frames more. Those 100 frames, 200
    // samples, must be silence, and a further mix must not count the end again.
    std::vector<int16_t> out = mix(2 * CD_SECTOR_FRAMES + 100);
    EXPECT_EQ(cd_audio_state(), CD_STOPPED);
    EXPECT_EQ(cd_audio_finished(), 1);
    EXPECT_EQ(cd_audio_pos(), 22u);
    EXPECT_EQ(std::vector<int16_t>(out.end() - 200, out.end()), std::vector<int16_t>(200, 0));
    mix(100);
    EXPECT_EQ(cd_audio_finished(), 1);
}

TEST_F(CdAudio, LoopedMusicRestartsAtTheRangesFirstStart)
{
    env.set("KX5_LOOP_MUSIC", "1");
    init();
    cd_audio_play(3, 5);
    cd_audio_pause();
    EXPECT_EQ(cd_audio_state(), CD_PAUSED);
    cd_audio_play(4, 5); // a resumption inside the same range keeps its first start
    // Sector 4 plays first, then the range's end at 5 sends the play back to 3 and not to 4, where
    // the second play began. So the second sector heard is sector 3, and a loop does not count as
    // finished.
    std::vector<int16_t> out = mix(2 * CD_SECTOR_FRAMES);
    EXPECT_EQ(cd_audio_state(), CD_PLAYING);
    EXPECT_EQ(cd_audio_finished(), 0);
    EXPECT_EQ(std::vector<int16_t>(out.begin() + CD_SECTOR_SAMPLES, out.end()), file_samples(3, CD_SECTOR_FRAMES));
}

TEST_F(CdAudio, EmptyRangeStopsAtOnce)
{
    init();
    cd_audio_play(7, 7);
    EXPECT_EQ(cd_audio_state(), CD_STOPPED);
    EXPECT_EQ(mix(10), std::vector<int16_t>(20, 0));
}

TEST_F(CdAudio, AuxVolumeHalvesTheRightChannel)
{
    init();
    // The guest's arguments are the device and the volume, with the left channel in the low word
    // and the right in the high one. 0xFFFF leaves the left as it is; 0x8000 scales the right by
    // 32768 / 65535, so 1000 becomes 500.
    const uint32_t w[2] = {0, 0x8000FFFF};
    ASSERT_EQ(x_auxSetVolume(w, 2), 0u);
    EXPECT_EQ(cd_audio_get_volume(), 0x8000FFFFu);
    cd_audio_play(0, 1);
    std::vector<int16_t> out = mix(CD_SECTOR_FRAMES), want = file_samples(0, CD_SECTOR_FRAMES);
    for (size_t i = 0; i < want.size(); i += 2) {
        EXPECT_EQ(out[i], want[i]);
        EXPECT_EQ(out[i + 1], want[i + 1] * 32768 / 65535);
    }
    cd_audio_set_volume(0x0000FFFF);
    cd_audio_play(0, 1);
    out = mix(CD_SECTOR_FRAMES);
    for (size_t i = 0; i < want.size(); i += 2)
        ASSERT_EQ(out[i + 1], 0);
}

TEST_F(CdAudio, MutedMusicIsSilentButMovesOn)
{
    init();
    mixer_set_mute(MIXER_CD, 1);
    cd_audio_play(0, 10);
    // Silence alone would also fit a stopped play; the position moving on two sectors tells them
    // apart.
    EXPECT_EQ(mix(CD_SECTOR_FRAMES * 2), std::vector<int16_t>(CD_SECTOR_SAMPLES * 2, 0));
    EXPECT_EQ(cd_audio_pos(), 2u);
}

TEST_F(CdAudio, SeekStopPauseAndResume)
{
    init();
    cd_audio_play(0, 10);
    cd_audio_pause();
    mix(CD_SECTOR_FRAMES);
    EXPECT_EQ(cd_audio_pos(), 0u);
    cd_audio_resume();
    mix(CD_SECTOR_FRAMES);
    EXPECT_EQ(cd_audio_pos(), 1u);
    cd_audio_seek(5);
    EXPECT_EQ(cd_audio_state(), CD_STOPPED);
    EXPECT_EQ(cd_audio_pos(), 5u);
    cd_audio_resume(); // only a paused play resumes
    EXPECT_EQ(cd_audio_state(), CD_STOPPED);
    cd_audio_play(5, 10);
    cd_audio_stop();
    // Stopping keeps both the place and the end of the range readable.
    EXPECT_EQ(cd_audio_pos(), 5u);
    EXPECT_EQ(cd_audio_end(), 10u);
}

// Under the frame clock a play moves on with that clock, 75 sectors a second,
// whatever the device has mixed: a track ends on the same frame of every run.
TEST_F(CdAudio, UnderTheFrameClockThePlayEndsByTheClockNotByTheMix)
{
    env.set("KX5_FRAME_CLOCK", "1");
    // The settings are reset after the variables are set and before init(), so that the player
    // starts under the frame clock.
    settings_reset();
    w32_frame_clock_reset();
    w32_frame_clock_own_thread();
    init();
    cd_audio_play(20, 22); // two sectors: 26,667 microseconds
    // More is mixed than the range holds, yet the play goes on, since no frame has been presented
    // and the clock still stands at its start.
    std::vector<int16_t> out = mix(3 * CD_SECTOR_FRAMES);
    EXPECT_EQ(std::vector<int16_t>(out.begin(), out.begin() + CD_SECTOR_SAMPLES), file_samples(20, CD_SECTOR_FRAMES));
    EXPECT_EQ(cd_audio_state(), CD_PLAYING);
    EXPECT_EQ(cd_audio_pos(), 20u);
    EXPECT_EQ(cd_audio_finished(), 0);
    // At 75 sectors a second 16,600 microseconds are 1.245 sectors, so the play is in its second
    // one. The next present makes it 2.49, past the two sectors of the range.
    w32_frame_clock_present(); // 16,600
    EXPECT_EQ(cd_audio_pos(), 21u);
    EXPECT_EQ(cd_audio_state(), CD_PLAYING);
    w32_frame_clock_present(); // 33,200
    EXPECT_EQ(cd_audio_state(), CD_STOPPED);
    EXPECT_EQ(cd_audio_pos(), 22u);
    EXPECT_EQ(cd_audio_finished(), 1);
    mix(CD_SECTOR_FRAMES);
    EXPECT_EQ(cd_audio_finished(), 1);
}

TEST_F(CdAudio, UnderTheFrameClockPauseHoldsThePlaceAndLoopedMusicGoesRound)
{
    env.set("KX5_FRAME_CLOCK", "1");
    env.set("KX5_LOOP_MUSIC", "1");
    settings_reset();
    w32_frame_clock_reset();
    w32_frame_clock_own_thread();
    init();
    cd_audio_play(3, 6);
    w32_frame_clock_present(); // 16,600: sector 4
    cd_audio_pause();
    for (int i = 0; i < 4; i++)
        w32_frame_clock_present();
    EXPECT_EQ(cd_audio_pos(), 4u);
    cd_audio_resume(); // from 83,000
    // 49,800 microseconds are 3.7 sectors. Three on from sector 4 would be 7, one past the end at
    // 6, so the play is at 3 + 1 = 4.
    for (int i = 0; i < 3; i++)
        w32_frame_clock_present(); // 132,800: 49,800 more, 3 sectors: 4, 5, then 3 again
    EXPECT_EQ(cd_audio_state(), CD_PLAYING);
    EXPECT_EQ(cd_audio_pos(), 4u);
    EXPECT_EQ(cd_audio_finished(), 0);
}

TEST_F(CdAudio, WithoutAnImageTheStatusSaysWhy)
{
    env.set("KX5_CDIMAGE", dir.write("bad.cue", "FILE gone.bin BINARY\n TRACK 01 AUDIO\n").c_str());
    testing::internal::CaptureStderr();
    const char* status = nullptr;
    EXPECT_EQ(cd_audio_init(&status), nullptr);
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_STREQ(status, "cannot open a FILE of the .cue");
    EXPECT_NE(log.find("bad.cue: cannot open a FILE of the .cue"), std::string::npos) << log;
    // The status pointer may be null when the reason is not wanted.
    EXPECT_EQ(cd_audio_init(nullptr), nullptr);
}

using CdAudioNoSound = kit::guest_process;

TEST_F(CdAudioNoSound, NoAudioDeviceNoImage)
{
    env.set("KX5_NOSOUND", "1");
    const char* status = nullptr;
    // This fixture sets no disc image, yet the reason names the device: a missing device is what
    // gets reported.
    EXPECT_EQ(cd_audio_init(&status), nullptr);
    EXPECT_STREQ(status, "no audio device (KX5_NOSOUND=1 or SDL audio failed)");
}

} // namespace
} // namespace cd_audio_test
