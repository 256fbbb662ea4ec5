// Points and volumes against the game's model trees: the tree descent, the
// convex volume test, the group sphere, the trigger that steps switches and
// animations, and the coarse occupancy grid.
#pragma once
#include "host/runtime/guest_record.h"

#include <cstdint>
#include <cstring>
#include <type_traits>

// The collision code's window on guest memory; a record not wholly inside it
// is absent.
struct collide_view {
    uint8_t* base;
    uint32_t size;
    uint32_t guest_base;
    int32_t margin; // added to every squared sphere radius
    uint32_t (*trigger)(void* user, uint32_t node, uint32_t anim_kind, uint32_t node_kind);
    void* user;
};

// The 20-byte result of a point collision, as the game keeps it.
struct collide_result {
    int32_t inside;
    uint8_t unused4[4];
    int16_t word8;
    uint16_t attr_a;
    uint8_t attr_b;
    uint8_t unused13[3];
    int32_t code; // nonzero ends the descent: 1 inside, -2 inside an exclusion volume
};
static_assert(sizeof(collide_result) == 20);

// The same record where it lies in guest memory, as the weapons read it: the
// attribute word is signed there, a pass code being minus an owner's id.
struct collide_result_record : guest::record<collide_result_record, 20> {
    using record::record;
    auto inside() const { return field<int32_t, 0>(); }
    auto word8() const { return field<int16_t, 8>(); }
    auto attribute_a() const { return field<int16_t, 10>(); }
    auto attribute_b() const { return field<uint8_t, 12>(); }
    // The projectiles hand on the word at the attribute byte as a second code.
    auto code_word() const { return field<int16_t, 12>(); }
    auto code() const { return field<int32_t, 16>(); }
};

// The occupancy grid; a cell past the bitmap's words counts as empty.
struct collide_grid {
    int32_t origin[3];
    int32_t extent[3];
    int32_t cell;
    int32_t y_stride;
    int32_t z_stride;
    const uint8_t* bitmap; // little-endian 32-bit words, bit n of word n >> 5
    uint32_t bitmap_words;
};

// Node kinds of a model tree.
enum : uint8_t {
    DN_GROUP = 1,
    DN_LOD = 2,
    DN_ANIM = 3,
    DN_OFFSET = 4,
    DN_TRANSFORM = 5,
    DN_VOLUME = 8,
    DN_SWITCH = 9,
    DN_VOLUME_LIST = 11,
    DN_SCALE = 12,
};
constexpr uint8_t DN_EXCLUSION = 254; // volume +5
constexpr int32_t DC_SPHERE_ALWAYS = 46340; // a larger radius's square overflows
constexpr int DC_STACK = 200;               // live entries; one overflow entry behind them
constexpr int DC_TRIGGER_CHAIN = 256;       // links a trigger follows before it gives up
// Nodes one descent visits at most: a tree that leads back into itself ends.
constexpr int DC_NODE_BUDGET = 1 << 16;

// Host memory of n bytes at guest address a in the view, or null.
inline const uint8_t* dc_at(const collide_view* v, uint32_t a, uint32_t n)
{
    const uint64_t off = uint64_t(a) - v->guest_base;
    if (a < v->guest_base || off + n > v->size)
        return nullptr;
    return v->base + off;
}
inline uint8_t* dc_at_w(const collide_view* v, uint32_t a, uint32_t n)
{
    return const_cast<uint8_t*>(dc_at(v, a, n));
}
template <class T> T dc_get(const uint8_t* p, uint32_t off)
{
    T t;
    memcpy(&t, p + off, sizeof t);
    return t;
}
template <class T> void dc_set(uint8_t* p, uint32_t off, T t)
{
    memcpy(p + off, &t, sizeof t);
}
// A field of a record whose bytes lie at p, named by the record's view at
// address 0 (so the field's address is its offset): the view keeps the one
// description of the record, its type and offset travel with the field.
template <class T> T dc_read(const uint8_t* p, guest::ref<T> f)
{
    return dc_get<T>(p, f.address());
}
template <class T> void dc_write(uint8_t* p, guest::ref<T> f, std::type_identity_t<T> t)
{
    dc_set<T>(p, f.address(), t);
}

// The three plane distances (M . p) / 4096 + offset of a plane set {matrix, offsets}.
void dc_planes(const uint8_t* set, const int32_t* p, int32_t* out);
// True when p is inside every plane of a volume of class c whose two plane
// sets start at sets (a point on a plane is outside).
bool dc_volume_inside(const uint8_t* sets, uint8_t c, const int32_t* p);

void dpc_collide(const collide_view* v, uint32_t root, const int32_t* point, int32_t shift, collide_result* r);
int dpc_volume_test(const collide_view* v, uint32_t node, const int32_t* point, collide_result* r, bool exclusion);
int dpc_group_sphere(const int32_t* centre, int32_t radius, const int32_t* point, int32_t margin);
uint32_t dpc_trigger(const collide_view* v, uint32_t node, uint32_t mode);
int collide_grid_reject(const collide_grid* g, int32_t x, int32_t y, int32_t z);
