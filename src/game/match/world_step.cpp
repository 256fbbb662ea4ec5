/*
 * Advances the match by one frame: it updates the human cars, then the computer cars, settles
 * whether the round is over, resolves contacts, refreshes the pairwise distance tables and handles
 * the sounds. world_update reads the frame's ticks into a world_run, whose run method calls the
 * steps in a fixed order. Car and round state lies in guest memory, reached through car_ref and
 * the world globals, and other guest work goes through the callback table. The order matters
 * because later steps read what earlier ones wrote: ai, for one, sets the spawn flag that contacts
 * tests.
 */
#include "game/match/world_step.h"

#include "game/cars/ai_car.h"
#include "game/cars/car_record.h"
#include "game/cars/car_system.h"
#include "game/cars/player_input.h"
#include "game/combat/round.h"
#include "game/render/scene_objects.h"
#include "host/gamelib/kx5math.h"
#include "host/runtime/frame_log.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using namespace world;

// The round-over flag: the combat code's match state.
constexpr guest::ref<int32_t> round_over = cb::match_state;
constexpr uint32_t AUDIO_ALTERNATE_TRACK = 0x46fcc0;
constexpr uint32_t BOSS_TYPE = 240;

// A car's guest address with the flag that tells the two kinds of record apart. The flag must
// match the address, since record() passes both on; ai() is meant only for a car whose flag is
// false.
struct car_ref {
    uint32_t at;
    bool human;
    car_record record() const { return {at, human}; }
    motion_block mo() const { return record().motion(); }
    stats_block st() const { return record().stats(); }
    // The computer car's own fields.
    ::ai_car ai() const { return ::ai_car{at}; }
};

// The damage-object variant, handed on as the byte it is.
uint32_t variant(const car_ref& c) { return uint8_t(c.st().choice()); }

// One frame's work. It holds only the environment and the tick count, so a fresh one can be built
// for each update.
struct world_run {
    const world_env* e;
    int32_t ticks = 0;

    // Callback K with exactly the words of its callee.
    template <int K, class... W> uint32_t call(W... words) const
    {
        const auto w = game_fn_table_args<world_callees, K>(words...);
        return e->cb[K](e->user, w.data(), w.count, nullptr, 0);
    }
    // Like call, but also hands over a host array. In both uses here vec_arg is the index of the
    // word passed as 0: 1 for the radar blip, 0 for the viewer position.
    template <int K, class... W> uint32_t call_vec(int32_t* vec, int vec_arg, W... words) const
    {
        const auto w = game_fn_table_args<world_callees, K>(words...);
        return e->cb[K](e->user, w.data(), w.count, vec, vec_arg);
    }

    int32_t mode() const { return world::game_mode; }
    // The network modes whose round ends when at most one human car is left.
    bool last_car_mode() const { return mode() > 4 && mode() != 7; }
    bool demo() const { return world::demo != 0; }
    // Clamped to the table size, so loops up to this count stay inside the car table even when the
    // guest's count is negative or too large.
    int humans() const
    {
        const int n = human_car_count;
        return n < 0 ? 0 : n > CAR_HUMANS_MAX ? CAR_HUMANS_MAX : n;
    }
    int ais() const
    {
        const int n = computer_car_count;
        return n < 0 ? 0 : n > CAR_AIS_MAX ? CAR_AIS_MAX : n;
    }
    uint8_t event_type() const { return uint8_t(call<W_EVENT_TYPE>()); }

    uint32_t type_id(const car_ref& c) const { return c.record().type(); }
    int32_t health(const car_ref& c) const { return c.st().health(); }
    guest::ref<uint8_t> wreck(const car_ref& c) const { return c.record().controls().wrecked(); }
    int32_t pos(const car_ref& c, int k) const { return c.mo().position()[size_t(k)]; }
    int32_t heading(const car_ref& c) const { return c.mo().heading(); }

    void pose_copy(const car_ref& c, uint32_t object) const;
    void radar(const car_ref& blip, const car_ref& viewer, int view) const;
    // The damage display; true when the car has no health left.
    bool damage(const car_ref& c, bool smoke) const;
    void human_view_keys(const car_ref& c) const;
    void human_destroyed(const car_ref& c, int i) const;
    void speed_readout(const car_ref& c, int i) const;
    void human(int i, uint32_t object) const;
    void lone_car() const;
    void ai_states() const;
    void demo_camera() const;
    void ai(int j, uint32_t& sound) const;
    void no_ai_left() const;
    void car_trace() const;
    void contacts() const;
    void pair_tables() const;
    void sounds() const;
    void run() const;
};

