#include "game/engine/session.h"
#include "game/cars/car.h"
#include "game/match/car_slots.h"
#include "game/match/object_registry.h"
#include "host/runtime/guest_mem.h"
#include "kit/calls.h"
#include "kit/host.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <utility>
#include <vector>

// These stay outside the namespace so that they refer to the global binding functions.
void rt_bind_match_bind();
void rt_bind_match_misc();
void rt_bind_match_extra();
void rt_bind_match_registry();
void rt_bind_unlisted6();

namespace car_slots_test {
namespace {

using kit::call_line;

// Guest addresses of the routines under test; the functions they call in turn are named through gf
// or, for one of them, by its bare number.
constexpr uint32_t BIND_HUMAN = 0x45803c, LEAVE = 0x45edd0, KEY_DEFAULTS = 0x45ee20, LISTS_INIT = 0x45ee90;
constexpr uint32_t PAGE_DISPATCH = 0x462d34, NET_SET_FLAG = 0x4671e8, LIST_READ = 0x469b34;
constexpr uint32_t TEXT2_OFF = 0x46ec54, TEXT2_ON = 0x46ec80, REGISTRY_ADD = 0x46ff40;
constexpr uint32_t OBJECTS = 0x700000; // car-model objects, 0x200 apart

// Shared by the tests below. The log belongs to the fixture object, and a new one is made for each
// test, so logged lines do not carry over from one test to the next.
struct MatchSlots : kit::guest_process {
    kit::call_log log;
    uint32_t multiplayer = 0;

