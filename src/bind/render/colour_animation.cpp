// The binding table of game/render/colour_animation.cpp: its adapters read the game's words
// and the guest state it works on, and call it.
#include "bind/adapter.h"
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

// Runs the game's palette animations: starting, stopping, registering, looking up and stepping
// them in the guest's definition and slot tables. Each operation works through a clut_scope, whose
// context points at those tables and carries the last definition index. The index is read when the
// scope is made and must be stored with after() once the operation is done, or the game would go
// on with the old one. Bad nodes are reported through the game's own debug print.
void guest_bad_node(void*, uint8_t kind)
{
    game_call(gf::debug_printf, CLUT_BAD_NODE_TEXT, kind);
}

// The guest tables around an operation: the last definition index read
// before and written back after.
struct clut_scope {
    clut_ctx ctx{CLUT_DEFINITIONS, CLUT_SLOTS, EN_TEXTURE_PAGES, CLUT_LAST_DEFINITION.get(),
                 guest_bad_node, nullptr};
    clut_scope() = default;
    // A copy would carry its own last index, and whichever after() ran last would decide the
    // guest's word.
    clut_scope(const clut_scope&) = delete;
    clut_scope& operator=(const clut_scope&) = delete;
    clut_ctx* context() { return &ctx; }
    void after() const { CLUT_LAST_DEFINITION = ctx.last; }
};

// A slot argument names a slot of the table, else nothing is stepped.
bool is_slot(uint32_t slot)
{
    // The subtraction is unsigned, so an address below the table wraps to a huge offset and fails
    // the range test. The remainder turns down addresses inside a slot: the table start plus one
    // slot size passes, one byte further does not.
    const uint32_t from = slot - CLUT_SLOTS;
    return from < clut_slot::size * CLUT_SLOT_COUNT && from % clut_slot::size == 0;
}

uint64_t b_clut_register(const uint32_t* w, int n)
{
    clut_scope c;
    en_clut_register(c.context(), rt_arg(w, n, 0) & GUEST_MASK, rt_arg(w, n, 1));
    c.after();
    return 0;
}

// Shared by the operations that take just a slot address. With a bad address STEP is not run, and
// after() puts back the index as it was read.
template <void (*STEP)(const clut_ctx*, uint32_t)>
uint64_t b_step(const uint32_t* w, int n)
{
    clut_scope c;
    if (is_slot(rt_arg(w, n, 0) & GUEST_MASK))
        STEP(c.context(), rt_arg(w, n, 0) & GUEST_MASK);
    c.after();
    return 0;
}

} // namespace

RT_BIND_TABLE(engine_clut)
{
    rt_bind(0x499984, bind::call<en_clut_start_sweep, clut_scope>, "clutAnimStartSweep", 3);
    rt_bind(0x499a34, bind::call<en_clut_start_fade, clut_scope>, "clutAnimStartFade", 3);
    rt_bind(0x499ae8, bind::call<en_clut_stop_fade, clut_scope>, "clutAnimStopFade", 2);
    rt_bind(0x499b00, bind::call<en_clut_start_cycle, clut_scope>, "clutAnimStartCycle", 3);
    // The closing number agrees with the words the adapter reads: two here, one for the b_step
    // entries.
    rt_bind(0x499b9c, b_clut_register, "clutAnimRegister", 2);
    rt_bind(0x499c74, bind::call<en_clut_update, clut_scope>, "clutAnimUpdate", 0);
    rt_bind(0x499cd4, b_step<en_clut_step_sweep>, "clutAnimStepSweep", 1);
    rt_bind(0x499d80, b_step<en_clut_step_fade>, "clutAnimStepFade", 1);
    rt_bind(0x499e08, b_step<en_clut_step_cycle>, "clutAnimStepCycle", 1);
    rt_bind(0x499ee8, bind::call<en_clut_new_def, clut_scope>, "clutAnimNewDef", 2);
    rt_bind(0x499f50, bind::call<en_clut_find_def, clut_scope>, "clutAnimFindDef", 2);
    rt_bind(0x499fa4, bind::call<en_clut_find_slot, clut_scope>, "clutAnimFindSlot", 2);
    rt_bind(0x499ff0, bind::call<en_clut_free_slot, clut_scope>, "clutAnimFreeSlot", 0);
    rt_bind(0x49a020, b_step<en_clut_last_differing>, "clutAnimLastDiffering", 1);
}
