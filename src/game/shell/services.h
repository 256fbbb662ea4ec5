// The shell screens and the audio dialog that the generated engine table
// binds: each takes the adapter's callbacks, whose frame is its work area.
#pragma once
#include "host/runtime/bind.h"

#include <cstdint>

// Screens: each runs and returns the guest address of the next screen.
uint32_t screen_world_globe(const rt_callbacks* cb);
uint32_t screen_lineup(const rt_callbacks* cb);
uint32_t screen_options(const rt_callbacks* cb);
// The options screen's records reach past the engine adapters' 2048-byte
// frame: its adapter pushes this many bytes.
constexpr uint32_t OPTIONS_FRAME = 2208;
uint32_t screen_history(const rt_callbacks* cb);
uint32_t audio_config_screen(const rt_callbacks* cb, uint32_t a);

// The audio settings dialog and the mixer.
uint32_t run_audio_dialog(const rt_callbacks* cb, uint32_t a);
uint32_t set_audio_labels(const rt_callbacks* cb, uint32_t a);
uint32_t audio_apply_sliders(const rt_callbacks* cb, uint32_t a, uint32_t b);
uint32_t read_audio_sliders(const rt_callbacks* cb, uint32_t a);
uint32_t mixer_get(const rt_callbacks* cb, uint32_t a, uint32_t b);
uint32_t mixer_set(const rt_callbacks* cb, uint32_t a, uint32_t b, uint32_t c);
uint32_t audio_dialog_destroy(const rt_callbacks* cb, uint32_t a, uint32_t b);
