/*
 * Runs the functions of a match scene by address in a guest process: set-up, the frame loop, hit
 * tests, the commands that move items and change choices, the input waits, messages and drawing.
 * The fixture builds a small chain in guest memory, from command to class and item and on to a
 * choice, and replaces the scene's services with recorders. Many results show up in the scene
 * block, as events in the queue at +2764, the active commands at +2720, the focus at +72 and the
 * done flag at +64, which ends the loop.
 */
#include "game/match/scene_commands.h"
#include "game/match/scene_frame.h"
#include "game/match/scene_messages.h"
#include "game/shell/scenes.h"
#include "host/runtime/guest_mem.h"
#include "kit/calls.h"
#include "kit/host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

// Declared outside the namespace on purpose: inside it these lines would name other functions, and
// the fixture's bind list would not link.
void rt_bind_match_scene();
void rt_bind_match_mt2_ui_scene();
void rt_bind_match_scmd();
void rt_bind_match_mt2_ui_wait();
void rt_bind_unlisted8();
void rt_bind_unlisted9();

namespace scene_frame_test {
namespace {

constexpr uint32_t SCENE = SCENE_SHELL;
// Guest blocks 0x100 bytes apart. Tests place further objects from 0x700500 up, so an object here
// must stay within its 0x100 bytes.
constexpr uint32_t COMMAND = 0x700000, CLASS = 0x700100, ITEM = 0x700200, CHOICE = 0x700300, POLY = 0x700400;
constexpr uint32_t RUN_FN = 0x480000, VALIDATOR = 0x480010;

uint32_t call(uint32_t a, std::vector<uint32_t> w) { return uint32_t(rt_call(a, w.data(), int(w.size()))); }

// Reads the scene's event queue: a count at +2764, then entries of 8 bytes from +2768 with the
// event number in the first byte and its argument word at +4. Reading does not empty it, so a test
// that expects only new events sets the count to 0 first.
std::vector<std::string> posted()
{
    std::vector<std::string> out;
    for (uint32_t i = 0; i < g_rd32(SCENE + 2764); i++)
        out.push_back(kit::call_line(std::to_string(g_rd8(SCENE + 2768 + 8 * i)),
                                     {g_rd32(SCENE + 2768 + 8 * i + 4)}));
    return out;
}

struct ScreenScene : kit::guest_process {
    kit::call_log log;
    // The run recorder counts its calls and, on call number done_after exactly, sets the done flag
    // and the next screen. A loop whose command never did this would not end.
    int runs = 0, done_after = 3;

