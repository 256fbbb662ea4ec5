// The sound object on the emulated DirectSound: start-up, buffers and the
// wrappers; the pan and pitch conversions and the distance rule of a 3D
// sound, whose start request is recorded.
#include "game/platform/sound.h"
#include "host/media/snd_dsound.h"
#include "kit/sound.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace sound_test {
namespace {

using pf_test::call;

// Drives the game's sound start-up and buffer wrappers by their guest addresses, then reads the
// emulated DirectSound buffers to see what arrived. The fixture starts the device for each test
// and can build a filled buffer and a sample record pointing at it. The pan, pitch, tuning and
// distance calculations are also called directly, with snapshots in place of guest records. For
// the 3D play, a copied back end records the start request instead of making a sound.
constexpr uint32_t STARTUP = 0x4b90d0, GET_LEVEL = 0x4b9150, CREATE = 0x4b97b0, FILTER = 0x4b94c4;

// The sound object, the sample fields its operations read, the DirectSound
// words and method slots, and the guest functions it reaches, pinned whole.
TEST(SoundLayout, TheObjectSampleFieldsAndSlotsWhole)
{
    // Records built at address 0 turn field addresses into plain offsets, so the sample's buffer
    // field gives 64. Fields of the sound object give full addresses. The low byte of a
    // DirectSound entry is its method slot times 4, as CreateSoundBuffer in slot 3 gives 0x0c.
    const std::pair<uint32_t, uint32_t> words[] = {
        {PF_SOUND, 0xc850ec},
        {sound_level.address(), 0xc850e0},
        {PF_PITCH_TABLE, 0x4e86d0},
        {PF_PITCH_ENTRIES, 25},
        {THE_LISTENER.audible_range().address(), 0xc85040},
        {THE_SOUND.dsound().address(), 0xc850ec},
        {THE_SOUND.buffer().address(), 0xc850f0},
        {THE_SOUND.word8().address(), 0xc850f4},
        {THE_SOUND.word12().address(), 0xc850f8},
        {THE_SOUND.volume().address(), 0xc850fc},
        {THE_SOUND.open().address(), 0xc85104},
        {THE_SOUND.pan_reverse().address(), 0xc85108},
        {sound_sample(0).waveform_block().address(), 0},
        {sound_sample(0).volume().address(), 4},
        {sound_sample(0).loop().address(), 12},
        {sound_sample(0).tuning().address(), 16},
        {sound_sample(0).base_step().address(), 24},
        {sound_sample(0).top_step().address(), 28},
        {sound_sample(0).span().address(), 32},
        {sound_sample(0).frequency().address(), 36},
        {sound_sample(0).format().address(), 44},
        {sound_sample(0).buffer().address(), 64},
        {sound_sample::size, 68},
        {WAVEFORMATEX::size, 18},
        {DS_E_FAIL, 0x80004005},
        {DSERR_BUFFERLOST, 0x88780096},
        {DSERR_UNINITIALIZED, 0x887800aa},
        {gf::IDirectSound__Release, 0xc0008008},
        {gf::IDirectSound__CreateSoundBuffer, 0xc000800c},
        {gf::IDirectSound__DuplicateSoundBuffer, 0xc0008014},
        {gf::IDirectSound__SetCooperativeLevel, 0xc0008018},
        {gf::IDirectSoundBuffer__Release, 0xc0009008},
        {gf::IDirectSoundBuffer__GetVolume, 0xc0009018},
        {gf::IDirectSoundBuffer__GetFrequency, 0xc0009020},
        {gf::IDirectSoundBuffer__GetStatus, 0xc0009024},
        {gf::IDirectSoundBuffer__Lock, 0xc000902c},
        {gf::IDirectSoundBuffer__Play, 0xc0009030},
        {gf::IDirectSoundBuffer__SetCurrentPosition, 0xc0009034},
        {gf::IDirectSoundBuffer__SetFormat, 0xc0009038},
        {gf::IDirectSoundBuffer__SetVolume, 0xc000903c},
        {gf::IDirectSoundBuffer__SetPan, 0xc0009040},
        {gf::IDirectSoundBuffer__SetFrequency, 0xc0009044},
        {gf::IDirectSoundBuffer__Stop, 0xc0009048},
        {gf::IDirectSoundBuffer__Unlock, 0xc000904c},
        {gf::dsbuf_play, 0x4b987c},
        {gf::dsbuf_stop, 0x4b9898},
        {gf::dsbuf_release, 0x4b98cc},
        {gf::dsound_duplicate_buffer, 0x4b990c},
        {gf::dsbuf_lock, 0x4b992c},
        {gf::dsbuf_unlock, 0x4b995c},
        {gf::dsbuf_get_status, 0x4b999c},
        {gf::dsbuf_set_volume, 0x4b99b4},
        {gf::dsbuf_set_frequency, 0x4b9a18},
        {gf::dsound_create_buffer, 0x4b97b0},
        {gf::sample_set_pan, 0x4ba76c},
        {gf::sample_set_pitch, 0x4ba890},
        {gf::sfx_start, 0x4bb9c4},
    };
    for (size_t i = 0; i < std::size(words); i++)
        EXPECT_EQ(words[i].first, words[i].second) << i;
}

struct Sound : snd_test::Sound {
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(start_sound()); }

