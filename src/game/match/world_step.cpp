#include <cstdio>
#include <cstdlib>
#include "game/match/world_step.h"

#include "game/cars/ai_car.h"
#include "game/cars/car_record.h"
#include "game/render/scene_objects.h"
#include "host/gamelib/kx5math.h"
#include "host/runtime/frame_log.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using namespace world;

// Record fields the world step reads beyond the car layout's blocks.
constexpr uint32_t H_VIEW_STEP = 211, H_VIEW_DIRECT = 212,
                   H_TOGGLE_A = 214, H_TOGGLE_B = 215, H_CYCLE = 226;
constexpr uint32_t A_RANK = 10, A_OUTSIDE = 12, A_STATE2_TICKS = 14, A_STATE_TIME = 16, A_STATE_LENGTH = 18;
constexpr uint32_t S_VARIANT = 4, S_DISPLAY = 5, S_BOSS = 38, S_RANK = 132, S_STATE2_LENGTH = 136,
                   S_STATE3_LENGTH = 138, S_PACE = 140, S_PACE_BASE = 142;
constexpr uint32_t C_HIT = 2, C_HIT_TIMER = 6, C_SINCE_HIT = 16, C_RECORDS = 628;
constexpr uint32_t AUDIO_ALTERNATE_TRACK = 0x46fcc0;
constexpr uint32_t BOSS_TYPE = 240;

struct car_ref {
    uint32_t at;
    bool human;
    uint32_t block(car_block b) const { return car_block_at(at, human, b); }
    uint32_t motion(uint32_t k) const { return block(CAR_MOTION) + k; }
    uint32_t stats(uint32_t k) const { return block(CAR_STATS) + k; }
    uint32_t ctl(uint32_t k) const { return block(CAR_CONTROLS) + k; }
    uint32_t contact(uint32_t k) const { return block(CAR_CONTACT) + k; }
    car_record record() const { return {at, human}; }
    motion_block mo() const { return record().motion(); }
    stats_block st() const { return record().stats(); }
};

struct world_run {
    const world_env* e;
    int32_t ticks = 0;

    bool in(uint32_t a, uint32_t n) const { return a >= WORLD_MATCH_BLOCK && a - WORLD_MATCH_BLOCK + n <= WORLD_MATCH_BLOCK_SIZE; }
    template <class T> T rd(uint32_t a) const
    {
        T v{};
        if (in(a, sizeof(T)))
            memcpy(&v, e->match + (a - WORLD_MATCH_BLOCK), sizeof(T));
        return v;
    }
    template <class T> void wr(uint32_t a, T v) const
    {
        if (in(a, sizeof(T)))
            memcpy(e->match + (a - WORLD_MATCH_BLOCK), &v, sizeof(T));
    }
    int32_t i32(uint32_t a) const { return rd<int32_t>(a); }
    int16_t i16(uint32_t a) const { return rd<int16_t>(a); }
    uint8_t u8(uint32_t a) const { return rd<uint8_t>(a); }

    // Callback K with exactly the words of its callee.
    template <int K, class... W> uint32_t call(W... words) const
    {
        const auto w = game_fn_table_args<world_callees, K>(words...);
        return e->cb[K](e->user, w.data(), w.count, nullptr, 0);
    }
    template <int K, class... W> uint32_t call_vec(int32_t* vec, int vec_arg, W... words) const
    {
        const auto w = game_fn_table_args<world_callees, K>(words...);
        return e->cb[K](e->user, w.data(), w.count, vec, vec_arg);
    }

