/*
 * Flies one body at a target and damages the victim on contact. Each frame it first checks the
 * reasons to give up, then aims afresh at the target's current position, moves, and tests for
 * contact. Positions and angles are reached through addresses in the record, so writing body or
 * angles moves the real object.
 */
#include "game/combat/homing_leap.h"

#include "game/guest/fields.h"
#include "game/guest/calls.h"
#include "game/guest/point.h"
#include "host/gamelib/kx5math.h"

using namespace cbl;

namespace {

void set_step(const cb_env* e, uint32_t moving)
{
    cb_call(e, gf::obj_registry_set_step, uint32_t(REGISTRY_ROW), 0, moving);
}

using point3 = guest::array<int32_t, 3>;

int32_t diff(point3 target, point3 body, size_t k) { return i32(int64_t(target[k]) - body[k]); }

} // namespace

void cb_homing_leap_update(const cb_env* e)
{
    const leap_record r(RECORD);
    if (r.active() == 0)
        return;
    const point3 body(r.body_position()), angles(r.body_angles()), target(r.target_position());
    const bool broken = guest::ref<int16_t>(r.guard()) <= 1;
    // A watched value that started at 100 lets the leap go on at 95 and ends it at 94. Only a
    // broken guard adds an explosion; the other two endings are quiet.
    if (r.flight() > MAX_FLIGHT || broken ||
        int64_t(r.watched_start()) - guest::ref<int32_t>(r.watched()).get() > 5) {
        r.active() = 0;
        set_step(e, 0);
        if (broken) {
            cb_call(e, gf::fx_explosion12, body.address(), 0);
            cb_call(e, gf::fx_smoke_small, body.address(), 0);
        }
        return;
    }
    const int32_t dx = diff(target, body, 0), dy = diff(target, body, 1), dz = diff(target, body, 2);
    const int32_t h = int32_t(kx5_isqrt64(uint64_t(int64_t(dx) * dx + int64_t(dy) * dy)));
    const int32_t yaw = kx5_atan2(dx, dy == 0 ? 1 : dy);
    const int32_t pitch = kx5_atan2(dz, h == 0 ? 1 : h);
    // Only the visible heading eases toward the target; the movement below uses the full yaw at
    // once.
    angles[2] = kx5_angle_interp(angles[2], yaw, 11);
    r.flight() += int32_t(cb_call(e, gf::frame_ticks));
    kx5_vector step = {{0, 0, 0}};
    if (r.flight() > STILL_UNTIL) {
        // forward is the middle word of velocity, so this step must come before velocity is read
        // into v.
        r.forward() = kx5_angle_step(r.forward(), r.cruise(), 5);
        const kx5_angles a = {{int16_t(-pitch), 0, int16_t(yaw)}};
        kx5_matrix m;
        kx5_build_matrix(&a, &m);
        const kx5_vector v = {{r.velocity()[0], r.velocity()[1], r.velocity()[2]}};
        kx5_mat_vec_mul_row(&m, &v, &step);
        for (size_t k = 0; k < 3; k++)
            body[k] = i32(int64_t(body[k]) + step.v[k]);
        set_step(e, 1);
    }
    // diff reads the body again, so this tests the position after the move. All three axes must be
    // within 119.
    for (size_t k = 0; k < 3; k++)
        if (abs64(diff(target, body, k)) > REACH)
            return;
    r.active() = 0;
    cb_call(e, gf::fx_explosion12, target.address(), 0);
    cb_call(e, gf::fx_smoke_small, target.address(), 0);
    const guest_point push(step.v);
    cb_call(e, gf::car_damage, cb_word(r.victim()), uint32_t(DAMAGE), push.at, 2, cb_word(r.attacker()));
    set_step(e, 0);
}
