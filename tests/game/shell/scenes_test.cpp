// Scene operations on a Scene record in guest memory, called as the game
// calls them, and the menu commands that the front-end Scenes run.
#include "game/shell/menu_commands.h"
#include "game/shell/scenes.h"

#include "host/runtime/guest_mem.h"
#include "kit/calls.h"
#include "kit/guest.h"
#include "kit/host.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

// Calls the Scene operations by their guest addresses on the shell's Scene record, checks the
// record afterwards, and does the same for the menu commands. Adding an action stores a rule of
// event code, item, kind and command; posting queues an event; a dispatch matches the queue
// against the rules and runs, adds or removes commands, so the rules must be in place first. The
// fixture supplies command records whose run functions are logged, with a hook that lets a test
// act in the middle of a dispatch. Tests without the fixture pin offsets and codes as plain
// numbers.
void rt_bind_game();
void rt_bind_shell();

namespace scenes_test {
namespace {

constexpr uint32_t IMAGE_INIT = 0x469c40, CHOICE_GET = 0x469cdc, REQUEST_REDRAW = 0x46a0d8, ADD_AUX = 0x46a114,
                   ADD_DECOR = 0x46a138, ADD_ITEM = 0x46a15c, ADD_ACTION = 0x46a18c, POST_EVENT = 0x46a2e4,
                   DISPATCH = 0x46a36c;
constexpr uint32_t CMD_BUTTON_EVENTS = 0x477aa0, CMD_POST_WHEN_READY = 0x47dfec, CMD_SET_VALUE = 0x485880,
                   CMD_STEP_BACK = 0x4858a0;
constexpr uint32_t S = SCENE_SHELL;
// Two command classes whose run functions are recording stand-ins.
constexpr uint32_t CLASS_A = 0x4e5900, CLASS_B = 0x4e5910, RUN_A = 0x4b0100, RUN_B = 0x4b0110;

// Writes a number as the call log does, in hex without a prefix, so that expected lines can be
// built from record addresses.
std::string hex(uint32_t v)
{
    char s[16];
    snprintf(s, sizeof s, "%x", v);
    return s;
}

// Gives a word's four bytes as guest memory holds them, lowest first: 0xc0de becomes de c0 00 00.
std::string le(uint32_t v)
{
    return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
}

uint32_t call(uint32_t address, const std::vector<uint32_t>& w)
{
    return uint32_t(rt_call(address, w.data(), int(w.size())));
}

struct Scene : kit::guest_process {
    kit::call_log log;
    kit::guest_scratch scratch{0x2000000};
    std::function<void(const std::string&, const std::vector<uint32_t>&)> on_run;