    // A secondary buffer of 16-bit mono frames at 44100 Hz, filled through the wrappers.
    uint32_t buffer(const std::vector<int16_t>& frames, uint32_t flags = 0xEA)
    {
        const uint32_t format = scratch.alloc(18), out = scratch.alloc(4);
        g_wr16(format, 1);
        g_wr16(format + 2, 1);
        g_wr32(format + 4, 44100);
        // The format's fields must agree with each other: one channel of 16 bits makes 2 bytes per
        // frame, and 44100 x 2 = 88200 bytes per second.
        g_wr32(format + 8, 88200);
        g_wr16(format + 12, 2);
        g_wr16(format + 14, 16);
        const uint32_t bytes = uint32_t(frames.size() * 2);
        // EXPECT is used because the ASSERT macros return without a value and cannot stand in a
        // function that returns one.
        EXPECT_EQ(call(CREATE, {PF_SOUND, out, bytes, format, flags}), 0u);
        // The 16 scratch bytes take the lock's results, beginning with the first region's pointer
        // and its size at +4. That region must span the whole buffer, as the frames are written in
        // one piece and nothing goes to a second region.
        const uint32_t b = g_rd32(out), p1 = scratch.alloc(16);
        EXPECT_EQ(call(gf::dsbuf_lock, {PF_SOUND, b, bytes, p1, p1 + 4, p1 + 8, p1 + 12}), 0u);
        EXPECT_EQ(g_rd32(p1 + 4), bytes);
        g_write(g_rd32(p1), frames.data(), bytes);
        EXPECT_EQ(call(gf::dsbuf_unlock, {PF_SOUND, b, g_rd32(p1), bytes, 0, 0}), 0u);
        return b;
    }
    // Fills just the fields that the pan and pitch calls are tested with. A buffer of 0 is allowed
    // and serves the null-buffer test.
    uint32_t sample(uint32_t buffer, int32_t base_step, int32_t span, uint32_t frequency)
    {
        const uint32_t m = scratch.alloc(sound_sample::size);
        sound_sample(m).base_step() = uint32_t(base_step);
        sound_sample(m).span() = uint32_t(span);
        sound_sample(m).frequency() = frequency;
        sound_sample(m).buffer() = buffer;
        return m;
    }
};

TEST_F(Sound, StartUpOpensTheDeviceWithAPlayingPrimaryAndKeepsAGivenVolume)
{
    EXPECT_EQ(startup_result, 0u);
    EXPECT_EQ(call(GET_LEVEL), 3u);
    const uint32_t primary = g_rd32(0xc850f0);
    ASSERT_NE(g_rd32(0xc850ec), 0u);
    ASSERT_NE(ds_buffer_at(primary), nullptr);
    EXPECT_TRUE(ds_buffer_at(primary)->primary);
    EXPECT_TRUE(ds_buffer_at(primary)->playing);
    EXPECT_EQ(g_rd32(0xc85104), 1u);
    EXPECT_EQ(g_rd32(0xc850fc), 100u); // the primary at 0 dB

    // The first start-up found no volume and wrote 100. With 40 already in the word and the device
    // word cleared, a second start-up must open the device again and leave the 40 alone.
    g_wr32(0xc850fc, 40);
    g_wr32(0xc850ec, 0);
    EXPECT_EQ(call(STARTUP), 0u);
    EXPECT_EQ(g_rd32(0xc850fc), 40u);
}

