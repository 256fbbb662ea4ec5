// The car-system services over the car records and the object list.
#include "game/cars/car_system.h"

#include "game/cars/car_record.h"
#include "game/cars/hits.h"
#include "game/cars/player_input.h"
#include "game/cars/spawn.h"
#include "game/render/models.h"
#include "game/render/scene_objects.h"
#include "game/terrain/ground_probes.h"
#include "game/terrain/route_node.h"
#include "host/gamelib/core_rt.h"
#include "host/gamelib/kx5math.h"
#include "host/runtime/guest_mem.h"

#include <cstdlib>

namespace {

// Zero is the null guest address and becomes nullptr. Other addresses are masked before the
// lookup, so bits outside GUEST_MASK are lost.
uint8_t* host_of(uint32_t guest)
{
    return guest ? g_span(guest & GUEST_MASK, 1).data() : nullptr;
}
// The reverse of host_of: a pointer becomes its offset from guest address 0, and nullptr becomes
// 0.
uint32_t guest_of(const uint8_t* host)
{
    return host ? uint32_t(host - g_span(0, 1).data()) : 0;
}
// Clamps the stored object count to 0..24, so loops over the entry tables never pass the last of
// the 24 list entries.
int in_use(const carsys_rec* r)
{
    return r->object_count < 0 ? 0 : r->object_count > 24 ? 24 : r->object_count;
}
int32_t ticks()
{
    return int32_t(kx5_frame_ticks60());
}
int32_t shown_speed(int16_t speed)
{
    // The tick value scales the result, and a zero tick value gives 0 instead of a division by
    // zero. With ticks() at 60, per is 1140, so a speed of 32000 gives 1000 * 100 / 1140 = 87.
    const int32_t per = ticks() * 19;
    return per ? speed / 32 * 100 / per : 0;
}

} // namespace

namespace {

// The car record whose object has the owner code, and whether it is a human
// car; false when no car has it.
bool car_of_owner(const carsys_rec* r, int32_t owner, uint32_t* car, uint8_t* human)
{
    // Two steps: owner code to object address, then object to car kind and index. The car output
    // is written only when both succeed.
    const uint32_t object = carsys_object_from_owner(r, owner);
    int32_t index = 0;
    if (!object || !carsys_find_by_object(r, object, human, &index))
        return false;
    *car = *human ? carsys_human_get(r, index) : carsys_ai_get(r, index);
    return true;
}

} // namespace

// Fills work and snap with the same pointers, so that write-back can tell which entries were
// changed. The guest list is viewed as 24 words, so count must not exceed 24.
void carsys_list_load(carsys_list* l, uint32_t guest, int count)
{
    l->guest = guest;
    l->count = count;
    for (int i = 0; i < count; i++)
        l->work[i] = l->snap[i] = host_of(::guest::array<uint32_t, 24>(guest)[size_t(i)]);
}

void carsys_list_write_back(const carsys_list* l)
{
    // Only entries that differ from the snapshot are stored. Untouched guest words keep their
    // exact value, including bits the mask dropped on load.
    for (int i = 0; i < l->count; i++)
        if (l->work[i] != l->snap[i])
            ::guest::array<uint32_t, 24>(l->guest)[size_t(i)] = guest_of(l->work[i]);
}

// Takes a copy of the counts, the watched index and the object list. Later changes to those
// globals are not seen until the record is loaded again, while the entry tables are read live by
// the lookups.
void carsys_rec_load(carsys_rec* r)
{
    r->humans = CAR_HUMANS;
    r->ais = CAR_AIS;
    r->human_count = human_car_count;
    r->ai_count = computer_car_count;
    r->watched = watched_computer_index;
    r->object_count = car_object_count;
    carsys_list_load(&r->objects, object_list.address(), 24);
    r->boss = boss_round_flag;
}

// Plain address arithmetic with no range check; the caller must pass a valid index.
uint32_t carsys_human_get(const carsys_rec* r, int32_t i)
{
    return r->humans + CAR_HUMAN_SIZE * uint32_t(i);
}

