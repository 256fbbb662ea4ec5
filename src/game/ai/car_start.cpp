/*
 * Brings a computer-driven car to its starting state and adjusts the tables it drives by.
 * ai_car_start stores the type, runs ai_car_reset for motion and stats, arms the weapons, clears
 * the driving state, places the car on a route node and marks it active last. Accuracy and weapon
 * weights come from a separate step, ai_car_setup_profile. Model slots are filled by
 * car_register_model and later searched by car_bind_ai_by_type. Cars, stats and routes live in
 * guest memory and are reached through small view objects, so assigning to a field writes the
 * game's own data.
 */
#include "game/ai/car_start.h"

#include "game/cars/ai_car.h"
#include "game/ai/route_following.h"
#include "game/combat/landmarks.h"
#include "game/combat/spawn_points.h"
#include "host/gamelib/core_rt.h"

#include <initializer_list>

namespace
{

// Offsets into the control block, not values. Of 0 to 39, the bytes 12, 22, 24, 25, 27, 32 and 35
// are absent, so a reset leaves them as they were.
constexpr uint8_t CLEARED_CONTROLS[33] = {1,  2,  3,  4,  6,  7,  8,  9,  10, 11, 13, 14, 26, 15, 16, 17, 18,
                                          19, 20, 23, 28, 29, 21, 30, 31, 33, 36, 34, 37, 5,  38, 39, 0};
// Byte 26 is absent because ai_car_start sets it to 1 after clearing these.
constexpr uint8_t CLEARED_INPUTS[] = {0, 1, 3, 4, 5, 13, 14, 15, 16, 18, 19, 23, 24, 27, 28, 29, 31};
constexpr uint8_t INPUT_26 = 26;

// Sizes must fit in a byte; the largest here is 160. A type without a case gets 48.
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
    // With 0, ai_car_setup_profile leaves the weight pointers and the base accuracy untouched.
    default:
        return 0;
    }
}

} // namespace

// The fractions are computed in int, so they cannot overflow, and are cut towards zero: 1000 gives
// 750 and 666. The derive call comes last because it works from the stored block.
void car_stats_set_top_speed(const ai_env* env, uint32_t stats, int16_t speed)
{
    const stats_block st{stats};
    st.top_speed() = speed;
    st.three_quarter_speed() = int16_t(speed * 3 / 4);
    st.two_thirds_speed() = int16_t(speed * 2 / 3);
    env->stats_derive(env->user, stats);
}

// Expects the car's type to be set already, since the stats and the body size depend on it.
void ai_car_reset(uint32_t car, const ai_env* env, const ai_car_hooks* hooks)
{
    const ai_car ai{car};
    const car_record rec = ai;
    const motion_block m = rec.motion();
    const stats_block st = rec.stats();
    const control_bytes controls = rec.controls();
    for (size_t i = 0; i < 3; i++) {
        m.velocity()[i] = 0;
        m.rates()[i] = 0;
    }
    m.travel_rates()[2] = 0;
    for (size_t i = 0; i < 3; i++) {
        m.body_angles()[i] = 0;
        m.travel_angles()[i] = 0;
    }
    m.travel_rates()[0] = 0;
    m.travel_rates()[1] = 0;
    m.x() = 0;
    m.y() = 0;
    // Read before the stats calls below, so this is the ride height the block held on entry.
    m.height() = st.ride_height();
    // Body and travel frames start from the same twelve words, so they agree at the start.
    const guest::array<int32_t, 12> start{hooks->start_transform};
    for (size_t i = 0; i < 12; i++) {
        ai.body_frame()[i] = start[i];
        ai.travel_frame()[i] = start[i];
    }
    ai.reaim() = 0;
    for (uint8_t n : CLEARED_CONTROLS)
        controls.byte(n) = 0;
    m.travel_angles()[0] = m.body_angles()[0];
    m.travel_angles()[1] = m.body_angles()[1];
    m.travel_heading() = m.heading();
    m.rates()[2] = 0;
    m.travel_rates()[2] = 0;
    ai.world_mark() = 1;
    ai.contact_byte() = 0;
    ai.unstick_countdown() = 0;
    ai.contact_word() = 0;
    // Difficulty 1 gives 120 and 2 gives 140; every other value gives 75.
    const int16_t percent = env->difficulty == 1 ? 120 : env->difficulty == 2 ? 140 : 75;
    st.speed_percent() = percent;
    ai.speed_percent_default() = percent;
    const int16_t type = int16_t(ai.type());
    env->stats_derive(env->user, st.address());
    hooks->stats_init(hooks->user, st.address(), type);
    // Feeds back the top speed that the block holds after the init hook, so the two fractions and
    // the derived values match it.
    car_stats_set_top_speed(env, st.address(), st.top_speed());
    hooks->box(hooks->user, car);
    ai.body_size() = body_size(type);
    ai.body_size_word() = 0;
    ai.body_size_byte() = 0;
    const int16_t steps[5] = {320, 160, 600, 1000, 2000};
    for (size_t i = 0; i < 5; i++)
        ai.range_steps()[i] = steps[i];
    // Comes after the stats calls, so health starts from the base they leave behind.
    st.health() = st.health_base();
}

