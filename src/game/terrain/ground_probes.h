// Ground probes: which ground zone a point lies in, how high the ground is
// under it, and the four wheel probes of a car riding the arena's ramp tiles
// frame by frame. Records are reached by their guest addresses.
#pragma once
#include "host/runtime/guest_record.h"

#include <cstdint>

// Where the loaded arena's terrain lies in guest memory.
constexpr uint32_t TERRAIN_TILE_COUNT = 0x4fb174;
constexpr uint32_t TERRAIN_EXTRA_TILES = 0x4fb178;
constexpr uint32_t TERRAIN_TILES = 0x4fb17c;
constexpr uint32_t TERRAIN_GRP = 0x4fca18;
constexpr uint32_t TERRAIN_ZONE_COUNT = 0x4fe1ac;
constexpr int RMP_TILES_MAX = 225;

// One ramp tile. A ring sector keeps its radii and angles where a rectangle
// or triangle keeps its size and rotation.
struct rmp_tile : guest::record<rmp_tile, 28> {
    using record::record;
    // 0 rectangle, 1 right triangle, 2 ring sector.
    auto kind() const { return field<uint8_t, 0>(); }
    // Bilinear over the four corner heights.
    auto interpolated() const { return field<uint8_t, 1>(); }
    auto zone() const { return field<int16_t, 2>(); }
    auto width() const { return field<int16_t, 4>(); }
    auto depth() const { return field<int16_t, 6>(); }
    // Of the rotation, 4096 = 1.0.
    auto sine() const { return field<int16_t, 8>(); }
    auto cosine() const { return field<int16_t, 10>(); }
    auto inner_radius() const { return field<int16_t, 4>(); }
    auto outer_radius() const { return field<int16_t, 6>(); }
    auto start_angle() const { return field<int16_t, 8>(); }
    auto end_angle() const { return field<int16_t, 10>(); }
    // h0..h3: at local (0, 0), (width, 0), (0, depth), (width, depth).
    auto heights() const { return fields<int16_t, 12, 4>(); }
    auto origin_x() const { return field<int32_t, 20>(); }
    auto origin_y() const { return field<int32_t, 24>(); }

    static constexpr int kind_triangle = 1, kind_ring = 2;
};

// A zone's origin and its own floor height (whose low 16 bits are the height
// the probes start from).
struct zone_origin : guest::record<zone_origin, 12> {
    using record::record;
    auto x() const { return field<int32_t, 0>(); }
    auto y() const { return field<int32_t, 4>(); }
    auto floor_height() const { return field<int32_t, 8>(); }
};

// The ground zones of the loaded arena: 35 slots of per-zone tables.
struct grp_data : guest::record<grp_data, 6036> {
    using record::record;
    static constexpr int zones = 35;
    zone_origin origin(int32_t zone) const { return guest::element<zone_origin>(address() + 12, zone); }
    auto widths() const { return fields<int32_t, 432, 35>(); }
    auto depths() const { return fields<int32_t, 572, 35>(); }
    auto sines() const { return fields<int16_t, 712, 35>(); }
    auto cosines() const { return fields<int16_t, 782, 35>(); }
    auto rotated() const { return fields<uint8_t, 4562, 35>(); }
    // The ground-height search does not retry lower in the zone.
    auto final_zone() const { return fields<uint8_t, 4597, 35>(); }
    // Set: a wheel leaving the zone may drop to a lower one.
    auto cross_flags() const { return fields<uint8_t, 4632, 35>(); }
    // 0 rectangle, 1 hexagon, 2 right triangle.
    auto shapes() const { return fields<uint8_t, 4667, 35>(); }
    // The ground kind of each zone (water, fire ...).
    auto ground_kinds() const { return fields<uint8_t, 4702, 35>(); }
    // Indexed [row * 35 + column].
    auto route_speeds() const { return fields<uint8_t, 4737, 35 * 35>(); }
    auto first_tiles() const { return fields<uint8_t, 5962, 35>(); }
    auto last_tiles() const { return fields<uint8_t, 5997, 35>(); }
    // The zones the lookup walks.
    auto zone_count() const { return field<uint8_t, 6032>(); }
};

// A car's terrain header before its four wheel probes.
struct probe_motion_block : guest::record<probe_motion_block, 24> {
    using record::record;
    // -1 none.
    auto tile() const { return field<int16_t, 0>(); }
    auto landing_spread() const { return field<int16_t, 2>(); }
    auto contact_height() const { return field<int32_t, 4>(); }
    // The largest rise a probe climbs onto.
    auto step_limit() const { return field<int32_t, 8>(); }
    // x, y and height movement of the frame.
    auto movement() const { return fields<int32_t, 12, 3>(); }
};

