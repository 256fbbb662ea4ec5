// The third gameplay table: the combat moves (the wreck, the projectile hit
// test, crush contact, the slam arm, the projectile kinds and their steering, the rolling weapon and the tornado) bound at the game functions they replace.
#include "bind/adapter.h"
#include "bind/gameplay_bridge.h"
#include "bind/host_sync.h"
#include "bind/rolling_weapon_call.h"
#include "game/cars/weapon_pools.h"
#include "game/combat/crush.h"
#include "game/combat/projectile_hits.h"
#include "game/combat/projectile_kinds.h"
#include "game/combat/rolling_weapon.h"
#include "game/combat/slam_arm.h"
#include "game/combat/tornado.h"
#include "game/combat/wrecks.h"
#include "game/engine/clock.h"
#include "host/gamelib/core_rt.h"
#include "host/gamelib/kx5math.h"
#include "host/runtime/bind.h"
#include "host/runtime/game_functions.h"
#include "host/runtime/guest_mem.h"

namespace
{

using bind::fresh;

// A car word as the game passes it: an address inside the guest block.
uint32_t car_word(const uint32_t* w, int n, int i) { return rt_arg(w, n, i) & (GUEST_SIZE - 1); }

// Each adapter or record builder behind a gameplay3 row calls this as its first step. A new one
// must do the same before it reads clock words or hands guest addresses to game code, or it may
// work from an outdated memory view.
void sync()
{
    host_sync(GAMEPLAY_TABLES_STOP);
}

// The human flag lives in host memory, which the guest function cannot address, so gp_out stands
// in for the pointer and brings one byte back. The index goes over as a plain word.
uint32_t wr_target(void*, int32_t index, uint8_t* human)
{
    return uint32_t(gp_run(gf::ai_target_car, uint32_t(index), gp_out{human, 1}));
}
uint32_t wr_flame(void*, uint32_t position, int32_t word)
{
    return game_call(gf::fx_flame10, position, uint32_t(word));
}
// Draws from the game's own generator instead of a host one, so the moves take their numbers from
// the sequence that the game function supplies.
int32_t cb_rand(void*) { return int32_t(game_call(gf::crt_rand)); }
uint32_t wr_jitter(void*, uint32_t position, int32_t x, int32_t z, int32_t h)
{
    return game_call(gf::math_jitter_pos, position, uint32_t(x), uint32_t(z), uint32_t(h));
}
void wr_smoke_small(void*, uint32_t position, int32_t zero) { game_call(gf::fx_smoke_small, position, uint32_t(zero)); }
void wr_smoke_a2(void*, uint32_t position, int32_t zero) { game_call(gf::fx_smoke_a2, position, uint32_t(zero)); }
uint32_t wr_frame(void*) { return game_call(gf::frame_parity); }
// Here the point is a host array of three 32-bit words, hence 12 bytes lent through gp_in. The
// callbacks with a uint32_t position instead pass on a guest address and need no copy.
void wr_expl12(void*, const int32_t* point, int32_t zero)
{
    gp_run(gf::fx_explosion12, gp_in{point, 12}, uint32_t(zero));
}
// The 16 belongs to the effect's name and is not a size: the point is still three words, 12 bytes.
void wr_expl16(void*, const int32_t* point, int32_t zero)
{
    gp_run(gf::fx_explosion16, gp_in{point, 12}, uint32_t(zero));
}
void wr_smoke(void*, const int32_t* point, int32_t zero)
{
    gp_run(gf::fx_smoke, gp_in{point, 12}, uint32_t(zero));
}
uint32_t cb_entity(void*, int32_t owner) { return game_call(gf::carsys_object_from_owner, uint32_t(owner)); }
void cb_damage(void*, int32_t id, int32_t amount, uint32_t direction, int32_t kind, int32_t attacker)
{
    game_call(gf::car_damage, uint32_t(id), uint32_t(amount), direction, uint32_t(kind), uint32_t(attacker));
}
int32_t wr_mode(void*) { return int32_t(game_call(gf::carsys_game_mode)); }
void wr_setup(void*, uint32_t car, int32_t type, int32_t one)
{
    game_call(gf::player_car_setup, car, uint32_t(type), uint32_t(one));
}
uint32_t wr_net_msg(void*, int32_t zero, int32_t player)
{
    return game_call(gf::net_msg_a32, uint32_t(zero), uint32_t(player));
}
// The send slot ends in gf::input_poll and the flush slot in gf::input_reset_all, so follow those
// two functions when tracing what the wreck code sends.
void wr_net_send(void*, uint32_t word) { game_call(gf::input_poll, word); }
void wr_net_flush(void*) { game_call(gf::input_reset_all); }
int32_t wr_approach(void*, int32_t angle, int32_t target, int32_t one)
{
    return int32_t(game_call(gf::math_angle_interp, uint32_t(angle), uint32_t(target), uint32_t(one)));
}

// Word 0 is the car and word 1 the human flag. The time is not an argument: it is read from the
// clock words after sync, so the order of the two matters.
uint64_t b_wreck(const uint32_t* w, int n)
{
    sync();
    // The record is filled by position and must follow the field order of wreck_callbacks. Several
    // neighbours share a signature, such as wr_smoke_small and wr_smoke_a2, so swapping them would
    // compile and quietly run the wrong effect. The leading nullptr is the user pointer, which
    // these callbacks ignore.
    const wreck_callbacks cb{nullptr,     wr_target, wr_flame,  cb_rand,   wr_jitter, wr_smoke_small, wr_smoke_a2,
                             wr_frame,    wr_expl12, wr_expl16, wr_smoke,  cb_entity, cb_damage,      wr_mode,
                             wr_setup,    wr_net_msg, wr_net_send, wr_net_flush, wr_approach};
    // Only the low byte of the flag word counts: 0x101 is true and 0x100 is false. The tick word
    // is cut to a signed 16-bit value, so 40000 arrives as -25536.
    car_wreck_update(&cb, car_word(w, n, 0), uint8_t(rt_arg(w, n, 1)) != 0, int16_t(clock_words::ticks60.get()));
    return 0;
}

int32_t cb_human_count(void*) { return int32_t(game_call(gf::carsys_human_count)); }
int32_t cb_ai_count(void*) { return int32_t(game_call(gf::carsys_ai_count)); }
// The object getters and the car getters take the same index but call different game functions,
// and their results are not interchangeable.
uint32_t cb_human_obj(void*, int32_t i) { return game_call(gf::carsys_human_object, uint32_t(i)); }
uint32_t cb_human_car(void*, int32_t i) { return game_call(gf::carsys_human_get, uint32_t(i)); }
uint32_t cb_ai_obj(void*, int32_t i) { return game_call(gf::ai_car_object, uint32_t(i)); }
uint32_t cb_ai_car(void*, int32_t i) { return game_call(gf::carsys_ai_get, uint32_t(i)); }
uint32_t ph_multi(void*) { return game_call(gf::net_is_multiplayer); }
void ph_freeze(void*, int32_t type, int32_t state)
{
    game_call(gf::carsys_freeze_set_state, uint32_t(type), uint32_t(state));
}
uint32_t ph_flame(void*, uint32_t position, int32_t word) { return game_call(gf::fx_flame5, position, uint32_t(word)); }
void cb_spin_hit(void*, uint32_t car, uint8_t human, int32_t kind, int32_t extra)
{
    game_call(gf::car_spin_hit, car, human, uint32_t(kind), uint32_t(extra));
}
uint32_t cb_pool_get(void*) { return game_call(gf::target_pool_get); }
uint32_t cb_actors_get(void*) { return game_call(gf::carsys_target_actors); }

// The hit test's record over the memory view, brought up to date first.
phit_callbacks phit_record()
{
    sync();
    // Filled by position, each object getter before its car getter. All four have one signature,
    // so the compiler would not notice a swap.
    return {nullptr,   cb_human_count, cb_ai_count, cb_human_obj, cb_human_car, cb_ai_obj,
            cb_ai_car, ph_multi,       ph_freeze,   ph_flame,     cb_spin_hit,  cb_pool_get,
            cb_actors_get};
}

// Two results come back through host pointers besides the return value: one byte for the human
// flag and four for the index. The sizes must match the pointed-to types, since a larger one would
// write past the caller's variable.
int32_t cr_entity_car(void*, uint32_t object, uint8_t* human, int32_t* index)
{
    return int32_t(gp_run(gf::carsys_find_by_object, object, gp_out{human, 1}, gp_out{index, 4}));
}
void cr_debris(void*, int32_t count, const int32_t* point)
{
    gp_run(gf::fx_impact_debris, uint32_t(count), gp_in{point, 12});
}
// The effect the module names (its declaration holds the words): the point, then the word.
void cr_fx(void*, uint32_t function, const int32_t* point, int32_t word)
{
    gp_call(function).in(point, 12).word(uint32_t(word)).run();
}

uint64_t b_crush(const uint32_t* w, int n)
{
    sync();
    // This record starts with the frame count and has the user pointer second, unlike the wreck,
    // hit-test and slam records, which start with the user pointer.
    const crush_record r{clock_words::frame_count, nullptr, cb_entity, cr_entity_car, cb_human_car,
                         cb_ai_car,                cr_debris, cr_fx};
    gp_car_crush_contact(&r, car_word(w, n, 0), uint8_t(rt_arg(w, n, 1)) != 0);
    return 0;
}

int32_t cb_snd_mode(void*) { return int32_t(game_call(gf::camera_variant)); }
void cb_snd_loc0(void*, uint32_t position) { game_call(gf::listener_locate, position); }
// The extra word passes through unchanged apart from its type, so -1 reaches the guest as
// 0xffffffff.
void cb_snd_loc1(void*, uint32_t position, int32_t minus_one)
{
    game_call(gf::listener_locate_with, position, uint32_t(minus_one));
}
// Named by the cell each getter reads: the volume at 0xc8500c, the pan at 0xc85058.
int32_t cb_snd_vol(void*) { return int32_t(game_call(gf::listener_volume)); }
int32_t cb_snd_pan(void*) { return int32_t(game_call(gf::listener_pan)); }
void cb_snd_play(void*, int32_t sound, int32_t volume, int32_t pan, int32_t priority)
{
    game_call(gf::sound_play, uint32_t(sound), uint32_t(volume), uint32_t(pan), uint32_t(priority));
}
void cb_carry(void*, int32_t type, uint32_t stats, uint32_t motion, int32_t a, int32_t b)
{
    game_call(gf::carsys_slam_carry_target, uint32_t(type), stats, motion, uint32_t(a), uint32_t(b));
}
// Keeps only the low byte of the guest's answer, so a returned 0x100 would read as 0. The search
// goes through the game function and does not call gp_slam_find_target directly.
uint8_t cb_find(void*, uint32_t car, uint8_t human) { return uint8_t(game_call(gf::slam_find_target, car, human)); }
int32_t cb_claw_get(void*) { return int32_t(game_call(gf::carsys_slam_claw_angle)); }
// Claw angles are read through carsys_slam_claw_angle but written through scene_rotate_a. The
// arm's pair is carsys_slam_arm_angle and scene_rotate_b.
void cb_claw_set(void*, int32_t angle) { game_call(gf::scene_rotate_a, uint32_t(angle)); }
int32_t cb_arm_get(void*) { return int32_t(game_call(gf::carsys_slam_arm_angle)); }
void cb_arm_set(void*, int32_t angle) { game_call(gf::scene_rotate_b, uint32_t(angle)); }
void cb_spinout(void*, int32_t owner, int32_t kind, int32_t effects)
{
    game_call(gf::car_spin_out_by_object, uint32_t(owner), uint32_t(kind), uint32_t(effects));
}
void cb_release(void*, int32_t type, int32_t angle, int32_t flag)
{
    game_call(gf::carsys_spin_out_by_id, uint32_t(type), uint32_t(angle), uint32_t(flag));
}
int32_t cb_object_id(void*, int32_t index, uint8_t human)
{
    return int32_t(game_call(gf::carsys_object_id, uint32_t(index), human));
}
// The kind comes before the damage here, while cb_damage passes the amount before the direction
// and the kind. Both are int32_t, so mixing up the orders would compile.
void sw_pool_hit(void*, int32_t object, int32_t kind, int32_t damage)
{
    game_call(gf::target_damage, uint32_t(object), uint32_t(kind), uint32_t(damage));
}
// The direction is a host array of three words, lent as the second argument. This agrees with the
// target_actor_hit row in ro_call's table: 12 bytes at slot 1.
void sw_actor_hit(void*, int32_t actor, const int32_t* direction)
{
    gp_run(gf::target_actor_hit, uint32_t(actor), gp_in{direction, 12});
}

// Shared by b_swing and b_grab. Unlike phit_record it does not call sync itself, so a caller must
// do that first.
slam_callbacks slam_record_for()
{
    return {nullptr,     cb_snd_mode, cb_snd_loc0,   cb_snd_loc1,  cb_snd_vol,    cb_snd_pan,   cb_snd_play,
            cb_carry,    cb_find,     cb_claw_get,   cb_claw_set,  cb_arm_get,    cb_arm_set,   cb_spinout,
            cb_release,  cb_entity,   cr_entity_car, cb_human_car, cb_ai_car,     cb_object_id, cb_damage,
            cb_pool_get, cb_rand,     sw_pool_hit,   cb_actors_get, sw_actor_hit};
}

// Takes the same two words as b_grab and uses the same callbacks and clock, so a change to how
// arguments are read here most likely belongs there too.
uint64_t b_swing(const uint32_t* w, int n)
{
    sync();
    const slam_callbacks cb = slam_record_for();
    slam_swing_update(&cb, car_word(w, n, 0), uint8_t(rt_arg(w, n, 1)) != 0, int16_t(clock_words::ticks60.get()));
    return 0;
}

uint64_t b_grab(const uint32_t* w, int n)
{
    sync();
    const slam_callbacks cb = slam_record_for();
    slam_grab_update(&cb, car_word(w, n, 0), uint8_t(rt_arg(w, n, 1)) != 0, int16_t(clock_words::ticks60.get()));
    return 0;
}

// Needs only the counts and car getters, so it builds a smaller record than the slam updates and
// reads no clock. Its result goes back to the guest, whereas b_swing and b_grab return 0.
uint64_t b_slam_find(const uint32_t* w, int n)
{
    sync();
    const slam_find_callbacks cb{nullptr, cb_human_count, cb_ai_count, cb_human_car, cb_ai_car};
    return gp_slam_find_target(&cb, car_word(w, n, 0), uint8_t(rt_arg(w, n, 1)) != 0);
}

// A guest address used by both launch_env and steer_record, so that launching and steering work
// from the same table.
constexpr uint32_t PROJECTILE_MODELS = 0x4f5d9c;

// The launchers reach the projectile engine at its own rows.
int32_t pe_fire_homing(void*, int32_t owner, uint32_t target, uint32_t angles, uint32_t position, int32_t extra)
{
    // The answer is the low 16 bits, sign-extended: a low half of 0xffff becomes -1 whatever the
    // upper half holds.
    return int16_t(game_call(gf::proj_fire_homing, uint32_t(owner), target, angles, position, uint32_t(extra)));
}
void pe_object_init(void*, uint32_t record, uint32_t angles, uint32_t position)
{
    game_call(gf::proj_object_init, record, angles, position);
}
// Starting a trail takes an index, while the other two trail calls take a record's address.
// Passing one for the other would compile through implicit integer conversion.
void pe_trail_start(void*, int32_t index) { game_call(gf::proj_trail_start, uint32_t(index)); }
void pe_trail_uvs(void*, uint32_t record) { game_call(gf::proj_trail_uvs, record); }
void pe_trail_step(void*, uint32_t record) { game_call(gf::proj_trail_step, record); }

// Filled by position with the user pointer last. It lives at namespace scope because launch_env
// stores its address in a record that outlives the call.
const proj_engine engine{pe_fire_homing, pe_object_init, pe_trail_start, pe_trail_uvs, pe_trail_step, nullptr};

// Returns a pointer to a static record, so it stays valid after the return. Each call rewrites
// that one record, and a pointer kept from an earlier call sees the new contents.
const proj_launch_env* launch_env()
{
    sync();
    static proj_launch_env env;
    env = {missile_record::pool, PROJECTILE_MODELS, &engine};
    return &env;
}

// The steering record over the memory view, brought up to date first.
proj_steer_env steer_record()
{
    sync();
    return {PROJECTILE_MODELS};
}

// A game function with count words; a host buffer stands in for word index.
uint32_t ctx_call(void*, uint32_t function, int count, const uint32_t* words, void* buffer, uint32_t size, int index)
{
    gp_call c(function);
    // Words are added in the guest's argument order. With count 3 and index 2, words 0 and 1 go by
    // value and the buffer becomes the third argument, so words[2] is never read. A null buffer
    // sends every word by value and index has no effect.
    for (int i = 0; i < count; i++) {
        if (buffer && i == index)
            c.out(buffer, size);
        else
            c.word(words[i]);
    }
    return uint32_t(c.run());
}

constexpr uint32_t TORNADO_STATE = 0x4ffe1c, CATCH_RECORD = 0x4fef7c, ORBIT_ANGLES = 0x4e6a28, ACTOR_PUSH = 0x4e6a74;

// The tornado's record over the memory view, brought up to date first.
tornado_context tornado_record()
{
    sync();
    // The four addresses are filled in by position and are all plain integers, so their order has
    // to be checked by eye against tornado_context.
    return {TORNADO_STATE, CATCH_RECORD, ORBIT_ANGLES, ACTOR_PUSH, ctx_call, nullptr};
}

constexpr uint32_t ROLLER_PUSH = 0x4e6a68, FLICKER_COLOUR = 0x4e6a34;

// The rolling weapons' record over the memory view, brought up to date first.
roller_context roller_context_for()
{
    sync();
    // Uses ro_call where the tornado uses ctx_call, because ro_call works out a buffer's size and
    // place from the function being called.
    return {roller::RECORDS, ROLLER_PUSH, FLICKER_COLOUR, ro_call, nullptr};
}

} // namespace