void ai_car_start(uint32_t car, int16_t car_type, uint8_t weapons, const ai_env* env, const ai_car_hooks* hooks)
{
    const ai_car ai{car};
    const car_record rec = ai;
    const weapon_block wb = rec.weapons();
    const input_bytes inputs = rec.inputs();
    // Has to precede the reset, which reads the type.
    ai.type() = car_type;
    rec.stats().player_car() = 0;
    ai_car_reset(car, env, hooks);
    // With the weapons flag set, the hook does the arming. Without it, slot 0 gets 2 rounds and
    // only type 192 also gets the slam hook.
    if (weapons) {
        hooks->weapons(hooks->user, car, wb.address());
    } else {
        wb.slot_ammo()[0] = 2;
        if (car_type == 192)
            hooks->slam(hooks->user, wb.address());
    }
    wb.special_cooldown() = 120;
    wb.gun_cooldown() = 120;
    // Serves the mode below. Its place fixes the random sequence, so moving it across another
    // kx5_rand call changes later results.
    const int32_t r = kx5_rand();
    ai.start_word() = 0;
    for (size_t i = 0; i < 7; i++)
        ai.range_flags()[i] = 0;
    ai.chasing() = 0;
    ai.ram() = 0;
    ai.giving_up() = 0;
    ai.previous_node() = 0;
    ai.current_node() = 0;
    ai.next_node() = 0;
    ai.wheel_zone() = 0;
    ai.receding_time() = 0;
    ai.closing_time() = 0;
    ai.repeat_count() = 0;
    ai.segment_timer() = 0;
    ai.reverse_timer() = 0;
    ai.lane_offset() = 0;
    // Grows with the car's index, so the cars do not all share one length: index 0 gets 60, index
    // 2 gets 180.
    ai.mood_length() = (ai.index() + 1) * 60;
    ai.mode() = r % 3;
    // Each entry refers to a byte in guest memory, so the assignment clears the car's field and
    // not a copy in the list.
    for (const guest::ref<uint8_t>& f :
         {ai.reaim(), ai.pass_active(), ai.current_shape()[0], ai.current_shape()[1], ai.current_shape()[2],
          ai.lane_side()[0], ai.lane_side()[1], ai.sharp_turn(), ai.unstick_request(), ai.zone_change(),
          ai.forced_route(), ai.melee_ambush(), ai.chase_request(), ai.pass_side(), ai.pass_tried(), ai.goal_passed(),
          ai.boss_jump_b(), ai.boss_jump_a(), ai.boss_jumping(), ai.landed_byte()})
        f = 0;
    // The placement call receives only the car and env, so the chosen node must be stored first.
    // It also follows the clearing above, which would otherwise wipe any route state it sets.
    ai.placement_node() = spawn_pick(hooks->spawn_table, hooks->spawn_count);
    ai_place_on_route_node(car, env);
    for (uint8_t n : CLEARED_INPUTS)
        inputs.byte(n) = 0;
    inputs.byte(INPUT_26) = 1;
    hooks->hit_state(hooks->user, car);
    // Set last, once the car is fully prepared.
    ai.active() = 1;
}

// Needs the car's type, and picks its weapon weights and accuracy from the type, event, difficulty
// and game mode.
void ai_car_setup_profile(uint32_t car, const ai_env* env)
{
    const ai_car ai{car};
    const weapon_block wb = car_record(ai).weapons();
    const int16_t type = int16_t(ai.type());
    const int base = accuracy_base(type);
    if (base) {
        // Types with a base are the multiples of 16 from 16 to 240, so k runs from 0 to 14, one
        // per record. Type 64 gives k = 3, with front weights at offset 72 and rear at 84.
        const uint32_t k = uint32_t(type / 16 - 1);
        wb.front_weights() = WEAPON_WEIGHTS + 24 * k;
        wb.rear_weights() = WEAPON_WEIGHTS + 12 + 24 * k;
        // Type 64 in event 3 at difficulty 2 gets 22 + 9 + 24 = 55.
        wb.accuracy() = base < 0 ? 80 : base + 3 * env->event + 12 * env->difficulty;
    }
    // The bonuses add to what the block holds, even for a type that had no base set above.
    if (env->event == 5 || env->event == 6)
        wb.accuracy() += 45;
    if (env->game_mode == 2)
        wb.accuracy() += 15;
    // Must follow the bonuses to cap their sum at 100. Mode 3 with a single computer car gets 100
    // outright.
    if ((env->game_mode == 3 && env->ai_count == 1) || wb.accuracy() >= 100)
        wb.accuracy() = 100;
}

