// Sound-effect slots over a loaded bank on the emulated DirectSound: the
// priority list, eviction from a full pool, the buffer budget, stop and play
// requests; the apply step's volumes through a recording back end.
#include "game/platform/sound.h"
#include "game/platform/sound_bank.h"
#include "game/platform/sound_effects.h"
#include "host/media/snd_dsound.h"
#include "kit/sound.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace sound_effects_test {
namespace {

using pf_test::call;

constexpr uint32_t START = 0x4bb9c4, UPDATE_THUNK = 0x4b9270, STOP_ALL_THUNK = 0x4b9268, REQUEST_STOP = 0x4bbd88,
                   PROGRAM = 0x4bb738;

// The slot manager, the slot record and its request flags, pinned whole.
TEST(SlotLayout, TheManagerAndSlotRecordWhole)
{
    const sfx_manager m(0);
    const sfx_slot s(0);
    const std::pair<uint32_t, uint32_t> words[] = {
        {PF_SFX, 0xc85124}, {m.count().address(), 0}, {m.slot(0).address(), 4}, {m.slot(1).address(), 44},
        {m.in_use().address(), 2084}, {m.next().address(), 2292}, {m.prev().address(), 2500},
        {m.budget().address(), 2708}, {PF_SFX_SLOTS, 52}, {PF_SFX_LIST_MAX, 50}, {s.program().address(), 0},
        {s.voice().address(), 4}, {s.key().address(), 8}, {s.flags().address(), 12}, {s.volume().address(), 16},
        {s.pan().address(), 20}, {s.pitch().address(), 24}, {s.buffers().address(), 28}, {s.rank2().address(), 32},
        {s.rank1().address(), 36}, {sfx_slot::size, 40}, {SFX_PLAY, 1}, {SFX_STOP, 2}, {SFX_VOLUME, 4},
        {SFX_PAN, 8}, {SFX_PITCH, 0x10},
    };
    for (size_t i = 0; i < std::size(words); i++)
        EXPECT_EQ(words[i].first, words[i].second) << i;
}

struct Slots : snd_test::Sound {
    uint32_t bank = 0;

    // Program 0: three voices of 10 looping samples; 1: one voice of 4; 2:
    // one of 1; 3: ranks (0, 0); 4: first rank -1.
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(start_sound());
        mkgame::bank_sample s;
        s.loop = 1;
        mkgame::bank_def d;
        d.programs.push_back({3, 127, 0, 0, 0, std::vector<mkgame::bank_sample>(10, s)});
        d.programs.push_back({1, 127, 0, 0, 0, std::vector<mkgame::bank_sample>(4, s)});
        d.programs.push_back({1, 127, 0, 0, 0, {s}});
        d.programs.push_back({60, 127, 0, 0, 0, {s}});
        d.programs.push_back({1, 127, 0, -1, 0, {s}});
        d.blocks.push_back({1, 22050, 8, std::vector<uint8_t>(64, 200)});
        bank = load_bank(d);
        ASSERT_NE(bank, 0u);
    }
    uint32_t program(uint32_t i) { return call(PROGRAM, {bank, i}); }
    uint32_t start(uint32_t index, uint32_t key) { return call(START, {bank, index, key, 127, 0, 0}); }
    void update() { call(UPDATE_THUNK, {bank, 0, 0, 0}); }
    // The list, head to tail, as (program index, key).
    std::vector<std::pair<uint32_t, uint32_t>> list()
    {
        std::vector<std::pair<uint32_t, uint32_t>> out;
        for (uint32_t n = g_rd32(PF_SFX + 2292); n != 1 && out.size() < 60; n = g_rd32(PF_SFX + 2292 + 4 * n)) {
            const uint32_t s = PF_SFX + 4 + 40 * n;
            out.push_back({(sfx_slot(s).program() - program(0)) / sound_program::size, sfx_slot(s).key()});
        }
        return out;
    }
    uint32_t slot_of(uint32_t index, uint32_t key)
    {
        for (uint32_t n = g_rd32(PF_SFX + 2292); n != 1; n = g_rd32(PF_SFX + 2292 + 4 * n)) {
            const uint32_t s = PF_SFX + 4 + 40 * n;
            if (sfx_slot(s).program() == program(index) && sfx_slot(s).key() == key)
                return s;
        }
        return 0;
    }
    // How many samples of the voice sound.
    int sounding(uint32_t voice)
    {
        int count = 0;
        for (int32_t i = 0; i < sound_voice(voice).sample_count(); i++)
            count += ds_buffer_at(guest::element<sound_sample>(sound_voice(voice).first_sample(), int32_t(i)).buffer())->playing != 0;
        return count;
    }
};

