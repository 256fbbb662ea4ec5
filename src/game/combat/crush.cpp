/*
 * Handles one car's contact with the car it rides on. Flat distances from the four wheels to the
 * ridden object decide the wheel lifts and the grabbing flag, and the nearest wheel decides
 * whether debris, smoke and damage follow. Without contact the lifts go back to 0 and the ridden
 * car's grabbed flag is cleared.
 */
#include "game/combat/crush.h"

#include "game/cars/car_record.h"
#include "game/combat/car_spin.h"
#include "game/combat/distances.h"
#include "game/render/scene_objects.h"
#include "host/gamelib/core_rt.h"

#include <algorithm>

void gp_car_crush_contact(const crush_record* r, uint32_t car_at, bool human)
{
    const car_record car{car_at, human};
    const stats_block s = car.stats();
    car.controls().grabbing() = 0;
    const uint32_t object = r->entity(r->user, s.ridden_owner());
    car_record ridden;
    if (object) {
        const int32_t radius = s.crush_radius(), lift = s.crush_lift();
        const auto at = scene_object(object).position();
        const int32_t ox = at[0], oz = at[1];
        int32_t best = 32767;
        bool contact = false;
        for (int k = 0; k < 4; k++) {
            // The wheel's lift is the first of its height terms.
            const wheel_probe w = car.wheel(k);
            const int32_t d = gp_flat_distance(w.x(), w.y(), ox, oz);
            if (d < radius) {
                contact = true;
                // The lift falls from full at the centre to about half at the rim: lift 20 and
                // radius 100 give 15 at distance 50. A distance below the radius also means that
                // the divisor is not 0.
                w.height_terms()[0] = int16_t(lift - lift * d / radius / 2);
                best = std::min(best, d);
            } else {
                w.height_terms()[0] = 0;
            }
        }
        if (contact)
            car.controls().grabbing() = 1;
        int32_t index = 0;
        uint8_t ridden_human = 0;
        if (r->entity_car(r->user, object, &ridden_human, &index))
            ridden = {ridden_human ? r->human_car(r->user, index) : r->ai_car(r->user, index), ridden_human != 0};
        if (contact) {
            // Outside the inner half of the radius the wheels are lifted but nothing is thrown or
            // damaged.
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
                // One point every fourth frame, and only above 0, so grinding cannot take the
                // health below zero.
                if (ridden.stats().health_top_up() != 0 && r->frame % 4 == 0 && health > 0)
                    health -= 1;
            }
            return;
        }
    }
    // Also reached when no object is found, so lifts from an earlier contact do not stay on the
    // wheels.
    for (int k = 0; k < 4; k++)
        car.wheel(k).height_terms()[0] = 0;
    if (ridden.at)
        ridden.controls().grabbed() = 0;
}
