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
constexpr auto F_DPC_SET_BASE = gf::en2_dpc_set_base;
constexpr auto F_CRT_SPRINTF = gf::crt_sprintf;
constexpr auto F_PATH_IN_PLACE = gf::en7_file_path_in_place;
constexpr auto F_FILE_OPEN = gf::en2_file_open;
constexpr auto F_FILE_READ = gf::en4_file_read;
constexpr auto F_FILE_CLOSE = gf::en2_close_handle;
constexpr auto F_TPC_REGISTER = gf::tpc_register;
constexpr auto F_DPC_LOAD_RELOCATE = gf::dpc_load_relocate;
constexpr auto F_CAR_TABLES_CLEAR = gf::carTablesClear;
constexpr auto F_SCREEN_BUFFER = gf::rt_screen_buffer;
constexpr auto F_SLOT_LIST_INIT = gf::en4_slot_list_init;
constexpr auto F_VIEW_CREATE = gf::viewCreate;
constexpr auto F_VIEW_SELECT = gf::en4_view_select;
constexpr auto F_LEVEL_INIT_WEAPONS = gf::level_init_weapons;
constexpr auto F_EFFECTS_RESET = gf::effects_reset;
constexpr auto F_FX_SPRITES_RESET = gf::fxSpritesReset;
constexpr auto F_MISSILES_CREATE = gf::missilesCreateObjects;
constexpr auto F_MISSILE_TRAILS_INIT = gf::missile_trails_init;
constexpr auto F_TEXTURES_LOAD = gf::en9_textures_load;
constexpr auto F_FX_COUNTER_CLEAR = gf::fxCounterClear;
constexpr auto F_ARENA_SETUP = gf::arenaSetup;
constexpr auto F_HUMAN_GET = gf::carsys_human_get;
constexpr auto F_BIND_HUMAN = gf::carBindHumanSlot;
constexpr auto F_BIND_AI = gf::car_bind_ai_by_type;
constexpr auto F_NET_IS_MULTIPLAYER = gf::net_is_multiplayer;
constexpr auto F_NET_FLAGS_RESET = gf::flags_50f8e0_reset;
constexpr auto F_NET_FLAGS_CLEAR = gf::flags_50f8e8_clear;
constexpr auto F_SESSION_COPY_NAMES = gf::session_copy_names;
constexpr auto F_SESSION_SET_CURRENT = gf::session_set_current;
constexpr auto F_DETAIL_APPLY = gf::detail_apply;
// Per-level resets and initialisers, each called in order without arguments.
using sh_level_resets = game_fn_table<gf::worldObjectsClear, gf::objRegistriesReset, gf::en4_cs_root_init, gf::debrisInit,
                                      gf::scene_reg_reset, gf::viewInit, gf::en2_slots_clear>;
using sh_level_inits =
    game_fn_table<gf::level_entities_init, gf::targetPoolReset, gf::targetActorsReset, gf::en7_lights_init,
                  gf::fxCounterClear, gf::level_init_vehicles, gf::weaponObjectsReset, gf::landmarks_reset>;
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
void sh5_level_load(const ShellContext* c, uint32_t frame, uint32_t setup);
// Sets the arena up and binds the chosen cars to their records; in a network
// game waits until every machine has loaded.
void sh2_session_cars(ShellContext52* c, uint32_t setup);
// Loads a front-end scene's model and texture files by its name (slot 47: a
// 4096-byte frame).
void sh2_level_files_load(ShellContext52* c, uint32_t name);
