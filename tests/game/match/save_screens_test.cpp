/*
 * Runs the game's save and load screens by address in a guest process and checks what reaches the
 * registry, the widgets and the loaded setup. The fixture pokes the texts into an image, starts it
 * and replaces the widget, input and message box functions with recorders, while the registry code
 * runs for real. A test sets what the player types, presses and answers, calls a click, a loader
 * or a whole screen run, and then compares the call log, guest memory and stored values. The slot
 * number in the block at STATE names the record to load.
 */
#include "game/match/save_screens.h"
#include "host/runtime/guest_mem.h"
#include "kit/calls.h"
#include "kit/engine.h"
#include "kit/guest.h"
#include "kit/host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace save_screens_test {
namespace {

using kit::call_line;
using namespace save;

constexpr uint32_t LOAD_LABELS = 0x46cd70, SAVE_LABELS = 0x46d000, WRITE = 0x46d17c, LOAD = 0x46ecb0;
// Counted from 0, while slots and their buttons count from 1: the click on slot 4 is
// SLOT_CLICKS[3] with button(4).
constexpr uint32_t SLOT_CLICKS[6] = {0x46da2c, 0x46dd2c, 0x46e034, 0x46e33c, 0x46e644, 0x46e94c};
// Fixed guest blocks that must not run into one another; button(12), at 0x2001c00, ends below
// FIELD_MEMORY. FIELD differs from FIELD_MEMORY so that a check on it shows the screen goes on
// with the pointer the creator returned, not with the block it allocated.
constexpr uint32_t SCRATCH = 0x2000000, BUTTONS = 0x2001000, FIELD_MEMORY = 0x2002000, FIELD = 0x2002400,
                   CLASS = 0x2003000, M_DESTROY = 0x41f000;

// The name is both the start of the log line and the key log.answer compares. Renamed on one side
// only, a function still gets called but falls through to the answer 0, so change both together.
const struct {
    uint32_t address;
    const char* name;
} callees[] = {
    {gf::main_window_get, "main_window"},
    {gf::mem_alloc, "alloc"},
    {gf::widget_create_sprite, "create_edit"},
    {gf::list_reset, "list_clear"},
    {gf::list_add, "list_add"},
    {gf::show_window, "show"},
    {gf::widget_set_focus, "focus"},
    {gf::window_enable, "enable"},
    {gf::window_get_text, "get_text"},
    {gf::widget_set_label, "set_label"},
    {gf::invalidate, "invalidate"},
    {gf::game_loop_run, "pump"},
    {gf::has_focus, "has_focus"},
    {gf::first_key, "first_key"},
    {gf::input_poll, "input_poll"},
    {gf::input_reset_all, "input_reset"},
    {gf::USER32_dll_MessageBoxA, "MessageBoxA"},
    {gf::tournament_opponent_count, "opponents"},
    {M_DESTROY, "widget_method"},
    {gf::widget_create_text_button, "create_button"},
    {gf::widget_create_panel, "create_panel"},
    {gf::widget_set_colors, "set_colors"},
    {gf::widget_set_nav_keys, "nav_keys"},
    {gf::widget_set_nav_links, "nav_links"},
    {gf::input_check, "input_check"},
};

uint32_t call(uint32_t a, std::vector<uint32_t> w = {})
{
    return uint32_t(rt_call(a, w.data(), int(w.size())));
}

// Numbers 1 to 6 are the slots, 10 is the right button, 11 the left one and 12 the panel.
uint32_t button(uint32_t n) { return BUTTONS + 0x100 * n; }

// Save records over the real registry file; the widgets are recording stand-ins.
struct SaveLoad : kit::guest_process {
    kit::call_log log;
    std::deque<uint32_t> keys;     // first keys pressed, in turn; then Enter
    // What get_text gives for a slot button and for the edit field. With the label "Empty" a click
    // goes straight to typing; with a label such as "Old" it asks before overwriting.
    std::string slot_text = "Empty", typed;
    std::vector<std::string> labels; // the texts slot buttons were given
    uint32_t box = 1;              // the message box's answer
    uint32_t ending = 20;          // the control action that ends a screen's loop
    // Counts input_poll calls, so that the ending control reads as up for three polls and down
    // from the fourth, and a screen's loop goes round a few times before it ends.
    int polls = 0;

