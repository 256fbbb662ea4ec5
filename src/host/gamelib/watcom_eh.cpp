/*
 * Runs the game's destructors and exit handlers and supplies its fatal exit, library slots and
 * string copy. Destructors, handlers and allocation are reached through guest calls, so the game's
 * own code does that work. The exit unwinder reads the same frame chain that the runtime's push
 * and pop routines maintain.
 */
#include "host/gamelib/watcom_eh.h"

#include "host/runtime/bind.h"
#include "host/runtime/game_fn.h"
#include "host/runtime/guest_mem.h"
#include "host/runtime/loader.h"
#include "host/gamelib/watcom_crt.h"

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>

namespace {

uint32_t slot_release(uint32_t slot)
{
    uint32_t h = g_rd32(slot);
    if (!h)
        return 0;
    // The slot is zeroed after the call, so releasing it again finds no handle and returns 0.
    uint32_t r = game_call_at(rt_import_slot("FreeLibrary"), {h});
    g_wr32(slot, 0);
    return r;
}

} // namespace

// Calls the descriptor's destructor on each element and returns the array. An empty array or a
// type without a destructor needs no calls.
uint64_t e_array_destroy(const uint32_t* w, int n)
{
    uint32_t array = rt_arg(w, n, 0), count = rt_arg(w, n, 1), desc = rt_arg(w, n, 2);
    if (n < 3 || !desc)
        rt_stop("0x004c156c without a descriptor (ebx)", array);
    const crt_array_descriptor d{desc};
    const uint32_t dtor = d.destructor(), size = d.element_size();
    if (count == 0 || dtor == 0)
        return array;
    // Goes from the last element to the first, the reverse of C++ construction: 3 elements of 8
    // bytes are destroyed at offsets 16, 8 and 0.
    for (uint32_t i = count; i-- > 0;)
        game_call_at(dtor, {array + size * i, 0});
    return array;
}

// Handles the newest frame on the chain and leaves it linked; no frame or a state of 0 means there
// is nothing to do.
uint64_t e_exit_unwind(const uint32_t*, int)
{
    const crt_frame frame{guest::ref<uint32_t>{CRT_EH_HEAD}};
    if (!frame || !frame.state())
        return 0;
    const crt_eh_entry entry{frame.table()};
    const uint32_t table = entry.address(), kind = entry.kind();
    // Cleared before the handler runs, so an exit started from within the handler does not run it
    // again.
    frame.state() = 0;
    if (kind == CRT_KIND_CALL) {
        if (uint32_t fn = entry.function())
            game_call_at(fn, {entry.argument(), 0});
    } else {
        fprintf(stderr, "kx5: exit handler table 0x%08x kind %u not implemented: skipped\n", table, kind);
    }
    return 0;
}

uint64_t e_slot_ctor(const uint32_t* w, int n)
{
    uint32_t slot = rt_arg(w, n, 0);
    g_wr32(slot, 0);
    return slot;
}

uint64_t e_slot_dtor(const uint32_t* w, int n)
{
    uint32_t slot = rt_arg(w, n, 0);
    slot_release(slot);
    return slot;
}

uint64_t e_fatal(const uint32_t* w, int n)
{
    uint32_t code = rt_arg(w, n, 1);
    fprintf(stderr, "kx5: fatal: %s\n", g_str(rt_arg(w, n, 0), GUEST_SIZE).c_str());
    fflush(stderr);
    // The game's own exit is preferred when it is bound; the host's exit ends the process
    // otherwise.
    if (rt_is_bound(gf::crt_exit))
        game_call(gf::crt_exit, code);
    exit(int(code));
}

uint64_t e_world_shift_set(const uint32_t* w, int n)
{
    uint32_t v = rt_arg(w, n, 0);
    g_wr32(LIB_WORLD_SHIFT, v);
    return v;
}

uint64_t e_strdup(const uint32_t* w, int n)
{
    uint32_t text = rt_arg(w, n, 0);
    if (!text)
        return 0;
    uint32_t len = uint32_t(g_strnlen(text, GUEST_SIZE));
    // The copy comes from the game's malloc, so it belongs to the game's heap; a null text or a
    // failed allocation gives 0.
    uint32_t copy = game_call(gf::malloc, len + 1);
    if (!copy)
        return 0;
    size_t moved = g_move(copy, text, len);
    if (moved < g_room(copy))
        g_wr8(uint32_t(copy + moved), 0);
    return copy;
}

RT_BIND_TABLE(watcom_eh)
{
    rt_bind(0x4c156c, e_array_destroy, "crt_array_destroy");
    rt_bind(0x4c38fc, e_world_shift_set, "lib_set_4e8f88");
    rt_bind(0x4c44e2, e_exit_unwind, "crt_exit_unwind");
    rt_bind(0x4c4510, e_fatal, "crt_fatal_exit");
    rt_bind(0x4c4530, e_slot_ctor, "lib_slot_ctor");
    rt_bind(0x4c4538, e_slot_dtor, "lib_slot_dtor");
    rt_bind(0x4cb209, e_strdup, "crt_strdup");
}
