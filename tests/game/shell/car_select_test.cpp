// The car select under a scripted scene runner: every game function it
// reaches is a recording stand-in; each run of the Scene ends the way the
// test's script says.
#include "game/shell/car_select.h"

#include "game/shell/level_loader.h"
#include "game/shell/menu_commands.h"
#include "game/shell/scenes.h"
#include "game/shell/screen_frame.h"
#include "host/runtime/front_screen.h"
#include "host/runtime/guest_mem.h"
#include "kit/calls.h"
#include "kit/guest.h"
#include "kit/host.h"
#include "kit/scene_frame.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

void rt_bind_shell();

namespace car_select_test {
namespace {

using kit::call_line;

constexpr uint32_t CAR_SELECT = 0x47baa0, SETUP = 0x624ea8, BANK = 0x1100100, PICTURE_NAMES = 0x4e8024;

// The names are keys as well as labels: `answer()` picks its reply by them and the tests search
// the log for them, so a name changed here has to change there too.
const struct {
    uint32_t address;
    const char* name;
} game_functions[] = {
    {0x469f08, "sceneInit"},          {0x469c40, "scene_image_init"},   {0x46a15c, "scene_add_item"},
    {0x46a138, "scene_add_decor"},    {0x46a18c, "scene_add_action"},   {0x46a324, "scene_load_resources"},
    {0x469c78, "scene_image_load"},   {0x46a5fc, "sceneRun"},           {0x469cdc, "scene_choice_get"},
    {0x4ad848, "gpu_frame_begin"},    {0x451f28, "fontPrintCenteredXY"}, {0x495b14, "en2_display_495b14"},
    {0x499408, "en7_file_build_path"}, {0x452d28, "game_set_palette_mode"}, {0x452d48, "fontColorByteSet"},
    {0x463cc8, "session_slots_reset"}, {0x463514, "session_set_current"}, {0x4632f4, "net_wait_ready"},
    {0x4637c4, "net_join"},           {0x46f780, "nop_46f780"},         {0x493748, "en4_input_poll"},
    {0x4936ac, "en4_input_check"},    {0x44edb0, "pickupCountersReset"}, {0x469cc4, "carsys_scene_choice_set"},
    {0x46f784, "bg_tim_load"},        {0x46f7c4, "bg_tim_draw"},        {0x4775f8, "clear624db8"},
    {0x474154, "timer_wait"},
};

// One run of the Scene: how it ends, which button holds the selection, the
// car on the turntable and, in a network game, what the claim answers.
struct run {
    // Goes into the Scene's byte at +68. The scripts use 0 for a run that ended on a button, after
    // which the screen acts on `selected`; with 1 or 2 the screen is expected to hand `result`
    // straight back.
    uint8_t kind;
    // Either 788 or 872 matters here: `answer()` maps 872 to list index 1 and any other value to
    // index 0.
    uint32_t selected; // frame offset of the selected button
    uint8_t car;
    // Reply of `net_join`: 2 grants the car, 1 refuses it with the "taken" message, and 0 refuses
    // it without one.
    uint32_t join = 0;
    uint32_t result = 0x480c08;
};

// Fixture whose members last for one test, across several `call()`s. Only the log lines are
// cleared per call; `runs`, `found`, `screens`, `pressed` and guest memory carry over, so a test
// that loops has to reset what it depends on.
struct CarSelect : kit::guest_process {
    kit::call_log log;
    std::deque<run> runs;
    run current{};
    // Number of `net_wait_ready` calls still to be answered "not ready". It keeps counting down
    // below zero once used up, so it is assigned anew before each call that needs a wait.
    int not_ready = 0;
    // The one control `en4_input_check` reports as held; 0 means no key at all.
    uint32_t pressed = 0;
    // Guest address of the screen's frame, learnt from the first argument of `scene_image_init`.
    // The tests go on reading through it after the screen has returned.
    uint32_t frame = 0;
    std::vector<front_screen> screens; // the screen the key script saw at each network wait and run
    // What each run found: button x positions, the two cars' shown words and
    // the Scene's done flag, selection, active commands and events.
    std::vector<std::vector<int32_t>> found;

