// Joysticks: the devices DirectInput reports, opened into the engine's
// joystick object with their capabilities and objects, the current device's
// state read once a frame into the 50 joystick input bytes, the learning of
// an input, and the object's accessors.
#pragma once
#include "game/engine/input.h"
#include "host/runtime/bind.h"

#include <cstdint>

// The game's GUIDs of the object types (X, Y, Z, Rx, Ry, Rz axes, slider,
// button, key, POV), the Device2 interface and the joystick data format.
constexpr uint32_t EN_GUID_AXES = 0x4e5314, EN_GUID_SLIDER = 0x4e5374, EN_GUID_BUTTON = 0x4e5384,
                   EN_GUID_KEY = 0x4e5394, EN_GUID_POV = 0x4e53a4, EN_IID_DEVICE2 = 0x4e52e4;
constexpr uint32_t EN_JOYSTICK_FORMAT = 0x4d1380;

// Joystick inputs: buttons 1..32, the halves of the six axes from 33, and
// the POV's four directions and its centre from 45.
constexpr uint32_t JI_BUTTONS = 1, JI_AXES = 33, JI_POV = 45, JI_POV_CENTRE = 49;
// An axis half of a joystick (not a game pad) counts in learning from this on.
constexpr uint32_t JI_LEARN_THRESHOLD = 76;

uint32_t joy_open(const rt_callbacks* cb);
uint32_t open_joystick_device(const rt_callbacks* cb, uint32_t object);
uint32_t joy_enum_device_cb(const rt_callbacks* cb, uint32_t instance, uint32_t object);
uint32_t add_joystick_device(const rt_callbacks* cb, uint32_t object, uint32_t device, uint32_t instance);
uint32_t joy_enum_object(const rt_callbacks* cb, uint32_t instance, uint32_t object);
uint32_t release_input_device(const rt_callbacks* cb, uint32_t object);
uint32_t poll_input_device(const rt_callbacks* cb, uint32_t object);
uint32_t snapshot_joystick(const rt_callbacks* cb);
uint32_t pad_last_button(const rt_callbacks* cb);

// The accessors: they only read guest memory.
struct en_wg_pov {
    uint32_t n, value;
};
uint32_t en_wg_joy_button_down(const rt_callbacks* cb, uint32_t object, uint32_t button);
uint8_t en_wg_axis_pos(const rt_callbacks* cb, uint32_t object, uint32_t axis);
uint16_t en_wg_axis_neg(const rt_callbacks* cb, uint32_t object, uint32_t axis);
uint32_t en_wg_joy_pov_matches(const rt_callbacks* cb, uint32_t object, const en_wg_pov& pov);
uint32_t en_wg_cur_block(const rt_callbacks* cb, uint32_t object);
// The current device's dwAxes, dwButtons and game-pad flag.
uint32_t en_wg_cur_axes(const rt_callbacks* cb, uint32_t object);
uint32_t en_wg_cur_buttons(const rt_callbacks* cb, uint32_t object);
uint32_t en_wg_cur_gamepad(const rt_callbacks* cb, uint32_t object);
