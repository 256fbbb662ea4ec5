/*
 * Manages the scene object pool, the draw list, the current view and the light sets, and loads two
 * table files. cs_root_init has to run before cs_alloc, since the root takes pool entry 0 and a
 * reset object gets the root as its parent. Allocation alone does not put an object in the draw
 * list; cs_list_add does that. The light sets are built from a table of angles and colours in
 * guest memory, and other game functions are reached through the callbacks.
 */
#include "game/render/scene_objects.h"

#include "game/engine/calls.h"
#include "game/engine/display.h"
#include "game/render/views.h"
#include "host/runtime/game_functions.h"

namespace {

constexpr uint32_t ORIENT_DEFAULT = 0x4e82d0; // an orientation block
constexpr uint32_t ORIENT_BYTES = 48;          // its matrix and vector
constexpr uint32_t T_POOL_FULL = 0x4e2e14;
constexpr uint32_t T_TABLE1 = 0x4e2ec0, T_TABLE2 = 0x4e2ecb;
constexpr uint32_t TABLE_BYTES = 2048;
// The tables' frame: the pixel masks, then the path buffer.
constexpr uint32_t F_MASKS = 0, F_PATH = 16;
// A scene object outside the pool; its reset also sets a word of the
// collision code and clears the collision's boundary kind.
constexpr guest::ref<uint32_t> collide_extra_word{0xa3c890};
constexpr guest::ref<uint8_t> collide_boundary_kind{0xa3cf9c};
constexpr uint32_t EXTRA_OBJECT = 0xa3cfe0;
// 0 RGB555, 1 RGB565, 2 other.
constexpr guest::ref<uint8_t> pixel_format{EN_PIXEL_FORMAT};
constexpr guest::ref<uint32_t> table_block{EN_TABLE_BLOCK};

// The light table: the ambient colour, then per light its angles {first,
// unread, second}, then per light its colour. Every value is a word whose
// low 16 bits count, sign-extended.
constexpr guest::array<uint32_t, 3> ambient_words{EN_AMBIENT};
constexpr guest::array<uint32_t, 9> light_angle_table{EN_LIGHT_ANGLES};
constexpr guest::array<uint32_t, 9> light_colour_table{EN_LIGHT_COLOURS};
constexpr uint32_t FIRST_ANGLE = 0, SECOND_ANGLE = 2;

uint32_t low16(uint32_t word)
{
    // The high half is ignored and bit 15 is the sign: 0x0000ffc4 becomes -60, and 0x00012000
    // becomes 0x2000.
    return uint32_t(int32_t(int16_t(word & 0xffff)));
}

light_env set_of(uint32_t k)
{
    return guest::element<light_env>(EN_LIGHT_SETS, int32_t(k));
}

void set_ambient(uint32_t k, uint32_t r, uint32_t g, uint32_t b)
{
    const auto ambient = set_of(k).ambient();
    ambient[0] = int32_t(r);
    ambient[1] = int32_t(g);
    ambient[2] = int32_t(b);
}

void set_ambient_from_table(uint32_t k)
{
    set_ambient(k, low16(ambient_words[0]), low16(ambient_words[1]), low16(ambient_words[2]));
}

uint32_t light_angle(uint32_t i, uint32_t which)
{
    return low16(light_angle_table[3 * i + which]);
}

uint32_t light_colour(uint32_t i, uint32_t channel)
{
    return low16(light_colour_table[3 * i + channel]);
}

void light_set(const rt_callbacks* cb, uint32_t set, uint32_t i, uint32_t r, uint32_t g, uint32_t b)
{
    // The call takes the second angle before the first, the reverse of their order in the table.
    en_call(cb, gf::light_set, set, i, light_angle(i, SECOND_ANGLE), light_angle(i, FIRST_ANGLE), r, g, b);
}

} // namespace

uint32_t cs_get_root(const rt_callbacks*)
{
    return root_object;
}

uint32_t cs_list_add(const rt_callbacks*, uint32_t object)
{
    // The object goes to the front, so its link must take the old head before the head is
    // replaced. It must not be in the list already: adding the head again would make it its own
    // successor.
    scene_object{object}.next() = draw_list_head;
    draw_list_head = object;
    return object;
}

// Puts an object into its starting state: default orientation, zero position and angles, the root
// as parent and light environment 0. It is enabled for drawing but has no model, and the scene
// walk skips an object without one, so it stays unseen until cs_set_model.
uint32_t cs_reset(const rt_callbacks* cb, uint32_t object)
{
    const scene_object o{object};
    g_move(o.transform().address(), ORIENT_DEFAULT, ORIENT_BYTES);
    g_move(o.rotation().address(), ORIENT_DEFAULT, ORIENT_BYTES);
    for (uint32_t k = 0; k < 3; k++)
        o.angles()[k] = 0;
    for (guest::array<int32_t, 3> vec : {o.position(), o.translation(), o.rotation_vector(), o.transform_vector(),
                                         o.planes_a_vector(), o.planes_b_vector()})
        for (uint32_t k = 0; k < 3; k++)
            vec[k] = 0;
    o.model() = 0;
    o.depth() = 0;
    o.solid() = 1;
    o.kind() = 0;
    o.draw() = 1;
    // This takes the current root, so the root has to be set up before the objects that hang from
    // it.
    o.parent() = root_object;
    o.next() = 0;
    o.light_env() = en_call(cb, gf::light_get_env, 0);
    o.fog_divisor() = 0;
    return o.light_env();
}

