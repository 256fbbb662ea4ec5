// Control actions: the action state table built from the binding tables,
// the per-frame input poll of keyboard, mouse and joystick, the device-kind
// words, the mouse's part of the poll, and the accessors of the binding
// tables with their edit copies.
#pragma once
#include "game/engine/input.h"
#include "host/runtime/bind.h"

#include <cstdint>

// The mouse and joystick reads in menus happen at most once per interval: a
// read record {last, now, since, paused} and the guest word of the interval.
// True while the read waits (nothing to read this frame); en_read_done starts
// the wait after a read in menus.
bool en_read_waits(const rt_callbacks* cb, read_timer rd, const guest::ref<int32_t>& interval);
void en_read_done(const rt_callbacks* cb, read_timer rd);

// The action whose combined state is the first pressed key, mouse button or
// session input rather than its bindings.
constexpr uint32_t EN_ACTION_ANY_INPUT = 7;

uint32_t input_check(const rt_callbacks* cb, uint32_t action, uint32_t source);
uint32_t input_poll(const rt_callbacks* cb);
uint32_t input_reset_all(const rt_callbacks* cb);
uint32_t input_flags_update(const rt_callbacks* cb);
uint32_t input_flags_set(const rt_callbacks* cb, uint32_t bits);
uint32_t input_set_device(const rt_callbacks* cb, uint32_t kind, uint32_t on);
uint32_t key_from_pair(const rt_callbacks* cb, uint32_t action, uint32_t source);
uint32_t pad_byte_set(const rt_callbacks* cb, uint32_t action, uint32_t key);
uint32_t read_mouse_state(const rt_callbacks* cb);
uint32_t joy_direction(const rt_callbacks* cb);
uint32_t input_get_num_players(const rt_callbacks* cb);

// The binding-table accessors: they only read and write guest memory. An
// action from 128 up has no entry: it reads 0 and is never written.
uint8_t en_wg_pair_get_a(const rt_callbacks* cb, uint32_t action);
uint8_t en_wg_pair_get_b(const rt_callbacks* cb, uint32_t action);
void en_wg_pair_set_b(const rt_callbacks* cb, uint32_t action, uint32_t key, uint32_t which);
void en_wg_pair_clear(const rt_callbacks* cb);
void en_wg_pair_commit(const rt_callbacks* cb);
uint8_t en_wg_pair_flags(const rt_callbacks* cb, uint32_t action);
uint32_t en_wg_pair_table(const rt_callbacks* cb, uint32_t size_word);
uint8_t en_wg_mouse_binding_get(const rt_callbacks* cb, uint32_t action);
void en_wg_mouse_edit_binding_set(const rt_callbacks* cb, uint32_t action, uint32_t input);
void en_wg_mouse_bindings_clear(const rt_callbacks* cb);
void en_wg_mouse_bindings_commit(const rt_callbacks* cb);
void en_wg_mouse_inputs_clear(const rt_callbacks* cb);
uint8_t en_wg_mouse_action_input(const rt_callbacks* cb, uint32_t action);
uint32_t en_wg_mouse_bindings_table(const rt_callbacks* cb, uint32_t size_word);
void en_wg_joy_binding_set(const rt_callbacks* cb, uint32_t action, uint32_t input);
uint8_t en_wg_joy_binding_get(const rt_callbacks* cb, uint32_t action);
void en_wg_joy_bindings_clear(const rt_callbacks* cb);
void en_wg_joy_edit_binding_set(const rt_callbacks* cb, uint32_t action, uint32_t input);
uint8_t en_wg_joy_edit_binding_get(const rt_callbacks* cb, uint32_t action);
void en_wg_joy_bindings_commit(const rt_callbacks* cb);
void en_wg_joy_inputs_clear(const rt_callbacks* cb);
uint8_t en_wg_joy_action_input(const rt_callbacks* cb, uint32_t action);
uint32_t en_wg_joy_bindings_table(const rt_callbacks* cb, uint32_t size_word);
