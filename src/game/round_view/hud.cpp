/*
 * Draws the HUD of one view: messages, target, health, mode digit, energy, weapons, speed, score
 * and frame rate. hud_draw bundles the environment, view number and panel into a hud value and
 * hands it to one function per section. Most sections place the panel's ready-made packets
 * relative to screen anchors and submit them with AddPrim, so the anchors must be brought up to
 * date first. Much of the state sits in guest memory and outlasts a draw, such as the message
 * timer, the score latch and the frame-rate digits. The hw flag decides in which order overlapping
 * packets are submitted.
 */
#include "game/round_view/hud.h"

#include "game/cars/car_record.h"
#include "game/guest/game_setup_record.h"
#include "host/runtime/game_functions.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

namespace
{

// The mode text, whose eighth character is the mode digit.
constexpr uint32_t MODE_TEXT = 0x4e6864;
constexpr guest::ref<uint8_t> mode_digit_char{0x4e686b};
// Four characters that speed() copies before writing digits, so places without a digit keep the
// template's character.
constexpr guest::array<uint8_t, 4> speed_template{0x4e69a0};
constexpr uint32_t FPS_TEXT = 0x4e66f4;
constexpr guest::array<uint8_t, 2> fps_digits{FPS_TEXT};
constexpr guest::ref<uint32_t> fps_last{0x4f6964}, fps_now{0x4f6968};
// The weapon slot the single-weapon display shows for each selected slot.
constexpr guest::array<uint32_t, 8> slot_map{0x4e681c};
// Guest addresses handed in pairs to the text printing calls. The target's name has one pair for
// hw drawing and another for the other path.
constexpr uint32_t MESSAGE_A = 0x4f5df4, MESSAGE_B = 0x4f5e00, NAME_HW_A = 0x4f63ac, NAME_HW_B = 0x4f63b8,
                   NAME_A = 0x4f60d0, NAME_B = 0x4f60dc, FPS_A = 0x4f6688, FPS_B = 0x4f6694;
// The lift is in pixels, and the message time is counted in draws, not in milliseconds.
constexpr int32_t RADAR_LIFT = 53, MESSAGE_TIME = 100, QUEUED_PRIORITY = 50;
constexpr uint8_t SEMI_TRANSPARENT = 2;

struct rgb {
    uint8_t r, g, b;
};
constexpr rgb WHITE{255, 255, 255};

// The view and calls of one HUD draw.
struct hud {
    const hud_env* env;
    uint32_t view;
    hud_panel panel; // V

    template <class F, class... W> uint32_t call(F f, W... words) const
    {
        return uint32_t(bridge_run(env->call, env->user, f, {}, words...));
    }
    template <class F, class... W> uint32_t call_with(F f, bridge_buffers buffers, W... words) const
    {
        // The buffers let a call work on host memory, such as a local variable or a packet built
        // on the stack.
        return uint32_t(bridge_run(env->call, env->user, f, buffers, words...));
    }

    // An anchor's result is read as a 16-bit value.
    int16_t x(int k) const { return int16_t(hud_anchor_at(uint32_t(k)).x()); }
    int16_t y(int k) const { return int16_t(hud_anchor_at(uint32_t(k)).y()); }
    uint32_t print_word() const { return hud_print_word; }
    bool radar_on() const { return hud_radar_toggles[view] != 0; }