TEST_F(Sound, WithoutADeviceBuffersAreRefused)
{
    g_wr32(0xc850ec, 0);
    EXPECT_EQ(call(CREATE, {PF_SOUND, scratch.alloc(4), 64, scratch.alloc(18), 0}), DS_E_FAIL);
    // 0x1234 is no real buffer, so the missing device has to be noticed before the pointer is
    // used. Release reports this with a different code from create and duplicate.
    EXPECT_EQ(call(gf::dsbuf_release, {PF_SOUND, 0x1234}), DSERR_UNINITIALIZED);
    EXPECT_EQ(call(0x4b98ec, {PF_SOUND}), DS_E_FAIL);
    EXPECT_EQ(call(gf::dsound_duplicate_buffer, {PF_SOUND, scratch.alloc(4), 0x1234}), DS_E_FAIL);
    // The filter turns a lost buffer into success but passes a general failure through unchanged.
    EXPECT_EQ(call(FILTER, {PF_SOUND, DSERR_BUFFERLOST}), 0u);
    EXPECT_EQ(call(FILTER, {PF_SOUND, DS_E_FAIL}), DS_E_FAIL);
}

TEST_F(Sound, EveryWrapperRefusesANullBufferWithoutACall)
{
    // This one word is passed for each argument after the null buffer, so a wrapper that stored a
    // result through any of them would change 0x77. Seven arguments are given because the lock
    // takes that many.
    const uint32_t out = scratch.word(0x77);
    for (uint32_t address : std::initializer_list<uint32_t>{
             gf::dsbuf_play, gf::dsbuf_stop, gf::dsbuf_release, gf::dsbuf_lock, gf::dsbuf_unlock, 0x4b9984u,
             gf::dsbuf_get_status, gf::dsbuf_set_volume, 0x4b99ccu, 0x4b99f8u, gf::dsbuf_set_frequency, 0x4b9a30u})
        EXPECT_EQ(call(address, {PF_SOUND, 0, out, out, out, out, out}), DS_E_FAIL) << std::hex << address;
    EXPECT_EQ(g_rd32(out), 0x77u); // nothing written back
    const uint32_t none = sample(0, 0, 0, 11025);
    EXPECT_EQ(call(gf::sample_set_pan, {none, 64}), DS_E_FAIL);
    EXPECT_EQ(call(gf::sample_set_pitch, {none, 50}), DS_E_FAIL);
}

TEST_F(Sound, StopRewindsASecondaryButNotThePrimary)
{
    const uint32_t b = buffer({100, 200, 300, 400, 500, 600});
    const uint32_t primary = g_rd32(0xc850f0);
    ASSERT_EQ(call(gf::dsbuf_play, {PF_SOUND, b, 0}), 0u);
    EXPECT_EQ(mix(2), (std::vector<int16_t>{100, 100, 200, 200}));
    const uint32_t status = scratch.word(0);
    call(gf::dsbuf_get_status, {PF_SOUND, b, status});
    EXPECT_EQ(g_rd32(status), 1u);
    ASSERT_EQ(call(gf::dsbuf_stop, {PF_SOUND, b}), 0u);
    EXPECT_EQ(ds_buffer_at(b)->pos, 0.0);
    call(gf::dsbuf_get_status, {PF_SOUND, b, status});
    EXPECT_EQ(g_rd32(status), 0u);

    // A position is planted on the primary because one already at 0 could not show whether the
    // stop had rewound it.
    ds_buffer_at(primary)->pos = 3;
    ASSERT_EQ(call(gf::dsbuf_stop, {PF_SOUND, primary}), 0u);
    EXPECT_EQ(ds_buffer_at(primary)->pos, 3.0);
}

