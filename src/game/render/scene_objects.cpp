#include "game/render/scene_objects.h"

#include "game/engine/calls.h"
#include "game/engine/display.h"
#include "host/runtime/game_functions.h"

namespace {

constexpr uint32_t ORIENT_DEFAULT = 0x4e82d0; // an orientation block
constexpr uint32_t T_POOL_FULL = 0x4e2e14;
constexpr uint32_t T_TABLE1 = 0x4e2ec0, T_TABLE2 = 0x4e2ecb;
constexpr uint32_t TABLE_BYTES = 2048;
// The tables' frame: the pixel masks, then the path buffer.
constexpr uint32_t F_MASKS = 0, F_PATH = 16;
// A scene object outside the pool; its reset also sets a word of the
// collision code and clears the collision's boundary kind.
constexpr uint32_t COLLIDE_EXTRA_WORD = 0xa3c890, COLLIDE_BOUNDARY_KIND = 0xa3cf9c, EXTRA_OBJECT = 0xa3cfe0;

constexpr uint32_t light_angles(int i) { return EN_LIGHT_ANGLES + EN_LIGHT_STRIDE * uint32_t(i); }
constexpr uint32_t light_colour(int i) { return EN_LIGHT_COLOURS + EN_LIGHT_STRIDE * uint32_t(i); }

uint32_t s16(uint32_t a)
{
    return uint32_t(int32_t(int16_t(g_rd32(a) & 0xffff)));
}

uint32_t set_of(uint32_t k)
{
    return EN_LIGHT_SETS + EN_LIGHT_SET_SIZE * k;
}

void set_ambient(uint32_t k, uint32_t r, uint32_t g, uint32_t b)
{
    const uint32_t ambient = set_of(k) + LS_AMBIENT;
    g_wr32(ambient + RGB_R, r);
    g_wr32(ambient + RGB_G, g);
    g_wr32(ambient + RGB_B, b);
}

void set_ambient_from_table(uint32_t k)
{
    set_ambient(k, s16(EN_AMBIENT + RGB_R), s16(EN_AMBIENT + RGB_G), s16(EN_AMBIENT + RGB_B));
}

void light_set(const rt_callbacks* cb, uint32_t set, int i, uint32_t r, uint32_t g, uint32_t b)
{
    en_call(cb, gf::light_set, set, uint32_t(i), s16(light_angles(i) + LA_SECOND), s16(light_angles(i) + LA_FIRST), r,
            g, b);
}

} // namespace

uint32_t cs_get_root(const rt_callbacks*)
{
    return g_rd32(EN_ROOT);
}

uint32_t cs_list_add(const rt_callbacks*, uint32_t object)
{
    g_wr32(object + SO_NEXT, g_rd32(EN_DRAW_HEAD));
    g_wr32(EN_DRAW_HEAD, object);
    return object;
}

uint32_t cs_reset(const rt_callbacks* cb, uint32_t o)
{
    g_move(o + SO_TRANSFORM, ORIENT_DEFAULT, SO_ORIENT_BYTES);
    g_move(o + SO_ROTATION, ORIENT_DEFAULT, SO_ORIENT_BYTES);
    for (uint32_t k = 0; k < 3; k++)
        g_wr16(o + SO_ANGLES + 2 * k, 0);
    for (uint32_t vec : {SO_POSITION, SO_TRANSLATION, SO_ROTATION_VEC, SO_TRANSFORM_VEC, SO_PLANES_A_VEC,
                         SO_PLANES_B_VEC})
        for (uint32_t k = 0; k < 3; k++)
            g_wr32(o + vec + 4 * k, 0);
    g_wr32(o + SO_MODEL, 0);
    g_wr32(o + SO_DEPTH, 0);
    g_wr32(o + SO_SOLID, 1);
    g_wr32(o + SO_KIND, 0);
    g_wr32(o + SO_DRAW, 1);
    g_wr32(o + SO_PARENT, g_rd32(EN_ROOT));
    g_wr32(o + SO_NEXT, 0);
    g_wr32(o + SO_LIGHT_ENV, en_call(cb, gf::light_get_env, 0));
    g_wr16(o + SO_FOG_DIVISOR, 0);
    return g_rd32(o + SO_LIGHT_ENV);
}

