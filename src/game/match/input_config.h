// The input configuration screen: the keyboard and joystick columns of the
// 16 control actions, their conflict marks, defaults and acceptance, and the
// key dialog's frame-by-frame capture of a new key or joystick input.
#pragma once
#include "host/runtime/bind.h"
#include "host/runtime/game_functions.h"
#include "host/runtime/guest_record.h"

#include <cstdint>

namespace icfg {

constexpr uint32_t DONE = 0x50e100, RESULT = 0x50e104, KB_BUTTON = 0x50e108, JOY_BUTTON = 0x50e10c;
constexpr uint32_t KB_ROWS = 0x50e114, JOY_ROWS = 0x50e214, ROW_SIZE = 16, ROWS = 16;
constexpr uint32_t DLG_OK = 0x50e428, DLG_CANCEL = 0x50e42c, DLG_STATUS = 0x50e43c, DLG_KEY = 0x50e440;
constexpr uint32_t DLG = 0x50e5b8; // dialog state
constexpr uint32_t KEY_TABLE = 0x50e5cc, JOY_TABLE = 0x50e6d4, JOY_HIGHEST = 49;
constexpr uint32_t ACTIONS = 0x4e7a44, KB_NAMES = 0x4e755c, JOY_NAMES = 0x4e797c;
constexpr uint32_t ACCEPT_COUNTER = 0x4e7554, REFUSE_COUNTER = 0x4e7558;
// The game's sound-bank object (0: none).
constexpr uint32_t SOUND_ACCEPT = 24, SOUND_REFUSE = 63;

// Texts of the status list, by column: conflict prefix, the "no conflict"
// head line and the line added under it.
constexpr uint32_t T_CONFLICT[2] = {0x4e098a, 0x4e09ed}, T_HEAD[2] = {0x4e0999, 0x4e09fc},
                   T_ADDED[2] = {0x4e09a7, 0x4e0a0a};
constexpr uint32_t T_KB_REFUSE_HEAD = 0x4e0952, T_KB_REFUSE = 0x4e096e, T_JOY_REFUSE_HEAD = 0x4e09b5,
                   T_JOY_REFUSE = 0x4e09d1;

constexpr uint32_t F_COLOR_METHOD = 176, F_CHECK_READ = 200, F_CHECK_SET = 208;
constexpr uint32_t BACKGROUND = 0x50e4f8;
constexpr uint32_t BOTTOM_BUTTONS = 0x50e414; // accept, cancel, keyboard and joystick defaults
constexpr uint32_t T_KEYBOARD_STAYS = 0x4e0a89, T_KEYBOARD_STAYS_CAPTION = 0x4e0a7b;

constexpr uint32_t DLG_NAME = 0x50e430, DLG_CURRENT = 0x50e434, DLG_HELP = 0x50e438, DLG_PICTURE = 0x50e444;
constexpr uint32_t DLG_WIDGETS = 7; // OK, Cancel, name, current key, help, status, key label from DLG_OK
constexpr uint32_t DEVICE_RECORDS = 0x50e5ac, MOUSE_TABLE = 0x50e6cc, MOUSE_NAMES = 0x4e795c;
constexpr uint32_t T_BACKGROUND = 0x4e0700, T_DLG_PICTURE = 0x4e071e;
// Creators: (widget, parent, id, text, style, x, y, width, height); the panel
// has no text.
constexpr uint32_t H_DEVICE_BUTTON = 0x461ae0, H_TOGGLE_RIGHT = 0x461b48, H_ACCEPT = 0x461924, H_CANCEL = 0x4618f8,
                   H_DEFAULTS_LEFT = 0x4619e4, H_DEFAULTS_RIGHT = 0x461a68, H_REBIND_LEFT = 0x461c10,
                   H_REBIND_RIGHT = 0x461dc0, H_DLG_OK = 0x461f6c, H_DLG_CANCEL = 0x461f84;
constexpr uint32_t F_CLICK_HANDLER = 224, F_FLAG_METHOD = 192;

// A row of a column: the device kind (1 keyboard, 2 joystick), the widget
// id, the action and its code, the conflict mark and the row's button.
struct row : guest::record<row, 16> {
    using record::record;
    auto kind() const { return field<uint32_t, 0>(); }
    // The widget id, a byte written as a word (+5..+7 stay 0).
    auto id() const { return field<uint32_t, 4>(); }
    auto action() const { return field<uint8_t, 8>(); }
    auto code() const { return field<uint8_t, 9>(); }
    auto conflict() const { return field<uint8_t, 10>(); }
    auto button() const { return field<uint32_t, 12>(); }
};

// The sixteen rows of a column.
struct row_column : guest::record<row_column, ROWS * ROW_SIZE> {
    using record::record;
    row at(uint32_t k) const { return guest::element<row>(address(), int32_t(k)); }
};

// One record per device kind (1, 4, 2): a word, a byte and the byte that is
// 8 when the kind is not present.
struct device_record : guest::record<device_record, 4> {
    using record::record;
    auto word() const { return field<uint16_t, 0>(); }
    auto flag() const { return field<uint8_t, 2>(); }
    auto absent() const { return field<uint8_t, 3>(); }
};
struct device_records : guest::record<device_records, 12> {
    using record::record;
    device_record at(uint32_t i) const { return guest::element<device_record>(address(), int32_t(i)); }
};

// The key dialog's state, shared by the screen and the dialog.
struct dialog_state : guest::record<dialog_state, 20> {
    using record::record;
    auto open() const { return field<uint32_t, 0>(); }
    // The screen's capture loop runs while it is not 0.
    auto waiting() const { return field<uint32_t, 4>(); }
    // 1 after OK, 0 after Cancel.
    auto accepted() const { return field<uint32_t, 8>(); }
    // Keys the keyboard capture accepted: Enter confirms only above 0.
    auto count() const { return field<uint32_t, 12>(); }
    // The row's code when the dialog opened, the result, the candidate and
    // the code the key label shows.
    auto opening() const { return field<uint8_t, 16>(); }
    auto result() const { return field<uint8_t, 17>(); }
    auto candidate() const { return field<uint8_t, 18>(); }
    auto shown() const { return field<uint8_t, 19>(); }
};

// The screen's block: its flags, buttons, the two columns of rows, the key
// dialog's widgets and state, and the tables of codes that may be bound.
struct screen_block : guest::record<screen_block, 0x605> {
    using record::record;
    auto done() const { return field<uint32_t, 0x0>(); }
    auto result() const { return field<uint32_t, 0x4>(); }
    auto keyboard_button() const { return field<uint32_t, 0x8>(); }
    auto joystick_button() const { return field<uint32_t, 0xc>(); }
    auto keyboard_rows() const { return block<row_column, 0x14>(); }
    auto joystick_rows() const { return block<row_column, 0x114>(); }
    auto mouse_rows() const { return block<row_column, 0x214>(); }
    // Column 0 the keyboard's, 1 the joystick's, 2 the mouse's.
    row_column column(uint32_t c) const { return c == 0 ? keyboard_rows() : c == 1 ? joystick_rows() : mouse_rows(); }
    row row_of(uint32_t c, uint32_t k) const { return column(c).at(k); }
    // Accept, cancel, keyboard defaults and joystick defaults.
    auto bottom_buttons() const { return fields<uint32_t, 0x314, 4>(); }
    // OK, Cancel, name, current key, help, status and the key label.
    auto dialog_widgets() const { return fields<uint32_t, 0x328, DLG_WIDGETS>(); }
    auto dialog_status() const { return field<uint32_t, 0x33c>(); }
    auto dialog_key() const { return field<uint32_t, 0x340>(); }
    auto devices() const { return block<device_records, 0x4ac>(); }
    auto dialog() const { return block<dialog_state, 0x4b8>(); }
    auto key_table() const { return fields<uint8_t, 0x4cc, 256>(); }
    auto mouse_table() const { return fields<uint8_t, 0x5cc, 8>(); }
    auto joystick_table() const { return fields<uint8_t, 0x5d4, JOY_HIGHEST>(); }
};
constexpr screen_block screen{DONE};
static_assert(screen.address() + 0x114 == JOY_ROWS && screen.address() + 0x4b8 == DLG);

// An entry of the game's control action table: its name and action byte.
struct action_entry : guest::record<action_entry, 8> {
    using record::record;
    auto name() const { return field<uint32_t, 0>(); }
    auto action() const { return field<uint8_t, 4>(); }
};
inline action_entry action_of(uint32_t k) { return guest::element<action_entry>(ACTIONS, int32_t(k)); }

} // namespace icfg

