// The input configuration screen: the keyboard and joystick columns of the
// 16 control actions, their conflict marks, defaults and acceptance, and the
// key dialog's frame-by-frame capture of a new key or joystick input.
#pragma once
#include "host/runtime/bind.h"

#include <cstdint>

namespace icfg {

constexpr uint32_t DONE = 0x50e100, RESULT = 0x50e104, KB_BUTTON = 0x50e108, JOY_BUTTON = 0x50e10c;
// The keyboard rows fill 16 * 16 = 0x100 bytes from 0x50e114 and end where the joystick rows
// begin, so neither ROWS nor ROW_SIZE can grow in place.
constexpr uint32_t KB_ROWS = 0x50e114, JOY_ROWS = 0x50e214, ROW_SIZE = 16, ROWS = 16;
// Byte offsets inside a row: the code of keyboard row 3 lies at 0x50e114 + 3 * 16 + 9 = 0x50e14d.
// Action and code have one byte each, which limits codes to 255.
constexpr uint32_t R_KIND = 0, R_ID = 4, R_ACTION = 8, R_CODE = 9, R_CONFLICT = 10, R_BUTTON = 12;
constexpr uint32_t DLG_OK = 0x50e428, DLG_CANCEL = 0x50e42c, DLG_STATUS = 0x50e43c, DLG_KEY = 0x50e440;
constexpr uint32_t DLG = 0x50e5b8; // dialog state
// Offsets from DLG. The last four are single bytes, and the one at 19 ends right before KEY_TABLE,
// so nothing can be added behind it.
constexpr uint32_t D_OPEN = 0, D_WAITING = 4, D_ACCEPTED = 8, D_COUNT = 12, D_OPENING = 16, D_RESULT = 17,
                   D_CANDIDATE = 18, D_SHOWN = 19;
// JOY_HIGHEST is the last code, not a count: with 0 there are 50 codes, and loops over them
// include it.
constexpr uint32_t KEY_TABLE = 0x50e5cc, JOY_TABLE = 0x50e6d4, JOY_HIGHEST = 49;
// The 50 joystick names of four bytes each take 200 bytes and end exactly at ACTIONS, so a higher
// JOY_HIGHEST would read action entries as names.
constexpr uint32_t ACTIONS = 0x4e7a44, KB_NAMES = 0x4e755c, JOY_NAMES = 0x4e797c;
constexpr uint32_t SOUND_BANK = 0x626010, ACCEPT_COUNTER = 0x4e7554, REFUSE_COUNTER = 0x4e7558;
constexpr uint32_t SOUND_ACCEPT = 24, SOUND_REFUSE = 63;

// Texts of the status list, by column: conflict prefix, the "no conflict"
// head line and the line added under it.
constexpr uint32_t T_CONFLICT[2] = {0x4e098a, 0x4e09ed}, T_HEAD[2] = {0x4e0999, 0x4e09fc},
                   T_ADDED[2] = {0x4e09a7, 0x4e0a0a};
// The key capture compares the head with the list's text 0 and, when they differ, adds the second
// text.
constexpr uint32_t T_KB_REFUSE_HEAD = 0x4e0952, T_KB_REFUSE = 0x4e096e, T_JOY_REFUSE_HEAD = 0x4e09b5,
                   T_JOY_REFUSE = 0x4e09d1;

constexpr uint32_t F_COLOR_METHOD = 176, F_CHECK_READ = 200, F_CHECK_SET = 208;
constexpr uint32_t F_INVALIDATE = 0x4a6e2c, F_FOCUS = 0x4a6f80, F_ENABLE = 0x4a6dd8, F_SET_LABEL = 0x4a6f08;
constexpr uint32_t F_LIST_CLEAR = 0x4a5630, F_LIST_ADD = 0x4a5418, F_LIST_LINE = 0x4a559c, F_CLICK = 0x4a4394;
constexpr uint32_t F_SET_DEVICE = 0x4932c4, F_DEVICE_TYPE = 0x4932a0, F_CONFIG_SAVE = 0x4a9c38;
constexpr uint32_t F_PAD_BYTE_SET = 0x4a1f6c, F_JOY_SET = 0x4a274c, F_KB_BOUND = 0x4a1f8c, F_KB_DEFAULT = 0x4a2008;
constexpr uint32_t F_JOY_BOUND = 0x4a2758, F_JOY_DEFAULT = 0x4a27c8, F_KB_COMMIT = 0x4a2018, F_JOY_COMMIT = 0x4a27d4;
constexpr uint32_t F_INPUT_POLL = 0x493748, F_FIRST_KEY = 0x4a2068, F_PAD_LAST = 0x4a2828;
constexpr uint32_t F_SOUND_UPDATE = 0x47314c, F_PUMP = 0x4a8e6c, F_INPUT_RESET = 0x49364c, F_BLIT = 0x4a2ffc;
constexpr uint32_t F_SETUP = 0x45fc3c, F_READ_KEYBOARD = 0x4605b0, F_READ_DEV4 = 0x460b04, F_DESTROY_PANEL = 0x460370;
constexpr uint32_t F_INVALIDATE_WINDOW_SLOT = 0xc904f8, BACKGROUND = 0x50e4f8, F_RELEASE_PICTURE = 0x4a2fdc;
constexpr uint32_t F_MESSAGE_BOX_SLOT = 0xc90524, F_MAIN_WINDOW = 0x4a8f34;
constexpr uint32_t BOTTOM_BUTTONS = 0x50e414; // accept, cancel, keyboard and joystick defaults
constexpr uint32_t T_KEYBOARD_STAYS = 0x4e0a89, T_KEYBOARD_STAYS_CAPTION = 0x4e0a7b;

} // namespace icfg

uint32_t mt_inputcfg_destroy_widgets(const rt_callbacks* cb);
uint32_t mt_inputcfg_device_left(const rt_callbacks* cb);
uint32_t mt_inputcfg_device_right(const rt_callbacks* cb);
// Left is the keyboard column and right the joystick column. The key capture calls these with flag
// 1 after showing a new code, for a row below ROWS.
uint32_t mt_inputcfg_mark_left(const rt_callbacks* cb, uint32_t row, uint32_t flag);
uint32_t mt_inputcfg_mark_right(const rt_callbacks* cb, uint32_t row, uint32_t flag);
uint32_t mt_inputcfg_accept(const rt_callbacks* cb);
uint32_t mt_inputcfg_defaults_left(const rt_callbacks* cb);
uint32_t mt_inputcfg_defaults_right(const rt_callbacks* cb);
uint32_t mt_inputcfg_device_button(const rt_callbacks* cb, uint32_t button);
uint32_t mt_inputcfg_device_toggle_right(const rt_callbacks* cb, uint32_t button);
uint32_t mt_inputcfg_rebind_left(const rt_callbacks* cb, uint32_t button);
uint32_t mt_inputcfg_rebind_right(const rt_callbacks* cb, uint32_t button);

uint32_t mt2_icfg_read_keyboard(const rt_callbacks* cb, uint32_t row);
uint32_t mt2_icfg_read_dev4(const rt_callbacks* cb, uint32_t row);
