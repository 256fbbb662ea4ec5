// The tornado of car type 160: a spinning funnel follows its owner, catches,
// damages and whirls the cars in reach, and ends with its timer or its owner.
#pragma once
#include "game/guest/regions.h"

#include <cstdint>

// Refilled by the adapter before every call. Records are guest addresses; call
// runs a game function with count words, the host buffer (when not null) of
// size bytes standing in for word index through a guest frame.
struct tornado_context {
    const guest_region_table* mem;
    uint32_t state;  // tornado_state
    uint32_t caught; // catch_record
    uint32_t orbit;  // the orbit step's angle record
    uint32_t push;   // the 12-byte vector handed to actor hits
    uint32_t (*call)(void* user, uint32_t function, int count, const uint32_t* words, void* buffer, uint32_t size,
                     int index);
    void* user;
};

namespace tornado {
constexpr uint32_t FUNNEL = 0, TIMER = 4, SPIN = 8, OWNER_HEALTH = 12, OWNER_CONTROL = 16, OWNER_OBJECT = 20;
constexpr uint32_t K_POINT = 0, K_OFFSET = 4, K_MATRIX = 16;
constexpr int32_t REACH = 279, DAMAGE = 4, CAR_TYPE = 160;
} // namespace tornado

void tornado_update(const tornado_context* t);
void catch_car(const tornado_context* t, uint32_t car, uint32_t object, bool human);
