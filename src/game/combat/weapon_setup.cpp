/*
 * Gives a car its starting weapon block and switches a human car's turbo, both with small tables
 * keyed by car type. The block set-up writes the values common to all types, then the type's own,
 * and ends sprites still attached from before. The turbo switch edits the car's statistics in
 * place, works out two slower speeds from the top speed and has the game derive the statistics
 * again.
 */
#include "game/combat/weapon_setup.h"

#include "game/cars/car_record.h"

namespace {

struct type_row {
    int16_t type;
    int8_t slot0_cap;
    int16_t slot0_interval;
};
// Type 192 has no row because the set-up handles it in a branch of its own.
constexpr type_row BLOCK_TYPES[] = {{16, 5, 1080},  {32, 5, 3600},  {48, 3, 3300},  {64, 5, 3600},  {80, 3, 4200},
                                    {96, 5, 2100},  {112, 5, 4800}, {128, 4, 2100}, {144, 5, 2100}, {160, 3, 1080},
                                    {176, 5, 2100}, {208, 5, 1200}, {224, 5, 1080}, {240, 5, 2100}};

struct turbo_row {
    int16_t type, grip, speed;
};
constexpr turbo_row TURBO_TYPES[] = {{16, 30, 92},   {32, 35, 96},   {48, 25, 127},  {64, 30, 101}, {80, 5, 125},
                                     {96, 15, 121},  {112, 25, 111}, {128, 13, 131}, {160, 14, 141}, {176, 30, 103},
                                     {192, 35, 92},  {208, 25, 113}, {224, 60, 127}, {240, 100, 127}};
// Used for a type without a row, such as 144.
constexpr turbo_row TURBO_DEFAULT = {0, 28, 119};

// A sprite attached to the car ends with its current pass (its word +12).
void end_sprite(uint32_t sprite)
{
    if (sprite)
        guest::ref<int16_t>(sprite + 12) = 0;
}

} // namespace

uint32_t cb_weapon_block_init(const cb_env* e, uint32_t car, uint32_t block, bool human)
{
    const int16_t type = int16_t(car_record{car, human}.type());
    const weapon_block wb(block);
    wb.special_kind() = weapon_block::no_special;
    wb.selected_slot() = 0;
    static constexpr int16_t START_AMMO[weapon_block::slots] = {2, 2, 0, 0, 0, 1, 0, 0};
    for (size_t n = 0; n < weapon_block::slots; n++)
        wb.slot_ammo()[n] = START_AMMO[n];
    wb.fire_timer() = 0;
    wb.special_cooldown() = 0;
    wb.gun_cooldown() = 0;
    wb.invisible() = 0;
    wb.rear_fire() = 0;
    wb.remote_drop() = 0;
    wb.gun_side() = 0;
    wb.spare_word() = 99;
    wb.refill_words()[0] = 0;
    wb.refill_words()[1] = 0;
    // Equals the sum of START_AMMO, 2 + 2 + 1, and has to change with those counts.
    wb.ammo_total() = 5;
    wb.slot0_timer() = 0;
    wb.special_energy() = weapon_block::full_energy;
    wb.reserve() = 200;
    wb.invisible_timer() = 0;

    uint32_t result = uint32_t(int32_t(type));
    const type_row* row = nullptr;
    for (const type_row& r : BLOCK_TYPES)
        if (r.type == type)
            row = &r;
    if (row) {
        wb.slot0_cap() = row->slot0_cap;
        wb.ammo_capacity() = 24;
        wb.slot0_interval() = row->slot0_interval;
    } else if (type == 192) {
        wb.slot0_interval() = 3000;
        result = cb_call(e, gf::slam_state_init, block);
        wb.ammo_capacity() = 24;
        wb.slot0_cap() = 3;
    } else {
        wb.slot0_cap() = 5;
        wb.ammo_capacity() = 10;
    }
    // This function writes neither address, so the block has to hold 0 or a real sprite in both
    // fields before the call.
    end_sprite(wb.burn_sprite());
    end_sprite(wb.attached_sprite());
    return result;
}

void cb_car_turbo_set(const cb_env* e, uint32_t car, bool on)
{
    const human_car record(car);
    const stats_block stats = car_record(record).stats();
    if (on) {
        stats.turbo_on() = 1;
        stats.top_speed() += 60;
        stats.follow_damping() = 100;
    } else {
        const int16_t type = int16_t(record.type());
        turbo_row row = TURBO_DEFAULT;
        for (const turbo_row& r : TURBO_TYPES)
            if (r.type == type)
                row = r;
        // Off writes the type's own values instead of subtracting 60, so it undoes any number of
        // switch-ons.
        stats.turbo_on() = 0;
        stats.follow_damping() = row.grip;
        stats.top_speed() = row.speed;
    }
    // Off for type 16 gives 92, so 69 and 61 after integer division; switching on from there gives
    // 152, 114 and 101.
    const int32_t v = stats.top_speed();
    stats.three_quarter_speed() = int16_t(3 * v / 4);
    stats.two_thirds_speed() = int16_t(2 * v / 3);
    cb_call(e, gf::car_stats_derive, stats.address());
}
