#include "game/ai/weapon_choice.h"

#include "game/ai/driver_env.h"
#include "game/combat/car_record.h"
#include "host/gamelib/core_rt.h"

namespace
{

constexpr uint32_t QUADRANT = 200, LETTER = ai_field::WEAPONS + 12, CHOICE = ai_field::WEAPONS + 13,
                   RELOAD = ai_field::WEAPONS + 38, FRONT_TABLE = ai_field::WEAPONS + 56,
                   REAR_TABLE = ai_field::WEAPONS + 60;
constexpr uint8_t LETTER_NONE = 107, LETTER_D = 100, LETTER_E = 101;
constexpr int16_t TYPE_160 = 160;

// The first region that holds all n bytes at a; none gives weights 0.
bool table_ok(const guest_region_table* t, uint32_t a, uint32_t n)
{
    for (uint32_t i = 0; i < t->count; i++) {
        const guest_region& r = t->region[i];
        if (uint64_t(a) >= r.base && uint64_t(a) + n <= uint64_t(r.base) + r.size)
            return true;
    }
    return false;
}

} // namespace

void gp_ai_weapon_fire_decide(const ai_fire_record* rec, uint32_t car)
{
    const guest_region_table* mem = rec->mem;
    const int16_t type = gp_rd16(mem, car + ai_field::CAR_TYPE);
    if (gp_rd8(mem, car + AI_IN_RANGE) == 0 && type != AI_BOSS_TYPE)
        return;
    const uint8_t quadrant = gp_rd8(mem, car + QUADRANT);
    if (gp_rd16(mem, car + RELOAD) <= 1 && quadrant <= 1) {
        const bool front = quadrant == 0;
        const uint32_t table = uint32_t(gp_rd32(mem, car + (front ? FRONT_TABLE : REAR_TABLE)));
        const uint32_t count = front ? 9 : 10;
        uint8_t w[10] = {};
        if (table_ok(mem, table, count))
            for (uint32_t i = 0; i < count; i++)
                w[i] = gp_rd8(mem, table + i);
        const int32_t r = kx5_rand() / 328;
        int32_t s = 0;
        int choice = 8;
        for (int i = 0; i < 8 && choice == 8; i++) {
            s += w[i];
            if (r < s)
                choice = i;
        }
        if (choice < 8) {
            if (type == TYPE_160 && choice == 0 && front)
                choice = gp_rd8(mem, car + CHOICE) == 0 ? 1 : 0;
            gp_wr8(mem, car + LETTER, LETTER_NONE);
            gp_wr8(mem, car + CHOICE, uint8_t(choice));
        } else {
            gp_wr8(mem, car + CHOICE, 8);
            uint8_t letter = LETTER_NONE;
            if (r < s + w[8])
                letter = LETTER_D;
            else if (!front && r < s + w[8] + w[9])
                letter = LETTER_E;
            gp_wr8(mem, car + LETTER, letter);
        }
    }
    rec->act(rec->user, car, 0);
}
