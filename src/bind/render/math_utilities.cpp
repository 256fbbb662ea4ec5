// The binding table of game/render/math_utilities.cpp: its adapters read the game's words
// and the guest state it works on, and call it.
#include "game/render/math_utilities.h"
#include "game/engine/calls.h"
#include "game/render/models.h"
#include "game/render/scene_objects.h"
#include "host/runtime/bind.h"
#include "host/runtime/game_functions.h"
#include "host/runtime/guest_mem.h"

namespace {

uint64_t b_mat_vec(const uint32_t* w, int n)
{
    en_mat_vec_mul(rt_arg(w, n, 0), rt_arg(w, n, 1), rt_arg(w, n, 2));
    return 0;
}

uint64_t b_mat_t_vec_s16(const uint32_t* w, int n)
{
    en_mat_t_vec_mul_s16(rt_arg(w, n, 0), rt_arg(w, n, 1), rt_arg(w, n, 2));
    return 0;
}

uint64_t b_copy_words(const uint32_t* w, int n)
{
    en_copy_words(rt_arg(w, n, 0), rt_arg(w, n, 1), int32_t(rt_arg(w, n, 2)));
    return 0;
}

uint64_t b_name_init(const uint32_t* w, int n)
{
    const uint32_t p = rt_arg(w, n, 0);
    g_wr32(p, 0);
    g_wr8(p + 4, 0);
    return p;
}

uint64_t b_mesh_quadrants(const uint32_t* w, int n)
{
    en_mesh_set_quadrants(rt_arg(w, n, 0));
    return 0;
}

} // namespace

RT_BIND_TABLE(engine_math)
{
    rt_bind(0x48b460, b_mesh_quadrants, "meshSetPrimQuadrants");
    rt_bind(0x48cca8, b_mat_vec, "mathMulMatVec2");
    rt_bind(0x48cd3c, b_mat_t_vec_s16, "math_mat_vec_mul_packed");
    rt_bind(0x48ce88, b_copy_words, "copy_words");
    rt_bind(0x4aab90, b_name_init, "name_init");
}
