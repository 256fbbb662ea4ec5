#include "game/round_view/hud_panels.h"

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

void command(uint8_t* p, uint8_t c) { p[7] = c; }

void quad(uint8_t* p, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    const int32_t v[8] = {left, top, right, top, left, bottom, right, bottom};
    for (int i = 0; i < 8; i++)
        put16(p + 8 + 2 * i, v[i]);
}

// A sprite cut from a rectangle (u, v, width, height, texture page) at an
// offset into it, of a fixed size.
void cut(uint8_t* sprite, const uint8_t* rect, int32_t inset, int32_t width, int32_t height)
{
    command(sprite, SPRITE);
    put16(sprite + 12, width);
    put16(sprite + 14, height);
    sprite[16] = uint8_t(rect[0] + inset);
    sprite[17] = uint8_t(rect[1] + inset);
    sprite[18] = uint8_t(rect[0] + inset + width);
    sprite[19] = uint8_t(rect[1] + inset + height);
    memcpy(sprite + 20, rect + 4, 2);
    put16(sprite + 22, 0);
}

// Rectangles read from an image into buffer: at most max, whatever the reader says.
uint32_t read_rects(const hud_panel_env* env, uint32_t image, uint8_t* buffer, uint32_t max)
{
    const uint32_t n = env->images(env->user, image, buffer, 0, int32_t(max));
    return std::min(n, max);
}

// HUD image descriptor.
constexpr uint32_t HI_KIND = 0, HI_PARTS = 20, HI_ROWS = 24, HI_SPECIAL = 28, HI_GLYPHS = 32, HI_LARGE = 36;

} // namespace

void gp_hud_mirror_init(const hud_panel_env* env)
{
    const struct {
        uint32_t at;
        int32_t left, top, right, bottom;
    } sides[] = {
        {0x79c, 209, 18, 314, 20}, {0x7b4, 209, 50, 314, 52}, {0x7cc, 209, 20, 211, 50}, {0x7e4, 312, 20, 314, 50}};
    for (auto s : sides) {
        uint8_t* p = env->panels + s.at;
        paint(p, {0, 0, 0}, FLAT_QUAD);
        quad(p, s.left, s.top, s.right, s.bottom);
    }
}

void gp_hud_panels_init(const hud_panel_env* env)
{
    for (uint32_t view = 0; view < 2; view++) {
        uint8_t* v = env->panels + HUD_PANEL_SIZE * view;
        for (int32_t at : {-4, int32_t(HP_HEALTH_FRAME), int32_t(HP_TARGET_BOX), int32_t(HP_ENERGY_FRAME)})
            paint(v + at, DARK, FLAT_QUAD);
        paint(v + HP_HEALTH_BAR, {0, 255, 0}, FLAT_QUAD);
        command(v + HP_TARGET_BAR, FLAT_QUAD);
        command(v + HP_ENERGY_BAR, FLAT_QUAD);
        const int16_t x = int16_t(*env->anchor2_x), y = int16_t(*env->anchor2_y);
        quad(v + HP_TARGET_BAR, x, y, x + 90, y + 10);
        paint(v + HP_WEAPON_BOX, {0, 100, 21}, FLAT_QUAD);
        paint(v + HP_WEAPON_FRAME, {17, 38, 5}, FLAT_QUAD);
        if (env->split(env->user) == 0)
            gp_hud_mirror_init(env);
    }
}

void gp_hud_radar_arrows(const hud_panel_env* env, int32_t key, uint32_t image)
{
    const uint32_t k = uint32_t(key) - 1290;
    if (k > 3)
        return;
    static constexpr uint32_t PAIR[4] = {0, 3, 1, 2};
    env->image_load(env->user, image, HUD_ARROWS + 16 * PAIR[k], 1);
    env->image_load(env->user, image, HUD_ARROWS + 8 + 16 * PAIR[k], 1);
}

