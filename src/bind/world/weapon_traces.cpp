// The projectile, bullet, hit and effect code of the weapons.
#include "bind/guest_call.h"
#include "game/world/bullets.h"
#include "game/world/placed_effects.h"
#include "game/world/projectile_flight.h"
#include "game/world/projectile_launch.h"
#include "game/world/sprite_effects.h"
#include "game/world/weapon_hits.h"
#include "host/gamelib/kx5math.h"
#include "host/runtime/bind.h"
#include "host/runtime/guest_mem.h"

namespace {

const cb_env env = {bind_guest_call, nullptr};

uint64_t b_bullet_spawn(const uint32_t* w, int n)
{
    bullet_spawn(int32_t(rt_arg(w, n, 0)), uint8_t(rt_arg(w, n, 1)), rt_arg(w, n, 2), rt_arg(w, n, 3),
                 int32_t(rt_arg(w, n, 4)));
    return 0;
}

uint64_t b_bullets_move(const uint32_t*, int)
{
    bullets_move(&env);
    return 0;
}

uint64_t b_weapon_apply_hit(const uint32_t* w, int n)
{
    return weapon_apply_hit(&env, int32_t(rt_arg(w, n, 0)), int32_t(rt_arg(w, n, 1)), int32_t(rt_arg(w, n, 2)),
                            int32_t(rt_arg(w, n, 3)), rt_arg(w, n, 4), int32_t(rt_arg(w, n, 5))) &
           0xff;
}

uint64_t b_slam_records_reset(const uint32_t*, int)
{
    slam_records_reset();
    return 0;
}

uint64_t b_slam_state_init(const uint32_t* w, int n)
{
    slam_state_init(rt_arg(w, n, 0));
    return 0;
}

uint64_t b_blast_anim_step(const uint32_t* w, int n)
{
    return blast_anim_step(int32_t(rt_arg(w, n, 0)));
}

uint64_t b_shields_update(const uint32_t*, int)
{
    kx5_set_frame_ticks60(g_rd16(GAME_TICKS60));
    kx5_set_frame_fps(g_rd32(GAME_FPS));
    shields_update();
    return 0;
}

uint64_t b_screen_flash_start(const uint32_t* w, int n)
{
    screen_flash_start(int32_t(rt_arg(w, n, 0)), uint8_t(rt_arg(w, n, 1)), uint8_t(rt_arg(w, n, 2)),
                       uint8_t(rt_arg(w, n, 3)));
    return 0;
}

uint64_t b_pickup_respawn_tick(const uint32_t*, int)
{
    pickup_respawn_tick(&env);
    return 0;
}

uint64_t b_fx_sprite_spawn(const uint32_t* w, int n)
{
    return fx_sprite_spawn(rt_arg(w, n, 0), uint8_t(rt_arg(w, n, 1)), uint8_t(rt_arg(w, n, 2)), uint8_t(rt_arg(w, n, 3)),
                           rt_arg(w, n, 4), int8_t(rt_arg(w, n, 5)), uint8_t(rt_arg(w, n, 6)));
}

template <uint32_t A> uint64_t b_preset(const uint32_t* w, int n)
{
    const fx::preset* p = fx::preset_at(A);
    const uint32_t s = fx_preset(&env, *p, rt_arg(w, n, 0), uint8_t(rt_arg(w, n, 1)));
    return p->returns_sprite ? s : 0;
}

uint64_t b_fx_ricochet(const uint32_t* w, int n)
{
    fx_ricochet(rt_arg(w, n, 0), uint8_t(rt_arg(w, n, 1)));
    return 0;
}

uint64_t b_fx_flame_bit(const uint32_t* w, int n)
{
    fx_flame_bit(rt_arg(w, n, 0));
    return 0;
}

uint64_t b_fx_impact_debris(const uint32_t* w, int n)
{
    fx_impact_debris(&env, int32_t(rt_arg(w, n, 0)), rt_arg(w, n, 1));
    return 0;
}

uint64_t b_fx_impact_particles_update(const uint32_t*, int)
{
    fx_impact_particles_update();
    return 0;
}

uint64_t b_ground_fire_spawn(const uint32_t* w, int n)
{
    ground_fire_spawn(&env, rt_arg(w, n, 0));
    return 0;
}

// The projectile code steps by the frame's ticks and rate.
void frame_state()
{
    kx5_set_frame_ticks60(g_rd16(GAME_TICKS60));
    kx5_set_frame_fps(int32_t(g_rd32(GAME_FPS)));
}

uint64_t b_proj_store_model(const uint32_t* w, int n)
{
    frame_state();
    proj_store_model(rt_arg(w, n, 0), int32_t(rt_arg(w, n, 1)));
    return 0;
}

uint64_t b_proj_trail_start(const uint32_t* w, int n)
{
    frame_state();
    proj_trail_start(int32_t(rt_arg(w, n, 0)));
    return 0;
}

uint64_t b_proj_trail_uvs(const uint32_t* w, int n)
{
    frame_state();
    proj_trail_uvs(rt_arg(w, n, 0));
    return 0;
}

uint64_t b_proj_trail_step(const uint32_t* w, int n)
{
    frame_state();
    proj_trail_step(rt_arg(w, n, 0));
    return 0;
}

uint64_t b_proj_object_init(const uint32_t* w, int n)
{
    frame_state();
    proj_object_init(rt_arg(w, n, 0), rt_arg(w, n, 1), rt_arg(w, n, 2));
    return 0;
}

uint64_t b_proj_spawn_plain(const uint32_t* w, int n)
{
    frame_state();
    proj_spawn_plain(int32_t(rt_arg(w, n, 0)), rt_arg(w, n, 1), rt_arg(w, n, 2), int32_t(rt_arg(w, n, 3)));
    return 0;
}

template <int32_t (*F)(int32_t, uint32_t, uint32_t, uint32_t, int32_t)> uint64_t b_fire(const uint32_t* w, int n)
{
    frame_state();
    return uint32_t(F(int32_t(rt_arg(w, n, 0)), rt_arg(w, n, 1), rt_arg(w, n, 2), rt_arg(w, n, 3), int32_t(rt_arg(w, n, 4))));
}

uint64_t b_proj_fire_freeze(const uint32_t* w, int n)
{
    b_fire<proj_fire_freeze>(w, n);
    return 0;
}

uint64_t b_proj_tick(const uint32_t* w, int n)
{
    frame_state();
    proj_tick(&env, rt_arg(w, n, 0));
    return 0;
}

uint64_t b_proj_update_all(const uint32_t*, int)
{
    frame_state();
    proj_update_all(&env);
    return 0;
}

uint64_t b_fx_splash_at(const uint32_t* w, int n)
{
    fx_splash_at(&env, rt_arg(w, n, 0), int32_t(rt_arg(w, n, 1)));
    return 0;
}

uint64_t b_fx_pooled_blast(const uint32_t* w, int n)
{
    return fx_pooled_blast(&env, rt_arg(w, n, 0));
}

uint64_t b_light_flicker_tick(const uint32_t*, int)
{
    light_flicker_tick(&env);
    return 0;
}

uint64_t b_landmark_tower_start_fall(const uint32_t* w, int n)
{
    landmark_tower_start_fall(&env, rt_arg(w, n, 0));
    return 0;
}

} // namespace

