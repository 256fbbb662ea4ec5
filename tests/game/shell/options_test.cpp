// The options and history screens through their engine adapters under the
// scripted scene runner: where each way out leads, the two option values
// kept in the game set-up block, and the highlight on the button ring.
#include "bind/adapter.h"
#include "game/shell/game_setup.h"
#include "game/shell/scenes.h"
#include "game/shell/screen_frame.h"
#include "game/shell/services.h"
#include "host/runtime/guest_mem.h"
#include "kit/calls.h"
#include "kit/guest.h"
#include "kit/host.h"
#include "kit/scene_runner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

void rt_bind_game();
void rt_bind_shell();

namespace options_test {
namespace {

constexpr uint32_t S = SCENE_SHELL, BANK = 0x2000100, OPTIONS = 0x4824c8, HISTORY = 0x48429c;
constexpr uint32_t CHOICES = 0x2000200; // two choice objects of 8 bytes
constexpr uint32_t FIRST_VALUE = 1108, SECOND_VALUE = 1188;

using input = kit::scene_input;

struct Options : kit::guest_process {
    kit::call_log log;
    kit::scene_runner runner;
    uint32_t frame = 0;
    bool choice_objects = true;
    std::function<void()> while_running;

    Options()
    {
        bind({rt_bind_game, rt_bind_shell});
        // The product's own adapters, with the frames they push.
        for (const bind::row& r : bind::gen_t_rows)
            if (r.address == OPTIONS || r.address == HISTORY)
                rt_bind(r.address, r.fn, r.name);
        const struct {
            uint32_t address;
            const char* name;
        } direct[] = {
            {0x46f8b0, "sound_play"},       {0x46f94c, "sound_flush"},      {0x46f958, "sound_method1"},
            {0x469f08, "sceneInit"},        {0x499408, "en7_file_build_path"},
            {0x46a324, "scene_load_resources"}, {0x469c78, "scene_image_load"}, {0x469cc4, "choice_set"},
            {0x46a5fc, "sceneRun"},
        };
        for (const auto& d : direct)
            log.stand_in(d.address, d.name);
        log.answer = [this](const std::string& name, const std::vector<uint32_t>& w) { return answer(name, w); };
        runner.start(BANK);
        g_wr32(0x626010, BANK);
        rt_frame_push(16);
    }

    uint32_t answer(const std::string& name, const std::vector<uint32_t>& w)
    {
        if (name == "en7_file_build_path")
            frame = w[0] - SF_PATH;
        if (name == "sceneInit")
            kit::scene_runner::init(w);
        // The options screen's scene files give its value items their choices.
        if (name == "scene_load_resources" && w[1] == 0x4e2a58 && choice_objects)
            for (uint32_t k = 0; k < 2; k++) {
                g_wr8(CHOICES + 8 * k, 9);
                g_wr32(frame + (k ? SECOND_VALUE : FIRST_VALUE) + IT_CHOICE, CHOICES + 8 * k);
            }
        if (name == "choice_set" && g_rd32(w[0] + IT_CHOICE) != 0)
            g_wr8(g_rd32(w[0] + IT_CHOICE) + 7, uint8_t(w[1]));
        if (name == "sceneRun") {
            if (while_running)
                while_running();
            const uint32_t r = runner.run();
            // What the player left the two values at.
            g_wr8(CHOICES + 7, uint8_t(g_rd8(CHOICES + 7) + 1));
            g_wr8(CHOICES + 15, uint8_t(g_rd8(CHOICES + 15) + 2));
            return r;
        }
        return 0;
    }

