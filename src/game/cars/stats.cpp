#include "game/cars/stats.h"

#include "game/cars/record_fields.h"
#include "game/cars/steering.h"
#include "game/cars/type_stats.h"

#include <cstdlib>

namespace {

constexpr uint8_t DEFAULTS[][2] = {{110, 3}, {111, 0}, {152, 0}, {153, 0}, {154, 0}, {155, 0}, {26, 0},
                                   {27, 0},  {34, 0},  {35, 0},  {22, 0},  {23, 0},  {40, 0},  {41, 0},
                                   {60, 0},  {61, 0},  {3, 0},   {5, 4},   {52, 8},  {53, 0},  {7, 255},
                                   {8, 255}, {146, 0}, {147, 0}, {104, 25}, {105, 0}};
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

void car_stats_generic(uint32_t S)
{
    for (const auto& [offset, value] : GENERIC)
        g_put16(S + uint32_t(offset), value);
    g_put8(S + 14, 0);
    const int16_t rest[] = {75, 30, 15, 70};
    for (uint32_t k = 0; k < 4; k++)
        g_put16(S + 124 + 2 * k, rest[k]);
    for (uint32_t o : {134u, 136u, 138u})
        g_put16(S + o, 600);
    g_put16(S + 142, 80);
    g_put16(S + 144, 50);
    g_put32(S + car_stats::SPEED_CLASS, 6);
    g_put16(S + car_stats::CLIMB_LIMIT, g_s16(S + car_stats::TRACK_WIDTH));
}

void car_stats_init(uint32_t S, int32_t slot, int32_t type, bool network, car_rotate_fn rotate, void* user)
{
    for (const auto& [offset, value] : DEFAULTS)
        g_put8(S + offset, value);
    if (!g_rd8(S + car_stats::PLAYER_CAR))
        g_put32(S + car_stats::TOP_UP, 1);
    else if (network && slot > 0)
        g_put32(S + car_stats::TOP_UP, 0);
    g_put8(S + car_stats::GRAB_CAPABLE, 0);
    if (const car_stats_entry* e = entry_of(type)) {
        for (int32_t k = 0; k < e->count; k++)
            g_put8(S + e->pairs[k].offset, e->pairs[k].value);
        const int64_t track = g_s16(S + car_stats::TRACK_WIDTH);
        g_put16(S + car_stats::CLIMB_LIMIT, type == 16 ? track * 2 / 3 : type == 80 ? track * 3 : track);
        if (type == 192 && rotate) {
            rotate(user, 0, 739);
            rotate(user, 1, -113);
        }
    } else {
        car_stats_generic(S);
    }
    const int64_t front = g_s16(S + car_stats::FRONT_AXLE), rear = g_s16(S + car_stats::REAR_AXLE);
    g_put16(S + car_stats::WHEEL_BASE, std::abs(front) + std::abs(rear));
    const int64_t top = g_s16(S + car_stats::TOP_SPEED);
    g_put16(S + 84, top * 3 / 4);
    g_put16(S + 90, top * 2 / 3);
    car_stats_derive(S);
    g_put16(S + car_stats::FPS, 60);
    g_put16(S + 140, int64_t(g_s16(S + car_stats::HEALTH_BASE)) * g_s16(S + 142) / 100);
    g_put16(S + 132, g_s16(S + 124));
}
