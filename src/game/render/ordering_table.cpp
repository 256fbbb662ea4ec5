/*
 * Queues packets in per-entry chains and sends them to the rasterizer, or hands them to the
 * Direct3D callbacks when the window's d3d word is set. A frame chains the table anew, inserts
 * packets and then flushes, which reads the chains without emptying them. The record keeps a tail
 * word for software insertion, so adding a packet needs no walk along its chain.
 */
#include "game/render/ordering_table.h"

#include "game/raster/packets.h"

#include "game/engine/calls.h"
#include "game/engine/display.h"
#include "game/raster/context.h"
#include "host/runtime/bind.h"
#include "host/runtime/game_functions.h"
#include "host/runtime/guest_mem.h"

#include <cstdio>

namespace {

void ot_lock(void*)
{
    game_call(gf::display_lock_whole);
}

// The adapters' user data: the rasterizer's batch, so that packets go to it
// without the dispatcher while command_dispatch is its own.
void ot_unlock(void* user)
{
    if (user)
        gpu_batch_end(*static_cast<gpu_batch*>(user));
    game_call(gf::display_unlock_whole);
}

void ot_dispatch(void* user, uint32_t packet)
{
    if (user && gpu_batch_dispatch(*static_cast<gpu_batch*>(user), packet))
        return;
    game_call(gf::command_dispatch, packet);
}

void ot_hw_prim(void*, uint32_t packet)
{
    game_call(gf::d3d_draw_prim, EN_DISPLAY, packet);
}

void ot_hw_flush(void*, uint32_t entries)
{
    game_call(gf::d3d_draw_ot, EN_DISPLAY, entries);
}

void walk(const ot_window& w, uint32_t entries)
{
    static bool told;
    uint32_t budget = ot_flush_limit;
    const std::span<uint8_t> mem = g_span(w.guest_base, w.size);
    // Entries 0..4094; entry 4095 is never flushed.
    for (uint32_t k = 1; k < ordering_table::chains; k++) {
        const uint32_t next = entries + 4 * k;
        // A chain ends at the next entry's address; a link of 0 ends it too.
        for (uint32_t p = ot_rd(w, next - 4); p != next && p != 0; p = ot_rd(w, p)) {
            // One budget covers the whole flush, not each chain; the message appears once per run
            // of the program.
            if (budget-- == 0) {
                if (!told)
                    fprintf(stderr, "kx5: ordering table: more than %u packets in one flush, the rest not drawn\n",
                            ot_flush_limit);
                told = true;
                return;
            }
            // The next packet's bytes are on their way while this one draws.
            const uint32_t ahead = ot_rd(w, p) - w.guest_base;
            // Summed in 64 bits: an offset near 4 GiB, as a link below guest_base gives, fails the
            // test instead of wrapping past it.
            if (uint64_t(ahead) + 128 <= mem.size()) {
                __builtin_prefetch(mem.data() + ahead);
                __builtin_prefetch(mem.data() + ahead + 64);
            }
            w.dispatch(w.user, p);
        }
    }
}

} // namespace

ot_window ot_guest_window(gpu_batch* batch)
{
    return {0, GUEST_SIZE, d3d_flag, ordering_table_ptr, ot_lock, ot_unlock, ot_dispatch,
            ot_hw_prim, ot_hw_flush, batch};
}

uint32_t ot_rd(const ot_window& w, uint32_t a)
{
    // The lower bound is tested first because the subtraction would wrap. With base 0 and size
    // 0x1000, 0xffc is read and 0xffd gives 0, which walk takes as a chain's end.
    if (a < w.guest_base || uint64_t(a - w.guest_base) + 4 > w.size)
        return 0;
    return guest::ref<uint32_t>(a);
}

void ot_wr(const ot_window& w, uint32_t a, uint32_t v)
{
    if (a < w.guest_base || uint64_t(a - w.guest_base) + 4 > w.size)
        return;
    guest::ref<uint32_t>{a} = v;
}

