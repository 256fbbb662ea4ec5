// The level events: scripted destruction shows that a destroyed target starts,
// one step per frame of a round, kept in four records in guest memory.
#pragma once
#include "game/shell/context.h"

#include <cstdint>

// Timed event (event type 1), level event (type 5, two stages) and the two
// player events (type 7) right behind one another.
constexpr uint32_t EV_TIMED = 0x622ab0, EV_LEVEL = 0x622adc, EV_PLAYER = 0x622af4, EV_PLAYER_SIZE = 44;
// Timed and player records.
constexpr uint32_t EV_ACTIVE = 0, EV_ENDED = 1, EV_TARGET = 2, EV_TICKS = 4, EV_RATE = 6, EV_FINALE = 8,
                   EV_OBJECT = 12, EV_POS = 16, EV_VECTOR_A = 28, EV_VECTOR_B = 36;
// The level record.
constexpr uint32_t LV_STAGE = 1, LV_TARGET_1 = 2, LV_TARGET_2 = 4, LV_TICKS = 6, LV_RATE = 8, LV_FINALE = 10,
                   LV_POS = 12;
// Game data: the scratch vector of the level event's first debris burst.
constexpr uint32_t EV_SCRATCH_DATA = 0x4e7ff4;
// Bytes of the car's zone table cleared when player event 1 or 2 ends.
constexpr uint32_t EV_ZONE_1 = 0x4fdc79, EV_ZONE_2 = 0x4fdc77;

void sh_target_timed_event_init(const ShellContext* c, uint32_t object);
void sh_target_level_event_init(const ShellContext* c);
uint32_t sh_target_player_event_init(const ShellContext* c, uint32_t object, uint32_t player);
uint32_t sh_target_event_nop();
void event_destroyed_fx(ShellContext52* c);
// Its frame's first 8 bytes (slot 47) are the debris scratch.
void event_special_fx(ShellContext52* c);
void target_player_events(ShellContext52* c);
