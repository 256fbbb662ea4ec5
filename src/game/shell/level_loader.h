// The level loader: the arena's and the cars' model and texture containers
// packed into the two level buffers, the per-level resets and initialisers,
// the cars bound to their records, and a front-end scene's files.
#pragma once
#include "game/render/models.h"
#include "game/shell/context.h"
#include "game/shell/game_flow.h"
#include "game/shell/game_setup.h"
#include "host/runtime/game_functions.h"

#include <cstdint>

// There are nine computer car records: more opponents than that cannot be chosen.
constexpr uint32_t SH_MAX_OPPONENTS = 9;

// The texture buffer after the model buffer (LEVEL_MODEL_BUFFER), ending where
// the next guest datum begins, and the level buffers' words.
constexpr uint32_t SH_TEXTURE_BUFFER = 0x74af98, SH_TEXTURE_END = 0x9f6918, SH_MODEL_USED = 0x9f6918,
                   SH_TEXTURE_USED = 0x9f691c, SH_PATH_BUFFER = 0x9f6920;

// level_load_assets's frame: the path, the texture sizes and registration
// results, the set-up and the two cursors, and the size word of the file open.
constexpr uint32_t SH_LEVEL_FRAME = 344;
constexpr uint32_t LF_PATH = 0, LF_ARENA_TEXTURES = 300, LF_PLAYER_PAGES = 304, LF_PLAYER_TEXTURES = 308,
                   LF_AI_PAGES = 312, LF_AI_TEXTURES = 316, LF_SETUP = 320, LF_AI_INDEX = 324,
                   LF_PLAYER_CURSOR = 328, LF_PLAYER_INDEX = 332, LF_AI_CURSOR = 336, LF_OPEN_SIZE = 340;
// level_files_load's 4096-byte frame: the model name, the texture name, the size word.
constexpr uint32_t SF_MODEL_NAME = 0, SF_TEXTURE_NAME = 1024, SF_OPEN_SIZE = 2048;

// Game functions the loader calls.
// Per-level resets and initialisers, each called in order without arguments.
using sh_level_resets = game_fn_table<gf::world_objects_clear, gf::obj_registries_reset, gf::cs_root_init,
                                      gf::debris_init, gf::scene_reg_reset, gf::view_init, gf::slots_clear>;
using sh_level_inits =
    game_fn_table<gf::level_entities_init, gf::target_pool_reset, gf::target_actors_reset, gf::lights_init,
                  gf::fx_counter_clear, gf::level_init_vehicles, gf::weapon_objects_reset, gf::landmarks_reset>;
inline constexpr const auto& SH_LEVEL_RESETS = sh_level_resets::addresses;
inline constexpr const auto& SH_LEVEL_INITS = sh_level_inits::addresses;
// The network point every machine reaches once its level is loaded.
constexpr uint32_t SH_SYNC_LOADED = 17;
// A human car record's network player id.
constexpr uint32_t HC_NET_ID = 2196;

// The car-type id of a car number: 0..11 (c + 2) x 16, 12 16, 13 224, 14 240, else -1.
uint32_t sh_car_type_id(uint32_t car);

// Loads the arena and every chosen car into the level buffers and runs the
// per-level resets and initialisers. frame: SH_LEVEL_FRAME bytes.
void level_load(const ShellContext* c, uint32_t frame, uint32_t setup);
// Sets the arena up and binds the chosen cars to their records; in a network
// game waits until every machine has loaded.
void session_cars(ShellContext52* c, uint32_t setup);
// Loads a front-end scene's model and texture files by its name (slot 47: a
// 4096-byte frame).
void level_files_load(ShellContext52* c, uint32_t name);