    ScreenScene()
    {
        bind({rt_bind_match_scene, rt_bind_match_mt2_ui_scene, rt_bind_match_scmd, rt_bind_match_mt2_ui_wait,
              rt_bind_unlisted8, rt_bind_unlisted9});
        // A service with address 0 has nothing to replace. The others are logged as ss and their
        // index, the form in which count() and the answers look them up.
        for (int k = 0; k < SS_COUNT; k++)
            if (SCENE_SERVICE_ADDRESSES[k])
                log.stand_in(SCENE_SERVICE_ADDRESSES[k], "ss" + std::to_string(k));
        log.stand_in(RUN_FN, "run");
        log.answer = [this](const std::string& name, const std::vector<uint32_t>&) -> uint32_t {
            if (name == "ss" + std::to_string(SS_SCREEN_BUFFER))
                return 0x510e70;
            if (name == "ss" + std::to_string(SS_TICS_TO_RATE))
                return 20;
            if (name == "run" && ++runs == done_after) {
                g_wr32(SCENE + 64, 1);
                g_wr32(SCENE + 3988, 0x401234);
            }
            return 0;
        };
        // The chain the scene code follows: command +8 to its class, whose first word is the run
        // function; command +12 to the item; item +4 to the choice.
        g_wr32(CLASS, RUN_FN);
        g_wr32(COMMAND + 8, CLASS);
        g_wr32(COMMAND + 12, ITEM);
        g_wr32(ITEM + 4, CHOICE);
    }
    // The bracket ends the number, so that ss1 does not also count ss10.
    int count(int k) const { return int(log.starting("ss" + std::to_string(k) + "(").size()); }
};

TEST_F(ScreenScene, ARunEndsWhenACommandSetsTheDoneFlagAndReturnsTheNextScreen)
{
    call(0x469f08, {SCENE, 0x401000, 0x401100, 0x401200, 5});
    EXPECT_EQ(g_rd32(SCENE + 3984), 60u);
    EXPECT_EQ(g_rd32(SCENE + 3972), 0x401100u);
    EXPECT_EQ(g_rd32(SCENE + 48 + 8), 639u);
    // Puts one command in the active list: the count at +2720 and the pointers from +2724. Its
    // third run sets the done flag, so the loop makes three frames, each with a flip, and returns
    // the word at +3988.
    g_wr32(SCENE + 2720, 1);
    g_wr32(SCENE + 2724, COMMAND);
    EXPECT_EQ(call(0x46a5fc, {SCENE}), 0x401234u);
    EXPECT_EQ(runs, 3);
    EXPECT_EQ(count(SS_FLIP_FRAME), 3);
    EXPECT_EQ(count(SS_FLIP_N), 0); // a cap of 60 never waits
    // Only the first frame draws: nothing asks for another.
    EXPECT_EQ(count(SS_PRESENT_RECT), 1);
    EXPECT_EQ(g_rd32(SCENE + 4), 0x510e70u + 0x8010u); // drawn into the first, second, first
    EXPECT_EQ(log.starting("run").front(), kit::call_line("run", {COMMAND, 0, 0, 0}));
}

TEST_F(ScreenScene, ACapBelowSixtyWaitsOnVerticalBlanks)
{
    call(0x469f08, {SCENE, 0, 0, 0, 0});
    g_wr32(SCENE + 3984, 10);
    g_wr32(SCENE + 2720, 1);
    g_wr32(SCENE + 2724, COMMAND);
    done_after = 1;
    int rates = 0;
    log.answer = [&](const std::string& name, const std::vector<uint32_t>&) -> uint32_t {
        // The first two measurements read 30, above the cap of 10, and the third reads 10. That
        // makes two waits for a vertical blank before the frame may go on.
        if (name == "ss" + std::to_string(SS_TICS_TO_RATE))
            return ++rates < 3 ? 30 : 10;
        if (name == "run")
            g_wr32(SCENE + 64, 1);
        return 0;
    };
    call(0x46a5fc, {SCENE});
    EXPECT_EQ(count(SS_FLIP_N), 2);
}

// The cap waits on vertical blanks only below 60, down to the cap itself.
TEST_F(ScreenScene, TheCapWaitsJustBelowSixtyAndNeverAtIt)
{
    // A wait follows each measured rate above the cap: 75 and 60 are above 59 and cost a wait
    // each, then 59 ends it. A cap of 60 skips the waiting even at a rate of 90, and a cap of 1
    // still waits once at 2.
    const struct {
        uint32_t cap;
        std::vector<uint32_t> rates; // measured in turn, the last one from then on
        int waits;
    } cases[] = {{59, {75, 60, 59}, 2}, {59, {59}, 0}, {60, {90}, 0}, {1, {2, 1}, 1}};
    const std::vector<uint32_t>* rates = nullptr;
    size_t measured = 0;
    // The fixture's answers are kept for the other services. While rates is null the rate question
    // goes there too, so a measurement made during set-up takes nothing from the row's list.
    const auto base = log.answer;
    log.answer = [&, base](const std::string& name, const std::vector<uint32_t>& w) -> uint32_t {
        if (rates && name == "ss" + std::to_string(SS_TICS_TO_RATE))
            return (*rates)[std::min(measured++, rates->size() - 1)];
        // The done flag goes up on the first run, so each row lasts a single frame.
        if (name == "run")
            g_wr32(SCENE + 64, 1);
        return base(name, w);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cap);
        rates = nullptr;
        call(0x469f08, {SCENE, 0, 0, 0, 0});
        g_wr32(SCENE + 3984, c.cap);
        g_wr32(SCENE + 2720, 1);
        g_wr32(SCENE + 2724, COMMAND);
        rates = &c.rates;
        measured = 0;
        log.lines.clear();
        call(0x46a5fc, {SCENE});
        EXPECT_EQ(count(SS_FLIP_N), c.waits);
    }
}

// The set-up over a Scene of set bytes: its counts and links cleared, the
// eight bytes at +3992 among them, the result word before them and the bytes
// after them left alone.
TEST_F(ScreenScene, SetUpClearsTheCountsAndLinksAndLeavesTheResult)
{
    // A fill that is not zero tells a field that was cleared from one never written. It covers
    // 4008 bytes, so it reaches the two words after the cleared eight at +3992 as well.
    g_fill(SCENE, 0xa5, 4008);
    call(0x469f08, {SCENE, 0x401000, 0x401100, 0x401200, 5});
    for (uint32_t at : {68u, 72u, 73u, 74u, 75u, 76u, 77u, 78u, 79u})
        EXPECT_EQ(g_rd8(SCENE + at), 0) << at;
    for (uint32_t at : {64u, 80u, 116u, 184u, 316u, 2720u, 2764u, 3980u})
        EXPECT_EQ(g_rd32(SCENE + at), 0u) << at;
    for (uint32_t at = 3992; at < 4000; at++)
        EXPECT_EQ(g_rd8(SCENE + at), 0) << at;
    EXPECT_EQ(g_rd32(SCENE + 40), 1u);
    EXPECT_EQ(g_rd32(SCENE + 3984), 60u);
    EXPECT_EQ(g_rd32(SCENE + 3968), 0x401000u);
    EXPECT_EQ(g_rd32(SCENE + 3972), 0x401100u);
    EXPECT_EQ(g_rd32(SCENE + 3976), 0x401200u);
    EXPECT_EQ(g_rd32(SCENE + 3988), 0xa5a5a5a5u) << "the result word is left";
    EXPECT_EQ(g_rd32(SCENE + 4000), 0xa5a5a5a5u);
    EXPECT_EQ(g_rd32(SCENE + 4004), 0xa5a5a5a5u);
}

TEST_F(ScreenScene, HitTestsMissTheRectanglesBorderAndTakeThePolygonsEdges)
{
    const uint32_t RECT = 0x700500;
    const int32_t rect[5] = {10, 10, 20, 20, 1};
    g_write(RECT + 52, rect, sizeof rect);
    // The triangle (0,0), (10,0), (0,10). An entry holds the address of its corners at +72 and
    // their count at +76; its rectangle is at +52.
    const int32_t tri[6] = {0, 0, 10, 0, 0, 10};
    g_write(POLY, tri, sizeof tri);
    g_wr32(ITEM + 72, POLY);
    g_wr32(ITEM + 76, 3);
    struct row {
        uint32_t entry;
        int32_t x, y;
        uint32_t hit;
    };
    // The rectangle from 10 to 20 takes 15,15 but neither x 10 nor y 20, which lie on its border.
    // The triangle does take its edges: 5,0 is on the top side and 5,5 on the slope where x + y =
    // 10, while 6,5 adds up to 11 and misses.
    for (const row& r : {row{RECT, 15, 15, 1}, row{RECT, 10, 15, 0}, row{RECT, 15, 20, 0}, row{ITEM, 5, 0, 1},
                         row{ITEM, 5, 5, 1}, row{ITEM, 2, 2, 1}, row{ITEM, 6, 5, 0}, row{ITEM, -1, 2, 0}})
        EXPECT_EQ(call(0x469e24, {r.entry, uint32_t(r.x), uint32_t(r.y)}), r.hit) << r.entry << " " << r.x << "," << r.y;
    g_wr32(ITEM + 76, 0);
    EXPECT_EQ(call(0x469e24, {ITEM, 2, 2}), 0u);
}

TEST_F(ScreenScene, ACountedMoveStepsNTimesAndFinishesOnItsNextRun)
{
    // The length is kept at +0 and the steps still to go at +4. Three runs add (-2, 0, 5) and give
    // x -6 and z 15. The fourth adds nothing: it posts event 2, takes the command off the active
    // list, where the next one moves up, and sets +4 back to 3 for another use.
    g_wr32(COMMAND, 3);
    g_wr32(COMMAND + 4, 3);
    g_wr32(COMMAND + 16, uint32_t(-2));
    g_wr32(COMMAND + 16 + 8, 5);
    g_wr32(SCENE + 2720, 2);
    g_wr32(SCENE + 2724, COMMAND);
    g_wr32(SCENE + 2724 + 4, 0x700900);
    for (int k = 0; k < 3; k++)
        EXPECT_EQ(call(0x46a760, {COMMAND}), 0u);
    EXPECT_TRUE(posted().empty());
    EXPECT_EQ(int32_t(g_rd32(ITEM + 28)), -6);
    EXPECT_EQ(g_rd32(ITEM + 28 + 8), 15u);
    call(0x46a760, {COMMAND});
    EXPECT_EQ(posted(), std::vector<std::string>{kit::call_line("2", {COMMAND})});
    EXPECT_EQ(int32_t(g_rd32(ITEM + 28)), -6);
    EXPECT_EQ(g_rd32(SCENE + 2720), 1u);
    EXPECT_EQ(g_rd32(SCENE + 2724), 0x700900u);
    EXPECT_EQ(g_rd32(COMMAND + 4), 3u);
}

// Placing and orienting copy the command's three words, each whole, onto the
// item's position or angles, and nothing past them.
TEST_F(ScreenScene, PlaceAndOrientSetThreeWholeWordsOfTheItem)
{
    // Position lies at +28 and the angles at +40, three words each. The marks in the fourth word
    // of the command and in the word after the target show that a copy of more than three words
    // would be noticed; for the position that word is the first angle.
    const struct {
        uint32_t command;
        uint32_t field;
    } cases[] = {{0x46a728, 28}, {0x46a744, 40}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        g_wr32(COMMAND + 16, uint32_t(-5));
        g_wr32(COMMAND + 16 + 4, 0x01020304);
        g_wr32(COMMAND + 16 + 8, 0x7f000006);
        g_wr32(COMMAND + 16 + 12, 0x11111111);
        g_wr32(ITEM + c.field + 12, 0x22222222);
        call(c.command, {COMMAND});
        EXPECT_EQ(int32_t(g_rd32(ITEM + c.field)), -5);
        EXPECT_EQ(g_rd32(ITEM + c.field + 4), 0x01020304u);
        EXPECT_EQ(g_rd32(ITEM + c.field + 8), 0x7f000006u);
        EXPECT_EQ(g_rd32(ITEM + c.field + 12), 0x22222222u);
    }
}

// Move-turn adds its first three words to the item's position and the next
// three to its angles, without keeping them within a turn.
TEST_F(ScreenScene, MoveTurnStepsThePositionAndTheAnglesApart)
{
    g_wr32(COMMAND + 4, uint32_t(-1));
    // The angle 10 + 5000 = 5010 is left as it is, though it passes the 4096 at which the turning
    // command wraps. Position and angles are six words in a row from +28, so one read fetches
    // both.
    const int32_t steps[6] = {-3, 4, 7, 5000, -9, 11};
    g_write(COMMAND + 16, steps, sizeof steps);
    const int32_t pos[3] = {100, 200, 300}, angles[3] = {10, 20, 30};
    g_write(ITEM + 28, pos, sizeof pos);
    g_write(ITEM + 40, angles, sizeof angles);
    call(0x46a9c0, {COMMAND});
    int32_t now[6];
    g_read(ITEM + 28, now, sizeof now);
    EXPECT_EQ(std::vector<int32_t>(now, now + 6), (std::vector<int32_t>{97, 204, 307, 5010, 11, 41}));
}

TEST_F(ScreenScene, TurningKeepsAnglesWithinAWholeTurnWithTheSumsSign)
{
    g_wr32(COMMAND + 4, uint32_t(-1));
    // A whole turn is 4096 units. -97 - 4000 = -4097 leaves -1, and 100 + 4000 = 4100 leaves 4, so
    // the remainder takes the sign of the sum and is not brought up to 4095.
    g_wr32(COMMAND + 16, uint32_t(-4000));
    g_wr32(COMMAND + 16 + 4, 4000);
    g_wr32(ITEM + 40, uint32_t(-97));
    g_wr32(ITEM + 40 + 4, 100);
    call(0x46a878, {COMMAND});
    EXPECT_EQ(int32_t(g_rd32(ITEM + 40)), -1);
    EXPECT_EQ(int32_t(g_rd32(ITEM + 40 + 4)), 4);
    EXPECT_TRUE(posted().empty());
}

TEST_F(ScreenScene, ChoicesStepWrapSetAndStopWhenEveryChoiceIsRefused)
{
    g_wr8(CHOICE, CHOICE_KIND);
    g_wr8(CHOICE + 6, 4);
    log.stand_in(VALIDATOR, "validator");
    struct row {
        uint8_t mode;
        int32_t value;
        uint32_t validator;
        uint8_t from, to;
        int validations;
    };
    // Mode 0 steps and mode 1 sets, both within the 4 values: 0 - 1 gives 3, 3 + 5 gives 0, and
    // setting 6 gives 2. The validator recorder answers 0, a refusal. A step from 1 then tries
    // four values before it stops where it began, while a set tries once and leaves the old value.
    for (const row& r : {row{0, -1, 0, 0, 3, 0}, row{0, 5, 0, 3, 0, 0}, row{1, 6, 0, 0, 2, 0},
                         row{0, 1, VALIDATOR, 1, 1, 4}, row{1, 2, VALIDATOR, 1, 1, 1}}) {
        SCOPED_TRACE(testing::Message() << int(r.mode) << " " << r.value);
        log.lines.clear();
        g_wr8(COMMAND + 16, r.mode);
        g_wr32(COMMAND + 20, uint32_t(r.value));
        g_wr32(COMMAND + 24, r.validator);
        g_wr8(CHOICE + 7, r.from);
        call(0x46ab34, {COMMAND});
        EXPECT_EQ(g_rd8(CHOICE + 7), r.to);
        EXPECT_EQ(int(log.starting("validator").size()), r.validations);
    }
    // No values, or no choice object: nothing moves.
    g_wr8(CHOICE + 6, 0);
    g_wr8(COMMAND + 16, 0);
    EXPECT_EQ(call(0x46ab34, {COMMAND}), 0u);
    EXPECT_EQ(g_rd8(CHOICE + 7), 1);
}

// A random choice is drawn again until its validator accepts, however many
// draws that takes; refused by every choice, it keeps the one it had.
TEST_F(ScreenScene, ARandomChoiceIsDrawnUntilTheValidatorAccepts)
{
    g_wr8(CHOICE, CHOICE_KIND);
    g_wr8(CHOICE + 6, 4);
    log.stand_in(VALIDATOR, "validator");
    log.stand_in(gf::crt_rand, "rand");
    int draws = 0;
    uint32_t accept = 3;
    // Five draws of 4 add a whole round to choice 1 and leave it there, which the validator
    // refuses since it accepts only 3. The sixth draw, 2, gives 3 and is taken. The validator gets
    // the proposed value as its first word.
    log.answer = [&](const std::string& name, const std::vector<uint32_t>& w) -> uint32_t {
        if (name == "rand")
            return ++draws < 6 ? 4 : 2; // five draws that stay on 1, then 1 + 2
        return name == "validator" && w[0] == accept;
    };
    g_wr8(COMMAND + 16, 2);
    g_wr32(COMMAND + 24, VALIDATOR);
    g_wr8(CHOICE + 7, 1);
    call(0x46ab34, {COMMAND});
    EXPECT_EQ(g_rd8(CHOICE + 7), 3);
    EXPECT_EQ(draws, 6);

    // No choice from 0 to 3 can be 9, so every draw is refused. The search must still end, but not
    // before 64 draws.
    accept = 9;
    draws = 0;
    g_wr8(CHOICE + 7, 2);
    call(0x46ab34, {COMMAND});
    EXPECT_EQ(g_rd8(CHOICE + 7), 2);
    EXPECT_GE(draws, 64);
}

TEST_F(ScreenScene, TheWaitTakesTheFirstKeyOfItsTableAndAHeldButtonClicksOnce)
{
    const uint32_t wait = 0x700600;
    g_wr32(wait + 12, SCENE);
    // A time of -1 at the wait's first word keeps the time-out from posting anything here. The
    // word at +12 is the scene the wait belongs to.
    g_wr32(wait, uint32_t(-1));
    kit::stand_in(log, {gf::mouse_init, gf::mouse_get_centered_pos, gf::key_from_pair});
    log.stand_in(gf::input_check, "check");
    log.stand_in(gf::mouse_primary_down, "down");
    uint32_t button = 0;
    log.answer = [&](const std::string& name, const std::vector<uint32_t>& w) -> uint32_t {
        // Actions 21 and 25 are both down and both stand for event 15, so the event alone cannot
        // show which was taken. The last check in the log can: it writes words in hex, where 15 is
        // action 21, and 25 was not asked about.
        if (name == "check")
            return w[0] == 21 || w[0] == 25;
        if (name == "down")
            return button;
        return 1;
    };
    g_wr32(SCENE + 184, 1);
    g_wr32(SCENE + 188, ITEM);
    // The position recorder writes no coordinates in this test, so the rectangle is laid around
    // the origin.
    const int32_t rect[5] = {-10, -10, 10, 10, 1};
    g_write(ITEM + 52, rect, sizeof rect);
    EXPECT_EQ(call(0x46ace8, {wait}), 0u);
    EXPECT_EQ(posted(), std::vector<std::string>{kit::call_line("15", {ITEM})});
    EXPECT_EQ(log.starting("check").back(), "check(15,0)");
    // A press on the item clicks it once, however long it is held.
    button = 1;
    call(0x46ace8, {wait});
    call(0x46ace8, {wait});
    // Recorders given without a name are logged under their address. This one is called by the
    // click, and two frames with the button held give one line.
    EXPECT_EQ(log.starting("493728(").size(), 1u);
}

// The mouse reads its centred position into the two words it is given, as the
// game's mouse object does; a click is tested there, and a move restarts the
// idle time.
TEST_F(ScreenScene, AClickIsTestedWhereTheMouseIsAndAMoveRestartsTheIdleTime)
{
    const uint32_t wait = 0x700600, near_origin = 0x700a00;
    g_wr32(wait + 12, SCENE);
    g_wr32(wait, 2); // seconds
    kit::stand_in(log, {gf::mouse_init, gf::key_from_pair, gf::input_check});
    log.stand_in(gf::mouse_get_centered_pos, "pos");
    log.stand_in(gf::mouse_primary_down, "down");
    const std::string clock = "ss" + std::to_string(SS_CLOCK); // the fixture's stand-in
    int32_t x = 120, y = -70;
    uint32_t button = 0, now = 1000000;
    log.answer = [&](const std::string& name, const std::vector<uint32_t>& w) -> uint32_t {
        if (name == "pos") {
            g_wr32(w[1], uint32_t(x));
            g_wr32(w[2], uint32_t(y));
            return 1;
        }
        if (name == "down")
            return button;
        return name == clock ? now : 0;
    };
    // Two items, one around the origin and one around 120,-70. If the wait tested the click at
    // 0,0, the focus would go to index 0 instead of 1.
    const int32_t origin_rect[5] = {-10, -10, 10, 10, 1}, mouse_rect[5] = {110, -80, 130, -60, 1};
    g_write(near_origin + 52, origin_rect, sizeof origin_rect);
    g_write(ITEM + 52, mouse_rect, sizeof mouse_rect);
    g_wr32(SCENE + 184, 2);
    g_wr32(SCENE + 188, near_origin);
    g_wr32(SCENE + 188 + 4, ITEM);
    g_wr32(SCENE + 72, 0);
    g_wr32(wait - 16, 0x5a5a); // a neighbour of the argument word, never passed
    button = 1;
    call(0x46ace8, {wait});
    EXPECT_EQ(g_rd32(SCENE + 72), 1u);
    EXPECT_EQ(log.starting("493728("), std::vector<std::string>{kit::call_line("493728", {19, 0})});
    EXPECT_EQ(int32_t(g_rd32(scmd::LAST_MOUSE)), 120);
    EXPECT_EQ(int32_t(g_rd32(scmd::LAST_MOUSE + 4)), -70);
    button = 0;
    // Idle 1.5 s, then a move: the two seconds count again from the move.
    now = 2500000;
    x = 121;
    call(0x46ace8, {wait});
    now = 4000000;
    call(0x46ace8, {wait});
    EXPECT_TRUE(posted().empty());
    now = 4600000;
    call(0x46ace8, {wait});
    EXPECT_EQ(posted(), std::vector<std::string>{kit::call_line("2", {wait})});
}

// A click posts event 17 for the first decoration under the mouse, among
// those the scene counts only.
TEST_F(ScreenScene, AClickOnADecorationPostsItsEvent)
{
    const uint32_t wait = 0x700600, off = 0x700a00, on = 0x700b00, past = 0x700c00;
    g_wr32(wait + 12, SCENE);
    g_wr32(wait, 2);
    kit::stand_in(log, {gf::mouse_init, gf::key_from_pair, gf::input_check});
    log.stand_in(gf::mouse_get_centered_pos, "pos");
    log.stand_in(gf::mouse_primary_down, "down");
    log.answer = [&](const std::string& name, const std::vector<uint32_t>& w) -> uint32_t {
        if (name == "pos") {
            g_wr32(w[1], 120);
            g_wr32(w[2], uint32_t(-70));
        }
        return name == "pos" || name == "down" ? 1 : 0;
    };
    const int32_t origin_rect[5] = {-10, -10, 10, 10, 1}, mouse_rect[5] = {110, -80, 130, -60, 1};
    g_write(off + 52, origin_rect, sizeof origin_rect);
    g_write(on + 52, mouse_rect, sizeof mouse_rect);
    g_write(past + 52, mouse_rect, sizeof mouse_rect);
    struct row {
        uint32_t count, second;
        std::vector<std::string> events;
    };
    // The list at +120 holds up to three pointers here, and the third is under the mouse in every
    // row but beyond the count. With a count of 1 the second is beyond it too, so nothing is
    // posted though it lies under the mouse.
    const std::vector<row> rows = {{2, on, {kit::call_line("17", {on})}}, {1, on, {}}, {2, off, {}}};
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.count << " " << std::hex << r.second);
        g_wr32(SCENE + 2764, 0);
        // The button stays down in this test. Clearing the latch makes each row count as a new
        // press; otherwise a held button would click only in the first row.
        g_wr32(scmd::BUTTON_LATCH, 0);
        g_wr32(SCENE + 116, r.count);
        g_wr32(SCENE + 120, off);
        g_wr32(SCENE + 120 + 4, r.second);
        g_wr32(SCENE + 120 + 8, past);
        call(0x46ace8, {wait});
        EXPECT_EQ(posted(), r.events);
    }
}