car_ref human_car(int i) { return {car_human_at(i), true}; }
car_ref ai_car(int j) { return {car_ai_at(j), false}; }

void world_run::pose_copy(const car_ref& c, uint32_t object) const
{
    const scene_object s{object};
    for (size_t k = 0; k < 3; k++) {
        // The body angles' low halves.
        s.angles()[k] = int16_t(c.mo().body_angles()[k].get());
        s.position()[k] = pos(c, int(k));
    }
    call<W_COPY_WORDS>(s.rotation().address(), c.mo().display_matrix().address(), 12);
}

void world_run::radar(const car_ref& blip, const car_ref& viewer, int view) const
{
    // The differences are taken unsigned so that far-apart positions wrap instead of overflowing a
    // signed integer.
    int32_t offset[3];
    for (int k = 0; k < 3; k++)
        offset[k] = int32_t(uint32_t(pos(blip, k)) - uint32_t(pos(viewer, k)));
    // A blip far above or below flickers, shown about one frame in five.
    if (std::abs(int64_t(offset[2])) >= 400 && call<W_RAND>() % 5 != 0)
        return;
    call_vec<W_RADAR_BLIP>(offset, 1, type_id(blip), 0, uint32_t(heading(viewer)), uint32_t(view));
}

// Turns health into a display state, 0 above 40 percent, 1 from 13 to 40 and 2 from 1 to 12, and
// calls out only when the state changes. Health 50 on a base of 200 is 25 percent, so state 1.
// Health 1 on that base is 0 percent: the display stays as it is and the result is false, as the
// car still lives.
bool world_run::damage(const car_ref& c, bool smoke) const
{
    const int32_t h = health(c);
    const int16_t base = c.st().health_base();
    // Without a health base there is no percentage: the display keeps its state.
    if (base == 0)
        return h < 1;
    const int64_t pct = int64_t(int32_t(uint32_t(h) * 100u)) / base;
    const uint8_t state = c.st().state();
    const uint32_t id = type_id(c);
    const uint32_t position = c.mo().position().address();
    uint8_t want;
    if (pct > 40)
        want = 0;
    else if (pct >= 13)
        want = 1;
    else if (pct >= 1)
        want = 2;
    else
        return h < 1;
    if (state == want)
        return false;
    call<W_CHOICE_STATE>(id, want, variant(c));
    if (want == 0)
        call<W_BODY_SHOW>(id);
    // This tests the state read on entry, before the new one is stored, so a car coming out of
    // state 4 makes no smoke.
    if (smoke && state != 4)
        call<W_SMOKE>(position);
    c.st().state() = want;
    return false;
}

void world_run::human_view_keys(const car_ref& c) const
{
    const struct human_car hc{c.at};
    if (hc.slot() != 0 || c.record().controls().a_wheel_airborne() != 0 || wreck(c).get() != 0)
        return;
    // The latch is 1 only after a frame without a view key, so a key held down acts once and must
    // be released before another acts.
    const guest::ref<int32_t> latch = view_key_latch;
    // An armed latch lets one view key act, and disarms.
    auto armed = [&] {
        if (latch != 1)
            return false;
        latch = 0;
        return true;
    };
    const int32_t mode = hc.view_mode();
    const input_bytes in = c.record().inputs();
    const uint8_t step = in.view_step();
    const uint8_t direct = in.view_direct();
    // Modes run from 2 to 4 and wrap: stepping on from 4 gives 2, and stepping back from 2 gives
    // 4.
    if (step == 2) {
        const int8_t m = int8_t(mode + 1);
        if (armed())
            call<W_SET_VIEW_MODE>(c.at, uint32_t(m > 4 ? 2 : m));
    } else if (step == 1) {
        const int m = mode - 1;
        if (armed())
            call<W_SET_VIEW_MODE>(c.at, uint32_t(m < 2 ? 4 : m));
    } else if (direct != 0) {
        // Asking for the mode already shown does not use up the latch. The request byte is cleared
        // below in either case, so an old request is not read again as a new one.
        if (latch == 1 && int8_t(direct) != mode) {
            latch = 0;
            call<W_SET_VIEW_MODE>(c.at, direct == 3 ? 3u : direct == 4 ? 4u : 2u);
        }
        in.view_direct() = 0;
    } else if (in.display_toggle_a() != 0) {
        if (armed())
            call<W_TOGGLE_A>();
    } else if (in.display_toggle_b() != 0) {
        if (armed())
            call<W_TOGGLE_B>();
    } else if (in.display_cycle() != 0) {
        if (armed())
            call<W_CYCLE>();
    } else {
        latch = 1;
    }
}

