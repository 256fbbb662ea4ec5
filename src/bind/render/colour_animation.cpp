// The binding table of game/render/colour_animation.cpp: its adapters read the game's words
// and the guest state it works on, and call it.
#include "game/render/colour_animation.h"
#include "game/engine/texture_page_files.h"
#include "game/engine/texture_pages.h"
#include "game/render/models.h"
#include "host/runtime/bind.h"
#include "host/runtime/guest_mem.h"
#include "host/runtime/settings.h"

#include <algorithm>
#include <cstring>
#include <span>

namespace {

void guest_bad_node(void*, uint8_t kind)
{
    game_call(gf::debug_printf, CLUT_BAD_NODE_TEXT, kind);
}

// Runs an operation on the guest tables, the last definition index read
// before and written back after.
template <typename F>
uint32_t with_ctx(F f)
{
    clut_ctx ctx{CLUT_DEFINITIONS, CLUT_SLOTS, EN_TEXTURE_PAGES, int32_t(g_rd32(CLUT_LAST_DEFINITION)),
                 guest_bad_node, nullptr};
    const uint32_t r = f(&ctx);
    g_wr32(CLUT_LAST_DEFINITION, uint32_t(ctx.last));
    return r;
}

uint32_t a(const uint32_t* w, int n, int i)
{
    return rt_arg(w, n, i);
}

// A slot argument names a slot of the table, else nothing is stepped.
bool is_slot(uint32_t slot)
{
    const uint32_t from = slot - CLUT_SLOTS;
    return from < CLUT_SLOT_SIZE * CLUT_SLOT_COUNT && from % CLUT_SLOT_SIZE == 0;
}

template <void (*START)(clut_ctx*, uint32_t, uint32_t, int32_t)>
uint64_t b_start(const uint32_t* w, int n)
{
    return with_ctx([&](clut_ctx* c) {
        START(c, a(w, n, 0), a(w, n, 1), int32_t(a(w, n, 2)));
        return 0u;
    });
}

uint64_t b_clut_stop_fade(const uint32_t* w, int n)
{
    return with_ctx([&](clut_ctx* c) {
        en_clut_stop_fade(c, a(w, n, 0), a(w, n, 1));
        return 0u;
    });
}

uint64_t b_clut_register(const uint32_t* w, int n)
{
    return with_ctx([&](clut_ctx* c) {
        en_clut_register(c, a(w, n, 0) & GUEST_MASK, a(w, n, 1));
        return 0u;
    });
}

uint64_t b_clut_update(const uint32_t*, int)
{
    return with_ctx([&](clut_ctx* c) {
        en_clut_update(c);
        return 0u;
    });
}

template <void (*STEP)(const clut_ctx*, uint32_t)>
uint64_t b_step(const uint32_t* w, int n)
{
    return with_ctx([&](clut_ctx* c) {
        if (is_slot(a(w, n, 0) & GUEST_MASK))
            STEP(c, a(w, n, 0) & GUEST_MASK);
        return 0u;
    });
}

uint64_t b_clut_new_def(const uint32_t* w, int n)
{
    return with_ctx([&](clut_ctx* c) { return en_clut_new_def(c, a(w, n, 0), a(w, n, 1)); });
}

uint64_t b_clut_find_def(const uint32_t* w, int n)
{
    return with_ctx([&](clut_ctx* c) { return en_clut_find_def(c, a(w, n, 0), a(w, n, 1)); });
}

uint64_t b_clut_find_slot(const uint32_t* w, int n)
{
    return with_ctx([&](clut_ctx* c) { return en_clut_find_slot(c, a(w, n, 0), a(w, n, 1)); });
}

uint64_t b_clut_free_slot(const uint32_t*, int)
{
    return with_ctx([&](clut_ctx* c) { return en_clut_free_slot(c); });
}

} // namespace

RT_BIND_TABLE(engine_clut)
{
    rt_bind(0x499984, b_start<en_clut_start_sweep>, "clutAnimStartSweep", 3);
    rt_bind(0x499a34, b_start<en_clut_start_fade>, "clutAnimStartFade", 3);
    rt_bind(0x499ae8, b_clut_stop_fade, "clutAnimStopFade", 2);
    rt_bind(0x499b00, b_start<en_clut_start_cycle>, "clutAnimStartCycle", 3);
    rt_bind(0x499b9c, b_clut_register, "clutAnimRegister", 2);
    rt_bind(0x499c74, b_clut_update, "clutAnimUpdate", 0);
    rt_bind(0x499cd4, b_step<en_clut_step_sweep>, "clutAnimStepSweep", 1);
    rt_bind(0x499d80, b_step<en_clut_step_fade>, "clutAnimStepFade", 1);
    rt_bind(0x499e08, b_step<en_clut_step_cycle>, "clutAnimStepCycle", 1);
    rt_bind(0x499ee8, b_clut_new_def, "clutAnimNewDef", 2);
    rt_bind(0x499f50, b_clut_find_def, "clutAnimFindDef", 2);
    rt_bind(0x499fa4, b_clut_find_slot, "clutAnimFindSlot", 2);
    rt_bind(0x499ff0, b_clut_free_slot, "clutAnimFreeSlot", 0);
    rt_bind(0x49a020, b_step<en_clut_last_differing>, "clutAnimLastDiffering", 1);
}
