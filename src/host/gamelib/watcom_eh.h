// The game runtime's exit and array-unwinding routines, its fatal exit,
// library slot objects and string duplication (table watcom_eh).
#pragma once
#include <cstdint>

// The library's copy of the world coordinate shift (lib_set_4e8f88 stores it).
constexpr uint32_t LIB_WORLD_SHIFT = 0x4e8f88;

// The bound functions; argument words in the game's register order.
uint64_t e_array_destroy(const uint32_t* w, int n);
uint64_t e_exit_unwind(const uint32_t* w, int n);
uint64_t e_slot_ctor(const uint32_t* w, int n);
uint64_t e_slot_dtor(const uint32_t* w, int n);
uint64_t e_fatal(const uint32_t* w, int n);
uint64_t e_world_shift_set(const uint32_t* w, int n);
uint64_t e_strdup(const uint32_t* w, int n);

// The table's function, registered as area watcom_eh.
void rt_bind_watcom_eh();