// Marks the wreck first, which keeps human() from coming here again for the same wreck, and then
// decides by mode. Modes up to 4 end the round at once, mode 7 goes on with new spawns, and the
// others end it when at most one human car has health left.
void world_run::human_destroyed(const car_ref& c, int i) const
{
    call<W_BODY_HIDE>(type_id(c));
    wreck(c) = 1;
    cb::fresh_start[size_t(i)] = 1;
    call<W_CAR_DESTROYED>(c.at, 1);
    const int32_t m = mode();
    if (m <= 4) {
        // In mode 4 the code depends on which car was lost: 4 for car 0, 3 for the other. A
        // sinking car halves the delay, 210 instead of 420.
        const uint32_t code = m == 4 ? (i == 0 ? 4 : 3) : 1;
        round_over = 1;
        call<W_SCHEDULE>(code, c.record().controls().sinking() ? 210u : 420u);
    } else if (m == 7) {
        if (call<W_NET_HOSTS>() != 0) {
            call<W_PICK_SPAWNS>();
            call<W_SPAWN_EVENTS>(0);
        }
    } else {
        int32_t alive = 0;
        for (int k = 0; k < humans(); k++)
            alive += health(human_car(k)) > 0;
        humans_alive = alive;
        if (alive <= 1) {
            round_over = 1;
            call<W_SCHEDULE>(8, 420);
        }
    }
}

void world_run::speed_readout(const car_ref& c, int i) const
{
    // A frame of no ticks gives no rate: the readout holds.
    if (ticks == 0)
        return;
    // Speed 6080 over 2 ticks gives 190, then 19000 / 38 = 500 as the target. The product is taken
    // in 64 bits so that it cannot overflow.
    const int32_t a = c.mo().speed() / 32;
    const int32_t target = int32_t(int64_t(a) * 100 / (int64_t(ticks) * 19));
    const guest::ref<int32_t> readout = cb::speed_readout[size_t(i)];
    const int64_t d = std::abs(int64_t(target) - readout);
    // The step grows with the gap, so the readout follows large changes faster: a gap of 10 passes
    // 5, a gap of 16 passes 13.
    const uint32_t step = d >= 16 ? 13 : d >= 11 ? 9 : d >= 6 ? 5 : 3;
    readout = int32_t(call<W_ANGLE_STEP>(uint32_t(readout.get()), uint32_t(target), step));
}