    template <class P> void draw(P packet) const { call(gf::AddPrim, packet.address()); }
    // The bit is only ever set here; it stays in the stored packet for later draws.
    template <class P> void semi(P packet) const { packet.head().command() |= SEMI_TRANSPARENT; }
    void colour(sprite_packet packet, rgb c) const
    {
        packet.head().red() = c.r;
        packet.head().green() = c.g;
        packet.head().blue() = c.b;
    }
    void place(sprite_packet sprite, int32_t px, int32_t py) const
    {
        sprite.x() = int16_t(px);
        sprite.y() = int16_t(py);
    }
    // A flat quad's corners: top left, top right, bottom left, bottom right.
    void quad(flat_quad packet, int32_t left, int32_t top, int32_t right, int32_t bottom) const
    {
        // Each corner is an x, y pair, so even indices are x and odd ones y. target() relies on
        // this order when it edits single coordinates.
        const int32_t v[8] = {left, top, right, top, left, bottom, right, bottom};
        for (uint32_t i = 0; i < 8; i++)
            packet.points()[i] = int16_t(v[i]);
    }
    void number(int32_t value, sprite_packet first_sprite) const
    {
        call(gf::font_sprite_print_centered_xy, uint32_t(value), first_sprite.address(), panel.digit_glyphs());
    }
};

// Health as a percent of its base; a base of 0 counts as no health left.
int32_t percent(int32_t health, int16_t base)
{
    if (base == 0)
        return 0;
    // The product is formed in 64 bits so that a large health cannot overflow. The division
    // truncates: 1 out of 250 gives 0 percent.
    return int32_t(int64_t(health) * 100 / base);
}

// Turns a percentage into the level passed to hud_color: 41 and up is 3, 13 to 40 is 2, 1 to 12 is
// 1, and 0 or less is 0.
int level_of(int32_t p) { return p > 40 ? 3 : p > 12 ? 2 : p > 0 ? 1 : 0; }

// A bar's length out of full pixels: at least one pixel.
int32_t bar_length(int32_t amount, int32_t full)
{
    // The amount is a percentage of the full length: 50 of 90 pixels gives 45. Zero and negative
    // amounts still give 1 pixel, and amounts above 100 stop at the full length.
    const int64_t scaled = int64_t(amount) * full;
    return scaled <= 99 ? 1 : int32_t(std::min<int64_t>(scaled / 100, full));
}

void recompute_anchors(int32_t width, int32_t height)
{
    for (uint32_t k = 0; k < HUD_ANCHOR_COUNT; k++) {
        const hud_anchor a = hud_anchor_at(k);
        // A factor of -1 lands on the left or top edge, 0 on the middle and 1 on the right or
        // bottom edge; the offset is then added in pixels.
        const int32_t hw = width / 2, hh = height / 2;
        a.x() = hw + hw * a.h_factor() + a.x_offset();
        a.y() = hh + hh * a.v_factor() + a.y_offset();
    }
}

// Keeps one message on show and one queued. When the timer runs out the queued one moves up and
// the queue is refilled.
void messages(const hud& h)
{
    const hud_message m = the_hud_message;
    // A result of 0 clears both messages and restarts the timer, which the decrement below then
    // takes to 99.
    if (h.call(gf::cars_alive_count) == 0) {
        m.shown_priority() = 0;
        m.queued() = 0;
        m.shown() = 0;
        m.timer() = MESSAGE_TIME;
    }
    m.timer() -= 1;
    if (m.timer() <= 0) {
        m.shown() = m.queued();
        m.shown_priority() = m.queued_priority();
        m.timer() = MESSAGE_TIME;
        // Message 0 stands for an empty queue, so the result of the call is shown in its place.
        if (m.shown() == 0) {
            m.shown() = int32_t(h.call(gf::cars_alive_count));
            m.shown_priority() = QUEUED_PRIORITY;
        }
        m.queued() = int32_t(h.call(gf::cars_alive_count));
        m.queued_priority() = QUEUED_PRIORITY;
    }
    h.call(gf::game_set_palette_mode, 2, 36, 150, 36);
    // The message number is itself the index into the table of text addresses.
    const uint32_t text = hud_message_texts[uint32_t(m.shown().get())];
    h.call(gf::font_sprite_print_xy, 2, uint32_t(h.x(4)), uint32_t(h.y(4)), MESSAGE_A, MESSAGE_B, text, h.print_word());
}

// Draws the box, health bar and name of the car found for this view, or nothing when the call
// returns 0.
void target(const hud& h, bool hw)
{
    uint8_t human = 0;
    const uint32_t g = h.call_with(gf::car_nearest_to_human, {.in = &human}, h.view, 0);
    if (!g)
        return;
    const car_record target_car{g, human != 0};
    const uint16_t type = target_car.type();
    const stats_block stats = target_car.stats();
    const int32_t health = stats.health();
    // With the radar off, the whole group moves up by 53 pixels.
    const int32_t s = h.radar_on() ? 0 : RADAR_LIFT;
    const int32_t x2 = h.x(2), y2 = h.y(2);
    const flat_quad box = h.panel.target_box(), bar = h.panel.target_bar();
    // This refers to the bar's stored corners, so writing to it changes the packet itself.
    const auto corner = bar.points();
    h.quad(box, x2 - 1, y2 - s - 1, x2 + 91, y2 - s + 11);
    h.semi(box);

    // The bar is lifted only while it is drawn: its stored corners stay put.
    auto draw_bar = [&] {
        const int32_t p = percent(health, stats.health_base());
        const int32_t length = bar_length(p, 90);
        // Only the right-hand corners are set. The left edge is read from the packet and has to
        // stay intact.
        corner[2] = int16_t(corner[0] + length);
        corner[6] = int16_t(corner[4] + length);
        h.call(gf::hud_color, uint32_t(level_of(p)), bar.address());
        h.semi(bar);
        const int32_t top = corner[1];
        auto rows_at = [&](int32_t t) {
            corner[1] = int16_t(t);
            corner[3] = int16_t(t);
            corner[5] = int16_t(t + 10);
            corner[7] = int16_t(t + 10);
        };
        // The top was read from the packet, so it must be put back after drawing. Otherwise the
        // bar would climb another 53 pixels with each draw while the radar is off.
        rows_at(top - s);
        h.draw(bar);
        rows_at(top);
    };
    if (hw) {
        h.draw(box);
        draw_bar();
        // The name is left out once health reaches 0, while the bar and box are still drawn.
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
    const stats_block stats = car_record{car, true}.stats();
    const int32_t p = percent(stats.health(), stats.health_base());
    // At 50 percent the bar is 35 pixels long; the frame below always encloses the full 70.
    const int32_t length = bar_length(p, 70);
    const flat_quad bar = h.panel.health_bar(), frame = h.panel.health_frame();
    h.quad(bar, x1, y1, x1 + length, y1 + 10);
    h.call(gf::hud_color, uint32_t(level_of(p)), bar.address());
    h.semi(bar);
    h.quad(frame, x1 - 1, y1 - 1, x1 + 71, y1 + 11);
    // With hw set the frame is submitted before the bar, otherwise after it.
    h.draw(hw ? frame : bar);
    h.draw(hw ? bar : frame);
}

void mode_digit(const hud& h)
{
    if (h.call(gf::net_is_multiplayer) != 0)
        return;
    const uint32_t type = h.call(gf::game_get_type);
    uint8_t digit = '0';
    // Types 3 and 4 show '0'. For the others, modes 1 to 5 become '0' to '4', and any other mode
    // shows '2'.
    if (type != 3 && type != 4) {
        const int32_t m = int32_t(h.call(gf::game_get_mode, h.view));
        digit = m >= 1 && m <= 5 ? uint8_t('0' + m - 1) : '2';
    }
    // The digit is written into the guest text itself, so this has to come before the print.
    mode_digit_char = digit;
    h.call(gf::font_print_at, 2, uint32_t(h.x(4)), uint32_t(h.y(4) - 30), MODE_TEXT);
}

void energy(const hud& h, uint32_t car, bool hw)
{
    const int32_t e = car_record{car, true}.weapons().special_energy();
    // 30 units of energy make one percent, so 3000 fills the bar. The thresholds correspond to
    // about 41, 13 and 1 percent.
    const int level = e > 1230 ? 3 : e > 390 ? 2 : e >= 30 ? 1 : 0;
    const int32_t length = bar_length(e / 30, 46);
    const int32_t x9 = h.x(9), y9 = h.y(9);
    const bool flag = hud_flags[h.view] != 0;
    // The bar sits at its anchor when the weapon list is shown, 40 pixels lower when the single
    // weapon is shown instead, and 28 lower when the view's flag is off.
    const int32_t d = flag && hud_weapon_toggles[h.view] ? 0 : flag ? 40 : 28;
    const flat_quad bar = h.panel.energy_bar(), frame = h.panel.energy_frame();
    h.quad(bar, x9, y9 + d, x9 + length, y9 + d + 5);
    h.quad(frame, x9 - 1, y9 + d - 1, x9 + 47, y9 + d + 6);
    h.call(gf::hud_color, uint32_t(level), bar.address());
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

// Lists the weapons that have ammunition, one row of 8 pixels per slot. A slot without any leaves
// its row blank, so the others keep their places.
void weapon_rows(const hud& h, uint32_t car, bool hw)
{
    const int32_t x6 = h.x(6), y6 = h.y(6), x7 = h.x(7), y7 = h.y(7), x8 = h.x(8), y8 = h.y(8);
    const flat_quad box = h.panel.weapon_box(), frame = h.panel.weapon_frame();
    h.quad(box, x6, y6, x6 + 42, y6 + 66);
    h.quad(frame, x6 - 3, y6 - 3, x6 + 45, y6 + 69);
    if (hw) {
        h.semi(box);
        h.semi(frame);
        h.draw(frame);
        h.draw(box);
    }
    // The row count comes from the level's HUD images: no more rows than their sprites.
    const uint32_t rows = std::min<uint32_t>(h.panel.rows(), HUD_MAX_ROWS);
    const weapon_block weapons = car_record{car, true}.weapons();
    const uint8_t selected = weapons.selected_slot();
    for (uint32_t i = 0; i < rows; i++) {
        const int32_t count = weapons.slot_ammo()[i];
        if (count <= 0)
            continue;
        const int32_t row = int32_t(8 * i);
        // The highlight of the selected row is built on the stack as a whole packet: colour and
        // command at bytes 4 to 7, corners from byte 8. The command already contains the
        // semi-transparency bit.
        uint8_t mark[24] = {};
        mark[5] = 200;
        mark[6] = 100;
        mark[7] = 0x2a;
        const int16_t corners[8] = {int16_t(x6), int16_t(y7 + row),     int16_t(x6 + 42), int16_t(y7 + row),
                                    int16_t(x6), int16_t(y7 + row + 8), int16_t(x6 + 42), int16_t(y7 + row + 8)};
        memcpy(mark + 8, corners, sizeof corners);
        const bool is_selected = i == selected;
        // With hw set the highlight goes in before the row's icon and digits, otherwise after
        // them.
        if (hw && is_selected)
            h.call_with(gf::AddPrim, {.in = mark}, 0);
        const sprite_packet icon = h.panel.row_icon(i);
        h.place(icon, x7, y7 + row + 1);
        h.colour(icon, WHITE);
        h.draw(icon);
        const sprite_packet first = h.panel.row_digits(i), second = first.next();
        // A single digit uses only the second sprite, which keeps the units aligned. From 10
        // upwards printing starts at the first one.
        sprite_packet start = second;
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
    // Without hw the background follows the rows, the reverse of the order used at the top.
    if (!hw) {
        h.draw(box);
        h.draw(frame);
    }
}

void selected_weapon(const hud& h, uint32_t car)
{
    const weapon_block weapons = car_record{car, true}.weapons();
    const uint8_t slot = weapons.selected_slot();
    // Slots above 7 count as slot 0, which keeps the index inside the eight entries of slot_map.
    uint32_t u = slot <= 7 ? slot : 0;
    const uint8_t event = the_game_setup.level();
    // Levels 4 and 11 use the slot number directly; all others go through the map.
    if (event != 4 && event != 11)
        u = slot_map[u];
    // A slot map entry beyond the HUD's sprites shows nothing.
    if (u >= HUD_MAX_ROWS)
        return;
    // Ammunition is read for the mapped slot, which may differ from the selected one.
    const int32_t count = weapons.slot_ammo()[u];
    if (count <= 0)
        return;
    const int32_t x7 = h.x(7), y7 = h.y(7), x8 = h.x(8), y8 = h.y(8);
    const sprite_packet icon = h.panel.large_icon(u);
    h.place(icon, x7 - 9, y7 + 38);
    h.colour(icon, WHITE);
    h.draw(icon);
    const sprite_packet first = h.panel.row_digits(u), second = first.next();
    // Both digits get their colour and height here, though for counts below 10 only the second is
    // printed.
    for (sprite_packet d : {first, second}) {
        h.colour(d, {0, 140, 10});
        d.y() = int16_t(y8 + 42);
    }
    sprite_packet start = second;
    if (count > 9) {
        first.x() = int16_t(x8 - 9);
        start = first;
    }
    second.x() = int16_t(x8 - 4);
    h.number(count, start);
}

void special(const hud& h, uint32_t car)
{
    const int32_t x10 = h.x(10), y10 = h.y(10);
    const sprite_packet icon = h.panel.special_icon(), first = h.panel.special_digits(), second = first.next();
    h.place(icon, x10, y10);
    h.colour(icon, WHITE);
    h.draw(icon);
    // The reserve is held in tenths of the number shown: 95 prints as 9, and 100 is the first to
    // need two digits, as 10.
    const int32_t k = car_record{car, true}.weapons().reserve();
    sprite_packet start = second;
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
    // Negating as unsigned avoids signed overflow for the lowest integer.
    v = v < 0 ? int32_t(0u - uint32_t(v)) : v;
    char text[4];
    for (uint32_t i = 0; i < 4; i++)
        text[i] = char(speed_template[i]);
    const uint32_t u = uint32_t(v);
    // Digits are filled from the right, and only as many as the value has: 57 writes the last two
    // places. Above 999 just the low three digits appear.
    text[2] = char('0' + u % 10);
    if (v >= 10)
        text[1] = char('0' + u / 10 % 10);
    if (v >= 100)
        text[0] = char('0' + u / 100 % 10);
    h.call(gf::game_set_palette_mode, 4, 36, 150, 36);
    h.call_with(gf::font_sprite_print_xy, {.in = text}, 4, uint32_t(h.x(11)), uint32_t(h.y(11)), h.panel.speed_text_a(),
                h.panel.speed_text_b(), 0, h.print_word());
    h.call(gf::font_color_byte_set, 4);
}

void score(const hud& h)
{
    // The latch makes this happen once. Multiplayer switches the overlay on at its first draw, and
    // a later change of the mode is then left alone.
    if (h.call(gf::net_is_multiplayer) != 0 && hud_score_latch == 0) {
        hud_score_mode = 1;
        hud_score_latch = 1;
    }
    if (hud_score_mode)
        h.call(gf::score_overlay_draw);
}

void frame_rate(const hud& h)
{
    if (!h.call(gf::pickup_counter_take, 21))
        return;
    const uint32_t now = h.call(gf::WINMM_dll_timeGetTime);
    fps_now = now;
    const uint32_t last = fps_last;
    // The digits are refreshed at most once a second and reprinted unchanged in between. The first
    // test covers the millisecond clock wrapping back to a lower value.
    if (now < last || now - last > 999) {
        fps_last = now;
        const int32_t r = int32_t(h.call(gf::frame_get_fps));
        // Tens and units are stored as characters: 57 becomes '5' and '7'.
        fps_digits[0] = uint8_t('0' + r / 10);
        fps_digits[1] = uint8_t('0' + r % 10);
    }
    const int32_t width = int32_t(h.call(gf::screen_get_width));
    const int32_t height = int32_t(h.call(gf::screen_get_height));
    h.call(gf::font_sprite_print_xy, 2, uint32_t(width - 100), uint32_t(height - 40), FPS_A, FPS_B, FPS_TEXT,
           h.print_word());
}

} // namespace

// Prints the car type's name at anchor 3, lifted just as target() lifts its box so that the two
// stay together.
void target_name(const hud_env* env, uint32_t view, uint16_t car_type, uint32_t text_a, uint32_t text_b)
{
    const hud h{env, view, hud_panel_of(view)};
    h.call(gf::game_set_palette_mode, 2, 36, 150, 36);
    const uint32_t index = h.call(gf::car_type_index, car_type);
    const uint32_t name = hud_car_names[index];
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
    const hud h{env, view, hud_panel_of(view)};
    // Only the low byte of the first result counts. If either call gives a nonzero result, nothing
    // is drawn.
    if (uint8_t(h.call(gf::is_singleplayer)) != 0 || h.call(gf::pause_open) != 0)
        return;
    const bool hw = h.call(gf::hw3d_flag) != 0;
    int32_t width = 0, height = 0;
    h.call_with(gf::view_get_screen_size, {.in = &width, .out = &height}, 0, 0);
    if (width != hud_screen_width || height != hud_screen_height)
        recompute_anchors(width, height);
    const uint32_t car = h.call(gf::carsys_human_get, view);
    // The view's flag governs the radar, messages and target only; the sections below are drawn
    // without it.
    if (hud_flags[view]) {
        if (h.radar_on())
            h.call(gf::radar_draw, h.print_word(), view);
        messages(h);
        target(h, hw);
    }
    own_health(h, car, hw);
    mode_digit(h);
    energy(h, car, hw);
    // energy() reads the same toggle to choose its offset, so the two must agree on which weapon
    // display is in use.
    if (hud_weapon_toggles[view])
        weapon_rows(h, car, hw);
    else
        selected_weapon(h, car);
    special(h, car);
    speed(h);
    score(h);
    frame_rate(h);
}
