// The binding table of game/render/primitives.cpp: its adapters read the game's words
// and the guest state it works on, and call it.
#include "bind/adapter.h"
#include "game/render/primitives.h"
#include "host/runtime/bind.h"
#include "host/runtime/guest_mem.h"

#include <cmath>
#include <cstring>
#include <string>

namespace {

// A configuration word set from the game's word.
template <guest::ref<uint32_t> (render_config::*FIELD)() const>
uint64_t b_cfg(const uint32_t* w, int n)
{
    // FIELD is a member function of render_config that returns a reference to a word in guest
    // memory. The store therefore gets the place to write as well as the value, and one template
    // serves several words. The field is fixed at compile time, so the game passes only the new
    // value, as word 0.
    en_cfg_store((RENDER_CONFIG.*FIELD)(), rt_arg(w, n, 0));
    return 0;
}

} // namespace

// An entry bound with bind::call names the game function directly and needs no adapter here. A
// change to such a function's parameters changes what the binding expects from the game's words,
// so keep its signature in step with the callers.
RT_BIND_TABLE(engine_prim)
{
    rt_bind(0x48e468, bind::call<en_prim_init>, "prim_init");
    rt_bind(0x48e6c0, bind::call<en_prim_set_semi_transparent>, "prim_set_flag3c");
    rt_bind(0x48e6cc, bind::call<en_prim_nop>, "prim_nop");
    rt_bind(0x48e6d4, bind::call<en_prim_set_fixed_depth>, "prim_set_38");
    rt_bind(0x48e700, bind::call<en_prim_set_corner_kind>, "prim_set_mode36");
    rt_bind(0x48e74c, bind::call<en_prim_set_mode36b>, "prim_set_mode36b");
    rt_bind(0x48e798, bind::call<en_prim_set_word>, "prim_set_word");
    rt_bind(0x48e7b8, bind::call<en_prim_set_rgb>, "prim_set_rgb");
    rt_bind(0x48e7ec, bind::call<en_prim_set_rgb24>, "prim_set_rgb24");
    rt_bind(0x48e810, bind::call<en_prim_set_vec>, "prim_set_vec");
    rt_bind(0x48e830, bind::call<en_prim_set_vecp>, "prim_set_vecp");
    rt_bind(0x48e854, bind::call<en_prim_set_s16x3>, "prim_set_s16x3");
    rt_bind(0x48e888, bind::call<en_prim_set_pair>, "prim_set_pair");
    rt_bind(0x48e8a4, bind::call<en_prim_set_uv_rect>, "prim_set_uv_rect");
    // These three entries share b_cfg and differ only in the field they name. The texture shift
    // and depth scale below have functions of their own instead of a plain store.
    rt_bind(0x48e918, b_cfg<&render_config::tex_limit_on>, "subsys_render_flag_b");
    rt_bind(0x48e920, b_cfg<&render_config::tex_limit_bits>, "subsys_render_flag_c");
    rt_bind(0x48e94c, b_cfg<&render_config::word_0>, "render_cfg_set_29c");
    rt_bind(0x48e954, bind::call<en_cfg_set_tex_shift>, "render_set_tex_shift");
    rt_bind(0x48e97c, bind::call<en_cfg_set_depth_scale>, "render_set_depth_scale");
    rt_bind(0x48e990, bind::call<en_cfg_get_depth_scale>, "render_get_depth_scale");
    rt_bind(0x49ea60, bind::call<en_render_mode_get>, "render_mode_get");
    rt_bind(0x49ea68, bind::call<en_render_mode_set>, "subsys_render_mode");
    rt_bind(0x4ac01c, bind::call<en_named_set_str>, "named_set_str5c");
    rt_bind(0x4ac0a4, bind::call<en_named_set32>, "named_set_1dc");
    rt_bind(0x4ac9a8, bind::call<en_magic>, "magic_dqmb");
    rt_bind(0x4ac9b0, bind::call<en_check_f170>, "check_f170");
}