// The last two parameters, size and index, are unnamed and ignored. When a buffer is given, both
// come from TAKES_BUFFER, so the table decides how many bytes are lent and which argument they
// replace.
uint32_t ro_call(void* user, uint32_t function, int count, const uint32_t* words, void* buffer, uint32_t, int)
{
    static constexpr struct {
        uint32_t function, size;
        // Counted from 0: slot 2 for carsys_knock_back makes the buffer its third argument. The
        // size is in bytes, so the 36 for car_collide covers nine 32-bit words.
        int slot;
    } TAKES_BUFFER[] = {{gf::carsys_knock_back, 12, 2},
                        {gf::target_actor_hit, 12, 1},
                        {gf::vec_normalize_4096, 12, 1},
                        {gf::car_collide, 36, 1}};
    // Without a buffer no table row is needed. At most eight words are passed on, so a count of 10
    // sends the first eight.
    if (buffer == nullptr)
        return ctx_call(user, function, count < 8 ? count : 8, words, nullptr, 0, 0);
    for (const auto& t : TAKES_BUFFER)
        if (t.function == function)
            return ctx_call(user, function, count < 8 ? count : 8, words, buffer, t.size, t.slot);
    // A buffer for a function outside the table has no known size or slot, so the call stops here
    // instead of guessing. Give a new function that takes a buffer its row before the roller code
    // uses it.
    rt_stop("roller: local argument for", function);
}

