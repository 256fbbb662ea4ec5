// The combat rules' blast table and the machine guns of every car.
#include "bind/guest_call.h"
#include "game/combat/car_parts.h"
#include "game/combat/cb_area.h"
#include "game/combat/cb_guns.h"
#include "host/gamelib/kx5math.h"
#include "host/runtime/bind.h"
#include "host/runtime/guest_mem.h"

namespace {

// Connects area damage, gun updates and spinning car parts to their guest addresses. All three
// reach the game through bind_guest_call, and area damage also lends it host vectors on guest
// frames.
constexpr uint32_t VEC_FRAME = 16;

uint32_t vec_push(void*, const int32_t vec[3])
{
    // The vector fills 12 of the 16 bytes and the rest stay 0. The address holds until the
    // matching vec_pop, so pushes and pops must nest.
    const uint32_t v = rt_frame_push(VEC_FRAME);
    g_fill(v, 0, VEC_FRAME);
    for (uint32_t k = 0; k < 3; k++)
        g_wr32(v + 4 * k, uint32_t(vec[k]));
    return v;
}

void vec_pop(void*) { rt_frame_pop(VEC_FRAME); }

const area_env area = {bind_guest_call, vec_push, vec_pop, nullptr};
const cb_env guns = {bind_guest_call, nullptr};
const cb_env parts = {bind_guest_call, nullptr};

uint64_t b_parts_spin(const uint32_t* w, int n)
{
    cb_car_parts_spin(&parts, rt_arg(w, n, 0), int32_t(rt_arg(w, n, 1)));
    return 0;
}

uint64_t b_area_damage(const uint32_t* w, int n)
{
    cb_area_damage(&area, rt_arg(w, n, 0), rt_arg(w, n, 1), rt_arg(w, n, 2));
    return 0;
}

uint64_t b_update_guns(const uint32_t* w, int n)
{
    // Both timing values are set before the guns run, so the math code works with this frame's.
    kx5_set_frame_ticks60(g_rd16(GAME_TICKS60));
    kx5_set_frame_fps(g_rd32(GAME_FPS));
    cb_update_guns(&guns, n > 0 ? w[0] : 0, n > 1 && w[1] != 0);
    return 0;
}

} // namespace

RT_BIND_TABLE(combat_a)
{
    rt_bind(0x443c9c, b_update_guns, "UpdateGuns");
    rt_bind(0x449f10, b_area_damage, "areaDamage", 3);
    rt_bind(0x453538, b_parts_spin, "carPartsSpin");
}
