/*
 * Lays out collision nodes in a model builder by byte offset, and scene objects straight in guest
 * memory. The node functions return offsets within the builder, which serve as children of later
 * nodes, so a tree is built from its leaves up. place_tree then copies the finished bytes to the
 * guest and turns the root's offset into an address for scene_object_spec::model.
 */
#include "kit/collide.h"

#include "host/runtime/guest_mem.h"

namespace kit {

uint32_t box_volume(dpc_builder& b, std::array<int32_t, 3> centre, std::array<int32_t, 3> half, uint16_t attr_a,
                    uint8_t attr_b)
{
    const uint32_t n = b.alloc(128);
    b.u8(n, 8);
    b.u16(n + 2, attr_a);
    b.u8(n + 4, 6);
    b.u8(n + 6, attr_b);
    for (uint32_t i = 0; i < 3; i++) {
        // Row i of the first set faces +axis, of the second set -axis.
        b.u32(n + 16 + 12 * i + 4 * i, 4096);
        // With centre 100 and half 30 the two distances are -70 and 130, so p - 70 and 130 - p are
        // both positive just for 70 < p < 130.
        b.u32(n + 52 + 4 * i, uint32_t(half[i] - centre[i]));
        b.u32(n + 64 + 12 * i + 4 * i, uint32_t(-4096));
        b.u32(n + 100 + 4 * i, uint32_t(half[i] + centre[i]));
    }
    return n;
}

uint32_t step_switch(dpc_builder& b, uint8_t current, std::initializer_list<uint32_t> children)
{
    const uint32_t n = b.alloc(32 + 4 * uint32_t(children.size()));
    b.u8(n, 9);
    b.u8(n + 6, uint8_t(children.size()));
    b.u8(n + 7, current);
    uint32_t i = 0;
    for (uint32_t c : children)
        b.ptr(n + 16 + 4 * i++, c);
    return n;
}

uint32_t sphere_group(dpc_builder& b, std::array<int32_t, 3> centre, int32_t radius, const std::vector<uint32_t>& children)
{
    const uint32_t n = b.alloc(24 + 4 * uint32_t(children.size()));
    b.u8(n, 1);
    for (uint32_t i = 0; i < 3; i++)
        b.u32(n + 4 + 4 * i, uint32_t(centre[i]));
    b.u32(n + 16, uint32_t(radius));
    b.u8(n + 20, uint8_t(children.size()));
    for (uint32_t i = 0; i < children.size(); i++)
        b.ptr(n + 24 + 4 * i, children[i]);
    return n;
}

uint32_t place_tree(const dpc_builder& b, uint32_t node)
{
    // The whole builder is copied, so nodes added afterwards need another call.
    g_write(b.link, b.bytes.data(), b.bytes.size());
    return b.link + node;
}

void put_scene_object(const scene_object_spec& o)
{
    g_fill(o.at, 0, 368);
    g_wr32(o.at + 8, 1);
    g_wr32(o.at + 12, 1);
    for (uint32_t i = 0; i < 9; i++)
        g_wr32(o.at + 176 + 4 * i, uint32_t(o.matrix[i]));
    for (uint32_t i = 0; i < 3; i++)
        g_wr32(o.at + 232 + 4 * i, uint32_t(o.position[i]));
    // The points take 8 bytes each from +248, and the id follows at +344, so there is room for 12.
    g_wr32(o.at + 244, uint32_t(o.points.size()));
    for (uint32_t i = 0; i < o.points.size(); i++)
        for (uint32_t a = 0; a < 3; a++)
            g_wr16(o.at + 248 + 8 * i + 2 * a, uint16_t(o.points[i][a]));
    g_wr32(o.at + 344, o.id);
    g_wr32(o.at + 348, o.model);
    g_wr32(o.at + 352, o.next);
    g_wr32(o.at + 364, o.depth_mask);
}

} // namespace kit
