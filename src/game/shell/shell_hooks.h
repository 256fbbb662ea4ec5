// Host hooks of the game flow that the 3D pipeline and the background
// picture's adapter call. Until they are built they are not linked in, and
// the callers skip them.
#pragma once
#include <cstdint>

// After a model container's roots are relocated and scanned; may add records
// for the boss car's parts once per level load. The loader relies on no result.
__attribute__((weak)) void qolc_model_loaded(uint32_t container);
// Before a background picture is loaded: the file name to load instead, or
// the one given.
__attribute__((weak)) uint32_t qolc_info_tim(uint32_t name);
