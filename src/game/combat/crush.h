// Crush contact: a car riding on another lifts the wheels that stand within
// the other car's crush radius, throws debris and grinds its health down.
#pragma once

#include <cstdint>

// Refilled by the adapter before every call. Cars are guest addresses; points
// are three host words (x, z, height) carried into guest memory for the call.
struct crush_record {
    uint32_t frame;
    void* user;
    uint32_t (*entity)(void* user, int32_t owner);
    int32_t (*entity_car)(void* user, uint32_t object, uint8_t* human, int32_t* index);
    uint32_t (*human_car)(void* user, int32_t index);
    uint32_t (*ai_car)(void* user, int32_t index);
    void (*debris)(void* user, int32_t count, const int32_t* point);
    void (*fx)(void* user, uint32_t function, const int32_t* point, int32_t word);
};

void gp_car_crush_contact(const crush_record* r, uint32_t car, bool human);
