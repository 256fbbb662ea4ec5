/*
 * Fills an arena's tile block and zone block from two files, both going through the context's one
 * scratch buffer. Each loader checks the arena index first, then writes the preset's counts
 * through the context's pointers and copies the file. The zone loader goes on to clamp the bytes
 * that later serve as table indices.
 */
#include "game/terrain/arena_files.h"

#include "host/runtime/game_files.h"

#include <cstring>
#include <initializer_list>
#include <string>

// The row number is the arena index. The numbers are tiles, extra tiles and zones: the sixth row
// has 200 tiles, 2 extra and 25 zones.
const terrain_preset TERRAIN_PRESETS[TERRAIN_ARENAS] = {
    {"TERRAIN\\FWY.RMP", "TERRAIN\\FWY.GRP", 128, 0, 19},       {"TERRAIN\\DISH.RMP", "TERRAIN\\DISH.GRP", 56, 0, 12},
    {"TERRAIN\\ICE.RMP", "TERRAIN\\ICE.GRP", 141, 0, 35},       {"TERRAIN\\LAVA.RMP", "TERRAIN\\LAVA.GRP", 206, 0, 23},
    {"TERRAIN\\PARIS.RMP", "TERRAIN\\PARIS.GRP", 67, 0, 22},    {"TERRAIN\\HKONG.RMP", "TERRAIN\\HKONG.GRP", 200, 2, 25},
    {"TERRAIN\\ROOF.RMP", "TERRAIN\\ROOF.GRP", 26, 0, 24},      {"TERRAIN\\DEN.RMP", "TERRAIN\\DEN.GRP", 8, 0, 7},
    {"TERRAIN\\SWAMP.RMP", "TERRAIN\\SWAMP.GRP", 50, 0, 2},     {"TERRAIN\\CYB.RMP", "TERRAIN\\CYB.GRP", 46, 0, 2},
    {"TERRAIN\\SROOF.RMP", "TERRAIN\\SROOF.GRP", 10, 0, 14}};

namespace {

constexpr int32_t DATA_KIND = 2;

} // namespace

uint32_t load_copy(const terrain_load_ctx* c, const char* name, uint8_t* dest, uint32_t size)
{
    // Without the engine's buffer there is nowhere to read the file into.
    if (!c->scratch)
        return 0;
    char path[300] = {};
    c->build_path(c->user, path, name, DATA_KIND);
    const int32_t got = c->load(c->user, c->scratch, path);
    // With size 100, a read of 60 keeps 60 bytes and zeroes 40, and a read of 0 or less zeroes all
    // 100.
    const uint32_t kept = got <= 0 ? 0 : uint32_t(got) < size ? uint32_t(got) : size;
    memcpy(dest, c->scratch, kept);
    memset(dest + kept, 0, size - kept);
    if (kept < size)
        rt_file_unread(path, ("it holds " + std::to_string(got < 0 ? 0 : got) + " of its " + std::to_string(size) +
                              " bytes")
                                 .c_str());
    // A short or failed read still returns size, so the zone loader clamps a zeroed block too.
    return size;
}

void terrain_grp_clamp(uint8_t* g)
{
    // The block's view at address 0: a field's address is its offset in g.
    const grp_data layout{};
    uint8_t& count = g[layout.zone_count().address()];
    if (count > GRP_ZONES_MAX)
        count = GRP_ZONES_MAX;
    // Clamps the slots past the count as well.
    for (uint32_t z = 0; z < GRP_ZONES_MAX; z++)
        for (uint32_t at : {layout.first_tiles()[z].address(), layout.last_tiles()[z].address()})
            if (g[at] >= RMP_TILES_MAX)
                g[at] = RMP_TILES_MAX - 1;
}

int32_t world_terrain_load_rmp(uint32_t arena, const terrain_load_ctx* c)
{
    if (arena >= uint32_t(TERRAIN_ARENAS))
        return -1;
    const terrain_preset& p = TERRAIN_PRESETS[arena];
    *c->tile_count = p.tiles;
    *c->extra_tiles = p.extra_tiles;
    load_copy(c, p.rmp, c->tiles, RMP_BYTES);
    return 0;
}

int32_t world_terrain_load_grp(uint32_t arena, const terrain_load_ctx* c)
{
    if (arena >= uint32_t(TERRAIN_ARENAS))
        return -1;
    const terrain_preset& p = TERRAIN_PRESETS[arena];
    *c->zone_count = p.zones;
    if (load_copy(c, p.grp, c->grp, GRP_BYTES))
        terrain_grp_clamp(c->grp);
    return 0;
}
