// View modes of a human car: recording a new mode and re-seeding its camera
// so that the mode starts from a sensible pose, then handing that pose to the
// engine's view of the car's slot.
#pragma once
#include <cstdint>

struct view_env {
    void* user;
    void (*place)(void* user, int32_t entry, const int32_t* position, const int16_t* angles);
    uint8_t* (*watched)(void* user);
    void (*position)(void* user, const int32_t* position, int32_t slot);
    void (*angles)(void* user, const int16_t* angles, int32_t slot);
};

void gp_car_set_view_mode(const view_env* env, uint8_t* car, int8_t mode);
// Camera position = car position.
void copy_pos(uint8_t* car);

// Human car record fields of the camera and view.
constexpr uint32_t HC_SLOT = 0, HC_CAM_ANGLES = 12, HC_CAM_POSITION = 20, HC_VIEW_MODE = 262, HC_VIEW_REQUEST = 263,
                   HC_POSITION = 1764, HC_HEADING = 1784;
constexpr uint32_t AC_POSITION = 1832; // the watched computer car's position
