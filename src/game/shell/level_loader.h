// The level loader: the arena's and the cars' model and texture containers
// packed into the two level buffers, the per-level resets and initialisers,
// the cars bound to their records, and a front-end scene's files.
#pragma once
#include "game/shell/context.h"
#include "game/shell/game_flow.h"
#include "game/shell/game_setup.h"
#include "host/runtime/game_fn.h"

#include <cstdint>

// There are nine computer car records: more opponents than that cannot be chosen.
constexpr uint32_t SH_MAX_OPPONENTS = 9;

// The level buffers, each ending where the next guest datum begins, and their words.
constexpr uint32_t SH_MODEL_BUFFER = 0x626018, SH_MODEL_END = 0x74af98, SH_TEXTURE_BUFFER = 0x74af98,
                   SH_TEXTURE_END = 0x9f6918, SH_MODEL_USED = 0x9f6918, SH_TEXTURE_USED = 0x9f691c,
                   SH_PATH_BUFFER = 0x9f6920;

// level_load_assets's frame: the path, the texture sizes and registration
// results, the set-up and the two cursors, and the size word of the file open.
constexpr uint32_t SH_LEVEL_FRAME = 344;
constexpr uint32_t LF_PATH = 0, LF_ARENA_TEXTURES = 300, LF_PLAYER_PAGES = 304, LF_PLAYER_TEXTURES = 308,
                   LF_AI_PAGES = 312, LF_AI_TEXTURES = 316, LF_SETUP = 320, LF_AI_INDEX = 324,
                   LF_PLAYER_CURSOR = 328, LF_PLAYER_INDEX = 332, LF_AI_CURSOR = 336, LF_OPEN_SIZE = 340;
// level_files_load's 4096-byte frame: the model name, the texture name, the size word.
constexpr uint32_t SF_MODEL_NAME = 0, SF_TEXTURE_NAME = 1024, SF_OPEN_SIZE = 2048;

// Game functions the loader calls.
constexpr game_fn<0x49ee90, 1> F_DPC_SET_BASE{};
constexpr game_fn<0x4b27e6, 4, 5> F_CRT_SPRINTF{};
constexpr game_fn<0x499564, 2> F_PATH_IN_PLACE{};
constexpr game_fn<0x498b38, 2> F_FILE_OPEN{};
constexpr game_fn<0x498bb8, 3> F_FILE_READ{};
constexpr game_fn<0x498cb0, 1> F_FILE_CLOSE{};
constexpr game_fn<0x496fd8, 2> F_TPC_REGISTER{};
constexpr game_fn<0x4502b0, 2> F_DPC_LOAD_RELOCATE{};
constexpr game_fn<0x4575c0, 2> F_CAR_TABLES_CLEAR{};
constexpr game_fn<0x46cb9c, 0> F_SCREEN_BUFFER{};
constexpr game_fn<0x496718, 2> F_SLOT_LIST_INIT{};
constexpr game_fn<0x494610, 7> F_VIEW_CREATE{};
constexpr game_fn<0x49456c, 1> F_VIEW_SELECT{};
constexpr game_fn<0x44f130, 1> F_LEVEL_INIT_WEAPONS{};
constexpr uint32_t F_EFFECTS_RESET = 0x412dac;
constexpr game_fn<0x451458, 0> F_FX_SPRITES_RESET{};
constexpr uint32_t F_MISSILES_CREATE = 0x413960;
constexpr uint32_t F_MISSILE_TRAILS_INIT = 0x4133d0;
constexpr game_fn<0x497390, 0, 1> F_TEXTURES_LOAD{};
constexpr game_fn<0x45029c, 0> F_FX_COUNTER_CLEAR{};
constexpr game_fn<0x4576a8, 1> F_ARENA_SETUP{};
constexpr game_fn<0x45afbc, 1> F_HUMAN_GET{};
constexpr game_fn<0x45803c, 2> F_BIND_HUMAN{};
constexpr game_fn<0x458340, 2> F_BIND_AI{};
constexpr game_fn<0x4632b0, 0> F_NET_IS_MULTIPLAYER{};
constexpr uint32_t F_NET_FLAGS_RESET = 0x464dcc;
constexpr uint32_t F_NET_FLAGS_CLEAR = 0x464ff8;
constexpr uint32_t F_SESSION_COPY_NAMES = 0x464ef4;
constexpr game_fn<0x463514, 1> F_SESSION_SET_CURRENT{};
constexpr game_fn<0x46c3f4, 0> F_DETAIL_APPLY{};
// Per-level resets and initialisers, each called in order without arguments.
constexpr uint32_t SH_LEVEL_RESETS[] = {0x452d90, 0x4707f8, 0x492df4, 0x489a00, 0x4a129c, 0x493aa4, 0x499960};
constexpr uint32_t SH_LEVEL_INITS[] = {0x449844, 0x470b20, 0x47129c, 0x495328,
                                       0x45029c, 0x453b68, 0x447d30, 0x410700};
// The network point every machine reaches once its level is loaded.
constexpr uint32_t SH_SYNC_LOADED = 17;
// A human car record's network player id.
constexpr uint32_t HC_NET_ID = 2196;

// The car-type id of a car number: 0..11 (c + 2) x 16, 12 16, 13 224, 14 240, else -1.
uint32_t sh_car_type_id(uint32_t car);

// Loads the arena and every chosen car into the level buffers and runs the
// per-level resets and initialisers. frame: SH_LEVEL_FRAME bytes.
void sh5_level_load(const ShellContext* c, uint32_t frame, uint32_t setup);
// Sets the arena up and binds the chosen cars to their records; in a network
// game waits until every machine has loaded.
void sh2_session_cars(ShellContext52* c, uint32_t setup);
// Loads a front-end scene's model and texture files by its name (slot 47: a
// 4096-byte frame).
void sh2_level_files_load(ShellContext52* c, uint32_t name);
