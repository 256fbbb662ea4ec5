/*
 * Runs the save and load screens on widgets, registry calls and input that belong to the game and
 * are reached through en_call. save_run and load_run follow one path: build the widgets, clear
 * done, loop until done is set, then destroy the widgets and return a result word. What the steps
 * share lies in the state block: widget addresses, the current slot and the result flags. Registry
 * objects, records and texts handed to the game are built at fixed offsets in the adapter's frame,
 * so a second use of an area overwrites the first.
 */
#include "game/match/save_screens.h"

#include "game/cars/car_record.h"
#include "game/engine/calls.h"
#include "game/engine/widgets.h"
#include "game/shell/game_setup.h"

#include <cstring>
#include <string>

using namespace save;

namespace {

// The adapter's frame: the key object, a size word, a value name, a record and texts.
constexpr uint32_t KEY = 0, SIZE = 16, VALUE_NAME = 32, VALUE_NAME_ROOM = 64, RECORD = 128, TEXT = 512,
                   NAME = 768, ESCAPE_ROOM = 136;
constexpr uint32_t VALUE_NAME_MAX = 7; // the game's value names fit 8 bytes
// ENTER and ESCAPE are compared with what first_key returns, CANCEL with the result of
// MessageBoxA, where 2 means the Cancel button.
constexpr uint32_t ENTER = 28, ESCAPE = 1, CANCEL = 2;


// The bytes of human car 0 a save keeps: its weapon slots' ammunition and
// the two words after them.
guest::array<uint8_t, CAR_BYTES> saved_car_bytes()
{
    // This is a view of the live car, not a copy: save_record_write reads through it and
    // save_record_load writes through it. The 20 bytes start at the first slot's ammunition and
    // run on past the last.
    return guest::array<uint8_t, CAR_BYTES>{car_record(human_car_at(0)).weapons().slot_ammo().address()};
}

std::string text(uint32_t a, size_t max = 256)
{
    // The string keeps its own zero after the max bytes, so the strlen below stops inside it even
    // when the buffer is filled to the end.
    std::string s(max, '\0');
    g_strget(a, s.data(), max);
    s.resize(strlen(s.c_str()));
    return s;
}

// Styles used here are 48 for a warning icon, 1 for OK and Cancel, and 33 for the same buttons
// with a question icon (32 + 1).
uint32_t message_box(const rt_callbacks* cb, uint32_t text_at, uint32_t caption, uint32_t style)
{
    return en_call(cb, gf::USER32_dll_MessageBoxA, en_call(cb, gf::main_window_get), text_at, caption, style);
}

// Returns the key object's address, or 0 when the open fails. The object stays at frame + KEY
// either way, and callers flush it by that address after a failure.
uint32_t open_key(const rt_callbacks* cb)
{
    const uint32_t key = cb->frame + KEY;
    en_call(cb, gf::reg_set_path, key, 0);
    return en_call(cb, gf::reg_open, key, 0x80000002, 0) == 0 ? key : 0;
}

// The slot's value name, formatted in room to spare and cut to what the game's names hold.
uint32_t value_name(const rt_callbacks* cb, uint32_t format)
{
    const uint32_t at = cb->frame + VALUE_NAME;
    // If the format is refused below, this fill leaves an empty name rather than old frame bytes.
    g_fill(at, 0, VALUE_NAME_ROOM);
    char f[32];
    g_strget(format, f, sizeof f);
    // Only a format with one number and nothing else to fill is handed on.
    std::string fs = f;
    if (fs.find('%') != std::string::npos && fs.find('%') == fs.rfind('%') && fs.find("%s") == std::string::npos)
        en_call(cb, gf::crt_sprintf, at, format, uint32_t(state.slot()));
    // Byte 7 is cleared whatever was formatted, so a nine-character result keeps its first seven.
    guest::array<char, VALUE_NAME_MAX + 1>{at}[VALUE_NAME_MAX] = 0;
    return at;
}

// Reads one record; false for a missing or short value. The name always ends in the record.
bool read_record(const rt_callbacks* cb, uint32_t key, uint32_t name, const save_record& record)
{
    // The size word goes both ways: it offers 160 bytes before the call and is compared afterwards
    // with what was read. It has to be set again for each read.
    const guest::ref<uint32_t> size{cb->frame + SIZE};
    g_fill(record.address(), 0, RECORD_SIZE);
    size = RECORD_SIZE;
    if (en_call(cb, gf::reg_read_data, key, name, record.address(), size.address()) != 0 || size < RECORD_SIZE)
        return false;
    // A stored name could fill all 128 bytes; the zero at byte 127 keeps it from running into the
    // car number at offset 128.
    record.name()[NAME_SIZE - 1] = 0;
    return true;
}

bool record_sound(const save_record& record)
{
    // The full signed words are tested because the loader narrows them to bytes: a stored car of
    // 259 would otherwise pass as 3, and 0xffffffff reads as -1 and is refused.
    const int32_t car = record.car(), event = record.event();
    return car >= 0 && car <= LAST_CAR && event >= FIRST_EVENT && event <= LAST_EVENT;
}

// Slots count from 1, so n = 0 would wrap to a huge index; callers keep n within 1 to 6.
uint32_t slot_button(uint32_t n) { return state.slot_buttons()[n - 1]; }

void method(const rt_callbacks* cb, uint32_t w, uint32_t offset, uint32_t value)
{
    // The widget's method table; its slots reach +224 at least.
    const guest::array<uint32_t, 64> methods{widget{w}.class_table()};
    // Offsets are in bytes and entries are four bytes wide: offset 224 is entry 56. The widget
    // itself goes first, as the method's object.
    en_call_at(cb, methods[offset / 4], {w, value});
}

// Replaces the save screen's two help lines; the list is emptied first, or the new lines would
// follow the old ones.
void panel_lines(const rt_callbacks* cb, const uint32_t (&lines)[2])
{
    const uint32_t panel = state.save_screen().panel();
    if (!panel)
        return;
    en_call(cb, gf::list_reset, panel);
    for (uint32_t l : lines)
        en_call(cb, gf::list_add, panel, l);
}

void enable_slots(const rt_callbacks* cb, uint32_t on)
{
    for (uint32_t k = 1; k <= 6; k++)
        if (slot_button(k))
            en_call(cb, gf::window_enable, slot_button(k), on);
}

// One row per screen: save, then load.
struct screen {
    // Slot texts lie stride bytes apart and the sixth ends where right_text begins: on the save
    // row 0x4e1d9e + 6 * 7 = 0x4e1dc8.
    uint32_t first_text, stride, right_text, left_text, right_keys[2], lines[2];
    uint32_t right_handler, left_handler, slot_handlers[6];
};
constexpr screen SCREENS[2] = {
    {0x4e1d9e, 7, 0x4e1dc8, 0x4e1dc9, {116, 114}, {0x4e1dca, 0x4e1df0}, 0x46ec54, 0x46ec80,
     {0x46da2c, 0x46dd2c, 0x46e034, 0x46e33c, 0x46e644, 0x46e94c}},
    {0x4e2101, 12, 0x4e2149, 0x4e214a, {120, 119}, {0x4e214b, 0x4e2176}, 0x46f620, 0x46f644,
     {0x46f51c, 0x46f544, 0x46f570, 0x46f59c, 0x46f5c8, 0x46f5f4}},
};
// The result is a view into the state block, so assigning through it stores the widget for later
// calls.
screen_words words_of(int load) { return load ? state.load_screen() : state.save_screen(); }
constexpr uint32_t BUTTON_SIZE = 460, PANEL_SIZE = 124, COLOURS[2] = {0x0cc0ff, 0x0c0c0c};

// A widget the game failed to make has no methods to call: that stops the program.
void widget_method(const rt_callbacks* cb, uint32_t w, uint32_t offset, uint32_t value)
{
    if (!w)
        rt_stop("save screen: widget method on a missing widget, offset", offset);
    method(cb, w, offset, value);
}

uint32_t text_button(const rt_callbacks* cb, uint32_t parent, uint32_t id, uint32_t text_at, uint32_t x, uint32_t y,
                     uint32_t width, uint32_t height, uint32_t key_a, uint32_t key_b)
{
    // Memory comes first and the widget is made inside it. If either step fails the result is 0,
    // and widget_method stops the program when save_widgets comes to set that button's handler.
    const uint32_t memory = en_call(cb, gf::mem_alloc, BUTTON_SIZE);
    const uint32_t w =
        memory ? en_call(cb, gf::widget_create_text_button, memory, parent, id, text_at, 1, x, y, width, height) : 0;
    if (w) {
        en_call(cb, gf::widget_set_colors, w, COLOURS[0], COLOURS[1]);
        en_call(cb, gf::widget_set_nav_keys, w, key_a, key_b, 0, 0);
    }
    return w;
}

// Up, down, left, right, back-tab, tab; 0 is no link.
void links(const rt_callbacks* cb, uint32_t w, uint32_t up, uint32_t down, uint32_t left, uint32_t right,
           uint32_t back, uint32_t tab)
{
    if (w)
        en_call(cb, gf::widget_set_nav_links, w, up, down, left, right, back, tab);
}

// The screen loop: until the control action ends it or a button handler set done.
void run_loop(const rt_callbacks* cb, bool load)
{
    for (;;) {
        en_call(cb, gf::input_poll);
        // done is tested before the control actions, so a result set by a button handler is not
        // replaced by a key pressed in the same round.
        if (state.done())
            return;
        // Only the low byte of the answer counts; the cast drops whatever the upper bytes hold.
        if (uint8_t(en_call(cb, gf::input_check, 20, 0))) {
            state.done() = 1;
            if (load)
                state.loaded() = 0;
            return;
        }
        // Control action 21 ends only the load screen and gives a third result, -1, distinct from
        // 0 and 1.
        if (load && uint8_t(en_call(cb, gf::input_check, 21, 0))) {
            state.done() = 1;
            state.loaded() = uint32_t(-1);
            return;
        }
    }
}

} // namespace

