#include "game/round_view/hud.h"

#include "host/runtime/game_functions.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

namespace
{

// Human and computer car record fields.
constexpr uint32_t HUMAN_TYPE = 144, HUMAN_STATS = 312, AI_TYPE = 48, AI_STATS = 1260, STATS_HEALTH = 160,
                   STATS_BASE = 58, HUMAN_SLOT = 2133, HUMAN_COUNTS = 2134, HUMAN_ENERGY = 2168, HUMAN_SPECIAL = 2170;

constexpr uint32_t MODE_TEXT = 0x4e6864, MODE_DIGIT = 0x4e686b, SPEED_TEMPLATE = 0x4e69a0, FPS_TEXT = 0x4e66f4,
                   FPS_LAST = 0x4f6964, FPS_NOW = 0x4f6968, SLOT_MAP = 0x4e681c, EVENT_TYPE = 0x624ec7;
constexpr uint32_t MESSAGE_A = 0x4f5df4, MESSAGE_B = 0x4f5e00, NAME_HW_A = 0x4f63ac, NAME_HW_B = 0x4f63b8,
                   NAME_A = 0x4f60d0, NAME_B = 0x4f60dc, FPS_A = 0x4f6688, FPS_B = 0x4f6694;
constexpr int32_t RADAR_LIFT = 53, MESSAGE_TIME = 100, QUEUED_PRIORITY = 50;
constexpr uint8_t SEMI_TRANSPARENT = 2;

struct rgb {
    uint8_t r, g, b;
};
constexpr rgb WHITE{255, 255, 255};

// Guest memory and calls of one HUD draw.
struct hud {
    const hud_env* env;
    uint32_t view;
    uint32_t panel; // V

    uint8_t* at(uint32_t a, uint32_t width) const { return static_cast<uint8_t*>(env->mem(env->user, a, width)); }
    uint8_t rd8(uint32_t a) const { return *at(a, 1); }
    int16_t rd16(uint32_t a) const
    {
        int16_t v;
        memcpy(&v, at(a, 2), 2);
        return v;
    }
    int32_t rd32(uint32_t a) const
    {
        int32_t v;
        memcpy(&v, at(a, 4), 4);
        return v;
    }
    void wr8(uint32_t a, uint8_t v) const { *at(a, 1) = v; }
    void wr16(uint32_t a, int32_t v) const
    {
        const int16_t w = int16_t(v);
        memcpy(at(a, 2), &w, 2);
    }
    void wr32(uint32_t a, int32_t v) const { memcpy(at(a, 4), &v, 4); }

    template <class F, class... W> uint32_t call(F f, W... words) const
    {
        return uint32_t(bridge_run(env->call, env->user, f, {}, words...));
    }
    template <class F, class... W> uint32_t call_with(F f, bridge_buffers buffers, W... words) const
    {
        return uint32_t(bridge_run(env->call, env->user, f, buffers, words...));
    }

    int16_t x(int k) const { return rd16(HUD_ANCHORS + HUD_ANCHOR_SIZE * uint32_t(k) + 16); }
    int16_t y(int k) const { return rd16(HUD_ANCHORS + HUD_ANCHOR_SIZE * uint32_t(k) + 20); }
    uint32_t print_word() const { return uint32_t(rd32(HUD_PRINT_WORD)); }
    bool radar_on() const { return rd8(HUD_RADAR_TOGGLES + view) != 0; }