uint32_t mt_inputcfg_main(const rt_callbacks* cb);
uint32_t mt_inputcfg_destroy_widgets(const rt_callbacks* cb);
uint32_t mt_inputcfg_destroy_car_panel(const rt_callbacks* cb);
uint32_t mt_inputcfg_device_left(const rt_callbacks* cb);
uint32_t mt_inputcfg_device_right(const rt_callbacks* cb);
uint32_t mt_inputcfg_mark_left(const rt_callbacks* cb, uint32_t row, uint32_t flag);
uint32_t mt_inputcfg_mark_right(const rt_callbacks* cb, uint32_t row, uint32_t flag);
uint32_t mt_inputcfg_accept(const rt_callbacks* cb);
uint32_t mt_inputcfg_defaults_left(const rt_callbacks* cb);
uint32_t mt_inputcfg_defaults_right(const rt_callbacks* cb);
uint32_t mt_inputcfg_device_button(const rt_callbacks* cb, uint32_t button);
uint32_t mt_inputcfg_device_toggle_right(const rt_callbacks* cb, uint32_t button);
uint32_t mt_inputcfg_rebind_left(const rt_callbacks* cb, uint32_t button);
uint32_t mt_inputcfg_rebind_right(const rt_callbacks* cb, uint32_t button);

