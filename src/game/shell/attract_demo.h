// The attract demo: the idle screen of the front end plays a game of
// computer-driven cars on the next demo level, then puts the player's set-up
// back and returns to the screen that went idle.
#pragma once
#include "game/shell/context.h"
#include "host/runtime/guest_record.h"

#include <cstdint>

// The level of the next demo, stepped 1 .. 8 and round again.
constexpr guest::ref<uint8_t> demo_level{0x4e8020};
constexpr uint8_t DEMO_OPPONENTS = 4, DEMO_LAST_LEVEL = 8;

// Plays one demo; the screen that went idle.
uint32_t attract_demo(ShellContext52* c, uint32_t idle_screen);
