#include "game/combat/invisibility.h"

#include "game/cars/record_fields.h"
#include "game/cars/weapon_block.h"
#include "game/guest/calls.h"

using namespace cbi;

namespace {

void sparkle(const cb_env* e, uint32_t object)
{
    const uint32_t pos = object + OBJ_POS;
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
        const uint32_t car = cb_call(e, gf::carsys_human_get, uint32_t(i));
        const uint32_t wb = weapon_block_of(car, true);
        if (g_rd8(wb + weapon_fields::INVISIBLE_FLAG) == 0)
            continue;
        const uint32_t object = cb_call(e, gf::carsys_human_object, uint32_t(i));
        const uint32_t type = uint32_t(g_s16(car + car_type_at(true)));
        int32_t t = g_s16(wb + weapon_fields::INVISIBLE_TIMER);
        if (t == START)
            cb_call(e, gf::car_body_object_hide, type);
        if (t >= HIDDEN_FROM && t <= HIDDEN_UNTIL)
            g_wr32(object + OBJ_SHOWN, 0);
        if (t <= SHOW_AT && g_rd32(object + OBJ_SHOWN) == 0) {
            cb_call(e, gf::car_body_object_show, type);
            g_wr32(object + OBJ_SHOWN, 1);
        }
        t -= int32_t(cb_call(e, gf::frame_ticks));
        g_put16(wb + weapon_fields::INVISIBLE_TIMER, t);
        t = int16_t(t);
        if (t < HIDDEN_FROM || t > HIDDEN_UNTIL - 1)
            sparkle(e, object);
        if (t < 1)
            g_wr8(wb + weapon_fields::INVISIBLE_FLAG, 0);
    }
}
