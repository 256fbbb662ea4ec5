// Host hooks of the game flow, the boss-car and hidden-car settings that the
// 3D pipeline's and the shell's adapters call. Until they are built they are
// not linked in, and the callers skip them.
#pragma once
#include <cstdint>

// After a model container's roots are relocated and scanned; may add records
// for the boss car's parts once per level load. The loader relies on no result.
__attribute__((weak)) void qolc_model_loaded(uint32_t container);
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
