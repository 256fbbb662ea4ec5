// A computer car's weapon choice: a weighted draw from its front or rear
// weight table, then the weapon handler, which fires what was chosen.
#pragma once
#include <cstdint>

struct ai_fire_record {
    void* user;
    void (*act)(void* user, uint32_t car, uint32_t value); // the weapon handler
};

void gp_ai_weapon_fire_decide(const ai_fire_record* rec, uint32_t car);
