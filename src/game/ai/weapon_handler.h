// The weapon handler of every car: a computer car's fire decision, a human
// car's weapon select, the refill and reload of the weapon block, the special
// weapon and the guns; and the boss car's volleys and claw.
#pragma once
#include "game/guest/bridge_calls.h"
#include "host/runtime/guest_record.h"

#include <cstdint>

struct boss_callbacks {
    uint32_t counters;        // volley counter, claw timer, claw turn and swing steps
    uint32_t state;           // the boss's volley and claw state
    uint32_t weapon_globals;  // claw object, reload time
    // Runs a game function by its row of boss_callees.
    bridge_fn call;
    void* user;
};

// The boss's volley and claw state.
struct boss_state : guest::record<boss_state, 42> {
    using record::record;
    auto volley_interval() const { return field<int16_t, 0>(); }
    auto volley_side() const { return field<uint8_t, 2>(); }
    // The side byte with the byte after it, as the volley's aim reads it.
    auto volley_side_word() const { return field<int16_t, 2>(); }
    auto claw_wait() const { return field<int16_t, 4>(); }
    auto claw_active() const { return field<int16_t, 6>(); }
    auto rest_height() const { return field<int32_t, 8>(); }
    // Guest address of the victim's position.
    auto victim_position() const { return field<uint32_t, 12>(); }
    // The claw's position at the last idle frame.
    auto idle_position() const { return fields<int32_t, 16, 3>(); }
    auto push() const { return fields<int32_t, 28, 3>(); }
    auto victim() const { return field<int16_t, 40>(); }
};

// The boss's counters.
struct boss_counters : guest::record<boss_counters, 8> {
    using record::record;
    auto volley_counter() const { return field<int16_t, 0>(); }
    auto claw_timer() const { return field<int16_t, 2>(); }
    auto claw_turn_step() const { return field<int16_t, 4>(); }
    auto claw_swing_step() const { return field<int16_t, 6>(); }
};

// The weapon globals the boss reads.
struct boss_weapon_globals : guest::record<boss_weapon_globals, 6> {
    using record::record;
    // Guest address of the claw object.
    auto claw() const { return field<uint32_t, 0>(); }
    auto reload_time() const { return field<int16_t, 4>(); }
};

void boss_update(const boss_callbacks* cb, uint32_t car, bool human);