// The wait's key table, in the order it is tried: each action gives its event
// even when every action after it is active too; a frame without one leaves
// the event byte at 255 and posts nothing.
TEST_F(ScreenScene, TheWaitsKeyTableGivesEachEventInItsOrder)
{
    // Pairs of action and event. The order is part of what is tested, since the first active
    // action wins.
    const uint32_t keys[15][2] = {{3, 10},  {2, 9},   {0, 7},   {1, 8},   {17, 3},  {19, 14}, {20, 16}, {21, 15},
                                  {24, 13}, {25, 15}, {26, 16}, {32, 11}, {33, 5},  {28, 12}, {27, 6}};
    const uint32_t wait = 0x700600;
    g_wr32(wait + 12, SCENE);
    g_wr32(wait, uint32_t(-1));
    kit::stand_in(log, {gf::mouse_init, gf::mouse_get_centered_pos, gf::key_from_pair, gf::mouse_primary_down});
    log.stand_in(gf::input_check, "check");
    // With two items and the focus at index 1, the events must carry ITEM; one that took the first
    // item would carry 0x700900.
    g_wr32(SCENE + 184, 2);
    g_wr32(SCENE + 188, 0x700900);
    g_wr32(SCENE + 188 + 4, ITEM);
    g_wr32(SCENE + 72, 1);
    g_wr32(wait + 16, 0x7f000000); // the checks' argument, cleared every frame
    size_t first = 15;
    log.answer = [&](const std::string& name, const std::vector<uint32_t>& w) -> uint32_t {
        if (name != "check")
            return 0;
        // Makes the action at first and all those after it active. At 15 none is, which is the
        // frame without a key; in the loop below a table tried in another order would give a later
        // row's event.
        for (size_t k = first; k < 15; k++)
            if (w[0] == keys[k][0])
                return 1;
        return 0;
    };
    call(0x46ace8, {wait});
    EXPECT_TRUE(posted().empty());
    EXPECT_EQ(g_rd8(wait + 20), 255);
    EXPECT_EQ(g_rd32(wait + 16), 0u);
    for (first = 0; first < 15; first++) {
        SCOPED_TRACE(keys[first][0]);
        g_wr32(SCENE + 2764, 0);
        call(0x46ace8, {wait});
        EXPECT_EQ(posted(), std::vector<std::string>{kit::call_line(std::to_string(keys[first][1]), {ITEM})});
        EXPECT_EQ(g_rd8(wait + 20), keys[first][1]);
    }
}