void en_ot_insert(const ot_window& w, uint32_t entry, uint32_t packet)
{
    if (w.d3d) {
        ot_wr(w, packet, ot_rd(w, entry));
        ot_wr(w, entry, packet);
        return;
    }
    // Tail insertion: packets of one entry flush in the order they came.
    const ordering_table table{w.record};
    const uint32_t base = ot_rd(w, table.entry0().address());
    // Tails lie parallel to the entries: entry 5, at base + 20, has its tail word at tails + 20.
    const uint32_t tail = table.tails().address() + ((entry - base) & ~3u);
    const uint32_t head = ot_rd(w, entry), last = ot_rd(w, tail);
    // A link to the next entry marks an empty chain. Its tail word then names the entry itself, so
    // inserting A and B gives entry, A, B, entry + 4.
    if (head == entry + 4)
        ot_wr(w, entry, packet);
    ot_wr(w, last, packet);
    ot_wr(w, tail, packet);
    ot_wr(w, packet, entry + 4);
}

void en_ot_link(uint32_t slot, uint32_t packet)
{
    const guest::ref<uint32_t> head{slot & GUEST_MASK};
    const prim_packet p{packet & GUEST_MASK};
    // The old head must be saved in the packet before the slot is overwritten; tail words are not
    // touched.
    p.link() = head;
    head = p.address();
}

void en_add_prim(const ot_window& w, uint32_t packet)
{
    if (w.d3d) {
        w.hw_prim(w.user, packet);
        return;
    }
    w.lock(w.user);
    w.dispatch(w.user, packet);
    w.unlock(w.user);
}

void en_prim_queue(const ot_window& w, uint32_t packet)
{
    en_add_prim(w, packet);
}

void en_ot_flush(const ot_window& w, uint32_t entries)
{
    if (w.d3d) {
        w.hw_flush(w.user, entries);
        return;
    }
    w.lock(w.user);
    walk(w, entries);
    w.unlock(w.user);
}

void en_ot_flush_hw(const ot_window& w, uint32_t entries)
{
    en_ot_flush(w, entries);
}

namespace {

} // namespace

uint32_t chain_table_entries(const rt_callbacks*, uint32_t record, uint32_t count)
{
    const ordering_table table{record};
    // The entries lie where entry0 names; the tails in the record.
    const guest::array<uint32_t, 4096> e{table.entry0()}, t = table.tails();
    const uint32_t first = e.address();
    // The signed test skips the loop for a count of 0 or 1. With 4, the links run 3, 2, 1, 0 and
    // end in the 0 stored below.
    for (uint32_t i = count - 1; int32_t(i) >= 1; i--) {
        e[i] = first + 4 * (i - 1);
        t[i] = first + 4 * i;
    }
    e[0] = 0;
    t[0] = first;
    ordering_table_ptr = record;
    return 0;
}

uint32_t slot_list_init_fwd(const rt_callbacks* cb, uint32_t record, uint32_t count)
{
    // The Direct3D road leaves the chaining to the guest routine and returns 0, not the address of
    // entry 0.
    if (hw3d_flag(cb)) {
        en_call(cb, gf::slot_list_init, record, count);
        return 0;
    }
    const ordering_table table{record};
    const guest::array<uint32_t, 4096> e{table.entry0()}, t = table.tails();
    const uint32_t first = e.address();
    // A count of 4 links 0 to 1, 1 to 2 and 2 to 3, which en_ot_insert reads as empty chains; the
    // last entry gets 0 and no tail.
    for (int64_t i = 0; i + 2 <= int64_t(int32_t(count)); i++) {
        e[size_t(i)] = first + 4 * uint32_t(i + 1);
        t[size_t(i)] = first + 4 * uint32_t(i);
    }
    e[count - 1] = 0;
    ordering_table_ptr = record;
    return first;
}

uint32_t texture_setup(const rt_callbacks* cb, uint32_t record, uint32_t count)
{
    return slot_list_init_fwd(cb, record, count);
}
