/*
 * Fills in the packet fields that the set-up can fix ahead of drawing, and keeps the small records
 * behind the messages, flash and toggles. gp_hud_dash_icons cuts view 0's sprites, then calls
 * gp_hud_panels_init, which paints both views and adds the mirror frame when the screen is not
 * split. Anchor 2 must be computed before that, since the target bar is placed from it. The
 * message functions share one record; the toggles and the cycle each change one byte chosen by
 * index.
 */
#include "game/round_view/hud_panels.h"

#include "game/cars/weapon_pools.h"
#include "game/render/scene_objects.h"
#include "game/round_view/draw_packets.h"
#include "game/round_view/hud.h"

#include <algorithm>
#include <cstring>

namespace
{

using namespace gp_prim;

constexpr uint8_t FLAT_QUAD = 0x28, SPRITE = 0x7c;
constexpr rgb DARK{10, 10, 10}, DIGIT_GREEN{36, 150, 36};

// The packet's colour and command bytes.
template <class P> void paint(P packet, rgb c, uint8_t command)
{
    const prim_packet head = packet.head();
    head.red() = c.r;
    head.green() = c.g;
    head.blue() = c.b;
    head.command() = command;
}

void quad(flat_quad p, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    // Corners go row by row, not round the outline: (0, 0, 4, 2) is stored as 0,0 4,0 0,2 4,2.
    const int32_t v[8] = {left, top, right, top, left, bottom, right, bottom};
    for (uint32_t i = 0; i < 8; i++)
        p.points()[i] = int16_t(v[i]);
}

// A sprite cut from a rectangle (u, v, width, height, texture page) at an
// offset into it, of a fixed size.
void cut(sprite_packet sprite, const uint8_t* rect, int32_t inset, int32_t width, int32_t height)
{
    sprite.head().command() = SPRITE;
    sprite.width() = uint16_t(width);
    sprite.height() = uint16_t(height);
    // The rectangle's own width and height bytes are passed over for the fixed size: u 10 with
    // inset 1 and width 32 gives 11 to 43. A sum above 255 wraps, as the fields are bytes.
    sprite.u() = uint8_t(rect[0] + inset);
    sprite.v() = uint8_t(rect[1] + inset);
    sprite.u_end() = uint8_t(rect[0] + inset + width);
    sprite.v_end() = uint8_t(rect[1] + inset + height);
    uint16_t page;
    memcpy(&page, rect + 4, 2);
    sprite.page() = page; // the page word's high half cleared
}

// Rectangles read from an image into buffer: at most max, whatever the reader says.
uint32_t read_rects(const hud_panel_env* env, uint32_t image, uint8_t* buffer, uint32_t max)
{
    const uint32_t n = env->images(env->user, image, buffer, 0, int32_t(max));
    // The callers loop up to this count, so a larger one would take them past the end of their
    // rectangles.
    return std::min(n, max);
}

// HUD image descriptor.
constexpr uint32_t HI_KIND = 0, HI_PARTS = 20, HI_ROWS = 24, HI_SPECIAL = 28, HI_GLYPHS = 32, HI_LARGE = 36;

} // namespace

void gp_hud_mirror_init(const hud_panel_env*)
{
    // Four bars two pixels thick outline 209..314 by 18..52; the side bars run from 20 to 50,
    // between the top and bottom ones.
    const struct {
        int32_t left, top, right, bottom;
    } sides[] = {{209, 18, 314, 20}, {209, 50, 314, 52}, {209, 20, 211, 50}, {312, 20, 314, 50}};
    for (uint32_t i = 0; i < 4; i++) {
        const flat_quad p = hud_panel_of(0).mirror_side(i);
        paint(p, {0, 0, 0}, FLAT_QUAD);
        quad(p, sides[i].left, sides[i].top, sides[i].right, sides[i].bottom);
    }
}

