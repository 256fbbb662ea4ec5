// The in-round pause menu, its direct keys and banner, the detail levels and
// the settings the menu changes, kept in the game's registry key.
#pragma once
#include "host/runtime/bind.h"
#include "host/runtime/game_functions.h"
#include "host/runtime/guest_record.h"

#include <cstdint>

namespace mtp {

constexpr uint32_t KEYS = 0x510a78, BLOCK = 0x510a80, DETAIL = 0x510a84, LABELS = 0x510a88, MODE_COUNT = 0x510da8;
constexpr uint32_t PAGE = 0x510dac, LINE = 0x510db0, FIRST = 0x510db4, LAST = 0x510db8, X = 0x510dbc;
constexpr uint32_t FIRST_Y = 0x510dc0, OPEN = 0x510dc4, RELEASED = 0x510dc8, MAY_CLOSE = 0x510dcc, HELD = 0x510dd0;
constexpr uint32_t TEXT = 0x510dd4, LINE_HEIGHT = 0x510e68, BANNER_COUNT = 0x510e6c, BANNER_VISIBLE = 0x4e7c64;
constexpr uint32_t LABEL_SIZE = 80, LABEL_ROOM = 10;
constexpr uint32_t DISPLAY = 0xc84840, MODE_TABLE = 0xc848e4, HW3D_WORD = 0xc84f70, EVENT_TYPE = 0x624ec7;

// Texts and item tables of the game, used in place.
constexpr uint32_t TITLES[7] = {0x4e1b04, 0x4e1b15, 0x4e1b26, 0x4e1b39, 0x4e1b48, 0x4e1b57, 0x4e1b6e};
constexpr uint32_t TITLE6_SECOND = 0x4e1b86;
constexpr uint32_t ITEMS[5] = {0x4e7bbc, 0x4e7bdc, 0x4e7c04, 0x4e7c2c, 0x4e7c4c};
constexpr uint32_t ITEMS6 = 0x4e7c5c, BACK_LABEL = 0x4e7c24, MODE_FORMAT = 0x4e1adc;
constexpr uint32_t BANNER_SINGLE = 0x4e1cb8, BANNER_PAUSED = 0x4e1cbd;
constexpr uint32_t VALUE_SETTINGS = 0x4e7bac, VALUE_MODE_READ = 0x4e1b9a, VALUE_MODE_WRITE = 0x4e1bab;

// The settings block, stored whole as one registry value: view 0's border
// and the detail level 0..2.
struct settings_block : guest::record<settings_block, 8> {
    using record::record;
    auto border() const { return field<uint32_t, 0>(); }
    auto detail() const { return field<uint32_t, 4>(); }
};
constexpr settings_block settings{BLOCK};

// A display mode's label, formatted from its width and height.
struct mode_label : guest::record<mode_label, LABEL_SIZE> {
    using record::record;
    auto text() const { return fields<char, 0, LABEL_SIZE>(); }
};
inline mode_label label_of(int32_t i) { return guest::element<mode_label>(LABELS, i); }

// An entry of a page's item table: its label and its value text (0: none).
struct menu_item : guest::record<menu_item, 8> {
    using record::record;
    auto label() const { return field<uint32_t, 0>(); }
    auto value() const { return field<uint32_t, 4>(); }
};

// The states of control actions 20, 0, 1, 4 and 18, as the keys step saw them.
constexpr guest::array<uint8_t, 5> keys{KEYS};
constexpr guest::ref<int32_t> mode_count{MODE_COUNT}, page{PAGE}, line{LINE}, first{FIRST}, last{LAST}, x{X},
    first_y{FIRST_Y}, line_height{LINE_HEIGHT};
// Open, the open key's released latch, may-close and the navigation key's held latch.
constexpr guest::ref<int32_t> open{OPEN}, released{RELEASED}, may_close{MAY_CLOSE}, held{HELD};
constexpr guest::ref<uint16_t> banner_count{BANNER_COUNT}, banner_visible{BANNER_VISIBLE};
// The label word of page 5's back line.
constexpr guest::ref<uint32_t> back_label{BACK_LABEL};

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