// With capacity 4, "ab&&c" is first cut to "ab&"; the run of one is odd, so "ab" remains. With
// capacity 5 the cut gives "ab&&", an even run that stays. A capacity of 0 writes nothing, not
// even the terminator.
void save::whole_name(const char* escaped, char* out, size_t capacity)
{
    if (capacity == 0)
        return;
    size_t n = strlen(escaped);
    if (n > capacity - 1) {
        n = capacity - 1;
        // Every "&" of an escaped text is doubled: an odd run at the cut is
        // half a pair, which goes.
        size_t run = 0;
        while (run < n && escaped[n - 1 - run] == '&')
            run++;
        if (run % 2)
            n--;
    }
    memcpy(out, escaped, n);
    out[n] = 0;
}

// Both screens read the same kind of record, but only the load screen disables a slot that can't
// be read; on the save screen it stays open for a new save. An enabled slot may still be refused
// by save_record_load, which also checks the contents.
uint32_t save_labels(const rt_callbacks* cb, int load)
{
    const uint32_t key = open_key(cb);
    if (key) {
        const save_record record{cb->frame + RECORD};
        for (uint32_t k = 0; k < 6; k++) {
            const uint32_t name = (load ? T_LOAD_NAMES : T_SAVE_NAMES) + NAME_STRIDE * k;
            const uint32_t w = slot_button(k + 1);
            const bool read = read_record(cb, key, name, record);
            if (!w)
                continue;
            // The name is the record's first field, so the record's address serves as the label.
            // Otherwise the label is the text 6 bytes after the value name: for the third load
            // slot, 0x4e1ce4 + 6.
            en_call(cb, gf::widget_set_label, w, read ? record.address() : name + EMPTY_AFTER_NAME);
            if (load) {
                en_call(cb, gf::window_enable, w, read ? 1u : 0u);
                en_call(cb, gf::invalidate, w, 0, 0);
            }
        }
    }
    // The frame address is used because key is 0 when the open failed.
    en_call(cb, gf::reg_flush, cb->frame + KEY);
    return 0;
}