    Scene()
    {
        bind({rt_bind_game, rt_bind_shell});
        log.stand_in(RUN_A, "run_a");
        log.stand_in(RUN_B, "run_b");
        g_wr32(CLASS_A, RUN_A);
        g_wr32(CLASS_B, RUN_B);
        // The hook is looked up at the time of the call, so a test can set on_run after the
        // constructor has finished. Left empty, a run is only logged and answers 0.
        log.answer = [this](const std::string& name, const std::vector<uint32_t>& w) -> uint32_t {
            if (on_run)
                on_run(name, w);
            return 0;
        };
    }
    // A command record of a class; the Scene is its record.
    uint32_t command(uint32_t cls)
    {
        // 40 bytes is the size of a button_events record. A plain command needs less: its class at
        // +8, whose first word is the run function, and its Scene at +12.
        const uint32_t c = scratch.alloc(40);
        g_wr32(c + 8, cls);
        g_wr32(c + 12, S);
        return c;
    }
    int32_t count(uint32_t field) const { return int32_t(g_rd32(S + field)); }
    std::vector<uint32_t> active() const
    {
        std::vector<uint32_t> a;
        for (int32_t k = 0; k < count(2720); k++)
            a.push_back(g_rd32(S + 2724 + 4 * uint32_t(k)));
        return a;
    }
};

// Tells where one list lives in the Scene: the offsets of its count and of its first entry, an
// entry's size, and the place of the caller's value inside an entry.
struct list_case {
    const char* what;
    uint32_t function, count_field, list, entry_bytes, word_at;
    int32_t capacity;
};

// Each list takes entries up to its capacity and refuses the next with -1,
// leaving the Scene as it was.
TEST_F(Scene, ListsRefuseTheEntryPastTheirCapacity)
{
    // The lists lie back to back, so one entry too many would overwrite the next list's count. The
    // items end at 188 + 32 * 4 = 316, where the action count is, and the actions at 320 + 150 *
    // 16 = 2720, where the active count is.
    const list_case cases[] = {
        {"aux", ADD_AUX, 80, 84, 4, 0, 8},
        {"decor", ADD_DECOR, 116, 120, 4, 0, 16},
        {"items", ADD_ITEM, 184, 188, 4, 0, 32},
        {"actions", ADD_ACTION, 316, 320, 16, 4, 150},
        {"events", POST_EVENT, 2764, 2768, 8, 4, 150},
    };
    for (const list_case& k : cases) {
        g_fill(S, 0xcc, SCENE_BYTES);
        g_wr32(S + k.count_field, 0);
        const auto words = [&](uint32_t v) -> std::vector<uint32_t> {
            if (k.function == ADD_ACTION)
                return {S, 0x105, v, 0x102, 0xc0de};
            if (k.function == POST_EVENT)
                return {S, 0x10b, v};
            return {S, v};
        };
        for (int32_t i = 0; i < k.capacity; i++) {
            ASSERT_EQ(call(k.function, words(0x1000 + uint32_t(i))), uint32_t(i)) << k.what;
        }
        // The snapshot takes in the whole record, so a refused entry that changed a neighbouring
        // field would show, not just one that moved the count.
        const std::string before = kit::guest_bytes(S, SCENE_BYTES);
        EXPECT_EQ(call(k.function, words(0x9999)), uint32_t(-1)) << k.what;
        EXPECT_EQ(kit::guest_bytes(S, SCENE_BYTES), before) << k.what;
        EXPECT_EQ(count(k.count_field), k.capacity) << k.what;
        const uint32_t last = S + k.list + uint32_t(k.capacity - 1) * k.entry_bytes;
        const uint32_t value = 0x1000u + uint32_t(k.capacity - 1);
        EXPECT_EQ(g_rd32(last + k.word_at), value) << k.what;
        // Code and kind are the words' low bytes; the padding stays as it was.
        if (k.function == ADD_ACTION) {
            EXPECT_EQ(kit::guest_bytes(last, 16), "\x05\xcc\xcc\xcc" + le(value) + "\x02\xcc\xcc\xcc" + le(0xc0de));
        }
        if (k.function == POST_EVENT) {
            EXPECT_EQ(kit::guest_bytes(last, 8), "\x0b\xcc\xcc\xcc" + le(value));
        }
    }
    // A count that is no place in its list takes nothing.
    g_wr32(S + 184, uint32_t(-3));
    // A signed comparison with the capacity alone would let -3 through and write at 188 - 3 * 4 =
    // 176, inside the decor list.
    EXPECT_EQ(call(ADD_ITEM, {S, 1}), uint32_t(-1));
}

TEST_F(Scene, DispatchAppliesMatchingActionsInTableOrder)
{
    // Event 7 with the value other matches just the rule without an item and runs a; with item it
    // matches both and runs a, then b. Event 8 makes the active list a, b, a, and the two events 9
    // take out both a. The rule of kind 3 also names b, which must stay.
    const uint32_t a = command(CLASS_A), b = command(CLASS_B), item = 0x2100000, other = 0x2100100;
    call(ADD_ACTION, {S, 7, 0, SA_RUN, a});     // any value
    call(ADD_ACTION, {S, 7, item, SA_RUN, b});  // only the item
    call(ADD_ACTION, {S, 8, 0, SA_ADD, a});
    call(ADD_ACTION, {S, 8, 0, SA_ADD, b});
    call(ADD_ACTION, {S, 8, 0, SA_ADD, a});
    call(ADD_ACTION, {S, 9, 0, SA_REMOVE, a});
    call(ADD_ACTION, {S, 9, 0, 3, b});           // no kind: nothing
    call(POST_EVENT, {S, 7, other});
    call(POST_EVENT, {S, 7, item});
    call(POST_EVENT, {S, 8, 0});
    call(POST_EVENT, {S, 9, 0});
    call(POST_EVENT, {S, 9, 0});
    EXPECT_EQ(call(DISPATCH, {S}), 0u);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"run_a(" + hex(a) + ")", "run_a(" + hex(a) + ")",
                                                   "run_b(" + hex(b) + ")"}));
    // Two removes of a, each the first of its entries; b was never removed.
    EXPECT_EQ(active(), std::vector<uint32_t>{b});
    EXPECT_EQ(count(2764), 0);
    // Removing a command that is not active changes nothing.
    call(POST_EVENT, {S, 9, 0});
    call(DISPATCH, {S});
    EXPECT_EQ(active(), std::vector<uint32_t>{b});
}

