/*
 * Builds a test terrain by clearing the guest's zone and tile tables and then filling single
 * records from plain specs. zone() and tile() write a whole record and raise the counts, while
 * tiles_of() ties a zone to its tiles. These calls can come in any order after the constructor.
 */
#include "kit/terrain.h"

#include "game/terrain/ground_probes.h"
#include "host/runtime/guest_mem.h"

#include <algorithm>

namespace kit {

terrain::terrain()
{
    g_fill(TERRAIN_TILE_COUNT, 0, TERRAIN_ZONE_COUNT + 4 - TERRAIN_TILE_COUNT);
    // The range includes both ends, so first 1 and last 0 is empty; the zeroes left by the fill
    // would give each zone tile 0.
    for (int z = 0; z < grp_data::zones; z++)
        tiles_of(z, 1, 0);
}

void terrain::zone(int z, const zone_spec& s)
{
    const grp_data g{TERRAIN_GRP};
    const uint32_t i = uint32_t(z);
    g.origin(z).x() = s.x;
    g.origin(z).y() = s.y;
    g.origin(z).floor_height() = s.floor;
    g.widths()[i] = s.width;
    g.depths()[i] = s.depth;
    g.sines()[i] = s.sin;
    g.cosines()[i] = s.cos;
    g.rotated()[i] = s.rotated;
    g.final_zone()[i] = s.final;
    g.cross_flags()[i] = s.cross;
    g.shapes()[i] = uint8_t(s.shape);
    g.ground_kinds()[i] = s.kind;
    // Setting zone 4 makes the count 5, and setting zone 1 afterwards leaves it at 5. The separate
    // count word is kept equal to this byte.
    g.zone_count() = uint8_t(std::max<int>(g.zone_count(), z + 1));
    g_wr32(TERRAIN_ZONE_COUNT, g.zone_count());
}

void terrain::tile(int index, const tile_spec& s)
{
    const rmp_tile t = guest::element<rmp_tile>(TERRAIN_TILES, index);
    t.kind() = s.kind;
    t.interpolated() = s.interp;
    t.width() = s.width;
    t.depth() = s.depth;
    t.sine() = s.sin;
    t.cosine() = s.cos;
    for (uint32_t k = 0; k < 4; k++)
        t.heights()[k] = s.h[k];
    t.origin_x() = s.x;
    t.origin_y() = s.y;
    g_wr32(TERRAIN_TILE_COUNT, uint32_t(std::max<int32_t>(int32_t(g_rd32(TERRAIN_TILE_COUNT)), index + 1)));
}

void terrain::tiles_of(int z, int first, int last)
{
    const grp_data g{TERRAIN_GRP};
    g.first_tiles()[uint32_t(z)] = uint8_t(first);
    g.last_tiles()[uint32_t(z)] = uint8_t(last);
}

void terrain::event_type(uint8_t e)
{
    game_event_type = e;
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