uint32_t carsys_ai_get(const carsys_rec* r, int32_t i)
{
    // The unsigned cast turns a negative index into a huge one, so anything outside 0..8 falls
    // back to record 0.
    return r->ais + CAR_AI_SIZE * (uint32_t(i) > 8 ? 0 : uint32_t(i));
}

uint32_t carsys_ai_watched(const carsys_rec* r)
{
    return carsys_ai_get(r, r->watched);
}

uint32_t carsys_human_object(const carsys_rec* r, int32_t i)
{
    // Human car objects sit in list entries 16 to 23, so human 2 is entry 18. An index outside
    // 0..7 gives 0.
    return uint32_t(i) < 8 ? guest_of(r->objects.work[16 + i]) : 0;
}

uint32_t carsys_object_from_owner(const carsys_rec* r, int32_t owner)
{
    // The first matching entry wins. A match whose object is empty also returns 0, the same as no
    // match.
    for (int e = 0; e < in_use(r); e++)
        if (entry_car_types[size_t(e)] == owner)
            return guest_of(r->objects.work[e]);
    return 0;
}

int carsys_find_by_object(const carsys_rec* r, uint32_t object, uint8_t* is_human, int32_t* index)
{
    const uint8_t* want = host_of(object);
    for (int e = 0; e < in_use(r); e++) {
        const uint8_t kind = entry_kinds[size_t(e)];
        // A null object never matches an empty entry. Kind 0 is a human car and kind 1 a computer
        // car; higher kinds are skipped, and the outputs stay untouched if nothing fits.
        if (r->objects.work[e] == want && want && kind <= 1) {
            *is_human = kind == 0;
            *index = entry_car_indexes[size_t(e)];
            return 1;
        }
    }
    return 0;
}

// Here the id is compared with the kind field of the scene object, not with its address.
int carsys_find_by_id(const carsys_rec* r, uint32_t id, uint8_t* is_human, int32_t* index)
{
    for (int e = 0; e < in_use(r); e++) {
        const uint8_t* o = r->objects.work[e];
        // The null test must come first, since the object is read to get its id.
        if (!o || uint32_t(scene_object(guest_of(o)).kind()) != id)
            continue;
        *index = entry_car_indexes[size_t(e)];
        // The index output is already written here, even if this entry turns out not to be a car
        // and the search goes on. Callers may use it only when the function returns 1.
        const uint8_t kind = entry_kinds[size_t(e)];
        if (kind <= 1) {
            *is_human = kind == 0;
            return 1;
        }
    }
    return 0;
}

uint32_t carsys_from_slot(const carsys_rec* r, int32_t entry, uint8_t* is_human)
{
    // The unsigned compare rejects negative entries as well as those past 23. is_human is written
    // only on success.
    if (uint32_t(entry) >= 24)
        return 0;
    const int32_t index = entry_car_indexes[size_t(entry)];
    const uint8_t kind = entry_kinds[size_t(entry)];
    if (index < 0 || kind > 1)
        return 0;
    *is_human = kind == 0;
    return kind == 0 ? carsys_human_get(r, index) : carsys_ai_get(r, index);
}

uint32_t carsys_object_id(const carsys_rec* r, int32_t index, bool is_human)
{
    // Goes from car index to list entry, the opposite direction to carsys_from_slot. An entry
    // outside the list or without an object yields 0.
    const int32_t entry = is_human ? human_entries[size_t(index)] : computer_entries[size_t(index)];
    const uint8_t* o = uint32_t(entry) < 24 ? r->objects.work[entry] : nullptr;
    return o ? uint32_t(scene_object(guest_of(o)).kind()) : 0;
}

// Returns 0 when no computer car is alive, which looks the same as car 0 being nearest.
int32_t carsys_ai_nearest_alive(const carsys_rec* r, int32_t x, int32_t y)
{
    int32_t best = 0, best_d = 0;
    bool found = false;
    for (int32_t i = 0; i < r->ai_count && i < CAR_AIS_MAX; i++) {
        const car_record c{carsys_ai_get(r, i), false};
        if (c.stats().health() <= 0)
            continue;
        const motion_block m = c.motion();
        // Distance is the sum of the axis differences, not the straight line: from the origin, a
        // car at (0, 600) beats one at (300, 400), as 600 is less than 700. On a tie the lower
        // index stays.
        const int32_t d = std::abs(x - m.x()) + std::abs(y - m.y());
        if (!found || d < best_d) {
            best = i;
            best_d = d;
            found = true;
        }
    }
    return best;
}