void gp_hud_panels_init(const hud_panel_env* env)
{
    for (uint32_t view = 0; view < 2; view++) {
        const hud_panel v = hud_panel_of(view);
        // The lead packet begins four bytes before the block. That works because paint writes just
        // the colour and command bytes, so view 1's lead leaves the end of view 0's block alone.
        for (flat_quad p : {v.lead(), v.health_frame(), v.target_box(), v.energy_frame()})
            paint(p, DARK, FLAT_QUAD);
        paint(v.health_bar(), {0, 255, 0}, FLAT_QUAD);
        // The target and energy bars get a command but no colour; their colour bytes keep what
        // they held.
        v.target_bar().head().command() = FLAT_QUAD;
        v.energy_bar().head().command() = FLAT_QUAD;
        // Anchor 2's results, read as 16-bit values.
        const int16_t x = int16_t(hud_anchor_at(2).x()), y = int16_t(hud_anchor_at(2).y());
        quad(v.target_bar(), x, y, x + 90, y + 10);
        paint(v.weapon_box(), {0, 100, 21}, FLAT_QUAD);
        paint(v.weapon_frame(), {17, 38, 5}, FLAT_QUAD);
        if (env->split(env->user) == 0)
            gp_hud_mirror_init(env);
    }
}

void gp_hud_radar_arrows(const hud_panel_env* env, int32_t key, uint32_t image)
{
    // Unsigned, so a key below 1290 wraps to a huge number and fails the same test as one above
    // 1293.
    const uint32_t k = uint32_t(key) - 1290;
    if (k > 3)
        return;
    // Maps the key to a side in the order gp_radar_draw uses (ahead, behind, left, right), 16
    // bytes a side and 8 a view. Key 1291 gives 3, the right arrow, at offset 48.
    static constexpr uint32_t PAIR[4] = {0, 3, 1, 2};
    env->image_load(env->user, image, HUD_ARROWS + 16 * PAIR[k], 1);
    env->image_load(env->user, image, HUD_ARROWS + 8 + 16 * PAIR[k], 1);
}

// An unsuitable descriptor returns before anything is written, and then the panels are not painted
// by this call either.
void gp_hud_dash_icons(const hud_panel_env* env, const uint8_t* descriptor)
{
    // The descriptor is the level's group node whose object id (+2) named it,
    // so only its type byte tells the kind.
    if (!descriptor || descriptor[HI_KIND] != 1 || get32(descriptor + HI_PARTS) <= 4)
        return;
    const hud_panel v = hud_panel_of(0);
    uint8_t rects[HUD_MAX_ROWS * 8] = {};
    const uint32_t rows = read_rects(env, uint32_t(get32(descriptor + HI_ROWS)), rects, HUD_MAX_ROWS);
    v.rows() = uint16_t(rows);
    for (uint32_t j = 0; j < rows; j++)
        cut(v.row_icon(j), rects + 8 * j, 0, 30, 7);

    uint8_t special[8] = {};
    if (read_rects(env, uint32_t(get32(descriptor + HI_SPECIAL)), special, 1)) {
        const sprite_packet icon = v.special_icon();
        cut(icon, special, 0, 30, 7);
        paint(icon, DIGIT_GREEN, SPRITE);
    }
    // Ten rectangles of 8 bytes run from 0x698 to 0x6e7, right up to the speed text at 0x6e8; a
    // higher limit would overwrite it.
    env->image_load(env->user, uint32_t(get32(descriptor + HI_GLYPHS)), v.digit_glyphs(), int32_t(HUD_MAX_ROWS));
    for (uint32_t k = 0; k < rows; k++) {
        paint(v.row_digits(k), DIGIT_GREEN, SPRITE);
        paint(v.row_digits(k).next(), DIGIT_GREEN, SPRITE);
    }
    paint(v.special_digits(), DIGIT_GREEN, SPRITE);
    paint(v.special_digits().next(), DIGIT_GREEN, SPRITE);

    memset(rects, 0, sizeof rects);
    const uint32_t large = read_rects(env, uint32_t(get32(descriptor + HI_LARGE)), rects, HUD_MAX_ROWS);
    // The HUD's row count is the large icons' count, read last.
    v.rows() = uint16_t(large);
    for (uint32_t m = 0; m < large; m++) {
        const sprite_packet icon = v.large_icon(m);
        // Cut one pixel inside the rectangle on the left and top, unlike the row icons, which
        // start at its corner.
        cut(icon, rects + 8 * m, 1, 32, 32);
        paint(icon, {128, 128, 128}, SPRITE);
    }
    gp_hud_panels_init(env);
}

void gp_hud_nullsub() {}

