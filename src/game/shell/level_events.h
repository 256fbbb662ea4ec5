// The level events: scripted destruction shows that a destroyed target starts,
// one step per frame of a round, kept in four records in guest memory.
#pragma once
#include "game/shell/context.h"
#include "host/runtime/guest_record.h"

#include <cstdint>

// The timed event (event type 1) and the two player events (type 7): a
// sequence armed by its target's object and run once the target is destroyed.
struct event_record : guest::record<event_record, 44> {
    using record::record;
    auto active() const { return field<uint8_t, 0>(); }
    auto done() const { return field<uint8_t, 1>(); }
    // The target's object index.
    auto target_index() const { return field<int16_t, 2>(); }
    auto ticks() const { return field<int16_t, 4>(); }
    auto effect_rate() const { return field<int16_t, 6>(); }
    auto finale_tick() const { return field<int16_t, 8>(); }
    // Guest address of the world object.
    auto object() const { return field<uint32_t, 12>(); }
    auto position() const { return fields<int32_t, 16, 3>(); }
    auto debris_a() const { return fields<int16_t, 28, 3>(); }
    auto debris_b() const { return fields<int16_t, 36, 3>(); }
};

// The level event (event type 5): two stages, each with its own target.
struct level_event_record : guest::record<level_event_record, 24> {
    using record::record;
    auto active() const { return field<uint8_t, 0>(); }
    // 0 and 1 the stages, 2 finished.
    auto stage() const { return field<uint8_t, 1>(); }
    auto first_target() const { return field<int16_t, 2>(); }
    auto second_target() const { return field<int16_t, 4>(); }
    auto ticks() const { return field<int16_t, 6>(); }
    auto effect_rate() const { return field<int16_t, 8>(); }
    auto finale_tick() const { return field<int16_t, 10>(); }
    auto position() const { return fields<int32_t, 12, 3>(); }
};

constexpr event_record timed_event{0x622ab0};
constexpr level_event_record level_event{0x622adc};
// Player n's event, n 0 or 1.
constexpr event_record player_event(int32_t n) { return guest::element<event_record>(0x622af4, n); }
// Game data: the scratch vector of the level event's first debris burst.
constexpr guest::array<uint32_t, 2> event_scratch_data{0x4e7ff4};
// Bytes of the car's zone table cleared when player event 1 or 2 ends.
constexpr guest::ref<uint8_t> event_zone_1{0x4fdc79}, event_zone_2{0x4fdc77};

void sh_target_timed_event_init(const ShellContext* c, uint32_t object);
void sh_target_level_event_init(const ShellContext* c);
uint32_t sh_target_player_event_init(const ShellContext* c, uint32_t object, uint32_t player);
uint32_t sh_target_event_nop();
void event_destroyed_fx(ShellContext52* c);
// Its frame's first 8 bytes (slot 47) are the debris scratch.
void event_special_fx(ShellContext52* c);
void target_player_events(ShellContext52* c);
