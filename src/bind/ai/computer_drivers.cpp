// The computer drivers' table: each adapter refills the record its module
// reads from guest memory (the frame's values, never a previous call's) and
// runs the module; hooks reach other game functions by guest address.
#include "host/runtime/game_functions.h"
#include "bind/adapter.h"
#include "bind/gameplay_bridge.h"
#include "bind/host_sync.h"
#include "game/ai/car_start.h"
#include "game/ai/driver_frame.h"
#include "game/ai/route_following.h"
#include "game/ai/targeting.h"
#include "game/ai/weapon_choice.h"
#include "game/ai/weapon_fire.h"
#include "game/ai/weapon_handler.h"
#include "game/cars/car_record.h"
#include "game/cars/car_system.h"
#include "game/combat/round.h"
#include "game/engine/clock.h"
#include "game/terrain/route_node.h"
#include "game/terrain/ground_probes.h"
#include "game/world/car_services.h"
#include "host/gamelib/core_rt.h"
#include "host/runtime/bind.h"
#include "host/runtime/guest_mem.h"
#include "host/runtime/guest_record.h"

#include <initializer_list>
#include <utility>

namespace
{

// Binds the computer drivers' game functions, by guest address, to host code. The b_ adapters
// receive the game's call as an array of words, decode it with at, word, half and byte, go through
// sync, directly or by way of env, hooks or slots, and then run a game module. The module reaches
// back into the game through the cb_ hooks, the aic_ slots, boss_call and wf_call, which turn host
// arguments into guest words. The records handed to the modules are largely shared statics, so a
// pointer to one shows whatever the latest refill wrote.
constexpr const char* AI_TABLES_STOP = "math tables: SINTAB.DAT / KX5.EXE in the game's data folder";

// Signed arguments cross as their bit pattern, so a number of -1 reaches the game as 0xFFFFFFFF.
// The leading pointer is there to fit the hook's signature and goes unused.
void cb_warp(void*, int32_t number, uint32_t car) { game_call(gf::world_warp_start, uint32_t(number), car, 0); }
void cb_flash(void*, uint32_t position) { game_call(gf::fx_explosion16, position, 0); }
void cb_smoke(void*, uint32_t position) { game_call(gf::fx_smoke, position, 0); }
void cb_drive(void*, uint32_t car) { game_call(gf::car_drive, car, 0); }
void cb_derive(void*, uint32_t stats) { game_call(gf::car_stats_derive, stats); }
void cb_probes_clear(void*, uint32_t probes) { game_call(gf::car_probes_clear, probes); }
void cb_stats_init(void*, uint32_t stats, int16_t type)
{
    // The stats address is the second word here, after a constant 1, though it comes first in the
    // hook. The type widens with its sign: -1 arrives as 0xFFFFFFFF, not as 0x0000FFFF.
    game_call(gf::car_stats_init, 1, stats, uint32_t(int32_t(type)));
}
void cb_box(void*, uint32_t car) { game_call(gf::car_collision_box, car, 0); }
void cb_weapons(void*, uint32_t car, uint32_t block) { game_call(gf::weapon_block_init, car, block, 0); }
void cb_weapons_c0(void*, uint32_t block) { game_call(gf::slam_state_init, block); }
void cb_hit_state(void*, uint32_t car) { game_call(gf::car_shake_start, car, 2, 2, 0, 0); }
void cb_model_ref(void*, uint32_t model) { game_call(gf::cs_set_draw_enable, model, 0); }
void cb_slot_bind(void*, int32_t ai_slot, int32_t model_slot, int16_t type)
{
    game_call(gf::carsys_bind_ai_slot, uint32_t(ai_slot), uint32_t(model_slot), uint32_t(int32_t(type)));
}

int32_t cb_find_zone(void*, int32_t x, int32_t y, int32_t height)
{
    // The result word is read back as signed, so 0xFFFFFFFF comes out as -1.
    return int32_t(game_call(gf::grp_find_zone, uint32_t(x), uint32_t(y), uint32_t(height)));
}

// These three live outside any call because env, hooks and slots return pointers to them. A refill
// changes them in place: if a hook enters the game and another adapter runs, a pointer taken
// earlier sees the new values.
ai_env s_env;
ai_car_hooks s_hooks;
car_model_slots s_slots;

// Keeps the stop text in one place, so adapters that need no record take the same step as those
// that go through env or slots.
void sync() { host_sync(AI_TABLES_STOP); }

const ai_env* env()
{
    using namespace ai_guest;
    // Comes ahead of the refill, which reads guest memory, for instance the route node count.
    sync();
    // The initializer is positional, so its order must follow the fields of ai_env. A field added
    // in the middle there shifts the entries after it here.
    s_env = {NODES,
             ZONES,
             game_event_type,
             clock_words::frame_count,
             computer_difficulty,
             CAR_AIS,
             CAR_HUMANS,
             human_car_count,
             TARGETS,
             cb_warp,
             nullptr,
             uint32_t(route_node_count.get()),
             computer_car_count,
             cb_flash,
             cb_smoke,
             cb_drive,
             game_mode_word,
             uint8_t(cb::default_arena),
             cb::arena_byte,
             cb_derive,
             cb_probes_clear};
    return &s_env;
}

// Refills two records, since it calls env first. Callers rely on this and pass &s_env next to the
// returned pointer without calling env themselves.
const ai_car_hooks* hooks()
{
    using namespace ai_guest;
    env();
    // The spawn count is read from the guest table at each refill, so it follows a table that
    // changes between calls. The order must match the fields of ai_car_hooks.
    s_hooks = {START_TRANSFORM, cb_stats_init, cb_box,      cb_weapons,         cb_weapons_c0,
               cb_hit_state,    SPAWN_TABLE,   spawn_table_record{SPAWN_TABLE}.count(), nullptr};
    return &s_hooks;
}

// Independent of env: it syncs by itself and leaves s_env and s_hooks as they were.
const car_model_slots* slots()
{
    using namespace ai_guest;
    sync();
    s_slots = {SLOT_TYPES, SLOT_MODELS, SLOT_STATES, SLOT_COUNT, CAR_AI_COUNT, cb_model_ref, cb_slot_bind,
               nullptr};
    return &s_slots;
}

// The model slots as the car-model functions take them, refilled for each call.
struct model_slots {
    // The returned pointer becomes the host function's first parameter, so guest word 0 lands in
    // the second. The adapter counts the words to decode from the types alone, which means slots
    // runs once per call, just before the function.
    const car_model_slots* context() const { return slots(); }
};

// A guest address word as the adapters take it: inside the guest block.
uint32_t at(const uint32_t* w, int n, int i) { return rt_arg(w, n, i) & (GUEST_SIZE - 1); }
// The whole word read as signed; a missing one gives 0.
int32_t word(const uint32_t* w, int n, int i) { return int32_t(rt_arg(w, n, i)); }
// Keeps the low 16 bits with their sign: 0x0001FFFF gives -1.
int16_t half(const uint32_t* w, int n, int i) { return int16_t(rt_arg(w, n, i)); }
// Keeps the low 8 bits, so a flag passed as 0x100 reads as 0. Adapters that compare this with 0
// therefore test the low byte and not the whole word.
uint8_t byte(const uint32_t* w, int n, int i) { return uint8_t(rt_arg(w, n, i)); }

uint64_t b_setup_profile(const uint32_t* w, int n)
{
    ai_car_setup_profile(at(w, n, 0), env());
    return 0;
}

uint64_t b_event_zones(const uint32_t*, int)
{
    sync();
    // This module takes its one hook directly instead of an ai_env, which is why a plain sync is
    // enough here.
    event_objects_find_zones(cb_find_zone, nullptr);
    return 0;
}

uint64_t b_goal_bearing(const uint32_t* w, int n)
{
    sync();
    ai_goal_bearing(at(w, n, 0));
    return 0;
}

uint64_t b_goal2_bearing(const uint32_t* w, int n)
{
    sync();
    ai_goal2_bearing(at(w, n, 0));
    return 0;
}

uint64_t b_update_stuck(const uint32_t* w, int n)
{
    ai_update_stuck(at(w, n, 0), env());
    return 0;
}

uint64_t b_replan(const uint32_t* w, int n)
{
    ai_replan_route(at(w, n, 0), env());
    return 0;
}

uint64_t b_roll_route(const uint32_t* w, int n)
{
    ai_roll_take_route(at(w, n, 0), env());
    return 0;
}

uint64_t b_aim_point(const uint32_t* w, int n)
{
    ai_set_route_aim_point(at(w, n, 0), env());
    return 0;
}

uint64_t b_pass_lane(const uint32_t* w, int n)
{
    sync();
    ai_set_pass_lane(at(w, n, 0), byte(w, n, 1));
    return 0;
}

uint64_t b_chase_direct(const uint32_t* w, int n) { return uint32_t(ai_should_chase_direct(at(w, n, 0), word(w, n, 1), env())); }

// Gives two results: the car as the return word, and the human flag through the guest address in
// word 1.
uint64_t b_nearest_to_human(const uint32_t* w, int n)
{
    const ai_env* e = env();
    uint8_t human = 0;
    const uint32_t car = car_nearest_to_human(word(w, n, 0), &human, e);
    // Writes a single byte, leaving its neighbours alone. The flag starts at 0, so the guest byte
    // gets a definite value even when the search does not set it.
    guest::ref<uint8_t>(at(w, n, 1)) = human;
    return car;
}

// A human car is matched in its own zone: the boss event's substitution is for computer cars.
uint64_t b_nearest_node(const uint32_t* w, int n)
{
    const uint32_t car = at(w, n, 0);
    // Word 1 selects the kind of car: 0 means a computer car, and any other value takes the human
    // path below.
    if (rt_arg(w, n, 1) == 0)
        return uint32_t(ai_nearest_node(car, env()));
    // Works on a copy, because clearing the event in s_env would show through every pointer to
    // that shared record.
    ai_env copy = *env();
    copy.event = 0;
    const human_car h{car};
    const motion_block m = car_record(h).motion();
    const int32_t node = ai_nearest_node_at(&copy, m.x(), m.y(), m.height(), h.shared_zone());
    return uint32_t(node);
}

uint64_t b_near_zone_edge(const uint32_t* w, int n) { return uint32_t(ai_near_zone_edge(at(w, n, 0), env())); }

uint64_t b_reroute_zone(const uint32_t* w, int n)
{
    ai_reroute_zone(word(w, n, 0), word(w, n, 1), env());
    return 0;
}

uint64_t b_lateral_offset(const uint32_t* w, int n)
{
    int32_t out[3];
    sync();
    ai_route_lateral_offset(at(w, n, 0), out, byte(w, n, 2) != 0);
    // The destination is three consecutive 32-bit words, 12 bytes, at the address in word 1. They
    // are copied after the host function has finished with its own array.
    const guest::array<int32_t, 3> to{at(w, n, 1)};
    for (size_t i = 0; i < 3; i++)
        to[i] = out[i];
    return 0;
}

uint64_t b_patch_boss(const uint32_t*, int)
{
    sync();
    ai_route_patch_boss_level(ai_guest::NODES, ai_guest::ZONES);
    return 0;
}

uint64_t b_place_on_node(const uint32_t* w, int n)
{
    ai_place_on_route_node(at(w, n, 0), env());
    return 0;
}

uint64_t b_advance_node(const uint32_t* w, int n)
{
    ai_advance_route_node(at(w, n, 0), env());
    return 0;
}

uint64_t b_boss_jump(const uint32_t* w, int n)
{
    ai_boss_jump_check(at(w, n, 0), env());
    return 0;
}

uint64_t b_segment_speed(const uint32_t* w, int n)
{
    ai_set_segment_speed(at(w, n, 0), byte(w, n, 1) != 0, env());
    return 0;
}

uint64_t b_choose_next(const uint32_t* w, int n)
{
    ai_choose_next_node(at(w, n, 0), word(w, n, 1), env());
    return 0;
}

uint64_t b_set_top_speed(const uint32_t* w, int n)
{
    // The derive step is the only hook this needs: the environment is not refilled.
    sync();
    // Every field except the derive hook is zero or null. If car_stats_set_top_speed comes to use
    // another one, it has to be filled here. The shared s_env is left untouched.
    ai_env e{};
    e.stats_derive = cb_derive;
    car_stats_set_top_speed(&e, at(w, n, 0), half(w, n, 1));
    return 0;
}

uint64_t b_car_start(const uint32_t* w, int n)
{
    // Must come before the call below: it is what brings s_env up to date for the &s_env argument.
    const ai_car_hooks* h = hooks();
    ai_car_start(at(w, n, 0), half(w, n, 1), byte(w, n, 2), &s_env, h);
    return 0;
}

uint64_t b_car_reset(const uint32_t* w, int n)
{
    // As in b_car_start, this also refreshes s_env, which the reset takes by address.
    const ai_car_hooks* h = hooks();
    ai_car_reset(at(w, n, 0), &s_env, h);
    return 0;
}

// The result is the address of a fixed guest area that each call is given again, so a caller that
// wants to keep the position has to copy it before the next call.
uint64_t b_jitter(const uint32_t* w, int n)
{
    sync();
    math_jitter_pos(at(w, n, 0), word(w, n, 1), word(w, n, 2), word(w, n, 3), ai_guest::JITTER_OUT);
    return ai_guest::JITTER_OUT;
}

uint64_t b_nearest_player(const uint32_t* w, int n)
{
    return uint32_t(ai_nearest_player(env(), at(w, n, 0), word(w, n, 1)));
}

uint64_t b_target_car(const uint32_t* w, int n)
{
    const ai_env* e = env();
    uint8_t human = 0;
    const uint32_t car = ai_target_car(e, word(w, n, 0), &human);
    guest::ref<uint8_t>(at(w, n, 1)) = human;
    return car;
}

// A host pointer into guest memory passes as its guest address, anything else as its low 32 bits.
uint32_t aic_word(uint64_t v)
{
    const uint64_t base = uintptr_t(g_span(0, GUEST_SIZE).data());
    // With a base of 0x7F0000000000, the pointer 0x7F0000001234 becomes guest address 0x1234. A
    // plain 5 lies below the base and stays 5, and a sign-extended -1 lies beyond the block and is
    // cut to 0xFFFFFFFF.
    return v >= base && v - base < GUEST_SIZE ? uint32_t(v - base) : uint32_t(v);
}

// The slot number is a template parameter because a slot holds a plain function pointer: each slot
// gets its own function, which finds its guest address in aic_guest.
template <int S>
uint32_t aic_n(void*, const uint64_t* words, int count)
{
    // Slots the caller gives no word for stay 0.
    uint32_t w[4] = {};
    for (int i = 0; i < count && i < 4; i++)
        w[i] = aic_word(words[i]);
    return uint32_t(rt_call(aic_guest[S], w, count));
}

// The target's human flag comes back through a guest byte.
uint32_t aic_4(void*, const uint64_t* words, int)
{
    auto* p = reinterpret_cast<uint8_t*>(uintptr_t(words[1]));
    // A null pointer goes along with a size of 0, so no byte is asked for.
    return uint32_t(gp_run(gf::ai_target_car, uint32_t(words[0]), gp_out{p, p ? 1u : 0u}));
}

// The callee fills three words; only the first is the caller's.
uint32_t aic_28(void*, const uint64_t* words, int)
{
    auto* p = reinterpret_cast<int32_t*>(uintptr_t(words[1]));
    // Room for three 4-byte words. If the callee wrote straight through the caller's pointer, it
    // would run 8 bytes past the single integer there.
    const uint32_t frame = rt_frame_push(12);
    const guest::ref<int32_t> first{frame};
    // Seeds the first word with the caller's value, so that value survives if the callee leaves
    // the word alone.
    first = p ? *p : 0;
    const uint32_t r = game_call(gf::ai_route_lateral_offset, aic_word(words[0]), frame, uint32_t(words[2]));
    // The word is read back before the frame is popped, since the next push may reuse that memory.
    if (p)
        *p = first;
    rt_frame_pop(12);
    return r;
}

// Expands to one assignment per index: slots[0] = aic_n<0>, slots[1] = aic_n<1>, and so on.
template <int... S>
constexpr void aic_fill(aic_fn* slots, std::integer_sequence<int, S...>)
{
    ((slots[S] = aic_n<S>), ...);
}

ai_car_callbacks s_aic;

uint64_t b_ai_car_update(const uint32_t* w, int n)
{
    sync();
    s_aic.zones = ai_guest::ZONES;
    s_aic.nodes = ai_guest::NODES;
    aic_fill(s_aic.slot, std::make_integer_sequence<int, AIC_SLOTS>());
    // These two replace the general entries, so they must follow aic_fill. Their second word is a
    // host pointer for a result, and aic_n would cut one from outside guest memory to its low 32
    // bits, which is no guest address.
    s_aic.slot[aic::TARGET] = aic_4;
    s_aic.slot[aic::LATERAL_OFFSET] = aic_28;
    s_aic.user = nullptr;
    ai_car_update(&s_aic, n > 0 ? at(w, n, 0) : 0);
    return 0;
}

void af_act(void*, uint32_t car, uint32_t value) { game_call(gf::ai_weapon_handler, car, value); }

uint64_t b_ai_fire(const uint32_t* w, int n)
{
    static ai_fire_record rec;
    sync();
    // Assigned afresh on every call, so nothing the module left in the static record carries over.
    rec = {nullptr, af_act};
    gp_ai_weapon_fire_decide(&rec, at(w, n, 0));
    return 0;
}

uint64_t b_boss(const uint32_t* w, int n)
{
    static boss_callbacks rec;
    sync();
    // Game calls made by the boss update go through boss_call, so a function it newly needs also
    // wants a row in boss_callees.
    rec = {0x4e69d4, 0x4fef28, 0x4ffed4, boss_call, nullptr};
    boss_update(&rec, at(w, n, 0), byte(w, n, 1) != 0);
    return 0;
}

// Every game function the weapon fire reaches sees six words.
uint64_t wf_call(void*, uint32_t function, uint32_t a1, uint32_t a2, uint32_t a3, uint32_t a4, uint32_t a5, uint32_t a6)
{
    const uint32_t w[6] = {a1, a2, a3, a4, a5, a6};
    return rt_call(function, w, 6);
}

uint64_t b_weapon_fire_special(const uint32_t* w, int n)
{
    sync();
    weapon_context ctx{};
    // The scratch area is a guest frame, so game functions can be given addresses within it. The
    // pop below must use the same size and come after the call, because the context points into
    // the frame until then.
    ctx.scratch = rt_frame_push(weapon_scratch_frame::size);
    ctx.call = wf_call;
    fire_special_weapon(&ctx, rt_arg(w, n, 0), uint8_t(rt_arg(w, n, 1)));
    rt_frame_pop(weapon_scratch_frame::size);
    return 0;
}

} // namespace

