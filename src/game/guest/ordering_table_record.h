// Where the ordering table's record lies and its layout: the 3D pipeline fills
// it, and the rasterizer's workers keep their pixels off it while a flush
// still reads it.
#pragma once
#include <cstdint>

constexpr uint32_t OT_RECORD_PTR = 0xa2dbb0; // guest word holding the table's record R

// The record at R.
constexpr uint32_t OT_ENTRY0 = 0;          // guest address of entry 0
constexpr uint32_t OT_ENTRIES = 4;         // 4096 chain heads
constexpr uint32_t OT_TAILS = 0x4004;      // 4096 tail words
constexpr uint32_t OT_PACKET_PTR = 0x8008; // next free byte of the packet buffer
constexpr uint32_t OT_COUNT = 4096;
