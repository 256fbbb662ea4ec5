// Voices of a loaded bank on the emulated DirectSound: handed out and refused
// by key as their samples play, stopped by key or all at once; and the play
// entry of the game's sound objects, whose calls are recorded.
#include "game/platform/sound.h"
#include "game/platform/sound_bank.h"
#include "game/platform/voices.h"
#include "host/media/snd_dsound.h"
#include "kit/calls.h"
#include "kit/sound.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace voices_test {
namespace {

using pf_test::call;

constexpr uint32_t FIND = 0x4baf9c, STOP_ALL = 0x4bafdc, SOUND_STOP = 0x4b9240, PROGRAM = 0x4bb738;

struct Voices : snd_test::Sound {
    uint32_t bank = 0, program = 0, silent = 0;

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(start_sound());
        mkgame::bank_def d;
        mkgame::bank_sample s;
        d.programs.push_back({2, 127, 0, 0, 0, {s, s}});
        d.programs.push_back({0, 127, 0, 0, 0, {s}});
        d.blocks.push_back({1, 11025, 8, std::vector<uint8_t>(64, 200)});
        bank = load_bank(d);
        ASSERT_NE(bank, 0u);
        program = call(PROGRAM, {bank, 0});
        silent = call(PROGRAM, {bank, 1});
    }
    uint32_t voice(uint32_t i) { return guest::element<sound_voice>(sound_program(program).first_voice(), int32_t(i)).address(); }
    uint32_t alloc(uint32_t key) { return call(gf::group_alloc_voice, {program, key}); }
    // The caller's part: it starts the samples of the voice it got, looping.
    void play(uint32_t v)
    {
        for (uint32_t i = 0; i < 2; i++)
            call(gf::dsbuf_play, {PF_SOUND, guest::element<sound_sample>(sound_voice(v).first_sample(), int32_t(i)).buffer(), 1});
    }
    bool sounds(uint32_t v)
    {
        bool any = false;
        for (uint32_t i = 0; i < 2; i++)
            any |= ds_buffer_at(guest::element<sound_sample>(sound_voice(v).first_sample(), int32_t(i)).buffer())->playing != 0;
        return any;
    }
};

TEST_F(Voices, KeysGetTheirOwnVoiceAndAThirdWaitsForOneToFallSilent)
{
    EXPECT_EQ(alloc(7), voice(0));
    play(voice(0));
    EXPECT_EQ(alloc(8), voice(1));
    play(voice(1));
    EXPECT_EQ(alloc(9), 0u);                        // both sound
    EXPECT_EQ(alloc(7), voice(0));                  // its own, though it plays
    EXPECT_EQ(call(FIND, {program, 8}), voice(1));
    EXPECT_EQ(alloc(PF_ANY_KEY), voice(0));         // the anonymous key takes voice 0 over
    EXPECT_EQ(call(FIND, {program, 7}), voice(0));  // without taking its key

    EXPECT_EQ(call(SOUND_STOP, {bank, 0, 8}), 0u);
    EXPECT_FALSE(sounds(voice(1)));
    EXPECT_TRUE(sounds(voice(0)));
    EXPECT_EQ(alloc(9), voice(1));
    EXPECT_EQ(call(FIND, {program, 8}), 0u);        // 9 holds it now
    EXPECT_EQ(alloc(PF_ANY_KEY), voice(1));         // the first silent one
}

TEST_F(Voices, StoppingByTheAnyKeySilencesTheProgramAndAnUnheldKeyNothing)
{
    alloc(7);
    play(voice(0));
    alloc(8);
    play(voice(1));
    EXPECT_EQ(call(SOUND_STOP, {bank, 0, 5}), 0u);
    EXPECT_TRUE(sounds(voice(0)));
    EXPECT_TRUE(sounds(voice(1)));
    EXPECT_EQ(call(SOUND_STOP, {bank, 2, PF_ANY_KEY}), 0u); // no such program
    EXPECT_EQ(call(SOUND_STOP, {bank, uint32_t(-1), PF_ANY_KEY}), 0u);
    EXPECT_TRUE(sounds(voice(0)));
    EXPECT_EQ(call(SOUND_STOP, {bank, 0, PF_ANY_KEY}), 0u);
    EXPECT_FALSE(sounds(voice(0)));
    EXPECT_FALSE(sounds(voice(1)));
    play(voice(0));
    EXPECT_EQ(call(STOP_ALL, {program}), 0u);
    EXPECT_FALSE(sounds(voice(0)));
    EXPECT_EQ(ds_buffer_at(sound_sample(sound_voice(voice(0)).first_sample()).buffer())->pos, 0.0); // rewound
}

TEST_F(Voices, VoiceStopsReturnTheLastStopOrTheirWord)
{
    const uint32_t empty = scratch.alloc(sound_voice::size), bare = scratch.alloc(sound_sample::size);
    EXPECT_EQ(call(gf::voice_stop, {empty, 0x1234}), 0x1234u);
    sound_voice(empty).sample_count() = 1;
    sound_voice(empty).first_sample() = bare;
    EXPECT_EQ(call(gf::voice_stop, {empty, 0x1234}), DS_E_FAIL); // a sample without a buffer
    EXPECT_EQ(call(gf::voice_stop, {voice(0), 0x1234}), 0u);
    // A stop by key passes the word 0: a held voice without samples answers 0.
    ASSERT_EQ(alloc(7), voice(0));
    sound_voice(voice(0)).sample_count() = 0;
    EXPECT_EQ(call(SOUND_STOP, {bank, 0, 7}), 0u);
}

TEST_F(Voices, AProgramWithoutVoicesHandsOutOnlyItsFirstVoiceWordToTheAnyKey)
{
    EXPECT_EQ(sound_program(silent).voice_count(), 0u);
    EXPECT_EQ(call(gf::group_alloc_voice, {silent, 3}), 0u);
    EXPECT_EQ(call(gf::group_alloc_voice, {silent, PF_ANY_KEY}), sound_program(silent).first_voice());
}

TEST_F(Voices, ThePlayEntryStartsTheEffectThroughTheBankObject)
{
    kit::call_log log;
    const uint32_t frame = rt_frame_push(2048);
    const rt_callbacks cb = log.callbacks(frame);
    const uint32_t object = scratch.alloc(32), bank_object = scratch.alloc(32);
    g_wr32(object + 16, 12);
    g_wr32(object + 20, 100);
    g_wr32(object + 24, uint32_t(-30));
    g_wr32(0x4e8278, 41);
    EXPECT_EQ(sound_object_play(&cb, object), object); // no bank object: nothing
    EXPECT_TRUE(log.lines.empty());
    EXPECT_EQ(g_rd32(0x4e8278), 41u);

    g_wr32(object + 28, bank_object);
    g_wr32(bank_object + 28, scratch.words({0x4bb000}));
    log.answer = [](const std::string& name, const std::vector<uint32_t>&) { return name == "4b9270" ? 5u : 0u; };
    EXPECT_EQ(sound_object_play(&cb, object), 5u);
    char want[2][96];
    snprintf(want[0], sizeof want[0], "4bb000(%x,c,64,ffffffe2,63,29,0)", bank_object);
    snprintf(want[1], sizeof want[1], "4b9270(%x,c,64,ffffffe2)", bank_object);
    EXPECT_EQ(log.lines, (std::vector<std::string>{want[0], want[1]}));
    EXPECT_EQ(g_rd32(0x4e8278), 42u);
    rt_frame_pop(2048);
}

} // namespace
} // namespace voices_test
