// The chase camera of a human car: it follows the car (or the watched
// computer car) from behind and above with smoothing, or rides mounted on a
// car, and hands its angles and position to the engine's view.
#pragma once
#include "game/render/camera_variant.h"
#include "host/runtime/guest_record.h"

#include <cstdint>

struct camera_env {
    uint32_t watched; // the watched computer car's record, or 0
    int32_t variant;  // camera-variant word
    int32_t network;
    // Guest words of the camera code: a 16-bit follow counter, the previous
    // camera position, the mount offset (three words each) and the mount angles.
    uint32_t follow_counter;
    uint32_t previous;
    uint32_t mount_offset;
    uint32_t mount_angles;
    void (*view_set)(void* user, uint32_t mount_offset, uint32_t mount_angles);
    // The camera's angles where they lie, and a copy of its position.
    void (*view_out)(void* user, uint32_t angles, const int32_t* position);
    void* user;
};

// Each takes the guest address of a human car record.
void car_camera_init(uint32_t car);
void car_chase_camera(uint32_t car, const camera_env* env);
void chase_view(uint32_t car, const camera_env* env);
void aim(const int32_t* look_at, const int32_t* camera, int16_t* yaw, int16_t* pitch);
