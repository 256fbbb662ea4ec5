#include "game/combat/invisibility.h"

#include "game/cars/record_fields.h"
#include "game/combat/weapon_block.h"
#include "game/guest/calls.h"

using namespace cbi;

namespace {

void sparkle(const cb_env* e, uint32_t object)
{
    const uint32_t pos = object + OBJ_POS;
    const uint32_t q = cb_call(e, F_JITTER, pos, uint32_t(JITTER), uint32_t(JITTER), uint32_t(JITTER));
    if (cb_call(e, F_CAMERA_VARIANT) != 0)
        cb_call(e, F_MUSIC_CALL, pos, cb_word(-1));
    else
        cb_call(e, F_MUSIC_CALL0, pos);
    const uint32_t volume = cb_call(e, F_VOLUME), pan = cb_call(e, F_PAN);
    cb_call(e, F_SOUND_PLAY, uint32_t(SPARKLE_SOUND), volume, pan, uint32_t(PRIORITY));
    cb_call(e, F_SPARK_BLUE, q, 1);
}

} // namespace

void cb_invisibility_update(const cb_env* e)
{
    const int32_t count = int32_t(cb_call(e, F_HUMAN_COUNT));
    for (int32_t i = 0; i < count; i++) {
        const uint32_t car = cb_call(e, F_HUMAN_GET, uint32_t(i));
        const uint32_t wb = weapon_block_of(car, true);
        if (g_rd8(wb + weapon_block::INVISIBLE_FLAG) == 0)
            continue;
        const uint32_t object = cb_call(e, F_HUMAN_OBJECT, uint32_t(i));
        const uint32_t type = uint32_t(g_s16(car + car_type_at(true)));
        int32_t t = g_s16(wb + weapon_block::INVISIBLE_TIMER);
        if (t == START)
            cb_call(e, F_BODY_HIDE, type);
        if (t >= HIDDEN_FROM && t <= HIDDEN_UNTIL)
            g_wr32(object + OBJ_SHOWN, 0);
        if (t <= SHOW_AT && g_rd32(object + OBJ_SHOWN) == 0) {
            cb_call(e, F_BODY_SHOW, type);
            g_wr32(object + OBJ_SHOWN, 1);
        }
        t -= int32_t(cb_call(e, F_TICKS));
        g_put16(wb + weapon_block::INVISIBLE_TIMER, t);
        t = int16_t(t);
        if (t < HIDDEN_FROM || t > HIDDEN_UNTIL - 1)
            sparkle(e, object);
        if (t < 1)
            g_wr8(wb + weapon_block::INVISIBLE_FLAG, 0);
    }
}