int32_t carsys_display_speed(const carsys_rec* r, int32_t i)
{
    const human_car c(carsys_human_get(r, i));
    // In view mode 7 the speed shown is that of the watched computer car, not the player's own.
    const car_record from = c.view_mode() == 7 ? car_record{carsys_ai_watched(r), false} : car_record(c);
    return shown_speed(from.motion().speed());
}

int32_t carsys_ai_display_speed(const carsys_rec* r, int32_t i)
{
    return shown_speed(car_record{carsys_ai_get(r, i), false}.motion().speed());
}

int32_t carsys_hud_speed_smooth(const carsys_rec* r, int32_t i)
{
    const int32_t e = shown_speed(car_record{carsys_human_get(r, i), true}.motion().speed());
    const guest::ref<int32_t> shown = hud_speeds[size_t(i)];
    const int32_t d = shown, s = std::abs(e - d);
    // The rate follows the gap between stored and real speed: a gap of 20 uses 13, 12 uses 9, 6
    // uses 5, and 5 or less uses 3. The result is stored as the next starting point, so every call
    // advances the display.
    const int32_t v = kx5_angle_step(d, e, s > 15 ? 13 : s > 10 ? 9 : s >= 6 ? 5 : 3);
    shown = v;
    return v;
}

void carsys_ai_set_difficulty(const carsys_rec* r, int32_t difficulty, void (*derive)(uint32_t stats))
{
    computer_difficulty = difficulty;
    // Difficulty 0 gives 75 percent, 2 gives 140, and every other value gives 120.
    const int16_t percent = difficulty == 0 ? 75 : difficulty == 2 ? 140 : 120;
    for (int32_t i = 0; i < r->ai_count && i < CAR_AIS_MAX; i++) {
        const stats_block sb = car_record{carsys_ai_get(r, i), false}.stats();
        sb.speed_percent() = percent;
        sb.word_at(120) = percent;
        // derive runs after both percent words are stored, so it can work from the new values.
        derive(sb.address());
    }
}

// The kinds 1, 2 and 4 select table slots 0, 1 and 2. Any other value, including a combination
// such as 3, returns 2.
uint8_t carsys_input_device_type(uint32_t kind)
{
    switch (kind) {
    case 1:
        return input_device_kinds[0];
    case 2:
        return input_device_kinds[1];
    case 4:
        return input_device_kinds[2];
    default:
        return 2;
    }
}

// The lowest pressed key wins. A result of 0 means either key 0 or no key.
uint32_t carsys_input_first_key()
{
    for (uint32_t k = 0; k < 256; k++)
        if (key_states[k])
            return k;
    return 0;
}

void carsys_knock_back(uint32_t car, bool is_human, uint32_t source, int32_t force)
{
    const car_record c{car, is_human};
    const contact_block cb = c.contact();
    // The halving comes before the timer choice below. A force of 70 on a car with damping above
    // 50 becomes 35 and gets 120, while undamped it stays 70 and gets 300.
    if (c.stats().follow_damping() > 50)
        force /= 2;
    // Copies the 12-byte push vector from source into the contact block.
    g_move(cb.merged().push().address(), source, 12);
    cb.soft_push() = 0;
    cb.knock_force() = int16_t(force);
    cb.turn_set() = 0;
    cb.slow_turn() = 0;
    cb.timer() = int16_t(force < 40 ? 120 : 300);
}

// Ends the hit, turn and timer state but leaves the push vector and knock force as they are.
void carsys_push_clear(uint32_t contact)
{
    const contact_block cb(contact);
    cb.hit() = 0;
    cb.turn_set() = 0;
    cb.slow_turn() = 0;
    cb.timer() = 0;
}

void carsys_body_spin_clear(uint32_t motion)
{
    // Only the third travel rate is cleared; the other rates keep running.
    motion_block(motion).travel_rates()[2] = 0;
}

