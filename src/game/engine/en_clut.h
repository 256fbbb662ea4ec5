// Colour-table animation: slots that each run one animation on the colour
// table of a texture page, started from registered definitions.
#pragma once
#include <cstdint>

constexpr uint32_t CLUT_SLOTS = 0xa3a838;
constexpr uint32_t CLUT_SLOT_SIZE = 552;
constexpr uint32_t CLUT_SLOT_COUNT = 15;
constexpr uint32_t CLUT_LAST_DEFINITION = 0x4e842c; // index of the last definition used, -1 none

// Fields of a slot: it is free while its first word is 0.
constexpr uint32_t CLUT_SLOT_ACTIVE = 0;
