// The level loader: the arena's and the cars' model and texture containers
// packed into the two level buffers, the per-level resets and initialisers,
// the cars bound to their records, and a front-end scene's files.
#pragma once
#include "game/render/models.h"
#include "game/shell/context.h"
#include "game/shell/game_flow.h"
#include "game/shell/game_setup.h"
#include "host/runtime/game_functions.h"
#include "host/runtime/guest_record.h"

#include <cstdint>

// There are nine computer car records: more opponents than that cannot be chosen.
constexpr uint32_t SH_MAX_OPPONENTS = 9;

// The texture buffer after the model buffer (LEVEL_MODEL_BUFFER), ending where
// the next guest datum begins, and the level buffers' words.
constexpr uint32_t SH_TEXTURE_BUFFER = 0x74af98, SH_TEXTURE_END = 0x9f6918, SH_PATH_BUFFER = 0x9f6920;
// The bytes of the two level buffers in use.
constexpr guest::ref<uint32_t> level_models_used{0x9f6918}, level_textures_used{0x9f691c};

// level_load_assets's frame: the path, the texture sizes and registration
// results, the set-up and the two cursors, and the size word of the file open.
struct level_frame : guest::record<level_frame, 344> {
    using record::record;
    auto path() const { return fields<char, 0, 300>(); }
    auto arena_textures() const { return field<uint32_t, 300>(); }
    // The registration result and the texture file's size of the car being loaded.
    auto player_pages() const { return field<uint32_t, 304>(); }
    auto player_textures() const { return field<uint32_t, 308>(); }
    auto ai_pages() const { return field<uint32_t, 312>(); }
    auto ai_textures() const { return field<uint32_t, 316>(); }
    auto setup() const { return field<uint32_t, 320>(); }
    auto ai_index() const { return field<uint32_t, 324>(); }
    // Cursors into the set-up, one byte on per car.
    auto player_cursor() const { return field<uint32_t, 328>(); }
    auto player_index() const { return field<uint32_t, 332>(); }
    auto ai_cursor() const { return field<uint32_t, 336>(); }
    auto open_size() const { return field<uint32_t, 340>(); }
};
constexpr uint32_t SH_LEVEL_FRAME = level_frame::size;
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