void gp_hud_dash_icons(const hud_panel_env* env, const uint8_t* descriptor)
{
    // The descriptor is the level's group node whose object id (+2) named it,
    // so only its type byte tells the kind.
    if (!descriptor || descriptor[HI_KIND] != 1 || get32(descriptor + HI_PARTS) <= 4)
        return;
    uint8_t* v = env->panels;
    uint8_t rects[HUD_MAX_ROWS * 8] = {};
    const uint32_t rows = read_rects(env, uint32_t(get32(descriptor + HI_ROWS)), rects, HUD_MAX_ROWS);
    put16(v + HP_ROWS, int32_t(rows));
    for (uint32_t j = 0; j < rows; j++)
        cut(v + HP_ROW_ICONS + 24 * j, rects + 8 * j, 0, 30, 7);

    uint8_t special[8] = {};
    if (read_rects(env, uint32_t(get32(descriptor + HI_SPECIAL)), special, 1)) {
        uint8_t* icon = v + HP_SPECIAL_ICON;
        cut(icon, special, 0, 30, 7);
        paint(icon, DIGIT_GREEN, SPRITE);
    }
    env->image_load(env->user, uint32_t(get32(descriptor + HI_GLYPHS)), HUD_DIGIT_GLYPHS, int32_t(HUD_MAX_ROWS));
    for (uint32_t k = 0; k < rows; k++) {
        paint(v + HP_ROW_DIGITS + 48 * k, DIGIT_GREEN, SPRITE);
        paint(v + HP_ROW_DIGITS + 24 + 48 * k, DIGIT_GREEN, SPRITE);
    }
    paint(v + HP_SPECIAL_DIGITS, DIGIT_GREEN, SPRITE);
    paint(v + HP_SPECIAL_DIGITS + 24, DIGIT_GREEN, SPRITE);

    memset(rects, 0, sizeof rects);
    const uint32_t large = read_rects(env, uint32_t(get32(descriptor + HI_LARGE)), rects, HUD_MAX_ROWS);
    // The HUD's row count is the large icons' count, read last.
    put16(v + HP_ROWS, int32_t(large));
    for (uint32_t m = 0; m < large; m++) {
        uint8_t* icon = v + HP_LARGE_ICONS + 24 * m;
        cut(icon, rects + 8 * m, 1, 32, 32);
        paint(icon, {128, 128, 128}, SPRITE);
    }
    gp_hud_panels_init(env);
}

void gp_hud_nullsub() {}

void gp_effects_reset(const misc_env* env)
{
    for (uint32_t i = 0; i < BULLET_COUNT; i++)
        put32(env->bullet_life + BULLET_SIZE * i, 0);
}

void gp_effects_reset_all(const misc_env* env)
{
    gp_effects_reset(env);
    for (uint32_t i = 0; i < MISSILE_COUNT; i++) {
        uint8_t* m = env->missiles + MISSILE_SIZE * i;
        put16(m + MISSILE_LIFE, -1);
        const uint32_t object = uint32_t(get32(m + MISSILE_OBJECT));
        if (object)
            scene_object{object}.draw() = 0;
    }
    *env->flash_counter = 0;
}

void gp_flash_fade(const misc_env* env)
{
    const int32_t left = int32_t(uint32_t(*env->flash_counter) - 1);
    *env->flash_counter = left;
    if (left > 7)
        return;
    // Over its last eight frames the flash comes to grey.
    for (int i = 0; i < 3; i++) {
        const uint8_t c = uint8_t((3 * env->flash_colour[i] + 128) >> 2);
        env->flash_colour[i] = c;
        env->flash_colour[FLASH_COLOUR_2 - FLASH_COLOUR + uint32_t(i)] = c;
    }
}

void gp_hud_msg_reset(const misc_env* env)
{
    const hud_message m = the_hud_message;
    m.shown() = env->owner(env->user);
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
        m.shown() = message;
        m.shown_priority() = priority;
        m.timer() = 50;
        m.queued() = env->owner(env->user);
        m.queued_priority() = 50;
    } else {
        m.queued_priority() = priority;
        m.queued() = message;
    }
}

void gp_hud_color(const misc_env*, uint32_t index, uint8_t* p)
{
    static constexpr rgb LEVELS[4] = {{255, 0, 0}, {255, 42, 0}, {186, 155, 32}, {0, 112, 10}};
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
    const uint8_t wrap = env->multi(env->user) ? 3 : 2;
    if (b >= wrap)
        b = 0;
}
