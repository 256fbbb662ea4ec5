// The ordering table: 4096 chains of primitive packets sorted by depth,
// flushed nearest first into the rasterizer (software road) or handed to the
// Direct3D back end.
#pragma once
#include "game/guest/ordering_table_record.h"
#include "host/runtime/bind.h"
#include "host/runtime/game_functions.h"
#include "host/runtime/guest_record.h"

#include <cstdint>

constexpr uint32_t D3D_FLAG = 0xc85008;      // 0: the software road
constexpr guest::ref<uint32_t> d3d_flag{D3D_FLAG};

// A flush dispatches at most this many packets: a chain that loops back on
// itself would otherwise never end.
constexpr uint32_t ot_flush_limit = 1u << 18;

// What every operation works through: guest memory as a window (a word not
// wholly inside reads 0, and writing it is skipped), the road, the record
// and the callbacks.
struct ot_window {
    uint32_t guest_base;
    uint64_t size;
    uint32_t d3d;
    uint32_t record;
    void (*lock)(void* user);
    void (*unlock)(void* user);
    void (*dispatch)(void* user, uint32_t packet);
    void (*hw_prim)(void* user, uint32_t packet);
    void (*hw_flush)(void* user, uint32_t entries);
    void* user;
};

struct gpu_batch;

// The adapters' window: the whole guest block, the road flag and the record
// read afresh, callbacks through rt_call; with a batch, dispatches go
// straight to the rasterizer where that draws the same (gpu_batch_dispatch).
ot_window ot_guest_window(gpu_batch* batch);

uint32_t ot_rd(const ot_window& w, uint32_t a);
void ot_wr(const ot_window& w, uint32_t a, uint32_t v);

void en_ot_insert(const ot_window& w, uint32_t entry, uint32_t packet);
// True while "ot_insert" is bound to en_ot_insert, so a caller may skip the guest call.
bool ot_insert_is_host();
// Puts packet directly behind slot (an entry or a packet), on either road.
void en_ot_link(uint32_t slot, uint32_t packet);
void en_add_prim(const ot_window& w, uint32_t packet);
void en_prim_queue(const ot_window& w, uint32_t packet);
void en_ot_flush(const ot_window& w, uint32_t entries);
void en_ot_flush_hw(const ot_window& w, uint32_t entries);

// The table's entries chained for a new frame: each to the one before it, or,
// in the forward form that the texture set-up also enters, to the one after it.
uint32_t chain_table_entries(const rt_callbacks* cb, uint32_t record, uint32_t count);
uint32_t slot_list_init_fwd(const rt_callbacks* cb, uint32_t record, uint32_t count);
uint32_t texture_setup(const rt_callbacks* cb, uint32_t record, uint32_t count);