TEST_F(Sound, PansFollowTheGameScaleAndThePanReversal)
{
    struct row {
        int32_t pan, value;
    };
    // The rows fit three straight pieces that reach 1000 at 64, 2000 at 96 and 10000 at 128. So 1
    // gives 1000 / 64 = 15, 80 gives 1000 + 16 x 1000 / 32 = 1500, and 127 gives 2000 + 31 x 8000
    // / 32 = 9750. A pan of 200 is held at 10000.
    const row rows[] = {{0, 0},      {64, 1000},  {-64, -1000},   {96, 2000},   {127, 9750}, {-127, -9750},
                        {1, 15},     {80, 1500},  {200, 10000},   {-200, -10000}, {1 << 24, -10000}};
    for (const row& r : rows)
        EXPECT_EQ(pf_ds_pan_value(r.pan), r.value) << r.pan;

    const uint32_t b = buffer({0, 0});
    const uint32_t m = sample(b, 0, 0, 44100);
    // Reversal flips the sign only on the way to the buffer, not in the conversion above. The
    // direct wrapper takes DirectSound units, so -300 arrives with its size unchanged.
    for (uint32_t reverse : {0u, 1u}) {
        g_wr32(0xc85108, reverse);
        ASSERT_EQ(call(gf::sample_set_pan, {m, 127}), 0u);
        EXPECT_EQ(ds_buffer_at(b)->pan, reverse ? -9750 : 9750);
        ASSERT_EQ(call(0x4b99f8, {PF_SOUND, b, uint32_t(-300)}), 0u);
        EXPECT_EQ(ds_buffer_at(b)->pan, reverse ? 300 : -300);
    }
}

TEST_F(Sound, PitchesInterpolateTheTableAndStayInsideIt)
{
    // The image's table doubles the frequency with every whole step.
    struct row {
        int32_t base_step, span, pitch;
        uint32_t frequency;
    };
    // The step is base + span x pitch / 100, with pitch held to 99, and the base frequency is
    // divided by the interpolated table value. Pitch 25 gives step 0.5 and 11025 / 0.75 = 14700.
    // Pitch 100 gives step 1.98 and 11025 / (0.5 - 0.98 x 0.25) = 43235. The falling span gives 2
    // - 0.99 = 1.01 and 11025 / 0.4975 = 22160.
    const row rows[] = {
        {0, 2, 0, 11025},           {0, 2, 50, 22050},          {0, 2, 25, 14700},
        {0, 2, 100, 43235},         {0, 2, 99, 43235},          {0, 2, 1000, 43235},
        {-5, 2, 0, 11025},          // below the table: its first step
        {23, 2, 50, 0x80000000},    // step 24: the top entry's end, far past 32 bits
        {2, -1, 100, 22160},        // a falling span: step 1.01
    };
    const uint32_t b = buffer({0, 0});
    for (const row& r : rows) {
        const uint32_t m = sample(b, r.base_step, r.span, 11025);
        sound_snapshot s;
        s.be = &s_ds_be;
        // The table runs backwards: entry 24 is 1 for step 0, and entry 0 is 2^-24 for step 24, so
        // step n reads entry 24 - n.
        for (uint32_t k = 0; k < PF_PITCH_ENTRIES; k++)
            s.pitch[k] = float(std::exp2(int(k) - 24));
        const sample_snapshot ms{r.base_step, r.span, 11025, b};
        EXPECT_EQ(pf_ds_pitch_value(&s, &ms, r.pitch), r.frequency) << r.base_step << " " << r.pitch;
        const uint32_t f = r.frequency;
        // DirectSound buffers take frequencies from 100 to 100000 Hz, so the row with 0x80000000
        // is checked in the conversion alone.
        if (f >= 100 && f <= 100000) {
            ASSERT_EQ(call(gf::sample_set_pitch, {m, uint32_t(r.pitch)}), 0u);
            EXPECT_EQ(ds_buffer_at(b)->freq, f);
        }
    }
}

// Step 23.5 reads entries 1 and 0: with the doubling table and a base
// frequency of 1, 1 / (2^-23 - 0.5 x 2^-24) = 2^25 / 3.
TEST_F(Sound, TheTopStepInterpolatesTheTablesFirstTwoEntries)
{
    sound_snapshot s;
    s.be = &s_ds_be;
    for (uint32_t k = 0; k < PF_PITCH_ENTRIES; k++)
        s.pitch[k] = float(std::exp2(int(k) - 24));
    // Base 23 plus 2 x 25 / 100 makes step 23.5. The quotient 2^25 / 3 is 11184810.67, and the
    // fraction is dropped.
    const sample_snapshot ms{23, 2, 1, 0};
    EXPECT_EQ(pf_ds_pitch_value(&s, &ms, 25), 11184810u);
}

// The primary and the +8 word come back from the sound object's own words.
TEST_F(Sound, TheAccessorsAnswerTheObjectsWords)
{
    // A marker just below the object would show up if an accessor read one word too low.
    g_wr32(PF_SOUND - 4, 0x11111111);
    g_wr32(0xc850f4, 0x22222222);
    EXPECT_EQ(call(0x4b9908, {PF_SOUND}), g_rd32(0xc850f0));
    // If both the accessor and the word gave 0, the comparison above would prove nothing.
    EXPECT_NE(g_rd32(0xc850f0), 0u);
    EXPECT_EQ(call(0x4b9a48, {PF_SOUND}), 0x22222222u);
}