// The timed wait asks the timer about its argument word: without input it
// times out as the input wait does (start +20, last time +24); with input it
// posts event 3 with the focused item, leaves the active list and starts again.
TEST_F(ScreenScene, TheTimedWaitPostsInputWithTheFocusedItemOrTimesOut)
{
    const uint32_t wait = 0x700600;
    g_wr32(wait + 12, SCENE);
    g_wr32(wait, 1); // second
    g_wr32(wait + 16, 0x77);
    g_wr32(SCENE + 184, 1);
    g_wr32(SCENE + 188, ITEM);
    g_wr32(SCENE + 72, 0);
    g_wr32(SCENE + 2720, 2);
    g_wr32(SCENE + 2724, 0x700900);
    g_wr32(SCENE + 2724 + 4, wait);
    log.stand_in(gf::any_input_present, "timer");
    const std::string clock = "ss" + std::to_string(SS_CLOCK);
    uint32_t input = 0, now = 1000000;
    log.answer = [&](const std::string& name, const std::vector<uint32_t>&) -> uint32_t {
        if (name == "timer")
            return input;
        return name == clock ? now : 0;
    };
    EXPECT_EQ(call(0x46b15c, {wait}), 0u);
    EXPECT_EQ(log.starting("timer("), std::vector<std::string>{kit::call_line("timer", {0x77})});
    EXPECT_EQ(g_rd32(wait + 20), 1000000u);
    EXPECT_EQ(g_rd32(wait + 24), 1000000u);
    // Elapsed time must be more than the one second: at 2000000 it is exactly 1000000 and nothing
    // happens, at 2000002 the time-out posts event 2 with the wait itself. The start at +20 stays
    // put while +24 follows the clock.
    now = 2000000; // exactly one second: not beyond it
    call(0x46b15c, {wait});
    EXPECT_EQ(g_rd32(wait + 24), 2000000u);
    EXPECT_TRUE(posted().empty());
    now = 2000002;
    call(0x46b15c, {wait});
    EXPECT_EQ(posted(), std::vector<std::string>{kit::call_line("2", {wait})});

    g_wr32(SCENE + 2764, 0);
    // The list and the start time are set up afresh after the time-out. A start of 0 counts as not
    // started, so the next run takes the current clock.
    g_wr32(SCENE + 2720, 2);
    g_wr32(SCENE + 2724 + 4, wait);
    g_wr32(wait + 20, 0); // not started
    // 0x100 has a low byte of 0 and must read as no input. The real input comes half a second
    // after the new start, so the event 3 below cannot be a time-out.
    input = 0x100; // only the low byte of the answer counts
    now = 3000000;
    call(0x46b15c, {wait});
    EXPECT_TRUE(posted().empty());
    input = 1;
    now = 3500000;
    call(0x46b15c, {wait});
    EXPECT_EQ(posted(), std::vector<std::string>{kit::call_line("3", {ITEM})});
    EXPECT_EQ(g_rd32(SCENE + 2720), 1u);
    EXPECT_EQ(g_rd32(SCENE + 2724), 0x700900u);
    EXPECT_EQ(g_rd32(wait + 20), 3500000u);
}

