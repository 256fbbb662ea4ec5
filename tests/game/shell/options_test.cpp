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
#include "kit/scene_frame.h"
#include "kit/scene_runner.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

void rt_bind_game();
void rt_bind_shell();

namespace options_test {
namespace {

// OPTIONS and HISTORY are both the addresses the tests call and values a screen can return, since
// each screen reports the next screen by its address. BANK is the operand the sound commands must
// carry at +28.
constexpr uint32_t S = SCENE_SHELL, BANK = 0x2000100, OPTIONS = 0x4824c8, HISTORY = 0x48429c;
// Only bytes 0 and 7 of each object are written here. Byte 7 holds the current value, so the two
// values sit at CHOICES + 7 and CHOICES + 15.
constexpr uint32_t CHOICES = 0x2000200; // two choice objects of 8 bytes
// Offsets of the two value items from the start of the options frame. The word at +4 of each item
// points to its choice object, or is zero when it has none.
constexpr uint32_t FIRST_VALUE = 1108, SECOND_VALUE = 1188;

using input = kit::scene_input;

struct Options : kit::guest_process {
    kit::call_log log;
    kit::scene_runner runner;
    // Guest address of the running screen's frame, learned in answer() when the screen builds its
    // file path. It is not cleared on return, so the tests can still work out item addresses from
    // it after screen() has finished.
    uint32_t frame = 0;
    // Set to false before calling screen() to leave both value items without a choice object.
    bool choice_objects = true;
    std::function<void()> while_running;
    std::string built; // the frame as the screen built it, taken when its Scene starts

    Options()
    {
        bind({rt_bind_game, rt_bind_shell});
        // The product's own adapters, with the frames they push.
        for (const bind::row& r : bind::gen_t_rows)
            if (r.address == OPTIONS || r.address == HISTORY)
                rt_bind(r.address, r.fn, r.name);
        // The names given here are the ones answer() compares and the ones that open each log
        // line, so a renamed entry needs the same change in answer() and in the expected lines.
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
        // The first argument is the path buffer inside the screen's frame, so taking off its
        // offset gives the frame's start. This has to happen before scene_load_resources, which
        // writes through frame.
        if (name == "en7_file_build_path")
            frame = w[0] - SF_PATH;
        if (name == "sceneInit")
            kit::scene_runner::init(w);
        // The options screen's scene files give its value items their choices.
        if (name == "scene_load_resources" && w[1] == 0x4e2a58 && choice_objects)
            for (uint32_t k = 0; k < 2; k++) {
                g_wr8(CHOICES + 8 * k, 9);
                // For k = 1 this stores CHOICES + 8 at frame + 1188 + 4, linking the second value
                // item to the second object.
                g_wr32(frame + (k ? SECOND_VALUE : FIRST_VALUE) + 4, CHOICES + 8 * k);
            }
        if (name == "choice_set" && g_rd32(w[0] + 4) != 0)
            g_wr8(g_rd32(w[0] + 4) + 7, uint8_t(w[1]));
        if (name == "sceneRun") {
            if (while_running)
                while_running();
            // Copied before runner.run(), because the run slides the buttons and changes their
            // positions. The layout tests therefore see the starting x values, such as -1248, and
            // not the resting -2368.
            built = kit::guest_bytes(frame, 2208);
            const uint32_t r = runner.run();
            // What the player left the two values at.
            g_wr8(CHOICES + 7, uint8_t(g_rd8(CHOICES + 7) + 1));
            // The second value grows by 2 and the first by 1, so a screen that swapped the two
            // when storing them would fail. The cast wraps at 256.
            g_wr8(CHOICES + 15, uint8_t(g_rd8(CHOICES + 15) + 2));
            return r;
        }
        return 0;
    }

