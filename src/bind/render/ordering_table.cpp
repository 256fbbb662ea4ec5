// The binding table of game/render/ordering_table.cpp: its adapters read the game's words
// and the guest state it works on, and call it.
#include "game/render/ordering_table.h"
#include "game/engine/calls.h"
#include "game/engine/display.h"
#include "game/raster/context.h"
#include "host/runtime/bind.h"
#include "host/runtime/game_functions.h"
#include "host/runtime/guest_mem.h"

#include <cstdio>

namespace {

// Takes word i and keeps only the bits of GUEST_MASK, so the game code below is handed an address
// already reduced to the guest's range rather than the raw word.
uint32_t guest_arg(const uint32_t* words, int count, int i)
{
    return rt_arg(words, count, i) & GUEST_MASK;
}

uint64_t b_ot_insert(const uint32_t* w, int n)
{
    en_ot_insert(ot_guest_window(nullptr), guest_arg(w, n, 0), guest_arg(w, n, 1));
    return 0;
}

uint64_t b_ot_link(const uint32_t* w, int n)
{
    en_ot_link(guest_arg(w, n, 0), guest_arg(w, n, 1));
    return 0;
}

// The batch starts zeroed on each call and lives on this stack frame, with the window holding its
// address. Nothing left in it carries over to the next call. The queue and flush adapters below do
// the same, while the plain insert passes a null batch.
uint64_t b_add_prim(const uint32_t* w, int n)
{
    gpu_batch batch{};
    en_add_prim(ot_guest_window(&batch), guest_arg(w, n, 0));
    return 0;
}

uint64_t b_prim_queue(const uint32_t* w, int n)
{
    gpu_batch batch{};
    en_prim_queue(ot_guest_window(&batch), guest_arg(w, n, 0));
    return 0;
}

// The match loop passes a second word; it changes nothing.
uint64_t b_ot_flush(const uint32_t* w, int n)
{
    gpu_batch batch{};
    en_ot_flush(ot_guest_window(&batch), guest_arg(w, n, 0));
    return 0;
}

uint64_t b_ot_flush_hw(const uint32_t* w, int n)
{
    gpu_batch batch{};
    en_ot_flush_hw(ot_guest_window(&batch), guest_arg(w, n, 0));
    return 0;
}

} // namespace

// Compares the function now registered for ot_insert with this table's adapter. It is true only
// while b_ot_insert holds that slot, so putting another function there turns it false.
bool ot_insert_is_host()
{
    return rt_fn(gf::ot_insert) == b_ot_insert;
}

RT_BIND_TABLE(engine_render)
{
    rt_bind(0x496380, b_ot_flush_hw, "display_list_flush_hw");
    rt_bind(0x4963b4, b_prim_queue, "prim_queue");
    rt_bind(0x496680, b_ot_insert, "ot_insert");
    rt_bind(0x4966cc, b_ot_link, "depth_sort_insert");
    rt_bind(0x4967f4, b_add_prim, "AddPrim");
    rt_bind(0x49681c, b_ot_flush, "display_list_flush");
}
