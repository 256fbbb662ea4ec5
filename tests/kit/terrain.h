// A synthetic arena terrain written straight into the guest tables the
// probes read: ground zones in the zone block, ramp tiles in the tile array.
#pragma once
#include <cstdint>

namespace kit {

struct zone_spec {
    int32_t x = 0, y = 0, width = 0, depth = 0, floor = 0;
    int shape = 0;             // 0 rectangle, 1 hexagon, 2 right triangle
    int16_t sin = 0, cos = 0;  // rotation, used when rotated
    bool rotated = false;
    bool final = false;        // the height search stops in this zone
    uint8_t cross = 0;         // the zone-crossing flag
    uint8_t kind = 0;          // ground kind
};

struct tile_spec {
    uint8_t kind = 0, interp = 0;
    int16_t width = 0, depth = 0; // ring: inner and outer radius
    int16_t sin = 0, cos = 4096;  // ring: start and end angle
    int16_t h[4] = {0, 0, 0, 0};
    int32_t x = 0, y = 0;
};

// Zones and tiles from empty tables: the zone count byte follows the highest
// zone set, the tile count the highest tile, and a zone has no tiles until
// given a range.
struct terrain {
    terrain();
    void zone(int z, const zone_spec& s);
    void tile(int index, const tile_spec& s);
    void tiles_of(int z, int first, int last);
    void event_type(uint8_t e);
};

// A level tile of the given size and height at (x, y).
tile_spec flat_tile(int32_t x, int32_t y, int16_t width, int16_t depth, int16_t height);

} // namespace kit
