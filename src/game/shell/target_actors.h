// Target actors: up to six arena objects that stand or walk, are knocked
// flying by cars and weapons, lie down and stand up again elsewhere.
#pragma once
#include "game/shell/target_records.h"
#include "game/shell/context.h"
#include "host/runtime/guest_record.h"

#include <cstdint>

// The actor records (combat's target_actor, which the shots search too).
constexpr guest::ref<int32_t> target_actor_count{0x622b54};
constexpr uint32_t TARGET_ACTOR_TABLE = 0x622b58, TA_MAX = 6;
// Contacts of human cars with any actor since the last reset.
constexpr guest::ref<uint32_t> target_actor_human_hits{0x622d20};
constexpr target_actor target_actor_at(int32_t i) { return guest::element<target_actor>(TARGET_ACTOR_TABLE, i); }

constexpr uint8_t TA_STANDING = 0, TA_FLUNG = 1, TA_DOWN = 2;
constexpr uint32_t TA_HIT_CODE = 6000;

// A point of the game's place and route tables: x, y and height.
struct arena_point : guest::record<arena_point, 12> {
    using record::record;
    auto xyz() const { return fields<int32_t, 0, 3>(); }
};
// A walker's route: the two points it walks between.
struct route_row : guest::record<route_row, 24> {
    using record::record;
    auto from() const { return block<arena_point, 0>(); }
};

// targetActorsUpdate's frame.
struct target_update_frame : guest::record<target_update_frame, 40> {
    using record::record;
    // The vector turned by a matrix, and the result (or a car's position).
    auto vector() const { return fields<int32_t, 0, 3>(); }
    auto out() const { return fields<int32_t, 12, 3>(); }
    auto human() const { return field<uint32_t, 24>(); }
    auto actor() const { return field<uint32_t, 28>(); }
    // Guest address of the current actor.
    auto record_at() const { return field<uint32_t, 32>(); }
    auto ai() const { return field<uint32_t, 36>(); }
};

void sh_target_actors_reset(const ShellContext* c);
void sh_target_actor_spawn(const ShellContext* c, uint32_t kind, int16_t slot, uint32_t node);
void place_target_actor(ShellContext52* c, uint32_t actor);
void target_actors_update(const ShellContext* c, uint32_t frame);
void sh_target_actor_hit(const ShellContext* c, uint32_t index, uint32_t direction);