TEST_F(ScreenScene, AMessageReachesEveryEntryOfItsTargetAndOtherwiseTheFallback)
{
    log.stand_in(RUN_FN + 0x20, "fallback");
    const uint32_t message = 0x700700, decor = 0x700800;
    // The message names its target by the 16-bit number at +2, and entries carry theirs in their
    // first halfword. The decoration and the item share number 7, so both get the message through
    // their class at +8, the decoration first.
    g_wr16(message + 2, 7);
    g_wr16(ITEM, 7);
    g_wr16(decor, 7);
    g_wr32(ITEM + 8, CLASS);
    g_wr32(decor + 8, CLASS);
    g_wr32(SCENE + 184, 1);
    g_wr32(SCENE + 188, ITEM);
    g_wr32(SCENE + 116, 1);
    g_wr32(SCENE + 120, decor);
    // The fallback is a pair of words: a value handed on as the first argument, and the function
    // to call. The first message, which found its target, must not have reached it, as the single
    // line below shows.
    g_wr32(ui_scene::FALLBACK, 0x55);
    g_wr32(ui_scene::FALLBACK + 4, RUN_FN + 0x20);
    call(0x469b60, {message});
    EXPECT_EQ(log.starting("run"), (std::vector<std::string>{kit::call_line("run", {decor, message}),
                                                              kit::call_line("run", {ITEM, message})}));
    g_wr16(message + 2, 8);
    call(0x469b60, {message});
    EXPECT_EQ(log.starting("fallback"), std::vector<std::string>{kit::call_line("fallback", {0x55, message})});
}

