// The engine's keyboard: its DirectInput device, the key tables filled by
// buffered and immediate reads, the per-frame snapshot the game reads, the
// key queue, the modifier flags, the window-message keys and the second
// keyboard reader of the input-device object.
#pragma once
#include "host/runtime/bind.h"

#include <cstdint>

uint32_t dinput_keyboard_init(const rt_callbacks* cb);
uint32_t en5_keyboard_read(const rt_callbacks* cb);
uint32_t en7_keyboard_read_state(const rt_callbacks* cb);
uint32_t en4_key_state_snapshot(const rt_callbacks* cb);
uint32_t input_mode_reset(const rt_callbacks* cb);
uint32_t key_clear(const rt_callbacks* cb, uint32_t key);
uint32_t key_get(const rt_callbacks* cb, uint32_t key);
uint32_t key_set(const rt_callbacks* cb, uint32_t key);
uint32_t key_down(const rt_callbacks* cb, uint32_t key);
uint32_t key_take(const rt_callbacks* cb, uint32_t key);
uint32_t key_counters_clear(const rt_callbacks* cb);
uint32_t keys_clear(const rt_callbacks* cb);
uint32_t en2_key_queue_push(const rt_callbacks* cb, uint32_t code);
uint32_t key_event(const rt_callbacks* cb, uint32_t vk);
uint32_t key_release(const rt_callbacks* cb, uint32_t vk);
uint32_t f10_key(const rt_callbacks* cb, uint32_t flag);
uint32_t joystick_poll(const rt_callbacks* cb);
uint32_t first_key(const rt_callbacks* cb);
uint32_t input_mode_set(const rt_callbacks* cb, uint32_t mode);
uint32_t en2_input_release(const rt_callbacks* cb);
uint32_t dinput_release(const rt_callbacks* cb);
uint32_t kbdev_update(const rt_callbacks* cb, uint32_t object);