// Starts the scene afresh: the draw list is emptied and the pool counter goes back to 1, so
// entries handed out earlier will be handed out again and old object addresses must no longer be
// used.
uint32_t cs_root_init(const rt_callbacks* cb)
{
    pool_used = 0;
    const uint32_t r = cs_reset(cb, scene_pool);
    const scene_object root{scene_pool};
    root_object = root.address();
    root.kind() = 9;
    draw_list_head = 0;
    root_cleared = 0;
    root.fog_divisor() = 0;
    pool_used = 1;
    return r;
}

uint32_t cs_alloc(const rt_callbacks* cb)
{
    const uint32_t n = pool_used;
    // With a pool of 100, entry 99 is the last one given out; after that a message is printed and
    // the caller gets 0, which it must check for.
    if (n > scene_pool_count - 1) {
        en_call(cb, gf::debug_printf, T_POOL_FULL, n);
        return 0;
    }
    const scene_object o = guest::element<scene_object>(scene_pool, int32_t(n));
    cs_reset(cb, o.address());
    // Entries are handed out in address order, and the counter goes up only after the reset.
    pool_used = n + 1;
    return o.address();
}

uint32_t cs_set_model(const rt_callbacks*, uint32_t object, uint32_t model)
{
    scene_object{object}.model() = model;
    return object;
}

uint32_t cs_set_draw_enable(const rt_callbacks*, uint32_t object, uint32_t flag)
{
    // Only the low byte is kept, so a flag of 0x100 disables drawing; the result is the byte as
    // stored.
    scene_object{object}.draw_enable() = uint8_t(flag);
    return flag & 0xff;
}

uint32_t special_object_lists_set(const rt_callbacks* cb, uint32_t value)
{
    collide_extra_word = value;
    collide_boundary_kind = 0;
    // This object has a fixed address outside the pool, so resetting it leaves the pool counter
    // alone.
    return cs_reset(cb, EXTRA_OBJECT);
}

uint32_t view_load_camera(const rt_callbacks* cb, uint32_t view)
{
    const uint32_t p = en_call(cb, gf::view_render_pos_addr, view);
    const uint32_t m = en_call(cb, gf::view_cam_mat_addr, view);
    en_call(cb, gf::camera_load_orient, m);
    en_call(cb, gf::camera_load_position, p);
    // The lights come from the root object's environment, whichever view is loaded.
    const light_env env{scene_object{root_object}.light_env()};
    en_call(cb, gf::lighting_nop, env.directions().address());
    en_call(cb, gf::lighting_nop, env.values().address());
    return en_call(cb, gf::lighting_nop, uint32_t(env.ambient()[0].get()));
}

uint32_t view_select(const rt_callbacks* cb, uint32_t i)
{
    current_view = i;
    const view_record v = view_at(i);
    en_call(cb, gf::view_set_size, uint32_t(v.centre_x().get()), uint32_t(v.centre_y().get()));
    // The origin is the middle of the screen: a width of 640 gives 320.
    en_call(cb, gf::viewport_set_origin, uint32_t(v.screen_width() / 2), uint32_t(v.screen_height() / 2));
    en_call(cb, gf::gpu_viewport_select, i);
    const uint32_t r = uint32_t(v.depth_scale().get());
    view_transform[0] = v.scale_x();
    // The vertical scale is stored negated, 256 as -256; the unsigned subtraction also gives a
    // defined result for the lowest integer.
    view_transform[5] = int32_t(0u - uint32_t(v.scale_y().get()));
    view_transform[7] = v.depth_scale();
    // The copy is made after the three words are set, so that both blocks hold the same transform.
    g_move(EN_VIEW_XFORM_COPY, EN_VIEW_XFORM, EN_VIEW_XFORM_BYTES);
    return r;
}

uint32_t input_view_word(const rt_callbacks*, uint32_t i)
{
    // The argument is not a view number itself: view_index turns it into one, and the result is
    // that view's horizontal centre.
    return uint32_t(view_at(view_index[i]).centre_x().get());
}

// Sets the ambient colour of light set k; no position is involved. Sets 0 to 4 are accepted and a
// higher k changes nothing, with 0 returned either way. Components count by their low 16 bits,
// sign-extended.
uint32_t model_set_position(const rt_callbacks*, uint32_t k, uint32_t r, uint32_t g, uint32_t b)
{
    if (k > 4)
        return 0;
    auto s = [](uint32_t v) { return uint32_t(int32_t(int16_t(v & 0xffff))); };
    set_ambient(k, s(r), s(g), s(b));
    return 0;
}