// Appends a model to the fifteen slots. A count of 14 fills the last one and becomes 15, after
// which further calls do nothing.
void car_register_model(const car_model_slots* slots, uint32_t model, int16_t car_type)
{
    const guest::ref<int32_t> count_of{slots->count};
    // A copy, so the index and the final count stay fixed across the model_ref callback.
    const int32_t count = count_of;
    if (count < 0 || count > 14)
        return;
    guest::array<int16_t, 15>(slots->types)[size_t(count)] = car_type;
    guest::array<uint32_t, 15>(slots->models)[size_t(count)] = model;
    slots->model_ref(slots->user, model);
    // 2 is the state that car_bind_ai_by_type tests before it counts a car.
    guest::array<uint8_t, 15>(slots->states)[size_t(count)] = 2;
    count_of = count + 1;
}

// Binds to the first slot of the given type and stops; with no match nothing changes.
void car_bind_ai_by_type(const car_model_slots* slots, int32_t ai_slot, int16_t car_type)
{
    const guest::array<int16_t, 15> types{slots->types};
    const guest::array<uint8_t, 15> states{slots->states};
    for (size_t i = 0; i < 15; i++) {
        if (types[i] != car_type)
            continue;
        // Only the counting depends on the state; the slot is bound either way.
        if (states[i] == 2)
            guest::ref<int32_t>(slots->ai_count) += 1;
        slots->slot_bind(slots->user, ai_slot, int32_t(i), car_type);
        return;
    }
}

// Rewrites the graph in place with fixed node and zone numbers, so it fits only the level whose
// tables have that layout.
void ai_route_patch_boss_level(uint32_t nodes, uint32_t zones)
{
    const auto at = [&](int n) { return guest::element<route_graph_node>(nodes, n); };
    const auto count = [&](int n, int c) { at(n).link_count() = c; };
    const auto link = [&](int n, int i, int l) { at(n).links()[size_t(i)] = l; };
    count(0, 3);
    link(2, 3, 40);
    for (int n : {4, 5, 8, 9, 37, 39, 41, 43, 45, 112, 117})
        count(n, 2);
    link(11, 3, 44);
    for (int n : {25, 49, 51, 53, 55})
        count(n, 1);
    // Completes the two-way links: 2 and 40 now lead to each other, as do 11 and 44.
    link(40, 1, 2);
    link(44, 0, 11);
    const struct {
        int first, x, to;
    } moved[] = {{84, -4800, 4}, {87, 4800, 9}, {90, 4800, 11}, {93, -4800, 2}};
    // Each row covers three nodes in sequence: the first moves 84, 85 and 86 to x = -4800 and
    // leaves them a single link, to node 4.
    for (const auto& m : moved)
        for (int n = m.first; n < m.first + 3; n++) {
            at(n).x() = m.x;
            link(n, 0, m.to);
            count(n, 1);
        }
    link(112, 0, 11);
    link(112, 1, 44);
    link(117, 0, 2);
    link(117, 1, 40);

    const zone_routes z{zones};
    // The tables are flat, one signed byte per cell, and every write lands in row 24 with the
    // given zone as the column.
    const auto set = [&](guest::array<int8_t, 1225> table, int to, int v) {
        table[size_t(24 * zone_routes::ZONES + to)] = v;
    };
    const struct {
        int to, gateway, next;
    } row[] = {{8, 37, 4}, {9, 39, 5}, {10, 39, 5}, {11, 37, 5}, {14, 37, 4}, {15, 39, 5}, {17, 39, 5}, {18, 37, 4}};
    for (const auto& e : row) {
        set(z.gateways(), e.to, e.gateway);
        set(z.next_zones(), e.to, e.next);
    }
    const int forced[][2] = {{4, 44}, {5, 40}, {6, 4}, {7, 9}, {20, 49}, {21, 51}, {22, 53}};
    for (const auto& f : forced)
        set(z.forced_nodes(), f[0], f[1]);
}

// The offset is a random number divided by the axis's divisor, so a larger divisor means a smaller
// jitter. From 1000 with divisor 100, a second draw of 8000 gives 1080 if the first draw was odd
// and 920 if even.
void math_jitter_pos(uint32_t position, int32_t dx, int32_t dy, int32_t dz, uint32_t out)
{
    const guest::array<int32_t, 3> from{position}, to{out};
    const int32_t div[3] = {dx, dy, dz};
    for (uint32_t i = 0; i < 3; i++) {
        // A skipped axis leaves its word in out unwritten and takes no random draws.
        if (div[i] == 0)
            continue;
        const bool odd = kx5_rand() & 1;
        const int32_t v = kx5_rand() / div[i];
        const int32_t p = from[i];
        // Unsigned arithmetic makes an overflow wrap instead of being undefined. The source word
        // is read before this write, so out may be the position itself.
        to[i] = int32_t(odd ? uint32_t(p) + uint32_t(v) : uint32_t(p) - uint32_t(v));
    }
}

void event_objects_find_zones(int32_t (*find_zone)(void* user, int32_t x, int32_t y, int32_t height), void* user)
{
    for (int32_t i = 0; i < 5; i++) {
        const landmark_record o = landmark_at(i);
        // An inactive record keeps the section it had.
        if (!o.active())
            continue;
        const guest::array<int32_t, 3> p = o.position(1);
        o.section() = int16_t(find_zone(user, p[0], p[1], p[2]));
    }
}
