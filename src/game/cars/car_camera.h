// The chase camera's set-up of the gameplay modules: a human car's camera
// offsets by its car type. Until it is built it is not linked in, and the
// round set-up skips it.
#pragma once
#include <cstdint>

__attribute__((weak)) void car_camera_init(uint32_t car);
