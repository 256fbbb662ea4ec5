/*
 * Prepares the scene state in guest memory: 368-byte objects handed out from a fixed pool, a
 * linked draw list, the current view and the light sets. The functions share state through fixed
 * guest addresses and reach the game's own routines through en_call. en4_cs_root_init has to run
 * before en2_cs_alloc, because a reset object takes the current root as its parent. An allocated
 * object is in no list until en2_cs_list_add links it. en7_lights_init writes the default light
 * words first, then builds the sets from them.
 */
#include "game/engine/en_scene.h"

#include "game/engine/en_common.h"

namespace {

constexpr uint32_t ORIENT_DEFAULT = 0x4e82d0; // 12 words
constexpr uint32_t F_LIGHT_GET_ENV = 0x495864, F_DEBUG_PRINTF = 0x4a1f1e, T_POOL_FULL = 0x4e2e14,
                   F_VIEW_SET_SIZE = 0x48bbcc, F_VIEWPORT_ORIGIN = 0x48bb10, F_GPU_VIEWPORT_SELECT = 0x4ad5e0,
                   F_RENDER_POS = 0x494e64, F_CAM_MAT = 0x494e84, F_LOAD_ORIENT = 0x48b9b4,
                   F_LOAD_POSITION = 0x48ba84, F_NOP = 0x48bc38, F_LIGHT_SET = 0x495050, F_BUILD_PATH = 0x499408,
                   F_FILE_LOAD = 0x498d18, F_GPU_INIT = 0x4ad360, F_PIXEL_MASKS = 0x4b5a20, F_MALLOC = 0x4bf680;
constexpr uint32_t T_TABLE1 = 0x4e2ec0, T_TABLE2 = 0x4e2ecb;
constexpr uint32_t XFORM = 0x4e83bc, XFORM_COPY = 0xa03a98;
constexpr uint32_t AMBIENT = 0xa0416c;
constexpr uint32_t PIXEL_FORMAT = 0xa2dba5, TABLE_BLOCK = 0xa05678, DISPLAY = 0xc84840;

// Light i: its first angle, an unread word and its second angle; its colour.
constexpr uint32_t light_angles(int i) { return 0xa04178 + 12 * uint32_t(i); }
constexpr uint32_t light_colour(int i) { return 0xa0419c + 12 * uint32_t(i); }

// Keeps the low 16 bits of a word and extends their sign: -60, stored as 0xffffffc4, reads back as
// -60 whatever the upper half holds.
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
    g_wr32(set_of(k), r);
    g_wr32(set_of(k) + 4, g);
    g_wr32(set_of(k) + 8, b);
}

void light_set(const rt_callbacks* cb, uint32_t set, int i, uint32_t r, uint32_t g, uint32_t b)
{
    // The second angle goes before the first: with the defaults, light 0 passes 170, then 30. The
    // angles are shared by all sets; only the colours come from the caller.
    en_call(cb, F_LIGHT_SET, {set, uint32_t(i), s16(light_angles(i) + 8), s16(light_angles(i)), r, g, b});
}

} // namespace

uint32_t en2_cs_get_root(const rt_callbacks*)
{
    return g_rd32(EN_ROOT);
}

// Pushes at the head, so the object added last comes first. The object must not be listed already:
// adding the current head again would link it to itself.
uint32_t en2_cs_list_add(const rt_callbacks*, uint32_t object)
{
    g_wr32(object + SO_NEXT, g_rd32(EN_DRAW_HEAD));
    g_wr32(EN_DRAW_HEAD, object);
    return object;
}

uint32_t en4_cs_reset(const rt_callbacks* cb, uint32_t o)
{
    g_move(o + 32, ORIENT_DEFAULT, 48);
    g_move(o + 176, ORIENT_DEFAULT, 48);
    g_wr16(o + 224, 0);
    g_wr16(o + 226, 0);
    g_wr16(o + 228, 0);
    // Has to follow the two copies: offsets 68 to 76 and 212 to 220 are the last three words of
    // the blocks just copied to 32 and 176.
    for (uint32_t off : {232u, 236u, 240u, 20u, 24u, 28u, 212u, 216u, 220u, 68u, 72u, 76u, 116u, 120u, 124u, 164u,
                         168u, 172u, 348u, 0u})
        g_wr32(o + off, 0);
    g_wr32(o + 12, 1);
    g_wr32(o + SO_KIND, 0);
    g_wr32(o + SO_DRAW, 1);
    g_wr32(o + SO_PARENT, g_rd32(EN_ROOT));
    g_wr32(o + SO_NEXT, 0);
    g_wr32(o + SO_LIGHT_ENV, en_call(cb, F_LIGHT_GET_ENV, {0}));
    g_wr16(o + SO_S356, 0);
    return g_rd32(o + SO_LIGHT_ENV);
}

