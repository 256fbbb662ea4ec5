// The binding table of game/render/math_utilities.cpp: its adapters read the game's words
// and the guest state it works on, and call it.
#include "bind/adapter.h"
#include "game/render/math_utilities.h"
#include "game/engine/calls.h"
#include "game/render/models.h"
#include "game/render/scene_objects.h"
#include "host/runtime/bind.h"
#include "host/runtime/game_functions.h"
#include "host/runtime/guest_mem.h"

namespace {

// Clears a name record (its word and the first text byte) and answers its address.
uint64_t b_name_init(const uint32_t* w, int n)
{
    const name_record r{rt_arg(w, n, 0)};
    r.word() = 0;
    r.first_char() = 0;
    return r.address();
}

} // namespace

RT_BIND_TABLE(engine_math)
{
    rt_bind(0x48b460, bind::call<en_mesh_set_quadrants>, "meshSetPrimQuadrants");
    rt_bind(0x48cca8, bind::call<en_mat_vec_mul>, "mathMulMatVec2");
    rt_bind(0x48cd3c, bind::call<en_mat_t_vec_mul_s16>, "math_mat_vec_mul_packed");
    rt_bind(0x48ce88, bind::call<en_copy_words>, "copy_words");
    rt_bind(0x4aab90, b_name_init, "name_init");
}
