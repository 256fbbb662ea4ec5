// The scene object: the engine's record of one drawable thing of the 3D
// world. The engine owns it; the collision, the cars and the weapons read it.
#pragma once
#include "host/runtime/guest_record.h"

#include <cstdint>

// A contact point of a scene object: x, y and z, then a word the car set-up clears.
struct scene_contact_point : guest::record<scene_contact_point, 8> {
    using record::record;
    auto xyz() const { return fields<int16_t, 0, 3>(); }
    auto spare() const { return field<int16_t, 6>(); }
};

// A scene object: one drawable thing of the 3D world, from the pool or the
// special object outside it. The orientation blocks are a 3 x 3 matrix
// (4096 = 1.0) followed by a vector.
struct scene_object : guest::record<scene_object, 368> {
    using record::record;
    // Fixed depth of the object's polygons, 0 none.
    auto depth() const { return field<int32_t, 0>(); }
    // Its low half, which a scene message's item sets alone.
    auto depth_word() const { return field<int16_t, 0>(); }
    // The light environment's guest address.
    auto light_env() const { return field<uint32_t, 4>(); }
    auto draw() const { return field<uint32_t, 8>(); }
    // The draw-enable byte of the draw word.
    auto draw_enable() const { return field<uint8_t, 8>(); }
    // With draw: collisions test the object.
    auto solid() const { return field<int32_t, 12>(); }
    // The parent at reset; a camera's target.
    auto parent() const { return field<uint32_t, 16>(); }
    auto translation() const { return fields<int32_t, 20, 3>(); }
    auto transform() const { return fields<int32_t, 32, 9>(); }
    // The kind byte (it lies inside the transform block).
    auto kind_byte() const { return field<uint8_t, 55>(); }
    auto transform_vector() const { return fields<int32_t, 68, 3>(); }
    auto planes_a() const { return fields<int32_t, 80, 9>(); }
    auto planes_a_vector() const { return fields<int32_t, 116, 3>(); }
    auto planes_b() const { return fields<int32_t, 128, 9>(); }
    auto planes_b_vector() const { return fields<int32_t, 164, 3>(); }
    auto rotation() const { return fields<int32_t, 176, 9>(); }
    auto rotation_vector() const { return fields<int32_t, 212, 3>(); }
    // Pitch, roll and heading.
    auto angles() const { return fields<int16_t, 224, 3>(); }
    // The word after the angles, copied with them.
    auto angle_pad() const { return field<int16_t, 230>(); }
    auto position() const { return fields<int32_t, 232, 3>(); }
    // The car collision's contact points, in the object's frame.
    auto contact_count() const { return field<int32_t, 244>(); }
    scene_contact_point contact_point(int32_t i) const { return block<scene_contact_point, 248>().next(i); }
    // The id word (a car's hit code; 9 in the root).
    auto kind() const { return field<int32_t, 344>(); }
    // The root node of its model.
    auto model() const { return field<uint32_t, 348>(); }
    // The next object of the draw list.
    auto next() const { return field<uint32_t, 352>(); }
    auto fog_divisor() const { return field<int16_t, 356>(); }
    auto visible() const { return field<int16_t, 358>(); }
    // Bit i: contact point i measures depth along the third axis.
    auto depth_axis_mask() const { return field<uint32_t, 364>(); }
};
