// Entering a level's arena: the radar, the car models, the main view and,
// when the arena is another than the one loaded, its lights, fog and files.
#pragma once
#include "game/combat/round.h"
#include "host/runtime/game_functions.h"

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
constexpr auto RADAR_INIT = gf::radar_init;
constexpr auto CHOICE_REGISTER = gf::objRegistryChoiceRegister;
constexpr auto SCREEN_BUFFER = gf::rt_screen_buffer;
constexpr auto VIEW_CREATE = gf::viewCreate;
constexpr auto VIEW_SELECT = gf::en4_view_select;
constexpr auto CS_ALLOC = gf::en2_cs_alloc;
constexpr auto VIEW_SET_TARGET = gf::view_set_target;
constexpr auto START_NODES_CLEAR = gf::startNodesClearUsed;
constexpr auto SOUND_ARENA_SET = gf::set_621168;
constexpr auto MODEL_SET_POSITION = gf::en4_model_set_position;
constexpr auto LIGHT_DIRECTION = gf::lightSetEnvDirection;
constexpr auto LIGHT_POS = gf::light_set_pos;
constexpr auto FOG_SET_COLOR = gf::fog_set_color;
constexpr auto FIND_ZONES = gf::event_objects_find_zones;
constexpr auto LANDMARK_MARK = gf::landmark_b_mark;
constexpr auto WARPS_SETUP = gf::worldWarpsSetup;
} // namespace cb2

void cb2_arena_setup(int32_t arena, const cb_env* e);