uint32_t icfg_create_widgets(const rt_callbacks* cb);
uint32_t icfg_setup(const rt_callbacks* cb, uint32_t kind, uint32_t row);
uint32_t icfg_read_keyboard(const rt_callbacks* cb, uint32_t row);
uint32_t icfg_read_joystick(const rt_callbacks* cb, uint32_t row);
// The dialog's UI sound: accept or refuse, with its counter.
void icfg_play(const rt_callbacks* cb, uint32_t sound, uint32_t counter);

// The object form of the key dialog: one object whose kind (+88) and row (+92)
// its owner sets before it is built.
namespace keydlg {
constexpr uint32_t O_CLASS = 52, O_KIND = 88, O_ROW = 92, O_CODE = 96, O_OPENING = 100, O_KEY = 101, O_JOY = 102,
                   O_MOUSE = 103, O_CANDIDATE = 104, O_SHOWN = 105, O_OK = 108, O_CANCEL = 300, O_STATUS = 492,
                   O_HELP = 576, O_NAME = 660, O_CURRENT = 744, O_LABEL = 828;
constexpr uint32_t CLASS = 0x4e5008, TEXT_CLASS = 0x4e50fc, ARRAY_TYPE = 0x4e4fe0, KEYBOARD = 0x50ea98;
constexpr uint32_t H_FIRST = 0x462f60, H_SECOND = 0x462f50, M_CLOSE = 200;
constexpr uint32_t MOUSE_ROWS = 0x50e314;

// The dialog object: its class, device kind, row and code, the bytes of its
// capture, and its buttons and texts, which lie inside it.
struct object : guest::record<object, 912> {
    using record::record;
    auto class_table() const { return field<uint32_t, 52>(); }
    // 1 keyboard, 2 mouse, 4 joystick.
    auto kind() const { return field<uint32_t, 88>(); }
    // The screen's row, -1 for none; the code as a word, -1 for none yet.
    auto row() const { return field<uint32_t, 92>(); }
    auto code() const { return field<uint32_t, 96>(); }
    auto opening() const { return field<uint8_t, 100>(); }
    auto key() const { return field<uint8_t, 101>(); }
    auto joystick_input() const { return field<uint8_t, 102>(); }
    auto mouse_input() const { return field<uint8_t, 103>(); }
    auto candidate() const { return field<uint8_t, 104>(); }
    auto shown() const { return field<uint8_t, 105>(); }
    auto ok_button() const { return fields<uint8_t, 108, 192>(); }
    auto cancel_button() const { return fields<uint8_t, 300, 192>(); }
    auto status_text() const { return fields<uint8_t, 492, 84>(); }
    auto help_text() const { return fields<uint8_t, 576, 84>(); }
    auto name_text() const { return fields<uint8_t, 660, 84>(); }
    auto current_text() const { return fields<uint8_t, 744, 84>(); }
    auto key_label() const { return fields<uint8_t, 828, 84>(); }
};
} // namespace keydlg

uint32_t icfg_dlg_ctor(const rt_callbacks* cb, uint32_t memory);
uint32_t icfg_dlg_dtor(const rt_callbacks* cb, uint32_t object, uint32_t flags);
uint32_t icfg_dlg_read_keyboard(const rt_callbacks* cb, uint32_t object);
uint32_t icfg_dlg_read_joystick(const rt_callbacks* cb, uint32_t object);
uint32_t icfg_dlg_read_mouse(const rt_callbacks* cb, uint32_t object);
uint32_t icfg_dlg_build(const rt_callbacks* cb, uint32_t object);
uint32_t icfg_dlg_ok(const rt_callbacks* cb, uint32_t object);
