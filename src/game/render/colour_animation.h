// Colour-table animation: slots that each run one animation on the colour
// table of a texture page, started from registered definitions.
#pragma once
#include "host/runtime/bind.h"
#include "host/runtime/game_functions.h"

#include <cstdint>

constexpr uint32_t CLUT_SLOTS = 0xa3a838;
constexpr uint32_t CLUT_SLOT_SIZE = 552;
constexpr uint32_t CLUT_SLOT_COUNT = 15;
constexpr uint32_t CLUT_LAST_DEFINITION = 0x4e842c; // index of the last definition used, -1 none

// Fields of a slot: it is free while its first word is 0.
constexpr uint32_t CLUT_SLOT_ACTIVE = 0;
constexpr uint32_t CLUT_SLOT_POSITION = 4, CLUT_SLOT_TAIL = 8, CLUT_SLOT_TICK = 12, CLUT_SLOT_TAIL_START = 16,
                   CLUT_SLOT_PERIOD = 20, CLUT_SLOT_TOGGLE = 24, CLUT_SLOT_COUNT_AT = 28, CLUT_SLOT_DEFINITION = 32,
                   CLUT_SLOT_TABLE = 36, CLUT_SLOT_SAVED = 40;
// The fade state shares the tick counter's word; the colours per update the period's.
constexpr uint32_t CLUT_SLOT_FADE_STATE = CLUT_SLOT_TICK, CLUT_SLOT_PER_UPDATE = CLUT_SLOT_PERIOD;
constexpr uint32_t CLUT_COLOURS = 256;
static_assert(CLUT_SLOT_SAVED + 2 * CLUT_COLOURS == CLUT_SLOT_SIZE);

constexpr uint32_t CLUT_DEFINITIONS = 0xa3a5e0;
constexpr uint32_t CLUT_DEFINITION_SIZE = 24;
constexpr int32_t CLUT_DEFINITION_COUNT = 25;
static_assert(CLUT_DEFINITIONS + CLUT_DEFINITION_SIZE * CLUT_DEFINITION_COUNT == CLUT_SLOTS);
// Fields of a definition.
constexpr uint32_t CLUT_DEF_KEY1 = 0, CLUT_DEF_KEY2 = 2, CLUT_DEF_MODE = 4, CLUT_DEF_COLOURS = 16,
                   CLUT_DEF_PAGE = 20;
enum clut_mode : uint32_t { CLUT_CYCLE = 0, CLUT_SWEEP = 1, CLUT_FADE = 2, CLUT_SHORT_CYCLE = 3 };
// Fade states.
constexpr uint32_t CLUT_FADING = 0, CLUT_FADED = 1, CLUT_RESTORING = 2;
// The colour a sweep paints ahead of its tail.
constexpr uint16_t CLUT_SWEEP_GREY = 0x1042;

struct clut_ctx {
    uint32_t definitions; // guest addresses of the two tables and the texture-page table
    uint32_t slots;
    uint32_t pages;
    int32_t last; // the last definition used, -1 none
    // A node handed to registration that is not a mesh, by its kind byte.
    void (*bad_node)(void* user, uint8_t kind);
    void* user;
};

// Results are guest addresses, 0 for none.
uint32_t en_clut_new_def(clut_ctx* ctx, uint32_t key1, uint32_t key2);
uint32_t en_clut_find_def(const clut_ctx* ctx, uint32_t key1, uint32_t key2);
uint32_t en_clut_find_slot(const clut_ctx* ctx, uint32_t key1, uint32_t key2);
uint32_t en_clut_free_slot(const clut_ctx* ctx);
void en_clut_last_differing(const clut_ctx* ctx, uint32_t slot);
void en_clut_start_sweep(clut_ctx* ctx, uint32_t key1, uint32_t key2, int32_t period);
void en_clut_start_fade(clut_ctx* ctx, uint32_t key1, uint32_t key2, int32_t steps);
void en_clut_start_cycle(clut_ctx* ctx, uint32_t key1, uint32_t key2, int32_t period);
void en_clut_stop_fade(clut_ctx* ctx, uint32_t key1, uint32_t key2);
void en_clut_register(clut_ctx* ctx, uint32_t mesh, uint32_t mode);
void en_clut_step_sweep(const clut_ctx* ctx, uint32_t slot);
void en_clut_step_fade(const clut_ctx* ctx, uint32_t slot);
void en_clut_step_cycle(const clut_ctx* ctx, uint32_t slot);
void en_clut_update(const clut_ctx* ctx);
// Every slot stopped and no definition last used.
uint32_t slots_clear(const rt_callbacks* cb);

constexpr uint32_t CLUT_BAD_NODE_TEXT = 0x4e3088;
