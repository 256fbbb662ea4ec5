// The car helpers' table: small record functions of the car code that the
// game's other modules call, and the arena's out-of-bounds heights.
#include "bind/adapter.h"
#include "bind/car_adapter.h"
#include "game/cars/car_record.h"
#include "game/cars/player_input.h"
#include "game/cars/spawn.h"
#include "game/cars/stats.h"
#include "game/render/math_utilities.h"
#include "game/terrain/ground_probes.h"
#include "game/terrain/model_collide.h"
#include "game/world/car_services.h"
#include "host/gamelib/kx5math.h"
#include "host/runtime/game_functions.h"

namespace {

using namespace bind::car;

// The record functions answer with the record the game handed them.
constexpr bind::answer RECORD = bind::answer::first_word;

// The height below which a car counts as fallen out of the arena.
int32_t car_oob_low(uint32_t car, int32_t event, bool human)
{
    // Event 8 has a limit of its own. A human car gets 0 once its height is negative and its y is
    // below -13920: height -1 with y -14000 gives 0, while y of exactly -13920 still gives -8000.
    // Computer cars get -8000 wherever they are.
    if (event == 8) {
        if (!human)
            return -8000;
        const motion_block M = car_record{car, true}.motion();
        return M.height() < 0 && M.y() < -13920 ? 0 : -8000;
    }
    // Events 5 and 12 give 6000, event 6 gives 3840, and the rest share -8000.
    return event == 5 || event == 12 ? 6000 : event == 6 ? 3840 : -8000;
}

uint64_t b_oob_low(const uint32_t* w, int n)
{
    bool human;
    const uint32_t car = car_word(w, n, &human);
    // Asked of the game on each call, so the limit follows a change of event at once.
    const int32_t event = int32_t(game_call(gf::game_get_event_type));
    return uint32_t(car_oob_low(car, event, human));
}

uint64_t b_oob_back(const uint32_t*, int)
{
    // The signed value passes through int32_t to a word, so -800 is returned as 0xfffffce0 and the
    // caller must read it as signed.
    return uint32_t(int32_t(game_call(gf::game_get_event_type)) == 8 ? -800 : 80);
}

uint64_t b_probes_zone(const uint32_t* w, int n)
{
    car_probes_zone(rt_arg(w, n, 0), int32_t(rt_arg(w, n, 1)), TERRAIN_GRP);
    // Answers with the first word like the RECORD entries in the table, but is written by hand
    // because the service takes TERRAIN_GRP as an extra argument.
    return rt_arg(w, n, 0);
}

uint64_t b_motion_reset(const uint32_t* w, int n)
{
    bool human;
    const uint32_t car = car_word(w, n, &human);
    car_motion_reset(car, human);
    // Returns the address of the motion block inside the record, not the car address that came in.
    return car_record{car, human}.motion().address();
}

void cb_event(void*, int kind, uint32_t car, int32_t a, int32_t, int32_t)
{
    if (kind != 1)
        rt_stop("bind_helpers: unexpected CarInputEnv event", uint32_t(kind));
    // A car of 0 stands for the start of the human car array, so the game function receives a real
    // record address.
    game_call(gf::car_set_view_mode, car ? car : CAR_HUMANS, uint32_t(a));
}

// The watched car chosen directly: the three watch words in and back.
template <void (*F)(car_input_env*, int32_t)> uint64_t b_watch(const uint32_t* w, int n)
{
    // The initialisers are positional and must follow the member order of car_input_env. Of the
    // callbacks only the event one is set, so F may report a view change but cannot ask for input.
    car_input_env env = {nullptr,
                         cb_event,
                         nullptr,
                         watched_human_index,
                         watching_computer_car,
                         watched_computer_index,
                         game_mode_word,
                         computer_car_count,
                         human_car_count,
                         0};
    F(&env, int32_t(rt_arg(w, n, 0)));
    // F works on copies, so its choice takes effect here. The game mode and car counts are inputs
    // and are not written back.
    watched_human_index = env.watched_human;
    watching_computer_car = env.watching_ai;
    watched_computer_index = env.watched_ai;
    return 0;
}

// The view spans guest memory from address 0, so a guest address serves directly as an offset into
// it; b_volume_test passes its first word that way.
collide_view guest_view()
{
    return {g_span(0, GUEST_SIZE).data(), uint32_t(GUEST_SIZE), 0, int32_t(collide_result_extra.get()), nullptr, nullptr};
}

uint64_t b_group_sphere(const uint32_t* w, int n)
{
    // Both vectors are copied to host memory, since the test takes host pointers. The word between
    // their addresses is passed by value.
    kx5_vector centre{}, point{};
    g_get(rt_arg(w, n, 0), centre);
    g_get(rt_arg(w, n, 2), point);
    return uint32_t(dpc_group_sphere(centre.v, int32_t(rt_arg(w, n, 1)), point.v, int32_t(collide_result_extra.get())));
}

uint64_t b_volume_test(const uint32_t* w, int n)
{
    const collide_view v = guest_view();
    kx5_vector point{};
    g_get(rt_arg(w, n, 1), point);
    const guest::ref<collide_result> out{rt_arg(w, n, 2)};
    // Starts from the caller's current contents, so a field the test does not set keeps its old
    // value when the whole struct is stored back.
    collide_result r = out;
    const int got = dpc_volume_test(&v, rt_arg(w, n, 0), point.v, &r, rt_arg(w, n, 3) != 0);
    // Stored whatever the test answered, so the guest copy matches what the test left in r on a
    // miss too.
    out = r;
    return uint32_t(got);
}

} // namespace

RT_BIND_TABLE(helpers)
{
    // Entries marked RECORD return their first argument word, so callers can go on using the
    // record from the return value; no_scope means nothing is synced around the call.
    rt_bind(0x418b60, b_motion_reset, "car_motion_reset", 2);
    rt_bind(0x43033c, b_probes_zone, "car_probes_zone", 2);
    rt_bind(0x430368, bind::call<car_probes_floor, bind::no_scope, RECORD>, "car_probes_floor", 2);
    rt_bind(0x437ff8, bind::call<car_controls_clear, bind::no_scope, RECORD>, "car_controls_clear", 1);
    rt_bind(0x439fa8, bind::call<car_stats_generic, bind::no_scope, RECORD>, "car_stats_generic", 1);
    rt_bind(0x43a754, bind::call<car_probe_step_height, bind::no_scope, RECORD>, "car_probe_step_height", 2);
    rt_bind(0x44f100, bind::call<car_combo_reset, bind::no_scope, RECORD>, "car_combo_reset", 1);
    rt_bind(0x45b564, b_watch<car_watch_ai>, "spectate_ai", 1);
    rt_bind(0x45b5a8, b_watch<car_watch_player>, "spectate_player", 1);
    rt_bind(0x45c248, b_oob_low, "car_oob_low", 2);
    rt_bind(0x45c2a0, b_oob_back, "car_oob_back", 0);
    rt_bind(0x48d010, b_group_sphere, "dpc_group_sphere");
    rt_bind(0x48dc3c, b_volume_test, "dpc_volume_test");
}