TEST_F(ScreenScene, AModelItemPlacesTurnsAndDrawsItsOneSceneObject)
{
    constexpr uint32_t MODEL_ITEM = 0x700900, MODEL = 0x700a00, OBJECT = 0x700b00, OT = 0x700c00;
    log.stand_in(gf::cs_alloc, "alloc");
    log.stand_in(gf::light_get_env, "light");
    log.stand_in(gf::cs_set_model, "model");
    log.stand_in(gf::math_build_matrix, "matrix");
    log.stand_in(gf::view_proc, "free");
    log.stand_in(gf::view_set_fixed_camera, "fixed");
    log.stand_in(gf::render_draw_model, "draw");
    log.answer = [](const std::string& name, const std::vector<uint32_t>&) -> uint32_t {
        return name == "alloc" ? OBJECT : name == "light" ? 0x6e6e : name == "draw" ? 0x5a5a : 0;
    };
    // The halfword at +12 switches the item on and the word at +4 is its model. Without a model
    // the draw returns 0; with a model but switched off it returns the model's address. Neither
    // makes an object.
    g_wr16(MODEL_ITEM + 12, 1);
    EXPECT_EQ(call(0x469d14, {MODEL_ITEM, OT}), 0u);
    g_wr32(MODEL_ITEM + 4, MODEL);
    g_wr16(MODEL_ITEM + 12, 0);
    EXPECT_EQ(call(0x469d14, {MODEL_ITEM, OT}), MODEL);
    EXPECT_TRUE(log.lines.empty());

    g_wr16(MODEL_ITEM + 12, 1);
    g_wr16(MODEL_ITEM + 16, 0x42);
    g_wr32(MODEL_ITEM + 20, 3);
    // Gives 0x100, -0xe00 and 0x300, so that a negative coordinate has to arrive as a full 32-bit
    // word, 0xfffff200.
    for (uint32_t k = 0; k < 3; k++)
        g_wr32(MODEL_ITEM + 28 + 4 * k, 0x100 * (k + 1) - (k == 1 ? 0x1000 : 0));
    // Only the low 16 bits of an angle go into the object, and in another order: the second at
    // +224, the third at +226 and the first at +228. The halfword after them, at +230, is left
    // alone.
    g_wr32(MODEL_ITEM + 40, 0x51111);
    g_wr32(MODEL_ITEM + 44, 0x62222);
    g_wr32(MODEL_ITEM + 48, 0x73333);
    // The item's halfword 0x42 replaces only the low half of this word, and the high half 0xabcd
    // has to survive.
    g_wr32(OBJECT, 0xabcd9999);
    g_wr16(OBJECT + 230, 0x7777);
    EXPECT_EQ(call(0x469d14, {MODEL_ITEM, OT}), 0x5a5au);
    EXPECT_EQ(log.lines, (std::vector<std::string>{
                             kit::call_line("alloc"), kit::call_line("light", {0}),
                             kit::call_line("model", {OBJECT, MODEL}),
                             kit::call_line("matrix", {OBJECT + 224, OBJECT + 176}),
                             kit::call_line("fixed", {0, 24, 1}), kit::call_line("draw", {OT, OBJECT, 0})}));
    EXPECT_EQ(g_rd32(MODEL_ITEM + 24), OBJECT);
    EXPECT_EQ(g_rd32(OBJECT + 4), 0x6e6eu);
    EXPECT_EQ(g_rd32(OBJECT + 232), 0x100u);
    EXPECT_EQ(g_rd32(OBJECT + 236), 0xfffff200u);
    EXPECT_EQ(g_rd32(OBJECT + 240), 0x300u);
    EXPECT_EQ(g_rd16(OBJECT + 224), 0x2222u);
    EXPECT_EQ(g_rd16(OBJECT + 226), 0x3333u);
    EXPECT_EQ(g_rd16(OBJECT + 228), 0x1111u);
    EXPECT_EQ(g_rd16(OBJECT + 230), 0x7777u);
    EXPECT_EQ(g_rd32(OBJECT), 0xabcd0042u);

    // Later draws keep the object; the camera stands at the distance the
    // factor gives, or the free camera looks and the object's word is left.
    struct row {
        uint16_t free_camera, word;
        int32_t factor;
        std::string camera;
        uint16_t object_word;
    };
    // A factor above 0 is multiplied by 8: 3 gave 24 earlier and 5 gives 40. Below 0 the distances
    // fit 16 halved that many times: -2 gives 4, -3 gives 2 and -9 gives 0. A word of 0xffff
    // leaves the object's 0x42, and so does a free camera, where the 8 of the row before stays
    // although the item says 9.
    for (const row& r : {row{0, 0xffff, -2, kit::call_line("fixed", {0, 4, 1}), 0x42},
                         row{0, 7, -3, kit::call_line("fixed", {0, 2, 1}), 7},
                         row{0, 7, -9, kit::call_line("fixed", {0, 0, 1}), 7},
                         row{0, 8, 5, kit::call_line("fixed", {0, 40, 1}), 8},
                         row{1, 9, 3, kit::call_line("free", {0, 0, 0}), 8}}) {
        SCOPED_TRACE(r.camera);
        log.lines.clear();
        g_wr16(MODEL_ITEM + 14, r.free_camera);
        g_wr16(MODEL_ITEM + 16, r.word);
        g_wr32(MODEL_ITEM + 20, uint32_t(r.factor));
        EXPECT_EQ(call(0x469d14, {MODEL_ITEM, OT}), 0x5a5au);
        EXPECT_EQ(log.lines, (std::vector<std::string>{kit::call_line("matrix", {OBJECT + 224, OBJECT + 176}),
                                                       r.camera, kit::call_line("draw", {OT, OBJECT, 0})}));
        EXPECT_EQ(g_rd16(OBJECT), r.object_word);
    }
}