// Rebuilds light set 0 from the table, so a change to the table's words shows in that set once
// this has run.
uint32_t view_lights_setup(const rt_callbacks* cb)
{
    set_ambient_from_table(0);
    for (uint32_t i = 0; i < 3; i++)
        light_set(cb, 0, i, light_colour(i, 0), light_colour(i, 1), light_colour(i, 2));
    en_call(cb, gf::lighting_nop, set_of(0).values().address());
    en_call(cb, gf::lighting_nop, set_of(0).directions().address());
    return en_call(cb, gf::lighting_nop, uint32_t(set_of(0).ambient()[0].get()));
}

// Fills the table with defaults and then builds light sets 0 to 3. The order matters, because the
// sets read their angles, and sets 0 to 2 their ambient colour, back from the table.
uint32_t lights_init(const rt_callbacks* cb)
{
    auto angle = [](uint32_t i, uint32_t which) { return light_angle_table[3 * i + which]; };
    auto colour = [](uint32_t i, uint32_t channel) { return light_colour_table[3 * i + channel]; };
    constexpr uint32_t UNREAD = 1, R = 0, G = 1, B = 2;
    // In the game's order.
    const struct {
        // A reference to the guest word, so that assigning to it in the loop below writes to guest
        // memory.
        guest::ref<uint32_t> word;
        int32_t value;
    } defaults[] = {
        {ambient_words[0], 32},             {ambient_words[1], 32},           {ambient_words[2], 32},
        {angle(0, SECOND_ANGLE), 170},      {angle(0, FIRST_ANGLE), 30},      {angle(0, UNREAD), 0},
        {angle(1, SECOND_ANGLE), -60},      {angle(1, UNREAD), 0},            {angle(2, SECOND_ANGLE), 60},
        {angle(2, UNREAD), 0},              {colour(1, R), 128},              {colour(2, G), 128},
        {angle(1, FIRST_ANGLE), 15},        {angle(2, FIRST_ANGLE), 20},      {colour(0, R), 200},
        {colour(0, G), 200},                {colour(0, B), 200},              {colour(1, G), 75},
        {colour(1, B), 75},                 {colour(2, R), 60},               {colour(2, B), 60},
    };
    for (const auto& d : defaults)
        d.word = uint32_t(d.value);
    view_lights_setup(cb);
    set_ambient_from_table(1);
    // Sets 1 and 2 share the table's angles and ambient colour but give all three lights one fixed
    // colour.
    for (uint32_t i = 0; i < 3; i++)
        light_set(cb, 1, i, 255, 0, 0);
    set_ambient_from_table(2);
    for (uint32_t i = 0; i < 3; i++)
        light_set(cb, 2, i, 60, 140, 170);
    set_ambient(3, 256, 256, 256);
    // Set 3 is lit by its first light alone; the other two are black.
    light_set(cb, 3, 0, 256, 256, 256);
    light_set(cb, 3, 1, 0, 0, 0);
    light_set(cb, 3, 2, 0, 0, 0);
    return 0;
}

uint32_t tables_load(const rt_callbacks* cb)
{
    // The frame is scratch memory: the four masks fill its first 16 bytes and the path starts
    // right behind them, so neither overwrites the other.
    const uint32_t f = cb->frame;
    // One buffer serves both paths: the first is used up before the second is formed.
    const uint32_t path1 = f + F_PATH, path2 = f + F_PATH, m = f + F_MASKS;
    en_call(cb, gf::file_load, EN_TABLE_FILE, en_call(cb, gf::file_build_path, path1, T_TABLE1, 0));
    en_call(cb, gf::gpu_init);
    en_call(cb, gf::ddraw_get_pixel_masks, EN_DISPLAY, m + MASK_RED, m + MASK_GREEN, m + MASK_BLUE, m + MASK_FOURTH);
    // The four masks the display hands back, one word each.
    const guest::array<uint32_t, 4> masks{m};
    const uint32_t red = masks[0], green = masks[1], blue = masks[2];
    // All three masks must match: red 0xf800 with green 0x7e0 and blue 0x1f gives 1, but the same
    // red with green 0x3e0 gives 2. The fourth mask is not looked at.
    pixel_format = red == 0x7c00 && green == 0x3e0 && blue == 0x1f   ? 0
                   : red == 0xf800 && green == 0x7e0 && blue == 0x1f ? 1
                                                                     : 2;
    const uint32_t p2 = en_call(cb, gf::file_build_path, path2, T_TABLE2, 0);
    const uint32_t block = en_call(cb, gf::malloc, TABLE_BYTES);
    // The block stays allocated after the load, and its address is kept here for later use.
    table_block = block;
    return en_call(cb, gf::file_load, block, p2);
}
