/*
 * Fills a car's statistics block in layers: fixed defaults, the car type's own bytes or the
 * generic set, then the figures worked out from them. Later layers overwrite earlier ones, so the
 * order decides the result. car_stats_init ends by handing the block to car_stats_derive for the
 * values that depend on the frame rate.
 */
#include "game/cars/stats.h"

#include "game/cars/car_record.h"
#include "game/cars/steering.h"
#include "game/cars/type_stats.h"

#include <cstdlib>

namespace {

constexpr uint8_t DEFAULTS[][2] = {{110, 3}, {111, 0}, {152, 0}, {153, 0}, {154, 0}, {155, 0}, {26, 0},
                                   {27, 0},  {34, 0},  {35, 0},  {22, 0},  {23, 0},  {40, 0},  {41, 0},
                                   {60, 0},  {61, 0},  {3, 0},   {5, 4},   {52, 8},  {53, 0},  {7, 255},
                                   {8, 255}, {146, 0}, {147, 0}, {104, 25}, {105, 0}};
// Offsets of 16-bit words with their values, where DEFAULTS holds single bytes.
constexpr int16_t GENERIC[][2] = {{92, 3},   {82, 119},  {86, 75},  {94, 2},  {106, 25}, {108, 7},  {66, 16},
                                  {68, 19},  {70, 32},   {72, 52},  {76, 80}, {78, 52},  {80, -64}, {212, -24},
                                  {214, 40}, {216, 9},   {220, 0},  {222, -14}, {224, 31}, {58, 100}, {122, 28},
                                  {36, 25},  {42, 600}};

// The car type's entry: the last of its id.
const car_stats_entry* entry_of(int32_t type)
{
    int count = 0;
    const car_stats_entry* table = car_stats_table(&count);
    const car_stats_entry* found = nullptr;
    for (int i = 0; table && i < count; i++)
        if (table[i].id == type)
            found = &table[i];
    return found;
}

} // namespace

void car_stats_generic(uint32_t stats)
{
    const stats_block S(stats);
    for (const auto& [offset, value] : GENERIC)
        S.word_at(uint32_t(offset)) = value;
    S.byte_at(14) = 0;
    const int16_t rest[] = {75, 30, 15, 70};
    for (uint32_t k = 0; k < 4; k++)
        S.word_at(124 + 2 * k) = rest[k];
    for (uint32_t o : {134u, 136u, 138u})
        S.word_at(o) = 600;
    S.word_at(142) = 80;
    S.word_at(144) = 50;
    S.speed_class() = 6;
    // Copied last, because the track width must already hold its generic value.
    S.climb_limit() = S.track_width();
}

void car_stats_init(uint32_t stats, int32_t slot, int32_t type, bool network, car_rotate_fn rotate, void* user)
{
    const stats_block S(stats);
    for (const auto& [offset, value] : DEFAULTS)
        S.byte_at(offset) = value;
    // A player car outside a network game, or in slot 0, keeps the flag it had. The type's bytes
    // below may still overwrite it.
    if (!S.player_car())
        S.health_top_up() = 1;
    else if (network && slot > 0)
        S.health_top_up() = 0;
    S.grab_capable() = 0;
    if (const car_stats_entry* e = entry_of(type)) {
        for (int32_t k = 0; k < e->count; k++)
            S.byte_at(e->pairs[k].offset) = e->pairs[k].value;
        const int64_t track = S.track_width();
        // A track width of 120 gives a climb limit of 80 for type 16, 360 for type 80 and 120 for
        // the rest. car_roll_spin starts a roll when the front wheels differ by more than this.
        S.climb_limit() = int16_t(type == 16 ? track * 2 / 3 : type == 80 ? track * 3 : track);
        if (type == 192 && rotate) {
            rotate(user, 0, 739);
            rotate(user, 1, -113);
        }
    } else {
        car_stats_generic(stats);
    }
    const int64_t front = S.front_axle(), rear = S.rear_axle();
    // The sum of both axle distances from the car's origin: 70 and -64 give 134.
    S.wheel_base() = int16_t(std::abs(front) + std::abs(rear));
    const int64_t top = S.top_speed();
    // car_stats_derive turns these two into per-tick limits, so they must be stored before it
    // runs. A top speed of 75 gives 56 and 50.
    S.three_quarter_speed() = int16_t(top * 3 / 4);
    S.two_thirds_speed() = int16_t(top * 2 / 3);
    car_stats_derive(stats);
    S.fps() = 60;
    S.word_at(140) = int16_t(int64_t(S.health_base()) * S.word_at(142) / 100);
    S.word_at(132) = S.word_at(124);
}