TEST_F(ScreenScene, TheLeaveCommandEndsTheSceneWithTheScreenOfItsMode)
{
    g_wr32(COMMAND + 12, SCENE);
    g_wr32(SCENE + 3968, 0x401000);
    g_wr32(SCENE + 3972, 0x401100);
    g_wr32(SCENE + 3976, 0x401200);
    g_wr32(ITEM + 80, 0x401300);
    // A second item, and one in the word past the 32-word list, each with a
    // screen of its own.
    const uint32_t second = 0x700900, past = 0x700a00;
    g_wr32(second + 80, 0x401400);
    g_wr32(past + 80, 0x401500);
    struct row {
        uint8_t mode;
        int32_t items, focus;
        uint32_t result;
    };
    // Mode 0 takes the screen at +80 of the focused item, and gives 0 when the focus is not below
    // the item count or lies past the 32 list places, as index 32 does. Modes 1 to 3 take the
    // scene's words at +3968, +3972 and +3976, and mode 4 gives 0. Mode 5 leaves the result at the
    // 0x77 set below, though the scene still ends.
    for (const row& r : {row{0, 0, 0, 0}, row{0, 1, 0, 0x401300}, row{0, 1, 1, 0}, row{0, 2, 1, 0x401400},
                         row{0, 33, 32, 0}, row{1, 1, 0, 0x401000}, row{2, 1, 0, 0x401100},
                         row{3, 1, 0, 0x401200}, row{4, 1, 0, 0}, row{5, 1, 0, 0x77}}) {
        SCOPED_TRACE(testing::Message() << int(r.mode) << " " << r.items << " " << r.focus);
        g_wr32(SCENE + 64, 0);
        g_wr32(SCENE + 3988, 0x77);
        g_wr32(SCENE + 184, uint32_t(r.items));
        g_wr32(SCENE + 188, ITEM);
        g_wr32(SCENE + 188 + 4, second);
        g_wr32(SCENE + 188 + 4 * 32, past);
        g_wr32(SCENE + 72, uint32_t(r.focus));
        g_wr8(COMMAND + 16, r.mode);
        EXPECT_EQ(call(0x46ac4c, {COMMAND}), 0u);
        EXPECT_EQ(g_rd32(SCENE + 64), 1u);
        EXPECT_EQ(g_rd8(SCENE + 68), r.mode);
        EXPECT_EQ(g_rd32(SCENE + 3988), r.result);
    }
}