void world_run::human(int i, uint32_t object) const
{
    const car_ref c = human_car(i);
    const car_ref car0 = human_car(0), car1 = human_car(1);
    // Input is read first because the view keys look at it, and the pose is copied after the
    // update so that the scene object gets this frame's position.
    call<W_READ_INPUT>(c.at, object);
    human_view_keys(c);
    call<W_PLAYER_UPDATE>(c.at, object);
    pose_copy(c, object);

    // While net_start is set, neither the network exchange nor the set-up of a returning car below
    // takes place. The count rises once per human car, not once per frame, and the flag drops when
    // it passes 5.
    if (cb::net_start != 0) {
        const int32_t frames = cb::net_start_frames + 1;
        cb::net_start_frames = frames;
        if (frames > 5)
            cb::net_start = 0;
    } else if (uint8_t(call<W_IS_MULTIPLAYER>()) != 0 && i == 0) {
        call<W_NET_SNAPSHOT>(car0.at, 1);
        call<W_NET_RECEIVE>();
        call<W_NET_FLUSH>(1);
    } else if (i > 0 && mode() == 7 && wreck(c).get() != 0 && health(c) > 0) {
        // In mode 7 a car still marked as a wreck but with health again is set up anew. The
        // fresh-start entry is chosen by the car's own number, not by the loop index.
        const uint32_t id = type_id(c);
        const int16_t number = c.record().number();
        call<W_PLAYER_SETUP>(c.at, id, cb::fresh_start[size_t(int32_t(number))].address());
        call<W_CHOICE_STATE>(id, 0, variant(c));
        c.st().state() = 0;
    }

    // Car 0 is drawn on view 1 as seen from car 1; every other human car is drawn on view 0 as
    // seen from car 0.
    if (i == 0) {
        if (health(car0) > 0)
            radar(car0, car1, 1);
    } else if (health(c) > 0) {
        radar(c, car0, 0);
    }
    call<W_CAR_SOUND>(uint32_t(human_slots[size_t(i)].get()), c.at, 1);
    // damage() stands first so that the display is refreshed on every frame, wrecked or not; the
    // wreck flag then limits the destruction to once.
    if (damage(c, true) && wreck(c).get() == 0)
        human_destroyed(c, i);
    speed_readout(c, i);

    if (watched_human_index == i || call<W_CAMERA_VARIANT>() != 0)
        call<W_CHASE_CAMERA>(c.at, uint32_t(i));
    int32_t viewer[3] = {pos(c, 0), pos(c, 1), 0};
    // A demo takes the viewer from the watched computer car or from car 0's camera. An index
    // outside the table falls back to computer car 0.
    if (demo()) {
        if (demo_viewer == 0) {
            const int32_t w = watched_computer_index;
            const car_ref watched = ai_car(w < 0 || w >= CAR_AIS_MAX ? 0 : w);
            viewer[0] = pos(watched, 0);
            viewer[1] = pos(watched, 1);
        } else {
            const struct human_car camera_car{car0.at};
            viewer[0] = camera_car.camera_position()[0];
            viewer[1] = camera_car.camera_position()[1];
        }
    }
    call_vec<W_VIEWER_POS>(viewer, 0, 0, uint32_t(i));
}

// A last-car round with one human car or none, its rivals gone before it
// began, has nothing left to decide: it ends as one does whose last rival is
// destroyed, instead of running for ever.
void world_run::lone_car() const
{
    // A round already over is left alone, so this ending is scheduled once and does not replace
    // one set by human_destroyed.
    if (!last_car_mode() || humans() > 1 || round_over != 0)
        return;
    round_over = 1;
    call<W_SCHEDULE>(8, 420);
}

// Scans the computer cars once to find candidates and counts, then changes the state of a few of
// them: one gives way when too many crowd in, one comes on when none is near, and one takes state
// 1 when no car has it.
void world_run::ai_states() const
{
    const int n = ais();
    // Candidates, -1 for none: w the longest outside, a the highest behaviour rank, b the lowest
    // one in state 1 or 3 for over 240, nn the nearest, ee the nearest in state 2 or 3 past half
    // its mood length. The comparisons are strict, so the first car wins a tie.
    int w = -1, a = -1, b = -1, nn = -1, ee = -1;
    int32_t w_max = 0, a_max = 0, b_min = 100, n_min = -1, e_min = 32000;
    int near = 0, state1 = 0;
    for (int j = 0; j < n; j++) {
        const car_ref c = ai_car(j);
        if (c.st().state() == 4)
            continue;
        const ::ai_car ac = c.ai();
        const int32_t state = ac.mode();
        const int32_t dist = ac.target_distance();
        const int16_t outside = ac.frames_outside(), behaviour = c.st().behaviour_rank();
        if (outside > w_max) {
            w = j;
            w_max = outside;
        }
        if (behaviour > a_max) {
            a = j;
            a_max = behaviour;
        }
        if ((state == 1 || state == 3) && ac.mood_timer() > 240 && behaviour < b_min) {
            b = j;
            b_min = behaviour;
        }
        near += dist < 4800;
        // The smallest starts at -1, as the game's: no car with a distance is ever nearest.
        if (dist < n_min) {
            nn = j;
            n_min = dist;
        }
        if (state == 2)
            ac.mood_word() += ticks;
        if (state == 2 || state == 3) {
            if (dist < e_min && ac.mood_length() / 2 < ac.mood_timer()) {
                ee = j;
                e_min = dist;
            }
        } else if (state == 1) {
            state1++;
        }
        // The rank is the number of other unwrecked cars that are nearer. Distances 1000, 2000 and
        // 2000 give ranks 0, 1 and 1, since equal distances do not count.
        int16_t rank = 0;
        for (int k = 0; k < n; k++) {
            const car_ref o = ai_car(k);
            rank += k != j && wreck(o).get() == 0 && o.ai().target_distance() < dist;
        }
        ac.rank() = rank;
        ac.frames_outside() = rank >= 3 ? int16_t(ac.frames_outside() + 1) : int16_t(0);
    }
    // Done after the scan, since the loop may just have raised this car's count.
    if (w >= 0)
        ai_car(w).ai().frames_outside() = 0;
    if (state1 > 3 || near > 3) {
        if (b >= 0) {
            const car_ref c = ai_car(b);
            const ::ai_car ac = c.ai();
            ac.mode() = 2;
            ac.mood_word() = 0;
            ac.mood_length() = c.st().state_lengths()[0];
            // A random low bit picks between states 2 and 3, each with its own mood length; state
            // 2 is set up first and replaced when the bit is 1.
            if (call<W_RAND>() & 1) {
                ac.mood_length() = c.st().state_lengths()[1];
                ac.mode() = 3;
            }
            ac.mood_timer() = 0;
        }
    } else if (near == 0 && !(nn >= 0 && ai_car(nn).ai().mode() == 1) && ee >= 0) {
        // The scaled health follows the car's condition: a scale of 50 with health 80 stores 40.
        const car_ref c = ai_car(ee);
        const ::ai_car ac = c.ai();
        ac.mode() = 0;
        ac.mood_timer() = 0;
        ac.mood_length() = 600;
        c.st().scaled_health() = int16_t(int32_t(c.st().health_scale()) * health(c) / 100);
    }
    // state1 is the count from the scan, before the changes above. This step comes last, so if the
    // same car was picked there too, state 1 wins.
    if (state1 == 0 && a >= 0) {
        const car_ref c = ai_car(a);
        const ::ai_car ac = c.ai();
        ac.mode() = 1;
        ac.mood_length() = 3600;
        c.st().scaled_health() = 100;
        ac.mood_timer() = 0;
    }
}