// One wheel probe.
struct wheel_probe : guest::record<wheel_probe, 72> {
    using record::record;
    auto on_ground() const { return field<uint8_t, 0>(); }
    auto airborne() const { return field<uint8_t, 1>(); }
    auto landing_spark() const { return field<uint8_t, 2>(); }
    // Set by the car code: the probe stands on the zone floor.
    auto on_floor() const { return field<uint8_t, 3>(); }
    auto tile_found_flag() const { return field<uint8_t, 5>(); }
    auto bounce_rising() const { return field<uint8_t, 6>(); }
    auto bottomed() const { return field<uint8_t, 7>(); }
    auto on_moving_surface() const { return field<uint8_t, 8>(); }
    auto no_dust() const { return field<uint8_t, 9>(); }
    auto tile() const { return field<int16_t, 10>(); }
    auto tile_found() const { return field<int16_t, 12>(); }
    // 0 for the last tile, 1 for the one before.
    auto moving_surface() const { return field<int16_t, 14>(); }
    auto zone() const { return field<int16_t, 16>(); }
    auto air_ticks() const { return field<int16_t, 18>(); }
    // Height units per 32 ticks.
    auto vertical_speed() const { return field<int16_t, 20>(); }
    auto height() const { return field<int16_t, 22>(); }
    auto height_terms() const { return fields<int16_t, 24, 2>(); }
    auto floor_height() const { return field<int16_t, 28>(); }
    auto bounce_up() const { return field<int16_t, 30>(); }
    auto bounce_down() const { return field<int16_t, 32>(); }
    auto bounce_offset() const { return field<int16_t, 34>(); }
    auto ground() const { return field<int16_t, 36>(); }
    auto default_ground() const { return field<int16_t, 38>(); }
    auto ground_ticks_word() const { return field<int32_t, 38>(); }
    auto ground_ticks() const { return field<int16_t, 40>(); }
    // The probe height at take-off, raised to the highest of the flight.
    auto flight_height() const { return field<int16_t, 42>(); }
    auto gravity() const { return field<int16_t, 44>(); }
    auto body_offset() const { return fields<int32_t, 48, 3>(); }
    auto point() const { return fields<int32_t, 60, 3>(); }
    auto x() const { return field<int32_t, 60>(); }
    auto y() const { return field<int32_t, 64>(); }
    // The wheel's height.
    auto z() const { return field<int32_t, 68>(); }
};

// The loaded arena's tile count and the set-up block's event type.
constexpr guest::ref<int32_t> terrain_tile_count{0x4fb174};
constexpr guest::ref<uint8_t> game_event_type{0x624ec7};

// What the tile functions read of the loaded arena.
struct terrain_ctx {
    uint32_t tiles;       // guest address of the tile array
    int32_t tile_count;
    uint32_t first_tiles; // per-zone bytes
    uint32_t last_tiles;
    uint8_t event_type;
};
// The context of the loaded arena from its guest globals.
terrain_ctx terrain_ctx_loaded();

// True for an index into the per-zone tables; a lookup over no zones gives -1.
inline bool grp_zone_valid(int32_t zone) { return zone >= 0 && zone < grp_data::zones; }

int32_t grp_find_zone(uint32_t grp, int32_t x, int32_t y, int32_t height);
int32_t grp_ground_height(const terrain_ctx* ctx, uint32_t grp, int32_t x, int32_t y, int32_t height);
int rmp_tile_test(uint32_t motion, uint32_t probe, uint32_t tile, int32_t index);
int32_t rmp_height_rect(uint32_t tile, int32_t x, int32_t y);
int32_t rmp_height_ring(uint32_t tile, int32_t r, int32_t angle);
int32_t rmp_isqrt(int32_t value);
int32_t rmp_probe_slope(const terrain_ctx* ctx, uint32_t motion, uint32_t probe, int32_t index);
int rmp_probe_update(const terrain_ctx* ctx, uint32_t motion, uint32_t probe);
void rmp_probe_integrate(uint32_t probe, bool supported);
void rmp_probe_finish(int32_t speed, int32_t reference, uint32_t probe, bool supported);
int32_t rmp_extra_tiles(uint8_t event_type, int32_t zone);
