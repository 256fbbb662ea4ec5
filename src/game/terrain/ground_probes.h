// Ground probes: which ground zone a point lies in, how high the ground is
// under it, and the four wheel probes of a car riding the arena's ramp tiles
// frame by frame. Records are reached by their guest addresses.
#pragma once
#include <cstdint>

// Where the loaded arena's terrain lies in guest memory.
constexpr uint32_t TERRAIN_TILE_COUNT = 0x4fb174;
constexpr uint32_t TERRAIN_EXTRA_TILES = 0x4fb178;
constexpr uint32_t TERRAIN_TILES = 0x4fb17c;
constexpr uint32_t TERRAIN_GRP = 0x4fca18;
constexpr uint32_t TERRAIN_ZONE_COUNT = 0x4fe1ac;
constexpr uint32_t GAME_EVENT_TYPE = 0x624ec7; // byte of the set-up block
constexpr uint32_t RMP_TILE_SIZE = 28;
constexpr int RMP_TILES_MAX = 225;

// One ramp tile.
namespace rmp {
constexpr uint32_t KIND = 0;   // 0 rectangle, 1 right triangle, 2 ring sector
constexpr uint32_t INTERP = 1; // bilinear over the four corners
constexpr uint32_t ZONE = 2;
constexpr uint32_t WIDTH = 4;  // ring: inner radius
constexpr uint32_t DEPTH = 6;  // ring: outer radius
constexpr uint32_t SIN = 8;    // ring: start angle
constexpr uint32_t COS = 10;   // ring: end angle
constexpr uint32_t H0 = 12;    // four int16 corner heights
constexpr uint32_t ORIGIN_X = 20;
constexpr uint32_t ORIGIN_Y = 24;
constexpr int KIND_TRIANGLE = 1, KIND_RING = 2;
} // namespace rmp

// The ground-zone block: 35 zone slots whatever the arena's count.
namespace grp {
constexpr int ZONES = 35;
constexpr uint32_t SIZE = 6036;
constexpr uint32_t ORIGIN = 12;     // per zone int32 x, y, floor height
constexpr uint32_t WIDTH = 432;     // int32
constexpr uint32_t DEPTH = 572;     // int32
constexpr uint32_t SIN = 712;       // int16
constexpr uint32_t COS = 782;       // int16
constexpr uint32_t ROTATED = 4562;
constexpr uint32_t FINAL = 4597;    // the height search does not retry lower
constexpr uint32_t CROSS_FLAG = 4632;
constexpr uint32_t SHAPE = 4667;    // 0 rectangle, 1 hexagon, 2 right triangle
constexpr uint32_t GROUND_KIND = 4702;
constexpr uint32_t FIRST_TILE = 5962;
constexpr uint32_t LAST_TILE = 5997;
constexpr uint32_t COUNT = 6032;    // byte: the zones the lookup walks
constexpr uint32_t floor_at(int zone) { return ORIGIN + 8 + 12 * uint32_t(zone); }
} // namespace grp

// A car's 24-byte probe header.
namespace probe_motion {
constexpr uint32_t TILE = 0;  // int16, -1 none
constexpr uint32_t STEP = 8;  // int32: the largest rise a probe climbs onto
constexpr uint32_t MOVE = 12; // 3 x int32: x, y, height movement of the frame
} // namespace probe_motion

// One 72-byte wheel probe.
namespace wheel {
constexpr uint32_t ON_GROUND = 0, AIRBORNE = 1, FLOOR = 3, FOUND = 5, ON_MOVING = 8;
constexpr uint32_t TILE = 10, TILE_FOUND = 12, MOVING_NUMBER = 14, ZONE = 16; // int16
constexpr uint32_t AIR_TICKS = 18, VSPEED = 20, HEIGHT = 22, FLOOR_HEIGHT = 28; // int16
constexpr uint32_t GROUND = 36, DEFAULT_GROUND = 38, GROUND_TICKS = 40, FLIGHT = 42, GRAVITY = 44; // int16
constexpr uint32_t X = 60, Y = 64, Z = 68; // int32
constexpr uint32_t SIZE = 72;
} // namespace wheel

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
inline bool grp_zone_valid(int32_t zone) { return zone >= 0 && zone < grp::ZONES; }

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