// Of equal active commands a remove takes out the first; the later ones move
// down one place.
// The Scene's address, the action kinds, the choice objects' kind and the
// lists' capacities (the views' places are pinned below).
TEST(SceneLayout, TheRecordLayoutsWhole)
{
    const std::pair<uint32_t, uint32_t> fields[] = {
        {SCENE_SHELL, 0x50fad8}, {SA_ADD, 0}, {SA_REMOVE, 1}, {SA_RUN, 2}, {CHOICE_KIND, 9},
    };
    for (size_t i = 0; i < std::size(fields); i++)
        EXPECT_EQ(fields[i].first, fields[i].second) << i;
    const std::pair<int32_t, int32_t> caps[] = {{SC_AUX_MAX, 8},     {SC_DECOR_MAX, 16},  {SC_ITEM_MAX, 32},
                                                {SC_ACTION_MAX, 150}, {SC_ACTIVE_MAX, 10}, {SC_EVENT_MAX, 150}};
    for (size_t i = 0; i < std::size(caps); i++)
        EXPECT_EQ(caps[i].first, caps[i].second) << i;
}

// The event codes the screens act on, pinned whole.
// The views over the Scene and its records place every field as the constants do.
TEST(SceneLayout, TheViewsPlaceEveryField)
{
    const scene sc{0x100000};
    const scene_item it{0x200000};
    const scene_command cm{0x300000};
    // Entries lie at start plus index times size: action 2 at 320 + 2 * 16 = 352, event 2 at 2768
    // + 2 * 8 = 2784. An index above 0 is used because entry 0 would hide a wrong entry size.
    const std::pair<uint32_t, uint32_t> fields[] = {
        {the_shell_scene.address(), 0x50fad8},
        {scene::size, 4000},
        {sc.view_position()[1].address(), 0x100000 + 20},
        {sc.view_angles()[2].address(), 0x100000 + 32},
        {sc.redraw().address(), 0x100000 + 44},
        {sc.redraw_rect()[3].address(), 0x100000 + 60},
        {sc.done().address(), 0x100000 + 64},
        {sc.leave_kind().address(), 0x100000 + 68},
        {sc.selection().address(), 0x100000 + 72},
        {sc.image().address(), 0x100000 + 76},
        {sc.aux_count().address(), 0x100000 + 80},
        {sc.aux()[1].address(), 0x100000 + 88},
        {sc.decor_count().address(), 0x100000 + 116},
        {sc.decor()[1].address(), 0x100000 + 124},
        {sc.item_count().address(), 0x100000 + 184},
        {sc.items()[1].address(), 0x100000 + 192},
        {sc.action_count().address(), 0x100000 + 316},
        {sc.action(2).event().address(), 0x100000 + 352},
        {sc.action(2).item().address(), 0x100000 + 356},
        {sc.action(2).kind().address(), 0x100000 + 360},
        {sc.action(2).command().address(), 0x100000 + 364},
        {sc.active_count().address(), 0x100000 + 2720},
        {sc.active()[1].address(), 0x100000 + 2728},
        {sc.event_count().address(), 0x100000 + 2764},
        {sc.event(2).code().address(), 0x100000 + 2784},
        {sc.event(2).value().address(), 0x100000 + 2788},
        {sc.home().address(), 0x100000 + 3968},
        {sc.back().address(), 0x100000 + 3972},
        {sc.idle().address(), 0x100000 + 3976},
        {sc.result().address(), 0x100000 + 3988},
        {scene_item::size, 84},
        {it.choice().address(), 0x200000 + 4},
        {it.class_word().address(), 0x200000 + 8},
        {it.shown().address(), 0x200000 + 12},
        {it.draw_a().address(), 0x200000 + 14},
        {it.draw_b().address(), 0x200000 + 16},
        {it.one().address(), 0x200000 + 20},
        {it.position()[0].address(), 0x200000 + 28},
        {it.angles()[0].address(), 0x200000 + 40},
        {it.hot()[3].address(), 0x200000 + 64},
        {it.hot_flag().address(), 0x200000 + 68},
        {it.target().address(), 0x200000 + 80},
        {cm.head().left().address(), 0x300000 + 4},
        {cm.head().scene_class().address(), 0x300000 + 8},
        {cm.head().target().address(), 0x300000 + 12},
        {cm.operands()[3].address(), 0x300000 + 28},
        {choice_object{0x400000}.count().address(), 0x400006},
        {choice_object{0x400000}.current().address(), 0x400007},
        {image_record{0x500000}.value().address(), 0x500000 + 300},
        {image_record{0x500000}.loaded().address(), 0x500000 + 304},
    };
    for (size_t i = 0; i < std::size(fields); i++)
        EXPECT_EQ(fields[i].first, fields[i].second) << i;
}

