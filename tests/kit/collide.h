// Collision fixtures: volume and switch nodes on top of the model builder, a
// tree put where its link base says, and scene objects with contact points.
#pragma once
#include "mkgame/model.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace kit {

using mkgame::dpc_builder;

// A six-plane box: inside when |p - centre| < half on every axis. Its face
// byte (+5) is 0, its attributes A and B as given.
uint32_t box_volume(dpc_builder& b, std::array<int32_t, 3> centre, std::array<int32_t, 3> half, uint16_t attr_a = 0,
                    uint8_t attr_b = 0);
// A step switch at step `current` with one child per step.
uint32_t step_switch(dpc_builder& b, uint8_t current, std::initializer_list<uint32_t> children);
// A group with these children and a sphere at centre.
uint32_t sphere_group(dpc_builder& b, std::array<int32_t, 3> centre, int32_t radius, const std::vector<uint32_t>& children);
// The builder's bytes at its link base in guest memory; the node's guest address.
uint32_t place_tree(const dpc_builder& b, uint32_t node);

// A 368-byte scene object in guest memory.
struct scene_object_spec {
    uint32_t at;
    std::array<int32_t, 3> position{};
    uint32_t model = 0;                          // root node
    std::vector<std::array<int16_t, 3>> points;  // contact points in the object's frame
    uint32_t next = 0;                           // in the car list
    uint32_t depth_mask = 0;
    std::array<int32_t, 9> matrix = {4096, 0, 0, 0, 4096, 0, 0, 0, 4096};
    uint32_t id = 0;                             // +344
};
void put_scene_object(const scene_object_spec& o);

} // namespace kit
