// The descent both tree tests share: one stack of entries, the node kinds that
// only choose or move on to children, and the push that drops what does not fit.
#pragma once
#include "game/terrain/model_collide.h"

// The model files' 32-bit arithmetic, which wraps.
inline int32_t wrap_add(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }
inline int32_t wrap_sub(int32_t a, int32_t b) { return int32_t(uint32_t(a) - uint32_t(b)); }
inline int32_t wrap_mul(int32_t a, int32_t b) { return int32_t(uint32_t(a) * uint32_t(b)); }

struct dc_entry {
    uint32_t node;
    int32_t p[3];
    int32_t depth; // transforms on the way down (car collision only)
    int32_t a, b;  // inherited attributes
    int32_t shift;
};

// Writes the node's children from position top upward (a child past the last
// live entry lands in the overflow entry and is lost); the new top.
int dc_push(dc_entry* stack, int top, const dc_entry& proto, const uint8_t* list, uint32_t count);
// The node's own attributes, or the entry's when its A is 0.
void dc_attrs(const uint8_t* node, uint8_t kind, const dc_entry& e, int32_t* a, int32_t* b);
// Steps the entry at top through a level-of-detail, animation, offset,
// transform, switch, volume-list or scale node, moving top; false for other kinds.
bool dc_step(const collide_view* v, dc_entry* stack, int* top, const uint8_t* node, uint8_t kind);
