/*
 * Keeps one static record of callbacks, each forwarding its words to a fixed game function, and
 * loads the math tables. sh_context fills the record on first use and hands out its address;
 * sh_context_reset empties it, so an address kept from before points at null callbacks until the
 * next sh_context call. The callbacks ignore their user pointer. sh_math_tables_first works apart
 * from the record and returns at once when the tables are already loaded.
 */
#include "game/shell/context.h"

#include "host/gamelib/kx5math.h"
#include "host/runtime/bind.h"
#include "host/runtime/guest_mem.h"
#include "host/runtime/loader.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

ShellContext base;
bool built;

// A declared game function with its words; its whole result, as the callbacks hand it on.
template <uint32_t A, int... C, class... W>
    requires game_fn_taking<game_fn<A, C...>, int(sizeof...(W))>
uint64_t call(game_fn<A, C...> f, W... words)
{
    const auto w = game_args(f, words...);
    return rt_call(A, w.data(), w.count);
}

uint64_t cb_anim_step(void*, uint32_t a, uint32_t b)
{
    return call(gf::anim_set_step, a, b);
}

uint64_t cb_target_error(void*, uint32_t a, uint32_t b)
{
    return call(gf::debug_printf, SH_TARGET_ERROR_TEXT, a, b);
}

// Hands on the raw slot value rather than a yes or no: sh_menu_car_name_text reads a low word of
// -1 as free and anything else as taken.
uint64_t cb_car_taken(void*, uint32_t a)
{
    return call(gf::session_slot_value, a);
}

uint64_t cb_frame_parity(void*)
{
    return call(gf::frame_parity);
}

uint64_t cb_net_send(void*, uint32_t a, uint32_t b, uint32_t c)
{
    return call(gf::net_send, a, b, c);
}

uint64_t cb_net_overflow(void*)
{
    return call(gf::net_is_multiplayer);
}

uint64_t cb_entity_alloc(void*, uint32_t a)
{
    return call(gf::cs_alloc, a);
}

uint64_t cb_entity_init(void*, uint32_t a, uint32_t b)
{
    return call(gf::cs_set_model, a, b);
}

uint64_t cb_entity_insert(void*, uint32_t a)
{
    return call(gf::cs_list_add, a);
}

uint64_t cb_actor_place(void*, uint32_t a)
{
    return call(gf::target_actor_place, a);
}

// The caller's eight words are copied, so the sound code cannot write into them.
uint64_t cb_snd_play(void*, const uint32_t* words8)
{
    uint32_t w[8];
    memcpy(w, words8, sizeof w);
    return call(gf::sound_play_3d, w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7]);
}

uint64_t cb_snd_stop(void*, uint32_t a, uint32_t b, uint32_t c)
{
    return call(gf::sound_stop_by_key, a, b, c);
}

void build()
{
    // Clearing first leaves user null and frame 0; context() in engine_screens.cpp sets both in
    // its own copy.
    base = {};
    base.cb_anim_step = cb_anim_step;
    base.cb_target_error = cb_target_error;
    base.cb_car_taken = cb_car_taken;
    base.cb_frame_parity = cb_frame_parity;
    base.cb_net_send = cb_net_send;
    base.cb_net_overflow = cb_net_overflow;
    base.cb_entity_alloc = cb_entity_alloc;
    base.cb_entity_init = cb_entity_init;
    base.cb_entity_insert = cb_entity_insert;
    base.cb_actor_place = cb_actor_place;
    base.cb_snd_play = cb_snd_play;
    base.cb_snd_stop = cb_snd_stop;
    base.call = rt_call_n_cb;
    built = true;
}

} // namespace

const ShellContext* sh_context()
{
    if (!built)
        build();
    return &base;
}

void sh_context_reset()
{
    base = {};
    built = false;
}

void sh_math_tables_first()
{
    if (kx5_math_tables_loaded())
        return;
    // The image the runtime read, with SINTAB.DAT beside it, as start-up loads
    // them; without one, the data folder named by KX5_DATA.
    char sine[1024], exe[1024];
    const char* image = rt_image_path();
    if (*image) {
        const char* slash = strrchr(image, '/');
        // The folder keeps its slash: "/disc/KX5.EXE" gives 6 characters and so
        // "/disc/SINTAB.DAT", while a path without a slash gives 0 and the bare file name. The cap
        // of 1000 leaves room in the 1024 bytes for the ten characters of the name and the
        // terminator.
        const int folder = slash ? int(std::min<size_t>(size_t(slash - image + 1), 1000)) : 0;
        snprintf(sine, sizeof sine, "%.*sSINTAB.DAT", folder, image);
    } else {
        const char* dir = getenv("KX5_DATA");
        if (!dir || !*dir)
            dir = "disc/files";
        snprintf(sine, sizeof sine, "%s/SINTAB.DAT", dir);
        snprintf(exe, sizeof exe, "%s/KX5.EXE", dir);
        // exe is declared outside this branch because image still points into it when the tables
        // are loaded below.
        image = exe;
    }
    if (kx5_math_load_tables(sine, image) != 0)
        rt_stop("math tables (set KX5_DATA to the game's files)", 0);
}
