// Colour-table animation: slots that each run one animation on the colour
// table of a texture page, started from registered definitions.
#pragma once
#include "host/runtime/bind.h"
#include "host/runtime/game_functions.h"
#include "host/runtime/guest_record.h"

#include <cstdint>

constexpr uint32_t CLUT_SLOTS = 0xa3a838;
constexpr uint32_t CLUT_SLOT_COUNT = 15;
// Index of the last definition used, -1 none.
constexpr guest::ref<int32_t> CLUT_LAST_DEFINITION{0x4e842c};
constexpr uint32_t CLUT_COLOURS = 256;

// A slot runs one animation on a page's colour table; it is free while its
// first word is 0.
struct clut_slot : guest::record<clut_slot, 552> {
    using record::record;
    auto active() const { return field<int32_t, 0>(); }
    // The head of a sweep or a fade.
    auto position() const { return field<int32_t, 4>(); }
    auto tail() const { return field<int32_t, 8>(); }
    auto tick() const { return field<int32_t, 12>(); }
    // A fade's state shares the tick counter's word.
    auto fade_state() const { return field<int32_t, 12>(); }
    // The position after which a sweep's tail starts.
    auto tail_start() const { return field<int32_t, 16>(); }
    // Updates between steps; a fade's colours per update share the word.
    auto period() const { return field<int32_t, 20>(); }
    auto per_update() const { return field<int32_t, 20>(); }
    // Which copy holds the newest colours (cycle); flips every step (sweep).
    auto toggle() const { return field<int32_t, 24>(); }
    // The last colour index the animation works on.
    auto count() const { return field<int32_t, 28>(); }
    auto definition() const { return field<uint32_t, 32>(); }
    // The page's colour table when the slot started.
    auto clut() const { return field<uint32_t, 36>(); }
    // The 256 colours saved at the start; the cycles' second copy.
    static constexpr uint32_t saved_offset = 40;
    auto saved() const { return fields<uint16_t, saved_offset, CLUT_COLOURS>(); }
};

constexpr uint32_t CLUT_DEFINITIONS = 0xa3a5e0;
constexpr int32_t CLUT_DEFINITION_COUNT = 25;

// A definition ties a mesh, by its two keys, to its texture page and a mode.
struct clut_definition : guest::record<clut_definition, 24> {
    using record::record;
    // The mesh node's object id.
    auto key1() const { return field<uint16_t, 0>(); }
    // The mesh node's second key; 0 for a fade.
    auto key2() const { return field<uint16_t, 2>(); }
    auto mode() const { return field<uint32_t, 4>(); }
    auto colour_count() const { return field<int32_t, 16>(); }
    // Index into the texture-page table.
    auto page() const { return field<uint32_t, 20>(); }
};
static_assert(CLUT_DEFINITIONS + clut_definition::size * CLUT_DEFINITION_COUNT == CLUT_SLOTS);

enum clut_mode : uint32_t { CLUT_CYCLE = 0, CLUT_SWEEP = 1, CLUT_FADE = 2, CLUT_SHORT_CYCLE = 3 };
// Fade states.
constexpr int32_t CLUT_FADING = 0, CLUT_FADED = 1, CLUT_RESTORING = 2;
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