void world_run::demo_camera() const
{
    const int32_t watch = int32_t(uint32_t(cb::demo_watch.get()) + uint32_t(ticks));
    const int32_t respawn = int32_t(uint32_t(cb::demo_respawn.get()) + uint32_t(ticks));
    cb::demo_watch = watch;
    cb::demo_respawn = respawn;
    // Both counts are in ticks. The respawn case is tested first because it also moves the demo
    // on, so W_DEMO_NEXT runs once in a frame where both limits are passed.
    if (respawn > 600) {
        cb::demo_watch = 0;
        cb::demo_respawn = 0;
        call<W_AI_RESPAWN>();
        call<W_DEMO_NEXT>();
    } else if (watch > 300) {
        call<W_DEMO_NEXT>();
    }
    const int32_t w = watched_computer_index;
    if (w >= 0 && w < CAR_AIS_MAX) {
        const car_ref c = ai_car(w);
        const weapon_block weapons = c.record().weapons();
        // A cooldown above 12 is set back to 60 on each frame the car is watched, so it does not
        // run down meanwhile.
        if (weapons.special_cooldown() > 12) {
            weapons.special_cooldown() = 60;
            if (type_id(c) == 208 && weapons.selected_slot() == 0)
                weapons.selected_slot() = 2;
        }
    }
    if (uint8_t(call<W_TIMEOUT>()) != 0)
        call<W_SCHEDULE>(1, 0);
}

// Maps types in steps of 16 to the table: 16 gives 60, 32 gives 36 and 224 gives 65. Types between
// the steps, 0 and anything above 224 give -1, BOSS_TYPE included.
int32_t engine_sound(uint32_t type)
{
    static const int32_t SOUNDS[14] = {60, 36, 38, 40, 42, 44, 46, 48, 50, 52, 54, 56, 58, 65};
    if (type % 16 != 0 || type < 16 || type > 224)
        return -1;
    return SOUNDS[type / 16 - 1];
}

