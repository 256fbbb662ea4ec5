// The binding table of game/render/model_walk.cpp: its adapters read the game's words
// and the guest state it works on, and call it.
#include "game/render/model_walk.h"
#include "game/render/models.h"
#include "game/render/polygons.h"
#include "game/render/scene_objects.h"
#include "game/terrain/car_contacts.h"
#include "host/gamelib/kx5math.h"
#include "host/runtime/bind.h"
#include "host/runtime/guest_mem.h"

#include <cstring>

namespace {

// Runs the game's model tree walk and its collision tests on native code. Each adapter gathers the
// guest globals its routine needs, calls it, and writes the results back to the addresses where
// the game looks for them. The walk keeps its state in bound_ctx and copies back just the range of
// slots and items it used. The collision tests read models through a view of guest memory; the car
// test also fills a large shared state, reset on every call.
walk_ctx bound_ctx;

// The walk for the game's own calls: its context from the guest mirrors and
// every table it changed copied back.
uint64_t b_dpc_walk(const uint32_t* w, int n)
{
    kx5_math_ensure_loaded();
    const uint32_t object = rt_arg(w, n, 0), root = rt_arg(w, n, 1);
    walk_ctx* x = &bound_ctx;
    x->capture = walk_capture;
    x->count = walk_count;
    x->slot = walk_slot;
    x->counter = walk_counter;
    x->flag_a = walk_flag_a;
    x->flag_b = walk_flag_b;
    x->visible = pw_guest_visible;
    x->anim = pw_guest_anim;
    x->user = nullptr;
    // The starting slot and item count, kept because the walk moves both and the copying back
    // needs to know where it began.
    const uint32_t j = x->slot, c0 = x->count;
    // Checked before j indexes the banks. The count may equal PW_ITEMS, which means a full list,
    // but the slot must be a real index.
    if (j > PW_SLOTS - 1 || c0 > PW_ITEMS)
        rt_stop("dpc_walk: slot / item count out of range", j);
    // Bank 1 of the starting slot is an input: it is cleared, then its nine matrix words are taken
    // from the guest mirror.
    x->banks[1][j] = {};
    const auto light = matrix_slot{pw_mirror(1, j)}.matrix();
    for (uint32_t i = 0; i < 9; i++)
        x->banks[1][j].m.m[i] = light[i];
    const scene_object o{object};
    const int r = dpc_walk(x, root, object, o.translation().address(), o.transform().address(),
                           o.planes_a().address(), o.planes_b().address(), walk_shift);
    // Only items added by this walk are copied: with a count going from 10 to 13, items 10, 11 and
    // 12.
    for (uint32_t i = c0; i < x->count; i++)
        pw_put(guest::element<draw_item>(PW_GUEST_ITEMS, int32_t(i)).address(), x->items[i]);
    // The starting slot gives back bank 0 only, later slots all four. Starting at slot 2 and
    // ending at 4, that is bank 0 of slot 2 and every bank of slots 3 and 4.
    pw_put(pw_mirror(0, j), x->banks[0][j]);
    for (uint32_t s = j + 1; s <= x->slot; s++)
        for (uint32_t b = 0; b < 4; b++)
            pw_put(pw_mirror(b, s), x->banks[b][s]);
    // This loop includes the starting slot. The guest table is flat with four references per slot,
    // so slot 3, bank 2 is entry 14.
    for (uint32_t s = j; s <= x->slot; s++)
        for (uint32_t b = 0; b < 4; b++)
            walk_slot_table[4 * s + b] = pw_guest_ref(x, x->table[s][b]);
    walk_slot = x->slot;
    walk_counter = x->counter;
    walk_count = x->count;
    // The state has been copied back by now. -2 is tested first, as the general test below would
    // catch it too and give the wrong message.
    if (r == -2)
        rt_stop("dpc_walk: the tree does not end (a cycle)", root);
    if (r < 0)
        rt_stop("dpc_walk: pointer outside the address space", root);
    return 0;
}

// The collision globals of the game's car and point tests.
constexpr guest::ref<int32_t> margin{0x9f7888};
// The shift for the point test; the car test takes world_shift.
constexpr guest::ref<int32_t> point_shift{0x4e8288};
// The occupancy grid: origin, extent, cell size and strides, and its bitmap.
constexpr guest::array<int32_t, 3> grid_origin{0xc85bd0};
constexpr guest::array<int32_t, 3> grid_extent{0xc85bdc};
constexpr guest::ref<int32_t> grid_cell{0xc85be8};
constexpr guest::ref<int32_t> grid_y_stride{0xc85bec};
constexpr guest::ref<int32_t> grid_z_stride{0xc85bf8};
constexpr guest::ref<uint32_t> grid_bitmap{0xc85bfc};
constexpr guest::ref<int32_t> world_shift{0x4e8430};
constexpr guest::ref<uint32_t> world_root{0x9f7e38};
constexpr guest::ref<uint32_t> car_list{0x9f7e34};
// From here to sphere_radius2 the words are inputs of b_car_collide, read before the test and not
// written back.
constexpr guest::ref<int32_t> bounding_mode{0xa3cf80};
constexpr guest::ref<uint8_t> boundary_kind{0xa3cf9c};
constexpr guest::ref<uint8_t> boundary_surface{0xa3cf9d};
constexpr guest::array<int16_t, 3> boundary_normal{0xa3cf90};
constexpr guest::ref<int32_t> boundary_distance{0xa3cf98};
constexpr guest::ref<int16_t> boundary_attr{0xa3cfa0};
constexpr guest::array<int32_t, 3> sphere_centre{0xa3cfa4};
constexpr guest::ref<int32_t> sphere_radius2{0xa3cfb0};
// From here on the words are outputs of b_car_collide: stored after the test and not read by the
// adapters here.
constexpr guest::ref<int32_t> open_points{0xa3cf78};
constexpr guest::ref<int32_t> exclusion{0xa3cf7c};
constexpr guest::ref<uint32_t> current_node{0xa3cf84};
constexpr guest::ref<int32_t> bounding_radius{0xa3cf88};
constexpr guest::ref<int32_t> test_only{0xa3cf8c};
constexpr guest::ref<int32_t> collide_depth{0xa3c898};
constexpr guest::array<uint32_t, CC_TRANSFORMS> transforms{0xa3c89c};
constexpr guest::ref<uint32_t> moving{0xa3cee4};
constexpr guest::ref<uint32_t> prev_matrix{0xa3cee0};
constexpr guest::ref<uint32_t> prev_position{0xa3cedc};
constexpr guest::array<int32_t, 3 * CC_WORLD_POINTS> world_points{0xa3cee8};
// The count, then the nodes.
constexpr guest::ref<int32_t> touched_count{0xa3cfb4};
constexpr guest::array<uint32_t, CC_TOUCHED> touched_nodes{0xa3cfb8};

// The fourth argument of the callback is dropped, as the game's step needs only node and kind.
uint32_t anim_step(void*, uint32_t node, uint32_t kind, uint32_t)
{
    return pw_guest_anim_step(node, kind);
}

// The view starts at guest address 0 and spans all of guest memory, so a guest address serves as
// an offset into it. The margin is read anew for each view.
collide_view guest_view()
{
    return {g_span(0, GUEST_SIZE).data(), uint32_t(GUEST_SIZE), 0, margin, anim_step, nullptr};
}

// The game's grid, read where it lies; no grid without a bitmap.
bool guest_grid(collide_grid* g)
{
    for (uint32_t i = 0; i < 3; i++) {
        g->origin[i] = grid_origin[i];
        g->extent[i] = grid_extent[i];
    }
    g->cell = grid_cell;
    g->y_stride = grid_y_stride;
    g->z_stride = grid_z_stride;
    // A bitmap address that is zero after masking means no grid. Origin, extent and strides are
    // filled in even then, so go by the result, not by those fields.
    const uint32_t bitmap = grid_bitmap & GUEST_MASK;
    g->bitmap = bitmap ? g_span(bitmap, 4).data() : nullptr;
    // The room left in guest memory from the bitmap on, in whole words: 4003 bytes give 1000. This
    // is an upper bound on reads, not the grid's real size.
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
    // The walk starts from the result as the caller left it and changes
    // only its named fields.
    const collide_result_record rec{out};
    collide_result r{};
    g_get(out, r);
    // The walk gets the object's model, not the object. Its result is a host copy, so the fields
    // below must be stored one by one.
    dpc_collide(&v, scene_object{object}.model(), p.v, point_shift, &r);
    rec.inside() = r.inside;
    rec.word8() = r.word8;
    // Narrowed to 16 bits, the width of the field in the guest record.
    rec.attribute_a() = int16_t(r.attr_a);
    rec.attribute_b() = r.attr_b;
    rec.code() = r.code;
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
    // Without a bitmap the test is handed null in place of the grid. The three words are signed,
    // so 0xFFFFFFFF is -1.
    return uint32_t(collide_grid_reject(has ? &g : nullptr, int32_t(rt_arg(w, n, 0)), int32_t(rt_arg(w, n, 1)),
                                        int32_t(rt_arg(w, n, 2))));
}

// The input is copied before the output is written, so both addresses may name the same vector.
uint64_t b_vec_normalize_4096(const uint32_t* w, int n)
{
    const kx5_vector in = guest_vec(rt_arg(w, n, 0));
    kx5_vector out;
    collide_normalize(in.v, out.v);
    const guest::array<int32_t, 3> to{rt_arg(w, n, 1)};
    for (uint32_t i = 0; i < 3; i++)
        to[i] = out.v[i];
    return 0;
}

collide_state car_state; // large: kept out of the frame

uint64_t b_car_collide(const uint32_t* w, int n)
{
    kx5_math_ensure_loaded();
    collide_state& s = car_state;
    // The state is static and would otherwise carry results over from the previous car. The reset
    // must come before the inputs are filled in.
    s = {};
    s.has_grid = guest_grid(&s.grid);
    s.shift = world_shift;
    s.world_root = world_root;
    s.car_list = car_list;
    s.bounding_mode = bounding_mode;
    s.boundary_kind = boundary_kind;
    s.boundary_surface = boundary_surface;
    for (uint32_t i = 0; i < 3; i++)
        s.boundary_normal[i] = boundary_normal[i];
    s.boundary_distance = boundary_distance;
    s.boundary_attr = boundary_attr;
    for (uint32_t i = 0; i < 3; i++)
        s.sphere_centre[i] = sphere_centre[i];
    s.sphere_radius2 = sphere_radius2;
    const collide_view v = guest_view();
    // The inputs above must be in place by now, and the outputs below are valid only after this
    // call.
    car_collide(&v, &s, rt_arg(w, n, 0), rt_arg(w, n, 1), int(rt_arg(w, n, 2)), rt_arg(w, n, 3), rt_arg(w, n, 4));
    open_points = s.open_points;
    exclusion = s.exclusion;
    current_node = s.current;
    bounding_radius = s.bounding_radius;
    test_only = s.test_only;
    collide_depth = s.depth;
    // The whole table is stored, not just the part in use, so older guest entries are replaced.
    for (uint32_t i = 0; i < CC_TRANSFORMS; i++)
        transforms[i] = s.transforms[i];
    moving = s.moving;
    prev_matrix = s.prev_matrix;
    prev_position = s.prev_position;
    // The guest keeps the points as one flat array of three words each: axis 1 of point 2 is entry
    // 7.
    for (uint32_t i = 0; i < CC_WORLD_POINTS; i++)
        for (uint32_t a = 0; a < 3; a++)
            world_points[3 * i + a] = s.world_points[i][a];
    touched_count = s.touched_count;
    // Every entry is copied whatever the count; touched_count tells how many of them the test
    // recorded.
    for (uint32_t i = 0; i < CC_TOUCHED; i++)
        touched_nodes[i] = s.touched[i];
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
