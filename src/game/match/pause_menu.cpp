#include "game/match/pause_menu.h"

#include "game/engine/calls.h"

#include <cstring>

using namespace mtp;

namespace {

constexpr uint32_t ACTIONS[5] = {20, 0, 1, 4, 18};
constexpr int32_t PAGE_LAST[5] = {3, 4, 4, 3, 1};
constexpr uint32_t KEY_OBJECT = 0, SIZE_WORD = 16, INDEX_WORD = 20; // in the adapter's frame

struct detail_level {
    uint32_t depth_scale, flag;
    float far_value;
};
constexpr detail_level DETAILS[3] = {{300, 1, 5000.0f}, {500, 1, 7500.0f}, {0x10000, 0, 10000.0f}};

int32_t s32(uint32_t a) { return int32_t(g_rd32(a)); }

void set_line(int32_t page, int32_t line)
{
    g_wr32(PAGE, uint32_t(page));
    g_wr32(LINE, uint32_t(line));
}

void apply_level(const rt_callbacks* cb, uint32_t n)
{
    g_wr32(DETAIL, n);
    uint32_t step;
    if (en_call(cb, gf::hw3d_flag) == 1 && g_rd32(HW3D_WORD) != 0)
        step = 2;
    else if (n == 0)
        step = 0;
    else
        step = g_rd8(EVENT_TYPE) == 11 ? 2 : 1;
    const detail_level& d = DETAILS[n];
    uint32_t far_bits;
    memcpy(&far_bits, &d.far_value, 4);
    en_call(cb, gf::obj_registry_set_step, 12, 0, step);
    en_call(cb, gf::render_set_depth_scale, d.depth_scale);
    en_call(cb, gf::render_flag_a, d.flag);
    en_call(cb, gf::subsys_render_flag_b, d.flag);
    en_call(cb, gf::subsys_render_flag_c, far_bits);
}

void set_mode(const rt_callbacks* cb, int32_t n) { en_call(cb, gf::display_set_mode_index, DISPLAY, uint32_t(n)); }

int32_t mode_count(const rt_callbacks* cb) { return int32_t(en_call(cb, gf::display_mode_count, DISPLAY)); }

int32_t current_mode(const rt_callbacks* cb) { return int32_t(en_call(cb, gf::display_mode_current, DISPLAY)); }

void step_mode(const rt_callbacks* cb, int32_t by)
{
    const int32_t count = mode_count(cb);
    const int32_t next = current_mode(cb) + by;
    if (next >= 0 && next < count)
        set_mode(cb, next);
}

void back_to_main() { set_line(0, 0); }

void schedule_leave(const rt_callbacks* cb) { en_call(cb, gf::rt_schedule_event, 2, 0); }

void select(const rt_callbacks* cb)
{
    const int32_t line = s32(LINE);
    switch (s32(PAGE)) {
    case 0:
        if (line >= 0 && line <= 3)
            set_line(line + 1, line == 2 ? 3 : 0);
        break;
    case 1:
        if (line == 0 || line == 1) {
            en_call(cb, gf::view_border_call, 0, line == 0 ? 8u : uint32_t(-8));
        } else if (line == 2) {
            const int32_t width = int32_t(en_call(cb, gf::screen_get_width));
            en_call(cb, gf::view_set_border, 0, uint32_t(-(width / 32) * 8));
        } else if (line == 3) {
            en_call(cb, gf::view_set_border, 0, 0);
        } else if (line == 4) {
            back_to_main();
        }
        break;
    case 2:
        if (line == 0 || line == 1) {
            step_mode(cb, line == 0 ? 1 : -1);
        } else if (line == 2) {
            if (mode_count(cb) > 0)
                set_mode(cb, 0);
        } else if (line == 3) {
            set_line(5, current_mode(cb));
        } else if (line == 4) {
            back_to_main();
        }
        break;
    case 3:
        if (line >= 0 && line <= 2) {
            apply_level(cb, uint32_t(line));
            g_wr32(LINE, 3);
        } else if (line == 3) {
            back_to_main();
        }
        break;
    case 4:
        if (line == 0)
            back_to_main();
        else if (line == 1)
            schedule_leave(cb);
        break;
    case 5: {
        const int32_t count = s32(MODE_COUNT);
        if (line >= 0 && line < count)
            set_mode(cb, line);
        else if (line == count)
            set_line(2, 0);
        break;
    }
    case 6:
        if (line == 0)
            schedule_leave(cb);
        break;
    default:
        break;
    }
}

void text_color(const rt_callbacks* cb, bool selected)
{
    en_call(cb, gf::text_set_color, TEXT, 255, 255, selected ? 0u : 255u);
}

void draw_text(const rt_callbacks* cb, uint32_t text, int32_t x, int32_t y)
{
    en_call(cb, gf::text_draw, TEXT, text, uint32_t(x), uint32_t(y));
}

} // namespace