    CarSelect()
    {
        bind({rt_bind_shell});
        for (const auto& f : game_functions) {
            // answered here, also where the shell's own are bound
            kit::stand_in_anyway(log, f.address, f.name);
        }
        log.answer = [this](const std::string& name, const std::vector<uint32_t>& w) { return answer(name, w); };
        rt_frame_push(16);
        // The screen copies this word into its commands at 1636 and 1668, where the tests look for
        // BANK.
        g_wr32(0x626010, BANK);
        // Three different values, so that counters copied in the wrong order into the button
        // events would show up.
        const uint8_t counters[] = {18, 19, 20};
        g_write(0x4e8064, counters, 3);
        // The choice the first run starts from; it comes back in the log as
        // `carsys_scene_choice_set` with 4.
        g_wr8(SH_CAR_BEFORE_FIRST, 4);
        // Each car gets its own name pointer, 0x4e9000 plus its number, so the argument of
        // `bg_tim_load` tells which car's picture was asked for.
        for (uint32_t car = 0; car < 15; car++)
            g_wr32(PICTURE_NAMES + 4 * car, 0x4e9000 + car);
    }

    uint32_t answer(const std::string& name, const std::vector<uint32_t>& w)
    {
        if (name == "scene_image_init")
            frame = w[0];
        if (name == "sceneRun" || name == "net_wait_ready")
            screens.push_back(front_screen_current());
        if (name == "sceneRun") {
            // A script that runs dry fails the test, but still ends the run with kind 1 so that
            // the screen returns instead of asking for further runs without end.
            if (runs.empty()) {
                ADD_FAILURE() << "more runs than scripted";
                g_wr8(SCENE_SHELL + 68, 1);
                return 0x4780fc;
            }
            current = runs.front();
            runs.pop_front();
            // Taken before the writes below, which overwrite most of these words. The order is x
            // of 788, x of 872, the words of 1036 and 956, then the Scene's +64, +72, +2720 and
            // +2764; comparisons with `found` rely on it.
            found.push_back({int32_t(g_rd32(frame + 788 + 28)), int32_t(g_rd32(frame + 872 + 28)),
                             g_rd16(frame + 1036 + 12), g_rd16(frame + 956 + 12),
                             int32_t(g_rd32(SCENE_SHELL + 64)), int32_t(g_rd32(SCENE_SHELL + 72)),
                             int32_t(g_rd32(SCENE_SHELL + 2720)),
                             int32_t(g_rd32(SCENE_SHELL + 2764))});
            g_wr8(SCENE_SHELL + 68, current.kind);
            // The Scene's item list holds the two buttons; the run leaves its state behind.
            g_wr32(SCENE_SHELL + 188, frame + 788);
            // The list has four-byte entries and +72 is an index into it: `selected` 872 gives
            // index 1, whose entry at 188 + 4 holds frame + 872.
            g_wr32(SCENE_SHELL + 188 + 4, frame + 872);
            g_wr32(SCENE_SHELL + 72, current.selected == 872 ? 1 : 0);
            // Leftover non-zero values. A following run has to find 0 in all three, which proves
            // that the screen cleared them itself.
            for (uint32_t field : {64, 2720, 2764})
                g_wr32(SCENE_SHELL + field, 3);
            g_wr32(frame + 788 + 28, 0);
            // Leaves the two cars' words the opposite of a fresh start, which has 1 at the record
            // 1036 and 0 at 956.
            g_wr16(frame + 1036 + 12, 0);
            g_wr16(frame + 956 + 12, 1);
            return current.result;
        }
        if (name == "scene_choice_get")
            return current.car;
        if (name == "net_join")
            return current.join;
        // With `not_ready` 3 the replies are 0, 0, 0, 1, so a full wait takes four calls.
        if (name == "net_wait_ready")
            return not_ready-- > 0 ? 0 : 1;
        // Bit 0x100 is set whether or not the key is held, so a screen that tested the whole word
        // would take an idle control for a pressed one. The check of `pressed` itself keeps a
        // query for control 0 from matching "no key".
        if (name == "en4_input_check")
            return pressed && w[0] == pressed ? 0x100 | 1 : 0x100;
        return 0;
    }

