// The sound manager called as the game calls it: the words that reach the
// platform's play and stop, the loop flags, and silence while sound is off.
#include "game/shell/sound_manager.h"

#include "game/shell/game_flow.h"
#include "host/runtime/guest_mem.h"
#include "kit/calls.h"
#include "kit/host.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Calls the sound manager's entry points by guest address with the words a caller would push, and
// checks the platform calls that come out and the four loop flags left in guest memory. The
// fixture records the platform functions and lets a test choose the sound level and the update
// result. One table of requests is run twice, with sound on and off, and the other tests cover
// start-up, stop-all, the update and the interface sounds, which reach their bank through its
// method table and ignore the on switch.
void rt_bind_shell();

namespace sound_manager_test {
namespace {

constexpr uint32_t SOUND_INIT = 0x472ec0, PLAY_CAR = 0x472ed0, STOP = 0x472f74, PLAY_LOOP = 0x472f8c,
                   STOP_LOOP = 0x47304c, PLAY_GENERIC = 0x4730c8, STOP_GENERIC = 0x473104,
                   STOP_IF_ON = 0x47312c, UPDATE = 0x47314c, OVERLAY_DRAW = 0x484260;
constexpr uint32_t BANK = 0x2000, UI_BANK = 0x2800, UI_METHODS = 0x4e5700, UI_PLAY = 0x4b0010;
// The four flag bytes in the order 32, 0, 9, generic.
constexpr uint32_t FLAGS[4] = {SND_LOOP_32, SND_LOOP_0, SND_LOOP_9, SND_LOOP_GENERIC};

struct ShellSound : kit::guest_process {
    kit::call_log log;
    // The level decides whether a stop-all goes through; 0 holds it back.
    uint32_t level = 3, update_result = 0;