    // Plays one script against one screen and returns the address it leads to. The log is cleared
    // first, so later checks on it see only the latest call. The frame top must be the same before
    // and after, which catches a screen that does not pop what it pushed.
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

// One way out: a label for the trace, the inputs to play, and the address the screen must return.
// An empty script means the player does nothing and the timeout ends the scene.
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
    // The values start at 1 and 0 and each pass feeds its results into the next. After nine cases
    // they are 10 and 18.
    uint8_t first = 1, second = 0;
    for (const leave_case& k : cases) {
        SCOPED_TRACE(k.what);
        g_wr8(0x624ea8 + 40, first);
        g_wr8(0x624ea8 + 41, second);
        EXPECT_EQ(screen(OPTIONS, k.script), k.next);
        EXPECT_EQ(g_rd8(0x624ea8 + 40), uint8_t(first + 1));
        EXPECT_EQ(g_rd8(0x624ea8 + 41), uint8_t(second + 2));
        first = g_rd8(0x624ea8 + 40);
        second = g_rd8(0x624ea8 + 41);
    }
    // The log holds only the last case by now, so one sound_play line means one per visit to the
    // screen, not one for the whole loop.
    EXPECT_EQ(log.starting("sound_play"), (std::vector<std::string>{"sound_play(1b,0,0,63)"}));
    // The last pass began one and two below the final values, so choice_set must have received 9
    // for the first item and 16 for the second.
    EXPECT_EQ(log.starting("choice_set"),
              (std::vector<std::string>{kit::call_line("choice_set", {frame + FIRST_VALUE, first - 1u}),
                                        kit::call_line("choice_set", {frame + SECOND_VALUE, second - 2u})}));
}

// A value item the scene files gave no choice reads 255, which is stored.
TEST_F(Options, AValueItemWithoutAChoiceStores255)
{
    choice_objects = false;
    g_wr8(0x624ea8 + 40, 2);
    g_wr8(0x624ea8 + 41, 1);
    EXPECT_EQ(screen(OPTIONS, {{EV_HOME}}), 0x4780fcu);
    EXPECT_EQ(g_rd8(0x624ea8 + 40), 255u);
    EXPECT_EQ(g_rd8(0x624ea8 + 41), 255u);
}

// The options screen's commands reach F+2208: its frame holds them all, so
// its caller's frame keeps its bytes; the redraw's operand is 0.
TEST_F(Options, TheFrameHoldsEveryRecordTheScreenWrites)
{
    // Pushed before the screen runs, so it stands for the caller's frame. Later frames lie at
    // lower addresses, and a write past the end of the screen's own frame would run up into this
    // 64-byte pattern.
    const uint32_t caller = rt_frame_push(64);
    g_fill(caller, 0x5a, 64);
    // Both start at values the checks reject, so the test cannot pass if while_running is never
    // called.
    uint32_t redraw_operand = 1, select_previous = 0;
    while_running = [&] {
        redraw_operand = g_rd32(frame + 2136 + 16);
        // This command starts at 2192 and is 16 bytes long, so it ends exactly at 2208, the frame
        // size the test requires.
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

// Up from the first button wraps to 9005, and each move takes the highlight off one button before
// putting it on the next. EV_NEXT and EV_PREVIOUS leave the button highlight alone and step 9007,
// the value item beside 9002.
TEST_F(Options, TheHighlightFollowsTheSelectionAndLeftAndRightStepTheValue)
{
    EXPECT_EQ(screen(OPTIONS, {{EV_UP}, {EV_DOWN}, {EV_DOWN}, {EV_NEXT}, {EV_PREVIOUS}, {EV_HOME}}), 0x4780fcu);
    EXPECT_EQ(runner.choices, (std::vector<std::string>{"9001+1", "9001-1", "9005+1", "9005-1", "9001+1", "9001-1",
                                                        "9002+1", "9007+1", "9007-1"}));
    // The selection counts from 0 at button 9001, so 1 is 9002, where one step up and two down
    // end.
    EXPECT_EQ(g_rd32(S + 72), 1u);
    // Six times 28: one when the slide-in ends, three for the moves and two for the value steps.
    // The 29 comes from leaving by EV_HOME.
    EXPECT_EQ(runner.sounds, (std::vector<uint32_t>{28, 28, 28, 28, 28, 28, 29}));
    // The buttons slid in to x -2368 from both sides.
    for (uint32_t at : {608u, 692u, 776u, 860u, 944u})
        EXPECT_EQ(int32_t(g_rd32(frame + at + 28)), -2368) << at;
}

// This screen has no value items, so its hot areas take decor indexes 0 to 2 instead of 2 to 4.
// The accept area leads where the selected button does, which is the movie until the selection
// moves.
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
    EXPECT_EQ(int32_t(g_rd32(frame + 936 + 52)), 170);
    // The three hot areas whole: accept, title, back.
    const struct {
        uint32_t at;
        int32_t hot[4];
    } areas[] = {{776, {-300, -210, -170, -190}}, {856, {-100, -210, 100, -190}}, {936, {170, -210, 300, -190}}};
    for (const auto& a : areas)
        for (uint32_t h = 0; h < 4; h++)
            EXPECT_EQ(int32_t(g_rd32(frame + a.at + 52 + 4 * h)), a.hot[h]) << a.at << " " << h;
}

// Every way out by the player plays sound 29 (accept) once, after the sound
// 28 that ends the buttons' slide-in and one 28 per move; the 30 seconds
// without input leave with none.
TEST_F(Options, EachWayOutByThePlayerPlaysTheAcceptSoundAndTheTimeoutNone)
{
    const struct {
        const char* what;
        uint32_t screen_fn;
        std::vector<input> script;
        // Expected for this case alone. For options_input that is 28 for the slide-in, 28 for each
        // of two moves down, then 29.
        std::vector<uint32_t> sounds;
    } cases[] = {
        {"options_home", OPTIONS, {{EV_HOME}}, {28, 29}},
        {"options_back", OPTIONS, {{EV_BACK}}, {28, 29}},
        {"options_accept_area", OPTIONS, {{EV_DECOR_CLICK, -1, 2}}, {28, 29}},
        {"options_title_area", OPTIONS, {{EV_DECOR_CLICK, -1, 3}}, {28, 29}},
        {"options_back_area", OPTIONS, {{EV_DECOR_CLICK, -1, 4}}, {28, 29}},
        {"options_input", OPTIONS, {{EV_DOWN}, {EV_DOWN}, {EV_ACCEPT}}, {28, 28, 28, 29}},
        {"options_audio_click", OPTIONS, {{EV_CLICK, 3}}, {28, 29}},
        {"options_history", OPTIONS, {{EV_UP}, {EV_CLICK}}, {28, 28, 29}},
        {"options_timeout", OPTIONS, {}, {28}},
        {"history_home", HISTORY, {{EV_HOME}}, {28, 29}},
        {"history_back", HISTORY, {{EV_BACK}}, {28, 29}},
        {"history_movie", HISTORY, {{EV_ACCEPT}}, {28, 29}},
        {"history_timeout", HISTORY, {}, {28}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        // The returned address is ignored here, as the tests of the ways out check it.
        screen(k.screen_fn, k.script);
        EXPECT_EQ(runner.sounds, k.sounds);
    }
}

// The options frame as built: every item (id, class, the words +12/+14/+16,
// position, hot spot and flag, a button's target) and every command.
TEST_F(Options, TheOptionsLayoutWhole)
{
    screen(OPTIONS, {{EV_HOME}});
    // Must stop the test on a mismatch, because rd copies from the buffer without a bounds check.
    ASSERT_EQ(built.size(), 2208u);
    // Reads a field of the copied frame by its offset. Two-byte fields are sign-extended, so FF FF
    // reads as -1 as the w16 column expects, while single bytes stay unsigned. Copying into the
    // low bytes of v relies on a little-endian host.
    auto rd = [this](uint32_t at, int bytes) {
        int32_t v = 0;
        memcpy(&v, built.data() + at, size_t(bytes));
        return bytes == 2 ? int32_t(int16_t(v)) : bytes == 1 ? int32_t(uint8_t(v)) : v;
    };
    const struct {
        uint32_t at, cls;
        // A button's hot spot matches its resting place at one eighth of the scale: x -2368 / 8 is
        // -296, its left edge, and z 720 / 8 is 90, midway between 75 and 105.
        int32_t id, w12, w14, w16, x, z, hot[4], flag;
        uint32_t target;
    } items[] = {
        {608, 0x4e5798, 9005, 1, 0, 0, -1248, -752, {-296, -109, -76, -79}, 1, 0x48429c},
        {692, 0x4e5798, 9001, 1, 0, 0, -3488, 720, {-296, 75, -76, 105}, 1, 0x4780fc},
        {776, 0x4e5798, 9002, 1, 0, 0, -1248, 352, {-296, 29, -76, 59}, 1, 0x4780fc},
        {860, 0x4e5798, 9003, 1, 0, 0, -3488, -16, {-296, -17, -76, 13}, 1, 0x484230},
        {944, 0x4e5798, 9004, 1, 0, 0, -3488, -384, {-296, -63, -76, -33}, 1, 0x484250},
        {1028, 0x4e57a0, 0, 0, 1, -1, 0, 0, {130, -210, 300, -190}, 1, 0},
        {1108, 0x4e57a0, 9006, 1, 0, 0, -640, 720, {0, 0, 0, 0}, 0, 0},
        {1188, 0x4e57a0, 9007, 1, 0, 0, -640, 352, {0, 0, 0, 0}, 0, 0},
        {1268, 0x4e57a0, 0, 0, 1, -1, 0, 0, {-300, -210, -170, -190}, 1, 0},
        {1348, 0x4e57a0, 0, 0, 1, -1, 0, 0, {-100, -210, 100, -190}, 1, 0},
    };
    for (const auto& k : items) {
        SCOPED_TRACE(k.at);
        EXPECT_EQ(rd(k.at, 2), k.id);
        EXPECT_EQ(uint32_t(rd(k.at + 8, 4)), k.cls);
        EXPECT_EQ(rd(k.at + 12, 2), k.w12);
        EXPECT_EQ(rd(k.at + 14, 2), k.w14);
        EXPECT_EQ(rd(k.at + 16, 2), k.w16);
        EXPECT_EQ(rd(k.at + 28, 4), k.x);
        EXPECT_EQ(rd(k.at + 32, 4), 0);
        EXPECT_EQ(rd(k.at + 36, 4), k.z);
        for (uint32_t h = 0; h < 4; h++)
            EXPECT_EQ(rd(k.at + 52 + 4 * h, 4), k.hot[h]) << h;
        EXPECT_EQ(rd(k.at + 68, 4), k.flag);
        // Only the button class has a word at +80. Buttons are 84 bytes apart and the other items
        // 80, so reading +80 of those would land in the next record.
        if (k.cls == 0x4e5798)
            EXPECT_EQ(uint32_t(rd(k.at + 80, 4)), k.target);
    }
    // Choice steps (+0 -1, +4 -1, class 0x4e5790, +12 item, +16 byte 0, +20 value)
    // and moves of 7 frames (class 0x4e577c, +12 item, +16 dx).
    const struct {
        uint32_t at;
        bool move;
        // Frame offset of the item the command acts on. The command itself stores a guest address,
        // so the check adds frame.
        uint32_t item;
        // The x change per frame for a move, or the step for a choice. Seven frames of 160 bring
        // both sides to the same place: -3488 + 1120 and -1248 - 1120 are both -2368.
        int32_t value;
    } commands[] = {
        {1564, false, 860, 1},   {1592, true, 608, -160}, {1620, false, 608, -1},  {1648, false, 1188, 1},
        {1676, false, 944, -1},  {1704, true, 860, 160},  {1732, false, 608, 1},   {1760, true, 776, -160},
        {1788, false, 1188, -1}, {1816, false, 1108, 1},  {1844, false, 860, -1},  {1872, false, 776, -1},
        {1900, true, 692, 160},  {1928, true, 944, 160},  {1956, false, 1108, -1}, {1984, false, 692, 1},
        {2012, false, 692, -1},  {2040, false, 776, 1},   {2068, false, 944, 1},
    };
    for (const auto& k : commands) {
        SCOPED_TRACE(k.at);
        EXPECT_EQ(rd(k.at, 4), k.move ? 7 : -1);
        EXPECT_EQ(rd(k.at + 4, 4), k.move ? 7 : -1);
        EXPECT_EQ(uint32_t(rd(k.at + 8, 4)), k.move ? 0x4e577cu : 0x4e5790u);
        EXPECT_EQ(uint32_t(rd(k.at + 12, 4)), frame + k.item);
        if (k.move) {
            EXPECT_EQ(rd(k.at + 16, 4), k.value);
        } else {
            // A choice step keeps a byte at +16 and its value at +20, whereas a move has its dx at
            // +16, so the two kinds need separate reads.
            EXPECT_EQ(rd(k.at + 16, 1), 0);
            EXPECT_EQ(rd(k.at + 20, 4), k.value);
        }
    }
    // The wait-inputs, sounds, leaves, redraw and selection commands: class and operand (+16).
    const struct {
        uint32_t at, cls;
        int32_t operand; // +16
    } others[] = {
        {1428, 0x4e575c, 0}, {1464, 0x4e575c, 2}, {1500, 0x4e5794, 28}, {1532, 0x4e5794, 29},
        {2096, 0x4e5760, 2}, {2116, 0x4e5760, 0}, {2136, 0x4e5770, 0},  {2156, 0x4e5760, 1},
        {2176, 0x4e576c, 0}, {2192, 0x4e5768, 0},
    };
    for (const auto& k : others) {
        SCOPED_TRACE(k.at);
        EXPECT_EQ(uint32_t(rd(k.at + 8, 4)), k.cls);
        // The leaves and the redraw, from 2096 on, hold their operand in a single byte, so only
        // that byte is compared. Reading +16 of the command at 2192 would also run past the 2208
        // bytes copied.
        if (k.at < 2176) // the two selection commands are 16 bytes long: no operand
            EXPECT_EQ(k.at >= 2096 ? rd(k.at + 16, 1) : rd(k.at + 16, 4), k.operand);
    }
    for (uint32_t at : {1428u, 1464u}) {
        EXPECT_EQ(rd(at, 4), 30) << at;
        EXPECT_EQ(rd(at + 4, 4), 30) << at;
        EXPECT_EQ(uint32_t(rd(at + 12, 4)), S) << at;
    }
    for (uint32_t at : {1500u, 1532u})
        EXPECT_EQ(uint32_t(rd(at + 28, 4)), BANK) << at;
}

// The options screen's 107 actions whole: rows of one event and item joined,
// r run, x remove, a add, each with its command.
TEST_F(Options, TheOptionsActionsWhole)
{
    std::vector<std::string> rows;
    // Taken before the script plays, since the actions themselves add and remove entries as the
    // scene runs.
    while_running = [&] { rows = kit::scene_held_actions(S); };
    screen(OPTIONS, {{EV_HOME}});
    // Each row is an event, the frame offset of the item or command it is tied to (0 for none),
    // and the commands by offset. The row for event 2 on 1900 reads: when that move ends, play
    // sound 28, highlight button 692, drop the redraw and start the 30-second wait. Event 7 on 692
    // takes its highlight off and puts 608's on.
    const std::vector<kit::scene_actions> joined = {
        {7, 0, "r1500 r2192 r2136"}, {8, 0, "r1500 r2176 r2136"}, {17, 1268, "r1532 x1428 a2116"},
        {15, 0, "r1532 x1428 x1464 a2156"}, {17, 1348, "r1532 x1428 a2156"},
        {16, 0, "r1532 x1428 x1464 a2096"}, {17, 1028, "r1532 x1428 a2096"},
        {0, 0, "a2136 a1900 a1760 a1704 a1928 a1592"}, {2, 1900, "r1500 r1984 x2136 a1428"},
        {7, 692, "r2012 r1732"}, {8, 692, "r2012 r2040"},
        {9, 692, "r1500 r1956 r2136"}, {10, 692, "r1500 r1816 r2136"},
        {14, 692, "r1500 r1816 r2136"}, {17, 692, "r1500 r1816 r2136"},
        {7, 776, "r1872 r1984"}, {8, 776, "r1872 r1564"},
        {9, 776, "r1500 r1788 r2136"}, {10, 776, "r1500 r1648 r2136"},
        {14, 776, "r1500 r1648 r2136"}, {17, 776, "r1500 r1648 r2136"},
        {7, 860, "r1844 r2040"}, {8, 860, "r1844 r2068 x1428 a1464"},
        {3, 860, "r1532 r2136 x1428 a2116"}, {14, 860, "r1532 r2136 x1428 a2116"},
        {7, 944, "r1676 r1564 x1428 a1464"}, {8, 944, "r1676 r1732"},
        {3, 944, "r1532 r2136 x1428 a2116"}, {14, 944, "r1532 r2136 x1428 a2116"},
        {7, 608, "r1620 r2068"}, {8, 608, "r1620 r1984"},
        {3, 608, "r1532 r2136 x1428 a2116"}, {14, 608, "r1532 r2136 x1428 a2116"},
        {2, 1428, "r2156"}, {2, 1464, "r2156"},
    };
    const std::vector<std::string> want = kit::scene_action_lines(S, frame, joined);
    // Each command in a joined row counts as one action, so this guards the table itself: a
    // dropped command shows up here before the comparison with the screen.
    ASSERT_EQ(want.size(), 107u);
    EXPECT_EQ(rows, want);
}

// The history frame as built, every item and command, and its 45 actions, all whole.
TEST_F(Options, TheHistoryLayoutAndActionsWhole)
{
    std::vector<std::string> rows;
    while_running = [&] { rows = kit::scene_held_actions(S); };
    screen(HISTORY, {{EV_HOME}});
    // The copy has the same size for both screens. The last history record ends at 1380 + 16 =
    // 1396, and the bytes after it are not checked.
    ASSERT_EQ(built.size(), 2208u);
    constexpr uint32_t BUTTON = 0x4e5798, AREA = 0x4e57a0;
    kit::expect_scene_items(
        built,
        {{608, BUTTON, 9002, 1, 0, 0, {-1248, 0, 352}, {0, 0, 0}, {-296, 29, -76, 59}, true, 0x485040},
         {692, BUTTON, 9001, 1, 0, 0, {-3488, 0, 720}, {0, 0, 0}, {-296, 75, -76, 105}, true, 0x484fbc},
         {776, AREA, 0, 0, 1, -1, {0, 0, 0}, {0, 0, 0}, {-300, -210, -170, -190}, true, 0},
         {856, AREA, 0, 0, 1, -1, {0, 0, 0}, {0, 0, 0}, {-100, -210, 100, -190}, true, 0},
         {936, AREA, 0, 0, 1, -1, {0, 0, 0}, {0, 0, 0}, {170, -210, 300, -190}, true, 0}},
        BUTTON);
    // F + 692 names the item at offset 692 of the frame, whose address is not a constant that the
    // table could hold.
    constexpr int64_t F = kit::FRAME_AT;
    constexpr int32_t UNTIMED = kit::UNTIMED;
    // The byte operand of a leave picks the destination: 0 goes to the selected button's target, 1
    // to the title screen at 0x4780fc and 2 back to the options screen.
    constexpr uint32_t MOVE = 0x4e577c, STEP = 0x4e5790, LEAVE = 0x4e5760;
    // Each row gives offset, size, class, time and the words that follow. The sizes chain without
    // gaps, for example 1016 + 36 = 1052, so a record that changes size moves the offsets of all
    // those after it.
    kit::expect_scene_commands(built, frame,
                               {{1016, 36, 0x4e575c, 30, {S, 0, 0, 0, 0, 0}},
                                {1052, 32, 0x4e5794, UNTIMED, {0, 28, 0, 0, BANK}},
                                {1084, 32, 0x4e5794, UNTIMED, {0, 29, 0, 0, BANK}},
                                {1116, 28, MOVE, 7, {F + 692, 160, 0, 0}},
                                {1144, 28, MOVE, 7, {F + 608, -160, 0, 0}},
                                {1172, 28, STEP, -1, {F + 692, 0, -1, 0}},
                                {1200, 28, STEP, -1, {F + 608, 0, 1, 0}},
                                {1228, 28, STEP, -1, {F + 692, 0, 1, 0}},
                                {1256, 28, STEP, -1, {F + 608, 0, -1, 0}},
                                {1284, 20, LEAVE, UNTIMED, {S, 0}},
                                {1304, 20, 0x4e5770, UNTIMED, {S, 0}},
                                {1324, 20, LEAVE, UNTIMED, {S, 1}},
                                {1344, 20, LEAVE, UNTIMED, {S, 2}},
                                {1364, 16, 0x4e576c, UNTIMED, {S}},
                                {1380, 16, 0x4e5768, UNTIMED, {S}}});
    // With two buttons, up and down lead to the same neighbour, so events 7 and 8 share their
    // commands. Accepting is tied to no item because both buttons leave the screen, unlike the
    // options screen, where two of them step a value. The timeout runs the leave with operand 2,
    // so it goes back to the options screen.
    const std::vector<kit::scene_actions> joined = {
        {7, 0, "r1052 r1380 r1304"}, {8, 0, "r1052 r1364 r1304"},
        {3, 0, "r1084 r1304 x1016 a1284"}, {14, 0, "r1084 r1304 x1016 a1284"}, {17, 776, "r1084 x1016 a1284"},
        {15, 0, "r1084 x1016 a1324"}, {17, 856, "r1084 x1016 a1324"},
        {16, 0, "r1084 x1016 a1344"}, {17, 936, "r1084 x1016 a1344"},
        {0, 0, "a1304 a1116 a1144"}, {2, 1116, "r1052 r1228 a1016 x1304"},
        {7, 692, "r1172 r1200"}, {8, 692, "r1172 r1200"}, {7, 608, "r1256 r1228"}, {8, 608, "r1256 r1228"},
        {2, 1016, "r1344"},
    };
    const std::vector<std::string> want = kit::scene_action_lines(S, frame, joined);
    // Counts single commands as in the options test; the slide-in row for event 0, for instance,
    // adds three of the 45.
    ASSERT_EQ(want.size(), 45u);
    EXPECT_EQ(rows, want);
}

} // namespace
} // namespace options_test