TEST(SceneLayout, TheEventCodesWhole)
{
    // Other tests write some of these codes as bare numbers: the button events expect 18 and 19,
    // EV_COUNTER_0 and EV_COUNTER_1, and the network wait expects 2, EV_DONE.
    const std::pair<uint8_t, uint8_t> codes[] = {
        {EV_START, 0},    {EV_DONE, 2},     {EV_ACCEPT, 3},   {EV_UP, 7},       {EV_DOWN, 8},
        {EV_PREVIOUS, 9}, {EV_NEXT, 10},    {EV_RANDOM, 11},  {EV_CLICK, 14},   {EV_HOME, 15},
        {EV_BACK, 16},    {EV_DECOR_CLICK, 17}, {EV_COUNTER_0, 18}, {EV_COUNTER_1, 19}, {EV_COUNTER_2, 20},
    };
    for (size_t i = 0; i < std::size(codes); i++)
        EXPECT_EQ(codes[i].first, codes[i].second) << i;
    EXPECT_EQ(SCENE_BYTES, 4000u);
}

// The menu commands' fields, wait point and game calls, pinned whole.
TEST(MenuCommandLayout, TheFieldsAndCallsWhole)
{
    // The three counter bytes at 36 to 38 and the fired byte at 39 fill the record's 40 bytes
    // exactly. MENU_WAIT_POINT, 16, is the 10 in the hex log lines of the network wait.
    const std::pair<uint32_t, uint32_t> fields[] = {
        {16, 16},
        {36, 36},
        {39, 39},
        {set_selection_command{0x1000}.scene_at().address(), 0x1000 + 12},
        {set_selection_command{0x1000}.value().address(), 0x1000 + 16},
        {button_events{0x1000}.scene_at().address(), 0x1000 + 12},
        {button_events{0x1000}.counters()[2].address(), 0x1000 + 38},
        {button_events{0x1000}.fired().address(), 0x1000 + 39},
        {button_events::size, 40},
        {MENU_WAIT_POINT, 16},
        {uint32_t(gf::scene_cmd_wait_input), 0x46ace8},
        {uint32_t(gf::pickup_counter_take), 0x44eee4},
        {uint32_t(gf::scene_post_event), 0x46a2e4},
    };
    for (size_t i = 0; i < std::size(fields); i++)
        EXPECT_EQ(fields[i].first, fields[i].second) << i;
}

TEST_F(Scene, ARemoveTakesOutTheFirstOfEqualCommandsOnly)
{
    // One event applies all four add rules, giving a, b, a, c. Taking out both a would leave b, c
    // and taking out the last would leave a, b, c, so the order tells which entry went.
    const uint32_t a = command(CLASS_A), b = command(CLASS_B), c = command(CLASS_A);
    for (uint32_t x : {a, b, a, c})
        call(ADD_ACTION, {S, 8, 0, SA_ADD, x});
    call(ADD_ACTION, {S, 9, 0, SA_REMOVE, a});
    call(POST_EVENT, {S, 8, 0});
    call(DISPATCH, {S});
    ASSERT_EQ(active(), (std::vector<uint32_t>{a, b, a, c}));
    call(POST_EVENT, {S, 9, 0});
    call(DISPATCH, {S});
    EXPECT_EQ(active(), (std::vector<uint32_t>{b, a, c}));
}

TEST_F(Scene, TheActiveListTakesTenAndIgnoresTheEleventh)
{
    // The active list starts at 2724 and holds ten words, so an eleventh would land at 2724 + 40 =
    // 2764, on the event count that the running dispatch depends on.
    std::vector<uint32_t> commands;
    for (int k = 0; k < 11; k++) {
        commands.push_back(command(CLASS_A));
        call(ADD_ACTION, {S, 4, 0, SA_ADD, commands.back()});
    }
    call(POST_EVENT, {S, 4, 0});
    call(DISPATCH, {S});
    EXPECT_EQ(active(), std::vector<uint32_t>(commands.begin(), commands.begin() + 10));
}