RT_BIND_TABLE(gameplay3)
{
    // The fresh wrapper names the builder of the context record, here phit_record, which syncs
    // before it fills the record. Rows with a handwritten adapter do that work themselves.
    rt_bind(0x4126b4, bind::call<projectile_hit_test, fresh<phit_record>>, "projectileHitTest", 4);
    rt_bind(0x413f4c, bind::call<gp_proj_fire_type0a, fresh<launch_env>>, "proj_fire_type0a", 5);
    rt_bind(0x413f7c, bind::call<gp_proj_fire_type33, fresh<launch_env>>, "proj_fire_type33");
    rt_bind(0x414178, bind::call<gp_proj_spawn_type0c, fresh<launch_env>>, "proj_spawn_type0c", 4);
    rt_bind(0x414244, bind::call<gp_proj_fire_type3d, fresh<launch_env>>, "proj_fire_type3d", 5);
    rt_bind(0x414530, bind::call<gp_proj_fire_type0f, fresh<launch_env>>, "proj_fire_type0f", 5);
    rt_bind(0x414618, bind::call<gp_proj_fire_type0f_b, fresh<launch_env>>, "proj_fire_type0f_b", 5);
    rt_bind(0x4147c8, bind::call<gp_proj_steer, fresh<steer_record>>, "proj_steer", 1);
    rt_bind(0x422704, b_wreck, "car_wreck_update", 2);
    rt_bind(0x4305fc, b_crush, "car_crush_contact", 2);
    rt_bind(0x430bb4, b_swing, "weaponSlamSwingUpdate", 2);
    rt_bind(0x4316b4, b_grab, "weaponSlamGrabUpdate", 2);
    rt_bind(0x431ce8, b_slam_find, "slam_find_target", 2);
    rt_bind(0x44ad14, bind::call<roller_update, fresh<roller_context_for>>, "rolling_weapon_update", 0);
    rt_bind(0x44bd3c, bind::call<tornado_update, fresh<tornado_record>>, "weaponTornadoUpdate", 0);
}
