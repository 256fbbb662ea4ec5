// The Direct3D drawing operations: the drawing context of the display object
// in word 0, then the operation's one word.
#include "bind/platform/library.h"
#include "game/platform/d3d_draw.h"

namespace {

template <uint32_t (*F)(d3d_draw_context*, uint32_t)>
uint64_t on_display(const uint32_t* w, int n)
{
    d3d_draw_context c = pf_d3d_context(rt_arg(w, n, 0));
    return F(&c, rt_arg(w, n, 1));
}

} // namespace

uint64_t b_d3d_prim(const uint32_t* w, int n) { return on_display<d3d_draw_prim>(w, n); }
uint64_t b_d3d_ot(const uint32_t* w, int n) { return on_display<d3d_draw_ot>(w, n); }
uint64_t b_d3d_blend(const uint32_t* w, int n) { return on_display<d3d_set_blend>(w, n); }
uint64_t b_d3d_filter(const uint32_t* w, int n) { return on_display<d3d_set_filter>(w, n); }
