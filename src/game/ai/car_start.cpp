#include "game/ai/car_start.h"

#include "game/ai/route_following.h"
#include "game/combat/spawn_points.h"
#include "host/gamelib/core_rt.h"

#include <initializer_list>

namespace
{

using namespace ai_field;

// Weapon block.
constexpr uint32_t W_ACCURACY = 10, W_NO_WEAPONS = 14, W_RELOAD = 38, W_TIMER2 = 40, W_FRONT = 56, W_REAR = 60;
// Stats block.
constexpr uint32_t S_TOP = 82, S_TOP_3_4 = 84, S_TOP_2_3 = 90;

constexpr uint8_t CLEARED_CONTROLS[33] = {1,  2,  3,  4,  6,  7,  8,  9,  10, 11, 13, 14, 26, 15, 16, 17, 18,
                                          19, 20, 23, 28, 29, 21, 30, 31, 33, 36, 34, 37, 5,  38, 39, 0};
constexpr uint16_t CLEARED_AI_BYTES[20] = {1084, 1085, 1086, 1087, 1088, 1092, 1093, 1094, 1095, 1096,
                                           1097, 1108, 1100, 1162, 1102, 1103, 1105, 1104, 1106, 1107};
constexpr uint8_t CLEARED_INPUTS[] = {0, 1, 3, 4, 5, 13, 14, 15, 16, 18, 19, 23, 24, 27, 28, 29, 31};
constexpr uint8_t INPUT_26 = 26;

uint8_t body_size(int16_t type)
{
    switch (type) {
    case 16:
    case 64:
    case 176:
        return 64;
    case 32:
        return 80;
    case 80:
        return 40;
    case 144:
    case 192:
        return 56;
    case 224:
        return 88;
    case 240:
        return 160;
    default:
        return 48;
    }
}

// The accuracy base of a car type: 0 none, -1 a fixed 80.
int accuracy_base(int16_t type)
{
    switch (type) {
    case 16:
    case 224:
    case 240:
        return -1;
    case 64:
        return 22;
    case 144:
    case 208:
        return 30;
    case 192:
        return 20;
    case 32:
    case 48:
    case 80:
    case 96:
    case 112:
    case 128:
    case 160:
    case 176:
        return 17;
    default:
        return 0;
    }
}

struct rec {
    const guest_region_table* mem;
    uint32_t car;
    void w8(uint32_t f, int32_t v) const { gp_wr8(mem, car + f, uint8_t(v)); }
    void w16(uint32_t f, int32_t v) const { gp_wr16(mem, car + f, int16_t(v)); }
    void w32(uint32_t f, int32_t v) const { gp_wr32(mem, car + f, v); }
    int16_t r16(uint32_t f) const { return gp_rd16(mem, car + f); }
    int32_t r32(uint32_t f) const { return gp_rd32(mem, car + f); }
};

} // namespace

void car_stats_set_top_speed(const ai_env* env, uint32_t stats, int16_t speed)
{
    gp_wr16(env->mem, stats + S_TOP, speed);
    gp_wr16(env->mem, stats + S_TOP_3_4, int16_t(speed * 3 / 4));
    gp_wr16(env->mem, stats + S_TOP_2_3, int16_t(speed * 2 / 3));
    env->stats_derive(env->user, stats);
}