uint32_t mt_pause_init(const rt_callbacks* cb)
{
    int32_t n = mode_count(cb);
    // The labels have room for ten modes; the display's table holds more.
    if (n > int32_t(LABEL_ROOM))
        n = int32_t(LABEL_ROOM);
    g_wr32(MODE_COUNT, uint32_t(n));
    for (int32_t i = 0; i < n; i++) {
        const uint32_t mode = MODE_TABLE + 16 * uint32_t(i);
        en_call(cb, gf::USER32_dll_wsprintfA, LABELS + LABEL_SIZE * uint32_t(i), MODE_FORMAT, g_rd32(mode),
                g_rd32(mode + 4));
    }
    const int32_t height = int32_t(en_call(cb, gf::text_height, TEXT, LABELS));
    g_wr32(LINE_HEIGHT, uint32_t(height));
    g_wr32(FIRST_Y, uint32_t(int32_t(double(height) * 1.5 + 15)));
    g_wr32(LAST, 3);
    g_wr32(X, 20);
    for (uint32_t a : {HELD, PAGE, LINE, FIRST, OPEN, RELEASED})
        g_wr32(a, 0);
    g_wr32(MAY_CLOSE, 1);
    return 0;
}

uint32_t mt_pause_draw_items(const rt_callbacks* cb, uint32_t table, uint32_t y0)
{
    const int32_t last = s32(LAST);
    if (last < 0)
        return 0;
    const int32_t width = int32_t(en_call(cb, gf::screen_get_width)), height = s32(LINE_HEIGHT);
    int32_t y = int32_t(y0) + s32(FIRST_Y);
    for (int32_t i = 0; i <= last && i <= 4; i++, y += height) {
        const uint32_t pair = table + 8 * uint32_t(i);
        text_color(cb, i == s32(LINE));
        draw_text(cb, g_rd32(pair), 20, y);
        const uint32_t value = g_rd32(pair + 4);
        if (value)
            draw_text(cb, value, width - int32_t(en_call(cb, gf::text_width, TEXT, value)) - 20, y);
    }
    return 0;
}

uint32_t mt_pause_draw_modes(const rt_callbacks* cb)
{
    const int32_t count = s32(MODE_COUNT), height = s32(LINE_HEIGHT);
    int32_t y = s32(FIRST_Y);
    for (int32_t i = 0; i < count && i < int32_t(LABEL_ROOM); i++, y += height) {
        text_color(cb, i == s32(LINE));
        draw_text(cb, LABELS + LABEL_SIZE * uint32_t(i), 20, y);
    }
    text_color(cb, s32(LINE) == count);
    draw_text(cb, g_rd32(BACK_LABEL), 20, y);
    return 0;
}

uint32_t mt_pause_menu(const rt_callbacks* cb)
{
    if (en_call(cb, gf::is_singleplayer) != 0) {
        g_wr32(OPEN, 0);
        return 0;
    }
    const bool open_key = g_rd8(KEYS) != 0;
    if (!open_key) {
        g_wr32(RELEASED, 1);
    } else if (g_rd32(RELEASED)) {
        if (g_rd32(OPEN)) {
            if (g_rd32(MAY_CLOSE) == 1)
                g_wr32(OPEN, 0);
        } else {
            g_wr32(MAY_CLOSE, 1);
            set_line(0, 0);
            g_wr32(OPEN, 1);
        }
        g_wr32(RELEASED, 0);
    }
    if (!g_rd32(OPEN))
        return 0;
    const bool up = g_rd8(KEYS + 1), down = g_rd8(KEYS + 2), down2 = g_rd8(KEYS + 3), pick = g_rd8(KEYS + 4);
    if (g_rd32(HELD)) {
        if (!up && !down && !down2 && !pick)
            g_wr32(HELD, 0);
        return 0;
    }
    if (up) {
        g_wr32(HELD, 1);
        const int32_t line = s32(LINE) - 1;
        g_wr32(LINE, uint32_t(line < s32(FIRST) ? s32(LAST) : line));
    }
    for (bool d : {down, down2})
        if (d) {
            g_wr32(HELD, 1);
            const int32_t line = s32(LINE) + 1;
            g_wr32(LINE, uint32_t(line > s32(LAST) ? s32(FIRST) : line));
        }
    if (pick) {
        g_wr32(HELD, 1);
        select(cb);
    }
    return 0;
}

uint32_t mt_pause_draw(const rt_callbacks* cb)
{
    if (!g_rd32(OPEN))
        return 0;
    en_call(cb, gf::text_set_shadow, TEXT, 1, 1);
    en_call(cb, gf::text_set_color, TEXT, 255, 64, 64);
    const int32_t page = s32(PAGE);
    if (page >= 0 && page <= 4) {
        g_wr32(FIRST, 0);
        g_wr32(LAST, uint32_t(PAGE_LAST[page]));
        draw_text(cb, TITLES[page], 20, 15);
        mt_pause_draw_items(cb, ITEMS[page], 0);
    } else if (page == 5) {
        g_wr32(LAST, g_rd32(MODE_COUNT));
        g_wr32(FIRST, 0);
        draw_text(cb, TITLES[5], 20, 15);
        mt_pause_draw_modes(cb);
    } else if (page == 6) {
        g_wr32(FIRST, 0);
        g_wr32(LAST, 0);
        draw_text(cb, TITLES[6], 20, 15);
        draw_text(cb, TITLE6_SECOND, 20, s32(LINE_HEIGHT) + 15);
        mt_pause_draw_items(cb, ITEMS6, g_rd32(LINE_HEIGHT));
    }
    return 0;
}

