/*
 * Runs the in-game pause menu with its view, display mode and detail settings, the blinking
 * banner, and the loading and saving of those settings. mt_pause_keys samples the keys and
 * mt_pause_menu then works from the samples, so they run in that order. mt_pause_draw sets the
 * first and last line of the page it draws, and the next mt_pause_menu wraps the cursor between
 * them. A picked line goes to select, which changes the page or applies a setting through the
 * helpers that the shortcut keys use too.
 */
#include "game/match/pause_menu.h"

#include "game/engine/calls.h"
#include "game/platform/d3d_device.h"
#include "game/platform/display.h"
#include "game/shell/game_setup.h"

#include <cstring>

using namespace mtp;

namespace {

// In the order of mtp::keys: open, up, two for down, pick. mt_pause_menu reads the samples by
// these positions.
constexpr uint32_t ACTIONS[5] = {20, 0, 1, 4, 18};
constexpr int32_t PAGE_LAST[5] = {3, 4, 4, 3, 1};
constexpr uint32_t KEY_OBJECT = 0, SIZE_WORD = 16, INDEX_WORD = 20; // in the adapter's frame

struct detail_level {
    uint32_t depth_scale, flag;
    float far_value;
};
constexpr detail_level DETAILS[3] = {{300, 1, 5000.0f}, {500, 1, 7500.0f}, {0x10000, 0, 10000.0f}};

void set_line(int32_t page, int32_t line)
{
    mtp::page = page;
    mtp::line = line;
}

// n must be 0 to 2, as it indexes DETAILS; callers that take the level from the settings check it
// first.
void apply_level(const rt_callbacks* cb, uint32_t n)
{
    settings.detail() = n;
    uint32_t step;
    if (en_call(cb, gf::hw3d_flag) == 1 && d3d_gouraud_alpha != 0)
        step = 2;
    else if (n == 0)
        step = 0;
    else
        step = the_game_setup.level() == 11 ? 2 : 1;
    const detail_level& d = DETAILS[n];
    uint32_t far_bits;
    // Game calls take 32-bit words, so the float goes over as its bits: 5000.0f as 0x459c4000, not
    // as the integer 5000.
    memcpy(&far_bits, &d.far_value, 4);
    en_call(cb, gf::obj_registry_set_step, 12, 0, step);
    en_call(cb, gf::render_set_depth_scale, d.depth_scale);
    en_call(cb, gf::render_flag_a, d.flag);
    en_call(cb, gf::subsys_render_flag_b, d.flag);
    en_call(cb, gf::subsys_render_flag_c, far_bits);
}

void set_mode(const rt_callbacks* cb, int32_t n) { en_call(cb, gf::display_set_mode_index, DISPLAY, uint32_t(n)); }

int32_t display_modes(const rt_callbacks* cb) { return int32_t(en_call(cb, gf::display_mode_count, DISPLAY)); }

int32_t current_mode(const rt_callbacks* cb) { return int32_t(en_call(cb, gf::display_mode_current, DISPLAY)); }

void step_mode(const rt_callbacks* cb, int32_t by)
{
    const int32_t count = display_modes(cb);
    const int32_t next = current_mode(cb) + by;
    // There is no wrap at the ends: with 4 modes and mode 3 current, a step up is ignored.
    if (next >= 0 && next < count)
        set_mode(cb, next);
}

void back_to_main() { set_line(0, 0); }

void schedule_leave(const rt_callbacks* cb) { en_call(cb, gf::rt_schedule_event, 2, 0); }

void select(const rt_callbacks* cb)
{
    const int32_t line = mtp::line;
    switch (mtp::page.get()) {
    case 0:
        if (line >= 0 && line <= 3)
            set_line(line + 1, line == 2 ? 3 : 0);
        break;
    case 1:
        if (line == 0 || line == 1) {
            en_call(cb, gf::view_border_call, 0, line == 0 ? 8u : uint32_t(-8));
        } else if (line == 2) {
            const int32_t width = int32_t(en_call(cb, gf::screen_get_width));
            // A quarter of the width, rounded down to a multiple of 8 and negated: 640 gives -160
            // and 1000 gives -248.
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
            if (display_modes(cb) > 0)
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
            // The cursor moves to the way back, so a second pick leaves the page.
            mtp::line = 3;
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
        // The line after the last mode is the way back, to page 2.
        const int32_t count = mtp::mode_count;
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
    int32_t n = display_modes(cb);
    // The labels have room for ten modes; the display's table holds more.
    if (n > int32_t(LABEL_ROOM))
        n = int32_t(LABEL_ROOM);
    mtp::mode_count = n;
    for (int32_t i = 0; i < n; i++) {
        const listed_mode mode = THE_DISPLAY.modes().mode(uint32_t(i));
        en_call(cb, gf::USER32_dll_wsprintfA, label_of(i).address(), MODE_FORMAT, mode.width(), mode.height());
    }
    const int32_t height = int32_t(en_call(cb, gf::text_height, TEXT, LABELS));
    mtp::line_height = height;
    // One and a half lines below the 15 where titles are drawn, with the fraction dropped: a
    // height of 13 gives 19.5 + 15, stored as 34.
    mtp::first_y = int32_t(double(height) * 1.5 + 15);
    mtp::last = 3;
    mtp::x = 20;
    mtp::held = 0;
    mtp::page = 0;
    mtp::line = 0;
    mtp::first = 0;
    mtp::open = 0;
    mtp::released = 0;
    mtp::may_close = 1;
    return 0;
}

uint32_t mt_pause_draw_items(const rt_callbacks* cb, uint32_t table, uint32_t y0)
{
    const int32_t last = mtp::last;
    if (last < 0)
        return 0;
    const int32_t width = int32_t(en_call(cb, gf::screen_get_width)), height = mtp::line_height;
    int32_t y = int32_t(y0) + mtp::first_y;
    for (int32_t i = 0; i <= last && i <= 4; i++, y += height) {
        const menu_item item = guest::element<menu_item>(table, i);
        text_color(cb, i == mtp::line);
        draw_text(cb, item.label(), 20, y);
        // A value is set against the right edge: one 100 wide on a 640 screen starts at 520.
        const uint32_t value = item.value();
        if (value)
            draw_text(cb, value, width - int32_t(en_call(cb, gf::text_width, TEXT, value)) - 20, y);
    }
    return 0;
}

uint32_t mt_pause_draw_modes(const rt_callbacks* cb)
{
    const int32_t count = mtp::mode_count, height = mtp::line_height;
    int32_t y = mtp::first_y;
    for (int32_t i = 0; i < count && i < int32_t(LABEL_ROOM); i++, y += height) {
        text_color(cb, i == mtp::line);
        draw_text(cb, label_of(i).address(), 20, y);
    }
    // y has moved on past the modes, so the way back follows the last one; its line number equals
    // the count, as select expects.
    text_color(cb, mtp::line == count);
    draw_text(cb, mtp::back_label, 20, y);
    return 0;
}

uint32_t mt_pause_menu(const rt_callbacks* cb)
{
    if (en_call(cb, gf::is_singleplayer) != 0) {
        mtp::open = 0;
        return 0;
    }
    // The open key works once per press: released is set while the key is up and cleared by the
    // press, even by one that may_close keeps from closing the menu.
    const bool open_key = mtp::keys[0] != 0;
    if (!open_key) {
        mtp::released = 1;
    } else if (mtp::released) {
        if (mtp::open) {
            if (mtp::may_close == 1)
                mtp::open = 0;
        } else {
            mtp::may_close = 1;
            set_line(0, 0);
            mtp::open = 1;
        }
        mtp::released = 0;
    }
    if (!mtp::open)
        return 0;
    const bool up = mtp::keys[1], down = mtp::keys[2], down2 = mtp::keys[3], pick = mtp::keys[4];
    // After a press is acted on, nothing more is taken until all four keys are up in the same
    // sample.
    if (mtp::held) {
        if (!up && !down && !down2 && !pick)
            mtp::held = 0;
        return 0;
    }
    if (up) {
        mtp::held = 1;
        const int32_t line = mtp::line - 1;
        mtp::line = line < mtp::first ? mtp::last.get() : line;
    }
    // The two down keys count separately, so both in one sample move two lines.
    for (bool d : {down, down2})
        if (d) {
            mtp::held = 1;
            const int32_t line = mtp::line + 1;
            mtp::line = line > mtp::last ? mtp::first.get() : line;
        }
    if (pick) {
        mtp::held = 1;
        select(cb);
    }
    return 0;
}

uint32_t mt_pause_draw(const rt_callbacks* cb)
{
    if (!mtp::open)
        return 0;
    en_call(cb, gf::text_set_shadow, TEXT, 1, 1);
    en_call(cb, gf::text_set_color, TEXT, 255, 64, 64);
    const int32_t page = mtp::page;
    if (page >= 0 && page <= 4) {
        mtp::first = 0;
        mtp::last = PAGE_LAST[page];
        draw_text(cb, TITLES[page], 20, 15);
        mt_pause_draw_items(cb, ITEMS[page], 0);
    } else if (page == 5) {
        mtp::last = mtp::mode_count;
        mtp::first = 0;
        draw_text(cb, TITLES[5], 20, 15);
        mt_pause_draw_modes(cb);
    } else if (page == 6) {
        mtp::first = 0;
        mtp::last = 0;
        draw_text(cb, TITLES[6], 20, 15);
        draw_text(cb, TITLE6_SECOND, 20, mtp::line_height + 15);
        // Page 6 has two title lines, so its items start one line lower.
        mt_pause_draw_items(cb, ITEMS6, uint32_t(mtp::line_height.get()));
    }
    return 0;
}

uint32_t mt_pause_keys(const rt_callbacks* cb)
{
    for (uint32_t i = 0; i < 5; i++)
        mtp::keys[i] = uint8_t(en_call(cb, gf::input_check, ACTIONS[i], 0));
    // The shortcuts below work with the menu closed too.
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
    // Codes 2, 3 and 4 choose detail levels 0, 1 and 2.
    for (uint32_t level = 0; level < 3; level++)
        if (take(2 + level))
            apply_level(cb, level);
    // The reset has to follow the sampling above: mt_pause_menu still finds the keys in mtp::keys
    // after the game's own input state is cleared.
    if (mtp::open)
        en_call(cb, gf::input_reset_all);
    return 0;
}

uint32_t mt_detail_apply(const rt_callbacks* cb)
{
    // The level may have been read from the registry and lie beyond DETAILS; such a level is
    // passed over.
    const uint32_t level = settings.detail();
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
    const guest::ref<uint32_t> size{cb->frame + SIZE_WORD};
    size = 8;
    if (en_call(cb, gf::reg_read_data, key, VALUE_SETTINGS, settings.address(), size.address()) != 0) {
        settings.border() = 0;
        settings.detail() = 2;
    }
    const int32_t count = display_modes(cb);
    // The last mode is the fallback, both when no index can be read and when the stored one is
    // past the end: with 6 modes, 9 becomes 5.
    int32_t index = count - 1;
    if (en_call(cb, gf::reg_read_int, key, VALUE_MODE_READ, cb->frame + INDEX_WORD) == 0)
        index = guest::ref<int32_t>(cb->frame + INDEX_WORD);
    en_call(cb, gf::reg_flush, key);
    if (index >= count)
        index = count - 1;
    set_mode(cb, index);
    en_call(cb, gf::view_set_border, 0, uint32_t(settings.border()));
    const uint32_t level = settings.detail();
    if (level < 3)
        apply_level(cb, level);
    return 0;
}

uint32_t mt_settings_save(const rt_callbacks* cb)
{
    const uint32_t key = cb->frame + KEY_OBJECT;
    en_call(cb, gf::reg_set_path, key, 0);
    const uint32_t index = uint32_t(current_mode(cb));
    // The current border is fetched into the settings block here, and apply_level has kept the
    // detail level there, so the block is up to date before it is written.
    en_call(cb, gf::view_get_border, 0, settings.address());
    if (en_call(cb, gf::reg_open, key, 0x80000002, 0) != 0)
        return 1;
    en_call(cb, gf::reg_write_data, key, VALUE_SETTINGS, settings.address(), settings_block::size);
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
        if (!mtp::open || uint8_t(en_call(cb, gf::net_is_multiplayer)) != 0)
            return 0;
        text = BANNER_PAUSED;
        y = height - 30;
    }
    // Advances once per call that gets this far. While visible, counts 1 to 20 draw the banner,
    // and 21 hides it and starts again from 0; while hidden, 20 brings it back without drawing
    // yet. That gives 20 calls with the banner and 21 without.
    const uint16_t count = uint16_t(mtp::banner_count + 1);
    mtp::banner_count = count;
    if (mtp::banner_visible) {
        if (count > 20) {
            mtp::banner_count = 0;
            mtp::banner_visible = 0;
        } else {
            const int32_t width = int32_t(en_call(cb, gf::screen_get_width));
            en_call(cb, gf::game_set_palette_mode, 6, 36, 150, 36);
            en_call(cb, gf::font_print_centered_xy, 6, uint32_t(width / 2 + 7), uint32_t(y), text);
            en_call(cb, gf::font_color_byte_set, 6);
        }
    } else if (count > 19) {
        mtp::banner_count = 0;
        mtp::banner_visible = 1;
    }
    return 0;
}
