/*
 * Moves the one active shadow strike a frame at a time. Each update turns the record's speeds into
 * world axes, shifts the object, tilts it to the ground under four probes and tests for a hit. A
 * hit and a run-out countdown share the same ending, which hides the object, explodes and takes
 * one round from the owner. The strike's state is kept in the fixed guest record, and a countdown
 * below 1 means there is nothing to do.
 */
#include "game/combat/shadow_strike.h"

#include "game/cars/weapon_block.h"
#include "game/guest/calls.h"
#include "game/guest/fields.h"
#include "game/guest/point.h"
#include "game/render/scene_objects.h"
#include "host/gamelib/kx5math.h"
#include "host/runtime/guest_mem.h"

using namespace cbs;

namespace {

constexpr strike_state strike{RECORD};

// Stores the matrix in the object as well as returning it, so it must run again whenever the
// angles change.
kx5_matrix rebuild(scene_object o)
{
    const kx5_angles a = {{o.angles()[0], o.angles()[1], o.angles()[2]}};
    kx5_matrix m;
    kx5_build_matrix(&a, &m);
    for (size_t k = 0; k < 9; k++)
        o.rotation()[k] = m.m[k];
    return m;
}

// Corner k's offsets in the object's frame.
kx5_vector corner_at(uint32_t k)
{
    const auto c = strike.corners();
    return {{c[3 * k], c[3 * k + 1], c[3 * k + 2]}};
}

void end()
{
    strike.countdown() = 0;
    strike.armed() = 0;
}

} // namespace

void cb_strike_update(const cb_env* e)
{
    if (strike.countdown() < 1)
        return;
    const scene_object object{strike.object()};
    const auto position = object.position();
    const uint32_t pos = position.address();
    const int32_t t = int32_t(cb_call(e, gf::frame_ticks));
    strike.countdown() = int16_t(strike.countdown() - t);
    kx5_matrix m = rebuild(object);
    // The forward speed is scaled by the ticks here and again in the move below.
    const kx5_vector v = {{strike.sideways_speed(), i32(int64_t(t) * strike.step()), strike.vertical_speed()}};
    kx5_vector w;
    kx5_mat_vec_mul_row(&m, &v, &w);
    for (size_t k = 0; k < 3; k++)
        strike.velocity()[k] = w.v[k];
    for (size_t k = 0; k < 3; k++)
        strike.position_before()[k] = position[k];
    for (size_t k = 0; k < 3; k++) {
        const int64_t ticks = int32_t(cb_call(e, gf::frame_ticks));
        position[k] = int32_t(int64_t(position[k]) + ticks * w.v[k]);
    }
    // The probes use the new position but the tilt from before the move.
    int32_t g[4];
    for (uint32_t k = 0; k < 4; k++) {
        const kx5_vector corner = corner_at(k);
        kx5_vector turned;
        kx5_mat_vec_mul_row(&m, &corner, &turned);
        int32_t point[3];
        for (size_t j = 0; j < 3; j++)
            point[j] = i32(int64_t(turned.v[j]) + position[j]);
        const guest_point at(point);
        g[k] = int32_t(cb_call(e, gf::grp_ground_height, at.at));
    }
    // Each tilt comes from the height difference of two probes over a run of 80: equal heights
    // give 0, a difference of 80 gives 45 degrees.
    object.angles()[0] = int16_t(-kx5_atan2(i32(int64_t(g[0]) - g[1]), CORNER_SPAN));
    object.angles()[1] = int16_t(kx5_atan2(i32(int64_t(g[3]) - g[2]), CORNER_SPAN));
    m = rebuild(object);
    const int32_t owner = strike.owner();
    const int32_t hit =
        int32_t(cb_call(e, gf::projectile_hit_test, pos, cb_word(owner), uint32_t(HIT_RADIUS), uint32_t(REGISTRY_ROW)));
    // Codes above 500 always end the strike; codes 1 to 500 do so only when the owner is not
    // human. A human's strike therefore runs on after code 3 but stops at 501.
    if (hit > LAST_CAR_CODE || (hit >= 1 && strike.human() == 0)) {
        end();
        cb_call(e, gf::obj_registry_set_step, uint32_t(REGISTRY_ROW), 0, 0);
        cb_call(e, gf::fx_explosion16, pos, 0);
        cb_call(e, gf::weapon_apply_hit, cb_word(hit), 0, 0, uint32_t(DAMAGE), strike.velocity().address(), cb_word(owner));
    }
    // After a hit end() has already zeroed the countdown, so control falls through here and the
    // strike finishes in the same frame, with both explosions.
    if (strike.countdown() >= 1)
        return;
    end();
    object.draw() = 0u;
    cb_call(e, gf::obj_registry_set_step, uint32_t(REGISTRY_ROW), 0, 0);
    position[2] = int32_t(int64_t(position[2]) + END_RAISE);
    cb_call(e, gf::fx_explosion24, pos, 0);
    // The round is charged here, at the end of the strike, and so once per strike whether it hit
    // or timed out.
    if (const uint32_t owner_record = strike.owner_weapons(); owner_record != 0) {
        const weapon_block owner_weapons{owner_record};
        owner_weapons.slot_ammo()[0] = int16_t(owner_weapons.slot_ammo()[0] - 1);
    }
}
