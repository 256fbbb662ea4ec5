// The collapsing floor of the ICE arena: up to 35 sections, one ground zone
// each, that shake, fall and are removed one at a time in a fixed order of
// groups.
#pragma once
#include "host/runtime/guest_record.h"

#include <cstdint>

constexpr uint32_t COLLAPSE_RECORDS = 0x502988, COLLAPSE_CONTROL = 0x502e74;
// The guest address of the collapse marker object.
constexpr guest::ref<uint32_t> collapse_marker{0x502f5c};
constexpr uint32_t COLLAPSE_GRP = 0x4fca18;
constexpr int32_t COLLAPSE_SECTIONS = 35;

// A section's record; record i drives ground zone i.
struct collapse_record : guest::record<collapse_record, 36> {
    using record::record;
    // Guest address of the section's offset or transform node.
    auto node() const { return field<uint32_t, 0>(); }
    // Height units per frame.
    auto speed() const { return field<int32_t, 4>(); }
    // Shaking from -480 up, then the fall timer from 0.
    auto timer() const { return field<int32_t, 8>(); }
    auto weight() const { return field<int32_t, 16>(); }
    // Handed to the drivers' rerouting at the start.
    auto reroute() const { return field<uint32_t, 20>(); }
    auto active() const { return field<uint8_t, 24>(); }
    auto falling() const { return field<uint8_t, 25>(); }
    auto shaking() const { return field<uint8_t, 26>(); }
    // Six neighbour indexes, 255 none: far, upper right, lower right, near, lower left, upper left.
    auto edges() const { return fields<uint8_t, 28, 6>(); }
};
constexpr collapse_record collapse_record_at(int32_t s) { return guest::element<collapse_record>(COLLAPSE_RECORDS, s); }

// The collapse's state, behind the records.
struct collapse_control : guest::record<collapse_control, 28> {
    using record::record;
    auto collapsing() const { return field<uint8_t, 0>(); }
    auto index() const { return field<int32_t, 4>(); }
    // The registered sections' weights.
    auto total() const { return field<int32_t, 8>(); }
    // The fallen sections' weights.
    auto progress() const { return field<int32_t, 12>(); }
    auto clock() const { return field<int32_t, 16>(); }
    auto debris() const { return field<int32_t, 20>(); }
    // Blasts thrown in the current stage.
    auto blasts() const { return field<int32_t, 24>(); }
};
constexpr collapse_control the_collapse{COLLAPSE_CONTROL};

// The records, the control block and the zone block are read where the game
// keeps them; the calls out go through the record.
struct collapse_ctx {
    uint32_t marker; // scene object placed on the collapsing section; 0 none
    int32_t (*human_count)(void* user);
    // Guest address of human car index, 0 none.
    uint32_t (*human_get)(void* user, int32_t index);
    int32_t (*game_mode)(void* user);
    // Positions are {x, y, height}.
    int32_t (*pooled_blast)(void* user, int32_t* position);
    void (*fx)(void* user, int32_t kind, int32_t* position, int32_t value);
    void (*section_disable)(void* user, int32_t section);
    void (*section_start)(void* user, int32_t section);
    void (*reroute)(void* user, int32_t section, uint32_t value);
    void (*raise_tiles)(void* user, int32_t zone, int32_t amount);
    void (*set_tiles)(void* user, int32_t zone, int32_t height);
    void (*set_step)(void* user, int32_t id, int32_t a, int32_t b);
    void* user;
};

// The weight registered; 0 for a node that is not a section.
int32_t world_collapse_register(collapse_ctx* c, uint32_t node);
void world_collapse_unlink(collapse_ctx* c, int32_t section);
void world_collapse_clear_done(collapse_ctx* c);
void world_collapse_move_section(collapse_ctx* c, int32_t section);
void world_collapse_explosions(collapse_ctx* c, int32_t section);
void world_collapse_debris(collapse_ctx* c, int32_t* position);
void world_collapse_update(collapse_ctx* c);