void ai_car_reset(uint32_t car, const ai_env* env, const ai_car_hooks* hooks)
{
    const rec c{env->mem, car};
    c.w32(1808, 0);
    c.w32(1816, 0);
    c.w16(1812, 0);
    c.w16(1820, 0);
    c.w32(1876, 0);
    for (uint32_t i = 0; i < 32; i += 4)
        c.w32(1844 + i, 0);
    c.w32(X, 0);
    c.w32(Z, 0);
    c.w32(Y, c.r16(RIDE_HEIGHT));
    for (uint32_t i = 0; i < 48; i += 4) {
        const int32_t w = gp_rd32(env->mem, hooks->start_transform + i);
        c.w32(ORIENTATION + i, w);
        c.w32(1976 + i, w);
    }
    c.w8(REAIM, 0);
    for (uint8_t n : CLEARED_CONTROLS)
        c.w8(CONTROLS + n, 0);
    c.w32(1856, c.r32(1844));
    c.w32(1860, c.r32(1848));
    c.w32(1864, c.r32(HEADING));
    c.w16(1820, 0);
    c.w32(1876, 0);
    c.w32(WORLD_MARK, 1);
    c.w8(208, 0);
    c.w16(210, 0);
    c.w16(206, 0);
    const int16_t percent = env->difficulty == 1 ? 120 : env->difficulty == 2 ? 140 : 75;
    c.w16(SPEED_PERCENT, percent);
    c.w16(SPEED_PERCENT_DEFAULT, percent);
    const int16_t type = c.r16(CAR_TYPE);
    env->stats_derive(env->user, car + STATS);
    hooks->stats_init(hooks->user, car + STATS, type);
    car_stats_set_top_speed(env, car + STATS, c.r16(TOP_SPEED));
    hooks->box(hooks->user, car);
    c.w8(BODY_SIZE, body_size(type));
    c.w16(BODY_SIZE + 1, 0);
    c.w8(BODY_SIZE + 3, 0);
    const int16_t steps[5] = {320, 160, 600, 1000, 2000};
    for (uint32_t i = 0; i < 5; i++)
        c.w16(RANGE_STEPS + 2 * i, steps[i]);
    c.w32(HEALTH, c.r16(MAX_HEALTH));
}

void ai_car_start(uint32_t car, int16_t car_type, uint8_t weapons, const ai_env* env, const ai_car_hooks* hooks)
{
    const rec c{env->mem, car};
    c.w16(CAR_TYPE, car_type);
    c.w8(STATS, 0);
    ai_car_reset(car, env, hooks);
    if (weapons) {
        hooks->weapons(hooks->user, car, car + WEAPONS);
    } else {
        c.w16(WEAPONS + W_NO_WEAPONS, 2);
        if (car_type == 192)
            hooks->slam(hooks->user, car + WEAPONS);
    }
    c.w16(WEAPONS + W_RELOAD, 120);
    c.w16(WEAPONS + W_TIMER2, 120);
    const int32_t r = kx5_rand();
    c.w16(12, 0);
    for (uint32_t f = 50; f <= 59; f++)
        c.w8(f, 0);
    c.w16(PREV_NODE, 0);
    c.w16(CUR_NODE, 0);
    c.w16(NEXT_NODE, 0);
    for (uint32_t f = ZONE; f < ZONE + 8; f++)
        c.w8(f, 0);
    c.w16(SEGMENT_TIMER, 0);
    c.w16(1130, 0);
    c.w16(LANE_OFFSET, 0);
    c.w16(MOOD_LENGTH, (c.r16(INDEX) + 1) * 60);
    c.w8(MODE, r % 3);
    for (uint16_t f : CLEARED_AI_BYTES)
        c.w8(f, 0);
    c.w32(PLACEMENT_NODE, spawn_pick(env->mem, hooks->spawn_table, hooks->spawn_count));
    ai_place_on_route_node(car, env);
    for (uint8_t n : CLEARED_INPUTS)
        c.w8(INPUTS + n, 0);
    c.w8(INPUTS + INPUT_26, 1);
    hooks->hit_state(hooks->user, car);
    c.w8(ACTIVE, 1);
}

void ai_car_setup_profile(uint32_t car, const ai_env* env)
{
    const rec c{env->mem, car};
    const int16_t type = c.r16(CAR_TYPE);
    const uint32_t accuracy = WEAPONS + W_ACCURACY;
    const int base = accuracy_base(type);
    if (base) {
        const uint32_t k = uint32_t(type / 16 - 1);
        c.w32(WEAPONS + W_FRONT, int32_t(WEAPON_WEIGHTS + 24 * k));
        c.w32(WEAPONS + W_REAR, int32_t(WEAPON_WEIGHTS + 12 + 24 * k));
        c.w8(accuracy, base < 0 ? 80 : base + 3 * env->event + 12 * env->difficulty);
    }
    if (env->event == 5 || env->event == 6)
        c.w8(accuracy, gp_rd8(env->mem, car + accuracy) + 45);
    if (env->game_mode == 2)
        c.w8(accuracy, gp_rd8(env->mem, car + accuracy) + 15);
    if ((env->game_mode == 3 && env->ai_count == 1) || gp_rd8(env->mem, car + accuracy) >= 100)
        c.w8(accuracy, 100);
}

