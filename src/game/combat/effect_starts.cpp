#include "game/combat/effect_starts.h"

#include "game/cars/car.h"
#include "game/guest/calls.h"
#include "host/runtime/guest_mem.h"

#include <cstdlib>
#include <initializer_list>

namespace {

using namespace cbfx;

constexpr int16_t BOSS_TYPE = 240;
constexpr int32_t WARP_SOUND = 23, PLACE_SOUND = 34, PRIORITY = 99, QUIET = 1500, POOL_STEP = 691;
constexpr uint32_t W_ACTIVE = 0, W_HUMAN = 1, W_PAIRED = 2, W_FRAMES = 4, W_OWN = 8, W_CAR = 32, W_EFFECT = 36;
constexpr uint32_t OBJ_SHOWN = 8, OBJ_POS = 232, OBJ_HEADING = 228;
constexpr uint32_t AI_HEARD = 50; // computer car: its sounds are heard only while this byte is set
constexpr uint32_t WHEEL_CONTACT[4] = {1452, 1524, 1596, 1668};
constexpr uint32_t WHEEL0_SURFACE = 1458;
constexpr int32_t FAR_AWAY = 24000;

uint32_t warp_at(int32_t k) { return WARPS + WARP_BYTES * uint32_t(k); }

// The listener placed at a point; its volume.
int32_t locate(const cb_env* e, uint32_t point)
{
    if (cb_call(e, gf::camera_variant) != 0)
        cb_call(e, gf::listener_locate_with, point, uint32_t(-1));
    else
        cb_call(e, gf::listener_locate, point);
    return int32_t(cb_call(e, gf::listener_volume));
}

void play(const cb_env* e, int32_t sound, int32_t volume)
{
    cb_call(e, gf::sound_play, uint32_t(sound), uint32_t(volume), cb_call(e, gf::listener_pan), PRIORITY);
}

} // namespace

void cb_warp_start(const cb_env* e, int32_t a, uint32_t car, bool human)
{
    if (a < 0 || a > 2)
        return;
    if (a == 0 && int16_t(g_rd16(car + car_type_at(human))) == BOSS_TYPE)
        return;
    const uint32_t w = warp_at(a);
    const uint8_t paired = g_rd8(w + W_PAIRED);
    if (g_rd8(w + W_ACTIVE) || (paired < 3 && g_rd8(warp_at(paired) + W_ACTIVE)))
        return;
    g_wr16(w + W_FRAMES, 0);
    g_wr8(w + W_ACTIVE, 1);
    g_wr8(w + W_HUMAN, human);
    g_wr32(w + W_CAR, car);
    const uint32_t o = g_rd32(w + W_EFFECT);
    if (o) {
        g_wr32(o + OBJ_SHOWN, 1);
        for (uint32_t i = 0; i < 3; i++)
            g_wr32(o + OBJ_POS + 4 * i, g_rd32(w + W_OWN + 4 * i));
    }
    if (!human && g_rd8(car + AI_HEARD) == 0)
        return;
    play(e, WARP_SOUND, locate(e, o ? o + OBJ_POS : w + W_OWN));
}

void cb_obj4b_place(const cb_env* e, uint32_t p)
{
    int32_t n = int32_t(g_rd32(POOL_B_CURSOR));
    if (n > 4) {
        n = 1;
        g_wr32(POOL_B_CURSOR, 1);
    }
    if (n < 0)
        return;
    const uint32_t o = g_rd32(POOL_B + 4 * uint32_t(n));
    if (!o)
        return;
    for (uint32_t i = 0; i < 3; i++)
        g_wr32(o + 4 + 4 * i, g_rd32(p + 4 * i));
    cb_call(e, gf::obj_registry_set_step, POOL_STEP, uint32_t(n), 1);
    g_wr32(POOL_B_CURSOR, uint32_t(n + 1));
    const int32_t v = locate(e, p);
    if (std::abs(v) >= QUIET)
        return;
    play(e, PLACE_SOUND, v);
}

void cb_track_vehicle_destroy(const cb_env* e, int32_t n)
{
    const uint32_t records = g_rd32(TRACK_WORD);
    if (!records || n < 0 || n > 1)
        return;
    const uint32_t t = records + TRACK_BYTES * uint32_t(n);
    g_wr32(t + 12, 1);
    const uint32_t o = g_rd32(t + 52);
    if (o)
        g_wr32(o + OBJ_SHOWN, 0);
    const int32_t s = int32_t(cb_call(e, gf::carsys_track_surface_index, uint32_t(n)));
    const int32_t cars = int32_t(cb_call(e, gf::carsys_human_count));
    for (int32_t i = 0; i < cars; i++) {
        const uint32_t car = cb_call(e, gf::carsys_human_get, uint32_t(i));
        bool touching = false;
        for (uint32_t b : WHEEL_CONTACT)
            touching |= g_rd8(car + b) != 0;
        if (touching && int16_t(g_rd16(car + WHEEL0_SURFACE)) == s)
            cb_call(e, gf::car_spin_hit, car, 1, 4, 1);
    }
    // The moving surface is sent out of the arena.
    const int32_t heading = o ? int16_t(g_rd16(o + OBJ_HEADING)) : 0;
    const uint32_t point = rt_frame_push(12);
    g_wr32(point, FAR_AWAY);
    g_wr32(point + 4, FAR_AWAY);
    g_wr32(point + 8, 0);
    cb_call(e, gf::track_vehicle_surface_set, uint32_t(n), point, 0, uint32_t(heading));
    rt_frame_pop(12);
}
