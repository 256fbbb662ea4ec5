// The body settled on its four wheels once a frame: suspension limits, roll
// and pitch from the wheel heights or a roll or flip in progress, the body
// height, wheel bounce, dust and the landing.
#pragma once
#include "game/cars/car_effects.h"
#include "game/guest/fields.h"

#include <cstdint>

// What the roll step hands the pitch step.
struct car_roll_out {
    bool unstable;
    int32_t speed_ref; // max(top speed per tick, |speed|)
};

// kinds: guest address of the per-zone ground kinds.
void car_drive(uint32_t car, bool human, uint32_t kinds, const car_drive_env* env);
void car_suspension_limit(uint32_t car, bool human);
car_roll_out car_roll_spin(uint32_t car, bool human, const car_fx_sink* fx);
void car_pitch_land(uint32_t car, bool human, uint32_t kinds, const car_drive_env* env, car_roll_out out);
void car_wheel_bounce(uint32_t probe, int32_t limit);
void car_wheel_dust(uint32_t probe, int32_t limit, const car_fx_sink* fx, bool human);
