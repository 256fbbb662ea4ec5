// The input configuration screen: the keyboard and joystick columns of the
// 16 control actions, their conflict marks, defaults and acceptance, and the
// key dialog's frame-by-frame capture of a new key or joystick input.
#pragma once
#include "host/runtime/bind.h"
#include "host/runtime/game_functions.h"

#include <cstdint>

namespace icfg {

constexpr uint32_t DONE = 0x50e100, RESULT = 0x50e104, KB_BUTTON = 0x50e108, JOY_BUTTON = 0x50e10c;
constexpr uint32_t KB_ROWS = 0x50e114, JOY_ROWS = 0x50e214, ROW_SIZE = 16, ROWS = 16;
constexpr uint32_t R_KIND = 0, R_ID = 4, R_ACTION = 8, R_CODE = 9, R_CONFLICT = 10, R_BUTTON = 12;
constexpr uint32_t DLG_OK = 0x50e428, DLG_CANCEL = 0x50e42c, DLG_STATUS = 0x50e43c, DLG_KEY = 0x50e440;
constexpr uint32_t DLG = 0x50e5b8; // dialog state
constexpr uint32_t D_OPEN = 0, D_WAITING = 4, D_ACCEPTED = 8, D_COUNT = 12, D_OPENING = 16, D_RESULT = 17,
                   D_CANDIDATE = 18, D_SHOWN = 19;
constexpr uint32_t KEY_TABLE = 0x50e5cc, JOY_TABLE = 0x50e6d4, JOY_HIGHEST = 49;
constexpr uint32_t ACTIONS = 0x4e7a44, KB_NAMES = 0x4e755c, JOY_NAMES = 0x4e797c;
constexpr uint32_t SOUND_BANK = 0x626010, ACCEPT_COUNTER = 0x4e7554, REFUSE_COUNTER = 0x4e7558;
constexpr uint32_t SOUND_ACCEPT = 24, SOUND_REFUSE = 63;

// Texts of the status list, by column: conflict prefix, the "no conflict"
// head line and the line added under it.
constexpr uint32_t T_CONFLICT[2] = {0x4e098a, 0x4e09ed}, T_HEAD[2] = {0x4e0999, 0x4e09fc},
                   T_ADDED[2] = {0x4e09a7, 0x4e0a0a};
constexpr uint32_t T_KB_REFUSE_HEAD = 0x4e0952, T_KB_REFUSE = 0x4e096e, T_JOY_REFUSE_HEAD = 0x4e09b5,
                   T_JOY_REFUSE = 0x4e09d1;

constexpr uint32_t F_COLOR_METHOD = 176, F_CHECK_READ = 200, F_CHECK_SET = 208;
constexpr auto F_INVALIDATE = gf::en2_invalidate;
constexpr auto F_FOCUS = gf::en4_widget_set_focus;
constexpr auto F_ENABLE = gf::en4_window_enable;
constexpr auto F_SET_LABEL = gf::en4_widget_set_label;
constexpr auto F_LIST_CLEAR = gf::en2_sm_184;
constexpr auto F_LIST_ADD = gf::en2_sm_180;
constexpr auto F_LIST_LINE = gf::en4_list_sm_189;
constexpr auto F_CLICK = gf::en2_sm_f5;
constexpr auto F_SET_DEVICE = gf::en4_input_set_device;
constexpr auto F_DEVICE_TYPE = gf::carsys_input_device_type;
constexpr auto F_CONFIG_SAVE = gf::en7_input_config_save;
constexpr auto F_PAD_BYTE_SET = gf::en4_pad_byte_set;
constexpr auto F_JOY_SET = gf::table_23fc_set;
constexpr auto F_KB_BOUND = gf::widget_get_label;
constexpr auto F_KB_DEFAULT = gf::widget_get_next;
constexpr auto F_JOY_BOUND = gf::widget_get_prev;
constexpr auto F_JOY_DEFAULT = gf::widget_get_value;
constexpr auto F_KB_COMMIT = gf::pair_table_commit;
constexpr auto F_JOY_COMMIT = gf::table_23fc_commit;
constexpr auto F_INPUT_POLL = gf::en4_input_poll;
constexpr auto F_FIRST_KEY = gf::en2_input_4a2068;
constexpr auto F_PAD_LAST = gf::en4_pad_last_button;
constexpr auto F_SOUND_UPDATE = gf::sound_manager_update_thunk;
constexpr auto F_PUMP = gf::game_loop_run;
constexpr auto F_INPUT_RESET = gf::en4_input_reset_all;
constexpr auto F_BLIT = gf::en7_background_blit;
constexpr auto F_SETUP = gf::inputcfg_setup;
constexpr auto F_READ_KEYBOARD = gf::inputcfg_read_keyboard;
constexpr auto F_READ_DEV4 = gf::inputcfg_read_dev4;
constexpr auto F_DESTROY_PANEL = gf::inputcfg_destroy_car_panel;
constexpr auto F_INVALIDATE_WINDOW_SLOT = gf::USER32_dll_InvalidateRect;
constexpr uint32_t BACKGROUND = 0x50e4f8;
constexpr auto F_RELEASE_PICTURE = gf::en2_display_rect_24;
constexpr auto F_MESSAGE_BOX_SLOT = gf::USER32_dll_MessageBoxA;
constexpr auto F_MAIN_WINDOW = gf::en4_widget_mgr_begin;
constexpr uint32_t BOTTOM_BUTTONS = 0x50e414; // accept, cancel, keyboard and joystick defaults
constexpr uint32_t T_KEYBOARD_STAYS = 0x4e0a89, T_KEYBOARD_STAYS_CAPTION = 0x4e0a7b;

constexpr uint32_t DLG_NAME = 0x50e430, DLG_CURRENT = 0x50e434, DLG_HELP = 0x50e438, DLG_PICTURE = 0x50e444;
constexpr uint32_t DLG_WIDGETS = 7; // OK, Cancel, name, current key, help, status, key label from DLG_OK
constexpr uint32_t DEVICE_RECORDS = 0x50e5ac, MOUSE_TABLE = 0x50e6cc, MOUSE_NAMES = 0x4e795c;
constexpr uint32_t T_BACKGROUND = 0x4e0700, T_DLG_PICTURE = 0x4e071e;
constexpr auto F_ALLOC = gf::en4_mem_alloc;
// Creators: (widget, parent, id, text, style, x, y, width, height); the panel
// has no text.
constexpr auto F_CREATE_BUTTON = gf::widget_create_text_button;
constexpr auto F_CREATE_PANEL = gf::en4_widget_create_panel;
constexpr auto F_CREATE_EDIT = gf::en4_widget_create_sprite;
constexpr auto F_CREATE_LABEL = gf::en2_widget_image_create;
constexpr auto F_SET_COLORS = gf::widget_set_colors;
constexpr auto F_NAV_KEYS = gf::en2_widget_4a4bdc;
constexpr auto F_SET_KEYS = gf::en4_widget_set_keys;
constexpr auto F_SET_KEYS_ALT = gf::en4_widget_set_keys_alt;
constexpr auto F_NAV_LINKS = gf::widget_set_nav_links;
constexpr auto F_SHOW = gf::en2_show_window;
constexpr auto F_BUILD_PATH = gf::en7_file_build_path;
constexpr auto F_LOAD_PICTURE = gf::en7_render_set_background;
constexpr auto F_PRESENT = gf::en2_display_495b14;
constexpr auto F_CODE_FOR_KIND = gf::widget_mgr_get_focus;
constexpr auto F_MOUSE_INPUTS = gf::en4_input_get_num_players;
constexpr auto F_INPUT_CHECK = gf::en4_input_check;
constexpr auto F_CREATE_WIDGETS = gf::inputcfg_create_widgets;
constexpr auto F_INIT_STATE = gf::inputcfg_init_state_table;
constexpr auto F_LOAD_DATA = gf::inputcfg_load_data;
constexpr auto F_DESTROY_WIDGETS = gf::inputcfg_destroy_widgets;
constexpr auto F_DEVICE_LEFT = gf::inputcfg_device_left;
constexpr auto F_DEVICE_RIGHT = gf::inputcfg_device_right;
constexpr auto F_MARK_LEFT = gf::inputcfg_mark_left;
constexpr auto F_MARK_RIGHT = gf::inputcfg_mark_right;
constexpr uint32_t H_DEVICE_BUTTON = 0x461ae0, H_TOGGLE_RIGHT = 0x461b48, H_ACCEPT = 0x461924, H_CANCEL = 0x4618f8,
                   H_DEFAULTS_LEFT = 0x4619e4, H_DEFAULTS_RIGHT = 0x461a68, H_REBIND_LEFT = 0x461c10,
                   H_REBIND_RIGHT = 0x461dc0, H_DLG_OK = 0x461f6c, H_DLG_CANCEL = 0x461f84;
constexpr uint32_t F_CLICK_HANDLER = 224, F_FLAG_METHOD = 192;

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

uint32_t mt2_icfg_create_widgets(const rt_callbacks* cb);
uint32_t mt2_icfg_setup(const rt_callbacks* cb, uint32_t kind, uint32_t row);
uint32_t mt2_icfg_read_keyboard(const rt_callbacks* cb, uint32_t row);
uint32_t mt2_icfg_read_dev4(const rt_callbacks* cb, uint32_t row);
// The dialog's UI sound: accept or refuse, with its counter.
void mt2_icfg_play(const rt_callbacks* cb, uint32_t sound, uint32_t counter);

// The object form of the key dialog: one object whose kind (+88) and row (+92)
// its owner sets before it is built.
namespace keydlg {
constexpr uint32_t O_CLASS = 52, O_KIND = 88, O_ROW = 92, O_CODE = 96, O_OPENING = 100, O_KEY = 101, O_JOY = 102,
                   O_MOUSE = 103, O_CANDIDATE = 104, O_SHOWN = 105, O_OK = 108, O_CANCEL = 300, O_STATUS = 492,
                   O_HELP = 576, O_NAME = 660, O_CURRENT = 744, O_LABEL = 828;
constexpr uint32_t CLASS = 0x4e5008, TEXT_CLASS = 0x4e50fc, ARRAY_TYPE = 0x4e4fe0, KEYBOARD = 0x50ea98;
constexpr auto F_DIALOG_CTOR = gf::en2_widget_4a9dd0;
constexpr auto F_BUTTON_CTOR = gf::en2_widget_create_4a4264;
constexpr auto F_BASE_CTOR = gf::en2_widget_base_create;
constexpr auto F_DLG_BUTTON = gf::en2_create_button;
constexpr auto F_CREATE_STATIC = gf::en2_create_static;
constexpr auto F_BUTTON_OWNER = gf::obj_set_54_5c;
constexpr auto F_BRUSH = gf::en2_brush_set;
constexpr auto F_SET_40 = gf::obj_set_40;
constexpr auto F_SET_3C = gf::obj_set_3c;
constexpr auto F_DESTROY = gf::en4_widget_destroy;
constexpr auto F_GDI_FREE = gf::en2_gdi_free;
constexpr auto F_BLOCK = gf::en2_block_header;
constexpr auto F_FREE_BLOCK = gf::en4_mem_free;
constexpr auto F_FREE = gf::en4_mem_free_2;
constexpr auto F_FIND_KEY = gf::obj_find_80;
constexpr auto F_CLEAR_KEYS = gf::obj_clear_2a4;
constexpr auto F_JOY_DIRECTION = gf::en4_joy_direction;
constexpr uint32_t H_FIRST = 0x462f60, H_SECOND = 0x462f50, M_CLOSE = 200;
constexpr uint32_t MOUSE_ROWS = 0x50e314;
} // namespace keydlg

uint32_t mt2_icfg_dlg_ctor(const rt_callbacks* cb, uint32_t memory);
uint32_t mt2_icfg_dlg_dtor(const rt_callbacks* cb, uint32_t object, uint32_t flags);
uint32_t mt2_icfg_dlg_read_keyboard(const rt_callbacks* cb, uint32_t object);
uint32_t mt2_icfg_dlg_read_dev4(const rt_callbacks* cb, uint32_t object);
uint32_t mt2_icfg_dlg_read_dev2(const rt_callbacks* cb, uint32_t object);
uint32_t mt2_icfg_dlg_build(const rt_callbacks* cb, uint32_t object);
uint32_t mt2_icfg_dlg_ok(const rt_callbacks* cb, uint32_t object);
