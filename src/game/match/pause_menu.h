// The in-round pause menu, its direct keys and banner, the detail levels and
// the settings the menu changes, kept in the game's registry key.
#pragma once
#include "host/runtime/bind.h"
#include "host/runtime/game_fn.h"

#include <cstdint>

namespace mtp {

constexpr uint32_t KEYS = 0x510a78, BLOCK = 0x510a80, DETAIL = 0x510a84, LABELS = 0x510a88, MODE_COUNT = 0x510da8;
constexpr uint32_t PAGE = 0x510dac, LINE = 0x510db0, FIRST = 0x510db4, LAST = 0x510db8, X = 0x510dbc;
constexpr uint32_t FIRST_Y = 0x510dc0, OPEN = 0x510dc4, RELEASED = 0x510dc8, MAY_CLOSE = 0x510dcc, HELD = 0x510dd0;
constexpr uint32_t TEXT = 0x510dd4, LINE_HEIGHT = 0x510e68, BANNER_COUNT = 0x510e6c, BANNER_VISIBLE = 0x4e7c64;
constexpr uint32_t LABEL_SIZE = 80, LABEL_ROOM = 10;
constexpr uint32_t DISPLAY = 0xc84840, MODE_TABLE = 0xc848e4, HW3D_WORD = 0xc84f70, EVENT_TYPE = 0x624ec7;
constexpr game_fn<0xc90658, 4> WSPRINTF_SLOT{};

// Texts and item tables of the game, used in place.
constexpr uint32_t TITLES[7] = {0x4e1b04, 0x4e1b15, 0x4e1b26, 0x4e1b39, 0x4e1b48, 0x4e1b57, 0x4e1b6e};
constexpr uint32_t TITLE6_SECOND = 0x4e1b86;
constexpr uint32_t ITEMS[5] = {0x4e7bbc, 0x4e7bdc, 0x4e7c04, 0x4e7c2c, 0x4e7c4c};
constexpr uint32_t ITEMS6 = 0x4e7c5c, BACK_LABEL = 0x4e7c24, MODE_FORMAT = 0x4e1adc;
constexpr uint32_t BANNER_SINGLE = 0x4e1cb8, BANNER_PAUSED = 0x4e1cbd;
constexpr uint32_t VALUE_SETTINGS = 0x4e7bac, VALUE_MODE_READ = 0x4e1b9a, VALUE_MODE_WRITE = 0x4e1bab;

// Callees by guest address.
constexpr game_fn<0x45c348, 0> F_IS_SINGLEPLAYER{};
constexpr game_fn<0x49433c, 2> F_VIEW_BORDER{};
constexpr game_fn<0x4958d8, 0> F_SCREEN_WIDTH{};
constexpr game_fn<0x4958e4, 0> F_SCREEN_HEIGHT{};
constexpr game_fn<0x49437c, 2> F_SET_BORDER{};
constexpr game_fn<0x4b454c, 1> F_MODE_COUNT{};
constexpr game_fn<0x4b4554, 1> F_MODE_CURRENT{};
constexpr game_fn<0x4b4558, 2> F_SET_MODE{};
constexpr game_fn<0x4958ac, 0> F_HW3D{};
constexpr game_fn<0x470320, 3> F_SET_STEP{};
constexpr game_fn<0x48e97c, 1> F_DEPTH_SCALE{};
constexpr game_fn<0x4ad21c, 1> F_FLAG_A{};
constexpr game_fn<0x48e918, 1> F_FLAG_B{};
constexpr game_fn<0x48e920, 1> F_FLAG_C{};
constexpr game_fn<0x46ca68, 2> F_SCHEDULE{};
constexpr game_fn<0x4b3bac, 3> F_SHADOW{};
constexpr game_fn<0x4b3b84, 4> F_COLOR{};
constexpr game_fn<0x4b31d0, 4> F_DRAW{};
constexpr game_fn<0x4b3a44, 2> F_WIDTH{};
constexpr game_fn<0x4b3a90, 2> F_HEIGHT{};
constexpr game_fn<0x4936ac, 2> F_INPUT_CHECK{};
constexpr game_fn<0x49eb5c, 1> F_KEY_TAKE{};
constexpr game_fn<0x49364c, 0> F_INPUT_RESET{};
constexpr game_fn<0x4937e0, 0> F_VIEW_WORD{};
constexpr game_fn<0x4632b0, 0> F_NET_MULTI{};
constexpr game_fn<0x452d28, 4> F_PALETTE_MODE{};
constexpr game_fn<0x451f28, 4> F_PRINT_CENTERED{};
constexpr game_fn<0x452d48, 1> F_FONT_COLOR{};
constexpr game_fn<0x4ac4b0, 2> F_REG_SET_PATH{};
constexpr game_fn<0x4ac528, 3> F_REG_OPEN{};
constexpr game_fn<0x4ac5e4, 4> F_REG_READ_DATA{};
constexpr game_fn<0x4ac5bc, 3> F_REG_READ_INT{};
constexpr game_fn<0x4ac65c, 4> F_REG_WRITE_DATA{};
constexpr game_fn<0x4ac614, 3> F_REG_WRITE_INT{};
constexpr game_fn<0x4ac590, 1> F_REG_FLUSH{};
constexpr game_fn<0x494360, 2> F_GET_BORDER{};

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