TEST_F(Slots, TheBudgetPlaysSlotsInListOrderUntil24Buffers)
{
    for (auto [index, key] : std::vector<std::pair<uint32_t, uint32_t>>{{0, 1}, {0, 2}, {0, 3}, {1, 4}, {2, 5}})
        ASSERT_EQ(start(index, key), 0u);
    EXPECT_EQ(sfx_slot(slot_of(0, 1)).buffers(), 10u);
    update();
    using list_t = std::vector<std::pair<uint32_t, uint32_t>>;
    EXPECT_EQ(list(), (list_t{{0, 1}, {0, 2}, {1, 4}})); // 10 + 10, 30 too many, + 4 = 24, then full
    EXPECT_EQ(sounding(sfx_slot(slot_of(0, 1)).voice()), 10);
    EXPECT_EQ(sounding(sfx_slot(slot_of(0, 2)).voice()), 10);
    EXPECT_EQ(sounding(sfx_slot(slot_of(1, 4)).voice()), 4);
    EXPECT_NE(sfx_slot(slot_of(0, 1)).voice(), sfx_slot(slot_of(0, 2)).voice());
    EXPECT_EQ(sfx_slot(slot_of(0, 1)).flags(), 0u);
    EXPECT_EQ(sfx_manager(PF_SFX).count(), 3u);

    // A stop request ends its slot at the next update; the others keep sounding.
    const uint32_t stopped = sfx_slot(slot_of(0, 2)).voice();
    call(REQUEST_STOP, {slot_of(0, 2)});
    update();
    EXPECT_EQ(list(), (list_t{{0, 1}, {1, 4}}));
    EXPECT_EQ(sounding(stopped), 0);
    EXPECT_EQ(sounding(sfx_slot(slot_of(0, 1)).voice()), 10);

    call(STOP_ALL_THUNK, {0, 0, 0, 0});
    EXPECT_TRUE(list().empty());
    EXPECT_EQ(sfx_manager(PF_SFX).count(), 0u);
    for (uint32_t v = 0; v < 5; v++)
        EXPECT_EQ(sounding(g_rd32(bank + 12) + sound_voice::size * v), 0) << v;
}

TEST_F(Slots, APlayRequestOnASoundingVoiceDoesNotRestartIt)
{
    start(2, 9);
    update();
    const uint32_t voice = sfx_slot(slot_of(2, 9)).voice();
    snd_buffer* b = ds_buffer_at(sound_sample(sound_voice(voice).first_sample()).buffer());
    mix(10);
    ASSERT_GT(b->pos, 0.0);
    const double pos = b->pos;
    EXPECT_EQ(start(2, 9), 0u); // the same slot again
    EXPECT_EQ(list().size(), 1u);
    update();
    EXPECT_EQ(b->pos, pos);
    EXPECT_TRUE(b->playing);
}

TEST_F(Slots, AFullPoolEvictsAnUnrankedLastSlotOnly)
{
    for (uint32_t key = 0; key < 49; key++)
        ASSERT_EQ(start(3, key), 0u);
    ASSERT_EQ(start(4, 7), 0u);
    ASSERT_EQ(sfx_manager(PF_SFX).count(), 50u);
    // The last slot's voice sounds; eviction stops it.
    const uint32_t last = slot_of(4, 7);
    const uint32_t voice = sound_program(program(4)).first_voice();
    sfx_slot(last).voice() = voice;
    call(gf::dsbuf_play, {PF_SOUND, sound_sample(sound_voice(voice).first_sample()).buffer(), 1});
    ASSERT_EQ(sounding(voice), 1);

    EXPECT_EQ(start(3, 100), 0u);
    EXPECT_EQ(sfx_manager(PF_SFX).count(), 50u);
    EXPECT_EQ(list().back(), (std::pair<uint32_t, uint32_t>{3, 100}));
    EXPECT_EQ(slot_of(4, 7), 0u);
    EXPECT_EQ(sounding(voice), 0);
    // Now the last slot has ranks (0, 0): a further request gets no slot.
    EXPECT_EQ(start(3, 101), 1u);
    EXPECT_EQ(slot_of(3, 101), 0u);
    EXPECT_EQ(start(3, 5), 0u); // an existing slot is still found
}

TEST_F(Slots, RankedSlotsAreInsertedBeforeTheFirstOutrankedOne)
{
    // A slot whose first rank is at most 0 and second below 0 gives way to new ones.
    start(2, 1);
    sfx_slot(slot_of(2, 1)).rank2() = uint32_t(-1);
    start(2, 2);
    start(2, 3);
    using list_t = std::vector<std::pair<uint32_t, uint32_t>>;
    EXPECT_EQ(list(), (list_t{{2, 2}, {2, 3}, {2, 1}}));
}

// The apply's volumes, recorded.
std::vector<int32_t> volumes;
uint32_t record_volume(uint32_t, int32_t v)
{
    volumes.push_back(v);
    return 0;
}
sfx_sample samples[2];
int make_voice(uint32_t, uint32_t key, voice_snapshot* out)
{
    if (key == 0)
        return 0;
    *out = {int32_t(key), 2, samples, 0x1000, 0x2000};
    return 1;
}

