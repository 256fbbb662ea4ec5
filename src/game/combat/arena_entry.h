// Entering a level's arena: the radar, the car models, the main view and,
// when the arena is another than the one loaded, its lights, fog and files.
#pragma once
#include "game/combat/round.h"
#include "host/runtime/game_fn.h"

#include <cstdint>

struct cb2_arena_row {
    uint8_t red, green, blue;
    int8_t arena_byte; // -1 keeps the byte of the arena before
    uint32_t calls[4];
};
// Rows for arena ids 1..12; a row whose first call is 0 is missing.
extern const cb2_arena_row CB2_ARENAS[12];
extern const cb2_arena_row CB2_ARENA_DEFAULT;
// The row an arena id takes: its own, or the default one.
const cb2_arena_row& cb2_arena_row_of(int32_t arena);

namespace cb2 {
constexpr game_fn<0x4367f4, 0> RADAR_INIT{};
constexpr game_fn<0x470650, 2> CHOICE_REGISTER{};
constexpr game_fn<0x46cb9c, 0> SCREEN_BUFFER{};
constexpr game_fn<0x494610, 7> VIEW_CREATE{};
constexpr game_fn<0x49456c, 1> VIEW_SELECT{};
constexpr game_fn<0x492d90, 0> CS_ALLOC{};
constexpr game_fn<0x494bfc, 2> VIEW_SET_TARGET{};
constexpr game_fn<0x43bd60, 0> START_NODES_CLEAR{};
constexpr game_fn<0x46fc90, 1> SOUND_ARENA_SET{};
constexpr game_fn<0x4952f4, 4> MODEL_SET_POSITION{};
constexpr game_fn<0x49517c, 4> LIGHT_DIRECTION{};
constexpr game_fn<0x49527c, 5> LIGHT_POS{};
constexpr game_fn<0x494d80, 3> FOG_SET_COLOR{};
constexpr game_fn<0x4107c0, 0> FIND_ZONES{};
constexpr game_fn<0x411270, 0> LANDMARK_MARK{};
constexpr game_fn<0x453fac, 1> WARPS_SETUP{};
} // namespace cb2

void cb2_arena_setup(int32_t arena, const cb_env* e);
