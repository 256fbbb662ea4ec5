// The in-round pause menu, its direct keys and banner, the detail levels and
// the settings the menu changes, kept in the game's registry key.
#pragma once
#include "host/runtime/bind.h"

#include <cstdint>

namespace mtp {

constexpr uint32_t KEYS = 0x510a78, BLOCK = 0x510a80, DETAIL = 0x510a84, LABELS = 0x510a88, MODE_COUNT = 0x510da8;
constexpr uint32_t PAGE = 0x510dac, LINE = 0x510db0, FIRST = 0x510db4, LAST = 0x510db8, X = 0x510dbc;
constexpr uint32_t FIRST_Y = 0x510dc0, OPEN = 0x510dc4, RELEASED = 0x510dc8, MAY_CLOSE = 0x510dcc, HELD = 0x510dd0;
constexpr uint32_t TEXT = 0x510dd4, LINE_HEIGHT = 0x510e68, BANNER_COUNT = 0x510e6c, BANNER_VISIBLE = 0x4e7c64;
constexpr uint32_t LABEL_SIZE = 80, LABEL_ROOM = 10;
constexpr uint32_t DISPLAY = 0xc84840, MODE_TABLE = 0xc848e4, HW3D_WORD = 0xc84f70, EVENT_TYPE = 0x624ec7;
constexpr uint32_t WSPRINTF_SLOT = 0xc90658;

// Texts and item tables of the game, used in place.
constexpr uint32_t TITLES[7] = {0x4e1b04, 0x4e1b15, 0x4e1b26, 0x4e1b39, 0x4e1b48, 0x4e1b57, 0x4e1b6e};
constexpr uint32_t TITLE6_SECOND = 0x4e1b86;
constexpr uint32_t ITEMS[5] = {0x4e7bbc, 0x4e7bdc, 0x4e7c04, 0x4e7c2c, 0x4e7c4c};
constexpr uint32_t ITEMS6 = 0x4e7c5c, BACK_LABEL = 0x4e7c24, MODE_FORMAT = 0x4e1adc;
constexpr uint32_t BANNER_SINGLE = 0x4e1cb8, BANNER_PAUSED = 0x4e1cbd;
constexpr uint32_t VALUE_SETTINGS = 0x4e7bac, VALUE_MODE_READ = 0x4e1b9a, VALUE_MODE_WRITE = 0x4e1bab;

// Callees by guest address.
constexpr uint32_t F_IS_SINGLEPLAYER = 0x45c348, F_VIEW_BORDER = 0x49433c, F_SCREEN_WIDTH = 0x4958d8;
constexpr uint32_t F_SCREEN_HEIGHT = 0x4958e4, F_SET_BORDER = 0x49437c, F_MODE_COUNT = 0x4b454c;
constexpr uint32_t F_MODE_CURRENT = 0x4b4554, F_SET_MODE = 0x4b4558, F_HW3D = 0x4958ac, F_SET_STEP = 0x470320;
constexpr uint32_t F_DEPTH_SCALE = 0x48e97c, F_FLAG_A = 0x4ad21c, F_FLAG_B = 0x48e918, F_FLAG_C = 0x48e920;
constexpr uint32_t F_SCHEDULE = 0x46ca68, F_SHADOW = 0x4b3bac, F_COLOR = 0x4b3b84, F_DRAW = 0x4b31d0;
constexpr uint32_t F_WIDTH = 0x4b3a44, F_HEIGHT = 0x4b3a90, F_INPUT_CHECK = 0x4936ac, F_KEY_TAKE = 0x49eb5c;
constexpr uint32_t F_INPUT_RESET = 0x49364c, F_VIEW_WORD = 0x4937e0, F_NET_MULTI = 0x4632b0;
constexpr uint32_t F_PALETTE_MODE = 0x452d28, F_PRINT_CENTERED = 0x451f28, F_FONT_COLOR = 0x452d48;
constexpr uint32_t F_REG_SET_PATH = 0x4ac4b0, F_REG_OPEN = 0x4ac528, F_REG_READ_DATA = 0x4ac5e4;
constexpr uint32_t F_REG_READ_INT = 0x4ac5bc, F_REG_WRITE_DATA = 0x4ac65c, F_REG_WRITE_INT = 0x4ac614;
constexpr uint32_t F_REG_FLUSH = 0x4ac590, F_GET_BORDER = 0x494360;

} // namespace mtp

uint32_t mt_pause_init(const rt_callbacks* cb);
uint32_t mt_pause_draw_items(const rt_callbacks* cb, uint32_t table, uint32_t y0);
uint32_t mt_pause_draw_modes(const rt_callbacks* cb);
uint32_t mt_pause_menu(const rt_callbacks* cb);
uint32_t mt_pause_draw(const rt_callbacks* cb);
uint32_t mt_pause_keys(const rt_callbacks* cb);
uint32_t mt_settings_load(const rt_callbacks* cb);
uint32_t mt_settings_save(const rt_callbacks* cb);
uint32_t mt_detail_apply(const rt_callbacks* cb);
uint32_t mt_pause_detail_high(const rt_callbacks* cb);
uint32_t mt_pause_banner(const rt_callbacks* cb);