TEST_F(ScreenScene, TheFlagCommandCopiesTheFirstItemsChoiceIntoTheSecond)
{
    log.stand_in(gf::scene_choice_get, "get");
    log.stand_in(gf::carsys_scene_choice_set, "set");
    log.answer = [](const std::string& name, const std::vector<uint32_t>&) -> uint32_t {
        return name == "get" ? 5 : 0;
    };
    // Three different addresses, so the log shows that the choice is read from the item at +16 and
    // written to the one at +20.
    g_wr32(COMMAND + 12, 0x700d00);
    g_wr32(COMMAND + 16, 0x700e00);
    g_wr32(COMMAND + 20, 0x700f00);
    call(0x485480, {COMMAND});
    EXPECT_EQ(log.lines, (std::vector<std::string>{kit::call_line("get", {0x700e00}),
                                                   kit::call_line("set", {0x700f00, 5})}));
}

TEST_F(ScreenScene, ATextEntryPrintsItsTextAtItsPointOrCentredThere)
{
    constexpr uint32_t TEXT_ENTRY = 0x700d00, OT = 0x700e00;
    log.stand_in(gf::font_sprite_print_xy, "xy");
    log.stand_in(gf::font_sprite_print_centered, "centred");
    g_wr32(OT, 0x5100);
    // The switch is the halfword at +12. This word is not 0, but its low half is, so the first
    // call must print nothing.
    g_wr32(TEXT_ENTRY + 12, 0x10000);
    // Only the low byte, 3, reaches the printing call; the 0x77 above it has to be dropped.
    g_wr32(TEXT_ENTRY + 80, 0x7703);
    g_wr32(TEXT_ENTRY + 84, 0x4e0000);
    // Clears the centring byte at +88 and, being a whole word, the x at +90 too, so x has to be
    // written after it. There -10 is a signed halfword and arrives as 0xfffffff6.
    g_wr32(TEXT_ENTRY + 88, 0);
    g_wr16(TEXT_ENTRY + 90, uint16_t(-10));
    g_wr16(TEXT_ENTRY + 92, 200);
    call(0x4854c0, {TEXT_ENTRY, OT});
    EXPECT_TRUE(log.lines.empty());
    g_wr16(TEXT_ENTRY + 12, 1);
    call(0x4854c0, {TEXT_ENTRY, OT});
    g_wr8(TEXT_ENTRY + 88, 1);
    call(0x4854c0, {TEXT_ENTRY, OT});
    // The last word is the value found at OT, 0x5100, and not the address OT that was passed in.
    EXPECT_EQ(log.lines,
              (std::vector<std::string>{
                  kit::call_line("xy", {3, 0xfffffff6, 200, 0xc8bfc8, 0xc8bfd4, 0x4e0000, 0x5100}),
                  kit::call_line("centred", {3, 0xfffffff6, 200, 0xc8bfc8, 0xc8bfd4, 0x4e0000, 0x5100})}));
}

TEST_F(ScreenScene, TheAudioScreensWidgetTakesItsClassAndClearsTenWords)
{
    constexpr uint32_t OBJECT = 0x700d00;
    log.stand_in(gf::widget_base_create, "create");
    log.answer = [](const std::string& name, const std::vector<uint32_t>&) -> uint32_t {
        return name == "create" ? OBJECT : 0;
    };
    // Filled with ones so that the cleared range shows its limits: ten words from +84 to +123
    // become 0, while the words at +80 and +124 on either side keep the fill.
    g_fill(OBJECT, 0xff, 132);
    EXPECT_EQ(call(0x4a5234, {1, 2, 3, 4}), OBJECT);
    EXPECT_EQ(log.lines, std::vector<std::string>{kit::call_line("create", {1, 2, 3, 4})});
    EXPECT_EQ(g_rd32(OBJECT + 52), 0x4e5ca8u);
    EXPECT_EQ(g_rd32(OBJECT + 80), 0xffffffffu);
    for (uint32_t k = 0; k < 10; k++)
        EXPECT_EQ(g_rd32(OBJECT + 84 + 4 * k), 0u) << k;
    EXPECT_EQ(g_rd32(OBJECT + 124), 0xffffffffu);
}

TEST_F(ScreenScene, TheNextCommandWrapsTheFocusAndAnEmptySceneKeepsIt)
{
    g_wr32(COMMAND + 12, SCENE);
    // With three items the focus goes from 1 to 2 and the answer is 0; the next call wraps it to 0
    // and answers 1. With no items it answers 0 and leaves the focus alone.
    g_wr32(SCENE + 184, 3);
    g_wr32(SCENE + 72, 1);
    EXPECT_EQ(call(0x4858d0, {COMMAND}), 0u);
    EXPECT_EQ(call(0x4858d0, {COMMAND}), 1u);
    EXPECT_EQ(g_rd32(SCENE + 72), 0u);
    g_wr32(SCENE + 184, 0);
    EXPECT_EQ(call(0x4858d0, {COMMAND}), 0u);
    EXPECT_EQ(g_rd32(SCENE + 72), 0u);
}

} // namespace
} // namespace scene_frame_test