uint32_t cs_root_init(const rt_callbacks* cb)
{
    g_wr32(EN_POOL_USED, 0);
    const uint32_t r = cs_reset(cb, EN_POOL);
    g_wr32(EN_ROOT, EN_POOL);
    g_wr32(EN_POOL + SO_KIND, 9);
    g_wr32(EN_DRAW_HEAD, 0);
    g_wr32(EN_ROOT_CLEARED, 0);
    g_wr16(EN_POOL + SO_FOG_DIVISOR, 0);
    g_wr32(EN_POOL_USED, 1);
    return r;
}

uint32_t cs_alloc(const rt_callbacks* cb)
{
    const uint32_t n = g_rd32(EN_POOL_USED);
    if (n > EN_POOL_COUNT - 1) {
        en_call(cb, gf::debug_printf, T_POOL_FULL, n);
        return 0;
    }
    const uint32_t o = EN_POOL + EN_OBJ_SIZE * n;
    cs_reset(cb, o);
    g_wr32(EN_POOL_USED, n + 1);
    return o;
}

uint32_t cs_set_model(const rt_callbacks*, uint32_t object, uint32_t model)
{
    g_wr32(object + SO_MODEL, model);
    return object;
}

uint32_t cs_set_draw_enable(const rt_callbacks*, uint32_t object, uint32_t flag)
{
    g_wr8(object + SO_DRAW, uint8_t(flag));
    return flag & 0xff;
}

uint32_t special_object_lists_set(const rt_callbacks* cb, uint32_t value)
{
    g_wr32(COLLIDE_EXTRA_WORD, value);
    g_wr8(COLLIDE_BOUNDARY_KIND, 0);
    return cs_reset(cb, EXTRA_OBJECT);
}

uint32_t view_load_camera(const rt_callbacks* cb, uint32_t view)
{
    const uint32_t p = en_call(cb, gf::view_render_pos_addr, view);
    const uint32_t m = en_call(cb, gf::view_cam_mat_addr, view);
    en_call(cb, gf::camera_load_orient, m);
    en_call(cb, gf::camera_load_position, p);
    const uint32_t env = g_rd32(g_rd32(EN_ROOT) + SO_LIGHT_ENV);
    en_call(cb, gf::lighting_nop, env + LS_DIRECTIONS);
    en_call(cb, gf::lighting_nop, env + LS_COLOURS);
    return en_call(cb, gf::lighting_nop, g_rd32(env + LS_AMBIENT));
}

uint32_t view_select(const rt_callbacks* cb, uint32_t i)
{
    g_wr32(EN_VIEW_CURRENT, i);
    const uint32_t v = EN_VIEWS + EN_VIEW_SIZE * i;
    en_call(cb, gf::view_set_size, g_rd32(v + VR_CENTRE_X), g_rd32(v + VR_CENTRE_Y));
    en_call(cb, gf::viewport_set_origin, uint32_t(int32_t(g_rd32(v + VR_SCREEN_W)) / 2),
            uint32_t(int32_t(g_rd32(v + VR_SCREEN_H)) / 2));
    en_call(cb, gf::gpu_viewport_select, i);
    const uint32_t r = g_rd32(v + VR_DEPTH_SCALE);
    g_wr32(EN_VIEW_XFORM + XF_SCALE_X, g_rd32(v + VR_SCALE_X));
    g_wr32(EN_VIEW_XFORM + XF_SCALE_Y, 0u - g_rd32(v + VR_SCALE_Y));
    g_wr32(EN_VIEW_XFORM + XF_DEPTH, g_rd32(v + VR_DEPTH_SCALE));
    g_move(EN_VIEW_XFORM_COPY, EN_VIEW_XFORM, EN_VIEW_XFORM_BYTES);
    return r;
}

uint32_t input_view_word(const rt_callbacks*, uint32_t i)
{
    const uint32_t k = g_rd32(EN_VIEW_INDEX + 4 * i);
    return g_rd32(EN_VIEWS + EN_VIEW_SIZE * k + VR_CENTRE_X);
}

