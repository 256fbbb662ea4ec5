/*
 * Shows placed effects by moving a pooled level object to the wanted position and setting its
 * registry step to 1. Splashes and blasts each take entries 1 to 4 in turn through a counter kept
 * in guest memory, and a missing object leaves that counter where it was. The light flicker counts
 * down per row on each call, and the tower's fall is started once its state, lock and distance
 * tests pass.
 */
#include "game/world/placed_effects.h"

#include "game/guest/calls.h"
#include "game/platform/sound_listener.h"
#include "game/render/models.h"
#include "game/render/scene_objects.h"
#include "game/round_view/chase_camera.h"
#include "host/gamelib/core_rt.h"
#include "host/gamelib/kx5math.h"
#include "host/runtime/guest_mem.h"

#include <cstdlib>

namespace {

using namespace world_fx;

// A pooled effect is an offset node of the level's model: its offset is where it shows.
void place(uint32_t object, uint32_t position)
{
    const guest::array<int32_t, 3> at{position};
    for (uint32_t k = 0; k < 3; k++)
        dpc_offset(object).offset()[k] = at[k];
}

} // namespace

void fx_splash_at(const cb_env* e, uint32_t position, int32_t speed)
{
    // The counter may rest at 5 after the fourth splash; it is brought back to 1 here, before it
    // is used as an index.
    int32_t i = splash_counter;
    if (i > SPLASH_LAST) {
        i = 1;
        splash_counter = i;
    }
    const uint32_t object = splash_objects[uint32_t(i)];
    if (!object)
        return;
    place(object, position);
    cb_call(e, gf::obj_registry_set_step, uint32_t(KIND_SPLASH), uint32_t(i), 1);
    splash_counter = i + 1;
    cb_call(e, gf::sound_listener_locate, position, camera_variant_word ? uint32_t(-1) : 0);
    const int32_t volume = THE_LISTENER.distance();
    // Beyond 1499 the splash still shows but makes no sound. The widening to 64 bits keeps abs
    // defined for the lowest int32.
    if (std::abs(int64_t(volume)) > SPLASH_QUIET)
        return;
    const int32_t sound = std::abs(int64_t(speed)) > SPLASH_FAST ? SOUND_SPLASH_BIG : SOUND_SPLASH;
    cb_call(e, gf::sound_play, uint32_t(sound), uint32_t(volume), uint32_t(THE_LISTENER.lateral().get()), uint32_t(PRIORITY));
}

uint32_t fx_pooled_blast(const cb_env* e, uint32_t position)
{
    // Only the next blast in turn is considered; while it runs the call returns 0 and the counter
    // stays.
    const int32_t i = blast_counter;
    if (dpc_step(blast_states[uint32_t(i)]).step() != 0)
        return 0;
    const uint32_t object = blast_objects[uint32_t(i)];
    if (!object)
        return 0;
    place(object, position);
    cb_call(e, gf::obj_registry_set_step, uint32_t(KIND_BLAST), uint32_t(i), 1);
    blast_counter = i + 1 == BLAST_WRAP ? 1 : i + 1;
    return 1;
}

void light_flicker_tick(const cb_env* e)
{
    for (int k = 0; k < FLICKER_COUNT; k++) {
        const cbl::flicker_row f = cbl::flicker_at(k);
        const int32_t ticks = f.value();
        if (ticks <= 0)
            continue;
        f.value() = ticks - 1;
        // The last tick passes 0, so the light does not end on the lit environment; earlier ticks
        // pass 1 when the random number divides by 3.
        const uint32_t lit = ticks - 1 == 0 || kx5_rand() % 3 != 0 ? 0 : 1;
        scene_object(f.light().get()).light_env() = cb_call(e, gf::light_get_env, lit);
    }
}

void landmark_tower_start_fall(const cb_env* e, uint32_t position)
{
    const auto pivot = tower.pivot();
    const guest::array<int32_t, 3> at{position};
    // The reach is a square on the first two axes; height is not compared.
    if (std::abs(int64_t(pivot[0]) - at[0]) > TOWER_REACH || std::abs(int64_t(pivot[1]) - at[1]) > TOWER_REACH ||
        tower.state() != 0 || tower.locked() != 0)
        return;
    tower.fall()[2] = 0;
    tower.state() = 1;
    tower.step() = 20;
    tower.fall()[0] = 0;
    tower.fall()[1] = 75;
    // The explosion reads the pivot in place, so it is moved before the call; afterwards the
    // height is set to 1344 while the shift of 600 stays.
    pivot[1] = pivot[1] + 600;
    pivot[2] = pivot[2] + 800;
    tower.fall()[3] = kx5_rand() / 656 + 50;
    cb_call(e, gf::fx_explosion48, pivot.address(), 0);
    pivot[2] = TOWER_PIVOT_TOP;
    const kx5_angles a = {{tower.angles()[0], tower.angles()[1], tower.angles()[2]}};
    kx5_matrix m;
    kx5_build_matrix(&a, &m);
    const dpc_transform node{tower.node()};
    for (uint32_t k = 0; k < 9; k++)
        node.matrix()[k] = m.m[k];
}
