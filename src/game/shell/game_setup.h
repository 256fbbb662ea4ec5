// The game set-up block that the screens fill and the session reads, and the
// game's name tables of cars and levels.
#pragma once
#include "game/guest/game_setup_record.h"
#include "game/shell/context.h"
#include "host/runtime/guest_record.h"

#include <cstdint>

// Non-zero once cars 12 and 13 may be chosen.
constexpr guest::ref<uint8_t> car12_unlocked{0x9f6c1c}, car13_unlocked{0x9f6c1d};

// Game types of network games.
constexpr uint8_t GS_NET_FIRST = 5, GS_NET_LAST = 7;
constexpr uint8_t GS_CAR_NONE = 255, GS_BOSS_CAR = 14;
constexpr int GS_CARS = 15, GS_LEVELS = 12;

// Game texts: a car's name when another network player holds it, the random
// car, and what an unknown car or level shows.
constexpr uint32_t T_CAR_TAKEN = 0x4e280c, T_RANDOM_CAR = 0x4e2819, T_NO_CAR = 0x4e2525;

uint32_t sh_game_type(const ShellContext* c);
uint32_t sh_game_event_type(const ShellContext* c);
// Tries left of player i.
uint32_t sh_game_mode(const ShellContext* c, uint32_t i);

// Name texts by guest address; levels count from 1 except in
// sh_menu_level_name_text, which counts from 0. Unknown numbers give level 9's text.
uint32_t sh_level_display_name(uint8_t level);
uint32_t sh_level_short_name(uint8_t level);
uint32_t sh_car_display_name(uint8_t car);
// The computer opponents of a tournament level; 0 outside 1..8.
uint32_t sh_tournament_opponents(uint8_t level);
uint32_t sh_menu_random_car_text();
uint32_t sh_menu_level_name_text(uint8_t level);

// 1 when the car may be chosen: cars 12 and 13 wait for their unlock byte.
uint32_t sh_car_unlocked(const ShellContext* c, uint32_t car);
// The car's name, or the taken text in a network game when another player holds it.
uint32_t sh_menu_car_name_text(const ShellContext* c, uint32_t car);