void carsys_spin_out_by_id(const carsys_rec* r, const carsys_effects* fx, int32_t owner, int32_t angle, bool turn_around)
{
    uint32_t car = 0;
    uint8_t human = 0;
    if (!car_of_owner(r, owner, &car, &human))
        return;
    const car_record c{car, human != 0};
    const control_bytes ctl = c.controls();
    const motion_block mb = c.motion();
    const contact_block cb = c.contact();
    const stats_block sb = c.stats();
    ctl.grabbed() = 0;
    ctl.inputs_blocked() = 0;
    // With ticks() at 60 this is 79800 / 100 * 32 = 25536; a turn-around uses a third of it, 8512.
    const int32_t v = ticks() * 1330 / 100 * 32;
    fx->spin_out(fx->user, car, human, turn_around ? 2 : 1);
    // Adding 2048, half a turn, sends the car the opposite way. Speed and heading are set after
    // the spin_out callback, so these values are the ones that stand.
    const int32_t travel = turn_around ? kx5_angle_wrapped(angle + 2048) : angle;
    mb.speed() = int16_t(turn_around ? v / 3 : v);
    mb.travel_heading() = travel;
    cb.push_age() = 0;
    cb.timer() = 180;
    ctl.heading_snapshot() = 0;
    ctl.heading_free() = 1;
    mb.travel_rates()[2] = 0;
    fx->shake(fx->user, car, human);
    // Only cars with damping of 34 or less roll, and never on a turn-around.
    if (!turn_around && sb.follow_damping() <= 34) {
        ctl.rolling() = 1;
        mb.landing_heading() = int16_t(travel);
        const int32_t d = kx5_angle_wrapped(travel - mb.heading());
        // The roll settles a quarter turn from the travel direction, on the side given by the sign
        // of d. With travel 100 and heading 300, d is -200, so the car settles at 1124 and the
        // rate is 1.
        mb.settle_heading() = int16_t(travel + (d < 0 ? 1024 : -1024));
        mb.rates()[1] = int16_t(d < 0 ? 1 : -1);
        sb.roll_count() = 0;
    }
    for (int j = 0; j < 4; j++)
        c.wheel(j).height_terms()[1] = 0;
}

// Builds the body's matrix and position from the wheels: two edges between wheels give the tilt,
// the heading gives the third angle, and the ground under the wheels gives the height.
void carsys_body_pose_update(uint32_t car, bool is_human, const uint32_t* bodies)
{
    const car_record c{car, is_human};
    const int32_t type = c.type();
    // Types step by 16, so type 64 uses body 3. Types below 16 give a negative index and are
    // ignored, as are empty body slots.
    const int k = type / 16 - 1;
    if (k < 0 || k > 14 || !bodies[k])
        return;
    const uint32_t body = bodies[k];
    const motion_block mb = c.motion();
    const auto w = [&](int j) { return c.wheel(j); };
    // Height of a wheel above its own ground, so the tilt reflects suspension travel and not the
    // slope.
    const auto e = [&](int j) { return w(j).z() - w(j).ground(); };
    const kx5_vector va = {{w(3).x() - w(2).x(), w(3).y() - w(2).y(), e(3) - e(2)}};
    const kx5_vector vb = {{w(0).x() - w(2).x(), w(0).y() - w(2).y(), e(0) - e(2)}};
    kx5_matrix m;
    for (size_t i = 0; i < 9; i++)
        m.m[i] = mb.body_matrix()[i];
    kx5_vector ua, ub;
    // The edges are passed through the current body matrix first, so the angles below are measured
    // on its axes.
    kx5_mat_vec_mul_col(&m, &va, &ua);
    kx5_mat_vec_mul_col(&m, &vb, &ub);
    const kx5_angles a = {{int16_t(kx5_atan2(ub.v[2], ub.v[1])), int16_t(-kx5_atan2(ua.v[2], ua.v[0])),
                           int16_t(mb.heading())}};
    kx5_matrix out;
    kx5_build_matrix(&a, &out);
    const dpc_transform node(body);
    for (size_t i = 0; i < 9; i++)
        node.matrix()[i] = out.m[i];
    node.offset()[0] = mb.x();
    node.offset()[1] = mb.y();
    const auto g = [&](int j) { return int32_t(w(j).ground()); };
    // Each shift rounds down, so the order matters: grounds of 20, 10, 21 and 13 give 11 and 20,
    // then 15, though their plain mean is 16.
    int32_t h = (((g(1) + g(3)) >> 1) + ((g(0) + g(2)) >> 1)) >> 1;
    if (type == 64 || type == 96 || type == 160 || type == 176 || type == 192)
        h += 3;
    node.offset()[2] = h;
}