// Registers, stack words, in (index, size), out (index, size).
const guest_callee boss_callees[28] = {
    bridge_row(gf::weapon_select, "adb", 0, NO_BUFFER, NO_BUFFER, 0, 0),
    bridge_row(gf::crt_rand, "", 0, NO_BUFFER, NO_BUFFER, 0, 0),
    bridge_row(gf::game_get_event_type, "", 0, NO_BUFFER, NO_BUFFER, 0, 0),
    bridge_row(gf::weapon_target_rear, "adb", 0, 1, NO_BUFFER, 4, 0),
    bridge_row(gf::weapon_target_front, "adbc", 0, 1, NO_BUFFER, 4, 0),
    bridge_row(gf::ai_car_object, "a", 0, NO_BUFFER, NO_BUFFER, 0, 0),
    bridge_row(gf::carsys_human_object, "a", 0, NO_BUFFER, NO_BUFFER, 0, 0),
    bridge_row(gf::carsys_human_get, "a", 0, NO_BUFFER, NO_BUFFER, 0, 0),
    bridge_row(gf::proj_fire_morrowgast, "adbc", 1, 2, 3, 12, 12),
    bridge_row(gf::carsys_boss_defeated, "a", 0, NO_BUFFER, NO_BUFFER, 0, 0),
    bridge_row(gf::listener_locate, "a", 0, NO_BUFFER, NO_BUFFER, 0, 0),
    bridge_row(gf::listener_pan, "", 0, NO_BUFFER, NO_BUFFER, 0, 0),
    bridge_row(gf::listener_volume, "", 0, NO_BUFFER, NO_BUFFER, 0, 0),
    bridge_row(gf::sound_play, "adbc", 0, NO_BUFFER, NO_BUFFER, 0, 0),
    bridge_row(gf::ai_nearest_player, "ad", 0, NO_BUFFER, NO_BUFFER, 0, 0),
    bridge_row(gf::fx_explosion16, "ad", 0, NO_BUFFER, NO_BUFFER, 0, 0),
    bridge_row(gf::car_damage, "adbc", 1, NO_BUFFER, NO_BUFFER, 0, 0),
    bridge_row(gf::fx_flame5, "ad", 0, NO_BUFFER, NO_BUFFER, 0, 0),
    bridge_row(gf::fx_smoke_a2, "adc", 0, NO_BUFFER, NO_BUFFER, 0, 0),
    bridge_row(gf::fx_explosion12, "ad", 0, NO_BUFFER, NO_BUFFER, 0, 0),
    bridge_row(gf::dpc_collide_entry, "adbc", 0, 3, NO_BUFFER, 4, 0),
    bridge_row(gf::weapon_fire_special, "ad", 0, NO_BUFFER, NO_BUFFER, 0, 0),
    bridge_row(gf::special_weapon_trigger, "ad", 0, NO_BUFFER, NO_BUFFER, 0, 0),
    bridge_row(gf::UpdateGuns, "ad", 0, NO_BUFFER, NO_BUFFER, 0, 0),
    bridge_row(gf::rumble_stop, "ad", 0, NO_BUFFER, NO_BUFFER, 0, 0),
    bridge_row(gf::sound_loop_stop, "ad", 0, NO_BUFFER, NO_BUFFER, 0, 0),
    bridge_row(gf::countdown_step, "", 0, NO_BUFFER, NO_BUFFER, 0, 0),
    {0, "", 0, NO_BUFFER, NO_BUFFER, 0, 0},
};

