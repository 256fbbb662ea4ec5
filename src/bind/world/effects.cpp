// The combat code's sprite presets, the parts of the animation store, the
// effects' drawing and the combat screens' font operations.
#include "bind/adapter.h"
#include "bind/guest_call.h"
#include "game/world/effects_draw.h"
#include "game/world/sprite_effects.h"
#include "host/runtime/bind.h"
#include "host/runtime/guest_mem.h"

namespace {

// The callback table whose address each wrapper here passes as the first argument of the game code
// it calls.
const cb_env& env = bind::GUEST_CALLS;

// A does two jobs: it is the key that fx::preset_at looks up, and the table below binds the same
// number as the game address. The first guest argument goes through whole, the second is cut to
// its low byte, so 0x101 arrives as 1. The sprite that fx_preset gives is the guest's answer.
template <uint32_t A> uint64_t b_preset(const uint32_t* w, int n)
{
    // The looked-up pointer is dereferenced at once, so A has to be an address that preset_at
    // knows.
    return fx_preset(&env, *fx::preset_at(A), rt_arg(w, n, 0), uint8_t(rt_arg(w, n, 1)));
}

// N picks the animation's place in the store, and the one guest argument is what gets stored
// there.
template <int N> uint64_t b_anim(const uint32_t* w, int n)
{
    return cb_fx_anim_store(&env, N, rt_arg(w, n, 0));
}

// The drawing's primitive lives in a guest frame for the whole call, where the
// engine's setters and the polygon set-up reach it.
uint64_t b_sprites_draw(const uint32_t* w, int n)
{
    // Push and pop must name the same size with no return between them, or the guest's frame level
    // stays shifted for later calls.
    const uint32_t prim = rt_frame_push(fx_draw::PRIM_SIZE);
    cb_fx_sprites_draw(&env, prim, rt_arg(w, n, 0), int32_t(rt_arg(w, n, 1)));
    rt_frame_pop(fx_draw::PRIM_SIZE);
    return 0;
}

// Keeps the same frame discipline as b_sprites_draw, but takes one guest argument instead of two.
uint64_t b_particles_draw(const uint32_t* w, int n)
{
    const uint32_t prim = rt_frame_push(fx_draw::PRIM_SIZE);
    cb_fx_particles_draw(&env, prim, rt_arg(w, n, 0));
    rt_frame_pop(fx_draw::PRIM_SIZE);
    return 0;
}

} // namespace

// Each preset's address stands twice in its row, as the bound address and as the template
// argument. Change both together, because a mismatch still compiles.
RT_BIND_TABLE(combat_fx)
{
    using namespace fx;
    rt_bind(0x45052c, b_sprites_draw, "fxSpritesDraw");
    rt_bind(0x45075c, b_preset<0x45075c>, "fx_spark_blue");
    rt_bind(0x450b94, b_preset<0x450b94>, "fx_blast12");
    rt_bind(0x450be0, b_preset<0x450be0>, "fx_blast24");
    rt_bind(0x450de4, b_preset<0x450de4>, "fx_flame5");
    rt_bind(0x450e24, b_preset<0x450e24>, "fx_flame10");
    rt_bind(0x450e64, bind::call<fx_flame_pair, bind::guest_calls>, "fx_flame_pair");
    rt_bind(0x451014, b_preset<0x451014>, "fx_smoke_a2");
    rt_bind(0x4510e0, b_preset<0x4510e0>, "fx_smoke_a8");
    rt_bind(0x451164, b_preset<0x451164>, "fx_smoke_b2");
    rt_bind(0x4511a8, b_preset<0x4511a8>, "fx_smoke_b3");
    rt_bind(0x4511ec, b_preset<0x4511ec>, "fx_smoke_b5");
    rt_bind(0x451230, b_preset<0x451230>, "fx_smoke_c1");
    rt_bind(0x451274, b_preset<0x451274>, "fx_smoke_c2");
    rt_bind(0x4512b4, b_preset<0x4512b4>, "fx_smoke_c3");
    rt_bind(0x45133c, b_preset<0x45133c>, "fx_lightning");
    rt_bind(0x451430, b_preset<0x451430>, "fx_explosion_quiet8");
    rt_bind(0x451498, b_anim<FLAME>, "explodeStoreFlameAnimation");
    rt_bind(0x4514ac, b_anim<EXPLOSION>, "explodeStoreExplosionAnimation");
    rt_bind(0x4514c0, b_anim<SMOKE_BURST>, "explodeStoreSmokeBurstAnimation");
    rt_bind(0x4514d4, b_anim<FREEZE>, "explodeStoreFreezeAnimation");
    rt_bind(0x4514e8, b_anim<BLAST>, "explodeStoreBlastAnimation");
    rt_bind(0x4514fc, b_anim<SMOKE_A>, "explodeStoreSmokeAAnimation");
    rt_bind(0x451510, b_anim<SMOKE_B>, "explodeStoreSmokeBAnimation");
    rt_bind(0x451524, b_anim<SMOKE_C>, "explodeStoreSmokeCAnimation");
    rt_bind(0x451538, b_anim<RICOCHET>, "explodeStoreRicochetAnimation");
    rt_bind(0x45154c, b_anim<SPARK>, "explodeStoreSparkAnimation");
    rt_bind(0x451560, b_anim<PUFF>, "explodeStorePuffAnimation");
    rt_bind(0x451574, b_anim<CONTRAIL>, "explodeStoreContrailAnimation");
    rt_bind(0x451594, b_anim<LIGHTNING>, "explodeStoreLightningAnimation");
    rt_bind(0x45186c, b_particles_draw, "fxImpactParticlesDraw");
    rt_bind(0x451bf0, bind::call<cb_font_char_width>, "fontCharWidth");
    rt_bind(0x451f28, bind::call<cb_font_print_centered, bind::guest_calls>, "fontPrintCenteredXY");
}
