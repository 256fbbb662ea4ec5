/*
 * Starts three one-off effects for other code: a warp for a car, the next object of a small pool,
 * and the removal of a track vehicle. Each entry point checks its index and the state it depends
 * on before it starts anything. The warp and the pool object also make a sound through one shared
 * listener, which has to be placed at the sound's point before its volume and pan are read.
 */
#include "game/combat/effect_starts.h"

#include "game/cars/car_record.h"
#include "game/combat/level_entities.h"
#include "game/guest/calls.h"
#include "game/render/models.h"
#include "game/render/scene_objects.h"
#include "game/cars/track_vehicle_record.h"
#include "host/runtime/guest_mem.h"

#include <cstdlib>
#include <initializer_list>

namespace {

using namespace cbfx;

constexpr int16_t BOSS_TYPE = 240;
constexpr int32_t WARP_SOUND = 23, PLACE_SOUND = 34, PRIORITY = 99, QUIET = 1500, POOL_STEP = 691;
constexpr int32_t FAR_AWAY = 24000;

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
    // The pan belongs to wherever the listener was last placed, so locate has to run for the same
    // point first.
    cb_call(e, gf::sound_play, uint32_t(sound), uint32_t(volume), cb_call(e, gf::listener_pan), PRIORITY);
}

} // namespace

void cb_warp_start(const cb_env* e, int32_t a, uint32_t car, bool human)
{
    if (a < 0 || a > 2)
        return;
    const car_record c{car, human};
    if (a == 0 && c.type() == BOSS_TYPE)
        return;
    const warp_record w = warp_record::at(a);
    // A paired number of 3 or more means there is no partner to ask; otherwise a warp is refused
    // while either of the two is active.
    const uint8_t paired = w.paired();
    if (w.active() || (paired < 3 && warp_record::at(paired).active()))
        return;
    w.frames() = 0;
    w.active() = 1;
    w.human() = human;
    w.car() = car;
    const uint32_t o = w.effect();
    if (o) {
        scene_object(o).draw() = 1u;
        for (size_t i = 0; i < 3; i++)
            scene_object(o).position()[i] = w.own_position()[i];
    }
    // The warp is armed by now; only the sound is left out, for a computer car whose heard value
    // is 0.
    if (!human && c.heard() == 0)
        return;
    play(e, WARP_SOUND, locate(e, o ? scene_object(o).position().address() : w.own_position().address()));
}

void cb_obj4b_place(const cb_env* e, uint32_t p)
{
    int32_t n = cbl::kind_b_cursor;
    // After slot 4 the cursor is left at 5, and the next call wraps it to 1, so slot 0 is used
    // only when the cursor itself holds 0.
    if (n > 4) {
        n = 1;
        cbl::kind_b_cursor = 1;
    }
    if (n < 0)
        return;
    const dpc_offset o{cbl::pool(1)[size_t(n)]};
    if (!o)
        return;
    const guest::array<int32_t, 3> point{p};
    for (size_t i = 0; i < 3; i++)
        o.offset()[i] = point[i];
    cb_call(e, gf::obj_registry_set_step, POOL_STEP, uint32_t(n), 1);
    cbl::kind_b_cursor = n + 1;
    const int32_t v = locate(e, p);
    if (std::abs(v) >= QUIET)
        return;
    play(e, PLACE_SOUND, v);
}

void cb_track_vehicle_destroy(const cb_env* e, int32_t n)
{
    const uint32_t records = track_records;
    if (!records || n < 0 || n > 1)
        return;
    const track_vehicle_record t = guest::element<track_vehicle_record>(records, n);
    t.request() = 1;
    const uint32_t o = t.object();
    if (o)
        scene_object(o).draw() = 0u;
    const int32_t s = int32_t(cb_call(e, gf::carsys_track_surface_index, uint32_t(n)));
    const int32_t cars = int32_t(cb_call(e, gf::carsys_human_count));
    for (int32_t i = 0; i < cars; i++) {
        const car_record car{cb_call(e, gf::carsys_human_get, uint32_t(i)), true};
        bool touching = false;
        for (int b = 0; b < 4; b++)
            touching |= car.wheel(b).on_moving_surface() != 0;
        // Any of the four wheels can make the car count as touching, but which surface it stands
        // on is taken from wheel 0 alone.
        if (touching && car.wheel(0).moving_surface() == s)
            cb_call(e, gf::car_spin_hit, car.address(), 1, 4, 1);
    }
    // The moving surface is sent out of the arena.
    const int32_t heading = o ? scene_object(o).angles()[2] : 0;
    // The frame holds three int32 values and stays pushed until the call has returned, because the
    // call gets its address.
    const uint32_t point = rt_frame_push(12);
    const guest::array<int32_t, 3> far{point};
    far[0] = FAR_AWAY;
    far[1] = FAR_AWAY;
    far[2] = 0;
    cb_call(e, gf::track_vehicle_surface_set, uint32_t(n), point, 0, uint32_t(heading));
    rt_frame_pop(12);
}
