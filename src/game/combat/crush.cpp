#include "game/combat/crush.h"

#include "game/combat/car_record.h"
#include "game/combat/car_spin.h"
#include "game/combat/distances.h"
#include "host/gamelib/core_rt.h"

#include <algorithm>

namespace
{

constexpr uint32_t HUMAN_PROBES = 1420, AI_PROBES = 1488, PROBE_SIZE = 72, PROBE_LIFT = 48, PROBE_X = 84,
                   PROBE_Z = 88;
constexpr uint32_t ST_RIDDEN = 150, ST_CRUSH_RADIUS = 48, ST_CRUSH_LIFT = 50;
constexpr uint32_t CTL_CONTACT = 20;

} // namespace

void gp_car_crush_contact(const crush_record* r, uint32_t car, bool human)
{
    const guest_region_table* m = r->mem;
    const combat_car_layout& l = combat_layout(human);
    gp_host(m, car, human ? HUMAN_CAR_SIZE : AI_CAR_SIZE);
    const uint32_t probes = car + (human ? HUMAN_PROBES : AI_PROBES), s = car + l.stats, mo = car + l.motion;
    gp_wr8(m, car + l.control + CTL_CONTACT, 0);
    const uint32_t object = r->entity(r->user, gp_rd16(m, s + ST_RIDDEN));
    uint32_t ridden = 0;
    uint8_t ridden_human = 0;
    if (object) {
        const int32_t radius = gp_rd16(m, s + ST_CRUSH_RADIUS), lift = gp_rd16(m, s + ST_CRUSH_LIFT);
        const int32_t ox = gp_rd32(m, object + OBJ_POSITION), oz = gp_rd32(m, object + OBJ_POSITION + 4);
        int32_t best = 32767;
        bool contact = false;
        for (uint32_t k = 0; k < 4; k++) {
            const uint32_t p = probes + PROBE_SIZE * k;
            const int32_t d = gp_flat_distance(gp_rd32(m, p + PROBE_X), gp_rd32(m, p + PROBE_Z), ox, oz);
            if (d < radius) {
                contact = true;
                gp_wr16(m, p + PROBE_LIFT, int16_t(lift - lift * d / radius / 2));
                best = std::min(best, d);
            } else {
                gp_wr16(m, p + PROBE_LIFT, 0);
            }
        }
        if (contact)
            gp_wr8(m, car + l.control + CTL_CONTACT, 1);
        int32_t index = 0;
        if (r->entity_car(r->user, object, &ridden_human, &index))
            ridden = ridden_human ? r->human_car(r->user, index) : r->ai_car(r->user, index);
        if (contact) {
            if (best >= radius / 2)
                return;
            const int32_t x = gp_rd32(m, mo + MOTION_POSITION), z = gp_rd32(m, mo + MOTION_POSITION + 4),
                          h = gp_rd32(m, mo + MOTION_POSITION + 8);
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
            if (ridden) {
                const uint32_t rs = ridden + combat_layout(ridden_human != 0).stats;
                const int32_t health = gp_rd32(m, rs + ST_HEALTH);
                if (gp_rd32(m, rs + ST_MORTAL) != 0 && r->frame % 4 == 0 && health > 0)
                    gp_wr32(m, rs + ST_HEALTH, health - 1);
            }
            return;
        }
    }
    for (uint32_t k = 0; k < 4; k++)
        gp_wr16(m, probes + PROBE_SIZE * k + PROBE_LIFT, 0);
    if (ridden)
        gp_wr8(m, ridden + combat_layout(ridden_human != 0).control + CTL_NO_SPIN, 0);
}