// A command run by the dispatch posts an event; it is dispatched in the same
// call, after the events already queued.
TEST_F(Scene, AnEventPostedDuringADispatchRunsInTheSameCall)
{
    const uint32_t a = command(CLASS_A), b = command(CLASS_B);
    call(ADD_ACTION, {S, 1, 0, SA_RUN, a});
    call(ADD_ACTION, {S, 2, 0, SA_RUN, b});
    call(ADD_ACTION, {S, 3, 0, SA_RUN, b});
    // The hook posts event 3 while event 1 is being handled. A dispatch that took the event count
    // once at its start would stop after event 2 and run b only once, and one that cleared the
    // queue too early would lose the new event.
    on_run = [&](const std::string& name, const std::vector<uint32_t>& w) {
        if (name == "run_a")
            call(POST_EVENT, {S, 3, w[0]});
    };
    call(POST_EVENT, {S, 1, 0});
    call(POST_EVENT, {S, 2, 0});
    call(DISPATCH, {S});
    EXPECT_EQ(log.lines, (std::vector<std::string>{"run_a(" + hex(a) + ")", "run_b(" + hex(b) + ")",
                                                   "run_b(" + hex(b) + ")"}));
    EXPECT_EQ(count(2764), 0);
}

TEST_F(Scene, ImageRecordsRedrawsAndChoices)
{
    // The record is 300 bytes of path, a value at 300 and a loaded byte at 304. A path of 400
    // characters keeps its first 299 and an ending zero, so it cannot run into the value.
    const uint32_t record = scratch.alloc(308), path = scratch.str(std::string(400, 'p'));
    g_fill(record, 0xcc, 308);
    EXPECT_EQ(call(IMAGE_INIT, {record, path, 190000}), record);
    EXPECT_EQ(kit::guest_bytes(record, 300), std::string(299, 'p') + '\0') << "cut to the record";
    EXPECT_EQ(g_rd32(record + 300), 190000u);
    EXPECT_EQ(g_rd8(record + 304), 0);

    g_fill(S + 48, 0xcc, 16);
    // A null rectangle asks for the whole 640 by 480 screen; a given one is copied into the Scene.
    // Both write the four words at +48.
    call(REQUEST_REDRAW, {S, 0});
    EXPECT_EQ(g_rd32(S + 44), 1u);
    EXPECT_EQ(kit::guest_bytes(S + 48, 16), kit::guest_bytes(scratch.words({0, 0, 640, 480}), 16));
    const uint32_t rect = scratch.words({200, 190, 440, 320});
    call(REQUEST_REDRAW, {S, rect});
    EXPECT_EQ(kit::guest_bytes(S + 48, 16), kit::guest_bytes(rect, 16));

    // The bytes are the kind 9 at +0, a count of 5 at +6 and the current choice 3 at +7. The item
    // points at this object from +4.
    const uint32_t item = scratch.alloc(84), choice = scratch.bytes("\x09\0\0\0\0\0\x05\x03", 8);
    EXPECT_EQ(call(CHOICE_GET, {item}), 255u) << "no choice object";
    g_wr32(item + 4, choice);
    EXPECT_EQ(call(CHOICE_GET, {item}), 3u);
    scene_choice_set(choice, 4);
    EXPECT_EQ(call(CHOICE_GET, {item}), 4u);
    // With a kind other than 9 the object counts as no choice at all: reading gives 255, and
    // setting 2 leaves the 4 stored before.
    g_wr8(choice, 1);
    EXPECT_EQ(call(CHOICE_GET, {item}), 255u) << "not a choice object";
    scene_choice_set(choice, 2);
    EXPECT_EQ(g_rd8(choice + 7), 4);
}

struct step_case {
    int32_t count, selection, after;
    uint32_t result;
};

TEST_F(Scene, StepBackWrapsFromTheFirstItemToTheLast)
{
    const uint32_t c = command(0);
    // With items in the list, selection - 1 + count is divided by the count: the remainder is the
    // new selection and the quotient the result. For count 3 and selection 5, 7 / 3 gives result 2
    // and selection 1; for count 5 and selection 0, 4 / 5 gives 0 and 4. An empty list keeps its
    // selection and returns 0, since there is nothing to divide by.
    const step_case cases[] = {{5, 0, 4, 0}, {5, 3, 2, 1}, {5, 4, 3, 1}, {1, 0, 0, 0}, {0, 7, 7, 0}, {3, 5, 1, 2}};
    for (const step_case& k : cases) {
        g_wr32(S + 184, uint32_t(k.count));
        g_wr32(S + 72, uint32_t(k.selection));
        EXPECT_EQ(call(CMD_STEP_BACK, {c}), k.result) << k.count << " " << k.selection;
        EXPECT_EQ(int32_t(g_rd32(S + 72)), k.after) << k.count << " " << k.selection;
    }
    // The command copies its word at +16 without a range check: the last case above left three
    // items, yet 40 and negative numbers are stored as they are.
    for (const uint32_t v : {uint32_t(-5), 40u, 0x80000000u}) {
        g_wr32(c + 16, v);
        call(CMD_SET_VALUE, {c});
        EXPECT_EQ(g_rd32(S + 72), v);
    }
}