RT_BIND_TABLE(weapons)
{
    rt_bind(0x411e28, b_landmark_tower_start_fall, "landmark_tower_start_fall");
    rt_bind(0x412670, b_proj_store_model, "proj_store_model");
    rt_bind(0x412dc4, b_bullet_spawn, "bullet_spawn");
    rt_bind(0x412fb8, b_bullets_move, "bullets_move");
    rt_bind(0x41354c, b_proj_trail_start, "proj_trail_start");
    rt_bind(0x4136d4, b_proj_trail_uvs, "proj_trail_uvs");
    rt_bind(0x413a44, b_proj_trail_step, "proj_trail_step");
    rt_bind(0x413e90, b_proj_object_init, "proj_object_init");
    rt_bind(0x414000, b_proj_spawn_plain, "proj_spawn_plain");
    rt_bind(0x414114, b_proj_fire_freeze, "proj_fire_freeze");
    rt_bind(0x4142ac, b_fire<proj_fire_morrowgast>, "proj_fire_morrowgast");
    rt_bind(0x414328, b_fire<proj_fire_ghost>, "proj_fire_ghost");
    rt_bind(0x414458, b_fire<proj_fire_homing>, "proj_fire_homing");
    rt_bind(0x4146f8, b_fire<proj_fire_colored>, "proj_fire_colored");
    rt_bind(0x414f98, b_proj_tick, "projectile_tick");
    rt_bind(0x415b54, b_proj_update_all, "projectile_update_all");
    rt_bind(0x415bc4, b_screen_flash_start, "screen_flash_start");
    rt_bind(0x415d1c, b_weapon_apply_hit, "weapon_apply_hit");
    rt_bind(0x4498d8, b_pickup_respawn_tick, "pickup_respawn_tick");
    rt_bind(0x44a4cc, b_ground_fire_spawn, "ground_fire_spawn");
    rt_bind(0x44bb18, b_shields_update, "shields_update");
    rt_bind(0x44c7e4, b_slam_records_reset, "slam_records_reset");
    rt_bind(0x44c81c, b_slam_state_init, "slam_state_init");
    rt_bind(0x450380, b_fx_sprite_spawn, "fx_sprite_spawn");
    rt_bind(0x450718, b_preset<0x450718>, "fx_bullet_spark");
    rt_bind(0x4507a0, b_preset<0x4507a0>, "fx_puff");
    rt_bind(0x450864, b_preset<0x450864>, "fx_explosion8");
    rt_bind(0x4508f4, b_preset<0x4508f4>, "fx_explosion12");
    rt_bind(0x450984, b_preset<0x450984>, "fx_explosion16");
    rt_bind(0x450a10, b_preset<0x450a10>, "fx_explosion24");
    rt_bind(0x450aa0, b_preset<0x450aa0>, "fx_explosion48");
    rt_bind(0x450c08, b_preset<0x450c08>, "fx_freeze_burst");
    rt_bind(0x450c50, b_preset<0x450c50>, "fx_smoke_burst");
    rt_bind(0x450f04, b_preset<0x450f04>, "fx_ground_flame");
    rt_bind(0x450f44, b_fx_flame_bit, "fx_flame_bit");
    rt_bind(0x450fd4, b_preset<0x450fd4>, "fx_bullet_smoke");
    rt_bind(0x451058, b_preset<0x451058>, "fx_smoke_small");
    rt_bind(0x45109c, b_preset<0x45109c>, "fx_smoke");
    rt_bind(0x4512f8, b_preset<0x4512f8>, "fx_freeze_glow");
    rt_bind(0x4513c8, b_fx_ricochet, "fx_ricochet");
    rt_bind(0x4516bc, b_fx_impact_debris, "fx_impact_debris");
    rt_bind(0x4517e0, b_fx_impact_particles_update, "fx_impact_particles_update");
    rt_bind(0x4534c8, b_light_flicker_tick, "light_flicker_tick");
    rt_bind(0x457138, b_fx_splash_at, "fx_splash_at");
    rt_bind(0x457314, b_fx_pooled_blast, "fx_pooled_blast");
    rt_bind(0x470640, b_blast_anim_step, "blast_anim_step");
}
