// The warp and collapse tables, which the game writes store by store in the
// code of two set-up functions: their stores are replayed (host/runtime/
// store_replay.h), checked against the shape of this build, and kept.
#pragma once
#include "host/runtime/pe.h"

#include <cstdint>

constexpr uint32_t WT_WARPS_SETUP = 0x453fac, WT_COLLAPSE_RESET = 0x454ae0;
constexpr uint32_t WT_WARPS = 0x502ea0, WT_WARPS_BYTES = 120, WT_WARP_BYTES = 40;
constexpr uint32_t WT_SECTIONS = 0x502988, WT_SECTIONS_BYTES = 1288, WT_SECTION_BYTES = 36, WT_SECTION_COUNT = 35;
constexpr uint32_t WT_CONTROL = 0x502e74; // the state words behind the 35 records
constexpr int WT_MESSAGE = 256;

struct wt_entry {
    int16_t offset;
    uint8_t size;
    int32_t value;
};
struct wt_warps {
    struct row {
        int32_t count;
        wt_entry entries[64];
    } rows[8]; // event types 1..8
};
struct wt_collapse {
    int32_t first_count;
    wt_entry first[64]; // absolute stores before the section loop
    int32_t second_count;
    wt_entry second[512]; // those after it
};

int warps_table_extract(const pe_image* pe, wt_warps* table, char* msg, int size);
int collapse_table_extract(const pe_image* pe, wt_collapse* table, char* msg, int size);
// Both extractions from the executable's file.
int world_tables_load(const char* path, wt_warps* warps, wt_collapse* collapse, char* msg, int size);

// Extracts both tables from the game image in guest memory, once; a failure
// stops the program.
void wt_load();
bool wt_loaded();
const wt_warps* wt_warps_table();
const wt_collapse* wt_collapse_table();
// Forgets the tables, as a fresh process has none.
void wt_reset();

// warps: the 120 bytes of the three warp records. The row's count for event
// types 1..8, else the event type minus 1.
int32_t world_warps_setup(uint8_t* warps, int32_t event, const wt_warps* table);
// sections: the 1288 bytes of the 35 section records and the state behind them.
void world_collapse_reset(uint8_t* sections, const wt_collapse* table);
