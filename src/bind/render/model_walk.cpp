// The binding table of game/render/model_walk.cpp: its adapters read the game's words
// and the guest state it works on, and call it.
#include "game/render/model_walk.h"
#include "game/render/models.h"
#include "game/terrain/car_contacts.h"
#include "host/gamelib/kx5math.h"
#include "host/runtime/bind.h"
#include "host/runtime/guest_mem.h"

#include <cstring>

namespace {

walk_ctx bound_ctx;

// The walk for the game's own calls: its context from the guest mirrors and
// every table it changed copied back.
uint64_t b_dpc_walk(const uint32_t* w, int n)
{
    kx5_math_ensure_loaded();
    const uint32_t object = rt_arg(w, n, 0), root = rt_arg(w, n, 1);
    walk_ctx* x = &bound_ctx;
    x->capture = g_rd32(PW_GUEST_CAPTURE);
    x->count = g_rd32(PW_GUEST_COUNT);
    x->slot = g_rd32(PW_GUEST_SLOT);
    x->counter = g_rd32(PW_GUEST_COUNTER);
    x->flag_a = g_rd32(PW_GUEST_FLAG_A);
    x->flag_b = g_rd32(PW_GUEST_FLAG_B);
    x->visible = pw_guest_visible;
    x->anim = pw_guest_anim;
    x->user = nullptr;
    const uint32_t j = x->slot, c0 = x->count;
    if (j > PW_SLOTS - 1 || c0 > PW_ITEMS)
        rt_stop("dpc_walk: slot / item count out of range", j);
    x->banks[1][j] = {};
    for (uint32_t i = 0; i < 9; i++)
        x->banks[1][j].m.m[i] = int32_t(g_rd32(pw_mirror(1, j) + 4 * i));
    const int r = dpc_walk(x, root, object, object + 20, object + 32, object + 80, object + 128,
                           g_rd32(PW_GUEST_SHIFT));
    for (uint32_t i = c0; i < x->count; i++)
        g_put(PW_GUEST_ITEMS + 32 * i, x->items[i]);
    g_put(pw_mirror(0, j), x->banks[0][j]);
    for (uint32_t s = j + 1; s <= x->slot; s++)
        for (uint32_t b = 0; b < 4; b++)
            g_put(pw_mirror(b, s), x->banks[b][s]);
    for (uint32_t s = j; s <= x->slot; s++)
        for (uint32_t b = 0; b < 4; b++)
            g_wr32(PW_GUEST_TABLE + 16 * s + 4 * b, pw_guest_ref(x, x->table[s][b]));
    g_wr32(PW_GUEST_SLOT, x->slot);
    g_wr32(PW_GUEST_COUNTER, x->counter);
    g_wr32(PW_GUEST_COUNT, x->count);
    if (r == -2)
        rt_stop("dpc_walk: the tree does not end (a cycle)", root);
    if (r < 0)
        rt_stop("dpc_walk: pointer outside the address space", root);
    return 0;
}

// The collision globals of the game's car and point tests.
constexpr uint32_t CG_MARGIN = 0x9f7888;
constexpr uint32_t CG_POINT_SHIFT = 0x4e8288;
constexpr uint32_t CG_GRID = 0xc85bd0;
constexpr uint32_t CG_GRID_Z_STRIDE = 0xc85bf8;
constexpr uint32_t CG_GRID_BITMAP = 0xc85bfc;
constexpr uint32_t CG_SHIFT = 0x4e8430;
constexpr uint32_t CG_WORLD_ROOT = 0x9f7e38;
constexpr uint32_t CG_CAR_LIST = 0x9f7e34;
constexpr uint32_t CG_BOUNDING = 0xa3cf80;
constexpr uint32_t CG_BOUNDARY_KIND = 0xa3cf9c; // and the surface byte after it
constexpr uint32_t CG_BOUNDARY_NORMAL = 0xa3cf90;
constexpr uint32_t CG_BOUNDARY_DISTANCE = 0xa3cf98;
constexpr uint32_t CG_BOUNDARY_ATTR = 0xa3cfa0;
constexpr uint32_t CG_SPHERE = 0xa3cfa4; // centre, then the squared radius
constexpr uint32_t CG_OPEN = 0xa3cf78;
constexpr uint32_t CG_EXCLUSION = 0xa3cf7c;
constexpr uint32_t CG_CURRENT = 0xa3cf84;
constexpr uint32_t CG_RADIUS = 0xa3cf88;
constexpr uint32_t CG_TEST_ONLY = 0xa3cf8c;
constexpr uint32_t CG_DEPTH = 0xa3c898;
constexpr uint32_t CG_TRANSFORMS = 0xa3c89c;
constexpr uint32_t CG_MOVING = 0xa3cee4;
constexpr uint32_t CG_PREV_MATRIX = 0xa3cee0;
constexpr uint32_t CG_PREV_POSITION = 0xa3cedc;
constexpr uint32_t CG_WORLD_POINTS = 0xa3cee8;
constexpr uint32_t CG_TOUCHED = 0xa3cfb4; // the count, then the nodes

uint32_t anim_step(void*, uint32_t node, uint32_t kind, uint32_t)
{
    return pw_guest_anim_step(node, kind);
}

collide_view guest_view()
{
    return {g_span(0, GUEST_SIZE).data(), uint32_t(GUEST_SIZE), 0, int32_t(g_rd32(CG_MARGIN)), anim_step, nullptr};
}

// The game's grid, read where it lies; no grid without a bitmap.
bool guest_grid(collide_grid* g)
{
    for (uint32_t i = 0; i < 3; i++) {
        g->origin[i] = int32_t(g_rd32(CG_GRID + 4 * i));
        g->extent[i] = int32_t(g_rd32(CG_GRID + 12 + 4 * i));
    }
    g->cell = int32_t(g_rd32(CG_GRID + 24));
    g->y_stride = int32_t(g_rd32(CG_GRID + 28));
    g->z_stride = int32_t(g_rd32(CG_GRID_Z_STRIDE));
    const uint32_t bitmap = g_rd32(CG_GRID_BITMAP) & GUEST_MASK;
    g->bitmap = bitmap ? g_span(bitmap, 4).data() : nullptr;
    g->bitmap_words = bitmap ? uint32_t(g_room(bitmap) / 4) : 0;
    return g->bitmap != nullptr;
}

kx5_vector guest_vec(uint32_t a)
{
    kx5_vector v{};
    g_get(a, v);
    return v;
}

uint64_t b_dpc_collide(const uint32_t* w, int n)
{
    kx5_math_ensure_loaded();
    const uint32_t object = rt_arg(w, n, 0), at = rt_arg(w, n, 1), out = rt_arg(w, n, 2);
    const collide_view v = guest_view();
    const kx5_vector p = guest_vec(at);
    collide_result r{};
    g_get(out, r);
    dpc_collide(&v, g_rd32(object + 348), p.v, int32_t(g_rd32(CG_POINT_SHIFT)), &r);
    g_put(out, r);
    return 0;
}

uint64_t b_dpc_trigger(const uint32_t* w, int n)
{
    const collide_view v = guest_view();
    dpc_trigger(&v, rt_arg(w, n, 0), rt_arg(w, n, 1));
    return 0;
}

uint64_t b_collide_grid_reject(const uint32_t* w, int n)
{
    collide_grid g;
    const bool has = guest_grid(&g);
    return uint32_t(collide_grid_reject(has ? &g : nullptr, int32_t(rt_arg(w, n, 0)), int32_t(rt_arg(w, n, 1)),
                                        int32_t(rt_arg(w, n, 2))));
}

uint64_t b_vec_normalize_4096(const uint32_t* w, int n)
{
    const kx5_vector in = guest_vec(rt_arg(w, n, 0));
    kx5_vector out;
    collide_normalize(in.v, out.v);
    g_put(rt_arg(w, n, 1), out);
    return 0;
}

collide_state car_state; // large: kept out of the frame

uint64_t b_car_collide(const uint32_t* w, int n)
{
    kx5_math_ensure_loaded();
    collide_state& s = car_state;
    s = {};
    s.has_grid = guest_grid(&s.grid);
    s.shift = int32_t(g_rd32(CG_SHIFT));
    s.world_root = g_rd32(CG_WORLD_ROOT);
    s.car_list = g_rd32(CG_CAR_LIST);
    s.bounding_mode = int32_t(g_rd32(CG_BOUNDING));
    s.boundary_kind = g_rd8(CG_BOUNDARY_KIND);
    s.boundary_surface = g_rd8(CG_BOUNDARY_KIND + 1);
    for (uint32_t i = 0; i < 3; i++)
        s.boundary_normal[i] = int16_t(g_rd16(CG_BOUNDARY_NORMAL + 2 * i));
    s.boundary_distance = int32_t(g_rd32(CG_BOUNDARY_DISTANCE));
    s.boundary_attr = int16_t(g_rd16(CG_BOUNDARY_ATTR));
    for (uint32_t i = 0; i < 3; i++)
        s.sphere_centre[i] = int32_t(g_rd32(CG_SPHERE + 4 * i));
    s.sphere_radius2 = int32_t(g_rd32(CG_SPHERE + 12));
    const collide_view v = guest_view();
    car_collide(&v, &s, rt_arg(w, n, 0), rt_arg(w, n, 1), int(rt_arg(w, n, 2)), rt_arg(w, n, 3), rt_arg(w, n, 4));
    g_wr32(CG_OPEN, uint32_t(s.open_points));
    g_wr32(CG_EXCLUSION, uint32_t(s.exclusion));
    g_wr32(CG_CURRENT, s.current);
    g_wr32(CG_RADIUS, uint32_t(s.bounding_radius));
    g_wr32(CG_TEST_ONLY, uint32_t(s.test_only));
    g_wr32(CG_DEPTH, uint32_t(s.depth));
    g_put(CG_TRANSFORMS, s.transforms);
    g_wr32(CG_MOVING, s.moving);
    g_wr32(CG_PREV_MATRIX, s.prev_matrix);
    g_wr32(CG_PREV_POSITION, s.prev_position);
    g_put(CG_WORLD_POINTS, s.world_points);
    g_wr32(CG_TOUCHED, uint32_t(s.touched_count));
    g_put(CG_TOUCHED + 4, s.touched);
    return 0;
}

} // namespace

// The scene table: the walk and the collision adapters.
RT_BIND_TABLE(scene)
{
    rt_bind(0x48b5a0, b_vec_normalize_4096, "vec_normalize_4096");
    rt_bind(0x48d0b8, b_dpc_collide, "dpc_collide");
    rt_bind(0x49cec0, b_car_collide, "car_collide");
    rt_bind(0x49f59c, b_dpc_walk, "dpc_walk");
    rt_bind(0x4a0ccc, b_dpc_trigger, "dpc_trigger");
    rt_bind(0x4bca88, b_collide_grid_reject, "collide_grid_reject");
}
