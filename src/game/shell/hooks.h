// Host hooks of the hidden-car, playable-boss and hidden-arena settings that
// other parts' adapters call around the functions they bind. Declared weak, so
// an adapter built before them skips a hook that is not linked in. The model
// loader's hook is declared with the loader (render/models.h).
#pragma once
#include <cstdint>

// Before a background picture is loaded: the file name to load instead, or
// the one given.
__attribute__((weak)) uint32_t qolc_info_tim(uint32_t name);
// Around a level load (1 before, 0 after), after a front-end scene's files
// have loaded (its name), and on entering the car select.
__attribute__((weak)) void qolc_level_load(int flag);
__attribute__((weak)) void qolc_scene_loaded(uint32_t name);
__attribute__((weak)) void qolc_car_select_enter();
// Around the ending screen: 1 before, 0 after.
__attribute__((weak)) void qolc_ending(int flag);
// A pickup counter's value as taken: the value to use instead.
__attribute__((weak)) uint32_t qola_counter(uint32_t index, uint32_t value);
// Around the network host dialog's list building: 1 before, 0 after.
__attribute__((weak)) void qola_host_build(int flag);
// After a car's stats are made: the stats block and the car-type id (0 when missing).
__attribute__((weak)) void qolc_stats_done(uint32_t stats, uint32_t type_id);
// Before each update of a human car (0 when missing).
__attribute__((weak)) void qolc_player_frame(uint32_t car);
// After a saved game is read.
__attribute__((weak)) void qolc_save_loaded();