    void draw(uint32_t packet) const { call(gf::AddPrim, packet); }
    void semi(uint32_t packet) const { wr8(packet + 7, rd8(packet + 7) | SEMI_TRANSPARENT); }
    void colour(uint32_t packet, rgb c) const
    {
        wr8(packet + 4, c.r);
        wr8(packet + 5, c.g);
        wr8(packet + 6, c.b);
    }
    void place(uint32_t sprite, int32_t px, int32_t py) const
    {
        wr16(sprite + 8, px);
        wr16(sprite + 10, py);
    }
    // A flat quad's corners: top left, top right, bottom left, bottom right.
    void quad(uint32_t packet, int32_t left, int32_t top, int32_t right, int32_t bottom) const
    {
        const int32_t v[8] = {left, top, right, top, left, bottom, right, bottom};
        for (uint32_t i = 0; i < 8; i++)
            wr16(packet + 8 + 2 * i, v[i]);
    }
    void number(int32_t value, uint32_t first_sprite) const
    {
        call(gf::font_sprite_print_centered_xy, uint32_t(value), first_sprite, panel + HP_DIGIT_GLYPHS);
    }
};

// Health as a percent of its base; a base of 0 counts as no health left.
int32_t percent(int32_t health, int16_t base)
{
    if (base == 0)
        return 0;
    return int32_t(int64_t(health) * 100 / base);
}

int level_of(int32_t p) { return p > 40 ? 3 : p > 12 ? 2 : p > 0 ? 1 : 0; }

// A bar's length out of full pixels: at least one pixel.
int32_t bar_length(int32_t amount, int32_t full)
{
    const int64_t scaled = int64_t(amount) * full;
    return scaled <= 99 ? 1 : int32_t(std::min<int64_t>(scaled / 100, full));
}

void recompute_anchors(const hud& h, int32_t width, int32_t height)
{
    for (uint32_t k = 0; k < HUD_ANCHOR_COUNT; k++) {
        const uint32_t a = HUD_ANCHORS + HUD_ANCHOR_SIZE * k;
        const int32_t hw = width / 2, hh = height / 2;
        h.wr32(a + 16, hw + hw * h.rd32(a) + h.rd32(a + 8));
        h.wr32(a + 20, hh + hh * h.rd32(a + 4) + h.rd32(a + 12));
    }
}

void messages(const hud& h)
{
    const uint32_t m = HUD_MESSAGE;
    if (h.call(gf::cars_alive_count) == 0) {
        h.wr32(m + MSG_SHOWN_PRIORITY, 0);
        h.wr32(m + MSG_QUEUED, 0);
        h.wr32(m + MSG_SHOWN, 0);
        h.wr32(m + MSG_TIMER, MESSAGE_TIME);
    }
    h.wr32(m + MSG_TIMER, h.rd32(m + MSG_TIMER) - 1);
    if (h.rd32(m + MSG_TIMER) <= 0) {
        h.wr32(m + MSG_SHOWN, h.rd32(m + MSG_QUEUED));
        h.wr32(m + MSG_SHOWN_PRIORITY, h.rd32(m + MSG_QUEUED_PRIORITY));
        h.wr32(m + MSG_TIMER, MESSAGE_TIME);
        if (h.rd32(m + MSG_SHOWN) == 0) {
            h.wr32(m + MSG_SHOWN, int32_t(h.call(gf::cars_alive_count)));
            h.wr32(m + MSG_SHOWN_PRIORITY, QUEUED_PRIORITY);
        }
        h.wr32(m + MSG_QUEUED, int32_t(h.call(gf::cars_alive_count)));
        h.wr32(m + MSG_QUEUED_PRIORITY, QUEUED_PRIORITY);
    }
    h.call(gf::game_set_palette_mode, 2, 36, 150, 36);
    const uint32_t text = uint32_t(h.rd32(HUD_MESSAGE_TEXTS + 4 * uint32_t(h.rd32(m + MSG_SHOWN))));
    h.call(gf::font_sprite_print_xy, 2, uint32_t(h.x(4)), uint32_t(h.y(4)), MESSAGE_A, MESSAGE_B, text, h.print_word());
}

void target(const hud& h, bool hw)
{
    uint8_t human = 0;
    const uint32_t g = h.call_with(gf::car_nearest_to_human, {.in = &human}, h.view, 0);
    if (!g)
        return;
    const uint16_t type = uint16_t(h.rd16(g + (human ? HUMAN_TYPE : AI_TYPE)));
    const uint32_t stats = g + (human ? HUMAN_STATS : AI_STATS);
    const int32_t health = h.rd32(stats + STATS_HEALTH);
    const int32_t s = h.radar_on() ? 0 : RADAR_LIFT;
    const int32_t x2 = h.x(2), y2 = h.y(2);
    const uint32_t box = h.panel + HP_TARGET_BOX, bar = h.panel + HP_TARGET_BAR;
    h.quad(box, x2 - 1, y2 - s - 1, x2 + 91, y2 - s + 11);
    h.semi(box);

    // The bar is lifted only while it is drawn: its stored corners stay put.
    auto draw_bar = [&] {
        const int32_t p = percent(health, h.rd16(stats + STATS_BASE));
        const int32_t length = bar_length(p, 90);
        h.wr16(bar + 12, h.rd16(bar + 8) + length);
        h.wr16(bar + 20, h.rd16(bar + 16) + length);
        h.call(gf::hud_color, uint32_t(level_of(p)), bar);
        h.semi(bar);
        const int32_t top = h.rd16(bar + 10);
        auto rows_at = [&](int32_t t) {
            h.wr16(bar + 10, t);
            h.wr16(bar + 14, t);
            h.wr16(bar + 18, t + 10);
            h.wr16(bar + 22, t + 10);
        };
        rows_at(top - s);
        h.draw(bar);
        rows_at(top);
    };
    if (hw) {
        h.draw(box);
        draw_bar();
        if (health > 0)
            target_name(h.env, h.view, type, NAME_HW_A, NAME_HW_B);
    } else {
        if (health > 0)
            target_name(h.env, h.view, type, NAME_A, NAME_B);
        draw_bar();
        h.draw(box);
    }
}

void own_health(const hud& h, uint32_t car, bool hw)
{
    const int32_t x1 = h.x(1), y1 = h.y(1);
    const int32_t p = percent(h.rd32(car + HUMAN_STATS + STATS_HEALTH), h.rd16(car + HUMAN_STATS + STATS_BASE));
    const int32_t length = bar_length(p, 70);
    const uint32_t bar = h.panel + HP_HEALTH_BAR, frame = h.panel + HP_HEALTH_FRAME;
    h.quad(bar, x1, y1, x1 + length, y1 + 10);
    h.call(gf::hud_color, uint32_t(level_of(p)), bar);
    h.semi(bar);
    h.quad(frame, x1 - 1, y1 - 1, x1 + 71, y1 + 11);
    h.draw(hw ? frame : bar);
    h.draw(hw ? bar : frame);
}

void mode_digit(const hud& h)
{
    if (h.call(gf::net_is_multiplayer) != 0)
        return;
    const uint32_t type = h.call(gf::game_get_type);
    uint8_t digit = '0';
    if (type != 3 && type != 4) {
        const int32_t m = int32_t(h.call(gf::game_get_mode, h.view));
        digit = m >= 1 && m <= 5 ? uint8_t('0' + m - 1) : '2';
    }
    h.wr8(MODE_DIGIT, digit);
    h.call(gf::font_print_at, 2, uint32_t(h.x(4)), uint32_t(h.y(4) - 30), MODE_TEXT);
}

void energy(const hud& h, uint32_t car, bool hw)
{
    const int32_t e = h.rd16(car + HUMAN_ENERGY);
    const int level = e > 1230 ? 3 : e > 390 ? 2 : e >= 30 ? 1 : 0;
    const int32_t length = bar_length(e / 30, 46);
    const int32_t x9 = h.x(9), y9 = h.y(9);
    const bool flag = h.rd8(HUD_FLAGS + h.view) != 0;
    const int32_t d = flag && h.rd8(HUD_WEAPON_TOGGLES + h.view) ? 0 : flag ? 40 : 28;
    const uint32_t bar = h.panel + HP_ENERGY_BAR, frame = h.panel + HP_ENERGY_FRAME;
    h.quad(bar, x9, y9 + d, x9 + length, y9 + d + 5);
    h.quad(frame, x9 - 1, y9 + d - 1, x9 + 47, y9 + d + 6);
    h.call(gf::hud_color, uint32_t(level), bar);
    if (hw) {
        h.semi(bar);
        h.semi(frame);
        h.draw(frame);
        h.draw(bar);
    } else {
        h.draw(bar);
        h.draw(frame);
    }
}

void weapon_rows(const hud& h, uint32_t car, bool hw)
{
    const int32_t x6 = h.x(6), y6 = h.y(6), x7 = h.x(7), y7 = h.y(7), x8 = h.x(8), y8 = h.y(8);
    const uint32_t box = h.panel + HP_WEAPON_BOX, frame = h.panel + HP_WEAPON_FRAME;
    h.quad(box, x6, y6, x6 + 42, y6 + 66);
    h.quad(frame, x6 - 3, y6 - 3, x6 + 45, y6 + 69);
    if (hw) {
        h.semi(box);
        h.semi(frame);
        h.draw(frame);
        h.draw(box);
    }
    // The row count comes from the level's HUD images: no more rows than their sprites.
    const uint32_t rows = std::min<uint32_t>(uint16_t(h.rd16(h.panel + HP_ROWS)), HUD_MAX_ROWS);
    const uint8_t selected = h.rd8(car + HUMAN_SLOT);
    for (uint32_t i = 0; i < rows; i++) {
        const int32_t count = h.rd16(car + HUMAN_COUNTS + 2 * i);
        if (count <= 0)
            continue;
        const int32_t row = int32_t(8 * i);
        uint8_t mark[24] = {};
        mark[5] = 200;
        mark[6] = 100;
        mark[7] = 0x2a;
        const int16_t corners[8] = {int16_t(x6), int16_t(y7 + row),     int16_t(x6 + 42), int16_t(y7 + row),
                                    int16_t(x6), int16_t(y7 + row + 8), int16_t(x6 + 42), int16_t(y7 + row + 8)};
        memcpy(mark + 8, corners, sizeof corners);
        const bool is_selected = i == selected;
        if (hw && is_selected)
            h.call_with(gf::AddPrim, {.in = mark}, 0);
        const uint32_t icon = h.panel + HP_ROW_ICONS + 24 * i;
        h.place(icon, x7, y7 + row + 1);
        h.colour(icon, WHITE);
        h.draw(icon);
        const uint32_t first = h.panel + HP_ROW_DIGITS + 48 * i, second = first + 24;
        uint32_t start = second;
        if (count > 9) {
            h.place(first, x8 - 4, y8 + row);
            h.colour(first, WHITE);
            h.place(second, x8 + 2, y8 + row);
            start = first;
        } else {
            h.place(second, x8 + 2, y8 + row);
            h.colour(second, WHITE);
        }
        h.number(count, start);
        if (!hw && is_selected)
            h.call_with(gf::AddPrim, {.in = mark}, 0);
    }
    if (!hw) {
        h.draw(box);
        h.draw(frame);
    }
}

void selected_weapon(const hud& h, uint32_t car)
{
    const uint8_t slot = h.rd8(car + HUMAN_SLOT);
    uint32_t u = slot <= 7 ? slot : 0;
    const uint8_t event = h.rd8(EVENT_TYPE);
    if (event != 4 && event != 11)
        u = uint32_t(h.rd32(SLOT_MAP + 4 * u));
    // A slot map entry beyond the HUD's sprites shows nothing.
    if (u >= HUD_MAX_ROWS)
        return;
    const int32_t count = h.rd16(car + HUMAN_COUNTS + 2 * u);
    if (count <= 0)
        return;
    const int32_t x7 = h.x(7), y7 = h.y(7), x8 = h.x(8), y8 = h.y(8);
    const uint32_t icon = h.panel + HP_LARGE_ICONS + 24 * u;
    h.place(icon, x7 - 9, y7 + 38);
    h.colour(icon, WHITE);
    h.draw(icon);
    const uint32_t first = h.panel + HP_ROW_DIGITS + 48 * u, second = first + 24;
    for (uint32_t d : {first, second}) {
        h.colour(d, {0, 140, 10});
        h.wr16(d + 10, y8 + 42);
    }
    uint32_t start = second;
    if (count > 9) {
        h.wr16(first + 8, x8 - 9);
        start = first;
    }
    h.wr16(second + 8, x8 - 4);
    h.number(count, start);
}

void special(const hud& h, uint32_t car)
{
    const int32_t x10 = h.x(10), y10 = h.y(10);
    const uint32_t icon = h.panel + HP_SPECIAL_ICON, first = h.panel + HP_SPECIAL_DIGITS, second = first + 24;
    h.place(icon, x10, y10);
    h.colour(icon, WHITE);
    h.draw(icon);
    const int32_t k = h.rd16(car + HUMAN_SPECIAL);
    uint32_t start = second;
    if (k > 99) {
        h.place(first, x10 + 21, y10 - 2);
        h.colour(first, WHITE);
        start = first;
    }
    h.place(second, x10 + 27, y10 - 2);
    h.colour(second, WHITE);
    h.number(k / 10, start);
}

void speed(const hud& h)
{
    int32_t v = int32_t(h.call(gf::carsys_display_speed, h.view));
    v = v < 0 ? int32_t(0u - uint32_t(v)) : v;
    char text[4];
    memcpy(text, h.at(SPEED_TEMPLATE, 4), 4);
    const uint32_t u = uint32_t(v);
    text[2] = char('0' + u % 10);
    if (v >= 10)
        text[1] = char('0' + u / 10 % 10);
    if (v >= 100)
        text[0] = char('0' + u / 100 % 10);
    h.call(gf::game_set_palette_mode, 4, 36, 150, 36);
    h.call_with(gf::font_sprite_print_xy, {.in = text}, 4, uint32_t(h.x(11)), uint32_t(h.y(11)), h.panel + HP_SPEED_A,
                h.panel + HP_SPEED_B, 0, h.print_word());
    h.call(gf::font_color_byte_set, 4);
}

void score(const hud& h)
{
    if (h.call(gf::net_is_multiplayer) != 0 && h.rd8(HUD_SCORE_LATCH) == 0) {
        h.wr8(HUD_SCORE_MODE, 1);
        h.wr8(HUD_SCORE_LATCH, 1);
    }
    if (h.rd8(HUD_SCORE_MODE))
        h.call(gf::score_overlay_draw);
}

void frame_rate(const hud& h)
{
    if (!h.call(gf::pickup_counter_take, 21))
        return;
    const uint32_t now = h.call(gf::WINMM_dll_timeGetTime);
    h.wr32(FPS_NOW, int32_t(now));
    const uint32_t last = uint32_t(h.rd32(FPS_LAST));
    if (now < last || now - last > 999) {
        h.wr32(FPS_LAST, int32_t(now));
        const int32_t r = int32_t(h.call(gf::frame_get_fps));
        h.wr8(FPS_TEXT, uint8_t('0' + r / 10));
        h.wr8(FPS_TEXT + 1, uint8_t('0' + r % 10));
    }
    const int32_t width = int32_t(h.call(gf::screen_get_width));
    const int32_t height = int32_t(h.call(gf::screen_get_height));
    h.call(gf::font_sprite_print_xy, 2, uint32_t(width - 100), uint32_t(height - 40), FPS_A, FPS_B, FPS_TEXT,
           h.print_word());
}

} // namespace

