// Machine-gun bullets: spawned one per shot, moved every frame in eight
// sub-steps against cars, objects and the world, sparking where they hit.
#pragma once
#include "game/combat/round.h"
#include "host/runtime/game_functions.h"

#include <cstdint>


// direction and position are guest addresses of three int32 words.
void bullet_spawn(int32_t owner, uint8_t byte, uint32_t direction, uint32_t position, int32_t power);
void bullets_move(const cb_env* e);
// A world code a bullet flies through (the owner's own id among them).
bool bullet_passes(int32_t code, int32_t owner);