    int32_t mode() const { return i32(MODE); }
    // The network modes whose round ends when at most one human car is left.
    bool last_car_mode() const { return mode() > 4 && mode() != 7; }
    bool demo() const { return u8(DEMO) != 0; }
    int humans() const
    {
        const int n = i32(CAR_HUMAN_COUNT);
        return n < 0 ? 0 : n > CAR_HUMANS_MAX ? CAR_HUMANS_MAX : n;
    }
    int ais() const
    {
        const int n = i32(CAR_AI_COUNT);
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
    int32_t offset[3];
    for (int k = 0; k < 3; k++)
        offset[k] = int32_t(uint32_t(pos(blip, k)) - uint32_t(pos(viewer, k)));
    // A blip far above or below flickers, shown about one frame in five.
    if (std::abs(int64_t(offset[2])) >= 400 && call<W_RAND>() % 5 != 0)
        return;
    call_vec<W_RADAR_BLIP>(offset, 1, type_id(blip), 0, uint32_t(heading(viewer)), uint32_t(view));
}

bool world_run::damage(const car_ref& c, bool smoke) const
{
    const int32_t h = health(c);
    const int16_t base = c.st().health_base();
    // Without a health base there is no percentage: the display keeps its state.
    if (base == 0)
        return h < 1;
    const int64_t pct = int64_t(int32_t(uint32_t(h) * 100u)) / base;
    const uint32_t state_at = c.stats(S_DISPLAY);
    const uint8_t state = u8(state_at);
    const uint32_t id = type_id(c);
    const uint32_t variant = u8(c.stats(S_VARIANT));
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
    call<W_CHOICE_STATE>(id, want, variant);
    if (want == 0)
        call<W_BODY_SHOW>(id);
    if (smoke && state != 4)
        call<W_SMOKE>(position);
    wr<uint8_t>(state_at, want);
    return false;
}

void world_run::human_view_keys(const car_ref& c) const
{
    const struct human_car hc{c.at};
    if (hc.slot() != 0 || c.record().controls().a_wheel_airborne() != 0 || wreck(c).get() != 0)
        return;
    int32_t* latch = e->view_latch;
    // An armed latch lets one view key act, and disarms.
    auto armed = [&] {
        if (*latch != 1)
            return false;
        *latch = 0;
        return true;
    };
    const int32_t mode = hc.view_mode();
    const uint8_t step = u8(c.at + H_VIEW_STEP);
    const uint8_t direct = u8(c.at + H_VIEW_DIRECT);
    if (step == 2) {
        const int8_t m = int8_t(mode + 1);
        if (armed())
            call<W_SET_VIEW_MODE>(c.at, uint32_t(m > 4 ? 2 : m));
    } else if (step == 1) {
        const int m = mode - 1;
        if (armed())
            call<W_SET_VIEW_MODE>(c.at, uint32_t(m < 2 ? 4 : m));
    } else if (direct != 0) {
        if (*latch == 1 && int8_t(direct) != mode) {
            *latch = 0;
            call<W_SET_VIEW_MODE>(c.at, direct == 3 ? 3u : direct == 4 ? 4u : 2u);
        }
        wr<uint8_t>(c.at + H_VIEW_DIRECT, 0);
    } else if (u8(c.at + H_TOGGLE_A) != 0) {
        if (armed())
            call<W_TOGGLE_A>();
    } else if (u8(c.at + H_TOGGLE_B) != 0) {
        if (armed())
            call<W_TOGGLE_B>();
    } else if (u8(c.at + H_CYCLE) != 0) {
        if (armed())
            call<W_CYCLE>();
    } else {
        *latch = 1;
    }
}

void world_run::human_destroyed(const car_ref& c, int i) const
{
    call<W_BODY_HIDE>(type_id(c));
    wreck(c) = 1;
    wr<uint8_t>(FRESH_START + uint32_t(i), 1);
    call<W_CAR_DESTROYED>(c.at, 1);
    const int32_t m = mode();
    if (m <= 4) {
        const uint32_t code = m == 4 ? (i == 0 ? 4 : 3) : 1;
        wr<int32_t>(ROUND_OVER, 1);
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
        wr<int32_t>(HUMANS_ALIVE, alive);
        if (alive <= 1) {
            wr<int32_t>(ROUND_OVER, 1);
            call<W_SCHEDULE>(8, 420);
        }
    }
}

void world_run::speed_readout(const car_ref& c, int i) const
{
    // A frame of no ticks gives no rate: the readout holds.
    if (ticks == 0)
        return;
    const int32_t a = c.mo().speed() / 32;
    const int32_t target = int32_t(int64_t(a) * 100 / (int64_t(ticks) * 19));
    const uint32_t at = SPEED_READOUT + 4 * uint32_t(i);
    const int32_t readout = i32(at);
    const int64_t d = std::abs(int64_t(target) - readout);
    const uint32_t step = d >= 16 ? 13 : d >= 11 ? 9 : d >= 6 ? 5 : 3;
    wr<int32_t>(at, int32_t(call<W_ANGLE_STEP>(uint32_t(readout), uint32_t(target), step)));
}

void world_run::human(int i, uint32_t object) const
{
    const car_ref c = human_car(i);
    const car_ref car0 = human_car(0), car1 = human_car(1);
    call<W_READ_INPUT>(c.at, object);
    human_view_keys(c);
    call<W_PLAYER_UPDATE>(c.at, object);
    pose_copy(c, object);

    if (i32(NET_START) != 0) {
        const int32_t frames = i32(NET_START_FRAMES) + 1;
        wr<int32_t>(NET_START_FRAMES, frames);
        if (frames > 5)
            wr<int32_t>(NET_START, 0);
    } else if (uint8_t(call<W_IS_MULTIPLAYER>()) != 0 && i == 0) {
        call<W_NET_SNAPSHOT>(car0.at, 1);
        call<W_NET_RECEIVE>();
        call<W_NET_FLUSH>(1);
    } else if (i > 0 && mode() == 7 && wreck(c).get() != 0 && health(c) > 0) {
        const uint32_t id = type_id(c);
        const int16_t number = c.record().number();
        call<W_PLAYER_SETUP>(c.at, id, FRESH_START + uint32_t(int32_t(number)));
        call<W_CHOICE_STATE>(id, 0, u8(c.stats(S_VARIANT)));
        wr<uint8_t>(c.stats(S_DISPLAY), 0);
    }

    if (i == 0) {
        if (health(car0) > 0)
            radar(car0, car1, 1);
    } else if (health(c) > 0) {
        radar(c, car0, 0);
    }
    call<W_CAR_SOUND>(uint32_t(i32(HUMAN_SLOTS + 4 * uint32_t(i))), c.at, 1);
    if (damage(c, true) && wreck(c).get() == 0)
        human_destroyed(c, i);
    speed_readout(c, i);

    if (i32(CHASE_CAR) == i || call<W_CAMERA_VARIANT>() != 0)
        call<W_CHASE_CAMERA>(c.at, uint32_t(i));
    int32_t viewer[3] = {pos(c, 0), pos(c, 1), 0};
    if (demo()) {
        if (i32(DEMO_VIEWER) == 0) {
            const int32_t w = i32(WATCHED_AI);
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
    if (!last_car_mode() || humans() > 1 || i32(ROUND_OVER) != 0)
        return;
    wr<int32_t>(ROUND_OVER, 1);
    call<W_SCHEDULE>(8, 420);
}

void world_run::ai_states() const
{
    const int n = ais();
    int w = -1, a = -1, b = -1, nn = -1, ee = -1;
    int32_t w_max = 0, a_max = 0, b_min = 100, n_min = -1, e_min = 32000;
    int near = 0, state1 = 0;
    for (int j = 0; j < n; j++) {
        const car_ref c = ai_car(j);
        if (u8(c.stats(S_DISPLAY)) == 4)
            continue;
        const int32_t state = ::ai_car{c.at}.mode();
        const int32_t dist = ::ai_car{c.at}.target_distance();
        if (i16(c.at + A_OUTSIDE) > w_max) {
            w = j;
            w_max = i16(c.at + A_OUTSIDE);
        }
        if (i16(c.stats(S_RANK)) > a_max) {
            a = j;
            a_max = i16(c.stats(S_RANK));
        }
        if ((state == 1 || state == 3) && i16(c.at + A_STATE_TIME) > 240 && i16(c.stats(S_RANK)) < b_min) {
            b = j;
            b_min = i16(c.stats(S_RANK));
        }
        near += dist < 4800;
        // The smallest starts at -1, as the game's: no car with a distance is ever nearest.
        if (dist < n_min) {
            nn = j;
            n_min = dist;
        }
        if (state == 2)
            wr<int16_t>(c.at + A_STATE2_TICKS, int16_t(i16(c.at + A_STATE2_TICKS) + ticks));
        if (state == 2 || state == 3) {
            if (dist < e_min && i16(c.at + A_STATE_LENGTH) / 2 < i16(c.at + A_STATE_TIME)) {
                ee = j;
                e_min = dist;
            }
        } else if (state == 1) {
            state1++;
        }
        int16_t rank = 0;
        for (int k = 0; k < n; k++) {
            const car_ref o = ai_car(k);
            rank += k != j && wreck(o).get() == 0 && ::ai_car{o.at}.target_distance() < dist;
        }
        wr<int16_t>(c.at + A_RANK, rank);
        wr<int16_t>(c.at + A_OUTSIDE, rank >= 3 ? int16_t(i16(c.at + A_OUTSIDE) + 1) : int16_t(0));
    }
    if (w >= 0)
        wr<int16_t>(ai_car(w).at + A_OUTSIDE, 0);
    if (state1 > 3 || near > 3) {
        if (b >= 0) {
            const car_ref c = ai_car(b);
            ::ai_car{c.at}.mode() = 2;
            wr<int16_t>(c.at + A_STATE2_TICKS, 0);
            wr<int16_t>(c.at + A_STATE_LENGTH, i16(c.stats(S_STATE2_LENGTH)));
            if (call<W_RAND>() & 1) {
                wr<int16_t>(c.at + A_STATE_LENGTH, i16(c.stats(S_STATE3_LENGTH)));
                ::ai_car{c.at}.mode() = 3;
            }
            wr<int16_t>(c.at + A_STATE_TIME, 0);
        }
    } else if (near == 0 && !(nn >= 0 && ::ai_car{ai_car(nn).at}.mode() == 1) && ee >= 0) {
        const car_ref c = ai_car(ee);
        ::ai_car{c.at}.mode() = 0;
        wr<int16_t>(c.at + A_STATE_TIME, 0);
        wr<int16_t>(c.at + A_STATE_LENGTH, 600);
        wr<int16_t>(c.stats(S_PACE), int16_t(int32_t(i16(c.stats(S_PACE_BASE))) * health(c) / 100));
    }
    if (state1 == 0 && a >= 0) {
        const car_ref c = ai_car(a);
        ::ai_car{c.at}.mode() = 1;
        wr<int16_t>(c.at + A_STATE_LENGTH, 3600);
        wr<int16_t>(c.stats(S_PACE), 100);
        wr<int16_t>(c.at + A_STATE_TIME, 0);
    }
}

void world_run::demo_camera() const
{
    const int32_t watch = int32_t(uint32_t(i32(DEMO_WATCH)) + uint32_t(ticks));
    const int32_t respawn = int32_t(uint32_t(i32(DEMO_RESPAWN)) + uint32_t(ticks));
    wr<int32_t>(DEMO_WATCH, watch);
    wr<int32_t>(DEMO_RESPAWN, respawn);
    if (respawn > 600) {
        wr<int32_t>(DEMO_WATCH, 0);
        wr<int32_t>(DEMO_RESPAWN, 0);
        call<W_AI_RESPAWN>();
        call<W_DEMO_NEXT>();
    } else if (watch > 300) {
        call<W_DEMO_NEXT>();
    }
    const int32_t w = i32(WATCHED_AI);
    if (w >= 0 && w < CAR_AIS_MAX) {
        const car_ref c = ai_car(w);
        const weapon_block weapons = c.record().weapons();
        if (weapons.special_cooldown() > 12) {
            weapons.special_cooldown() = 60;
            if (type_id(c) == 208 && weapons.selected_slot() == 0)
                weapons.selected_slot() = 2;
        }
    }
    if (uint8_t(call<W_TIMEOUT>()) != 0)
        call<W_SCHEDULE>(1, 0);
}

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
    if (!demo() && c.st().state() == 4) {
        c.st().spawn_flag() = 0;
        wr<int16_t>(c.at + A_OUTSIDE, int16_t(i16(c.at + A_OUTSIDE) + 1));
    } else {
        c.st().spawn_flag() = 1;
        call<W_AI_UPDATE>(c.at);
        pose_copy(c, uint32_t(i32(AI_OBJECTS + 4 * uint32_t(j))));
        wr<int16_t>(c.at + A_OUTSIDE, 0);
    }
    if (c.record().heard() == 0 && mode() != 0) {
        // A type without a sound of its own stops the one of the car before it.
        const int32_t own = engine_sound(type_id(c));
        if (own >= 0)
            sound = uint32_t(own);
        if (sound != uint32_t(-1))
            call<W_SOUND_STOP>(sound);
    } else {
        call<W_CAR_SOUND>(uint32_t(i32(AI_SLOTS + 4 * uint32_t(j))), c.at, 0);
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
        if (event_type() == 3 && i32(AI_ALIVE) < 3)
            call<W_LANDMARK_TOWER>();
    }
}

void world_run::no_ai_left() const
{
    int32_t alive = 0;
    for (int j = 0; j < ais(); j++)
        alive += health(ai_car(j)) > 0;
    wr<int32_t>(AI_ALIVE, alive);
    if (alive >= 1)
        return;
    const car_ref boss = ai_car(0);
    if (event_type() == 8 && type_id(boss) == BOSS_TYPE && i32(BOSS_SECOND_LIFE) == 0) {
        alive = 1;
        wr<int32_t>(AI_ALIVE, alive);
        const int16_t life = i16(boss.stats(S_BOSS));
        if (life < 1) {
            wr<int32_t>(BOSS_SECOND_LIFE, 1);
            call<W_BOSS_PRESET>(boss.block(CAR_STATS));
            call<W_COLLISION_BOX>(boss.at);
            wreck(boss) = 0;
            wr<int32_t>(ROUND_OVER, 0);
            call<W_SCHEDULE>(3, 0);
            // Back inside the arena, above its floor.
            const motion_block m = boss.mo();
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
    if (alive < 1 && mode() < 4 && wreck(human_car(0)).get() == 0 && i32(NO_AI_EVENT) == 0) {
        wr<int32_t>(NO_AI_EVENT, 1);
        call<W_LOOP_STOP>(9, uint32_t(-1));
        uint32_t delay = 420;
        if (i32(BOSS_SECOND_LIFE) != 0) {
            const uint32_t target = call<W_TARGET_OBJECT>();
            if (void* p = e->w_resolve(e->user, target + 8, 4))
                memset(p, 0, 4);
            delay = 210;
        }
        call<W_SCHEDULE>(3, delay);
        wr<int32_t>(ROUND_OVER, 1);
    }
}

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
        for (uint32_t k = 0; k < 6; k++)
            wr<uint8_t>(c.contact(C_RECORDS + 36 * k), 0);
    });
    each([&](const car_ref& c, int i) {
        if (c.st().spawn_flag() == 0)
            return;
        const uint32_t object = uint32_t(i32((c.human ? HUMAN_OBJECTS : AI_OBJECTS) + 4 * uint32_t(i)));
        call<W_COLLIDE>(object, c.record().contact().slot(0).address(), 1, c.mo().extra_matrix().address(),
                         c.mo().previous_position().address());
        call<W_HITS_RESOLVE>(c.at, c.human, c.human && i > 0 && mode() > 4 ? 1u : 0u);
    });
    each([&](const car_ref& c, int) {
        call<W_HITS_GATHER>(c.at, c.human);
        if (!c.human && i16(c.contact(C_HIT_TIMER)) > 0 &&
            std::abs(int64_t(heading(c)) - c.mo().travel_heading()) > 682)
            ::ai_car{c.at}.keep_reversing() = 1;
    });
    each([&](const car_ref& c, int) {
        if (u8(c.contact(C_HIT)) == 0) {
            if (i16(c.contact(C_SINCE_HIT)) > 2) {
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

void world_run::pair_tables() const
{
    int n = i32(SLOT_COUNT);
    n = n < 0 ? 0 : n > SLOTS_MAX ? SLOTS_MAX : n;
    auto position = [&](int u, int k) {
        const int32_t index = i32(SLOT_CAR + 4 * uint32_t(u));
        const bool human = u8(SLOT_KIND + uint32_t(u)) == 0;
        // A car index outside its table has no record: it stands at the origin.
        if (index < 0 || index >= (human ? CAR_HUMANS_MAX : CAR_AIS_MAX))
            return 0;
        return pos(human ? human_car(index) : ai_car(index), k);
    };
    for (int s = 0; s < n; s++)
        for (int t = 0; t < n; t++) {
            if (s == t)
                continue;
            const uint32_t off = PAIR_OFFSETS + 180 * uint32_t(s) + 12 * uint32_t(t);
            const uint32_t unit = PAIR_UNITS + 180 * uint32_t(s) + 12 * uint32_t(t);
            const uint32_t change = PAIR_CHANGES + 60 * uint32_t(s) + 4 * uint32_t(t);
            const uint32_t bearing = PAIR_BEARINGS + 30 * uint32_t(s) + 2 * uint32_t(t);
            uint32_t sum = 0;
            for (int k = 0; k < 3; k++) {
                const int32_t d = int32_t(uint32_t(position(t, k)) - uint32_t(position(s, k)));
                wr<int32_t>(off + 4 * uint32_t(k), d);
                sum += uint32_t(d) * uint32_t(d);
            }
            call<W_NORMALIZE>(off, unit);
            const int32_t b = int32_t(call<W_ATAN2>(uint32_t(i32(unit)), uint32_t(i32(unit + 4))));
            wr<int32_t>(change, int32_t(uint32_t(b) - uint32_t(int32_t(i16(bearing)))));
            wr<int16_t>(bearing, int16_t(b));
            call<W_ANGLE_WRAP>(change);
            wr<int32_t>(PAIR_DISTANCES + 60 * uint32_t(s) + 4 * uint32_t(t),
                        int32_t(sum) < 0 ? 0 : int32_t(world_isqrt(sum)));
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
        snprintf(text, sizeof text, " | %d %d %d %d %d %d", c.mo().x().get(), c.mo().y().get(),
                 c.mo().height().get(), int32_t(int16_t(c.mo().heading().get())), int32_t(c.mo().speed().get()),
                 health(c));
        cars += text;
    };
    for (int i = 0; i < humans(); i++)
        one(human_car(i));
    for (int j = 0; j < ais(); j++)
        one(ai_car(j));
    frame_log_note(cars.c_str());
    if (!out)
        return;
    fprintf(out, "%u%s\n", frame++, cars.c_str());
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
        const uint32_t object = uint32_t(i32(HUMAN_OBJECTS + 4 * uint32_t(i)));
        if (object == 0)
            break;
        human(i, object);
    }
    lone_car();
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
    w.ticks = int16_t(w.call<W_TICKS>());
    w.run();
}