uint32_t save_record_write(const rt_callbacks* cb, uint32_t name)
{
    const uint32_t key = cb->frame + KEY;
    en_call(cb, gf::reg_set_path, key, 0);
    if (!name)
        return 0;
    const std::string typed = text(name, NAME_SIZE);
    if (typed == text(T_EMPTY_NAME)) {
        message_box(cb, T_EMPTY_TEXT, T_EMPTY_CAPTION, 48);
        return 0;
    }
    const save_record record{cb->frame + RECORD};
    g_fill(record.address(), 0, RECORD_SIZE);
    g_strput(record.address(), typed.c_str(), typed.size() + 1);
    const game_setup setup = the_game_setup;
    // The bytes are widened with their sign: a car byte of 0xff is stored as -1, which
    // record_sound refuses on loading.
    record.car() = int8_t(setup.player_cars()[0].get());
    record.event() = int8_t(setup.level().get());
    record.setup_byte_23() = setup.tries()[0];
    for (uint32_t i = 0; i < CAR_BYTES; i++)
        record.car_bytes()[i] = saved_car_bytes()[i];
    // The value name is built from state.slot, so the slot has to be set before this is called;
    // save_slot does so before typing starts.
    const uint32_t value = value_name(cb, T_WRITE_FORMAT);
    if (en_call(cb, gf::reg_open, key, 0x80000002, 0) != 0) {
        en_call(cb, gf::reg_flush, key);
        return 0;
    }
    const bool written = en_call(cb, gf::reg_write_data, key, value, record.address(), RECORD_SIZE) == 0;
    en_call(cb, gf::reg_flush, key);
    return written ? 1 : 0;
}