// The buffers are host memory, and the callee's row in boss_callees gives their argument positions
// and sizes: proj_fire_morrowgast, for one, has two of 12 bytes each.
uint64_t boss_call(void*, uint32_t function, int count, const uint32_t* words, void* in, void* out)
{
    return bridge_call(BOSS_BRIDGE, boss_callees, function, count, words, in, out);
}

// The last number of a row is the count of words the game passes, and it has to cover the highest
// index the adapter reads: b_jitter reads words 0 to 3 and is bound with 4.
RT_BIND_TABLE(ai)
{
    rt_bind(0x410010, b_ai_fire, "ai_weapon_fire_decide", 1);
    rt_bind(0x4102f4, b_setup_profile, "ai_car_setup_profile", 1);
    rt_bind(0x4107c0, b_event_zones, "event_objects_find_zones", 0);
    rt_bind(0x422e08, b_ai_car_update, "ai_car_update", 1);
    rt_bind(0x425674, b_goal_bearing, "ai_goal_bearing", 1);
    rt_bind(0x42577c, b_goal2_bearing, "ai_goal2_bearing", 1);
    rt_bind(0x4259ec, b_update_stuck, "ai_update_stuck", 1);
    rt_bind(0x427710, b_replan, "ai_replan_route", 1);
    rt_bind(0x427838, b_roll_route, "ai_roll_take_route", 1);
    rt_bind(0x427dd8, b_aim_point, "ai_set_route_aim_point", 1);
    rt_bind(0x4291dc, b_pass_lane, "ai_set_pass_lane", 2);
    rt_bind(0x4295fc, b_chase_direct, "ai_should_chase_direct", 2);
    rt_bind(0x429f7c, b_nearest_to_human, "car_nearest_to_human", 2);
    rt_bind(0x42c3e0, b_nearest_node, "car_nearest_node", 2);
    rt_bind(0x42ce2c, b_near_zone_edge, "ai_near_zone_edge", 1);
    rt_bind(0x42f6d4, b_reroute_zone, "ai_reroute_zone", 2);
    rt_bind(0x430460, b_lateral_offset, "ai_route_lateral_offset", 3);
    rt_bind(0x4325f8, b_patch_boss, "ai_route_patch_boss_level", 0);
    rt_bind(0x432940, b_place_on_node, "ai_place_on_route_node", 1);
    rt_bind(0x432ba0, b_advance_node, "ai_advance_route_node", 1);
    rt_bind(0x432f2c, b_boss_jump, "ai_boss_jump_check", 1);
    rt_bind(0x433000, b_segment_speed, "ai_set_segment_speed", 2);
    rt_bind(0x4334c8, b_choose_next, "ai_choose_next_node", 2);
    rt_bind(0x43953c, b_set_top_speed, "car_stats_set_top_speed", 2);
    // Bound without a scope: the word is decoded by the function's own parameter type, and neither
    // sync nor a refill runs first.
    rt_bind(0x439588, bind::call<car_type_top_speed>, "car_type_top_speed", 1);
    rt_bind(0x43af58, b_car_start, "ai_car_start", 3);
    rt_bind(0x43b0cc, b_car_reset, "ai_car_reset", 1);
    rt_bind(0x43e6e0, b_boss, "aiMorrowGastBossUpdate", 2);
    rt_bind(0x4401fc, b_weapon_fire_special, "weapon_fire_special", 2);
    rt_bind(0x44a40c, b_jitter, "math_jitter_pos", 4);
    // The model_slots scope supplies the first parameter, so the 2 counts guest words alone and
    // leaves the slots pointer out.
    rt_bind(0x457428, bind::call<car_register_model, model_slots>, "car_register_model", 2);
    rt_bind(0x458340, bind::call<car_bind_ai_by_type, model_slots>, "car_bind_ai_by_type", 2);
    rt_bind(0x45acb8, b_nearest_player, "ai_nearest_player", 2);
    rt_bind(0x45afc8, b_target_car, "ai_target_car", 2);
    rt_bind(0x45b3fc, bind::call<car_has_melee_special>, "car_has_melee_special", 1);
}
