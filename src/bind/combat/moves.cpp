// The third gameplay table: the combat moves (the wreck, the projectile hit
// test, crush contact, the slam arm, the projectile kinds and their steering, the rolling weapon and the tornado) bound at the game functions they replace.
#include "bind/gameplay_bridge.h"
#include "bind/host_sync.h"
#include "bind/rolling_weapon_call.h"
#include "game/combat/car_record.h"
#include "game/combat/crush.h"
#include "game/combat/projectile_hits.h"
#include "game/combat/projectile_kinds.h"
#include "game/combat/rolling_weapon.h"
#include "game/combat/slam_arm.h"
#include "game/combat/tornado.h"
#include "game/combat/wrecks.h"
#include "host/gamelib/core_rt.h"
#include "host/gamelib/kx5math.h"
#include "host/runtime/bind.h"
#include "host/runtime/guest_mem.h"

namespace
{

guest_region_table s_mem;

uint32_t call0(uint32_t function) { return uint32_t(gp_call(function).run()); }
uint32_t call1(uint32_t function, uint32_t a) { return uint32_t(gp_call(function).word(a).run()); }
uint32_t call2(uint32_t function, uint32_t a, uint32_t b) { return uint32_t(gp_call(function).word(a).word(b).run()); }

// A car word as the game passes it: an address inside the guest block.
uint32_t car_word(const uint32_t* w, int n, int i) { return rt_arg(w, n, i) & (GUEST_SIZE - 1); }

void sync()
{
    host_sync(GAMEPLAY_TABLES_STOP);
    gp_whole_memory(&s_mem);
}

constexpr uint32_t AI_TARGET_CAR = 0x45afc8, FX_FLAME10 = 0x450e24, CRT_RAND = 0x4899c2, MATH_JITTER_POS = 0x44a40c,
                   FX_SMOKE_SMALL = 0x451058, FX_SMOKE_A2_AT = 0x451014, FRAME_PARITY = 0x4931f4,
                   FX_EXPLOSION12 = 0x4508f4, FX_EXPLOSION16 = 0x450984, FX_SMOKE = 0x45109c,
                   CARSYS_OBJECT_FROM_OWNER = 0x45b0b8, CAR_DAMAGE = 0x4210e4, CARSYS_GAME_MODE = 0x45c338,
                   PLAYER_CAR_SETUP = 0x437850, NET_MSG_A32 = 0x4735b4, INPUT_POLL = 0x493748,
                   INPUT_RESET_ALL = 0x49364c, MATH_ANGLE_INTERP = 0x48ca54;

uint32_t wr_target(void*, int32_t index, uint8_t* human)
{
    return uint32_t(gp_call(AI_TARGET_CAR).word(uint32_t(index)).out(human, 1).run());
}
uint32_t wr_flame(void*, uint32_t position, int32_t word) { return call2(FX_FLAME10, position, uint32_t(word)); }
int32_t cb_rand(void*) { return int32_t(call0(CRT_RAND)); }
uint32_t wr_jitter(void*, uint32_t position, int32_t x, int32_t z, int32_t h)
{
    return uint32_t(
        gp_call(MATH_JITTER_POS).word(position).word(uint32_t(x)).word(uint32_t(z)).word(uint32_t(h)).run());
}
void wr_smoke_small(void*, uint32_t position, int32_t zero) { call2(FX_SMOKE_SMALL, position, uint32_t(zero)); }
void wr_smoke_a2(void*, uint32_t position, int32_t zero) { call2(FX_SMOKE_A2_AT, position, uint32_t(zero)); }
uint32_t wr_frame(void*) { return call0(FRAME_PARITY); }
void at_point(uint32_t function, const int32_t* point, int32_t word)
{
    gp_call(function).in(point, 12).word(uint32_t(word)).run();
}
void wr_expl12(void*, const int32_t* point, int32_t zero) { at_point(FX_EXPLOSION12, point, zero); }
void wr_expl16(void*, const int32_t* point, int32_t zero) { at_point(FX_EXPLOSION16, point, zero); }
void wr_smoke(void*, const int32_t* point, int32_t zero) { at_point(FX_SMOKE, point, zero); }
uint32_t cb_entity(void*, int32_t owner) { return call1(CARSYS_OBJECT_FROM_OWNER, uint32_t(owner)); }
void cb_damage(void*, int32_t id, int32_t amount, uint32_t direction, int32_t kind, int32_t attacker)
{
    gp_call(CAR_DAMAGE)
        .word(uint32_t(id))
        .word(uint32_t(amount))
        .word(direction)
        .word(uint32_t(kind))
        .word(uint32_t(attacker))
        .run();
}
int32_t wr_mode(void*) { return int32_t(call0(CARSYS_GAME_MODE)); }
void wr_setup(void*, uint32_t car, int32_t type, int32_t one)
{
    gp_call(PLAYER_CAR_SETUP).word(car).word(uint32_t(type)).word(uint32_t(one)).run();
}
uint32_t wr_net_msg(void*, int32_t zero, int32_t player) { return call2(NET_MSG_A32, uint32_t(zero), uint32_t(player)); }
void wr_net_send(void*, uint32_t word) { call1(INPUT_POLL, word); }
void wr_net_flush(void*) { call0(INPUT_RESET_ALL); }
int32_t wr_approach(void*, int32_t angle, int32_t target, int32_t one)
{
    return int32_t(gp_call(MATH_ANGLE_INTERP).word(uint32_t(angle)).word(uint32_t(target)).word(uint32_t(one)).run());
}

uint64_t b_wreck(const uint32_t* w, int n)
{
    sync();
    const wreck_callbacks cb{&s_mem,      nullptr,     wr_target, wr_flame,  cb_rand,   wr_jitter, wr_smoke_small,
                             wr_smoke_a2, wr_frame,    wr_expl12, wr_expl16, wr_smoke,  cb_entity, cb_damage,
                             wr_mode,     wr_setup,    wr_net_msg, wr_net_send, wr_net_flush, wr_approach};
    gp2_car_wreck_update(&cb, car_word(w, n, 0), uint8_t(rt_arg(w, n, 1)) != 0, int16_t(g_rd16(GAME_TICKS60)));
    return 0;
}

constexpr uint32_t CARSYS_HUMAN_COUNT = 0x45afb4, CARSYS_AI_COUNT = 0x45b078, CARSYS_HUMAN_OBJECT = 0x45ae24,
                   CARSYS_HUMAN_GET = 0x45afbc, AI_CAR_OBJECT = 0x45ae2c, CARSYS_AI_GET = 0x45b080,
                   NET_IS_MULTIPLAYER = 0x4632b0, CARSYS_FREEZE_SET_STATE = 0x470940, FX_FLAME5 = 0x450de4,
                   CAR_SPIN_HIT = 0x421920, TARGET_POOL_GET = 0x470d08, CARSYS_TARGET_ACTORS = 0x471aec,
                   CARSYS_FIND_BY_OBJECT = 0x45b0ec, FX_IMPACT_DEBRIS = 0x4516bc;

int32_t cb_human_count(void*) { return int32_t(call0(CARSYS_HUMAN_COUNT)); }
int32_t cb_ai_count(void*) { return int32_t(call0(CARSYS_AI_COUNT)); }
uint32_t cb_human_obj(void*, int32_t i) { return call1(CARSYS_HUMAN_OBJECT, uint32_t(i)); }
uint32_t cb_human_car(void*, int32_t i) { return call1(CARSYS_HUMAN_GET, uint32_t(i)); }
uint32_t cb_ai_obj(void*, int32_t i) { return call1(AI_CAR_OBJECT, uint32_t(i)); }
uint32_t cb_ai_car(void*, int32_t i) { return call1(CARSYS_AI_GET, uint32_t(i)); }
uint32_t ph_multi(void*) { return call0(NET_IS_MULTIPLAYER); }
void ph_freeze(void*, int32_t type, int32_t state) { call2(CARSYS_FREEZE_SET_STATE, uint32_t(type), uint32_t(state)); }
uint32_t ph_flame(void*, uint32_t position, int32_t word) { return call2(FX_FLAME5, position, uint32_t(word)); }
void cb_spin_hit(void*, uint32_t car, uint8_t human, int32_t kind, int32_t extra)
{
    gp_call(CAR_SPIN_HIT).word(car).word(human).word(uint32_t(kind)).word(uint32_t(extra)).run();
}
uint32_t cb_pool_get(void*) { return call0(TARGET_POOL_GET); }
uint32_t cb_actors_get(void*) { return call0(CARSYS_TARGET_ACTORS); }

uint64_t b_phit(const uint32_t* w, int n)
{
    sync();
    const phit_callbacks cb{&s_mem,    nullptr,   cb_human_count, cb_ai_count, cb_human_obj, cb_human_car,
                            cb_ai_obj, cb_ai_car, ph_multi,       ph_freeze,   ph_flame,     cb_spin_hit,
                            cb_pool_get, cb_actors_get};
    return uint32_t(gp2_projectile_hit_test(&cb, rt_arg(w, n, 0), int32_t(rt_arg(w, n, 1)), int32_t(rt_arg(w, n, 2)),
                                            int32_t(rt_arg(w, n, 3))));
}

int32_t cr_entity_car(void*, uint32_t object, uint8_t* human, int32_t* index)
{
    return int32_t(gp_call(CARSYS_FIND_BY_OBJECT).word(object).out(human, 1).out(index, 4).run());
}
void cr_debris(void*, int32_t count, const int32_t* point)
{
    gp_call(FX_IMPACT_DEBRIS).word(uint32_t(count)).in(point, 12).run();
}
void cr_fx(void*, uint32_t function, const int32_t* point, int32_t word) { at_point(function, point, word); }

uint64_t b_crush(const uint32_t* w, int n)
{
    sync();
    const crush_record r{&s_mem,       g_rd32(GAME_FRAME_COUNT), nullptr, cb_entity, cr_entity_car, cb_human_car,
                         cb_ai_car,    cr_debris,                cr_fx};
    gp_car_crush_contact(&r, car_word(w, n, 0), uint8_t(rt_arg(w, n, 1)) != 0);
    return 0;
}

constexpr uint32_t GET_SOUND_MODE = 0x46cc54, MUSIC_CALL0 = 0x46f974, MUSIC_CALL = 0x46f980,
                   LISTENER_VOLUME_GET = 0x46f988, LISTENER_PAN_GET = 0x46f990, SOUND_PLAY = 0x46f8b0,
                   SLAM_CARRY = 0x4320d0, SLAM_FIND_TARGET = 0x431ce8,
                   SLAM_CLAW_ANGLE = 0x453ec8, SCENE_ROTATE_A = 0x453f10, SLAM_ARM_ANGLE = 0x453ec0,
                   SCENE_ROTATE_B = 0x453ed0, SPIN_OUT_BY_OBJECT = 0x431488, SPIN_OUT_BY_ID = 0x432340,
                   CARSYS_OBJECT_ID = 0x45b154, TARGET_DAMAGE = 0x470d3c, TARGET_ACTOR_HIT = 0x4723bc;

int32_t cb_snd_mode(void*) { return int32_t(call0(GET_SOUND_MODE)); }
void cb_snd_loc0(void*, uint32_t position) { call1(MUSIC_CALL0, position); }
void cb_snd_loc1(void*, uint32_t position, int32_t minus_one) { call2(MUSIC_CALL, position, uint32_t(minus_one)); }
// Named by the cell each getter reads: the volume at 0xc8500c, the pan at 0xc85058.
int32_t cb_snd_vol(void*) { return int32_t(call0(LISTENER_VOLUME_GET)); }
int32_t cb_snd_pan(void*) { return int32_t(call0(LISTENER_PAN_GET)); }
void cb_snd_play(void*, int32_t sound, int32_t volume, int32_t pan, int32_t priority)
{
    gp_call(SOUND_PLAY).word(uint32_t(sound)).word(uint32_t(volume)).word(uint32_t(pan)).word(uint32_t(priority)).run();
}
void cb_carry(void*, int32_t type, uint32_t stats, uint32_t motion, int32_t a, int32_t b)
{
    gp_call(SLAM_CARRY).word(uint32_t(type)).word(stats).word(motion).word(uint32_t(a)).word(uint32_t(b)).run();
}
uint8_t cb_find(void*, uint32_t car, uint8_t human) { return uint8_t(call2(SLAM_FIND_TARGET, car, human)); }
int32_t cb_claw_get(void*) { return int32_t(call0(SLAM_CLAW_ANGLE)); }
void cb_claw_set(void*, int32_t angle) { call1(SCENE_ROTATE_A, uint32_t(angle)); }
int32_t cb_arm_get(void*) { return int32_t(call0(SLAM_ARM_ANGLE)); }
void cb_arm_set(void*, int32_t angle) { call1(SCENE_ROTATE_B, uint32_t(angle)); }
void cb_spinout(void*, int32_t owner, int32_t kind, int32_t effects)
{
    gp_call(SPIN_OUT_BY_OBJECT).word(uint32_t(owner)).word(uint32_t(kind)).word(uint32_t(effects)).run();
}
void cb_release(void*, int32_t type, int32_t angle, int32_t flag)
{
    gp_call(SPIN_OUT_BY_ID).word(uint32_t(type)).word(uint32_t(angle)).word(uint32_t(flag)).run();
}
int32_t cb_object_id(void*, int32_t index, uint8_t human)
{
    return int32_t(call2(CARSYS_OBJECT_ID, uint32_t(index), human));
}
void sw_pool_hit(void*, int32_t object, int32_t kind, int32_t damage)
{
    gp_call(TARGET_DAMAGE).word(uint32_t(object)).word(uint32_t(kind)).word(uint32_t(damage)).run();
}
void sw_actor_hit(void*, int32_t actor, const int32_t* direction)
{
    gp_call(TARGET_ACTOR_HIT).word(uint32_t(actor)).in(direction, 12).run();
}

slam_callbacks slam_record_for()
{
    return {&s_mem,       nullptr,     cb_snd_mode, cb_snd_loc0,    cb_snd_loc1,   cb_snd_vol,   cb_snd_pan,
            cb_snd_play,  cb_carry,    cb_find,     cb_claw_get,    cb_claw_set,   cb_arm_get,   cb_arm_set,
            cb_spinout,   cb_release,  cb_entity,   cr_entity_car,  cb_human_car,  cb_ai_car,    cb_object_id,
            cb_damage,    cb_pool_get, cb_rand,     sw_pool_hit,    cb_actors_get, sw_actor_hit};
}

uint64_t b_swing(const uint32_t* w, int n)
{
    sync();
    const slam_callbacks cb = slam_record_for();
    gp2_slam_swing_update(&cb, car_word(w, n, 0), uint8_t(rt_arg(w, n, 1)) != 0, int16_t(g_rd16(GAME_TICKS60)));
    return 0;
}

uint64_t b_grab(const uint32_t* w, int n)
{
    sync();
    const slam_callbacks cb = slam_record_for();
    gp2_slam_grab_update(&cb, car_word(w, n, 0), uint8_t(rt_arg(w, n, 1)) != 0, int16_t(g_rd16(GAME_TICKS60)));
    return 0;
}

uint64_t b_slam_find(const uint32_t* w, int n)
{
    sync();
    const slam_find_callbacks cb{&s_mem, nullptr, cb_human_count, cb_ai_count, cb_human_car, cb_ai_car};
    return gp_slam_find_target(&cb, car_word(w, n, 0), uint8_t(rt_arg(w, n, 1)) != 0);
}

constexpr uint32_t PROJECTILE_MODELS = 0x4f5d9c, MISSILES = 0x4f11dc, PROJ_FIRE_HOMING = 0x414458,
                   PROJ_OBJECT_INIT = 0x413e90, PROJ_TRAIL_START = 0x41354c, PROJ_TRAIL_UVS = 0x4136d4,
                   PROJ_TRAIL_STEP = 0x413a44;

// The launchers reach the projectile engine at its own rows.
int32_t pe_fire_homing(void*, int32_t owner, uint32_t target, uint32_t angles, uint32_t position, int32_t extra)
{
    return int16_t(gp_call(PROJ_FIRE_HOMING)
                       .word(uint32_t(owner))
                       .word(target)
                       .word(angles)
                       .word(position)
                       .word(uint32_t(extra))
                       .run());
}
void pe_object_init(void*, uint32_t record, uint32_t angles, uint32_t position)
{
    gp_call(PROJ_OBJECT_INIT).word(record).word(angles).word(position).run();
}
void pe_trail_start(void*, int32_t index) { call1(PROJ_TRAIL_START, uint32_t(index)); }
void pe_trail_uvs(void*, uint32_t record) { call1(PROJ_TRAIL_UVS, record); }
void pe_trail_step(void*, uint32_t record) { call1(PROJ_TRAIL_STEP, record); }

const proj_engine engine{pe_fire_homing, pe_object_init, pe_trail_start, pe_trail_uvs, pe_trail_step, nullptr};

const proj_launch_env* launch_env()
{
    sync();
    static proj_launch_env env;
    env = {&s_mem, MISSILES, PROJECTILE_MODELS, &engine};
    return &env;
}

int16_t half(const uint32_t* w, int n, int i) { return int16_t(rt_arg(w, n, i)); }

uint64_t b_fire_0a(const uint32_t* w, int n)
{
    return uint32_t(gp_proj_fire_type0a(launch_env(), half(w, n, 0), rt_arg(w, n, 1), rt_arg(w, n, 2), rt_arg(w, n, 3),
                                        half(w, n, 4)));
}

uint64_t b_fire_33(const uint32_t* w, int n)
{
    const uint32_t owner_object = n >= 6 ? rt_arg(w, n, 5) : 0;
    return uint32_t(gp_proj_fire_type33(launch_env(), half(w, n, 0), rt_arg(w, n, 1), rt_arg(w, n, 2),
                                        rt_arg(w, n, 3), half(w, n, 4), owner_object));
}

uint64_t b_spawn_0c(const uint32_t* w, int n)
{
    return uint32_t(
        gp_proj_spawn_type0c(launch_env(), half(w, n, 0), rt_arg(w, n, 1), rt_arg(w, n, 2), half(w, n, 3)));
}

uint64_t b_fire_3d(const uint32_t* w, int n)
{
    return uint32_t(gp_proj_fire_type3d(launch_env(), half(w, n, 0), rt_arg(w, n, 1), rt_arg(w, n, 2), rt_arg(w, n, 3),
                                        half(w, n, 4)));
}

uint64_t b_fire_0f(const uint32_t* w, int n)
{
    return uint32_t(gp_proj_fire_type0f(launch_env(), int32_t(rt_arg(w, n, 0)), rt_arg(w, n, 1), rt_arg(w, n, 2),
                                        rt_arg(w, n, 3), half(w, n, 4)));
}

uint64_t b_fire_0f_b(const uint32_t* w, int n)
{
    return uint32_t(gp_proj_fire_type0f_b(launch_env(), int32_t(rt_arg(w, n, 0)), rt_arg(w, n, 1), rt_arg(w, n, 2),
                                          rt_arg(w, n, 3), half(w, n, 4)));
}

uint64_t b_steer(const uint32_t* w, int n)
{
    sync();
    const proj_steer_env env{&s_mem, PROJECTILE_MODELS};
    gp_proj_steer(&env, rt_arg(w, n, 0));
    return 0;
}

// A game function with count words; a host buffer stands in for word index.
uint32_t ctx_call(void*, uint32_t function, int count, const uint32_t* words, void* buffer, uint32_t size, int index)
{
    gp_call c(function);
    for (int i = 0; i < count; i++) {
        if (buffer && i == index)
            c.out(buffer, size);
        else
            c.word(words[i]);
    }
    return uint32_t(c.run());
}

constexpr uint32_t TORNADO_STATE = 0x4ffe1c, CATCH_RECORD = 0x4fef7c, ORBIT_ANGLES = 0x4e6a28, ACTOR_PUSH = 0x4e6a74;

uint64_t b_tornado(const uint32_t*, int)
{
    sync();
    const tornado_context t{&s_mem, TORNADO_STATE, CATCH_RECORD, ORBIT_ANGLES, ACTOR_PUSH, ctx_call, nullptr};
    gp3_tornado_update(&t);
    return 0;
}

constexpr uint32_t ROLLERS = 0x4ff8d0, ROLLER_PUSH = 0x4e6a68, FLICKER_COLOUR = 0x4e6a34;

uint64_t b_roller(const uint32_t*, int)
{
    sync();
    const roller_context c{&s_mem, ROLLERS, ROLLER_PUSH, FLICKER_COLOUR, ro_call, nullptr};
    gp3_roller_update(&c);
    return 0;
}

} // namespace

