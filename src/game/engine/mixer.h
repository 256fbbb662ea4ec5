// The engine's volume reads and writes on one line of the game's mixer,
// through the game's WINMM imports, with the mixer records laid out in the
// calling adapter's frame.
#pragma once
#include "host/runtime/bind.h"

#include <cstdint>

// Mixer line component types and control types the game asks for.
constexpr uint32_t MIX_SPEAKERS = 4, MIX_CD = 0x1005, MIX_WAVE = 0x1008;
constexpr uint32_t MIX_VOLUME = 0x50030001, MIX_BASS = 0x50030002, MIX_TREBLE = 0x50030003;

// The first channel's volume of the line of that component type; 0 when the
// line has no volume control.
uint32_t mixer_get(const rt_callbacks* cb, uint32_t record, uint32_t component);
// Sets both channels of the line to value; the result of mixerSetControlDetails.
uint32_t mixer_set(const rt_callbacks* cb, uint32_t record, uint32_t component, uint32_t value);
// A tone control (MIX_BASS, MIX_TREBLE) of the speakers line: its first
// channel's value, or 0 with the record's tone-controls flag cleared when the
// line or the control is missing.
uint32_t speaker_get(const rt_callbacks* cb, uint32_t record, uint32_t type);
// Sets both channels of the tone control; 0, or -1 when the line or the
// control is missing.
uint32_t speaker_set(const rt_callbacks* cb, uint32_t record, uint32_t type, uint32_t value);
