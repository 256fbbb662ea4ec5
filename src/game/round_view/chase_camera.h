// The chase camera of a human car: it follows the car (or the watched
// computer car) from behind and above with smoothing, or rides mounted on a
// car, and hands its angles and position to the engine's view.
#pragma once
#include "host/runtime/guest_record.h"

#include <cstdint>

struct camera_env {
    uint8_t* watched; // the watched computer car's record, or null
    int32_t variant;  // camera-variant word
    int32_t network;
    uint8_t* follow_counter; // 16-bit
    uint8_t* previous;       // three 32-bit words
    uint8_t* mount_offset;   // three 32-bit words
    uint8_t* mount_angles;
    void (*view_set)(void* user, const uint8_t* mount_offset, const uint8_t* mount_angles);
    void (*view_out)(void* user, const int16_t* angles, const int32_t* position);
    void* user;
};

void car_camera_init(uint8_t* car);
void car_chase_camera(uint8_t* car, const camera_env* env);
void chase_view(uint8_t* car, const camera_env* env);
void aim(const int32_t* look_at, const int32_t* camera, int16_t* yaw, int16_t* pitch);

// Camera block of the human car record.
constexpr uint32_t CAM_SMOOTHING = 4, CAM_PITCH = 12, CAM_ROLL = 14, CAM_YAW = 16, CAM_POSITION = 20, CAM_TARGET = 44,
                   CAM_LOOK_AT = 56, CAM_OFFSET_2 = 68, CAM_OFFSET_3 = 80, CAM_OFFSET_1 = 92, CAM_VARIANT_1 = 104,
                   CAM_VARIANT_2 = 116, CAM_LOOK_OFFSET = 128, CAM_SLOW_FOLLOW = 160, CAM_STOP_A = 183,
                   CAM_STOP_B = 185, CAM_STOP_C = 186, CAM_FLOOR_OFF = 166, CAM_MODE = 262, CAM_SPEED_DIVISOR = 412;

// The camera variant flag, which the effects' sounds and flashes follow too.
constexpr guest::ref<int32_t> camera_variant_word{0x520e90};