// Takes a section out of play: its zone and tiles lose their size, links to its route nodes are
// cut, and human cars sharing it are spun out.
void carsys_world_section_disable(const carsys_rec* r, int32_t s, void (*node_removed)(void* user, int32_t node),
                                  const carsys_effects* fx)
{
    using namespace carsys_section;
    // The section indexes the zone and tile tables: one outside them names nothing.
    if (s < 0 || s >= COUNT)
        return;
    const uint32_t u = uint32_t(s);
    const grp_data grp{TERRAIN_GRP};
    grp.origin(s).floor_height() = 32000;
    grp.widths()[u] = 0;
    grp.depths()[u] = 0;
    const int32_t tiles = terrain_tile_count;
    for (uint32_t t = grp.first_tiles()[u]; t <= grp.last_tiles()[u] && int32_t(t) < tiles && t < 225; t++) {
        const rmp_tile tile = guest::element<rmp_tile>(TILES, int32_t(t));
        // The first-to-last range may hold tiles of other zones, and those must be left alone.
        if (tile.zone() != s)
            continue;
        tile.width() = 0;
        tile.depth() = 0;
        for (uint32_t k = 0; k < 4; k++)
            tile.heights()[k] = 32000;
        tile.origin_x() = 32000;
        tile.origin_y() = 32000;
    }
    const int32_t nodes = route_node_count;
    for (int32_t j = 0; j < nodes; j++) {
        if (route_node_record(NODES).next(j).zone() != u)
            continue;
        // Every node is searched for links to j. The nodes keep their numbers, so the remaining
        // links stay valid.
        for (int32_t n = 0; n < nodes; n++) {
            const route_node_record node = route_node_record(NODES).next(n);
            // The count byte is taken unsigned, and at most six links.
            uint8_t count = uint8_t(node.link_count());
            if (count > 6)
                count = 6;
            for (uint32_t l = 0; l < count;) {
                if (node.links()[l] == j) {
                    // Closes the gap without advancing l, so the link moved into this place is
                    // tested too. Removing 7 from 4, 7, 7, 9 thus leaves 4, 9.
                    for (uint32_t m = l; m + 1 < count; m++)
                        node.links()[m] = node.links()[m + 1];
                    count--;
                    node.link_count() = int8_t(count);
                } else {
                    l++;
                }
            }
        }
        // Called once per node of the section, after the links to it are gone.
        node_removed(fx->user, j);
    }
    grp.final_zone()[u] = 0;
    for (int32_t i = 0; i < r->human_count && i < CAR_HUMANS_MAX; i++) {
        const uint32_t car = carsys_human_get(r, i);
        if (human_car(car).shared_zone() == s)
            fx->spin_out(fx->user, car, 1, 5);
    }
}

// Sets the same two words as the difficulty setter, but for a single stats block and with a free
// percentage.
void carsys_stats_speed_percent(uint32_t stats, int32_t percent, void (*derive)(uint32_t stats))
{
    const stats_block sb(stats);
    sb.speed_percent() = int16_t(percent);
    sb.word_at(120) = int16_t(percent);
    derive(stats);
}

uint32_t carsys_input_mouse_button(int (*button)(void* user, int n), void* user)
{
    // Buttons are polled only while device slot 1 holds 1. The result is 5, 6 or 7 for buttons 0
    // to 2, the lowest pressed winning, and 0 for none.
    if (input_device_kinds[1] != 1)
        return 0;
    for (int n = 0; n < 3; n++)
        if (button(user, n))
            return 5 + uint32_t(n);
    return 0;
}

