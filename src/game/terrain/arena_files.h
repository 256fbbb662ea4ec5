// The arena's terrain files: the ramp tiles (RMP) and the ground zones (GRP),
// copied where the game keeps them, with the counts of each arena's presets.
#pragma once
#include "game/terrain/ground_probes.h"

#include <cstdint>

constexpr uint32_t TERRAIN_SCRATCH_WORD = 0xa3a5c8;
constexpr uint32_t RMP_BYTES = rmp_tile::size * RMP_TILES_MAX;
constexpr uint32_t GRP_BYTES = grp_data::size, GRP_ZONES_MAX = grp_data::zones;
constexpr int TERRAIN_ARENAS = 11;

struct terrain_preset {
    const char* rmp;
    const char* grp;
    int32_t tiles, extra_tiles, zones;
};
extern const terrain_preset TERRAIN_PRESETS[TERRAIN_ARENAS];

struct terrain_load_ctx {
    int32_t* tile_count;
    int32_t* extra_tiles;
    uint8_t* tiles;
    int32_t* zone_count;
    uint8_t* grp;
    uint8_t* scratch; // the engine's load buffer; null when there is none
    // Fills the 300-byte path of a file of a data kind; the game's result.
    int32_t (*build_path)(void* user, char* path, const char* name, int32_t kind);
    // Reads the whole file at path into dest; the bytes read, 0 or less for none.
    int32_t (*load)(void* user, uint8_t* dest, const char* path);
    void* user;
};

// Loads the file into the scratch buffer and copies size bytes of it to dest:
// what was read, the rest zero. The size, or 0 when there is no buffer.
uint32_t load_copy(const terrain_load_ctx* c, const char* name, uint8_t* dest, uint32_t size);
// Keeps the zone block's index bytes inside the tables they index.
void terrain_grp_clamp(uint8_t* grp);
// 0, or -1 for an index above 10.
int32_t world_terrain_load_rmp(uint32_t arena, const terrain_load_ctx* c);
int32_t world_terrain_load_grp(uint32_t arena, const terrain_load_ctx* c);

// fixed globals read elsewhere
// The guest address of the game's scratch buffer for a terrain file's copy, 0 none.
constexpr guest::ref<uint32_t> terrain_scratch{TERRAIN_SCRATCH_WORD};