    // Runs the screen once for a game type, a player count and a first choosing player, and
    // returns the address of the screen to go to next. Scripted runs have to be queued beforehand.
    uint32_t call(uint8_t type, uint8_t players = 1, uint8_t first = 0)
    {
        // All 52 bytes start as 7, so a byte the screen leaves alone can be told from one it sets
        // to 255 or to a car.
        g_fill(SETUP, 7, 52);
        g_wr8(SETUP, type);
        g_wr8(SETUP + 1, players);
        g_wr8(SETUP + 3, first);
        log.lines.clear();
        const uint32_t top = rt_frame_top();
        const uint32_t r = uint32_t(rt_call(CAR_SELECT, nullptr, 0));
        // The screen has to release exactly the frame it took, whichever way it leaves.
        EXPECT_EQ(rt_frame_top(), top);
        return r;
    }
    // The opening parenthesis keeps a name from also matching a longer one that begins with it.
    std::vector<std::string> calls_of(const std::string& name) const { return log.starting(name + "("); }
    // The lines logged behind the first occurrence of `line`, or an empty list when it was not
    // logged. With a repeated line, later occurrences are part of the result.
    std::vector<std::string> after(const std::string& line) const
    {
        for (size_t i = 0; i < log.lines.size(); i++)
            if (log.lines[i] == line)
                return {log.lines.begin() + long(i) + 1, log.lines.end()};
        return {};
    }
};

// The screen's frame records and the game's words it reaches, pinned whole.
TEST(CarSelectLayout, TheFrameRecordsAndWordsWhole)
{
    // A frame placed at address 0 makes each record's address equal to its offset.
    const car_select_frame f{0};
    const std::pair<int64_t, int64_t> fields[] = {
        {SH_CAR_SELECT_FRAME, 2672}, {f.label().address(), 608}, {f.accept().address(), 788},
        {f.info().address(), 872}, {f.shown_car().address(), 1036}, {f.hidden_car().address(), 956},
        {f.car().address(), 1196}, {f.events().address(), 1596}, {f.events().counters().address(), 1632},
        {f.counters().address(), 2668}, {SH_CAR_COUNTERS, 0x4e8064},
        {SH_CAR_BEFORE_FIRST, 0x4e8021}, {SH_CAR_PICTURES, 0x4e8024}, {SH_SYNC_CAR_SELECT, 19},
    };
    for (size_t i = 0; i < std::size(fields); i++)
        EXPECT_EQ(fields[i].first, fields[i].second) << i;
}

TEST_F(CarSelect, TheNextAndBackScreensFollowTheGameType)
{
    const struct {
        uint8_t type;
        uint32_t next, back;
    } cases[] = {{0, 0x4780fc, 0},        {1, 0x480c08, 0x478edc}, {2, 0x480c08, 0x47a18c}, {3, 0x47e624, 0x47a388},
                 {4, 0x480c8c, 0x47a388}, {5, 0x47e010, 0x47a18c}, {6, 0x47e010, 0x47a18c}, {7, 0x47e010, 0x47a18c},
                 {8, 0x4780fc, 0}};
    for (const auto& c : cases) {
        // The run ends at once: what is checked, the accept button's target at +80 and the back
        // screen given to `sceneInit`, is set while the screen is built.
        runs = {{1, 0, 0, 0, 0x4780fc}};
        call(c.type);
        EXPECT_EQ(g_rd32(frame + 788 + 80), c.next) << int(c.type);
        EXPECT_EQ(calls_of("sceneInit")[0], call_line("sceneInit", {SCENE_SHELL, 0x4780fc, c.back, 0, 0}))
            << int(c.type);
    }
}

TEST_F(CarSelect, EntryClearsTheCarsOfTheChoosingPlayersAndBuildsTheScene)
{
    // Cleared are the cars from `first` up to but not including `players`: 4 and 2 clear entries 2
    // and 3, which are setup bytes +7 and +8. When `first` equals or exceeds `players`, as in the
    // last two cases, nothing is cleared.
    const struct {
        uint8_t players, first;
        std::vector<uint8_t> cars; // +5 .. +12 after entry
    } cases[] = {{1, 0, {255, 7, 7, 7, 7, 7, 7, 7}},
                 {4, 2, {7, 7, 255, 255, 7, 7, 7, 7}},
                 {2, 2, {7, 7, 7, 7, 7, 7, 7, 7}},
                 {2, 5, {7, 7, 7, 7, 7, 7, 7, 7}}};
    for (const auto& c : cases) {
        runs = {{2, 0, 0, 0, 0x478edc}};
        EXPECT_EQ(call(1, c.players, c.first), 0x478edcu);
        std::vector<uint8_t> cars(8);
        g_read(SETUP + 5, cars.data(), 8);
        EXPECT_EQ(cars, c.cars) << int(c.players) << " " << int(c.first);
    }
    // From here on the frame and the log are those of the last case, since `call()` clears the log
    // each time.
    const uint32_t f = frame;
    EXPECT_EQ(log.lines[0], call_line("session_slots_reset"));
    EXPECT_EQ(calls_of("scene_add_item"),
              (std::vector<std::string>{call_line("scene_add_item", {SCENE_SHELL, f + 788}),
                                        call_line("scene_add_item", {SCENE_SHELL, f + 872})}));
    EXPECT_EQ(calls_of("scene_add_decor").size(), 10u);
    const std::vector<std::string> actions = calls_of("scene_add_action");
    ASSERT_EQ(actions.size(), 118u);
    EXPECT_EQ(actions[0], call_line("scene_add_action", {SCENE_SHELL, 7, 0, 2, f + 1636}));
    EXPECT_EQ(actions[60], call_line("scene_add_action", {SCENE_SHELL, 7, f + 788, 2, f + 2344}));
    EXPECT_EQ(actions[117], call_line("scene_add_action", {SCENE_SHELL, 2, f + 1596, 0, f + 2548}));
    const std::vector<std::string> before_run = {
        call_line("scene_load_resources", {SCENE_SHELL, 0x4e295b}), call_line("scene_image_load", {f}),
        call_line("pickupCountersReset"),                        call_line("clear624db8"),
        call_line("session_set_current", {19}),                  call_line("net_wait_ready", {19, 20}),
        call_line("carsys_scene_choice_set", {f + 1196, 4}),    call_line("sceneRun", {SCENE_SHELL})};
    const std::vector<std::string> rest = after(actions.back());
    // The iterators below reach eight lines in, so a shorter log has to stop the test here.
    ASSERT_GE(rest.size(), 8u);
    EXPECT_EQ(std::vector<std::string>(rest.begin(), rest.begin() + 8), before_run);
    // The counters reach the button events; the car steps skip locked cars through their validator.
    EXPECT_EQ(g_rd8(f + 1596 + 36 + 2), 20u);
    EXPECT_EQ(int32_t(g_rd32(f + 1596)), -1);
    // The three commands that change the car: one back, a random one and one forward. Word +12 is
    // the item they act on and +24 the validator.
    for (uint32_t step : {2008u, 2064u, 2260u}) {
        EXPECT_EQ(g_rd32(f + step + 12), f + 1196) << step;
        EXPECT_EQ(g_rd32(f + step + 24), 0x47770cu) << step;
    }
    EXPECT_EQ(g_rd32(f + 2064 + 16), 2u);                  // random
    EXPECT_EQ(g_rd32(f + 2420 + 16), 0x9f6c1cu);          // counter 0 unlocks car 12
    EXPECT_EQ(g_rd32(f + 2396 + 16), 0x9f6c1du);          // counter 1 car 13
    EXPECT_EQ(g_rd32(f + 2468 + 16), f + 2636);            // a redraw of the rectangle
    EXPECT_EQ(g_rd32(f + 2636 + 8), 640u);
    EXPECT_EQ(g_rd32(f + 1668 + 28), BANK);
    EXPECT_EQ(g_rd32(SCENE_SHELL + 76), f);
    EXPECT_EQ(g_rd32(f + 608 + 8), CLS_LABEL);
    EXPECT_EQ(log.lines.back(), call_line("fontColorByteSet", {6}));
}

// The frame as the first run finds it, every item and command, and the 118
// actions as registered, all whole (a tournament: button 9001 leads on to
// 0x480c08).
TEST_F(CarSelect, TheItemsCommandsAndActionsWhole)
{
    constexpr uint32_t SCENE = 0x50fad8, BUTTON = 0x4e5798, AREA = 0x4e57a0;
    std::string built;
    // The copy is captured by value because `log.answer` is replaced next; calling the member from
    // inside the lambda would call the lambda itself.
    const auto answer = log.answer;
    log.answer = [&, answer](const std::string& name, const std::vector<uint32_t>& w) -> uint32_t {
        // The snapshot has to come before the fixture's answer, which disturbs the frame, and is
        // taken for the first run alone.
        if (name == "sceneRun" && built.empty())
            built = kit::guest_bytes(frame, 2672);
        return answer(name, w);
    };
    runs = {{1, 0, 0, 0, 0x4780fc}};
    call(1);
    ASSERT_EQ(built.size(), 2672u);
    const uint32_t f = frame;
    // Reads from the snapshot by frame offset, not from guest memory, which has changed by the
    // time of the checks.
    auto rd = [&](uint32_t at, int bytes) { return kit::scene_word(built, at, bytes); };
    const std::vector<kit::scene_item> items = {
        {788, BUTTON, 9001, 1, 0, 4094, {-1120, 0, 1440}, {0, 0, 0}, {-110, 165, 110, 195}, true, 0x480c08},
        {872, BUTTON, 9002, 1, 0, 4094, {1120, 0, 1072}, {0, 0, 0}, {-110, 119, 110, 149}, true, 0},
        {1436, AREA, 9004, 1, 1, -1, {-256, -640, -240}, {0, 170, 0}, {-215, -165, -182, -90}, true, 0},
        {1356, AREA, 9004, 1, 1, -1, {256, -640, -240}, {0, 170, 2048}, {182, -165, 215, -90}, true, 0},
        {1196, AREA, 9005, 1, 1, -1, {0, -880, -80}, {0, 0, 0}, {0, 0, 0, 0}, false, 0},
        {1036, AREA, 9006, 1, 0, 4094, {-1600, 0, 816}, {0, 0, 0}, {0, 0, 0, 0}, false, 0},
        {956, AREA, 9007, 0, 0, 4094, {-1600, 0, 816}, {0, 0, 0}, {0, 0, 0, 0}, false, 0},
        {608, 0x4e5740, 0, 1, 1, -1, {0, 0, 0}, {0, 0, 0}, {0, 0, 0, 0}, false, 0},
        {704, 0x4e5730, 0, 1, 1, -1, {0, 0, 0}, {0, 0, 0}, {0, 0, 0, 0}, false, 0},
        {1116, AREA, 0, 0, 1, -1, {0, 0, 0}, {0, 0, 0}, {-300, -210, -170, -190}, true, 0},
        {1276, AREA, 0, 0, 1, -1, {0, 0, 0}, {0, 0, 0}, {-100, -210, 100, -190}, true, 0},
        {1516, AREA, 0, 0, 1, -1, {0, 0, 0}, {0, 0, 0}, {170, -210, 300, -190}, true, 0},
    };
    kit::expect_scene_items(built, items, BUTTON);
    // Commands: the words +0 and +4 (frames, where the command is timed), +8
    // class, +12 target and on to the record's end; F marks a frame offset, U
    // a word the command does not use.
    constexpr int64_t F = kit::FRAME_AT, U = kit::UNUSED;
    constexpr int32_t UNTIMED = kit::UNTIMED;
    // A row gives offset, size, class, timing and the words from +12 on. For 2008 with size 28,
    // the four words lie at +12 to +24, the last being the validator, and 2008 + 28 = 2036 is
    // where the next record starts.
    const std::vector<kit::scene_command> commands = {
        {1636, 32, 0x4e5794, UNTIMED, {U, 28, 0, 0, BANK}},
        {1668, 32, 0x4e5794, UNTIMED, {U, 29, 0, 0, BANK}},
        {1700, 28, 0x4e5778, 8, {F + 1436, 0, 512, 0}},
        {1728, 28, 0x4e577c, 5, {F + 1196, -64, 0, 0}},
        {1756, 28, 0x4e5784, -1, {F + 1196, 0, -640, -120}},
        {1784, 28, 0x4e5780, -1, {F + 1196, 2048, 0, 0}},
        {1812, 28, 0x4e577c, 7, {F + 788, 160, 0, 0}},
        {1840, 28, 0x4e5778, 8, {F + 1356, 0, 512, 0}},
        {1868, 28, 0x4e5790, -1, {F + 872, 0, -1, 0}},
        {1896, 28, 0x4e577c, 10, {F + 1196, 0, 0, -320}},
        {1924, 28, 0x4e5738, UNTIMED, {F + 608, F + 1196, F + 608, 0x477b64}},
        {1952, 28, 0x4e5790, -1, {F + 788, 0, 1, 0}},
        {1980, 28, 0x4e577c, 5, {F + 1196, 64, 0, 0}},
        {2008, 28, 0x4e5790, -1, {F + 1196, 0, -1, 0x47770c}},
        {2036, 28, 0x4e5784, -1, {F + 1196, -320, -880, -80}},
        {2064, 28, 0x4e5790, -1, {F + 1196, 2, 0, 0x47770c}},
        {2092, 28, 0x4e577c, 5, {F + 1196, -64, 0, 0}},
        {2120, 28, 0x4e577c, 7, {F + 872, -160, 0, 0}},
        {2148, 28, 0x4e577c, 5, {F + 1196, 64, 0, 0}},
        {2176, 28, 0x4e5738, UNTIMED, {F + 608, F + 1196, F + 608, 0x477b2c}},
        {2204, 28, 0x4e577c, 10, {F + 1196, 0, -32, 8}},
        {2232, 28, 0x4e5784, -1, {F + 1196, 320, -880, -80}},
        {2260, 28, 0x4e5790, -1, {F + 1196, 0, 1, 0x47770c}},
        {2288, 28, 0x4e5778, -1, {F + 1196, 20, 0, 0}},
        {2316, 28, 0x4e5790, -1, {F + 872, 0, 1, 0}},
        {2344, 28, 0x4e5790, -1, {F + 788, 0, -1, 0}},
        {2372, 24, 0x4e573c, UNTIMED, {F + 1036, F + 1196, F + 1036}},
        {2396, 24, 0x4e5754, UNTIMED, {SCENE, 0x9f6c1d, 1}},
        {2420, 24, 0x4e5754, UNTIMED, {SCENE, 0x9f6c1c, 1}},
        {2444, 24, 0x4e573c, UNTIMED, {F + 956, F + 1196, F + 956}},
        {2468, 20, 0x4e5770, UNTIMED, {SCENE, F + 2636}},
        {2508, 20, 0x4e5760, UNTIMED, {SCENE, 2}},
        {2528, 20, 0x4e5760, UNTIMED, {SCENE, 0}},
        {2548, 20, 0x4e5760, UNTIMED, {SCENE, 1}},
        {2568, 20, 0x4e5770, UNTIMED, {SCENE, 0}},
        {2588, 16, 0x4e578c, -1, {F + 956}},
        {2604, 16, 0x4e576c, UNTIMED, {SCENE}},
        {2620, 16, 0x4e5768, UNTIMED, {SCENE}},
        {2652, 16, 0x4e5788, -1, {F + 1036}},
    };
    kit::expect_scene_commands(built, f, commands);
    // The button events: a wait-input without idle limit on the Scene, with the three counters.
    EXPECT_EQ((std::vector<int32_t>{rd(1596, 4), rd(1600, 4), rd(1604, 4), rd(1608, 4), rd(1632, 1), rd(1633, 1),
                                    rd(1634, 1)}),
              (std::vector<int32_t>{-1, -1, 0x4e5748, int32_t(SCENE), 18, 19, 20}));
    // The rectangle that the redraw command at 2468 points to. It lies among the commands, between
    // the end of the record at 2620 and the start of the one at 2652.
    EXPECT_EQ((std::vector<int32_t>{rd(2636, 4), rd(2640, 4), rd(2644, 4), rd(2648, 4)}),
              (std::vector<int32_t>{90, 5, 640, 475}));

    // The actions, rows of one event and item joined: r run, x remove, a add, each with its command.
    const std::vector<kit::scene_actions> joined = {
        {7, 0, "r1636 r2620 r2568"}, {8, 0, "r1636 r2604 r2568"},
        {17, 1436, "r1668 r1636 x1596 a2568 x2288 a1700 a1980"},
        {17, 1356, "r1668 r1636 x1596 a2568 x2288 a1840 a2092"},
        {3, 0, "r1668 r2568 x1596 a2528"}, {14, 0, "r1668 r2568 x1596 a2528"}, {17, 1116, "r1668 x1596 a2528"},
        {18, 0, "r1668 r2420"}, {19, 0, "r1668 r2396"}, {15, 0, "r1668 x1596 a2548"},
        {17, 1276, "r1668 x1596 a2548"}, {16, 0, "r1668 x1596 a2508"}, {17, 1516, "r1668 x1596 a2508"},
        {0, 0, "a2468 a2568 a1812 a2120 r2260 r2372 r2444"}, {2, 1812, "r1636 r1952 a2176 a2288 x2568 a1596"},
        {7, 788, "r2344 r2316"}, {8, 788, "r2344 r2316"}, {3, 788, "r2652 r2588"}, {14, 788, "r2652 r2588"},
        {7, 872, "r1868 r1952"}, {8, 872, "r1868 r1952"}, {9, 0, "r1636 x1596 a2568 x2288 a1700 a1980"},
        {2, 1980, "r2008 r2372 r2444 r2036 a2148"}, {2, 2148, "a2288 x2568 a1596"},
        {10, 0, "r1636 x1596 a2568 x2288 a1840 a2092"}, {2, 2092, "r2260 r2372 r2444 r2232 a1728"},
        {2, 1728, "a2288 x2568 a1596"}, {11, 0, "r1924 r1636 x1596 a2568 x2288 a1700 a1840 a1896"},
        {2, 1896, "r2064 r2372 r2444 r1756 r1784 a2204"}, {2, 2204, "a2288 x2568 a1596"}, {2, 1596, "a2548"},
    };
    // Each letter and offset becomes one call. The row {7, 0, "r1636 ..."} starts with the words
    // SCENE, 7, 0, 2, f + 1636, so r is 2; the closing "a2548" gives SCENE, 2, f + 1596, 0, f +
    // 2548, so a is 0.
    const std::vector<std::string> want = kit::scene_action_lines(SCENE, f, joined);
    // Checks the table itself, so that a dropped entry is reported as a wrong count before the
    // long comparison.
    ASSERT_EQ(want.size(), 118u);
    EXPECT_EQ(calls_of("scene_add_action"), want);
}

TEST_F(CarSelect, EachCommandKeepsToItsOwnRecordAndTheFrameToItself)
{
    // The words just above the frame (past the test build's red zone) belong to its caller.
    const uint32_t end = rt_frame_top(), above = end + rt_frame_red_zone();
    // Two different patterns, so that a write past the frame's end shows in either word.
    g_wr32(above, 0x5a5a5a5a);
    g_wr32(above + 4, 0xa5a5a5a5);
    runs = {{1, 0, 0, 0, 0x4780fc}};
    call(1);
    // The frame has to end exactly at the old top, otherwise the marked words would not be the
    // ones next to it.
    ASSERT_EQ(frame + SH_CAR_SELECT_FRAME, end);
    EXPECT_EQ(g_rd32(above), 0x5a5a5a5au);
    EXPECT_EQ(g_rd32(above + 4), 0xa5a5a5a5u);
    // The show command's short record ends where the down key's begins.
    EXPECT_EQ(g_rd32(frame + 2604 + 8), CLS_SELECT_NEXT);
    EXPECT_EQ(g_rd32(frame + 2620 + 8), CLS_SELECT_PREVIOUS);
    EXPECT_EQ(g_rd32(frame + 2588 + 12), frame + 956);
}

TEST_F(CarSelect, ASinglePlayerTakesTheCarOnAccept)
{
    // Neither of these types claims the car over the network, so the choice goes straight into
    // setup byte +5.
    for (uint8_t type : {1, 3}) {
        runs = {{0, 788, 9, 0, 0x480c08}};
        EXPECT_EQ(call(type), 0x480c08u);
        EXPECT_EQ(g_rd8(SETUP + 5), 9u);
        EXPECT_TRUE(calls_of("net_join").empty());
        // The accepted car is read from the item at 1196, followed by a wait of half a second and
        // the font colour set back to 6.
        const std::vector<std::string> tail = {call_line("scene_choice_get", {frame + 1196}),
                                               call_line("timer_wait", {500000, 500000}),
                                               call_line("fontColorByteSet", {6})};
        EXPECT_EQ(std::vector<std::string>(log.lines.end() - 3, log.lines.end()), tail);
    }
}

TEST_F(CarSelect, ANetworkClaimRefusedRunsTheSceneAgainUntilTheCarIsGranted)
{
    // The three claims cover the three replies: car 3 is held by another player, car 4 is refused
    // without a message and car 5 is granted. The screen has to stay in its loop through the first
    // two.
    runs = {{0, 788, 3, 1}, {0, 788, 4, 0}, {0, 788, 5, 2, 0x47e010}};
    EXPECT_EQ(call(5), 0x47e010u);
    EXPECT_EQ(g_rd8(SETUP + 5), 5u);
    EXPECT_EQ(calls_of("net_join"), (std::vector<std::string>{call_line("net_join", {3}), call_line("net_join", {4}),
                                                              call_line("net_join", {5})}));
    // A car another player holds shows the message for one to two seconds.
    EXPECT_EQ(calls_of("fontPrintCenteredXY"),
              std::vector<std::string>{call_line("fontPrintCenteredXY", {2, 319, 299, 0x4e296b})});
    // One long wait for the single message and one short wait for the accepted car; the refusal of
    // car 4 adds none.
    EXPECT_EQ(calls_of("timer_wait"), (std::vector<std::string>{call_line("timer_wait", {1000000, 2000000}),
                                                                call_line("timer_wait", {500000, 500000})}));
    EXPECT_EQ(calls_of("sceneRun").size(), 3u);
}

TEST_F(CarSelect, ARunAfterARefusalStartsAfresh)
{
    runs = {{0, 788, 3, 0}, {1, 788, 3, 0, 0x4780fc}};
    EXPECT_EQ(call(6), 0x4780fcu);
    const uint32_t f = frame;
    // With reply 0 the restart follows the claim directly: both buttons go back to choice 0 and
    // the car to the stored 4, not to the refused 3.
    const std::vector<std::string> between = {call_line("carsys_scene_choice_set", {f + 788, 0}),
                                              call_line("carsys_scene_choice_set", {f + 872, 0}),
                                              call_line("carsys_scene_choice_set", {f + 1196, 4}),
                                              call_line("sceneRun", {SCENE_SHELL})};
    const std::vector<std::string> rest = after(call_line("net_join", {3}));
    EXPECT_EQ(std::vector<std::string>(rest.begin(), rest.begin() + 4), between);
    // The frame and the Scene as the second run found them.
    ASSERT_EQ(found.size(), 2u);
    // The first run left x at 0, the cars' words swapped and 3 in three Scene fields, so these
    // values can only come from the screen setting them again.
    EXPECT_EQ(found[1], (std::vector<int32_t>{-1120, 1120, 1, 0, 0, 0, 0, 0}));
    EXPECT_EQ(g_rd32(f + 872 + 28 + 8), 1072u);
}

TEST_F(CarSelect, TheInformationPictureShowsAndTheNextRunStartsOnTheSameCar)
{
    for (uint8_t car : {0, 6}) {
        runs = {{0, 872, car}, {2, 788, car, 0, 0x478edc}};
        EXPECT_EQ(call(1), 0x478edcu);
        // One car back, wrapping at 14: car 0 gives 13 and car 6 gives 5. The Scene's event 0 runs
        // the forward step at 2260, so starting one car earlier brings up the same car again.
        const uint8_t before = uint8_t((car + 13) % 14);
        EXPECT_EQ(g_rd8(SH_CAR_BEFORE_FIRST), before);
        const std::vector<std::string> rest = after(call_line("nop_46f780"));
        // The car's own picture is loaded and drawn, then stays for up to thirty seconds, after
        // which the Scene's image is loaded again because the picture has replaced it.
        const std::vector<std::string> want = {call_line("scene_choice_get", {frame + 1196}),
                                               call_line("bg_tim_load", {0x4e9000u + car}),
                                               call_line("bg_tim_draw"),
                                               call_line("en2_display_495b14"),
                                               call_line("timer_wait", {0, 30000000}),
                                               call_line("scene_image_load", {frame})};
        EXPECT_EQ(std::vector<std::string>(rest.begin(), rest.begin() + 6), want);
        EXPECT_EQ(calls_of("carsys_scene_choice_set").back(),
                  call_line("carsys_scene_choice_set", {frame + 1196, before}));
        EXPECT_EQ(g_rd8(SETUP + 5), 255u); // no car taken
        // The screen has stored its new starting car in guest memory, which lasts into the next
        // pass of the loop.
        g_wr8(SH_CAR_BEFORE_FIRST, 4);
    }
}

TEST_F(CarSelect, ControlsTwentyAndTwentyOneLeaveTheNetworkWaitToTheBackScreen)
{
    for (uint32_t control : {20u, 21u}) {
        // Two refusals are lined up but one is used: the key is looked at after the first "not
        // ready", and the screen leaves without asking again.
        not_ready = 2;
        pressed = control;
        // The same back screen that type 5 hands to `sceneInit`. No run is scripted, so reaching
        // the Scene would fail the test as well.
        EXPECT_EQ(call(5), 0x47a18cu);
        EXPECT_TRUE(calls_of("sceneRun").empty());
        EXPECT_EQ(calls_of("net_wait_ready").size(), 1u);
        EXPECT_EQ(g_rd8(SETUP + 5), 255u);
        EXPECT_EQ(log.lines.back(), call_line("fontColorByteSet", {6}));
    }
    // Without a key it waits until every player is there.
    not_ready = 3;
    // The loop above leaves control 21 held, which would end this wait early.
    pressed = 0;
    runs = {{1, 0, 0, 0, 0x4780fc}};
    call(5);
    // Three "not ready" replies and the final "ready" make four calls, with one input poll after
    // each failed one.
    EXPECT_EQ(calls_of("net_wait_ready").size(), 4u);
    EXPECT_EQ(calls_of("en4_input_poll").size(), 3u);
}

// A key script's wait for the car select is met only once the screen shows,
// after every player of the network game has come: not while it waits for them.
TEST_F(CarSelect, TheKeyScriptSeesTheCarSelectOnceEveryPlayerIsThere)
{
    not_ready = 2;
    runs = {{1, 0, 0, 0, 0x4780fc}};
    call(5);
    // Three network waits and one run make four entries. The third wait is the one answered
    // "ready" and still sees no screen, so the car select is announced after that reply and before
    // the Scene runs.
    const std::vector<front_screen> want = {front_screen::none, front_screen::none, front_screen::none,
                                            front_screen::car_select};
    EXPECT_EQ(screens, want);
}

} // namespace
} // namespace car_select_test