void world_run::ai(int j, uint32_t& sound) const
{
    const car_ref c = ai_car(j);
    const car_ref car0 = human_car(0), car1 = human_car(1);
    // Outside a demo, a car in state 4 is neither updated nor posed, and its cleared spawn flag
    // makes contacts() skip its collision.
    if (!demo() && c.st().state() == 4) {
        c.st().spawn_flag() = 0;
        c.ai().frames_outside() += 1;
    } else {
        c.st().spawn_flag() = 1;
        call<W_AI_UPDATE>(c.at);
        pose_copy(c, ai_objects[size_t(j)]);
        c.ai().frames_outside() = 0;
    }
    if (c.record().heard() == 0 && mode() != 0) {
        // A type without a sound of its own stops the one of the car before it.
        const int32_t own = engine_sound(type_id(c));
        if (own >= 0)
            sound = uint32_t(own);
        // Here -1 means that no car so far this frame has supplied a sound, so there is nothing to
        // stop.
        if (sound != uint32_t(-1))
            call<W_SOUND_STOP>(sound);
    } else {
        call<W_CAR_SOUND>(uint32_t(ai_slots[size_t(j)].get()), c.at, 0);
    }
    if (health(c) > 0) {
        radar(c, car0, 0);
        if (mode() == 2)
            radar(c, car1, 1);
    }
    if (damage(c, false)) {
        if (wreck(c).get() == 0) {
            call<W_BODY_HIDE>(type_id(c));
            wreck(c) = 1;
            call<W_CAR_DESTROYED>(c.at, 0);
        }
        // This stands outside the wreck test, so it is repeated on each frame that finds a car
        // without health. ai_alive is the count no_ai_left made last, as that runs after all the
        // cars.
        if (event_type() == 3 && ai_alive < 3)
            call<W_LANDMARK_TOWER>();
    }
}

// Recounts the living computer cars and, when none is left, either brings the boss back once or
// ends the round. A match without computer cars also counts as none left.
void world_run::no_ai_left() const
{
    int32_t alive = 0;
    for (int j = 0; j < ais(); j++)
        alive += health(ai_car(j)) > 0;
    ai_alive = alive;
    if (alive >= 1)
        return;
    const car_ref boss = ai_car(0);
    if (event_type() == 8 && type_id(boss) == BOSS_TYPE && cb::boss_second_life == 0) {
        // The boss is counted as alive while its second life is pending, which holds back the end
        // of the round below.
        alive = 1;
        ai_alive = alive;
        const int16_t life = boss.st().wreck_timer();
        // The wreck timer decides: below 1 the boss returns, above 120 it is still being spun, and
        // between the two nothing happens.
        if (life < 1) {
            cb::boss_second_life = 1;
            call<W_BOSS_PRESET>(boss.st().address());
            call<W_COLLISION_BOX>(boss.at);
            wreck(boss) = 0;
            round_over = 0;
            call<W_SCHEDULE>(3, 0);
            // Back inside the arena, above its floor.
            const motion_block m = boss.mo();
            // At most one correction applies, and y is tested first. An x of -6000 moves to -4800,
            // while -8000 lies beyond -7200 and moves to -9600.
            if (m.y() < -13680) {
                m.height() = 480;
                m.y() = -12800;
            } else if (m.x() >= 9601) {
                m.height() = 480;
                m.x() = 9600;
            } else if (m.x() < -7200) {
                m.height() = 480;
                m.x() = -9600;
            } else if (m.x() < -4800) {
                m.height() = 480;
                m.x() = -4800;
            }
        } else if (life > 120) {
            call<W_SPIN_HIT>(boss.at, 0, 12);
        }
    }
    // no_ai_event keeps this to a single run, since the count stays at zero on later frames. A
    // wrecked human car blocks it, leaving the ending to human_destroyed.
    if (alive < 1 && mode() < 4 && wreck(human_car(0)).get() == 0 && no_ai_event == 0) {
        no_ai_event = 1;
        call<W_LOOP_STOP>(9, uint32_t(-1));
        uint32_t delay = 420;
        if (cb::boss_second_life != 0) {
            scene_object(call<W_TARGET_OBJECT>()).draw() = 0;
            delay = 210;
        }
        call<W_SCHEDULE>(3, delay);
        round_over = 1;
    }
}