    ShellSound()
    {
        bind({rt_bind_shell});
        log.stand_in(0x4b9168, "sound_play_3d");
        log.stand_in(0x4b9240, "pf2_sound_stop");
        log.stand_in(0x4b90d0, "pf4_sound_startup");
        log.stand_in(0x4b9150, "pf2_sound_get_level");
        log.stand_in(0x4b9268, "pf2_sfx_stop_all_thunk");
        log.stand_in(0x4b9270, "pf2_sfx_update_thunk");
        log.stand_in(UI_PLAY, "ui_bank_play");
        log.answer = [this](const std::string& name, const std::vector<uint32_t>&) -> uint32_t {
            if (name == "pf2_sound_get_level")
                return level;
            if (name == "pf2_sfx_update_thunk")
                return update_result;
            return 0;
        };
    }
    uint32_t call(uint32_t address, const std::vector<uint32_t>& w)
    {
        return uint32_t(rt_call(address, w.data(), int(w.size())));
    }
    std::vector<uint8_t> flags() const
    {
        std::vector<uint8_t> f;
        // Read in the order of FLAGS, so the rows below list program 32 first, then 0, 9 and the
        // generic flag.
        for (uint32_t a : FLAGS)
            f.push_back(g_rd8(a));
        return f;
    }
};

struct sound_case {
    const char* what;
    uint32_t function;
    std::vector<uint32_t> words; // bank, program, then distance, lateral, volume, key or the key
    std::vector<uint8_t> flags_before, flags_after;
    // The log prints words in hexadecimal, so distance 100, lateral 20 and volume 50 appear as 64,
    // 14 and 32.
    std::vector<std::string> lines;
};

// Play words: bank, program, key, volume, distance, lateral, pitch, 13.
TEST_F(ShellSound, RequestsReachThePlatformWithTheirWords)
{
    // Starting plays from cleared flags and stops from set ones makes each change visible, and
    // also shows which flags a request must leave alone.
    const std::vector<uint8_t> none = {0, 0, 0, 0}, all = {1, 1, 1, 1};
    // Car programs 40 and 65 go out without a key, at volume 99, with the caller's volume as the
    // pitch; 41 and 62 keep their key and volume and have pitch 0. Program 25 at volume 30 goes
    // out at 75 with pitch 99, but at 99 it stays 99 with pitch 0. A loop with a key is accepted
    // only for program 9, which becomes program 17 (hex 11) and uses the generic flag; keyed loops
    // 0 and 32 do nothing. The generic calls turn 9 into 17 as well and leave 4 as it is.
    const sound_case cases[] = {
        {"car even program", PLAY_CAR, {BANK, 40, 100, 20, 50, 7}, none, none,
         {"sound_play_3d(2000,28,ffffffff,63,64,14,32,d)"}},
        {"car program 65", PLAY_CAR, {BANK, 65, 100, 20, 50, 7}, none, none,
         {"sound_play_3d(2000,41,ffffffff,63,64,14,32,d)"}},
        {"car odd program", PLAY_CAR, {BANK, 41, 100, 20, 50, 7}, none, none,
         {"sound_play_3d(2000,29,7,32,64,14,0,d)"}},
        {"car program 62", PLAY_CAR, {BANK, 62, 100, 20, 50, 7}, none, none,
         {"sound_play_3d(2000,3e,7,32,64,14,0,d)"}},
        {"car 25 full", PLAY_CAR, {BANK, 25, 100, 20, 99, 7}, none, none,
         {"sound_play_3d(2000,19,7,63,64,14,0,d)"}},
        {"car 25 quieter", PLAY_CAR, {BANK, 25, 100, 20, 30, 7}, none, none,
         {"sound_play_3d(2000,19,7,4b,64,14,63,d)"}},
        {"stop", STOP, {BANK, 40, 7}, all, all, {"pf2_sound_stop(2000,28,7)"}},
        {"loop 0", PLAY_LOOP, {BANK, 0, 100, 20, 50, 0}, none, {0, 1, 0, 0},
         {"sound_play_3d(2000,0,0,32,64,14,0,d)"}},
        {"loop 9", PLAY_LOOP, {BANK, 9, 100, 20, 50, 0}, none, {0, 0, 1, 0},
         {"sound_play_3d(2000,9,0,32,64,14,0,d)"}},
        {"loop 32", PLAY_LOOP, {BANK, 32, 100, 20, 50, 0}, none, {1, 0, 0, 0},
         {"sound_play_3d(2000,20,0,32,64,14,0,d)"}},
        {"loop other", PLAY_LOOP, {BANK, 4, 100, 20, 50, 0}, none, none, {"sound_play_3d(2000,4,0,32,64,14,0,d)"}},
        {"keyed loop 9", PLAY_LOOP, {BANK, 9, 100, 20, 50, 5}, none, {0, 0, 0, 1},
         {"sound_play_3d(2000,11,5,32,64,14,0,d)"}},
        {"keyed loop 0", PLAY_LOOP, {BANK, 0, 100, 20, 50, 5}, none, none, {}},
        {"stop loop 32", STOP_LOOP, {BANK, 32, 0}, all, {0, 1, 1, 1}, {"pf2_sound_stop(2000,20,0)"}},
        {"stop loop 0", STOP_LOOP, {BANK, 0, 0}, all, {1, 0, 1, 1}, {"pf2_sound_stop(2000,0,0)"}},
        {"stop loop 9", STOP_LOOP, {BANK, 9, 0}, all, {1, 1, 0, 1}, {"pf2_sound_stop(2000,9,0)"}},
        {"stop loop other", STOP_LOOP, {BANK, 4, 0}, all, all, {"pf2_sound_stop(2000,4,0)"}},
        {"stop keyed loop 9", STOP_LOOP, {BANK, 9, 5}, all, {1, 1, 1, 0}, {"pf2_sound_stop(2000,11,5)"}},
        {"stop keyed loop 32", STOP_LOOP, {BANK, 32, 5}, all, all, {}},
        {"generic 9", PLAY_GENERIC, {BANK, 9, 100, 20, 50, 6}, none, {0, 0, 0, 1},
         {"sound_play_3d(2000,11,6,32,64,14,0,d)"}},
        {"generic 4", PLAY_GENERIC, {BANK, 4, 100, 20, 50, 6}, none, {0, 0, 0, 1},
         {"sound_play_3d(2000,4,6,32,64,14,0,d)"}},
        {"stop generic 9", STOP_GENERIC, {BANK, 9, 6}, all, {1, 1, 1, 0}, {"pf2_sound_stop(2000,11,6)"}},
        {"stop generic 4", STOP_GENERIC, {BANK, 4, ~0u}, all, {1, 1, 1, 0}, {"pf2_sound_stop(2000,4,ffffffff)"}},
    };
    // With sound off the same requests must reach no platform function and change no flag, stops
    // included, so a flag set earlier stays set.
    for (const bool on : {true, false})
        for (const sound_case& k : cases) {
            g_wr32(SND_ON, on ? 3 : 0);
            // The flags live in guest memory and carry over from one row to the next, so they are
            // written afresh each time.
            for (size_t i = 0; i < 4; i++)
                g_wr8(FLAGS[i], k.flags_before[i]);
            log.lines.clear();
            EXPECT_EQ(call(k.function, k.words), 0u) << k.what;
            EXPECT_EQ(log.lines, on ? k.lines : std::vector<std::string>{}) << k.what << (on ? "" : " with sound off");
            EXPECT_EQ(flags(), on ? k.flags_after : k.flags_before) << k.what << (on ? "" : " with sound off");
        }
}

TEST_F(ShellSound, StartUpSetsTheRangeEvenWhenThePlatformFails)
{
    // Answers with a failure code, the COM value E_FAIL. Start-up must still return 0 and store
    // the range of 2250, so the caller learns nothing of the failure.
    log.answer = [](const std::string&, const std::vector<uint32_t>&) { return 0x80004005u; };
    EXPECT_EQ(call(SOUND_INIT, {}), 0u);
    EXPECT_EQ(g_rd32(SND_RANGE), 2250u);
    EXPECT_EQ(log.lines, std::vector<std::string>{"pf4_sound_startup()"});
}

TEST_F(ShellSound, StopAllAsksTheLevelFirstAndTheUpdateHandsItsResultBack)
{
    EXPECT_EQ(call(STOP_IF_ON, {9}), 0u);
    level = 0;
    EXPECT_EQ(call(STOP_IF_ON, {9}), 0u);
    // Both calls share this log: the first finds level 3 and stops, passing its word 9 twice,
    // while the second finds level 0 and goes no further than the question.
    EXPECT_EQ(log.lines, (std::vector<std::string>{"pf2_sound_get_level()", "pf2_sfx_stop_all_thunk(9,9)",
                                                   "pf2_sound_get_level()"}));
    log.lines.clear();
    update_result = 0x1234;
    EXPECT_EQ(call(UPDATE, {4}), 0x1234u);
    EXPECT_EQ(log.lines, std::vector<std::string>{"pf2_sfx_update_thunk(4)"});
}

// Interface sounds go through the bank object's own method table, sound on or
// not, each with the counter's old value as its key.
TEST_F(ShellSound, InterfaceSoundsTakeConsecutiveKeys)
{
    g_wr32(SH_SOUND_BANK_PTR, UI_BANK);
    // The method table pointer sits 28 bytes into the bank, and play is the table's first entry.
    g_wr32(UI_BANK + 28, UI_METHODS);
    g_wr32(UI_METHODS, UI_PLAY);
    // Starting at the highest value shows the wrap: the first sound takes key 0xffffffff, the
    // second takes 0, and the counter ends at 1.
    g_wr32(SND_UI_COUNTER, 0xffffffff);
    g_wr32(SND_ON, 0);
    EXPECT_EQ(call(OVERLAY_DRAW, {28}), 0u);
    EXPECT_EQ(call(OVERLAY_DRAW, {29}), 0u);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"ui_bank_play(2800,1c,0,0,63,ffffffff,0)",
                                                   "pf2_sfx_update_thunk(2800)", "ui_bank_play(2800,1d,0,0,63,0,0)",
                                                   "pf2_sfx_update_thunk(2800)"}));
    EXPECT_EQ(g_rd32(SND_UI_COUNTER), 1u);
}

} // namespace
} // namespace sound_manager_test
