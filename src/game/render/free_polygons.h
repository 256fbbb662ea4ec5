// Drawing of one free polygon record that effect code builds in guest memory
// (trails, arcs, flashes, marks): corners inline, or a billboard or a line
// quad built around them. Every step goes through the game's own entry
// points, so the polygon state block it leaves in guest memory is the interface.
#pragma once
#include "host/runtime/bind.h"
#include "host/runtime/guest_record.h"

#include <cstdint>

// Corner kinds of a record.
constexpr uint32_t FP_BILLBOARD = 0, FP_LINE_QUAD = 1, FP_LINE = 2, FP_TRIANGLE = 3, FP_QUAD = 4;
// Draw-word bits.
constexpr uint32_t FP_TWO_ENDS = 0x1, FP_FIXED_DEPTH = 0x40;

// The list addresses the entry points work on: the source here, the result
// in the polygon state's current list.
constexpr uint32_t FP_SOURCE_LIST = 0x4e828c;
constexpr guest::ref<uint32_t> source_list{FP_SOURCE_LIST};

// Draws the record at `record` into the ordering table at R; returns 0.
uint32_t poly_setup(const rt_callbacks* cb, uint32_t R, uint32_t record);
// The vertex's u, v from the texture-coordinate entry.
void uv_pair(const rt_callbacks* cb, uint32_t vertex, uint32_t entry);
