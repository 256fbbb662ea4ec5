// Voices of a bank program: a caller's voice by its key (its own again, a
// free one, or for the anonymous key -1 the first voice when all sound),
// stopping voices, samples and whole programs, and the play entry of the
// game's sound objects.
#pragma once
#include "host/runtime/bind.h"
#include "host/runtime/game_functions.h"
#include "host/runtime/guest_record.h"

#include <cstdint>

constexpr uint32_t PF_ANY_KEY = uint32_t(-1);
constexpr guest::ref<uint32_t> play_counter{0x4e8278};

// True while any of the voice's samples plays; a voice without samples, or
// whose samples have no buffer, has nothing that could.
bool pf_voice_busy(const rt_callbacks* cb, uint32_t voice);
uint32_t group_find_voice(const rt_callbacks* cb, uint32_t program, uint32_t key);
uint32_t group_alloc_voice(const rt_callbacks* cb, uint32_t program, uint32_t key);
uint32_t voice_stop(const rt_callbacks* cb, uint32_t voice, uint32_t word);
uint32_t group_stop_all(const rt_callbacks* cb, uint32_t program);
uint32_t sample_stop(const rt_callbacks* cb, uint32_t sample);
uint32_t sound_stop_by_key(const rt_callbacks* cb, uint32_t bank, uint32_t index, uint32_t key);
// The play entry of the game's sound objects (object: its effect index at
// +16, volume +20, pan +24, the game's sound-bank object +28).
uint32_t sound_object_play(const rt_callbacks* cb, uint32_t object);
