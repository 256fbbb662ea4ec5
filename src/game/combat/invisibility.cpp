/*
 * Counts down each invisible human car's timer and switches its body and scene object off and on
 * at fixed points. The visibility tests use the timer as the last frame left it, while the sparkle
 * and the ending use the newly reduced value.
 */
#include "game/combat/invisibility.h"

#include "game/cars/car_record.h"
#include "game/guest/fields.h"
#include "game/guest/calls.h"
#include "game/render/scene_objects.h"

using namespace cbi;

namespace {

void sparkle(const cb_env* e, uint32_t object)
{
    // The sound is placed at the car itself, and only the spark uses the jittered point q.
    const uint32_t pos = scene_object(object).position().address();
    const uint32_t q = cb_call(e, gf::math_jitter_pos, pos, uint32_t(JITTER), uint32_t(JITTER), uint32_t(JITTER));
    if (cb_call(e, gf::camera_variant) != 0)
        cb_call(e, gf::listener_locate_with, pos, cb_word(-1));
    else
        cb_call(e, gf::listener_locate, pos);
    const uint32_t volume = cb_call(e, gf::listener_volume), pan = cb_call(e, gf::listener_pan);
    cb_call(e, gf::sound_play, uint32_t(SPARKLE_SOUND), volume, pan, uint32_t(PRIORITY));
    cb_call(e, gf::fx_spark_blue, q, 1);
}

} // namespace

void cb_invisibility_update(const cb_env* e)
{
    const int32_t count = int32_t(cb_call(e, gf::carsys_human_count));
    for (int32_t i = 0; i < count; i++) {
        const car_record car{cb_call(e, gf::carsys_human_get, uint32_t(i)), true};
        const weapon_block wb = car.weapons();
        if (wb.invisible() == 0)
            continue;
        const uint32_t object = cb_call(e, gf::carsys_human_object, uint32_t(i));
        const uint32_t type = car.type();
        int32_t t = wb.invisible_timer();
        // The body is hidden only on an exact match, so the timer has to start at 360 and reach
        // this line before any ticks are taken off.
        if (t == START)
            cb_call(e, gf::car_body_object_hide, type);
        if (t >= HIDDEN_FROM && t <= HIDDEN_UNTIL)
            scene_object(object).draw() = 0u;
        if (t <= SHOW_AT && scene_object(object).draw() == 0) {
            cb_call(e, gf::car_body_object_show, type);
            scene_object(object).draw() = 1u;
        }
        t -= int32_t(cb_call(e, gf::frame_ticks));
        wb.invisible_timer() = int16_t(t);
        t = wb.invisible_timer();
        // At 2 ticks a frame, sparkles run while the new value goes from 358 to 336, stop at 334,
        // and return at 24.
        if (t < HIDDEN_FROM || t > HIDDEN_UNTIL - 1)
            sparkle(e, object);
        if (t < 1)
            wb.invisible() = 0;
    }
}