uint32_t ro_call(void* user, uint32_t function, int count, const uint32_t* words, void* buffer, uint32_t, int)
{
    static constexpr struct {
        uint32_t function, size;
        int slot;
    } TAKES_BUFFER[] = {{0x421800, 12, 2}, {0x4723bc, 12, 1}, {0x48b5a0, 12, 1}, {0x49cec0, 36, 1}};
    if (buffer == nullptr)
        return ctx_call(user, function, count < 8 ? count : 8, words, nullptr, 0, 0);
    for (const auto& t : TAKES_BUFFER)
        if (t.function == function)
            return ctx_call(user, function, count < 8 ? count : 8, words, buffer, t.size, t.slot);
    rt_stop("roller: local argument for", function);
}

RT_BIND_TABLE(gameplay3)
{
    rt_bind(0x4126b4, b_phit, "projectileHitTest", 4);
    rt_bind(0x413f4c, b_fire_0a, "proj_fire_type0a", 5);
    rt_bind(0x413f7c, b_fire_33, "proj_fire_type33");
    rt_bind(0x414178, b_spawn_0c, "proj_spawn_type0c", 4);
    rt_bind(0x414244, b_fire_3d, "proj_fire_type3d", 5);
    rt_bind(0x414530, b_fire_0f, "proj_fire_type0f", 5);
    rt_bind(0x414618, b_fire_0f_b, "proj_fire_type0f_b", 5);
    rt_bind(0x4147c8, b_steer, "proj_steer", 1);
    rt_bind(0x422704, b_wreck, "car_wreck_update", 2);
    rt_bind(0x4305fc, b_crush, "car_crush_contact", 2);
    rt_bind(0x430bb4, b_swing, "weaponSlamSwingUpdate", 2);
    rt_bind(0x4316b4, b_grab, "weaponSlamGrabUpdate", 2);
    rt_bind(0x431ce8, b_slam_find, "slam_find_target", 2);
    rt_bind(0x44ad14, b_roller, "rolling_weapon_update", 0);
    rt_bind(0x44bd3c, b_tornado, "weaponTornadoUpdate", 0);
}
