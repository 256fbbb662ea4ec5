// The controller back end: the host's game controllers and joysticks, each
// with a stable DirectInput identity and one fixed raw layout, and the
// scripted virtual pad for runs without hardware.
#pragma once
#include <cstdint>

constexpr int JOY_MAX = 16;
constexpr int JOY_AXES = 8; // X, Y, Z, Rx, Ry, Rz, Slider, Slider 2
constexpr int JOY_BUTTONS = 32;
constexpr int JOY_PAD_STEPS = 64;
// A step of the pad's script that pulls the pad out (its control and value 0).
constexpr int32_t JOY_STEP_UNPLUG = 2;

struct joy_desc {
    char name[64];
    char instance_name[64];
    uint8_t instance_guid[16];
    uint8_t product_guid[16];
    int32_t controller; // an SDL game controller in the fixed layout
    int32_t axes[JOY_AXES];
    int32_t buttons;
    int32_t povs; // 0 or 1
};

// One raw read: SDL's signed 16-bit axis values, the POV in hundredths of a
// degree clockwise from north (-1 centred), button bytes 1 or 0.
struct joy_state {
    int32_t axes[JOY_AXES];
    int32_t pov;
    uint8_t buttons[JOY_BUTTONS];
};

// One step of the virtual pad's script.
struct joy_pad_step {
    uint32_t read;  // the read at which it turns on
    uint32_t hold;  // reads it stays on; 0 = for good
    int32_t kind;   // 0 button, 1 axis, JOY_STEP_UNPLUG
    int32_t control; // SDL game controller button or axis number
    int32_t value;
    int32_t state;  // 0 waiting, 1 on, 2 off
};

// The number of opened joysticks (0..16).
int joy_count();
// The description of joystick index, or null outside 0..count - 1.
const joy_desc* joy_info(int index);
// Fills state and returns 0, or -1 (state centred) when the index is out of
// range or the joystick has gone.
int joy_read(int index, joy_state* state);

// Closes every joystick opened and the virtual pad; the next call opens
// them again.
void joy_reset();

// Parses a pad script into at most max steps; returns the number stored.
// Unknown controls are reported and skipped; log prints each stored step.
int joy_pad_parse(const char* text, joy_pad_step* out, int max, int log);
// The instance GUID of the (dup + 1)-th opened pad with SDL joystick GUID sdl.
void joy_instance_guid(const uint8_t sdl[16], int dup, uint8_t out[16]);
// The POV of a d-pad or hat with the four directions given.
int32_t joy_pov(int up, int down, int left, int right);
