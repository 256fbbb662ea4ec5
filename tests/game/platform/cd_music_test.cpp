// CD music on the emulated cdaudio device over a disc image made by sox:
// tracks played by the music object, the monitor thread that replays an
// ended range and is ended by a pause, the poll and the error path.
#include "game/platform/cd_music.h"
#include "host/media/cd_audio.h"
#include "host/runtime/loader.h"
#include "kit/calls.h"
#include "kit/disc.h"
#include "kit/sound.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cd_music_test {
namespace {

using pf_test::call;

constexpr uint32_t MUSIC_CTOR = 0x4b92b0, MUSIC_OPEN = 0x4b92c0, PLAY_TRACK = 0x4b92e0, PAUSE = 0x4b931c,
                   RESUME = 0x4b9334, COMMAND = 0x4b8b40, OPEN = 0x4b858c, CLOSE = 0x4b8694, GET_MODE = 0x4b8ad4,
                   SET_END = 0x4b8990, SET_TRACKS = 0x4b8a28, SET_VOLUME = 0x4b8f48, USE_AUX = 0x4b8fc8;
constexpr uint32_t DRIVE_LETTER = 0xa3a5d0;
constexpr uint32_t END_FN = 0x401200;
constexpr int SECTOR_FRAMES = kit::DISC_SECTOR_FRAMES;

// The CD audio object, the music object and the game's words the CD code
// reads, pinned whole.
TEST(CdMusicLayout, TheObjectsAndWordsWhole)
{
    const std::pair<uint32_t, uint32_t> words[] = {
        {PF_CD, 0xc850bc},          {music_track.address(), 0xc850e8},   {cd_audio(0).device().address(), 0},         {cd_audio(0).first_track().address(), 4},
        {cd_audio(0).end_track().address(), 8},                {cd_audio(0).volume().address(), 12},              {cd_audio(0).monitor().address(), 16},       {cd_audio(0).monitor_id().address(), 20},
        {cd_audio(0).open().address(), 24},              {cd_audio(0).use_aux().address(), 28},             {cd_audio(0).end_callback().address(), 32},        {music_cd(0).track().address(), 4},
        {music_cd(0).methods().address(), 8},            {PF_MUSIC_CD_METHODS, 0x4e62ac}, {PF_CD_DRIVE_TEMPLATE, 0x4e36f4},
        {PF_CD_DEVICE_TYPE, 0x4e36f8}, {PF_CD_MONITOR, 0x4b902c}, {PF_CD_POLL_MS, 3000},  {MCIERR_CD_RETRY, 291},
    };
    for (size_t i = 0; i < std::size(words); i++)
        EXPECT_EQ(words[i].first, words[i].second) << i;
}

std::vector<std::pair<uint32_t, uint32_t>> ends;
uint64_t end_of_track(const uint32_t* w, int n)
{
    ends.push_back({rt_arg(w, n, 0), rt_arg(w, n, 1)});
    return 0;
}

struct CdMusic : snd_test::Sound {
    kit::temp_dir dir;
    uint32_t music = 0;