TEST_F(Sound, TheLoaderTuningClampsItsStepAndGivesNoFrequencyForAZeroEntry)
{
    std::vector<float> table = snd_test::octave_table();
    struct row {
        int32_t tuning;
        uint32_t frequency;
    };
    // Tuning counts whole steps, each a doubling, so 3 gives 11025 x 8 = 88200. A tuning of -3 is
    // held at step 0 and leaves the frequency as it was.
    for (const row& r : {row{0, 11025}, row{1, 22050}, row{-3, 11025}, row{3, 88200}})
        EXPECT_EQ(pf_ds_tuned_frequency(table.data(), 11025, r.tuning), r.frequency) << r.tuning;
    // Entry 20 is the divisor for tuning 4, as 24 - 4 = 20.
    table[20] = 0; // 11025 / 0: an infinity, not a frequency
    EXPECT_EQ(pf_ds_tuned_frequency(table.data(), 11025, 4), 0u);
    // Entry 24 scales the numerator, so with both entries zero the result is not a number, and the
    // answer must again be 0.
    table[24] = 0; // 0 / 0
    EXPECT_EQ(pf_ds_tuned_frequency(table.data(), 11025, 4), 0u);
}

// The 3D play's start request, recorded.
uint32_t started[6];
// Keeps the six words of the latest request in argument order and answers 0 as a successful start
// would.
uint32_t record_start(uint32_t bank, uint32_t index, uint32_t key, uint32_t volume, uint32_t pan, uint32_t pitch)
{
    const uint32_t w[6] = {bank, index, key, volume, pan, pitch};
    memcpy(started, w, sizeof w);
    return 0;
}

TEST_F(Sound, A3DSoundFadesWithDistanceAndPansByItsBearing)
{
    struct row {
        int32_t volume, distance, lateral;
        int32_t level, pan;
    };
    // The level is volume x 127 / 99, scaled by the share of the range that is left: at 1000 of
    // 2250 that is 127 x 1250 / 2250 = 70, and at 100 it is 121. The pan is asin(lateral /
    // distance) x 255 / pi, cut toward zero. A lateral offset larger than the distance has no
    // arcsine, so 900 / 5 = 180 is used. Distance 0 is centred whatever the offset.
    const row rows[] = {
        {99, 0, 50, 127, 0},         // on the listener: full, centred
        {60, 0, 0, 76, 0},           // 60 x 127 / 99
        {99, 1125, 0, 63, 0},        // half the range
        {99, 2250, 10, 0, 0},        // at the range: silent, bearing 0 at the edge
        {99, 5000, 0, 0, 0},         // beyond it
        {99, 1000, 500, 70, 42},     // asin(1/2) x 255 / pi
        {99, 1000, -1000, 70, -127}, // straight left
        {99, 100, 900, 121, 180},    // lateral beyond the distance: L / 5
    };
    // Changing a copy leaves the shared back end with its real start function for other tests.
    ds_be be = s_ds_be;
    be.sfx_start = record_start;
    sound_snapshot s{};
    s.be = &be;
    s.range = 2250;
    for (const row& r : rows) {
        ASSERT_EQ(pf_ds_play_at(&s, 0x1000, 7, 9, r.volume, r.distance, r.lateral, 55), 0u);
        EXPECT_EQ(started[0], 0x1000u);
        EXPECT_EQ(started[1], 7u);
        EXPECT_EQ(started[2], 9u);
        EXPECT_EQ(int32_t(started[3]), r.level) << r.distance << " " << r.lateral;
        EXPECT_EQ(int32_t(started[4]), r.pan) << r.distance << " " << r.lateral;
        EXPECT_EQ(started[5], 55u);
    }
    // The fade depends on distance relative to the range, so a range of 0 needs its own answer,
    // which is level 0 even for a close sound.
    s.range = 0; // nothing is in range
    ASSERT_EQ(pf_ds_play_at(&s, 0x1000, 7, 9, 99, 10, 0, 55), 0u);
    EXPECT_EQ(started[3], 0u);
}

} // namespace
} // namespace sound_test