// Works in passes over all cars, each finished before the next starts: clear the contact records,
// collide and resolve, gather the hits, then push or recover. Joining the passes would let one car
// collide before another's old records are cleared.
void world_run::contacts() const
{
    const int nh = humans(), na = ais();
    auto each = [&](auto&& f) {
        for (int i = 0; i < nh; i++)
            f(human_car(i), i);
        for (int j = 0; j < na; j++)
            f(ai_car(j), j);
    };
    each([&](const car_ref& c, int) {
        for (int k = 0; k < 6; k++)
            c.record().contact().contact_record(k).valid() = 0;
    });
    each([&](const car_ref& c, int i) {
        if (c.st().spawn_flag() == 0)
            return;
        const uint32_t object = c.human ? human_objects[size_t(i)] : ai_objects[size_t(i)];
        call<W_COLLIDE>(object, c.record().contact().slot(0).address(), 1, c.mo().extra_matrix().address(),
                         c.mo().previous_position().address());
        call<W_HITS_RESOLVE>(c.at, c.human, c.human && i > 0 && mode() > 4 ? 1u : 0u);
    });
    each([&](const car_ref& c, int) {
        call<W_HITS_GATHER>(c.at, c.human);
        // The test for a computer car comes first because keep_reversing lies in fields that only
        // such a car has.
        if (!c.human && c.record().contact().timer() > 0 &&
            std::abs(int64_t(heading(c)) - c.mo().travel_heading()) > 682)
            c.ai().keep_reversing() = 1;
    });
    each([&](const car_ref& c, int) {
        if (c.record().contact().hit() == 0) {
            // The pose is saved only after more than two frames without a hit, so the previous
            // position and matrix given to W_COLLIDE stay at the last undisturbed state during a
            // contact.
            if (c.record().contact().frames_since_hit() > 2) {
                const motion_block m = c.mo();
                for (size_t k = 0; k < 3; k++) {
                    m.previous_velocity()[k] = m.velocity()[k];
                    m.previous_position()[k] = m.position()[k];
                    m.saved_travel_angles()[k] = m.travel_angles()[k];
                }
                call<W_COPY_WORDS>(m.extra_matrix().address(), m.body_matrix().address(), 12);
            }
        } else {
            call<W_HIT_PUSH>(c.at, c.human);
        }
        call<W_HIT_RECOVER>(c.at, c.human);
    });
}

// Fills the offset, unit vector, bearing, bearing change and distance for each ordered pair of
// different slots. The pair (s, t) is measured from s to t, and (t, s) is worked out separately.
void world_run::pair_tables() const
{
    int n = car_object_count;
    n = n < 0 ? 0 : n > SLOTS_MAX ? SLOTS_MAX : n;
    auto position = [&](int u, int k) {
        const int32_t index = cb::slot_car[size_t(u)];
        const bool human = cb::slot_kind[size_t(u)] == 0;
        // A car index outside its table has no record: it stands at the origin.
        if (index < 0 || index >= (human ? CAR_HUMANS_MAX : CAR_AIS_MAX))
            return 0;
        return pos(human ? human_car(index) : ai_car(index), k);
    };
    for (int s = 0; s < n; s++)
        for (int t = 0; t < n; t++) {
            if (s == t)
                continue;
            // The row length is SLOTS_MAX even when fewer slots are in use, so a pair keeps its
            // place as the car count changes.
            const size_t pair = size_t(SLOTS_MAX * s + t);
            const guest::array<int32_t, 3> off{pair_offsets[3 * pair].address()}, unit{pair_units[3 * pair].address()};
            const guest::ref<int32_t> change = pair_changes[pair];
            const guest::ref<int16_t> bearing = pair_bearings[pair];
            uint32_t sum = 0;
            for (int k = 0; k < 3; k++) {
                const int32_t d = int32_t(uint32_t(position(t, k)) - uint32_t(position(s, k)));
                off[size_t(k)] = d;
                sum += uint32_t(d) * uint32_t(d);
            }
            call<W_NORMALIZE>(off.address(), unit.address());
            const int32_t b = int32_t(call<W_ATAN2>(uint32_t(unit[0].get()), uint32_t(unit[1].get())));
            // The change must be taken before the next line overwrites the old bearing.
            change = int32_t(uint32_t(b) - uint32_t(int32_t(bearing)));
            bearing = int16_t(b);
            call<W_ANGLE_WRAP>(change.address());
            // The sum of squares is kept in 32 bits. Offsets 300, 400 and 0 give 250000 and a
            // distance of 500; a sum with its top bit set is stored as 0.
            pair_distances[pair] = int32_t(sum) < 0 ? 0 : int32_t(world_isqrt(sum));
        }
}