uint32_t model_set_position(const rt_callbacks*, uint32_t k, uint32_t r, uint32_t g, uint32_t b)
{
    if (k > 4)
        return 0;
    auto s = [](uint32_t v) { return uint32_t(int32_t(int16_t(v & 0xffff))); };
    set_ambient(k, s(r), s(g), s(b));
    return 0;
}

uint32_t view_lights_setup(const rt_callbacks* cb)
{
    set_ambient_from_table(0);
    for (int i = 0; i < 3; i++)
        light_set(cb, 0, i, s16(light_colour(i) + RGB_R), s16(light_colour(i) + RGB_G), s16(light_colour(i) + RGB_B));
    en_call(cb, gf::lighting_nop, set_of(0) + LS_COLOURS);
    en_call(cb, gf::lighting_nop, set_of(0) + LS_DIRECTIONS);
    return en_call(cb, gf::lighting_nop, g_rd32(set_of(0) + LS_AMBIENT));
}

uint32_t lights_init(const rt_callbacks* cb)
{
    auto angle = [](int i, uint32_t field) { return light_angles(i) + field; };
    auto colour = [](int i, uint32_t field) { return light_colour(i) + field; };
    // In the game's order.
    const struct {
        uint32_t address;
        int32_t value;
    } defaults[] = {
        {EN_AMBIENT + RGB_R, 32},    {EN_AMBIENT + RGB_G, 32},   {EN_AMBIENT + RGB_B, 32},
        {angle(0, LA_SECOND), 170},  {angle(0, LA_FIRST), 30},   {angle(0, LA_UNREAD), 0},
        {angle(1, LA_SECOND), -60},  {angle(1, LA_UNREAD), 0},   {angle(2, LA_SECOND), 60},
        {angle(2, LA_UNREAD), 0},    {colour(1, RGB_R), 128},    {colour(2, RGB_G), 128},
        {angle(1, LA_FIRST), 15},    {angle(2, LA_FIRST), 20},   {colour(0, RGB_R), 200},
        {colour(0, RGB_G), 200},     {colour(0, RGB_B), 200},    {colour(1, RGB_G), 75},
        {colour(1, RGB_B), 75},      {colour(2, RGB_R), 60},     {colour(2, RGB_B), 60},
    };
    for (const auto& d : defaults)
        g_wr32(d.address, uint32_t(d.value));
    view_lights_setup(cb);
    set_ambient_from_table(1);
    for (int i = 0; i < 3; i++)
        light_set(cb, 1, i, 255, 0, 0);
    set_ambient_from_table(2);
    for (int i = 0; i < 3; i++)
        light_set(cb, 2, i, 60, 140, 170);
    set_ambient(3, 256, 256, 256);
    light_set(cb, 3, 0, 256, 256, 256);
    light_set(cb, 3, 1, 0, 0, 0);
    light_set(cb, 3, 2, 0, 0, 0);
    return 0;
}

uint32_t tables_load(const rt_callbacks* cb)
{
    const uint32_t f = cb->frame;
    // One buffer serves both paths: the first is used up before the second is formed.
    const uint32_t path1 = f + F_PATH, path2 = f + F_PATH, m = f + F_MASKS;
    en_call(cb, gf::file_load, EN_TABLE_FILE, en_call(cb, gf::file_build_path, path1, T_TABLE1, 0));
    en_call(cb, gf::gpu_init);
    en_call(cb, gf::ddraw_get_pixel_masks, EN_DISPLAY, m + MASK_RED, m + MASK_GREEN, m + MASK_BLUE, m + MASK_FOURTH);
    const uint32_t red = g_rd32(m + MASK_RED), green = g_rd32(m + MASK_GREEN), blue = g_rd32(m + MASK_BLUE);
    g_wr8(EN_PIXEL_FORMAT, red == 0x7c00 && green == 0x3e0 && blue == 0x1f   ? 0
                           : red == 0xf800 && green == 0x7e0 && blue == 0x1f ? 1
                                                                             : 2);
    const uint32_t p2 = en_call(cb, gf::file_build_path, path2, T_TABLE2, 0);
    const uint32_t block = en_call(cb, gf::malloc, TABLE_BYTES);
    g_wr32(EN_TABLE_BLOCK, block);
    return en_call(cb, gf::file_load, block, p2);
}