uint32_t en4_cs_root_init(const rt_callbacks* cb)
{
    g_wr32(EN_POOL_USED, 0);
    // The reset writes kind 0, so it has to come before the root's kind 9 is stored.
    const uint32_t r = en4_cs_reset(cb, EN_POOL);
    g_wr32(EN_ROOT, EN_POOL);
    g_wr32(EN_POOL + SO_KIND, 9);
    g_wr32(EN_DRAW_HEAD, 0);
    g_wr32(EN_ROOT_CLEARED, 0);
    g_wr16(EN_POOL + SO_S356, 0);
    // Slot 0 belongs to the root, so the next en2_cs_alloc returns slot 1, at 0x9f7fb4.
    g_wr32(EN_POOL_USED, 1);
    return r;
}

// Slots go out in order and are not given back singly; en4_cs_root_init restarts the count. Beside
// the root 127 objects fit; after that the call logs the count and returns 0.
uint32_t en2_cs_alloc(const rt_callbacks* cb)
{
    const uint32_t n = g_rd32(EN_POOL_USED);
    if (n > EN_POOL_COUNT - 1) {
        en_call(cb, F_DEBUG_PRINTF, {T_POOL_FULL, n});
        return 0;
    }
    const uint32_t o = EN_POOL + EN_OBJ_SIZE * n;
    en4_cs_reset(cb, o);
    g_wr32(EN_POOL_USED, n + 1);
    return o;
}

uint32_t en2_cs_set_model(const rt_callbacks*, uint32_t object, uint32_t model)
{
    g_wr32(object + SO_MODEL, model);
    return object;
}

uint32_t en4_cs_set_draw_enable(const rt_callbacks*, uint32_t object, uint32_t flag)
{
    // Changes the low byte alone; the reset stored a whole word of 1, so the upper bytes stay 0. A
    // flag of 0x100 stores and returns 0.
    g_wr8(object + SO_DRAW, uint8_t(flag));
    return flag & 0xff;
}

uint32_t en4_cs_reset_a3c890(const rt_callbacks* cb, uint32_t value)
{
    g_wr32(0xa3c890, value);
    g_wr8(0xa3cf9c, 0);
    // This object lies outside the pool, so resetting it leaves the pool count alone.
    return en4_cs_reset(cb, 0xa3cfe0);
}

uint32_t en4_view_load_camera(const rt_callbacks* cb, uint32_t view)
{
    const uint32_t p = en_call(cb, F_RENDER_POS, {view});
    const uint32_t m = en_call(cb, F_CAM_MAT, {view});
    en_call(cb, F_LOAD_ORIENT, {m});
    en_call(cb, F_LOAD_POSITION, {p});
    // The light environment is the root object's, whichever view is loaded.
    const uint32_t env = g_rd32(g_rd32(EN_ROOT) + SO_LIGHT_ENV);
    en_call(cb, F_NOP, {env + 60});
    en_call(cb, F_NOP, {env + 12});
    return en_call(cb, F_NOP, {g_rd32(env)});
}

uint32_t en4_view_select(const rt_callbacks* cb, uint32_t i)
{
    g_wr32(EN_VIEW_CURRENT, i);
    const uint32_t v = EN_VIEWS + EN_VIEW_SIZE * i;
    en_call(cb, F_VIEW_SET_SIZE, {g_rd32(v + 8), g_rd32(v + 12)});
    // The halving is signed and rounds toward zero: -3 gives -1, where an unsigned division would
    // give a huge value.
    en_call(cb, F_VIEWPORT_ORIGIN, {uint32_t(int32_t(g_rd32(v + 16)) / 2), uint32_t(int32_t(g_rd32(v + 20)) / 2)});
    en_call(cb, F_GPU_VIEWPORT_SELECT, {i});
    const uint32_t r = g_rd32(v + 60);
    // Words 0, 5 and 7 of the 12-word block change here and the others keep their values. The copy
    // takes all twelve, so it comes last.
    g_wr32(XFORM, g_rd32(v + 56));
    g_wr32(XFORM + 20, 0u - g_rd32(v + 64));
    g_wr32(XFORM + 28, g_rd32(v + 60));
    g_move(XFORM_COPY, XFORM, 48);
    return r;
}

