/*
 * Prepares a round on each call: counters, radar, models, view and targets are set up again, while
 * the lights, fog and arena calls run only when the id differs from loaded_arena. The arena's row
 * supplies the fog colour, a byte and a list of guest functions to run in order. The call ends by
 * reseeding the random generator from the clock.
 */
#include "game/combat/arena_entry.h"

#include "game/guest/calls.h"

#include <initializer_list>

// Ids 7 and 9 have no first call and so fall back to the default row.
const arena_row ARENA_ROWS[12] = {
    {104, 88, 72, 0, {0x43be70, 0x43b940, 0x43b4c0, 0}},
    {100, 100, 93, 0, {0x43bffc, 0x43b9a0, 0x43b528, 0}},
    {80, 105, 110, 1, {0x43c470, 0x43bac0, 0x43b660, 0x4125b0}},
    {60, 45, 20, 1, {0x43c2d0, 0x43ba60, 0x43b5f8, 0}},
    {0, 0, 0, 1, {0x43c734, 0x43bb80, 0x43b730, 0}},
    {0, 61, 72, 0, {0x43c1c4, 0x43ba00, 0x43b590, 0x455014}},
    {0, 0, 0, 0, {0, 0, 0, 0}},
    {50, 60, 65, 1, {0x43c634, 0x43bb20, 0x43b6c8, 0}},
    {0, 0, 0, 0, {0, 0, 0, 0}},
    {106, 180, 218, -1, {0x43c9dc, 0x43bc40, 0x43b800, 0}},
    {110, 110, 100, -1, {0x43cb48, 0x43bc9c, 0x43b868, 0}},
    {0, 20, 0, -1, {0x43ccc0, 0x43bcf8, 0x43b8d0, 0}},
};
const arena_row ARENA_ROW_DEFAULT = {143, 111, 80, 1, {0x43c8f8, 0x43bbe0, 0x43b798, 0}};

const arena_row& arena_row_of(int32_t arena)
{
    // The range is tested first, so ids such as 0 or 13 never index the table.
    if (arena < 1 || arena > 12 || ARENA_ROWS[arena - 1].calls[0] == 0)
        return ARENA_ROW_DEFAULT;
    return ARENA_ROWS[arena - 1];
}

namespace {

using namespace cb;
} // namespace

void arena_setup(int32_t arena, const cb_env* e)
{
    for (size_t i = 0; i < 8; i++)
        counters_a[i] = 0;
    for (size_t i = 0; i < 8; i++)
        counters_b[i] = 0;
    cb_call(e, gf::radar_init);
    // At most 15 models are registered, even when model_count is higher.
    for (int32_t i = 0; i < model_count && i < 15; i++)
        cb_call(e, gf::obj_registry_choice_register, models[size_t(i)], uint32_t(int32_t(model_types[size_t(i)])));
    cb_call(e, gf::rt_screen_buffer);
    cb_call(e, gf::view_create, 0, 0, 0, 0x3f800000, 0x3f800000, 70, 35);
    cb_call(e, gf::view_select, 0);
    // The object is allocated once and kept for later calls.
    if (view_object == 0) {
        view_object = cb_call(e, gf::cs_alloc);
        cb_call(e, gf::view_set_target, view_object, 0);
    }
    for (size_t j = 0; j < 9; j++)
        targets[j] = -1;
    if (arena == loaded_arena) {
        cb_call(e, gf::start_nodes_clear_used);
    } else {
        loaded_arena = arena;
        cb_call(e, gf::sound_arena_set, uint32_t(arena));
        cb_call(e, gf::model_set_position, 0, 175, 175, 175);
        const uint32_t d[3] = {59, 18, 21};
        for (uint32_t i = 0; i < 3; i++)
            cb_call(e, gf::light_set_env_direction, 0, i, 0, d[i]);
        for (uint32_t i = 0; i < 3; i++)
            cb_call(e, gf::light_set_pos, 0, i, 75, 75, 75);
        const arena_row& row = arena_row_of(arena);
        const bool fallback = &row == &ARENA_ROW_DEFAULT;
        // Arena 10 entered after arena 3 keeps the 1 that arena 3 set.
        if (fallback)
            arena_byte = 1;
        else if (row.arena_byte >= 0)
            arena_byte = uint8_t(row.arena_byte);
        cb_call(e, gf::fog_set_color, row.red, row.green, row.blue);
        for (uint32_t f : row.calls) {
            if (f == 0)
                break;
            cb_call_at(e, f);
        }
        // The flag is up just for the next two calls and goes down again before the warps are set
        // up.
        if (fallback)
            default_arena = 1;
        cb_call(e, gf::event_objects_find_zones);
        cb_call(e, gf::landmark_b_mark);
        default_arena = 0;
        cb_call(e, gf::world_warps_setup, uint32_t(arena));
    }
    boss_second_life = 0;
    cb_call(e, gf::crt_srand, cb_call(e, gf::clock_us));
}
