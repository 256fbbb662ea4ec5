#include "game/combat/crush.h"

#include "game/cars/car_record.h"
#include "game/combat/car_spin.h"
#include "game/combat/distances.h"
#include "game/guest/fields.h"
#include "host/gamelib/core_rt.h"

#include <algorithm>

namespace
{

// A wheel probe's lift word and position (x, z), from the probe block.
constexpr uint32_t PROBE_SIZE = 72, PROBE_LIFT = 48, PROBE_X = 84, PROBE_Z = 88;
// The scene object's position.
constexpr uint32_t OBJ_POSITION = 232;

} // namespace

void gp_car_crush_contact(const crush_record* r, uint32_t car_at, bool human)
{
    const car_record car{car_at, human};
    const uint32_t probes = car.probes().address();
    const stats_block s = car.stats();
    car.controls().grabbing() = 0;
    const uint32_t object = r->entity(r->user, s.ridden_owner());
    car_record ridden;
    if (object) {
        const int32_t radius = s.crush_radius(), lift = s.crush_lift();
        const int32_t ox = g_s32(object + OBJ_POSITION), oz = g_s32(object + OBJ_POSITION + 4);
        int32_t best = 32767;
        bool contact = false;
        for (uint32_t k = 0; k < 4; k++) {
            const uint32_t p = probes + PROBE_SIZE * k;
            const int32_t d = gp_flat_distance(g_s32(p + PROBE_X), g_s32(p + PROBE_Z), ox, oz);
            if (d < radius) {
                contact = true;
                g_put16(p + PROBE_LIFT, int16_t(lift - lift * d / radius / 2));
                best = std::min(best, d);
            } else {
                g_put16(p + PROBE_LIFT, 0);
            }
        }
        if (contact)
            car.controls().grabbing() = 1;
        int32_t index = 0;
        uint8_t ridden_human = 0;
        if (r->entity_car(r->user, object, &ridden_human, &index))
            ridden = {ridden_human ? r->human_car(r->user, index) : r->ai_car(r->user, index), ridden_human != 0};
        if (contact) {
            if (best >= radius / 2)
                return;
            const motion_block mo = car.motion();
            const int32_t x = mo.x(), z = mo.y(), h = mo.height();
            int32_t point[3];
            point[0] = x + (kx5_rand() & 63) - 32;
            point[1] = z + (kx5_rand() & 63) - 32;
            point[2] = std::max(1, h - 32 - (kx5_rand() & 31));
            r->debris(r->user, kx5_rand() & 3, point);
            const int pick = kx5_rand() & 15;
            if (pick == 0)
                fx_at_point(r, gf::fx_smoke_a2, point);
            else if (pick == 1)
                fx_at_point(r, gf::fx_smoke_c3, point);
            else if (pick <= 5)
                fx_at_point(r, gf::fx_smoke_c2, point);
            if ((kx5_rand() & 15) == 1) {
                const int32_t exact[3] = {x, z, h};
                fx_at_point(r, gf::fx_explosion8, exact);
            }
            if (ridden.at) {
                const auto health = ridden.stats().health();
                if (ridden.stats().health_top_up() != 0 && r->frame % 4 == 0 && health > 0)
                    health -= 1;
            }
            return;
        }
    }
    for (uint32_t k = 0; k < 4; k++)
        g_put16(probes + PROBE_SIZE * k + PROBE_LIFT, 0);
    if (ridden.at)
        ridden.controls().grabbed() = 0;
}
