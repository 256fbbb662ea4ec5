/*
 * Finds a target by turning each candidate's offset into the firing car's own axes and keeping the
 * one nearest along the forward axis. cb_target_pick fills one picker with the car's rotation and
 * position, offers it the computer cars, and turns to the human cars only if none of those fitted.
 * A computer car therefore wins even over a nearer human one.
 */
#include "game/combat/target_cone.h"

#include "game/cars/car_record.h"
#include "game/guest/calls.h"
#include "game/render/scene_objects.h"
#include "host/gamelib/kx5math.h"
#include "host/runtime/guest_mem.h"

#include <initializer_list>

namespace {

// Matrix, own position and rear must be set before the first offer. A best of 0 means no candidate
// yet, which no accepted distance can equal, as the least is 12.
struct picker {
    kx5_matrix m;
    int32_t own[3];
    bool rear;
    int32_t best = 0;
    uint32_t out = 0;

    // Offers a candidate object; height_limit applies the computer cars' limit.
    void offer(uint32_t object, bool height_limit)
    {
        const auto position = scene_object(object).position();
        const uint32_t p = position.address();
        kx5_vector d, l;
        for (size_t k = 0; k < 3; k++)
            d.v[k] = int32_t(uint32_t(position[k].get()) - uint32_t(own[k]));
        kx5_mat_vec_mul_col(&m, &d, &l);
        // Widened to 64 bits so that negating the lowest 32-bit value cannot overflow.
        const int64_t side = l.v[0] < 0 ? -int64_t(l.v[0]) : l.v[0];
        int32_t dist;
        if (!rear) {
            // The cone opens 45 degrees to each side: at 1000 ahead, a side offset of 1000 passes
            // and 1001 does not.
            if (l.v[1] < cbt::NEAR || l.v[1] > cbt::FAR || side > l.v[1])
                return;
            if (height_limit && l.v[2] > cbt::AI_HEIGHT)
                return;
            dist = l.v[1];
        } else {
            if (l.v[1] < -cbt::FAR || l.v[1] > -cbt::NEAR || side > -int64_t(l.v[1]))
                return;
            dist = -l.v[1];
        }
        // On equal distances the earlier candidate stays.
        if (best == 0 || dist < best) {
            best = dist;
            out = p;
        }
    }
};

} // namespace

uint32_t cb_target_pick(const cb_env* e, int32_t id, bool human, bool rear)
{
    // Outside single player a computer car gets human car 0 at once, with no test of cone or
    // health.
    if (!human && cb_call(e, gf::is_singleplayer) == 0)
        return scene_object(cb_call(e, gf::carsys_human_object, 0)).position().address();
    const uint32_t self =
        human ? cb_call(e, gf::carsys_human_object, uint32_t(id)) : cb_call(e, gf::ai_car_object, uint32_t(id));
    picker pk;
    pk.rear = rear;
    const scene_object own{self};
    for (size_t k = 0; k < 9; k++)
        pk.m.m[k] = own.rotation()[k];
    for (size_t k = 0; k < 3; k++)
        pk.own[k] = own.position()[k];
    const int32_t ais = int32_t(cb_call(e, gf::carsys_ai_count));
    // A firing computer car needs no skip here: its own offset is 0, which the near limit rejects
    // in both directions.
    for (int32_t i = 0; i < ais; i++) {
        const uint32_t object = cb_call(e, gf::ai_car_object, uint32_t(i));
        if (object == 0)
            continue;
        if (car_record{cb_call(e, gf::carsys_ai_get, uint32_t(i)), false}.stats().health() <= 0)
            continue;
        pk.offer(object, !rear);
    }
    if (pk.out != 0)
        return pk.out;
    pk.best = 0;
    const int32_t humans = int32_t(cb_call(e, gf::carsys_human_count));
    for (int32_t i = 0; i < humans; i++) {
        if (human && i == id)
            continue;
        const uint32_t object = cb_call(e, gf::carsys_human_object, uint32_t(i));
        if (object == 0)
            continue;
        if (!rear && car_record{cb_call(e, gf::carsys_human_get, uint32_t(i)), true}.stats().health() <= 0)
            continue;
        pk.offer(object, false);
    }
    return pk.out;
}