void world_run::sounds() const
{
    call<W_MUSIC_SET>(uint8_t(call<W_MORROWGAST>()) != 0 ? AUDIO_ALTERNATE_TRACK : 0u);
    for (int j = 0; j < ais(); j++) {
        const car_ref c = ai_car(j);
        if (wreck(c).get() != 0 || c.record().heard() == 0)
            call<W_LOOP_STOP>(9, uint32_t(int32_t(c.record().number().get())));
    }
    if (uint8_t(call<W_FLAG80_GET>()) != 0) {
        // Cleared before the sound is played, so one setting of the flag gives one sound.
        call<W_FLAG80_SET>(0);
        call<W_SOUND_PLAY>(63, 0, 0, 99);
    }
    call<W_SOUND_FLUSH>();
    call<W_SOUND_METHOD1>();
}

// The debugging aid KX5_CAR_TRACE (a file name): one line per world frame with
// every car's position, heading, speed and health, so that a change of the
// physics or of the damage shows as a difference between two runs. The same
// poses go into the frame log's line (debug.frame_log).
void world_run::car_trace() const
{
    // The variable is looked up on the first call only, and a null result stays for the rest of
    // the run.
    static FILE* out = [] {
        const char* path = getenv("KX5_CAR_TRACE");
        return path && *path ? fopen(path, "w") : nullptr;
    }();
    static uint32_t frame;
    if (!out && !frame_log_on())
        return;
    std::string cars;
    auto one = [&](const car_ref& c) {
        char text[96];
        // Six numbers of at most 11 characters, five spaces, the three-character lead and the zero
        // come to 75 bytes, so the text fits. The heading is cut to its low 16 bits.
        snprintf(text, sizeof text, " | %d %d %d %d %d %d", c.mo().x().get(), c.mo().y().get(),
                 c.mo().height().get(), int32_t(int16_t(c.mo().heading().get())), int32_t(c.mo().speed().get()),
                 health(c));
        cars += text;
    };
    for (int i = 0; i < humans(); i++)
        one(human_car(i));
    for (int j = 0; j < ais(); j++)
        one(ai_car(j));
    // Noted before the file test, so the frame log gets the poses even when no trace file is open.
    frame_log_note(cars.c_str());
    if (!out)
        return;
    fprintf(out, "%u%s\n", frame++, cars.c_str());
    // Flushed line by line so that the trace is complete up to the last frame if the program stops
    // abruptly.
    fflush(out);
}

void world_run::run() const
{
    if (event_type() == 8) {
        call<W_TRACK_VEHICLES>();
        if (mode() != 2)
            call<W_TARGET_EVENT_NOP>();
    }
    for (int i = 0; i < humans(); i++) {
        const uint32_t object = human_objects[size_t(i)];
        // A zero object address ends the loop, so the human cars after it are skipped as well.
        if (object == 0)
            break;
        human(i, object);
    }
    lone_car();
    // ai_states comes before the cars are updated, so a state chosen here already holds when ai()
    // runs in this frame. A demo runs its camera instead.
    if (!demo() && ais() > 0)
        ai_states();
    else if (demo())
        demo_camera();
    if (ais() > 0) {
        uint32_t sound = uint32_t(-1);
        for (int j = 0; j < ais(); j++)
            ai(j, sound);
    }
    no_ai_left();
    call<W_PICKUP_RESPAWN>();
    // Contacts come before the pair tables so that the distances are measured from positions the
    // contact step has finished with.
    contacts();
    pair_tables();
    sounds();
    call<W_CLOCK>();
    call<W_CLOCK_2>();
    call<W_GROUND_FIRES>();
    call<W_ROLLING>();
    call<W_SHIELDS>();
    call<W_INVISIBILITY>();
    call<W_TORNADO>();
    call<W_HOMING_LEAP>();
    call<W_SHADOW_STRIKE>();
    call<W_WARPS>();
    if (event_type() == 6)
        call<W_COLLAPSE>();
    car_trace();
}

} // namespace

uint32_t world_isqrt(uint32_t v)
{
    return kx5_isqrt(v);
}

void world_update(const world_env* e)
{
    world_run w{e};
    // Read once and cut to a signed 16-bit value before run(), so the steps that use ticks all
    // work with the same count.
    w.ticks = int16_t(w.call<W_TICKS>());
    w.run();
}
