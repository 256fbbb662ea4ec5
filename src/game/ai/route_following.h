// Route following: a computer car drives from route node to route node and
// finds its way toward its target's zone through the arena's zone tables.
// Links, counts and zones out of range count as none: nothing is read outside
// the node array or the zone tables.
#pragma once
#include "game/ai/driver_env.h"

#include <cstdint>

// route_node, 24 bytes.
namespace route_node {
constexpr uint32_t SIZE = 24, X = 0, Z = 4, Y = 8, LINKS = 10, CLASSES = 18, LINK_COUNT = 22, ZONE = 23;
constexpr int MAX_LINKS = 4;
} // namespace route_node

// The AI's tables in the ground-zone block.
namespace zone_table {
constexpr int ZONES = 35;
constexpr uint32_t RECORDS = 12, WIDTH = 432, DEPTH = 572, GATEWAY = 852, NEXT_ZONE = 2077, FORCED = 3302,
                   AMBUSH = 4527, ROTATED = 4562, KEEP_IN = 4632, EDGE_CLASS = 4667;
} // namespace zone_table

int32_t ai_nearest_node(uint32_t car, const ai_env* env);
// The same for a point and ground zone.
int32_t ai_nearest_node_at(const ai_env* env, int32_t x, int32_t z, int32_t y, int32_t zone);
void ai_place_on_route_node(uint32_t car, const ai_env* env);
int32_t ai_choose_next_node(uint32_t car, int32_t node, const ai_env* env);
void ai_advance_route_node(uint32_t car, const ai_env* env);
void ai_set_segment_speed(uint32_t car, bool full, const ai_env* env);
void ai_route_lateral_offset(uint32_t car, int32_t* out, bool current);
void ai_set_pass_lane(uint32_t car, int side);
void ai_set_route_aim_point(uint32_t car, const ai_env* env);
int32_t ai_goal_bearing(uint32_t car);
void ai_goal2_bearing(uint32_t car);
void ai_update_stuck(uint32_t car, const ai_env* env);
void ai_replan_route(uint32_t car, const ai_env* env);
void ai_reroute_zone(int32_t zone, int32_t node, const ai_env* env);
void ai_roll_take_route(uint32_t car, const ai_env* env);
int ai_near_zone_edge(uint32_t car, const ai_env* env);
void probes_floor(const guest_region_table* mem, uint32_t probes, int32_t height);
// choose, stuck, segment speed and advance, with the given node.
void ai_route_step(uint32_t car, int32_t node, const ai_env* env);