uint32_t save_record_load(const rt_callbacks* cb)
{
    const uint32_t value = value_name(cb, T_READ_FORMAT);
    const uint32_t key = open_key(cb);
    if (!key) {
        en_call(cb, gf::reg_flush, cb->frame + KEY);
        return 0;
    }
    // The read comes first because the other two tests look at the bytes it fills in. The set-up
    // is untouched until all three pass.
    const save_record record{cb->frame + RECORD};
    // A record with a car or event out of range is refused like a missing one.
    if (!read_record(cb, key, value, record) || text(record.address()) == text(T_NOT_SAVED) ||
        !record_sound(record)) {
        state.loaded() = 0;
    } else {
        // A tournament of one player.
        const game_setup setup = the_game_setup;
        setup.game_type() = 1;
        setup.player_count() = 1;
        // The casts to a byte lose nothing: record_sound has held the car to 0..14 and the event
        // to 1..8.
        setup.player_cars()[0] = uint8_t(record.car());
        setup.level() = uint8_t(record.event());
        // The level must already be in the set-up, and the player count too, since it is
        // subtracted next: a result of 4 leaves 3 opponents.
        const uint32_t opponents = en_call(cb, gf::tournament_opponent_count, setup.address(), setup.level());
        setup.opponent_count() = uint8_t(opponents - setup.player_count());
        const uint32_t b23 = record.setup_byte_23();
        // The byte is saved as it is and limited only here: a stored 9 becomes 6.
        setup.tries()[0] = uint8_t(b23 > 6 ? 6 : b23);
        for (uint32_t i = 0; i < CAR_BYTES; i++)
            saved_car_bytes()[i] = record.car_bytes()[i];
        // The event was checked against the events' range when the record was read.
        if (setup.difficulty() == 0 && setup.level() > 4)
            message_box(cb, T_LATE_TEXT, T_LATE_CAPTION, 48);
        state.loaded() = 1;
    }
    en_call(cb, gf::reg_flush, key);
    return 0;
}