    void SetUp() override
    {
        ends.clear();
        const std::string cue = kit::write_disc(dir.path);
        ASSERT_NE(cue, "");
        env.set("KX5_CDIMAGE", cue.c_str());
        env.set("KX5_LOOP_MUSIC", "0"); // the player's own looping would hide the monitor's
        mkgame::pe_builder pe = snd_test::sound_image();
        en_test::poke_text(pe, PF_CD_DRIVE_TEMPLATE, "%c:");
        en_test::poke_text(pe, PF_CD_DEVICE_TYPE, "cdaudio");
        ASSERT_NO_FATAL_FAILURE(start_sound(pe));
        start_up(); // the test thread holds the guest lock: the monitor runs only while it sleeps
        rt_bind(END_FN, end_of_track, "end_of_track");
        music = scratch.alloc(16);
        call(MUSIC_CTOR, {music});
    }
    void TearDown() override { call(CLOSE, {PF_CD}); }
    // Tests of other things keep the monitor from starting: one "runs".
    void monitor_runs() { cd_audio(PF_CD).monitor() = 0xdead; }
    // The emulated Sleep: the guest lock is free meanwhile, so the monitor runs.
    void sleep_ms(uint32_t ms) { call(rt_import_slot("Sleep"), {ms}); }
};

TEST_F(CdMusic, AMusicTrackPlaysToTheNextTrackOrTheDiscEnd)
{
    EXPECT_EQ(music_cd(music).methods(), PF_MUSIC_CD_METHODS);
    EXPECT_EQ(music_cd(music).track(), uint32_t(-1));
    ASSERT_EQ(call(MUSIC_OPEN, {music}), 0u);
    EXPECT_EQ(cd_audio(PF_CD).open(), 1u);
    EXPECT_EQ(g_rd32(0xc850e8), 2u);
    EXPECT_EQ(int32_t(cd_audio(PF_CD).end_track()), -1);
    monitor_runs();
    struct row {
        uint32_t track, from, end;
    };
    for (const row& r : {row{2, 12, 20}, row{1, 0, 12}, row{3, 20, 30}}) {
        EXPECT_EQ(call(PLAY_TRACK, {music, r.track}), r.track);
        EXPECT_EQ(cd_audio_state(), CD_PLAYING) << r.track;
        EXPECT_EQ(cd_audio_pos(), r.from) << r.track;
        EXPECT_EQ(cd_audio_end(), r.end) << r.track;
        EXPECT_EQ(g_rd32(0xc850e8), r.track);
        EXPECT_EQ(music_cd(music).track(), r.track);
    }
    EXPECT_EQ(call(PLAY_TRACK, {music, uint32_t(-1)}), uint32_t(-1));
    EXPECT_EQ(g_rd32(0xc850e8), 3u);
    call(0x4b8b40, {PF_CD, CDC_STOP, 0});
    EXPECT_EQ(cd_audio(PF_CD).monitor(), 0u);
    EXPECT_EQ(cd_audio_state(), CD_STOPPED);
}

TEST_F(CdMusic, TheMonitorReplaysAnEndedTrackAndAPauseEndsIt)
{
    ASSERT_EQ(call(MUSIC_OPEN, {music}), 0u);
    call(PLAY_TRACK, {music, 2});
    // The track plays out before the monitor first looks.
    mix(8 * SECTOR_FRAMES + 100);
    ASSERT_EQ(cd_audio_state(), CD_STOPPED);
    sleep_ms(200);
    EXPECT_EQ(cd_audio_state(), CD_PLAYING);
    EXPECT_EQ(cd_audio_pos(), 12u);
    EXPECT_EQ(cd_audio_end(), 20u);

    EXPECT_NE(cd_audio(PF_CD).monitor(), 0u);
    EXPECT_NE(g_rd32(PF_CD + 20), 0u) << "the monitor's thread id, at K+20";
    EXPECT_EQ(call(PAUSE, {music, 5}), 5u);
    EXPECT_EQ(cd_audio(PF_CD).monitor(), 0u);
    EXPECT_EQ(cd_audio_state(), CD_PAUSED);
    // Past the monitor's next look: had it gone on, it would have resumed.
    sleep_ms(PF_CD_POLL_MS + 300);
    EXPECT_EQ(cd_audio_state(), CD_PAUSED);
    monitor_runs();
    EXPECT_EQ(call(RESUME, {music, 6}), 6u);
    EXPECT_EQ(cd_audio_state(), CD_PLAYING);
}

// With an end function the monitor hands an ended range to the game with the
// stopped mode first, the other way round from the poll command.
TEST_F(CdMusic, TheMonitorHandsAnEndedRangeToTheGame)
{
    ASSERT_EQ(call(MUSIC_OPEN, {music}), 0u);
    call(PLAY_TRACK, {music, 2});
    EXPECT_EQ(call(SET_END, {PF_CD, END_FN}), PF_CD);
    mix(8 * SECTOR_FRAMES + 100);
    ASSERT_EQ(cd_audio_state(), CD_STOPPED);
    sleep_ms(200);
    EXPECT_EQ(ends, (std::vector<std::pair<uint32_t, uint32_t>>{{525, 0}}));
    EXPECT_EQ(cd_audio_state(), CD_STOPPED);
    EXPECT_EQ(call(PAUSE, {music, 5}), 5u);
    EXPECT_EQ(cd_audio(PF_CD).monitor(), 0u);
    // The monitor ends when its wait is over, before it looks again.
    sleep_ms(PF_CD_POLL_MS + 300);
    EXPECT_EQ(ends.size(), 1u);
}

TEST_F(CdMusic, ThePollLoopsTheRangeOrHandsItsEndToTheGame)
{
    const uint32_t letter = scratch.alloc(4);
    g_wr8(DRIVE_LETTER, 'D'); // opened by drive element
    ASSERT_EQ(call(COMMAND, {PF_CD, CDC_OPEN, 0}), 0u);
    monitor_runs();
    EXPECT_EQ(call(SET_TRACKS, {PF_CD, 2, 3}), 1u);
    EXPECT_EQ(call(COMMAND, {PF_CD, CDC_POLL, 0}), 0u); // stopped: the range plays
    EXPECT_EQ(cd_audio_pos(), 12u);
    EXPECT_EQ(cd_audio_end(), 20u);
    EXPECT_EQ(call(GET_MODE, {PF_CD, letter}), 0u);
    EXPECT_EQ(g_rd32(letter), 526u);
    call(COMMAND, {PF_CD, CDC_STOP, 0});
    EXPECT_EQ(call(SET_END, {PF_CD, END_FN}), PF_CD);
    EXPECT_EQ(call(COMMAND, {PF_CD, CDC_POLL, 0}), 0u);
    EXPECT_EQ(ends, (std::vector<std::pair<uint32_t, uint32_t>>{{0, 525}}));
    EXPECT_EQ(cd_audio_state(), CD_STOPPED);
    // A pause while stopped sends nothing and returns 0.
    EXPECT_EQ(call(COMMAND, {PF_CD, CDC_PAUSE, 0}), 0u);
    EXPECT_EQ(cd_audio_state(), CD_STOPPED);
    // Seek to the first track of the range.
    EXPECT_EQ(call(COMMAND, {PF_CD, CDC_SEEK, 0}), 0u);
    EXPECT_EQ(cd_audio_pos(), 12u);
}

TEST_F(CdMusic, TheAuxVolumeIsKeptAtOpenAndPutBackAtClose)
{
    cd_audio_set_volume(0x40004000);
    ASSERT_EQ(call(OPEN, {PF_CD, 0}), 0u); // no drive letter: by the type name
    EXPECT_EQ(cd_audio(PF_CD).volume(), 0x40004000u);
    EXPECT_EQ(call(SET_VOLUME, {PF_CD, 0x10001000}), 0u); // use-aux off
    EXPECT_EQ(call(USE_AUX, {PF_CD, 1}), PF_CD);
    EXPECT_EQ(call(SET_VOLUME, {PF_CD, 0x10001000}), 1u);
    EXPECT_EQ(cd_audio_get_volume(), 0x10001000u);
    EXPECT_EQ(call(CLOSE, {PF_CD}), PF_CD);
    EXPECT_EQ(cd_audio_get_volume(), 0x40004000u);
}

TEST_F(CdMusic, ATrackTheDiscLacksIsRefusedWithItsError)
{
    ASSERT_EQ(call(MUSIC_OPEN, {music}), 0u);
    testing::internal::CaptureStderr();
    EXPECT_EQ(call(PLAY_TRACK, {music, 5}), 5u);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("CD music: MCI error"), std::string::npos) << err;
    EXPECT_NE(cd_audio_state(), CD_PLAYING);
    EXPECT_EQ(cd_audio(PF_CD).monitor(), 0u);
}

