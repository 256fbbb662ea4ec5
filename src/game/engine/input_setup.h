// The input set-up at start: the three kinds of device opened, the game's
// default bindings made live, then the player's stored settings laid over
// them; and the save of those settings into the game's registry key.
#pragma once
#include "host/runtime/bind.h"
#include "host/runtime/guest_record.h"

#include <cstdint>

// The game's default bindings: {action, first key, mouse input, joystick
// input, second key} records.
constexpr uint32_t EN_DEFAULT_BINDINGS = 0x4e8310, EN_DEFAULT_COUNT = 34;

// Words pointing at the names of the stored values: the device bits, the
// keyboard, joystick and mouse kinds, the joystick's capabilities, and the
// key-pair, joystick and mouse binding tables.
constexpr uint32_t EN_NAME_DEVICES = 0x4e84e0, EN_NAME_KEYBOARD = 0x4e84e8, EN_NAME_JOYSTICK = 0x4e84f0,
                   EN_NAME_MOUSE = 0x4e84f8, EN_NAME_JOY_CAPS = 0x4e8500, EN_NAME_KEY_PAIRS = 0x4e8508,
                   EN_NAME_JOY_BINDINGS = 0x4e8510, EN_NAME_MOUSE_BINDINGS = 0x4e8518;

// Set by a load, never cleared: the whole load, the key pairs, the mouse
// and the joystick bindings were read.
constexpr uint32_t EN_LOADED_ALL = 0xbdfb30, EN_LOADED_KEY_PAIRS = 0xbdfb31, EN_LOADED_MOUSE = 0xbdfb32,
                   EN_LOADED_JOYSTICK = 0xbdfb33;

// A default binding.
struct default_binding : guest::record<default_binding, 5> {
    using record::record;
    auto action() const { return field<uint8_t, 0>(); }
    auto first_key() const { return field<uint8_t, 1>(); }
    auto mouse() const { return field<uint8_t, 2>(); }
    auto joystick() const { return field<uint8_t, 3>(); }
    auto second_key() const { return field<uint8_t, 4>(); }
};
constexpr default_binding default_bindings{EN_DEFAULT_BINDINGS};

namespace stored_input {
// The words holding the stored values' names.
constexpr guest::ref<uint32_t> name_devices{EN_NAME_DEVICES}, name_keyboard{EN_NAME_KEYBOARD},
    name_joystick{EN_NAME_JOYSTICK}, name_mouse{EN_NAME_MOUSE}, name_joy_caps{EN_NAME_JOY_CAPS},
    name_key_pairs{EN_NAME_KEY_PAIRS}, name_joy_bindings{EN_NAME_JOY_BINDINGS},
    name_mouse_bindings{EN_NAME_MOUSE_BINDINGS};
constexpr guest::ref<uint8_t> loaded_all{EN_LOADED_ALL}, loaded_key_pairs{EN_LOADED_KEY_PAIRS},
    loaded_mouse{EN_LOADED_MOUSE}, loaded_joystick{EN_LOADED_JOYSTICK};
} // namespace stored_input

uint32_t input_setup(const rt_callbacks* cb);
uint32_t load_input_settings(const rt_callbacks* cb);
uint32_t input_config_save(const rt_callbacks* cb);