// Despite its name, this stores the ambient colour of light set k and leaves the set's lights
// alone. A k above 4, or a negative one seen as unsigned, is ignored.
uint32_t en4_model_set_position(const rt_callbacks*, uint32_t k, uint32_t r, uint32_t g, uint32_t b)
{
    if (k > 4)
        return 0;
    auto s = [](uint32_t v) { return uint32_t(int32_t(int16_t(v & 0xffff))); };
    set_ambient(k, s(r), s(g), s(b));
    return 0;
}

// Rebuilds set 0 from the shared light words, so a change to those words reaches the set at the
// next call.
uint32_t en7_view_lights_setup(const rt_callbacks* cb)
{
    set_ambient(0, s16(AMBIENT), s16(AMBIENT + 4), s16(AMBIENT + 8));
    for (int i = 0; i < 3; i++)
        light_set(cb, 0, i, s16(light_colour(i)), s16(light_colour(i) + 4), s16(light_colour(i) + 8));
    en_call(cb, F_NOP, {0xa041cc});
    en_call(cb, F_NOP, {0xa041fc});
    return en_call(cb, F_NOP, {g_rd32(0xa041c0)});
}

uint32_t en7_lights_init(const rt_callbacks* cb)
{
    const struct {
        uint32_t address;
        int32_t value;
    } defaults[] = {
        {0xa0416c, 32},  {0xa04170, 32},  {0xa04174, 32},  {0xa04180, 170}, {0xa04178, 30},  {0xa0417c, 0},
        {0xa0418c, -60}, {0xa04188, 0},   {0xa04198, 60},  {0xa04194, 0},   {0xa041a8, 128}, {0xa041b8, 128},
        {0xa04184, 15},  {0xa04190, 20},  {0xa0419c, 200}, {0xa041a0, 200}, {0xa041a4, 200}, {0xa041ac, 75},
        {0xa041b0, 75},  {0xa041b4, 60},  {0xa041bc, 60},
    };
    for (const auto& d : defaults)
        g_wr32(d.address, uint32_t(d.value));
    // Reads the words the loop above has just stored, so it cannot run earlier.
    en7_view_lights_setup(cb);
    set_ambient(1, s16(AMBIENT), s16(AMBIENT + 4), s16(AMBIENT + 8));
    for (int i = 0; i < 3; i++)
        light_set(cb, 1, i, 255, 0, 0);
    set_ambient(2, s16(AMBIENT), s16(AMBIENT + 4), s16(AMBIENT + 8));
    for (int i = 0; i < 3; i++)
        light_set(cb, 2, i, 60, 140, 170);
    // Set 3 has a single lit light, its other two being black. Set 4 is not written here.
    set_ambient(3, 256, 256, 256);
    light_set(cb, 3, 0, 256, 256, 256);
    light_set(cb, 3, 1, 0, 0, 0);
    light_set(cb, 3, 2, 0, 0, 0);
    return 0;
}

uint32_t en4_tables_load(const rt_callbacks* cb)
{
    const uint32_t f = cb->frame;
    // One buffer serves both paths: the first is used up before the second is formed.
    const uint32_t path1 = f + 16, path2 = f + 16;
    en_call(cb, F_FILE_LOAD, {EN_TABLE_FILE, en_call(cb, F_BUILD_PATH, {path1, T_TABLE1, 0})});
    en_call(cb, F_GPU_INIT);
    // The four masks go to the first 16 bytes of the frame, just below the path buffer; the fourth
    // is not used.
    en_call(cb, F_PIXEL_MASKS, {DISPLAY, f, f + 4, f + 8, f + 12});
    const uint32_t red = g_rd32(f), green = g_rd32(f + 4), blue = g_rd32(f + 8);
    // Format 0 is 5-5-5, 1 is 5-6-5 and 2 is any other layout.
    g_wr8(PIXEL_FORMAT, red == 0x7c00 && green == 0x3e0 && blue == 0x1f   ? 0
                        : red == 0xf800 && green == 0x7e0 && blue == 0x1f ? 1
                                                                          : 2);
    const uint32_t p2 = en_call(cb, F_BUILD_PATH, {path2, T_TABLE2, 0});
    const uint32_t block = en_call(cb, F_MALLOC, {2048});
    g_wr32(TABLE_BLOCK, block);
    return en_call(cb, F_FILE_LOAD, {block, p2});
}
