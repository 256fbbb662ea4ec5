// The audio settings screen object the game's initialisers build at start-up:
// its window, controls and labels, its registry key, and the mixer volumes its
// sliders start from.
#pragma once
#include "host/runtime/bind.h"

#include <cstdint>

// Words: the object, then three words for the window constructor. Returns the object.
uint32_t audio_screen_ctor(const rt_callbacks* cb, const uint32_t* words);
