// The engine's keyboard: its DirectInput device, the key tables filled by
// buffered and immediate reads, the per-frame snapshot the game reads, the
// key queue, the modifier flags, the window-message keys and the second
// keyboard reader of the input-device object.
#pragma once
#include "host/runtime/bind.h"

#include <cstdint>

uint32_t dinput_keyboard_init(const rt_callbacks* cb);
uint32_t read_keyboard(const rt_callbacks* cb);
uint32_t read_keyboard_state(const rt_callbacks* cb);
uint32_t snapshot_key_states(const rt_callbacks* cb);
uint32_t input_mode_reset(const rt_callbacks* cb);
uint32_t key_clear(const rt_callbacks* cb, uint32_t key);
uint32_t key_get(const rt_callbacks* cb, uint32_t key);
uint32_t key_set(const rt_callbacks* cb, uint32_t key);
uint32_t key_down(const rt_callbacks* cb, uint32_t key);
uint32_t key_take(const rt_callbacks* cb, uint32_t key);
uint32_t key_counters_clear(const rt_callbacks* cb);
uint32_t keys_clear(const rt_callbacks* cb);
uint32_t push_key_code(const rt_callbacks* cb, uint32_t code);
uint32_t key_event(const rt_callbacks* cb, uint32_t vk);
uint32_t key_release(const rt_callbacks* cb, uint32_t vk);
uint32_t f10_key(const rt_callbacks* cb, uint32_t flag);
uint32_t joystick_poll(const rt_callbacks* cb);
uint32_t first_key(const rt_callbacks* cb);
uint32_t input_mode_set(const rt_callbacks* cb, uint32_t mode);
uint32_t release_input_devices(const rt_callbacks* cb);
uint32_t dinput_release(const rt_callbacks* cb);
uint32_t kbdev_update(const rt_callbacks* cb, uint32_t object);