uint32_t save_slot(const rt_callbacks* cb, uint32_t n)
{
    // Both the text offsets and the button index use n - 1, so other numbers would reach outside
    // their tables.
    if (n < 1 || n > 6)
        return 0;
    // For slot 3, d is 138, which leads to that slot's copy of each text.
    const uint32_t d = SLOT_TEXT_STRIDE * (n - 1), button = slot_button(n), buffer = cb->frame + TEXT;
    g_fill(buffer, 0, NAME_SIZE);
    if (button)
        en_call(cb, gf::window_get_text, button, buffer, NAME_SIZE);
    guest::array<char, NAME_SIZE>{buffer}[NAME_SIZE - 1] = 0;
    // The question is asked only if the button's label differs from the slot's empty text; an
    // unused slot goes straight to typing.
    if (text(buffer) != text(T_SLOT_EMPTY + d) &&
        message_box(cb, T_ASK_TEXT + d, T_ASK_CAPTION + d, n == 2 ? 33 : 1) == CANCEL) {
        message_box(cb, T_KEPT_TEXT + d, T_KEPT_CAPTION + d, 48);
        en_call(cb, gf::input_poll);
        en_call(cb, gf::input_reset_all);
        if (button)
            en_call(cb, gf::widget_set_focus, button);
        return 0;
    }
    // Typing polls input, which may bring another slot press; while editing is 1 such a call ends
    // here.
    if (state.editing())
        return 0;
    panel_lines(cb, T_EDIT_LINES);
    enable_slots(cb, 0);
    if (button)
        en_call(cb, gf::show_window, button, 0);
    // The field takes the hidden button's exact place, the same formula as in save_widgets: slot 3
    // lies at y = 146 + 47 * 2 = 240.
    const uint32_t memory = en_call(cb, gf::mem_alloc, 104);
    const uint32_t field = memory ? en_call(cb, gf::widget_create_sprite, memory, en_call(cb, gf::main_window_get), 120,
                                            T_FIELD + d, 0, 120, 146 + 47 * (n - 1), 400, 25)
                                  : 0;
    state.edit_field() = field;
    if (field) {
        method(cb, field, 176, 0xffffff);
        method(cb, field, 180, 0);
        method(cb, field, 184, 0);
        en_call(cb, gf::show_window, field, 5);
        en_call(cb, gf::invalidate, field, 0, 0);
        en_call(cb, gf::widget_set_focus, field);
    }
    en_call(cb, gf::game_loop_run);
    state.slot() = n;
    state.editing() = 1;
    uint32_t key;
    // Each round gives the focus back to the field if it was lost, then polls for the next key.
    // Escape leaves by the same way as Enter but skips the storing.
    while ((key = en_call(cb, gf::first_key)) != ENTER && key != ESCAPE) {
        if (field && !en_call(cb, gf::has_focus, field))
            en_call(cb, gf::widget_set_focus, field);
        en_call(cb, gf::input_poll);
    }
    state.editing() = 0;
    if (key == ENTER) {
        // Without a field the buffer stays zeroed, so the name handed on is empty.
        g_fill(buffer, 0, NAME_SIZE);
        if (field)
            en_call(cb, gf::window_get_text, field, buffer, NAME_SIZE);
        guest::array<char, NAME_SIZE>{buffer}[NAME_SIZE - 1] = 0;
        // The game's own escape doubles every "&" in room for 135 characters;
        // the name then keeps the whole characters a record holds.
        const uint32_t name = cb->frame + NAME;
        g_fill(name, 0, ESCAPE_ROOM);
        g_strput(name, text(buffer, NAME_SIZE).c_str(), NAME_SIZE);
        en_call(cb, gf::text_escape_amp, name, 1);
        char whole[NAME_SIZE];
        // Example: 126 letters and one "&" escape to 128 characters. The cut at 127 leaves a
        // single "&", which is dropped, so the 126 letters are kept.
        whole_name(text(name, ESCAPE_ROOM).c_str(), whole, sizeof whole);
        g_strput(name, whole, strlen(whole) + 1);
        // The slot shows the new name only once its record is stored.
        if (en_call(cb, gf::save_game_write, name) && button)
            en_call(cb, gf::widget_set_label, button, name);
    }
    // The field goes only after its text has been read; this is the call save_destroy also uses to
    // remove widgets.
    if (field)
        method(cb, field, 0, 2);
    if (button) {
        en_call(cb, gf::show_window, button, 5);
        en_call(cb, gf::invalidate, button, 0, 0);
        en_call(cb, gf::widget_set_focus, button);
    }
    panel_lines(cb, T_DONE_LINES);
    enable_slots(cb, 1);
    en_call(cb, gf::game_loop_run);
    // Input is polled and reset so that the Enter or Escape that ended typing isn't left for the
    // screen loop, where it could act again.
    en_call(cb, gf::input_poll);
    en_call(cb, gf::input_reset_all);
    return 0;
}