uint32_t mt_pause_keys(const rt_callbacks* cb)
{
    for (uint32_t i = 0; i < 5; i++)
        g_wr8(KEYS + i, uint8_t(en_call(cb, gf::input_check, ACTIONS[i], 0)));
    auto take = [cb](uint32_t code) { return en_call(cb, gf::key_take, code) != 0; };
    for (uint32_t code : {78u, 13u})
        if (take(code))
            en_call(cb, gf::view_border_call, 0, 8);
    for (uint32_t code : {74u, 12u})
        if (take(code))
            en_call(cb, gf::view_border_call, 0, uint32_t(-8));
    if (take(201))
        step_mode(cb, 1);
    if (take(209))
        step_mode(cb, -1);
    for (uint32_t level = 0; level < 3; level++)
        if (take(2 + level))
            apply_level(cb, level);
    if (g_rd32(OPEN))
        en_call(cb, gf::input_reset_all);
    return 0;
}

uint32_t mt_detail_apply(const rt_callbacks* cb)
{
    const uint32_t level = g_rd32(DETAIL);
    if (level < 3)
        apply_level(cb, level);
    return 0;
}

uint32_t mt_pause_detail_high(const rt_callbacks* cb)
{
    apply_level(cb, 2);
    return 0;
}

uint32_t mt_settings_load(const rt_callbacks* cb)
{
    const uint32_t key = cb->frame + KEY_OBJECT;
    en_call(cb, gf::reg_set_path, key, 0);
    if (en_call(cb, gf::reg_open, key, 0x80000002, 0) != 0)
        return 1;
    g_wr32(cb->frame + SIZE_WORD, 8);
    if (en_call(cb, gf::reg_read_data, key, VALUE_SETTINGS, BLOCK, cb->frame + SIZE_WORD) != 0) {
        g_wr32(BLOCK, 0);
        g_wr32(BLOCK + 4, 2);
    }
    const int32_t count = mode_count(cb);
    int32_t index = count - 1;
    if (en_call(cb, gf::reg_read_int, key, VALUE_MODE_READ, cb->frame + INDEX_WORD) == 0)
        index = s32(cb->frame + INDEX_WORD);
    en_call(cb, gf::reg_flush, key);
    if (index >= count)
        index = count - 1;
    set_mode(cb, index);
    en_call(cb, gf::view_set_border, 0, g_rd32(BLOCK));
    const uint32_t level = g_rd32(BLOCK + 4);
    if (level < 3)
        apply_level(cb, level);
    return 0;
}

uint32_t mt_settings_save(const rt_callbacks* cb)
{
    const uint32_t key = cb->frame + KEY_OBJECT;
    en_call(cb, gf::reg_set_path, key, 0);
    const uint32_t index = uint32_t(current_mode(cb));
    en_call(cb, gf::view_get_border, 0, BLOCK);
    if (en_call(cb, gf::reg_open, key, 0x80000002, 0) != 0)
        return 1;
    en_call(cb, gf::reg_write_data, key, VALUE_SETTINGS, BLOCK, 8);
    en_call(cb, gf::reg_write_int, key, VALUE_MODE_WRITE, index);
    en_call(cb, gf::reg_flush, key);
    return 0;
}

uint32_t mt_pause_banner(const rt_callbacks* cb)
{
    uint32_t text;
    int32_t y;
    const int32_t height = int32_t(en_call(cb, gf::screen_get_height));
    if (en_call(cb, gf::is_singleplayer) != 0) {
        text = BANNER_SINGLE;
        y = (height >> 1) - (int32_t(en_call(cb, gf::input_view_word)) >> 1) + 15;
    } else {
        if (!g_rd32(OPEN) || uint8_t(en_call(cb, gf::net_is_multiplayer)) != 0)
            return 0;
        text = BANNER_PAUSED;
        y = height - 30;
    }
    const uint16_t count = uint16_t(g_rd16(BANNER_COUNT) + 1);
    g_wr16(BANNER_COUNT, count);
    if (g_rd16(BANNER_VISIBLE)) {
        if (count > 20) {
            g_wr16(BANNER_COUNT, 0);
            g_wr16(BANNER_VISIBLE, 0);
        } else {
            const int32_t width = int32_t(en_call(cb, gf::screen_get_width));
            en_call(cb, gf::game_set_palette_mode, 6, 36, 150, 36);
            en_call(cb, gf::font_print_centered_xy, 6, uint32_t(width / 2 + 7), uint32_t(y), text);
            en_call(cb, gf::font_color_byte_set, 6);
        }
    } else if (count > 19) {
        g_wr16(BANNER_COUNT, 0);
        g_wr16(BANNER_VISIBLE, 1);
    }
    return 0;
}
