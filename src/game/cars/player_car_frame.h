// One frame of a human car: input, heading grip and drift, the physics
// chain, falls out of the arena and the arena's two rewards.
#pragma once
#include "host/runtime/game_functions.h"

#include <cstdint>

typedef void (*car_op)(void* user, uint32_t car);

// The frame's way out to other game functions, and the guest values it reads.
struct car_player_ops {
    car_op drive_input, wheels_place, terrain, crush_contact, body_sway, slam_swing, slam_grab, drive, wreck,
        body_pose, boss, skid_smoke;
    void (*spin_out)(void* user, int32_t id, int32_t heading);
    void (*parts_spin)(void* user, uint32_t type, int32_t speed);
    void (*setup)(void* user, uint32_t car, uint32_t type);
    void (*message)(void* user, int32_t message);
    void (*freeze_state)(void* user, uint32_t type, int32_t state);
    // Host memory of size bytes at a guest address; null for 0 or outside the block.
    uint8_t* (*object)(void* user, uint32_t address, uint32_t size);
    // The car steps the frame runs directly (snapshot, orient, move...), by
    // guest address with their argument words.
    void (*step)(void* user, uint32_t address, const uint32_t* words, int count);
    void* user;
    uint8_t event_type;
    int32_t net;
    int32_t camera_variant;
    int32_t frame_counter;
};

// The car steps reached through ops.step.
namespace car_step {
} // namespace car_step

// The low corner of the arena's 64 by 64 heal square in an event type.
struct car_heal_square {
    int32_t x, y;
};
car_heal_square car_heal_square_of(uint8_t event_type);

// Runs one frame of the human car at guest address car.
void car_player_update(uint32_t car, const car_player_ops* ops);