void gp_effects_reset(const misc_env*)
{
    for (int i = 0; i < bullet_record::count; i++)
        bullet_record::at(i).life() = 0;
}

void gp_effects_reset_all(const misc_env* env)
{
    gp_effects_reset(env);
    for (int i = 0; i < missile_record::count; i++) {
        const missile_record m = missile_record::at(i);
        m.life() = -1;
        const uint32_t object = m.object();
        // Object 0 means the projectile has no scene object, so there is nothing to hide.
        if (object)
            scene_object{object}.draw() = 0;
    }
    *env->flash_counter = 0;
}

void gp_flash_fade(const misc_env* env)
{
    // The subtraction is unsigned so that the lowest int32 wraps without signed overflow. The
    // count does not stop at 0: further calls take it below and go on blending.
    const int32_t left = int32_t(uint32_t(*env->flash_counter) - 1);
    *env->flash_counter = left;
    if (left > 7)
        return;
    // Over its last eight frames the flash comes to grey.
    for (int i = 0; i < 3; i++) {
        // Each step covers a quarter of the way to 128: 255 becomes 223, then 199. Rounding down
        // lets a rising channel settle at 125, a falling one at 128.
        const uint8_t c = uint8_t((3 * env->flash_colour[i] + 128) >> 2);
        env->flash_colour[i] = c;
        // The second colour lies 24 bytes after the first and is overwritten with the same result,
        // so flash_colour must reach that far.
        env->flash_colour[FLASH_COLOUR_2 - FLASH_COLOUR + uint32_t(i)] = c;
    }
}

void gp_hud_msg_reset(const misc_env* env)
{
    const hud_message m = the_hud_message;
    m.shown() = env->owner(env->user);
    // 50 is the resting priority: after a reset, a message posted at 50 or above goes to the
    // queue, and one below 50 is shown at once.
    m.shown_priority() = 50;
    m.timer() = 50;
    m.queued() = env->owner(env->user);
    m.queued_priority() = 50;
}

void gp_hud_msg_post(const misc_env* env, int32_t message, int32_t priority)
{
    const hud_message m = the_hud_message;
    // A lower number is more urgent; an equal one waits.
    if (priority < m.shown_priority()) {
        // Taking over the line also empties the queue, so a message waiting there is dropped.
        m.shown() = message;
        m.shown_priority() = priority;
        m.timer() = 50;
        m.queued() = env->owner(env->user);
        m.queued_priority() = 50;
    } else {
        // The queue holds one message and the latest post takes it, whatever its priority: with 10
        // shown, posting 20 and then 30 leaves 30 waiting. The timer runs on.
        m.queued_priority() = priority;
        m.queued() = message;
    }
}

void gp_hud_color(const misc_env*, uint32_t index, uint8_t* p)
{
    static constexpr rgb LEVELS[4] = {{255, 0, 0}, {255, 42, 0}, {186, 155, 32}, {0, 112, 10}};
    // An index above 3 takes the last colour, green; 0 is red. The command byte at p[7] is left as
    // it was.
    const rgb c = LEVELS[std::min(index, 3u)];
    p[4] = c.r;
    p[5] = c.g;
    p[6] = c.b;
}

namespace
{

// A per-view byte by its index, as the game gives it.
guest::ref<uint8_t> view_byte(const guest::array<uint8_t, 2>& bytes, int32_t index)
{
    return bytes[uint32_t(index)];
}

} // namespace

void gp_toggle_a(const misc_env*, int32_t index)
{
    const guest::ref<uint8_t> b = view_byte(hud_radar_toggles, index);
    b = uint8_t(1 - b);
}

void gp_toggle_b(const misc_env*, int32_t index)
{
    const guest::ref<uint8_t> b = view_byte(hud_weapon_toggles, index);
    b = uint8_t(1 - b);
}

void gp_cycle(const misc_env* env, int32_t index)
{
    const guest::ref<uint8_t> b = view_byte(hud_cycle_bytes, index);
    b = uint8_t(b + 1);
    // Several players step through 0, 1, 2; otherwise 0, 1. The test is >=, so a 2 left from a
    // multiplayer game goes back to 0.
    const uint8_t wrap = env->multi(env->user) ? 3 : 2;
    if (b >= wrap)
        b = 0;
}
