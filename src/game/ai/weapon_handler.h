// The weapon handler of every car: a computer car's fire decision, a human
// car's weapon select, the refill and reload of the weapon block, the special
// weapon and the guns; and the boss car's volleys and claw.
#pragma once
#include "game/guest/bridge_calls.h"
#include "game/guest/regions.h"

#include <cstdint>

struct boss_callbacks {
    const guest_region_table* mem;
    uint32_t counters;        // volley counter, claw timer, claw turn and swing steps
    uint32_t state;           // the boss's volley and claw state
    uint32_t weapon_globals;  // claw object, reload time
    // Runs a game function by its row of boss_callees.
    bridge_fn call;
    void* user;
};

void boss_update(const boss_callbacks* cb, uint32_t car, bool human);
