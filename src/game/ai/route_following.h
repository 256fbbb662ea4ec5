// Route following: a computer car drives from route node to route node and
// finds its way toward its target's zone through the arena's zone tables.
// Links, counts and zones out of range count as none: nothing is read outside
// the node array or the zone tables.
#pragma once
#include "game/ai/driver_env.h"
#include "host/runtime/guest_record.h"

#include <cstdint>

// A node of the arena's route graph.
struct route_graph_node : guest::record<route_graph_node, 24> {
    using record::record;
    static constexpr int MAX_LINKS = 4;
    auto x() const { return field<int32_t, 0>(); }
    auto z() const { return field<int32_t, 4>(); }
    // The floor height.
    auto y() const { return field<int16_t, 8>(); }
    // Indexes of the linked nodes.
    auto links() const { return fields<int16_t, 10, 4>(); }
    // The speed class of each link.
    auto link_classes() const { return fields<int8_t, 18, 4>(); }
    // 0 to 4.
    auto link_count() const { return field<int8_t, 22>(); }
    auto zone() const { return field<int8_t, 23>(); }
};

// The AI's tables in the ground-zone block. A zone is 0..34; a zone pair's
// entry is [from zone x 35 + to zone].
struct zone_routes : guest::record<zone_routes, 5962> {
    using record::record;
    static constexpr int ZONES = 35;
    // Per zone: x and z of the zone box's low corner, and its floor height.
    auto zone_records() const { return fields<int32_t, 12, 105>(); }
    auto widths() const { return fields<int32_t, 432, 35>(); }
    auto depths() const { return fields<int32_t, 572, 35>(); }
    // The route node to head for; negative: none.
    auto gateways() const { return fields<int8_t, 852, 1225>(); }
    // The next zone on the way.
    auto next_zones() const { return fields<int8_t, 2077, 1225>(); }
    // An ambush node; 0 none, negative the current node.
    auto forced_nodes() const { return fields<int8_t, 3302, 1225>(); }
    // A zone's ambush range, in units of 64.
    auto ambush_ranges() const { return fields<int8_t, 4527, 35>(); }
    // The zone box is turned: no edge test.
    auto rotated() const { return fields<uint8_t, 4562, 35>(); }
    // The next link must stay inside the zone.
    auto keep_in() const { return fields<uint8_t, 4632, 35>(); }
    // The edge test applies only at 0 or 1.
    auto edge_classes() const { return fields<uint8_t, 4667, 35>(); }
};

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
// choose, stuck, segment speed and advance, with the given node.
void ai_route_step(uint32_t car, int32_t node, const ai_env* env);
