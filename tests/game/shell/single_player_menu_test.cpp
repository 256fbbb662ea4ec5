// The single-player menu under the kit's scripted scene runner, with the
// shell's own Scene, commands and opponent table.
#include "game/shell/single_player_menu.h"

#include "game/shell/game_flow.h"
#include "game/shell/game_setup.h"
#include "game/shell/scenes.h"
#include "game/shell/screen_frame.h"
#include "host/runtime/guest_mem.h"
#include "kit/calls.h"
#include "kit/guest.h"
#include "kit/host.h"
#include "kit/scene_runner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Runs the single-player menu against scripted input and checks where it leads, what it writes to
// the 52-byte set-up block and which records it builds for its scene. The fixture replaces five
// scene and file functions: the path builder's words reveal where the menu's stack frame lies, and
// the scene run copies that frame before it hands control to the runner. A test calls menu() with
// a script and then reads the returned screen, the log, the runner's notes and the frame, whose
// address is known only after such a call.
void rt_bind_game();
void rt_bind_shell();

namespace single_player_menu_test {
namespace {

using kit::call_line;
using kit::scene_input;

constexpr uint32_t S = SCENE_SHELL, BANK = 0x2000100;

struct SingleMenu : kit::guest_process {
    kit::call_log log;
    kit::scene_runner runner;
    // Stays 0 until the menu builds its path. The tests read the guest memory behind it after the
    // menu has returned, so nothing may reuse that part of the guest stack in between.
    uint32_t frame = 0;
    std::string before; // the set-up block as the menu found it
    // Kept beside the live frame because the run changes the records; the buttons' x values, for
    // one, move during the slide.
    std::string laid_out; // the screen frame as the scene's run found it

    SingleMenu()
    {
        bind({rt_bind_game, rt_bind_shell});
        const struct {
            uint32_t address;
            const char* name;
        } direct[] = {
            {0x469f08, "sceneInit"},          {0x499408, "en7_file_build_path"}, {0x46a324, "scene_load_resources"},
            {0x469c78, "scene_image_load"},   {0x46a5fc, "sceneRun"},
        };
        for (const auto& d : direct)
            log.stand_in(d.address, d.name);
        log.answer = [this](const std::string& name, const std::vector<uint32_t>& w) {
            // The path buffer lies SF_PATH bytes into the menu's frame, so a buffer at F + 308
            // gives the frame start F.
            if (name == "en7_file_build_path")
                frame = w[0] - SF_PATH;
            if (name == "sceneInit")
                kit::scene_runner::init(w);
            // This has to come before runner.run() below, or the copy would show the records after
            // the slide. The 1604 bytes end with the last command record, 16 bytes at offset 1588.
            if (name == "sceneRun")
                laid_out = kit::guest_bytes(frame, 1604);
            return name == "sceneRun" ? runner.run() : 0u;
        };
        runner.start(BANK);
        g_wr32(SH_SOUND_BANK_PTR, BANK);
        rt_frame_push(16);
    }