    // The order matters: texts go into the image before it starts, functions are bound before
    // recorders replace some of them, and the class and button words are written once the guest's
    // memory is there.
    SaveLoad()
    {
        mkgame::pe_builder pe = en_test::engine_image();
        en_test::poke_text(pe, 0x4e35b4, en_test::KEY_PATH);
        en_test::poke_text(pe, T_WRITE_FORMAT, "Slot%d");
        en_test::poke_text(pe, T_READ_FORMAT, "Slot%d");
        // Each entry of the two name tables is a 12-byte pair: "Slot1" and its terminator fill
        // bytes 0 to 5 and "Empty" starts at byte 6. The names match what Slot%d gives for 1 to 6.
        for (uint32_t k = 0; k < 6; k++) {
            const std::string name = "Slot" + std::to_string(k + 1);
            en_test::poke_text(pe, T_SAVE_NAMES + NAME_STRIDE * k, name);
            en_test::poke_text(pe, T_SAVE_NAMES + NAME_STRIDE * k + EMPTY_AFTER_NAME, "Empty");
            en_test::poke_text(pe, T_LOAD_NAMES + NAME_STRIDE * k, name);
            en_test::poke_text(pe, T_LOAD_NAMES + NAME_STRIDE * k + EMPTY_AFTER_NAME, "Empty");
            en_test::poke_text(pe, T_SLOT_EMPTY + SLOT_TEXT_STRIDE * k, "Empty");
        }
        en_test::poke_text(pe, T_EMPTY_NAME, "");
        en_test::poke_text(pe, T_NOT_SAVED, "None");
        start_program(pe);
        bind_all();
        g_wr32(0x4e8528, 1); // the registry path is not set yet
        for (const auto& c : callees)
            kit::stand_in_anyway(log, c.address, c.name);
        // These class entries all lead to one recorder, so the log shows them alike as
        // widget_method. Only the argument words tell a destroy, (widget, 2), from the setting of
        // a click handler, (widget, address).
        for (uint32_t offset : {0u, 176u, 180u, 184u, 224u})
            g_wr32(CLASS + offset, M_DESTROY);
        g_wr32(FIELD + 52, CLASS);
        for (uint32_t n = 1; n <= 12; n++)
            g_wr32(button(n) + 52, CLASS);
        // Slot 1 lands at STATE + 48, where the layout test puts slot_buttons, and slot 6 at STATE
        // + 68. Tests that call a click or a label function without building a screen need these
        // pointers.
        for (uint32_t n = 1; n <= 6; n++)
            g_wr32(STATE + 44 + 4 * n, button(n));
        log.answer = [this](const std::string& name, const std::vector<uint32_t>& w) -> uint32_t {
            auto arg = [&](size_t i) { return i < w.size() ? w[i] : 0u; };
            if (name == "alloc")
                return FIELD_MEMORY;
            if (name == "create_edit")
                return FIELD;
            // The caller's limit in the third word counts the terminator: a name of 200 letters
            // asks for 201 bytes and is held to that limit. The answer itself is the final 0, not
            // a length.
            if (name == "get_text") {
                const std::string& s = arg(0) == FIELD ? typed : slot_text;
                g_strput(arg(1), s.c_str(), std::min<size_t>(s.size() + 1, arg(2)));
            }
            // The log line holds only the text's address, so the text is copied now, before its
            // buffer can be reused.
            if (name == "set_label")
                labels.push_back(kit::guest_scratch(0).text(arg(1)));
            if (name == "first_key") {
                if (keys.empty())
                    return 28;
                const uint32_t k = keys.front();
                keys.pop_front();
                return k;
            }
            // Turns the control's id into a fixed button: 121 to 126 give button(1) to button(6),
            // 183 gives button(10) and 184 gives button(11). Later focus and link lines can then
            // name an exact widget.
            if (name == "create_button")
                return arg(2) < 183 ? button(arg(2) - 120) : button(arg(2) - 173);
            if (name == "create_panel")
                return button(12);
            if (name == "input_poll")
                polls++;
            if (name == "input_check")
                return arg(0) == ending && polls > 3;
            if (name == "MessageBoxA")
                return box;
            if (name == "opponents")
                return 5;
            if (name == "has_focus")
                return 1;
            return 0;
        };
    }
    // SCRATCH holds the registry object and 0x80000002 is HKEY_LOCAL_MACHINE. Tests that save call
    // this first. A failed ASSERT leaves only this helper; the test that called it goes on.
    void make_key()
    {
        call(gf::reg_set_path, {SCRATCH, 0});
        ASSERT_EQ(call(0x4ac550, {SCRATCH, 0x80000002, 0}), 0u);
        call(gf::reg_flush, {SCRATCH});
    }
    // The value as stored, "" when there is none.
    std::string stored(const std::string& value)
    {
        call(gf::reg_set_path, {SCRATCH, 0});
        if (call(gf::reg_open, {SCRATCH, 0x80000002, 0}) != 0)
            return "";
        const uint32_t name = SCRATCH + 16, size = SCRATCH + 48, data = SCRATCH + 64;
        g_strput(name, value.c_str(), value.size() + 1);
        // Going in, this word is the room for data; after the read it is the number of bytes, to
        // which the result is cut.
        g_wr32(size, 512);
        const bool read = call(gf::reg_read_data, {SCRATCH, name, data, size}) == 0;
        call(gf::reg_flush, {SCRATCH});
        return read ? kit::guest_bytes(data, g_rd32(size)) : "";
    }
    // Writes raw bytes without the game's save, so a test can store a record the loader must
    // refuse, such as one of 100 bytes. make_key ends with a flush, hence the second open.
    void store(const std::string& value, const std::string& bytes)
    {
        make_key();
        call(gf::reg_open, {SCRATCH, 0x80000002, 0});
        const uint32_t name = SCRATCH + 16, data = SCRATCH + 64;
        g_strput(name, value.c_str(), value.size() + 1);
        for (size_t i = 0; i < bytes.size(); i++)
            g_wr8(data + uint32_t(i), uint8_t(bytes[i]));
        ASSERT_EQ(call(gf::reg_write_data, {SCRATCH, name, data, uint32_t(bytes.size())}), 0u);
        call(gf::reg_flush, {SCRATCH});
    }
    // Lays the 160 bytes out by hand: the name padded with zeros to 128, car at 128, event at 132,
    // setup byte 23 as a word at 136, and the car bytes 0xa0 to 0xb3 at 140 to 159. The name must
    // fit its 128 bytes, or the car word overwrites its end.
    static std::string record(const std::string& name, int32_t car, int32_t event, uint32_t b23)
    {
        std::string r(RECORD_SIZE, '\0');
        r.replace(0, name.size(), name);
        memcpy(&r[128], &car, 4);
        memcpy(&r[132], &event, 4);
        memcpy(&r[136], &b23, 4);
        for (uint32_t i = 0; i < CAR_BYTES; i++)
            r[140 + i] = char(0xa0 + i);
        return r;
    }
    bool called(const std::string& line) const
    {
        return std::find(log.lines.begin(), log.lines.end(), line) != log.lines.end();
    }
};

// The screens' state block, the save record and the game's texts, pinned
// whole.
TEST(SaveLayout, TheStateRecordAndTextsWhole)
{
    // An accessor built on base 0 gives its plain offset as the address. The name tables lie end
    // to end: six pairs of 12 bytes lead from 0x4e1ccc to 0x4e1d14, the save names, and six more
    // to 0x4e1d5c, T_EMPTY_NAME.
    const std::pair<int64_t, int64_t> fields[] = {
        {STATE, 0x58a950}, {state_block{0}.done().address(), 0}, {state_block{0}.save_result().address(), 4},
        {state_block{0}.loaded().address(), 8}, {state_block{0}.slot().address(), 12},
        {state_block{0}.editing().address(), 16}, {state_block{0}.edit_field().address(), 20},
        {state_block{0}.save_screen().address(), 24}, {state_block{0}.load_screen().address(), 36},
        {state_block{0}.slot_buttons().address(), 48}, {RECORD_SIZE, 160}, {NAME_SIZE, 128},
        {save_record{0}.car().address(), 128}, {save_record{0}.event().address(), 132},
        {save_record{0}.setup_byte_23().address(), 136}, {save_record{0}.car_bytes().address(), 140},
        {CAR_BYTES, 20}, {SETUP, 0x624ea8},
        {T_LOAD_NAMES, 0x4e1ccc}, {T_SAVE_NAMES, 0x4e1d14}, {NAME_STRIDE, 12}, {EMPTY_AFTER_NAME, 6},
        {T_EMPTY_NAME, 0x4e1d5c}, {T_EMPTY_TEXT, 0x4e1d5e}, {T_EMPTY_CAPTION, 0x4e1d5d},
        {T_WRITE_FORMAT, 0x4e1d95}, {T_READ_FORMAT, 0x4e207f}, {T_NOT_SAVED, 0x4e2088}, {T_LATE_TEXT, 0x4e208f},
        {T_LATE_CAPTION, 0x4e208e}, {T_EDIT_LINES[0], 0x4e1e22}, {T_EDIT_LINES[1], 0x4e1e48},
        {T_DONE_LINES[0], 0x4e1e78}, {T_DONE_LINES[1], 0x4e1ead}, {SLOT_TEXT_STRIDE, 69},
        {T_SLOT_EMPTY, 0x4e1edf}, {T_ASK_TEXT, 0x4e1eef}, {T_ASK_CAPTION, 0x4e1ee5}, {T_KEPT_TEXT, 0x4e1f13},
        {T_KEPT_CAPTION, 0x4e1f09}, {T_FIELD, 0x4e1f23}, {gf::widget_set_nav_links, 0x4a70ac},
    };
    for (size_t i = 0; i < std::size(fields); i++)
        EXPECT_EQ(fields[i].first, fields[i].second) << i;
}

TEST_F(SaveLoad, ATypedNameIsStoredAsA160ByteRecordWithItsAmpersandsDoubled)
{
    make_key();
    // The bytes widen differently in the record: event 0xfe is signed and becomes -2, while byte
    // 23 is unsigned and stays 200. Values below 128 would not show the difference.
    g_wr8(SETUP + 5, 3);
    g_wr8(SETUP + 31, 0xfe);
    g_wr8(SETUP + 23, 200);
    for (uint32_t i = 0; i < CAR_BYTES; i++)
        g_wr8(0x5030a8 + 2134 + i, uint8_t(0xa0 + i));
    keys = {0, 30};
    typed = "Tom & Jerry";
    call(SLOT_CLICKS[1], {button(2)});
    EXPECT_EQ(stored("Slot2"), record("Tom && Jerry", 3, -2, 200));
    EXPECT_EQ(g_rd32(STATE + 12), 2u);
    EXPECT_EQ(g_rd32(STATE + 16), 0u);
    // The slot is relabelled with what was stored, and the field goes.
    EXPECT_EQ(labels, (std::vector<std::string>{"Tom && Jerry"}));
    EXPECT_TRUE(called(call_line("widget_method", {FIELD, 2})));
    // The field covers the slot it edits: slot 2 lies at y 146 + 47 = 193 and is 400 by 25. Its
    // text is the second in a table with steps of 69 bytes.
    EXPECT_TRUE(called(call_line("create_edit", {FIELD_MEMORY, 0, 120, T_FIELD + SLOT_TEXT_STRIDE, 0, 120, 193, 400, 25})));
}

// The typed name goes through the game's escape and its save write; what is
// stored and shown keeps whole characters within the record's 127.
TEST_F(SaveLoad, AmpersandsAreDoubledWithinTheNamesRoom)
{
    make_key();
    // A doubled ampersand goes in whole or not at all. After 126 letters one place is left, so the
    // pair is dropped; after 125 the pair fits and the y does not; after 120 the seven places take
    // three pairs, 126 characters in all.
    const struct {
        std::string in, out;
    } cases[] = {
        {"a&b", "a&&b"},
        {std::string(126, 'x') + "&", std::string(126, 'x')},
        {std::string(125, 'x') + "&y", std::string(125, 'x') + "&&"},
        {std::string(120, 'x') + "&&&&", std::string(120, 'x') + "&&&&&&"},
        {std::string(200, 'z'), std::string(127, 'z')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in.size());
        kit::call_log seen;
        seen.watch(0x46f66c, "escape");
        seen.watch(0x46d17c, "write");
        labels.clear();
        typed = c.in;
        call(SLOT_CLICKS[2], {button(3)});
        // One character more than the name is compared, so a stored name that runs on past the
        // expected end fails.
        EXPECT_EQ(stored("Slot3").substr(0, c.out.size() + 1), c.out + std::string(1, '\0'));
        EXPECT_EQ(labels, std::vector<std::string>{c.out});
        ASSERT_EQ(seen.lines.size(), 2u);
        const std::vector<uint32_t> escape = kit::call_words(seen.lines[0]), write = kit::call_words(seen.lines[1]);
        EXPECT_EQ(seen.lines[0].substr(0, 7), "escape(");
        EXPECT_EQ(escape.size(), 2u);
        EXPECT_EQ(escape[1], 1u);
        EXPECT_EQ(seen.lines[1], call_line("write", {escape[0]}));
    }
    // An empty name is no slot's new name.
    labels.clear();
    typed = "";
    call(SLOT_CLICKS[2], {button(3)});
    EXPECT_TRUE(labels.empty());
}

TEST_F(SaveLoad, AnEmptyNameIsRefusedAndAFailedWriteKeepsTheLabel)
{
    make_key();
    // This address is BUTTONS itself, but buttons count from 1, so the 0x100 bytes before
    // button(1) are free for the string.
    kit::guest_scratch s(SCRATCH + 0x1000);
    call(WRITE, {s.str("")});
    EXPECT_TRUE(called(call_line("MessageBoxA", {0, T_EMPTY_TEXT, T_EMPTY_CAPTION, 48})));
    EXPECT_EQ(stored("Slot0"), "");
    EXPECT_EQ(stored("Slot1"), "");

    // Typing an empty name: nothing is stored and the slot keeps its label.
    log.lines.clear();
    typed = "";
    call(SLOT_CLICKS[0], {button(1)});
    EXPECT_EQ(stored("Slot1"), "");
    EXPECT_TRUE(labels.empty());
}

// An edit field the game could not make gives no text: Enter then saves no
// name, and nothing is stored.
TEST_F(SaveLoad, WithoutItsEditFieldASlotStoresNothing)
{
    make_key();
    // Copied because log.answer is replaced next, and the new function would otherwise call itself
    // without end. Only the 104-byte request fails, the one for the edit field; other requests
    // still get their usual answers.
    const auto answer = log.answer;
    log.answer = [&](const std::string& name, const std::vector<uint32_t>& w) -> uint32_t {
        if (name == "alloc" && !w.empty() && w[0] == 104)
            return 0;
        return answer(name, w);
    };
    typed = "never read";
    call(SLOT_CLICKS[4], {button(5)});
    EXPECT_TRUE(log.starting("create_edit").empty());
    EXPECT_EQ(stored("Slot5"), "");
    EXPECT_TRUE(labels.empty());
}

TEST_F(SaveLoad, ACancelledOverwriteKeepsTheSlot)
{
    store("Slot4", record("Old", 1, 2, 0));
    // This label marks the slot as used, so the click asks with OK and Cancel, style 1. The answer
    // 2 is Cancel: a second box with the warning icon, 48, follows, no edit field is made and the
    // focus returns to the slot.
    slot_text = "Old";
    box = 2;
    typed = "New";
    call(SLOT_CLICKS[3], {button(4)});
    EXPECT_EQ(log.starting("MessageBoxA"),
              (std::vector<std::string>{
                  call_line("MessageBoxA", {0, T_ASK_TEXT + 3 * SLOT_TEXT_STRIDE, T_ASK_CAPTION + 3 * SLOT_TEXT_STRIDE, 1}),
                  call_line("MessageBoxA",
                            {0, T_KEPT_TEXT + 3 * SLOT_TEXT_STRIDE, T_KEPT_CAPTION + 3 * SLOT_TEXT_STRIDE, 48})}));
    EXPECT_EQ(stored("Slot4"), record("Old", 1, 2, 0));
    EXPECT_TRUE(log.starting("create_edit").empty());
    EXPECT_TRUE(called(call_line("focus", {button(4)})));

    // Confirmed, it is written over.
    box = 1;
    call(SLOT_CLICKS[3], {button(4)});
    EXPECT_EQ(stored("Slot4").substr(0, 4), std::string("New\0", 4));
}

TEST_F(SaveLoad, LoadingRestoresTheSetupAndRefusesBadRecords)
{
    // Refused are the name "None", the cars -1 and 15, the events 0 and 13, a record cut to 100
    // bytes, and events 9 and 12, though 8 loads. A word at 136 of 9 comes back as 6 while 4 is
    // kept. The last row has no terminator in its name and still loads. In refused rows the third
    // column is never compared.
    const struct {
        std::string bytes;
        uint32_t loaded;
        uint8_t b23;
    } cases[] = {
        {record("Mine", 7, 3, 9), 1, 6},
        {record("Mine", 7, 3, 4), 1, 4},
        {record("None", 7, 3, 4), 0, 0},
        {record("Mine", 15, 3, 4), 0, 0},
        {record("Mine", -1, 3, 4), 0, 0},
        {record("Mine", 7, 0, 4), 0, 0},
        {record("Mine", 7, 13, 4), 0, 0},
        {record("Mine", 7, 8, 4), 1, 4},
        {record("Mine", 7, 9, 4), 0, 0},
        {record("Mine", 7, 12, 4), 0, 0},
        {record("Mine", 7, 3, 4).substr(0, 100), 0, 0},
        {std::string(RECORD_SIZE, 'n').replace(128, 8, std::string("\x02\0\0\0\x05\0\0\0", 8)), 1, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        store("Slot3", c.bytes);
        // Cleared so that values restored by an earlier row cannot pass for this one's. The 7 at
        // STATE + 8 is neither result, so the loader has to write 0 or 1 itself.
        g_fill(SETUP, 0, 52);
        g_fill(0x5030a8 + 2134, 0, CAR_BYTES);
        g_wr32(STATE + 12, 3);
        g_wr32(STATE + 8, 7);
        call(LOAD);
        EXPECT_EQ(g_rd32(STATE + 8), c.loaded);
        if (!c.loaded) {
            EXPECT_EQ(g_rd8(SETUP + 5), 0);
            continue;
        }
        EXPECT_EQ(g_rd16(SETUP), 257);
        EXPECT_EQ(g_rd8(SETUP + 5), uint8_t(c.bytes[128]));
        EXPECT_EQ(g_rd8(SETUP + 31), uint8_t(c.bytes[132]));
        EXPECT_EQ(g_rd8(SETUP + 2), 4) << "the event's opponents less the one player";
        EXPECT_EQ(log.starting("opponents").back(), kit::call_line("opponents", {SETUP, uint8_t(c.bytes[132])}));
        EXPECT_EQ(g_rd8(SETUP + 23), c.b23);
        EXPECT_EQ(kit::guest_bytes(0x5030a8 + 2134, CAR_BYTES), c.bytes.substr(140, CAR_BYTES));
    }
}

TEST_F(SaveLoad, ALateEventWithoutTheFlagIsLoadedWithAWarning)
{
    store("Slot1", record("Mine", 2, 5, 0));
    g_wr32(STATE + 12, 1);
    call(LOAD);
    EXPECT_EQ(g_rd32(STATE + 8), 1u);
    EXPECT_TRUE(called(call_line("MessageBoxA", {0, T_LATE_TEXT, T_LATE_CAPTION, 48})));
}

TEST_F(SaveLoad, TheLoadScreenLabelsSavedSlotsAndDisablesEmptyOnes)
{
    std::string unterminated = record("", 2, 3, 0);
    // Leaves no terminator in the name's 128 bytes; slot 5 must be labelled and enabled all the
    // same.
    std::fill(unterminated.begin(), unterminated.begin() + NAME_SIZE, 'q');
    store("Slot2", record("Mine", 2, 3, 0));
    store("Slot5", unterminated);
    call(LOAD_LABELS);
    const std::vector<std::string> labels = log.starting("set_label(");
    ASSERT_EQ(labels.size(), 6u);
    EXPECT_TRUE(called(call_line("enable", {button(2), 1})));
    EXPECT_TRUE(called(call_line("enable", {button(1), 0})));
    EXPECT_TRUE(called(call_line("set_label", {button(1), T_LOAD_NAMES + EMPTY_AFTER_NAME})));
    EXPECT_TRUE(called(call_line("enable", {button(5), 1})));

    // The save screen's labels: no enabling.
    log.lines.clear();
    call(SAVE_LABELS);
    EXPECT_EQ(log.starting("set_label(").size(), 6u);
    EXPECT_TRUE(log.starting("enable(").empty());
}

TEST_F(SaveLoad, TheScreensBuildTheirWidgetsRunUntilTheirControlAndDestroyThem)
{
    // The offsets right, left and panel count from STATE. The save run must return the 5 put at
    // STATE + 4 below; the load run gives 0 when control 20 ends it and -1 when control 21 does.
    const struct {
        uint32_t run, ending, result, right, left, panel, first_text;
    } cases[] = {
        {0x46d8e4, 20, 5, 32, 28, 24, 0x4e1d9e},
        {0x46f484, 20, 0, 44, 40, 36, 0x4e2101},
        {0x46f484, 21, uint32_t(-1), 44, 40, 36, 0x4e2101},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.run << " ending " << std::dec << c.ending);
        log.lines.clear();
        polls = 0;
        ending = c.ending;
        g_wr32(STATE + 4, 5);
        g_wr32(STATE + 8, 7);
        EXPECT_EQ(call(c.run), c.result);
        EXPECT_TRUE(called(call_line("create_button", {FIELD_MEMORY, 0, 123, c.first_text + 2 * (c.first_text == 0x4e1d9e ? 7 : 12),
                                                       1, 120, 146 + 94, 400, 25})));
        EXPECT_EQ(g_rd32(STATE + c.right), button(10));
        EXPECT_EQ(g_rd32(STATE + c.left), button(11));
        EXPECT_EQ(g_rd32(STATE + c.panel), button(12));
        EXPECT_TRUE(called(call_line("focus", {button(10)})));
        EXPECT_TRUE(called(call_line("nav_links", {button(6), button(5), button(11), 0, 0, button(5), button(11)})));
        EXPECT_TRUE(called(call_line("widget_method", {button(3), c.first_text == 0x4e1d9e ? 0x46e034u : 0x46f570u})));
        for (uint32_t n : {1u, 6u, 10u, 11u, 12u})
            EXPECT_TRUE(called(call_line("widget_method", {button(n), 2}))) << n;
    }
}

// The run builds, labels and destroys its screen through the game's own
// functions, in that order.
TEST_F(SaveLoad, TheScreensReachTheirPartsThroughTheGamesFunctions)
{
    const struct {
        uint32_t run, widgets, labels, destroy;
    } screens[] = {
        {0x46d8e4, 0x46d290, 0x46d000, 0x46d834},
        {0x46f484, 0x46ee30, 0x46cd70, 0x46f3d4},
    };
    for (const auto& k : screens) {
        SCOPED_TRACE(testing::Message() << std::hex << k.run);
        kit::call_log seen;
        seen.watch(k.widgets, "widgets");
        seen.watch(k.labels, "labels");
        seen.watch(k.destroy, "destroy");
        polls = 0;
        call(k.run);
        EXPECT_EQ(seen.lines, (std::vector<std::string>{"widgets()", "labels()", "destroy()"}));
    }
}

// Both screens' widgets whole: the six slots, the right (183) and left (184)
// buttons and the panel (185), their navigation keys and links (up, down,
// left, right, back-tab, tab).
TEST_F(SaveLoad, TheScreensWidgetGeometryKeysAndLinks)
{
    const struct {
        uint32_t run, first_text, stride, right_text, left_text, right_keys[2];
    } screens[] = {
        {0x46d8e4, 0x4e1d9e, 7, 0x4e1dc8, 0x4e1dc9, {116, 114}},
        {0x46f484, 0x4e2101, 12, 0x4e2149, 0x4e214a, {120, 119}},
    };
    const uint32_t slot[7] = {0, button(1), button(2), button(3), button(4), button(5), button(6)};
    const uint32_t right = button(10), left = button(11);
    for (const auto& k : screens) {
        SCOPED_TRACE(testing::Message() << std::hex << k.run);
        log.lines.clear();
        polls = 0;
        call(k.run);
        std::vector<std::string> buttons, keys, links;
        for (uint32_t i = 1; i <= 6; i++) {
            // Slot 6 comes to y 146 + 5 * 47 = 381. One more text step reaches the right button's
            // text: 0x4e1d9e + 6 * 7 is 0x4e1dc8, and 0x4e2101 + 6 * 12 is 0x4e2149.
            buttons.push_back(call_line("create_button", {FIELD_MEMORY, 0, 120 + i, k.first_text + (i - 1) * k.stride, 1,
                                                          120, 146 + 47 * (i - 1), 400, 25}));
            keys.push_back(call_line("nav_keys", {slot[i], 212, 211, 0, 0}));
        }
        buttons.push_back(call_line("create_button", {FIELD_MEMORY, 0, 183, k.right_text, 1, 380, 435, 140, 23}));
        buttons.push_back(call_line("create_button", {FIELD_MEMORY, 0, 184, k.left_text, 1, 120, 435, 140, 23}));
        keys.push_back(call_line("nav_keys", {right, k.right_keys[0], k.right_keys[1], 0, 0}));
        keys.push_back(call_line("nav_keys", {left, 118, 117, 0, 0}));
        // Tab runs through slots 1 to 6, left, right and back to slot 1, and back-tab runs the
        // other way. Up and down make a shorter ring that takes in the left button only; the right
        // one is reached from it sideways.
        links.push_back(call_line("nav_links", {slot[1], left, slot[2], 0, 0, right, slot[2]}));
        for (uint32_t i = 2; i <= 5; i++)
            links.push_back(call_line("nav_links", {slot[i], slot[i - 1], slot[i + 1], 0, 0, slot[i - 1], slot[i + 1]}));
        links.push_back(call_line("nav_links", {slot[6], slot[5], left, 0, 0, slot[5], left}));
        links.push_back(call_line("nav_links", {left, slot[6], slot[1], right, right, slot[6], right}));
        links.push_back(call_line("nav_links", {right, slot[6], slot[1], left, left, left, slot[1]}));
        EXPECT_EQ(log.starting("create_button("), buttons);
        EXPECT_EQ(log.starting("nav_keys("), keys);
        EXPECT_EQ(log.starting("nav_links("), links);
        EXPECT_EQ(log.starting("create_panel(").size(), 1u);
        // EXPECT_EQ lets the test go on after a failure, so an empty list must not be indexed.
        if (!log.starting("create_panel(").empty())
            EXPECT_EQ(log.starting("create_panel(")[0],
                      call_line("create_panel", {FIELD_MEMORY, 0, 185, 256, 120, 63, 400, 47}));
    }
}

// The panel creator takes (panel, parent, id, style, x, y, width, height): the
// instruction panels get style 256 at (120, 63), 400 x 47.
TEST_F(SaveLoad, TheInstructionPanelIsMadeWithTheCreatorsEightWords)
{
    for (uint32_t run : {0x46d8e4u, 0x46f484u}) {
        SCOPED_TRACE(testing::Message() << std::hex << run);
        log.lines.clear();
        call(run);
        const std::vector<std::string> made = log.starting("create_panel(");
        ASSERT_EQ(made.size(), 1u);
        const std::vector<uint32_t> w = kit::call_words(made[0]);
        ASSERT_EQ(w.size(), 8u) << made[0];
        // Skips the panel and parent addresses and compares the id, style, position and size.
        EXPECT_EQ(std::vector<uint32_t>(w.begin() + 2, w.end()), (std::vector<uint32_t>{185, 256, 120, 63, 400, 47}));
    }
}

} // namespace
} // namespace save_screens_test
