#include "game/combat/weapon_setup.h"

#include "game/cars/record_fields.h"
#include "game/cars/weapon_block.h"

namespace {

using namespace weapon_fields;

struct type_row {
    int16_t type;
    int8_t slot0_cap;
    int16_t slot0_interval;
};
constexpr type_row BLOCK_TYPES[] = {{16, 5, 1080},  {32, 5, 3600},  {48, 3, 3300},  {64, 5, 3600},  {80, 3, 4200},
                                    {96, 5, 2100},  {112, 5, 4800}, {128, 4, 2100}, {144, 5, 2100}, {160, 3, 1080},
                                    {176, 5, 2100}, {208, 5, 1200}, {224, 5, 1080}, {240, 5, 2100}};

struct turbo_row {
    int16_t type, grip, speed;
};
constexpr turbo_row TURBO_TYPES[] = {{16, 30, 92},   {32, 35, 96},   {48, 25, 127},  {64, 30, 101}, {80, 5, 125},
                                     {96, 15, 121},  {112, 25, 111}, {128, 13, 131}, {160, 14, 141}, {176, 30, 103},
                                     {192, 35, 92},  {208, 25, 113}, {224, 60, 127}, {240, 100, 127}};
constexpr turbo_row TURBO_DEFAULT = {0, 28, 119};

// A sprite attached to the car ends with its current pass.
void end_sprite(uint32_t sprite)
{
    if (sprite)
        g_put16(sprite + 12, 0);
}

} // namespace

uint32_t cb_weapon_block_init(const cb_env* e, uint32_t car, uint32_t block, bool human)
{
    const int16_t type = int16_t(g_rd16(car + car_type_at(human)));
    g_wr8(block + SPECIAL_KIND, KIND_NONE);
    g_wr8(block + SELECTED_SLOT, 0);
    static constexpr int16_t START_AMMO[SLOTS] = {2, 2, 0, 0, 0, 1, 0, 0};
    for (int n = 0; n < SLOTS; n++)
        g_put16(block + slot_ammo(n), START_AMMO[n]);
    g_put16(block + WORD_54, 0);
    g_put16(block + SPECIAL_COOLDOWN, 0);
    g_put16(block + GUN_COOLDOWN, 0);
    for (uint32_t b = INVISIBLE_FLAG; b <= GUN_SIDE; b++)
        g_wr8(block + b, 0);
    g_put16(block + WORD_42, 99);
    g_put16(block + REFILL_WORDS, 0);
    g_put16(block + REFILL_WORDS + 2, 0);
    g_put16(block + AMMO_TOTAL, 5);
    g_put16(block + SLOT0_TIMER, 0);
    g_put16(block + SPECIAL_ENERGY, ENERGY_FULL);
    g_put16(block + RESERVE, 200);
    g_put16(block + INVISIBLE_TIMER, 0);

    uint32_t result = uint32_t(int32_t(type));
    const type_row* row = nullptr;
    for (const type_row& r : BLOCK_TYPES)
        if (r.type == type)
            row = &r;
    if (row) {
        g_put8(block + SLOT0_CAP, row->slot0_cap);
        g_put16(block + AMMO_CAPACITY, 24);
        g_put16(block + SLOT0_INTERVAL, row->slot0_interval);
    } else if (type == 192) {
        g_put16(block + SLOT0_INTERVAL, 3000);
        result = cb_call(e, gf::slam_state_init, block);
        g_put16(block + AMMO_CAPACITY, 24);
        g_put8(block + SLOT0_CAP, 3);
    } else {
        g_put8(block + SLOT0_CAP, 5);
        g_put16(block + AMMO_CAPACITY, 10);
    }
    end_sprite(g_rd32(block + BURN_SPRITE));
    end_sprite(g_rd32(block + ATTACHED_SPRITE));
    return result;
}

void cb_car_turbo_set(const cb_env* e, uint32_t car, bool on)
{
    using namespace cb_weapon;
    if (on) {
        g_put16(car + TURBO_ON, 1);
        g_put16(car + TURBO_SPEED, g_rd16(car + TURBO_SPEED) + 60);
        g_put16(car + TURBO_GRIP, 100);
    } else {
        const int16_t type = int16_t(g_rd16(car + car_type_at(true)));
        turbo_row row = TURBO_DEFAULT;
        for (const turbo_row& r : TURBO_TYPES)
            if (r.type == type)
                row = r;
        g_put16(car + TURBO_ON, 0);
        g_put16(car + TURBO_GRIP, row.grip);
        g_put16(car + TURBO_SPEED, row.speed);
    }
    const int32_t v = g_s16(car + TURBO_SPEED);
    g_put16(car + TURBO_SPEED_3_4, 3 * v / 4);
    g_put16(car + TURBO_SPEED_2_3, 2 * v / 3);
    cb_call(e, gf::car_stats_derive, car_block_at(car, true, CAR_STATS));
}
