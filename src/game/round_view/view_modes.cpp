#include "game/round_view/view_modes.h"

#include <cstring>

namespace
{

// Camera level with the car's heading, on the car.
void reset_camera(uint8_t* car)
{
    memset(car + HC_CAM_ANGLES, 0, 4);
    copy_pos(car);
    memcpy(car + HC_CAM_ANGLES + 4, car + HC_HEADING, 2);
}

void place_origin(const view_env* env)
{
    const int32_t origin[3] = {};
    const int16_t level[3] = {};
    env->place(env->user, 0, origin, level);
}

} // namespace

void copy_pos(uint8_t* car) { memcpy(car + HC_CAM_POSITION, car + HC_POSITION, 12); }

void gp_car_set_view_mode(const view_env* env, uint8_t* car, int8_t mode)
{
    const int8_t current = int8_t(car[HC_VIEW_MODE]);
    if (mode <= 4) {
        car[HC_VIEW_REQUEST] = uint8_t(mode);
        place_origin(env);
        if ((mode == 3 || mode == 4) && mode == current)
            copy_pos(car);
        // Switching to mode 2 keeps the camera where it was; only setting it again resets.
        if (mode <= 2 && !(mode == 2 && current != 2))
            reset_camera(car);
    } else if (mode <= 7) {
        place_origin(env);
        if (mode == 7) {
            // With no computer car watched the camera stays where it is.
            if (const uint8_t* watched = env->watched(env->user))
                memcpy(car + HC_CAM_POSITION, watched + AC_POSITION, 12);
        } else {
            reset_camera(car);
        }
    } else {
        reset_camera(car);
    }
    int16_t slot;
    memcpy(&slot, car + HC_SLOT, 2);
    // The engine is handed the camera where it lies in the car record.
    env->position(env->user, reinterpret_cast<const int32_t*>(car + HC_CAM_POSITION), slot);
    env->angles(env->user, reinterpret_cast<const int16_t*>(car + HC_CAM_ANGLES), slot);
    car[HC_VIEW_MODE] = uint8_t(mode);
}