void car_register_model(const car_model_slots* slots, uint32_t model, int16_t car_type)
{
    const int32_t count = gp_rd32(slots->mem, slots->count);
    if (count < 0 || count > 14)
        return;
    gp_wr16(slots->mem, slots->types + 2 * uint32_t(count), car_type);
    gp_wr32(slots->mem, slots->models + 4 * uint32_t(count), int32_t(model));
    slots->model_ref(slots->user, model);
    gp_wr8(slots->mem, slots->states + uint32_t(count), 2);
    gp_wr32(slots->mem, slots->count, count + 1);
}

void car_bind_ai_by_type(const car_model_slots* slots, int32_t ai_slot, int16_t car_type)
{
    for (uint32_t i = 0; i < 15; i++) {
        if (gp_rd16(slots->mem, slots->types + 2 * i) != car_type)
            continue;
        if (gp_rd8(slots->mem, slots->states + i) == 2)
            gp_wr32(slots->mem, slots->ai_count, gp_rd32(slots->mem, slots->ai_count) + 1);
        slots->slot_bind(slots->user, ai_slot, int32_t(i), car_type);
        return;
    }
}

void ai_route_patch_boss_level(const guest_region_table* mem, uint32_t nodes, uint32_t zones)
{
    using namespace route_node;
    const auto at = [&](int n) { return nodes + SIZE * uint32_t(n); };
    const auto count = [&](int n, int c) { gp_wr8(mem, at(n) + LINK_COUNT, uint8_t(c)); };
    const auto link = [&](int n, int i, int l) { gp_wr16(mem, at(n) + LINKS + 2 * uint32_t(i), int16_t(l)); };
    count(0, 3);
    link(2, 3, 40);
    for (int n : {4, 5, 8, 9, 37, 39, 41, 43, 45, 112, 117})
        count(n, 2);
    link(11, 3, 44);
    for (int n : {25, 49, 51, 53, 55})
        count(n, 1);
    link(40, 1, 2);
    link(44, 0, 11);
    const struct {
        int first, x, to;
    } moved[] = {{84, -4800, 4}, {87, 4800, 9}, {90, 4800, 11}, {93, -4800, 2}};
    for (const auto& m : moved)
        for (int n = m.first; n < m.first + 3; n++) {
            gp_wr32(mem, at(n) + route_node::X, m.x);
            link(n, 0, m.to);
            count(n, 1);
        }
    link(112, 0, 11);
    link(112, 1, 44);
    link(117, 0, 2);
    link(117, 1, 40);

    const auto set = [&](uint32_t table, int to, int v) {
        gp_wr8(mem, zones + table + uint32_t(24 * zone_table::ZONES + to), uint8_t(v));
    };
    const struct {
        int to, gateway, next;
    } row[] = {{8, 37, 4}, {9, 39, 5}, {10, 39, 5}, {11, 37, 5}, {14, 37, 4}, {15, 39, 5}, {17, 39, 5}, {18, 37, 4}};
    for (const auto& e : row) {
        set(zone_table::GATEWAY, e.to, e.gateway);
        set(zone_table::NEXT_ZONE, e.to, e.next);
    }
    const int forced[][2] = {{4, 44}, {5, 40}, {6, 4}, {7, 9}, {20, 49}, {21, 51}, {22, 53}};
    for (const auto& f : forced)
        set(zone_table::FORCED, f[0], f[1]);
}

void math_jitter_pos(const guest_region_table* mem, uint32_t position, int32_t dx, int32_t dy, int32_t dz,
                     uint32_t out)
{
    const int32_t div[3] = {dx, dy, dz};
    for (uint32_t i = 0; i < 3; i++) {
        if (div[i] == 0)
            continue;
        const bool odd = kx5_rand() & 1;
        const int32_t v = kx5_rand() / div[i];
        const int32_t p = gp_rd32(mem, position + 4 * i);
        gp_wr32(mem, out + 4 * i, int32_t(odd ? uint32_t(p) + uint32_t(v) : uint32_t(p) - uint32_t(v)));
    }
}

void event_objects_find_zones(const guest_region_table* mem, uint32_t objects,
                              int32_t (*find_zone)(void* user, int32_t x, int32_t y, int32_t height), void* user)
{
    for (uint32_t i = 0; i < 5; i++) {
        const uint32_t o = objects + 196 * i;
        if (!gp_rd8(mem, o))
            continue;
        const int32_t zone = find_zone(user, gp_rd32(mem, o + 68), gp_rd32(mem, o + 72), gp_rd32(mem, o + 76));
        gp_wr16(mem, o + 12, int16_t(zone));
    }
}