void target_name(const hud_env* env, uint32_t view, uint16_t car_type, uint32_t text_a, uint32_t text_b)
{
    const hud h{env, view, HUD_PANELS + HUD_PANEL_SIZE * view};
    h.call(gf::game_set_palette_mode, 2, 36, 150, 36);
    const uint32_t index = h.call(gf::car_type_index, car_type);
    const uint32_t name = uint32_t(h.rd32(HUD_CAR_NAMES + 4 * index));
    const int32_t lift = h.radar_on() ? 0 : RADAR_LIFT;
    h.call(gf::font_sprite_print_xy, 2, uint32_t(h.x(3)), uint32_t(h.y(3) - lift), text_a, text_b, name,
           h.print_word());
    h.call(gf::game_set_palette_mode, 2);
}

void hud_draw(const hud_env* env, uint32_t view)
{
    // Two views have panel blocks and flags.
    if (view > 1)
        return;
    const hud h{env, view, HUD_PANELS + HUD_PANEL_SIZE * view};
    if (uint8_t(h.call(gf::is_singleplayer)) != 0 || h.call(gf::pause_open) != 0)
        return;
    const bool hw = h.call(gf::hw3d_flag) != 0;
    int32_t width = 0, height = 0;
    h.call_with(gf::view_get_screen_size, {.in = &width, .out = &height}, 0, 0);
    if (width != h.rd32(HUD_SCREEN_W) || height != h.rd32(HUD_SCREEN_H))
        recompute_anchors(h, width, height);
    const uint32_t car = h.call(gf::carsys_human_get, view);
    if (h.rd8(HUD_FLAGS + view)) {
        if (h.radar_on())
            h.call(gf::radar_draw, h.print_word(), view);
        messages(h);
        target(h, hw);
    }
    own_health(h, car, hw);
    mode_digit(h);
    energy(h, car, hw);
    if (h.rd8(HUD_WEAPON_TOGGLES + view))
        weapon_rows(h, car, hw);
    else
        selected_weapon(h, car);
    special(h, car);
    speed(h);
    score(h);
    frame_rate(h);
}
