// The projectile, bullet, hit and effect code of the weapons.
#include "bind/adapter.h"
#include "bind/guest_call.h"
#include "game/engine/clock.h"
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

// The callback table for the wrappers that call game code directly; the bound rows get theirs
// through bind::guest_calls.
const cb_env& env = bind::GUEST_CALLS;

// Only the low byte of the result reaches the guest, so 0x100 would read as 0. The fifth argument
// stays an unsigned word, while the other five are taken as signed.
uint64_t b_weapon_apply_hit(const uint32_t* w, int n)
{
    return weapon_apply_hit(&env, int32_t(rt_arg(w, n, 0)), int32_t(rt_arg(w, n, 1)), int32_t(rt_arg(w, n, 2)),
                            int32_t(rt_arg(w, n, 3)), rt_arg(w, n, 4), int32_t(rt_arg(w, n, 5))) &
           0xff;
}

// The preset runs in either case, but the guest sees the sprite only if the preset's
// returns_sprite is set, and 0 otherwise. As in the table, A is both the lookup key and the bound
// address.
template <uint32_t A> uint64_t b_preset(const uint32_t* w, int n)
{
    // The pointer is used twice, for the call and for the choice of answer, and A must name a
    // known preset.
    const fx::preset* p = fx::preset_at(A);
    const uint32_t s = fx_preset(&env, *p, rt_arg(w, n, 0), uint8_t(rt_arg(w, n, 1)));
    return p->returns_sprite ? s : 0;
}

// The ricochet and the flame bit answer 0, not the sprite they placed.
uint64_t b_fx_ricochet(const uint32_t* w, int n)
{
    // bind::call is used here as a plain function that unpacks the guest's words; its result is
    // dropped on purpose.
    bind::call<fx_ricochet>(w, n);
    return 0;
}

uint64_t b_fx_flame_bit(const uint32_t* w, int n)
{
    bind::call<fx_flame_bit>(w, n);
    return 0;
}

// The projectile code steps by the frame's ticks and rate.
void frame_state()
{
    // The math library keeps its own copies of these two values. Without this step the projectile
    // code would move by whatever an earlier sync left there.
    kx5_set_frame_ticks60(clock_words::ticks60);
    kx5_set_frame_fps(int32_t(clock_words::fps.get()));
}

// Holds nothing: its constructor does the sync, so naming it as a scope is enough.
struct frame_synced {
    frame_synced() { frame_state(); }
};
// For functions that need both the callback table and fresh clock values. The bases are
// constructed left to right, so the clock is synced first.
struct framed_guest_calls : frame_synced, bind::guest_calls {
};

// The freeze shot answers 0 whatever the launch gave.
uint64_t b_proj_fire_freeze(const uint32_t* w, int n)
{
    // The scope still matters although the result is dropped, as the launch depends on the synced
    // clock values.
    bind::call<proj_fire_freeze, frame_synced>(w, n);
    return 0;
}

} // namespace

// A row's scope type is part of its behaviour. Plain rows need nothing beforehand, guest_calls
// hands over the callback table, frame_synced refreshes ticks and rate, and framed_guest_calls
// does both. When a function starts to use the clock or the callbacks, its row has to change with
// it.
RT_BIND_TABLE(weapons)
{
    rt_bind(0x411e28, bind::call<landmark_tower_start_fall, bind::guest_calls>, "landmark_tower_start_fall");
    rt_bind(0x412670, bind::call<proj_store_model, frame_synced>, "proj_store_model");
    rt_bind(0x412dc4, bind::call<bullet_spawn>, "bullet_spawn");
    rt_bind(0x412fb8, bind::call<bullets_move, bind::guest_calls>, "bullets_move");
    rt_bind(0x41354c, bind::call<proj_trail_start, frame_synced>, "proj_trail_start");
    rt_bind(0x4136d4, bind::call<proj_trail_uvs, frame_synced>, "proj_trail_uvs");
    rt_bind(0x413a44, bind::call<proj_trail_step, frame_synced>, "proj_trail_step");
    rt_bind(0x413e90, bind::call<proj_object_init, frame_synced>, "proj_object_init");
    rt_bind(0x414000, bind::call<proj_spawn_plain, frame_synced>, "proj_spawn_plain");
    // Goes through its own wrapper so that the guest gets 0, unlike the other proj_fire rows,
    // which are bound directly.
    rt_bind(0x414114, b_proj_fire_freeze, "proj_fire_freeze");
    rt_bind(0x4142ac, bind::call<proj_fire_morrowgast, frame_synced>, "proj_fire_morrowgast");
    rt_bind(0x414328, bind::call<proj_fire_ghost, frame_synced>, "proj_fire_ghost");
    rt_bind(0x414458, bind::call<proj_fire_homing, frame_synced>, "proj_fire_homing");
    rt_bind(0x4146f8, bind::call<proj_fire_colored, frame_synced>, "proj_fire_colored");
    rt_bind(0x414f98, bind::call<proj_tick, framed_guest_calls>, "projectile_tick");
    rt_bind(0x415b54, bind::call<proj_update_all, framed_guest_calls>, "projectile_update_all");
    rt_bind(0x415bc4, bind::call<screen_flash_start>, "screen_flash_start");
    // Bound through the wrapper and not bind::call, because the answer has to be cut to a byte.
    rt_bind(0x415d1c, b_weapon_apply_hit, "weapon_apply_hit");
    rt_bind(0x4498d8, bind::call<pickup_respawn_tick, bind::guest_calls>, "pickup_respawn_tick");
    rt_bind(0x44a4cc, bind::call<ground_fire_spawn, bind::guest_calls>, "ground_fire_spawn");
    rt_bind(0x44bb18, bind::call<shields_update, frame_synced>, "shields_update");
    rt_bind(0x44c7e4, bind::call<slam_records_reset>, "slam_records_reset");
    rt_bind(0x44c81c, bind::call<slam_state_init>, "slam_state_init");
    rt_bind(0x450380, bind::call<fx_sprite_spawn>, "fx_sprite_spawn");
    // In the preset rows the address is written twice and both copies must match, or the row would
    // look up a different preset.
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
    // The wrapper hides the sprite, while fx_sprite_spawn above is bound directly.
    rt_bind(0x450f44, b_fx_flame_bit, "fx_flame_bit");
    rt_bind(0x450fd4, b_preset<0x450fd4>, "fx_bullet_smoke");
    rt_bind(0x451058, b_preset<0x451058>, "fx_smoke_small");
    rt_bind(0x45109c, b_preset<0x45109c>, "fx_smoke");
    rt_bind(0x4512f8, b_preset<0x4512f8>, "fx_freeze_glow");
    rt_bind(0x4513c8, b_fx_ricochet, "fx_ricochet");
    rt_bind(0x4516bc, bind::call<fx_impact_debris, bind::guest_calls>, "fx_impact_debris");
    rt_bind(0x4517e0, bind::call<fx_impact_particles_update>, "fx_impact_particles_update");
    rt_bind(0x4534c8, bind::call<light_flicker_tick, bind::guest_calls>, "light_flicker_tick");
    rt_bind(0x457138, bind::call<fx_splash_at, bind::guest_calls>, "fx_splash_at");
    rt_bind(0x457314, bind::call<fx_pooled_blast, bind::guest_calls>, "fx_pooled_blast");
    rt_bind(0x470640, bind::call<blast_anim_step>, "blast_anim_step");
}