TEST_F(Slots, VolumesScaleByVoiceSlotAndSampleOnALogScale)
{
    struct row {
        int32_t voice, slot, sample, db;
    };
    const row rows[] = {{127, 127, 127, 0},     {127, 64, 127, -1370}, {127, 127, 1, -9688},
                        {1, 1, 1, -10000},      {127, 0, 127, -10000}, {100, 127, 127, -478}};
    sfx_be be = s_sfx_be;
    be.make = make_voice;
    be.set_volume = record_volume;
    for (const row& r : rows) {
        samples[0] = samples[1] = {r.sample, 0, 0x99};
        voice_snapshot v{};
        sfx_slot_snapshot s{0x3000, &v, uint32_t(r.voice), SFX_VOLUME, r.slot, 0, 0};
        volumes.clear();
        EXPECT_EQ(pf_sfx_slot_apply(&s, &be), 0u);
        EXPECT_EQ(volumes, (std::vector<int32_t>{r.db, r.db})) << r.voice << " " << r.slot << " " << r.sample;
        EXPECT_EQ(s.flags, 0u);
    }
    voice_snapshot v{};
    sfx_slot_snapshot none{0x3000, &v, 0, SFX_VOLUME | SFX_PLAY, 127, 0, 0};
    EXPECT_EQ(pf_sfx_slot_apply(&none, &be), 1u); // no voice: the slot goes
    EXPECT_EQ(none.flags, 0u);
}

uint32_t silent(uint32_t, uint32_t* out)
{
    *out = 0;
    return 0;
}
uint32_t refuse_play(uint32_t, uint32_t) { return 0x88780078; }

// A play the device refuses ends the request: the answer is 1 and the flags clear.
TEST_F(Slots, APlayTheDeviceRefusesAnswers1)
{
    sfx_be be = s_sfx_be;
    be.make = make_voice;
    be.status = silent;
    be.play = refuse_play;
    samples[0] = samples[1] = {127, 0, 0x99};
    voice_snapshot v{};
    sfx_slot_snapshot s{0x3000, &v, 5, SFX_PLAY, 127, 0, 0};
    EXPECT_EQ(pf_sfx_slot_apply(&s, &be), 1u);
    EXPECT_EQ(s.flags, 0u);
}

// The start's words: bank, program index, key, volume, pan, pitch; each lands in its slot word.
TEST_F(Slots, AStartKeepsItsVolumePanAndPitch)
{
    ASSERT_EQ(call(START, {bank, 2, 9, 100, 40, 7}), 0u);
    const uint32_t s = slot_of(2, 9);
    ASSERT_NE(s, 0u);
    EXPECT_EQ((std::vector<int32_t>{sfx_slot(s).volume(), sfx_slot(s).pan(), sfx_slot(s).pitch()}),
              (std::vector<int32_t>{100, 40, 7}));
}

// With the pool full, the last slot gives way when its first rank is below 0,
// or is 0 with the second below 0; its voice's samples stop, and only they.
TEST_F(Slots, TheLastSlotGivesWayByItsRanks)
{
    const struct {
        int32_t rank1, rank2;
        bool gives_way;
    } rows[] = {{0, -1, true}, {-1, 5, true}, {1, -1, false}, {0, 0, false}};
    // Two voices of the bank whose samples lie one after the other.
    uint32_t voice = 0, next = 0;
    const uint32_t voices = g_rd32(bank + 12), count = g_rd32(bank + 8);
    for (uint32_t a = 0; a < count && !next; a++)
        for (uint32_t b = 0; b < count && !next; b++) {
            const uint32_t v = guest::element<sound_voice>(voices, int32_t(a)).address(), u = guest::element<sound_voice>(voices, int32_t(b)).address();
            if (sound_voice(u).first_sample() == sound_voice(v).first_sample() + 68 * uint32_t(sound_voice(v).sample_count())) {
                voice = v;
                next = u;
            }
        }
    ASSERT_NE(next, 0u);
    for (const auto& r : rows) {
        SCOPED_TRACE(std::to_string(r.rank1) + "," + std::to_string(r.rank2));
        call(STOP_ALL_THUNK, {0, 0, 0, 0});
        for (uint32_t key = 0; key < 50; key++)
            ASSERT_EQ(start(3, key), 0u);
        const uint32_t last = slot_of(3, list().back().second);
        sfx_slot(last).rank1() = uint32_t(r.rank1);
        sfx_slot(last).rank2() = uint32_t(r.rank2);
        sfx_slot(last).voice() = voice;
        for (uint32_t v : {voice, next})
            call(gf::dsbuf_play, {PF_SOUND, sound_sample(sound_voice(v).first_sample()).buffer(), 1});
        EXPECT_EQ(start(3, 100), r.gives_way ? 0u : 1u);
        EXPECT_EQ(slot_of(3, 100) != 0, r.gives_way);
        EXPECT_EQ(sounding(voice), r.gives_way ? 0 : 1);
        EXPECT_EQ(sounding(next), 1);
        sfx_slot(last).voice() = 0;
    }
}

} // namespace
} // namespace sound_effects_test