TEST_F(CdMusic, ErrorTwoNinetyOneAsksUntilTheUserStopsRetrying)
{
    kit::call_log log;
    int boxes = 0;
    log.answer = [&](const std::string& name, const std::vector<uint32_t>&) -> uint32_t {
        if (name == "4bc660")
            return ++boxes < 3 ? 4 : 2; // Retry twice, then Cancel
        return 0;
    };
    const uint32_t frame = rt_frame_push(2048);
    const rt_callbacks cb = log.callbacks(frame);
    cd_audio(PF_CD).open() = 1;
    EXPECT_EQ(run_cd_command(&cb, PF_CD, 9, 0), 0u);
    EXPECT_TRUE(log.lines.empty());
    EXPECT_EQ(run_cd_command(&cb, PF_CD, 0x109, MCIERR_CD_RETRY), MCIERR_CD_RETRY);
    EXPECT_EQ(boxes, 3);
    EXPECT_EQ(log.starting("mciGetErrorStringA").size(), 3u);
    EXPECT_EQ(run_cd_command(&cb, PF_CD, 9, 282), 282u); // others are returned at once
    EXPECT_EQ(boxes, 3);
    cd_audio(PF_CD).open() = 0;
    EXPECT_EQ(run_cd_command(&cb, PF_CD, 9, MCIERR_CD_RETRY), 0u); // closed: nothing
    rt_frame_pop(2048);
}

} // namespace
} // namespace cd_music_test