// Counters 0 and 1 fire in the same frame: events 18 and 19, both with the
// selected item, after the wait-input command's own work.
TEST_F(Scene, ButtonEventsPostInCounterOrder)
{
    log.stand_in(gf::scene_cmd_wait_input, "scene_cmd_wait_input");
    log.stand_in(gf::pickup_counter_take, "pickupCounterTake");
    const uint32_t c = command(0x4e5748);
    // The event code follows the counter's place, not its number: place 0 posts 18 and place 1
    // posts 19, although the counter there is -1. That byte 0xff is sign-extended, so the log
    // shows ffffffff. Counter 22 is asked too but answers 0 and posts nothing.
    g_wr8(c + 36, 18);
    g_wr8(c + 36 + 1, 0xff); // -1
    g_wr8(c + 36 + 2, 22);
    for (uint32_t item : {0x2200000u, 0x2200100u})
        call(ADD_ITEM, {S, item});
    g_wr32(S + 72, 1);
    log.answer = [](const std::string& name, const std::vector<uint32_t>& w) -> uint32_t {
        return name == "pickupCounterTake" && w[0] != 22 ? 1 : 0;
    };
    call(CMD_BUTTON_EVENTS, {c});
    EXPECT_EQ(log.lines, (std::vector<std::string>{"scene_cmd_wait_input(" + hex(c) + ")", "pickupCounterTake(12)",
                                                   "pickupCounterTake(ffffffff)", "pickupCounterTake(16)"}));
    ASSERT_EQ(count(2764), 2);
    // Whole words can be compared because nothing has filled the queue's padding here; posting
    // writes just the low byte of the code word.
    EXPECT_EQ(kit::guest_bytes(S + 2768, 16), kit::guest_bytes(scratch.words({18, 0x2200100, 19, 0x2200100}), 16));
    EXPECT_EQ(g_rd8(c + 39), 1);
}

TEST_F(Scene, PostWhenReadyWaitsForTheNetworkPoint)
{
    log.stand_in(gf::net_wait_ready, "net_wait_ready");
    uint32_t ready = 0;
    // The answer is read through a reference, so setting ready later changes what the next call
    // sees. The command asks once a call and does not loop, hence two log lines for two calls.
    log.answer = [&](const std::string&, const std::vector<uint32_t>&) { return ready; };
    const uint32_t c = command(0x4e572c);
    call(CMD_POST_WHEN_READY, {c});
    EXPECT_EQ(count(2764), 0);
    ready = 1;
    call(CMD_POST_WHEN_READY, {c});
    ASSERT_EQ(count(2764), 1);
    EXPECT_EQ(g_rd8(S + 2768), 2);
    EXPECT_EQ(g_rd32(S + 2768 + 4), c);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"net_wait_ready(10)", "net_wait_ready(10)"}));
    // A Scene whose fields run past guest memory gets nothing; one whose last
    // field ends where guest memory ends gets the event.
    const struct {
        // The last field ends 3996 bytes into the Scene, four short of SCENE_BYTES. A Scene that
        // starts 3996 bytes before the end of memory therefore just fits, and one at 3995 is a
        // single byte short.
        uint32_t from_end, posted;
    } ends[] = {{3990, 0}, {3995, 0}, {3996, 1}};
    for (const auto& e : ends) {
        // Clearing the last 4000 bytes covers the three starting places and sets the event count
        // back to 0, so a 1 read below comes from this call.
        g_fill(GUEST_SIZE - 4000, 0, 4000);
        g_wr32(c + 12, GUEST_SIZE - e.from_end);
        call(CMD_POST_WHEN_READY, {c});
        EXPECT_EQ(g_rd32(GUEST_SIZE - e.from_end + 2764), e.posted) << e.from_end;
    }
}

} // namespace
} // namespace scenes_test
