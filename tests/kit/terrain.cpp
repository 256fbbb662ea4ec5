#include "kit/terrain.h"

#include "game/terrain/ground_probes.h"
#include "host/runtime/guest_mem.h"

#include <algorithm>

namespace kit {

terrain::terrain()
{
    g_fill(TERRAIN_TILE_COUNT, 0, TERRAIN_ZONE_COUNT + 4 - TERRAIN_TILE_COUNT);
    for (int z = 0; z < grp::ZONES; z++)
        tiles_of(z, 1, 0);
}

void terrain::zone(int z, const zone_spec& s)
{
    const uint32_t g = TERRAIN_GRP;
    g_wr32(g + grp::ORIGIN + 12 * z, uint32_t(s.x));
    g_wr32(g + grp::ORIGIN + 12 * z + 4, uint32_t(s.y));
    g_wr32(g + grp::floor_at(z), uint32_t(s.floor));
    g_wr32(g + grp::WIDTH + 4 * z, uint32_t(s.width));
    g_wr32(g + grp::DEPTH + 4 * z, uint32_t(s.depth));
    g_wr16(g + grp::SIN + 2 * z, uint16_t(s.sin));
    g_wr16(g + grp::COS + 2 * z, uint16_t(s.cos));
    g_wr8(g + grp::ROTATED + z, s.rotated);
    g_wr8(g + grp::FINAL + z, s.final);
    g_wr8(g + grp::CROSS_FLAG + z, s.cross);
    g_wr8(g + grp::SHAPE + z, uint8_t(s.shape));
    g_wr8(g + grp::GROUND_KIND + z, s.kind);
    g_wr8(g + grp::COUNT, uint8_t(std::max<int>(g_rd8(g + grp::COUNT), z + 1)));
    g_wr32(TERRAIN_ZONE_COUNT, g_rd8(g + grp::COUNT));
}

void terrain::tile(int index, const tile_spec& s)
{
    const uint32_t t = TERRAIN_TILES + RMP_TILE_SIZE * uint32_t(index);
    g_wr8(t + rmp::KIND, s.kind);
    g_wr8(t + rmp::INTERP, s.interp);
    g_wr16(t + rmp::WIDTH, uint16_t(s.width));
    g_wr16(t + rmp::DEPTH, uint16_t(s.depth));
    g_wr16(t + rmp::SIN, uint16_t(s.sin));
    g_wr16(t + rmp::COS, uint16_t(s.cos));
    for (int k = 0; k < 4; k++)
        g_wr16(t + rmp::H0 + 2 * k, uint16_t(s.h[k]));
    g_wr32(t + rmp::ORIGIN_X, uint32_t(s.x));
    g_wr32(t + rmp::ORIGIN_Y, uint32_t(s.y));
    g_wr32(TERRAIN_TILE_COUNT, uint32_t(std::max<int32_t>(int32_t(g_rd32(TERRAIN_TILE_COUNT)), index + 1)));
}

void terrain::tiles_of(int z, int first, int last)
{
    g_wr8(TERRAIN_GRP + grp::FIRST_TILE + z, uint8_t(first));
    g_wr8(TERRAIN_GRP + grp::LAST_TILE + z, uint8_t(last));
}

void terrain::event_type(uint8_t e)
{
    g_wr8(GAME_EVENT_TYPE, e);
}

tile_spec flat_tile(int32_t x, int32_t y, int16_t width, int16_t depth, int16_t height)
{
    tile_spec s;
    s.width = width;
    s.depth = depth;
    s.h[0] = s.h[1] = s.h[2] = s.h[3] = height;
    s.x = x;
    s.y = y;
    return s;
}

} // namespace kit