uint32_t save_widgets(const rt_callbacks* cb, int load)
{
    const screen& sc = SCREENS[load ? 1 : 0];
    const uint32_t parent = en_call(cb, gf::main_window_get);
    // Buttons take ids 121 to 126 and rows 47 apart, from y = 146 to 381. They are stored in state
    // at once, because save_labels finds them there.
    for (uint32_t k = 1; k <= 6; k++)
        state.slot_buttons()[k - 1] = text_button(cb, parent, 120 + k, sc.first_text + (k - 1) * sc.stride, 120,
                                                  146 + 47 * (k - 1), 400, 25, 212, 211);
    if (load)
        en_call(cb, gf::load_screen_labels);
    else
        en_call(cb, gf::save_screen_labels);
    const uint32_t right = text_button(cb, parent, 183, sc.right_text, 380, 435, 140, 23, sc.right_keys[0],
                                       sc.right_keys[1]);
    const uint32_t left = text_button(cb, parent, 184, sc.left_text, 120, 435, 140, 23, 118, 117);
    const screen_words words = words_of(load);
    words.right_button() = right;
    words.left_button() = left;
    const uint32_t memory = en_call(cb, gf::mem_alloc, PANEL_SIZE);
    const uint32_t panel =
        memory ? en_call(cb, gf::widget_create_panel, memory, parent, 185, 256, 120, 63, 400, 47) : 0;
    words.panel() = panel;
    widget_method(cb, panel, 176, 0xffffff);
    widget_method(cb, panel, 180, 0);
    widget_method(cb, panel, 184, 0);
    en_call(cb, gf::list_reset, panel);
    for (uint32_t l : sc.lines)
        en_call(cb, gf::list_add, panel, l);
    // Method 224 receives each button's handler address from the screen's row.
    widget_method(cb, right, 224, sc.right_handler);
    widget_method(cb, left, 224, sc.left_handler);
    for (uint32_t k = 1; k <= 6; k++)
        widget_method(cb, slot_button(k), 224, sc.slot_handlers[k - 1]);
    // Links take widget addresses, so all eight buttons must exist by now. Tab runs through slots
    // 1 to 6, left, right and back to slot 1; back-tab runs the other way.
    links(cb, slot_button(1), left, slot_button(2), 0, 0, right, slot_button(2));
    for (uint32_t k = 2; k <= 5; k++)
        links(cb, slot_button(k),
              slot_button(k - 1), slot_button(k + 1), 0, 0, slot_button(k - 1), slot_button(k + 1));
    links(cb, slot_button(6), slot_button(5), left, 0, 0, slot_button(5), left);
    // Left and right both lead to the other bottom button, while down wraps to slot 1.
    links(cb, left, slot_button(6), slot_button(1), right, right, slot_button(6), right);
    links(cb, right, slot_button(6), slot_button(1), left, left, left, slot_button(1));
    for (uint32_t k = 1; k <= 6; k++)
        en_call(cb, gf::show_window, slot_button(k), 5);
    for (uint32_t w : {right, left, panel})
        en_call(cb, gf::show_window, w, 5);
    en_call(cb, gf::widget_set_focus, right);
    return 0;
}

// load must match the value the widgets were built with, as it chooses which panel and bottom
// buttons are removed. Words that are 0 are skipped.
uint32_t save_destroy(const rt_callbacks* cb, int load)
{
    const screen_words words = words_of(load);
    for (uint32_t k = 1; k <= 6; k++)
        if (slot_button(k))
            method(cb, slot_button(k), 0, 2);
    for (const uint32_t w : {words.panel(), words.left_button(), words.right_button()})
        if (w)
            method(cb, w, 0, 2);
    return 0;
}

uint32_t save_run(const rt_callbacks* cb)
{
    en_call(cb, gf::reg_set_path, cb->frame + KEY, 0);
    en_call(cb, gf::input_poll);
    en_call(cb, gf::input_reset_all);
    en_call(cb, gf::save_screen_widgets);
    // done still holds 1 from an earlier visit; uncleared, it would end the loop after its first
    // poll.
    state.done() = 0;
    run_loop(cb, false);
    en_call(cb, gf::save_screen_destroy);
    return state.save_result();
}

// The result is 1 for a loaded record, 0 when control action 20 ended the screen or the record was
// refused, and -1 for action 21.
uint32_t load_run(const rt_callbacks* cb)
{
    en_call(cb, gf::reg_set_path, cb->frame + KEY, 0);
    en_call(cb, gf::input_poll);
    en_call(cb, gf::input_reset_all);
    en_call(cb, gf::load_screen_widgets);
    state.done() = 0;
    state.slot() = 0;
    run_loop(cb, true);
    en_call(cb, gf::load_screen_destroy);
    return state.loaded();
}