    uint32_t menu(std::vector<scene_input> script)
    {
        runner.reset(std::move(script));
        log.lines.clear();
        // The bytes run from 0x40 to 0x73, all different and none equal to a value the menu is
        // expected to write (0, 1, 3, 6 or 255), so a byte wrongly kept, moved or overwritten
        // shows up.
        for (uint32_t k = 0; k < 52; k++)
            g_wr8(0x624ea8 + k, uint8_t(0x40 + k));
        before = kit::guest_bytes(0x624ea8, 52);
        // The guest stack must be back at this level after the call, or the menu has left part of
        // its frame behind.
        const uint32_t top = rt_frame_top();
        const uint32_t r = uint32_t(rt_call(SCR_SINGLE_MENU, nullptr, 0));
        EXPECT_EQ(rt_frame_top(), top);
        return r;
    }
};

TEST_F(SingleMenu, EachWayOutGivesItsScreenAndItsGameSetUp)
{
    // Compared as an int, so it stays distinct from the 255 in the tries column, although both
    // would give the same byte.
    constexpr int KEEP = -1;
    // The selection moves in a ring of 9001, 9002 and 9004. The number in a click counts from 0 in
    // that order, so 2 is the password, and the last number of a decor click counts the left,
    // middle and right areas the same way.
    const struct {
        const char* what;
        std::vector<scene_input> script;
        uint32_t next;
        std::vector<std::string> choices; // after 9001's highlight when the slide ends
        int type, opponents, level, tries; // KEEP: as before; the rest of the block checked below
    } cases[] = {
        {"tournament", {{EV_ACCEPT}}, SCR_CAR_SELECT, {}, 1, 6, 1, 3},
        {"down: a single arena", {{EV_DOWN}, {EV_ACCEPT}}, SCR_LEVEL_SELECT, {"9001-1", "9002+1"}, 3, KEEP, KEEP, 1},
        {"up from 9001 wraps to the password", {{EV_UP}, {EV_ACCEPT}}, SCR_PASSWORD_ENTRY, {"9001-1", "9004+1"},
         KEEP, KEEP, KEEP, 255},
        {"down from 9004 wraps to 9001",
         {{EV_DOWN}, {EV_DOWN}, {EV_DOWN}, {EV_ACCEPT}},
         SCR_CAR_SELECT,
         {"9001-1", "9002+1", "9002-1", "9004+1", "9004-1", "9001+1"},
         1, 6, 1, 3},
        {"up from 9004 to 9002", {{EV_UP}, {EV_UP}, {EV_ACCEPT}}, SCR_LEVEL_SELECT,
         {"9001-1", "9004+1", "9004-1", "9002+1"}, 3, KEEP, KEEP, 1},
        {"a click on the password", {{EV_CLICK, 2}}, SCR_PASSWORD_ENTRY, {}, KEEP, KEEP, KEEP, 255},
        {"the left area accepts", {{EV_DOWN}, {EV_DECOR_CLICK, -1, 0}}, SCR_LEVEL_SELECT, {"9001-1", "9002+1"}, 3,
         KEEP, KEEP, 1},
        {"the middle area", {{EV_DECOR_CLICK, -1, 1}}, SCR_TITLE, {}, KEEP, KEEP, KEEP, KEEP},
        {"the right area", {{EV_DECOR_CLICK, -1, 2}}, SCR_TITLE, {}, KEEP, KEEP, KEEP, KEEP},
        {"home", {{EV_HOME}}, SCR_TITLE, {}, KEEP, KEEP, KEEP, KEEP},
        {"back", {{EV_BACK}}, SCR_TITLE, {}, KEEP, KEEP, KEEP, KEEP},
        {"idle", {}, SCR_TITLE, {}, KEEP, KEEP, KEEP, KEEP},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(menu(c.script), c.next) << c.what;
        std::vector<std::string> choices = {"9001+1"};
        choices.insert(choices.end(), c.choices.begin(), c.choices.end());
        EXPECT_EQ(runner.choices, choices) << c.what;
        const std::string after = kit::guest_bytes(0x624ea8, 52);
        // A way out to the title must leave the whole block untouched, so there is no changed
        // block to work out.
        if (c.next == SCR_TITLE) {
            EXPECT_EQ(after, before) << c.what;
            continue;
        }
        std::string want = before;
        want[1] = 1;
        want[3] = want[4] = 0;
        // The filled range includes byte 23, so the tries must be put in after it: the tournament
        // turns that byte into 3, a single arena into 1, and the password leaves it at 255.
        for (uint32_t k = 5; k <= 25; k++)
            want[k] = char(255);
        const struct {
            uint32_t at;
            int value;
        } set[] = {{0, c.type}, {2, c.opponents}, {31, c.level}, {23, c.tries}};
        for (const auto& s : set)
            if (s.value != KEEP)
                want[s.at] = char(s.value);
        EXPECT_EQ(after, want) << c.what;
    }
}

// The buttons slide in before any input is read, 9001 lit as the slide ends,
// each at x = -2368; every move of the selection sounds 28 and accepting 29.
TEST_F(SingleMenu, InputWaitsForTheSlideAndSelectionMovesSound)
{
    EXPECT_EQ(menu({{EV_DOWN}, {EV_UP}, {EV_ACCEPT}}), SCR_CAR_SELECT);
    // Two scripted moves but three 28s: one of them does not come from the script. The 29 belongs
    // to the accept and comes last.
    EXPECT_EQ(runner.sounds, (std::vector<uint32_t>{28, 28, 28, 29}));
    for (uint32_t at : {SM_TOURNAMENT, SM_ARENA, SM_PASSWORD}) {
        // The buttons come from both sides and meet: seven steps of 160 take -3488 to -2368, and
        // seven of -160 take -1248 to the same x.
        EXPECT_EQ(int32_t(g_rd32(frame + at + 28)), -2368) << at;
    }
    // The slide commands carry a count of 7, so a run that takes its input after them needs at
    // least one frame more.
    EXPECT_GE(runner.frames, 8);
}

TEST_F(SingleMenu, TheSceneIsBuiltFromTheFrameRecords)
{
    menu({{EV_BACK}});
    const uint32_t F = frame;
    EXPECT_EQ(log.lines, (std::vector<std::string>{
                             call_line("sceneInit", {S, SCR_TITLE, SCR_TITLE, SCR_ATTRACT_DEMO, 0}),
                             call_line("en7_file_build_path", {F + 308, 0x4e2863, 1}),
                             call_line("scene_load_resources", {S, 0x4e2877}), call_line("scene_image_load", {F}),
                             call_line("sceneRun", {S})}));
    EXPECT_EQ(int32_t(g_rd32(S + 16 + 4)), -1200);
    EXPECT_EQ(g_rd32(S + 76), F);
    EXPECT_EQ(g_rd32(F + 300), 190000u);
    // The expected table, a count of 3 and then three item addresses, is written to scratch memory
    // so that both can be compared as the same 16 guest bytes. The order of the addresses is what
    // a click's number selects by.
    EXPECT_EQ(kit::guest_bytes(S + 184, 16),
              kit::guest_bytes(kit::guest_scratch(0x2100000).words({3, F + 776, F + 608, F + 692}), 16));
    EXPECT_EQ(kit::guest_bytes(S + 116, 16),
              kit::guest_bytes(kit::guest_scratch(0x2100100).words({3, F + 1020, F + 860, F + 940}), 16));
    // The rows start at S + 320 and take 16 bytes each, so the last index checked below, 53, is
    // the final row. With another count the checks by index would compare unrelated rows.
    ASSERT_EQ(g_rd32(S + 316), 54u);
    const struct {
        uint32_t index;
        uint16_t event, item, kind, command;
    } rows[] = {{0, 7, 0, 2, 1136}, {7, 3, 0, 0, 1552}, {12, 17, 1020, 2, 1168}, {27, 0, 0, 0, 1512},
                {34, 2, 1256, 1, 1512}, {35, 7, 776, 2, 1492}, {53, 2, 1100, 2, 1532}};
    for (const auto& r : rows) {
        const uint32_t a = S + 320 + 16 * r.index;
        EXPECT_EQ(g_rd8(a), r.event) << r.index;
        // An item of 0 in the list stands for a null pointer in the row, not for the start of the
        // frame.
        EXPECT_EQ(g_rd32(a + 4), r.item ? F + r.item : 0) << r.index;
        EXPECT_EQ(g_rd8(a + 8), r.kind) << r.index;
        EXPECT_EQ(g_rd32(a + 12), F + r.command) << r.index;
    }
    // A hot area holds the low x and y, then the high x and y: 9001 covers x -296 to -76 and y 75
    // to 105, and the next two buttons follow 46 lower each time.
    const struct {
        uint32_t at;
        int32_t hot[4];
    } hot[] = {{776, {-296, 75, -76, 105}}, {608, {-296, 29, -76, 59}}, {692, {-296, -17, -76, 13}},
               {1020, {-300, -210, -170, -190}}, {860, {-100, -210, 100, -190}}, {940, {170, -210, 300, -190}}};
    for (const auto& h : hot)
        for (uint32_t k = 0; k < 4; k++) {
            EXPECT_EQ(int32_t(g_rd32(F + h.at + 52 + 4 * k)), h.hot[k]) << h.at;
        }
    EXPECT_EQ(int32_t(g_rd32(F + 692 + 28 + 8)), -16);
    EXPECT_EQ(g_rd32(F + 1100), 30u);
    EXPECT_EQ(int32_t(g_rd32(F + 1472)), -1);
}

// Every item and command record as the layout leaves them for the run: the
// buttons, the hot areas and the twenty commands, field by field.
TEST_F(SingleMenu, TheItemsAndCommandsAreLaidOutWhole)
{
    menu({{EV_BACK}});
    // The readers below index the copy directly, so they need its full length; the last word they
    // fetch starts at byte 1600.
    ASSERT_EQ(laid_out.size(), 1604u);
    const uint32_t F = frame;
    // Puts a little-endian guest word together from the copy. The cast to uint8_t keeps a byte
    // above 0x7f from spreading its sign into the higher bits.
    const auto word = [&](uint32_t at) {
        uint32_t v = 0;
        for (uint32_t k = 0; k < 4; k++)
            v |= uint32_t(uint8_t(laid_out[at + k])) << (8 * k);
        return v;
    };
    const auto half = [&](uint32_t at) { return uint32_t(word(at) & 0xffff); };
    // These are the places before the slide, so x still differs between the buttons. z is eight
    // times the middle of the hot area's height: 90 gives 720, 44 gives 352 and -2 gives -16.
    // Likewise the final x of -2368 is eight times the left edge, -296.
    const struct {
        uint32_t at, cls, id, shown, draw_a, draw_b, x, z;
        int32_t hot[4];
        uint32_t target;
    } items[] = {
        {776, 0x4e5798, 9001, 1, 0, 0, uint32_t(-3488), 720, {-296, 75, -76, 105}, 0x47baa0},
        {608, 0x4e5798, 9002, 1, 0, 0, uint32_t(-1248), 352, {-296, 29, -76, 59}, 0x47a388},
        {692, 0x4e5798, 9004, 1, 0, 0, uint32_t(-3488), uint32_t(-16), {-296, -17, -76, 13}, 0x47a0a4},
        {1020, 0x4e57a0, 0, 0, 1, 0xffff, 0, 0, {-300, -210, -170, -190}, 0},
        {860, 0x4e57a0, 0, 0, 1, 0xffff, 0, 0, {-100, -210, 100, -190}, 0},
        {940, 0x4e57a0, 0, 0, 1, 0xffff, 0, 0, {170, -210, 300, -190}, 0},
    };
    for (const auto& i : items) {
        SCOPED_TRACE(i.at);
        EXPECT_EQ(half(i.at), i.id);
        EXPECT_EQ(word(i.at + 8), i.cls);
        EXPECT_EQ(half(i.at + 12), i.shown);
        EXPECT_EQ(half(i.at + 14), i.draw_a);
        EXPECT_EQ(half(i.at + 16), i.draw_b);
        const uint32_t place[6] = {i.x, 0, i.z, 0, 0, 0}; // position, then the angles
        for (uint32_t k = 0; k < 6; k++)
            EXPECT_EQ(word(i.at + 28 + 4 * k), place[k]) << k;
        for (uint32_t k = 0; k < 4; k++)
            EXPECT_EQ(int32_t(word(i.at + 52 + 4 * k)), i.hot[k]) << k;
        EXPECT_EQ(word(i.at + 68), 1u);
        // The other records are 80 bytes long, so offset 80 would already read the next one: for
        // the item at 860 that is the record at 940.
        if (i.cls == 0x4e5798) // only a button's record (84 bytes) has a target
            EXPECT_EQ(word(i.at + 80), i.target);
    }
    const uint32_t M1 = uint32_t(-1), SCENE = 0x50fad8;
    // The operands each record holds: three for the wait, the moves and the
    // choice steps, one for the set-selections, leaves and the redraw.
    const struct {
        uint32_t at, frames, cls, target;
        std::vector<uint32_t> operands;
    } commands[] = {
        {1100, 30, 0x4e575c, SCENE, {0, 0, 0}},
        {1200, M1, 0x4e5790, F + 776, {0, M1, 0}},
        {1228, 7, 0x4e577c, F + 608, {uint32_t(-160), 0, 0}},
        {1256, 7, 0x4e577c, F + 776, {160, 0, 0}},
        {1284, 7, 0x4e577c, F + 692, {160, 0, 0}},
        {1312, M1, 0x4e5790, F + 608, {0, 1, 0}},
        {1340, M1, 0x4e5790, F + 776, {0, 1, 0}},
        {1368, M1, 0x4e5790, F + 692, {0, 1, 0}},
        {1396, M1, 0x4e5790, F + 692, {0, M1, 0}},
        {1424, M1, 0x4e5790, F + 608, {0, M1, 0}},
        {1452, M1, 0x4e5764, SCENE, {0}},
        {1472, M1, 0x4e5760, SCENE, {2}},
        {1492, M1, 0x4e5764, SCENE, {2}},
        {1512, M1, 0x4e5770, SCENE, {0}},
        {1532, M1, 0x4e5760, SCENE, {1}},
        {1552, M1, 0x4e5760, SCENE, {0}},
        {1572, M1, 0x4e576c, SCENE, {}},
        {1588, M1, 0x4e5768, SCENE, {}},
    };
    for (const auto& c : commands) {
        SCOPED_TRACE(c.at);
        EXPECT_EQ(word(c.at), c.frames);
        // The count is stored twice, and before the run both copies must agree.
        EXPECT_EQ(word(c.at + 4), c.frames);
        EXPECT_EQ(word(c.at + 8), c.cls);
        EXPECT_EQ(word(c.at + 12), c.target);
        for (uint32_t k = 0; k < c.operands.size(); k++)
            EXPECT_EQ(word(c.at + 16 + 4 * k), c.operands[k]) << k;
    }
    // The two sound commands are 32 bytes long and have their own layout, with the sound at 16 and
    // the bank at 28. They carry the 28 and 29 that the slide test hears.
    for (const uint32_t at : {1136u, 1168u}) {
        EXPECT_EQ(word(at + 8), 0x4e5794u) << at;
        EXPECT_EQ(word(at + 16), at == 1136 ? 28u : 29u);
        EXPECT_EQ(word(at + 28), BANK) << at;
    }
}

} // namespace
} // namespace single_player_menu_test
