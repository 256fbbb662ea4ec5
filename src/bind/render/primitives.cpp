// The binding table of game/render/primitives.cpp: its adapters read the game's words
// and the guest state it works on, and call it.
#include "game/render/primitives.h"
#include "host/runtime/bind.h"
#include "host/runtime/guest_mem.h"

#include <cmath>
#include <cstring>
#include <string>

namespace {

uint32_t arg(const uint32_t* w, int n, int i)
{
    return rt_arg(w, n, i);
}

template <void (*F)(uint32_t, uint32_t)>
uint64_t b2(const uint32_t* w, int n)
{
    F(arg(w, n, 0), arg(w, n, 1));
    return 0;
}

template <void (*F)(uint32_t, uint32_t, uint32_t)>
uint64_t b3(const uint32_t* w, int n)
{
    F(arg(w, n, 0), arg(w, n, 1), arg(w, n, 2));
    return 0;
}

template <void (*F)(uint32_t, uint32_t, uint32_t, uint32_t)>
uint64_t b4(const uint32_t* w, int n)
{
    F(arg(w, n, 0), arg(w, n, 1), arg(w, n, 2), arg(w, n, 3));
    return 0;
}

template <void (*F)(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t)>
uint64_t b5(const uint32_t* w, int n)
{
    F(arg(w, n, 0), arg(w, n, 1), arg(w, n, 2), arg(w, n, 3), arg(w, n, 4));
    return 0;
}

uint64_t b_prim_nop(const uint32_t* w, int n)
{
    en_prim_nop(arg(w, n, 0));
    return 0;
}

uint64_t b_prim_corner_kind(const uint32_t* w, int n)
{
    en_prim_set_corner_kind(arg(w, n, 0), uint8_t(arg(w, n, 1)));
    return 0;
}

uint64_t b_prim_mode36b(const uint32_t* w, int n)
{
    en_prim_set_mode36b(arg(w, n, 0), uint8_t(arg(w, n, 1)));
    return 0;
}

template <uint32_t OFFSET>
uint64_t b_cfg(const uint32_t* w, int n)
{
    en_cfg_store(OFFSET, arg(w, n, 0));
    return 0;
}

uint64_t b_cfg_tex_shift(const uint32_t* w, int n)
{
    en_cfg_set_tex_shift(arg(w, n, 0));
    return 0;
}

uint64_t b_cfg_set_depth(const uint32_t* w, int n)
{
    en_cfg_set_depth_scale(arg(w, n, 0));
    return 0;
}

uint64_t b_cfg_get_depth(const uint32_t*, int)
{
    return en_cfg_get_depth_scale();
}

uint64_t b_mode_get(const uint32_t*, int)
{
    return en_render_mode_get();
}

uint64_t b_mode_set(const uint32_t* w, int n)
{
    en_render_mode_set(arg(w, n, 0));
    return 0;
}

uint64_t b_magic(const uint32_t*, int)
{
    return en_magic();
}

uint64_t b_check_f170(const uint32_t* w, int n)
{
    return en_check_f170(arg(w, n, 0), arg(w, n, 1));
}

} // namespace

RT_BIND_TABLE(engine_prim)
{
    rt_bind(0x48e468, b2<en_prim_init>, "prim_init");
    rt_bind(0x48e6c0, b2<en_prim_set_semi_transparent>, "prim_set_flag3c");
    rt_bind(0x48e6cc, b_prim_nop, "prim_nop");
    rt_bind(0x48e6d4, b3<en_prim_set_fixed_depth>, "prim_set_38");
    rt_bind(0x48e700, b_prim_corner_kind, "prim_set_mode36");
    rt_bind(0x48e74c, b_prim_mode36b, "prim_set_mode36b");
    rt_bind(0x48e798, b2<en_prim_set_word>, "prim_set_word");
    rt_bind(0x48e7b8, b5<en_prim_set_rgb>, "prim_set_rgb");
    rt_bind(0x48e7ec, b3<en_prim_set_rgb24>, "prim_set_rgb24");
    rt_bind(0x48e810, b5<en_prim_set_vec>, "prim_set_vec");
    rt_bind(0x48e830, b3<en_prim_set_vecp>, "prim_set_vecp");
    rt_bind(0x48e854, b3<en_prim_set_s16x3>, "prim_set_s16x3");
    rt_bind(0x48e888, b4<en_prim_set_pair>, "prim_set_pair");
    rt_bind(0x48e8a4, b5<en_prim_set_uv_rect>, "prim_set_uv_rect");
    rt_bind(0x48e918, b_cfg<RC_TEX_LIMIT_ON>, "subsys_render_flag_b");
    rt_bind(0x48e920, b_cfg<RC_TEX_LIMIT>, "subsys_render_flag_c");
    rt_bind(0x48e94c, b_cfg<RC_29C>, "render_cfg_set_29c");
    rt_bind(0x48e954, b_cfg_tex_shift, "render_set_tex_shift");
    rt_bind(0x48e97c, b_cfg_set_depth, "render_set_depth_scale");
    rt_bind(0x48e990, b_cfg_get_depth, "render_get_depth_scale");
    rt_bind(0x49ea60, b_mode_get, "render_mode_get");
    rt_bind(0x49ea68, b_mode_set, "subsys_render_mode");
    rt_bind(0x4ac01c, b2<en_named_set_str>, "named_set_str5c");
    rt_bind(0x4ac0a4, b2<en_named_set32>, "named_set_1dc");
    rt_bind(0x4ac9a8, b_magic, "magic_dqmb");
    rt_bind(0x4ac9b0, b_check_f170, "check_f170");
}