    MatchSlots()
    {
        bind({rt_bind_match_bind, rt_bind_match_misc, rt_bind_match_extra, rt_bind_match_registry,
              rt_bind_unlisted6});
        kit::stand_in(log, {gf::car_bind_human_slot_stub,
                            gf::net_is_multiplayer,
                            gf::player_car_setup,
                            gf::car_set_view_mode,
                            gf::cs_set_draw_enable,
                            gf::car_body_object_hide,
                            gf::pair_table_set_b,
                            gf::mouse_edit_binding_set,
                            gf::joy_edit_binding_set,
                            gf::list_push,
                            gf::picture_init,
                            gf::keydlg_ctor,
                            gf::obj_reset_b,
                            gf::widget_set_label,
                            gf::session_allow_new_players,
                            gf::dplay_allow_new,
                            gf::kbdev_update,
                            gf::keydlg_read_keyboard,
                            gf::keydlg_read_mouse,
                            gf::keydlg_read_joystick,
                            gf::list_get_cursel,
                            0x4a559c});
        log.answer = [this](const std::string& name, const std::vector<uint32_t>&) {
            return name == call_name(gf::net_is_multiplayer) ? multiplayer : 0u;
        };
    }
    // Gives lowercase hex without a prefix, the form the log uses: 0x4a559c becomes "4a559c".
    // Expected lines built with line() match the log only while the two forms agree.
    static std::string call_name(uint32_t a)
    {
        char s[16];
        snprintf(s, sizeof s, "%x", a);
        return s;
    }
    static std::string line(uint32_t a, std::initializer_list<uint32_t> w) { return call_line(call_name(a), w); }
    static uint32_t call(uint32_t a, std::vector<uint32_t> w) { return uint32_t(rt_call(a, w.data(), int(w.size()))); }
    // Slots of the given car-type ids, each with its car-model object.
    static void slots(std::vector<int16_t> types)
    {
        g_wr32(mts::SLOT_COUNT, uint32_t(types.size()));
        for (uint32_t s = 0; s < types.size(); s++) {
            g_wr16(mts::SLOT_TYPES + 2 * s, uint16_t(types[s]));
            g_wr32(mts::SLOT_OBJECTS + 4 * s, OBJECTS + 0x200 * s);
            g_wr8(mts::SLOT_KINDS + s, 7);
        }
    }
};

// The car tables, the screen words and the game functions the tests reach
// by name, pinned whole.
TEST(MatchSlotLayout, TheTablesWordsAndFunctionsWhole)
{
    // The tests read and write through these names, so a wrong address could agree with itself;
    // the literals catch that. Values are int64_t so that addresses, sizes and counts share one
    // list.
    const std::pair<int64_t, int64_t> fields[] = {
        {mts::HUMAN_CARS, 0x5030a8}, {mts::HUMAN_CAR_SIZE, 2200}, {mts::SLOT_COUNT, 0x503084},
        {mts::SLOT_TYPES, 0x503028},
        {mts::SLOT_OBJECTS, 0x503048}, {mts::SLOT_KINDS, 0x502fdc}, {mts::SLOT_CARS, 0x502fec},
        {mts::HUMAN_OBJECTS, 0x503088},
        {mts::HUMAN_SLOTS, 0x507570}, {mts::HUMAN_TYPES, 0x5075b0}, {mts::FRESH_START, 0x502f80},
        {mts::PRESENT, 0x507568},
        {mts::HUMAN_COUNT, 0x5075e0}, {mts::NET_START, 0x50e0fc}, {mts::DEMO, 0x502f9c},
        {mts::KEY_DEFAULT_TABLE, 0x4e7448},
        {mts::KEY_DEFAULT_ENTRIES, 51}, {mts::STATIC_RECORD, 0x4e7548}, {mts::CONSTRUCTED, 0x4e7550},
        {mts::KEYDLG_PICTURE, 0x50e444}, {mts::INPUTCFG_PICTURE, 0x50e4f8}, {mts::KEYDLG, 0x50e708},
        {mts::KEYBOARD_DEVICE, 0x50ea98}, {mts::PICTURE_CLASS, 0x4e50d8}, {mts::SAVE_EDITING, 0x58a960},
        {mts::SAVE_DONE, 0x58a950}, {mts::SAVE_RESULT, 0x58a954}, {mts::LOBBY_FLAG, 0x50fa24},
        {net_session.address(), 0x50f9a8},
        {mts::TEXT_KEEP, 0x4e207d}, {mts::TEXT_SAVE, 0x4e207e},
        {gf::car_bind_human_slot_stub, 0x422e04}, {gf::net_is_multiplayer, 0x4632b0}, {gf::player_car_setup, 0x437850},
        {gf::car_set_view_mode, 0x4225a0}, {gf::cs_set_draw_enable, 0x492e50}, {gf::car_body_object_hide, 0x453c38},
        {gf::pair_table_set_b, 0x4a1ff8}, {gf::mouse_edit_binding_set, 0x4a2278}, {gf::joy_edit_binding_set, 0x4a27bc},
        {gf::list_push, 0x4a2e43}, {gf::picture_init, 0x4a2e60}, {gf::keydlg_ctor, 0x462168},
        {gf::obj_reset_b, 0x4a3620},
        {gf::widget_set_label, 0x4a6f08}, {gf::session_allow_new_players, 0x4aaa88}, {gf::dplay_allow_new, 0x4aaacc},
        {gf::kbdev_update, 0x4a3964},
        {gf::keydlg_read_keyboard, 0x4622fc}, {gf::keydlg_read_mouse, 0x4627c4}, {gf::keydlg_read_joystick, 0x462500},
        {gf::list_get_cursel, 0x4a54cc},
    };
    for (size_t i = 0; i < std::size(fields); i++)
        EXPECT_EQ(fields[i].first, fields[i].second) << i;
}

// Slots 1 and 2 both have type 144, and slot 1 is taken. The link is stored in both directions:
// HUMAN_SLOTS gives slot 1 for car 2, SLOT_CARS gives car 2 for slot 1, and the car record repeats
// its own number at +0 and the slot at +2.
TEST_F(MatchSlots, ABoundHumanCarTakesTheLowerOfTwoMatchingSlots)
{
    slots({96, 144, 144});
    g_wr8(mts::FRESH_START + 2, 1);
    call(BIND_HUMAN, {2, 144});
    const uint32_t car = car_human_at(2);
    // The offset follows the entry size: car 2 is at +4 in this halfword table and at +8 in the
    // word tables below.
    EXPECT_EQ(g_rd16(mts::HUMAN_TYPES + 4), 144);
    EXPECT_EQ(g_rd32(mts::HUMAN_SLOTS + 8), 1u);
    EXPECT_EQ(g_rd32(mts::HUMAN_OBJECTS + 8), OBJECTS + 0x200);
    EXPECT_EQ(g_rd32(mts::SLOT_CARS + 4), 2u);
    EXPECT_EQ(g_rd16(car + 2), 1);
    EXPECT_EQ(g_rd16(car), 2);
    EXPECT_EQ(g_rd8(mts::SLOT_KINDS + 1), 0);
    // Slot 2 matches as well but keeps its marker, so the search stops at the first match.
    EXPECT_EQ(g_rd8(mts::SLOT_KINDS + 2), 7);
    EXPECT_EQ(g_rd32(OBJECTS + 0x200 + 344), 3u);
    // The whole log is compared, so an extra call or a changed order fails too.
    const std::vector<std::string> want = {
        line(gf::car_bind_human_slot_stub, {car}),                    line(gf::net_is_multiplayer, {}),
        line(gf::player_car_setup, {car, 144, 1}),    line(gf::car_set_view_mode, {car, 2}),
        line(gf::cs_set_draw_enable, {OBJECTS + 0x200, 1})};
    EXPECT_EQ(log.lines, want);
}

// The rows are a type that no slot has, a call that passes no type, and positions 8 and -1, just
// outside the valid 0 to 7. A rejected bind has to stop before its first write and its first call.
TEST_F(MatchSlots, AnUnmatchedTypeOrAPositionOutsideTheEightCarsChangesNothing)
{
    slots({96});
    for (std::vector<uint32_t> words : std::vector<std::vector<uint32_t>>{{0, 144}, {0}, {8, 96}, {0xffffffff, 96}}) {
        call(BIND_HUMAN, words);
        // Car 0 is a valid car to remove, so the rows that use it pass 8 to LEAVE instead; the
        // others reuse their bad position.
        call(LEAVE, {words[0] == 0 ? 8u : words[0]});
    }
    EXPECT_TRUE(log.lines.empty());
    EXPECT_EQ(g_rd32(mts::SLOT_CARS), 0u);
    EXPECT_EQ(g_rd8(mts::SLOT_KINDS), 7);
}

// The new car's word at +520 is set one away from car 0's: 0 gives 1, -3 gives -2, but 6 gives 5.
// With NET_START set the word is left as it was, so the planted 99 remains.
TEST_F(MatchSlots, ANetworkGameMovesTheNewCarsSpawnPointNextToCarZeros)
{
    const struct {
        uint8_t net_start;
        int32_t first;
        int32_t want;
    } cases[] = {{0, 0, 1}, {0, 6, 5}, {0, -3, -2}, {1, 6, 99}};
    // The answer is 0x101, not 1, so a routine that compared the whole word with 1 would miss the
    // network game.
    multiplayer = 0x100 | 1;
    // One setup serves the whole loop, because a slot that is already bound still matches its type
    // when the same car is bound again.
    slots({96});
    for (const auto& c : cases) {
        g_wr8(mts::NET_START, c.net_start);
        g_wr32(car_human_at(0) + 520, uint32_t(c.first));
        // Put back for each row; otherwise the last row would find the value written by the row
        // before it.
        g_wr32(car_human_at(3) + 520, 99);
        call(BIND_HUMAN, {3, 96});
        EXPECT_EQ(int32_t(g_rd32(car_human_at(3) + 520)), c.want) << c.first;
    }
}

// The demo drops just the view mode call; drawing is still enabled once, so the bind itself goes
// through.
TEST_F(MatchSlots, TheDemoLeavesTheViewModeAlone)
{
    slots({96});
    g_wr8(mts::DEMO, 1);
    call(BIND_HUMAN, {0, 96});
    EXPECT_TRUE(log.starting(call_name(gf::car_set_view_mode)).empty());
    EXPECT_EQ(log.starting(call_name(gf::cs_set_draw_enable)).size(), 1u);
}

// Leaving clears the object's word at +8, the car's word at +468 and the PRESENT byte. HUMAN_COUNT
// stays at 2 even though car 1 is the last one, so code that walks the cars by count still meets
// this record and has to look at PRESENT or the car's own words.
TEST_F(MatchSlots, ALeavingCarIsHiddenAndOutOfPlayButKeepsItsPlace)
{
    const uint32_t car = car_human_at(1);
    g_wr32(mts::HUMAN_OBJECTS + 4, OBJECTS);
    g_wr32(OBJECTS + 8, 1);
    g_wr32(car + 468, 1);
    // The offset of the type is asked from car_type_at, and the 112 stored there comes back as the
    // first argument of the logged hide call.
    g_wr16(car + car_type_at(true), 112);
    g_wr8(mts::PRESENT + 1, 1);
    g_wr32(mts::HUMAN_COUNT, 2);
    call(LEAVE, {1});
    EXPECT_EQ(g_rd32(OBJECTS + 8), 0u);
    EXPECT_EQ(g_rd32(car + 468), 0u);
    EXPECT_EQ(g_rd8(mts::PRESENT + 1), 0);
    EXPECT_EQ(g_rd32(mts::HUMAN_COUNT), 2u);
    EXPECT_EQ(log.lines, std::vector<std::string>{line(gf::car_body_object_hide, {112, 0, 0, 0})});
}

// An entry is five bytes: an id, a first key, a mouse value, a joystick value and a second key.
// The calls do not follow the byte order, since the second key, the last byte, is written right
// after the first. So {4, 0x2e, 3, 5, 0x2f} gives keys 0x2e and 0x2f, then mouse 3, then joystick
// 5.
TEST_F(MatchSlots, KeyDefaultsWriteEveryEntryOfTheGamesTableInOrder)
{
    const uint8_t first[5] = {4, 0x2e, 3, 5, 0x2f};
    const uint8_t last[5] = {60, 0x10, 1, 2, 0x11};
    g_write(mts::KEY_DEFAULT_TABLE, first, 5);
    // Entry 50 is the last of 51 and starts 250 bytes in.
    g_write(mts::KEY_DEFAULT_TABLE + 5 * 50, last, 5);
    call(KEY_DEFAULTS, {});
    // Four calls for each of the 51 entries make 204; the entries between the first and the last
    // are checked by this count alone.
    ASSERT_EQ(log.lines.size(), 4u * 51);
    const std::vector<std::string> head(log.lines.begin(), log.lines.begin() + 4);
    const std::vector<std::string> tail(log.lines.end() - 4, log.lines.end());
    EXPECT_EQ(head, (std::vector<std::string>{line(gf::pair_table_set_b, {4, 0x2e, 0}),
                                              line(gf::pair_table_set_b, {4, 0x2f, 1}),
                                              line(gf::mouse_edit_binding_set, {4, 3, 0}),
                                              line(gf::joy_edit_binding_set, {4, 5, 0})}));
    EXPECT_EQ(tail, (std::vector<std::string>{line(gf::pair_table_set_b, {60, 0x10, 0}),
                                              line(gf::pair_table_set_b, {60, 0x11, 1}),
                                              line(gf::mouse_edit_binding_set, {60, 1, 0}),
                                              line(gf::joy_edit_binding_set, {60, 2, 0})}));
}

// The order is fixed by comparing the full log.
TEST_F(MatchSlots, TheShellListsAreConstructedInOrderAndTheCounterEndsAtThree)
{
    call(LISTS_INIT, {});
    EXPECT_EQ(log.lines, (std::vector<std::string>{line(gf::list_push, {mts::STATIC_RECORD}),
                                                   line(gf::picture_init, {mts::KEYDLG_PICTURE, 1, 2, 3}),
                                                   line(gf::picture_init, {mts::INPUTCFG_PICTURE, 1, 2, 3}),
                                                   line(gf::keydlg_ctor, {mts::KEYDLG}),
                                                   line(gf::obj_reset_b, {mts::KEYBOARD_DEVICE})}));
    EXPECT_EQ(g_rd32(mts::KEYDLG_PICTURE + 48), mts::PICTURE_CLASS);
    EXPECT_EQ(g_rd32(mts::INPUTCFG_PICTURE + 48), mts::PICTURE_CLASS);
    EXPECT_EQ(g_rd32(mts::CONSTRUCTED), 3u);
}

// The keyboard device is updated first for every kind, then the word at +88 of the dialog picks
// the reader. Kind 3 has no reader and ends after the update.
TEST_F(MatchSlots, ThePageStepReadsTheDialogsDevice)
{
    constexpr uint32_t DIALOG = 0x710000;
    const struct {
        uint32_t kind;
        uint32_t reader; // 0: none
    } cases[] = {{1, gf::keydlg_read_keyboard}, {2, gf::keydlg_read_mouse}, {3, 0}, {4, gf::keydlg_read_joystick}};
    for (const auto& c : cases) {
        log.lines.clear();
        g_wr32(DIALOG + 88, c.kind);
        call(PAGE_DISPATCH, {DIALOG});
        std::vector<std::string> want = {line(gf::kbdev_update, {mts::KEYBOARD_DEVICE, DIALOG, 0})};
        if (c.reader)
            want.push_back(line(c.reader, {DIALOG}));
        EXPECT_EQ(log.lines, want) << c.kind;
    }
}

// Turning the flag on and off goes through two different functions, not one with a changed
// argument. The value 2 stores 0, so a caller cannot pass just any nonzero value to turn it on.
// The literal 0x50f9a8 is the address of net_session, as the layout test shows.
TEST_F(MatchSlots, TheLobbyFlagIsOnOnlyForOne)
{
    call(NET_SET_FLAG, {1});
    EXPECT_EQ(g_rd32(mts::LOBBY_FLAG), 1u);
    call(NET_SET_FLAG, {2});
    EXPECT_EQ(g_rd32(mts::LOBBY_FLAG), 0u);
    EXPECT_EQ(log.lines, (std::vector<std::string>{line(gf::session_allow_new_players, {0x50f9a8, 0, 1}),
                                                   line(gf::dplay_allow_new, {0x50f9a8, 0, 0})}));
}

// While SAVE_EDITING is set, both handlers return without a call or a write. Otherwise each one
// changes the button's label and stores its result: 0 for the first handler and -1 for the second.
TEST_F(MatchSlots, TheSaveButtonsEndTheScreenUnlessANameIsBeingTyped)
{
    constexpr uint32_t BUTTON = 0x720000;
    g_wr32(mts::SAVE_EDITING, 1);
    call(TEXT2_OFF, {BUTTON});
    call(TEXT2_ON, {BUTTON});
    EXPECT_TRUE(log.lines.empty());
    EXPECT_EQ(g_rd32(mts::SAVE_DONE), 0u);
    g_wr32(mts::SAVE_EDITING, 0);
    call(TEXT2_OFF, {BUTTON});
    EXPECT_EQ(g_rd32(mts::SAVE_RESULT), 0u);
    EXPECT_EQ(g_rd32(mts::SAVE_DONE), 1u);
    call(TEXT2_ON, {BUTTON});
    EXPECT_EQ(int32_t(g_rd32(mts::SAVE_RESULT)), -1);
    EXPECT_EQ(log.lines, (std::vector<std::string>{line(gf::widget_set_label, {BUTTON, mts::TEXT_KEEP, 0}),
                                                   line(gf::widget_set_label, {BUTTON, mts::TEXT_SAVE, 0})}));
}

TEST_F(MatchSlots, TheJoinListHandlerReadsTheSelectedRowThroughALentFrame)
{
    // Replaces the fixture's answer so that the selection query, 0x4a54cc, reports row 4; that
    // number then has to turn up as the second argument of the next call.
    log.answer = [](const std::string& name, const std::vector<uint32_t>&) { return name == "4a54cc" ? 4u : 0u; };
    // Pushing zero bytes returns the current top without moving it, which gives a value to compare
    // after the call.
    const uint32_t top = rt_frame_push(0);
    call(LIST_READ, {0x730000});
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_EQ(log.lines[0], line(gf::list_get_cursel, {0x730000}));
    // The third argument is left out of the comparison because it depends on where the frame lies;
    // the prefix is exactly 16 characters long.
    EXPECT_EQ(log.lines[1].substr(0, 16), "4a559c(730000,4,");
    EXPECT_EQ(rt_frame_top(), top);
    // Called from inside a frame of its caller: nothing past the lent frame is written.
    const uint32_t outer = rt_frame_push(16);
    g_wr8(outer, 0x5a);
    call(LIST_READ, {0x730000});
    EXPECT_EQ(g_rd8(outer), 0x5a);
    // Matches the push of 16 above.
    rt_frame_pop(16);
}

// Adds small objects for the registry tests. They are 16 bytes apart, so each n has its own
// address and can be recognised when the registry is searched.
struct RegistryAdd : MatchSlots {
    static constexpr uint32_t OBJ = 0x740000;
    // A fresh object of the given kind byte and index word.
    static uint32_t object(int n, uint8_t kind_byte, uint16_t index)
    {
        const uint32_t o = OBJ + 16 * uint32_t(n);
        g_wr8(o, kind_byte);
        g_wr16(o + 4, index);
        return o;
    }
};

// The slot can depend on the kind number, the object's first byte and its index word. Kind 12 is
// filed with byte 9 but not with byte 5. Kind 686 with index 2 goes to 0x621378, and with index 5
// it is refused.
TEST_F(RegistryAdd, EachKindIsFiledInItsSlot)
{
    // For kinds 22 and 246 the array entry comes from the kind: 22 is 16 * 1 + 6 and lands in
    // entry 1 from 0x62129c, 246 is 16 * 15 + 6 and lands in entry 15. Kinds 23 and 247 do the
    // same from 0x6212dc. Kind 516 uses the object's index instead: entry 6 from 0x621324 is
    // 0x62133c.
    const struct {
        int32_t kind;
        uint8_t kind_byte;
        uint16_t index;
        uint32_t slot; // 0: filed nowhere
    } cases[] = {{22, 0, 0, 0x6212a0},  {23, 3, 0, 0x6212e0},   {24, 9, 0, 0},         {686, 9, 2, 0x621378},
                 {12, 9, 0, 0x621634},  {12, 5, 0, 0},          {516, 9, 6, 0x62133c}, {3200, 9, 0, 0x621628},
                 {4005, 9, 4, 0x621604}, {686, 9, 5, 0},        {400, 9, 0, 0},        {521, 9, 0, 0},
                 // Every other row of the table, an array's entry 1 where it has one.
                 {246, 0, 0, 0x62129c + 4 * 15}, {247, 0, 0, 0x6212dc + 4 * 15},
                 {514, 9, 1, 0x621324 + 4}, {517, 9, 1, 0x621324 + 4}, {669, 9, 1, 0x621384},
                 {684, 9, 1, 0x621348 + 4}, {689, 9, 1, 0x621340}, {691, 9, 1, 0x62135c + 4},
                 {2324, 9, 1, 0x62131c}, {2325, 9, 1, 0x621320}, {3003, 9, 1, 0x621608 + 4},
                 {3004, 9, 1, 0x62161c}, {3005, 9, 1, 0x621620}, {3101, 9, 1, 0x621624},
                 {3103, 9, 1, 0x621344}, {4000, 9, 1, 0x6215e0 + 4},
                 // Their neighbours file nothing.
                 {683, 9, 1, 0}, {685, 9, 1, 0}, {3999, 9, 1, 0}, {4001, 9, 1, 0}};
    int n = 0;
    for (const auto& c : cases) {
        // Emptied for each row so that no row depends on what an earlier one filed.
        g_fill(MT_REGISTRY, 0, MT_REGISTRY_SIZE);
        const uint32_t o = object(n++, c.kind_byte, c.index);
        // The result is 0 whether or not the object was filed, so it tells a caller nothing about
        // success.
        EXPECT_EQ(call(REGISTRY_ADD, {o, uint32_t(c.kind), 0}), 0u);
        // The whole registry is searched, not just the expected slot, so a second copy in another
        // place fails the row as well.
        std::vector<uint32_t> filled;
        for (uint32_t a = MT_REGISTRY; a < MT_REGISTRY + MT_REGISTRY_SIZE; a += 4)
            if (g_rd32(a) == o)
                filled.push_back(a);
        EXPECT_EQ(filled, c.slot ? std::vector<uint32_t>{c.slot} : std::vector<uint32_t>{}) << c.kind;
    }
}

// The count at +924 is also the next free entry. With a count of 3 the object goes to entry 3, 12
// bytes into the list, its index word changes from 77 to 3, and the count becomes 4.
TEST_F(RegistryAdd, TheListTakesFiftyAndNumbersItsObjects)
{
    g_wr32(MT_REGISTRY + 924, 3);
    const uint32_t fourth = object(0, 9, 77);
    call(REGISTRY_ADD, {fourth, 505, 0});
    EXPECT_EQ(g_rd32(0x621450 + 12), fourth);
    EXPECT_EQ(g_rd16(fourth + 4), 3);
    EXPECT_EQ(g_rd32(MT_REGISTRY + 924), 4u);
    // Setting the count alone is enough to make the list full. The refused object keeps its 77, so
    // the limit has to be tested before the object is numbered.
    g_wr32(MT_REGISTRY + 924, 50);
    const uint32_t late = object(1, 9, 77);
    call(REGISTRY_ADD, {late, 520, 0});
    EXPECT_EQ(g_rd16(late + 4), 77);
    EXPECT_EQ(g_rd32(MT_REGISTRY + 924), 50u);
}

// The first address returns its first argument, or 0 when called with none; the second answers 2
// when given 5. Neither may leave the frame stack moved, which the last check compares with the
// top taken at the start.
TEST_F(MatchSlots, TheReturnPointsAnswerAsTheCodeAfterThem)
{
    const uint32_t top = rt_frame_push(0);
    EXPECT_EQ(call(0x473140, {7, 9}), 7u);
    EXPECT_EQ(call(0x473140, {}), 0u);
    EXPECT_EQ(call(0x4ac9bc, {5}), 2u);
    EXPECT_EQ(rt_frame_top(), top);
}

} // namespace
} // namespace car_slots_test