    uint32_t screen(uint32_t address, std::vector<input> script)
    {
        runner.reset(std::move(script));
        log.lines.clear();
        const uint32_t top = rt_frame_top();
        const uint32_t r = uint32_t(rt_call(address, nullptr, 0));
        EXPECT_EQ(rt_frame_top(), top);
        return r;
    }
};

struct leave_case {
    const char* what;
    std::vector<input> script;
    uint32_t next;
};

TEST_F(Options, EveryWayOutLeadsToItsScreenAndKeepsTheOptionValues)
{
    // Decor indexes: the two value items, then the accept, title and back hot areas.
    const leave_case cases[] = {
        {"accept_area", {{EV_DECOR_CLICK, -1, 2}}, 0x4780fc},
        {"title_area", {{EV_DECOR_CLICK, -1, 3}}, 0x4780fc},
        {"back_area", {{EV_DECOR_CLICK, -1, 4}}, 0x4780fc},
        {"home", {{EV_HOME}}, 0x4780fc},
        {"timeout", {}, 0x4780fc},
        {"input", {{EV_DOWN}, {EV_DOWN}, {EV_ACCEPT}}, 0x484230},
        {"audio", {{EV_CLICK, 3}}, 0x484250},
        {"history", {{EV_UP}, {EV_ACCEPT}}, 0x48429c},
        {"option_accept_does_nothing", {{EV_ACCEPT}, {EV_DECOR_CLICK, -1, 2}}, 0x4780fc},
    };
    uint8_t first = 1, second = 0;
    for (const leave_case& k : cases) {
        SCOPED_TRACE(k.what);
        g_wr8(GS_BLOCK + GS_DIFFICULTY, first);
        g_wr8(GS_BLOCK + GS_GLOBE, second);
        EXPECT_EQ(screen(OPTIONS, k.script), k.next);
        EXPECT_EQ(g_rd8(GS_BLOCK + GS_DIFFICULTY), uint8_t(first + 1));
        EXPECT_EQ(g_rd8(GS_BLOCK + GS_GLOBE), uint8_t(second + 2));
        first = g_rd8(GS_BLOCK + GS_DIFFICULTY);
        second = g_rd8(GS_BLOCK + GS_GLOBE);
    }
    EXPECT_EQ(log.starting("sound_play"), (std::vector<std::string>{"sound_play(1b,0,0,63)"}));
    EXPECT_EQ(log.starting("choice_set"),
              (std::vector<std::string>{kit::call_line("choice_set", {frame + FIRST_VALUE, first - 1u}),
                                        kit::call_line("choice_set", {frame + SECOND_VALUE, second - 2u})}));
}

// A value item the scene files gave no choice reads 255, which is stored.
TEST_F(Options, AValueItemWithoutAChoiceStores255)
{
    choice_objects = false;
    g_wr8(GS_BLOCK + GS_DIFFICULTY, 2);
    g_wr8(GS_BLOCK + GS_GLOBE, 1);
    EXPECT_EQ(screen(OPTIONS, {{EV_HOME}}), 0x4780fcu);
    EXPECT_EQ(g_rd8(GS_BLOCK + GS_DIFFICULTY), 255u);
    EXPECT_EQ(g_rd8(GS_BLOCK + GS_GLOBE), 255u);
}

// The options screen's commands reach F+2208: its frame holds them all, so
// its caller's frame keeps its bytes; the redraw's operand is 0.
TEST_F(Options, TheFrameHoldsEveryRecordTheScreenWrites)
{
    const uint32_t caller = rt_frame_push(64);
    g_fill(caller, 0x5a, 64);
    uint32_t redraw_operand = 1, select_previous = 0;
    while_running = [&] {
        redraw_operand = g_rd32(frame + 2136 + 16);
        select_previous = g_rd32(frame + 2192 + 8);
    };
    EXPECT_EQ(screen(OPTIONS, {{EV_HOME}}), 0x4780fcu);
    EXPECT_EQ(redraw_operand, 0u);
    EXPECT_EQ(select_previous, 0x4e5768u);
    EXPECT_GE(caller, frame + 2208);
    for (uint32_t i = 0; i < 64; i++)
        ASSERT_EQ(g_rd8(caller + i), 0x5a) << i;
    rt_frame_pop(64);
}

TEST_F(Options, TheHighlightFollowsTheSelectionAndLeftAndRightStepTheValue)
{
    EXPECT_EQ(screen(OPTIONS, {{EV_UP}, {EV_DOWN}, {EV_DOWN}, {EV_NEXT}, {EV_PREVIOUS}, {EV_HOME}}), 0x4780fcu);
    EXPECT_EQ(runner.choices, (std::vector<std::string>{"9001+1", "9001-1", "9005+1", "9005-1", "9001+1", "9001-1",
                                                        "9002+1", "9007+1", "9007-1"}));
    EXPECT_EQ(g_rd32(S + SC_SELECTION), 1u);
    EXPECT_EQ(runner.sounds, (std::vector<uint32_t>{28, 28, 28, 28, 28, 28, 29}));
    // The buttons slid in to x -2368 from both sides.
    for (uint32_t at : {608u, 692u, 776u, 860u, 944u})
        EXPECT_EQ(int32_t(g_rd32(frame + at + IT_POS)), -2368) << at;
}

TEST_F(Options, TheHistoryScreenLeadsToTheMovieTheCreditsOrBack)
{
    const leave_case cases[] = {
        {"movie", {{EV_ACCEPT}}, 0x484fbc},
        {"credits", {{EV_DOWN}, {EV_CLICK}}, 0x485040},
        {"accept_area", {{EV_DECOR_CLICK, -1, 0}}, 0x484fbc},
        {"title_area", {{EV_DECOR_CLICK, -1, 1}}, 0x4780fc},
        {"back_area", {{EV_DECOR_CLICK, -1, 2}}, OPTIONS},
        {"back", {{EV_BACK}}, OPTIONS},
        {"timeout", {}, OPTIONS},
    };
    for (const leave_case& k : cases) {
        SCOPED_TRACE(k.what);
        EXPECT_EQ(screen(HISTORY, k.script), k.next);
    }
    EXPECT_TRUE(log.starting("sound_play").empty());
    EXPECT_EQ(log.starting("sceneInit"), (std::vector<std::string>{"sceneInit(50fad8,4780fc,4824c8,477b90,0)"}));
    // The back hot area starts at x 170 here, at 130 on the options screen.
    EXPECT_EQ(int32_t(g_rd32(frame + 936 + IT_HOT)), 170);
}

} // namespace
} // namespace options_test