void carsys_skid_smoke(uint32_t car, bool is_human, const carsys_wheel_fx* fx)
{
    const car_record c{car, is_human};
    const control_bytes ctl = c.controls();
    // A human car also qualifies through light_on; a computer car needs heading_free.
    const bool free_heading = ctl.heading_free() != 0 || (is_human && ctl.light_on() != 0);
    if (ctl.a_wheel_airborne() || !free_heading) {
        ctl.skid_smoke() = 0;
        return;
    }
    const int32_t speed = c.motion().speed();
    // The speed must exceed half the limit in either direction: with a limit of 200, 100 makes no
    // smoke and 101 does. This exit leaves the skid_smoke flag as it was.
    if (c.stats().reverse_limit_tick() / 2 >= std::abs(speed))
        return;
    // Wheels 2 and 3 are listed twice, so each gets two effects per call, with a separate jitter
    // call for each.
    for (int j : {2, 3, 2, 3})
        fx->fx(fx->user, 0, fx->jitter(fx->user, c.wheel(j).point().address(), 1365));
    ctl.skid_smoke() = 1;
}

void carsys_wheels_spawn_fx(uint32_t probes, int32_t kind, const carsys_wheel_fx* fx)
{
    // Lets about one call in five through, which thins out the effect.
    if (kx5_rand() % 5 != 0)
        return;
    // Kinds of 4 and above all use effect 3.
    for (int j = 0; j < 4; j++)
        fx->fx(fx->user, kind >= 4 ? 3 : kind, fx->jitter(fx->user, probe_block(probes).wheel(j).point().address(), 1365));
}

// Moves the carried car toward a point in front of the slam car and turns it sideways; when
// raised, it also tilts the car through its wheel heights.
void carsys_slam_carry_target(const carsys_rec* r, int32_t owner, uint32_t claw, uint32_t arm, bool raised, bool side,
                              int32_t arm_angle)
{
    uint32_t car = 0;
    uint8_t human = 0;
    if (!car_of_owner(r, owner, &car, &human))
        return;
    const car_record c{car, human != 0};
    const motion_block mb = c.motion();
    // The slam car's stats block and motion block.
    const stats_block holder{claw};
    const motion_block arm_motion{arm};
    // The sine is zero at an arm angle of 910, so the raised offsets vanish there.
    const int32_t s = kx5_sin(910 - arm_angle);
    kx5_vector off = {{0, holder.front_axle() + 120, 0}};
    if (raised)
        off.v[1] += (side ? -1 : 1) * (s * 120 / 4095);
    kx5_matrix m;
    for (uint32_t i = 0; i < 9; i++)
        m.m[i] = arm_motion.body_matrix()[i];
    kx5_vector turned;
    kx5_mat_vec_mul_row(&m, &off, &turned);
    const int32_t rate = raised ? 20 : 13;
    // Only the first two coordinates are stepped; the third is not touched here.
    for (size_t a = 0; a < 2; a++)
        mb.position()[a] = kx5_angle_step(mb.position()[a], arm_motion.position()[a] + turned.v[a], rate);
    const int32_t heading = mb.heading(), d = kx5_angle_wrapped(heading - arm_motion.heading());
    // The target is a quarter turn from the arm's heading, on the side the car already points to.
    // With the arm at 1000 and the car at 1300, d is 300 and the target 2024.
    const int32_t target = kx5_angle_wrapped(arm_motion.heading() + (d < 0 ? -1024 : 1024));
    mb.heading() = kx5_angle_interp(heading, target, 9);
    if (!raised)
        return;
    const int32_t h1 = s * 120 / 4095, h2 = h1 + holder.track_width() / 2 * s / 4095;
    for (int j = 0; j < 4; j++) {
        const bool odd = j & 1;
        // The sign of d decides which wheel pair is higher: when it is zero or more, odd wheels
        // get h1 and even ones h2. At s = 4095 and a track width of 100, these are 120 and 170.
        c.wheel(j).height_terms()[1] = int16_t((odd == (d >= 0)) ? h1 : h2);
    }
}
