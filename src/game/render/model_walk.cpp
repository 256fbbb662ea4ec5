// The model-tree walk, without recursion: spheres cull, switches pick one
// child, transform groups take the next slot of matrices, and every visible
// mesh joins the draw list with its slot and translation.
#include "game/render/model_walk.h"

#include "game/render/models.h"
#include "game/terrain/car_contacts.h"
#include "host/gamelib/kx5math.h"
#include "host/runtime/bind.h"
#include "host/runtime/guest_mem.h"

#include <cstring>

namespace {

// Node reads see guest memory as a window from 0 to 64 MB, unmasked.
struct nodes {
    bool bad = false;
    bool inside(uint32_t a, uint64_t n) { return uint64_t(a) + n <= GUEST_SIZE; }
    uint32_t u32(uint32_t a)
    {
        if (!inside(a, 4)) {
            bad = true;
            return 0;
        }
        return g_rd32(a);
    }
    int32_t i32(uint32_t a) { return int32_t(u32(a)); }
    uint16_t u16(uint32_t a)
    {
        if (!inside(a, 2)) {
            bad = true;
            return 0;
        }
        return g_rd16(a);
    }
    uint8_t u8(uint32_t a)
    {
        if (!inside(a, 1)) {
            bad = true;
            return 0;
        }
        return g_rd8(a);
    }
    void w8(uint32_t a, uint8_t v)
    {
        if (!inside(a, 1)) {
            bad = true;
            return;
        }
        g_wr8(a, v);
    }
    kx5_matrix matrix(uint32_t a)
    {
        kx5_matrix m{};
        for (uint32_t i = 0; i < 9; i++)
            m.m[i] = i32(a + 4 * i);
        return m;
    }
};

struct entry {
    uint32_t node;
    uint32_t slot;
    int32_t t[3];
    uint32_t group;
    uint32_t shift;
};

struct stack {
    entry items[PW_STACK + 1]; // the last is the scratch entry a full stack writes
    uint32_t top = 0;
    void push(const entry& e)
    {
        if (top < PW_STACK)
            items[top++] = e;
        else
            items[PW_STACK] = e;
    }
};

// Shift counts are taken modulo 32, as the game's processor takes them.
int32_t sar(int32_t v, uint32_t s)
{
    return v >> (s & 31);
}

int32_t shl(int32_t v, uint32_t s)
{
    return int32_t(uint32_t(v) << (s & 31));
}

int32_t add(int32_t a, int32_t b)
{
    return int32_t(uint32_t(a) + uint32_t(b));
}

void push_children(stack& st, nodes& rd, const entry& e, uint32_t list, uint32_t count)
{
    for (uint32_t i = 0; i < count && !rd.bad; i++) {
        // A full stack drops the rest of a list, however long; whether the
        // list can be read still counts.
        if (st.top == PW_STACK) {
            rd.bad = !rd.inside(list, 4 * count);
            return;
        }
        entry c = e;
        c.node = rd.u32(list + 4 * i);
        if (!rd.bad)
            st.push(c);
    }
}

bool region_holds(nodes& rd, uint32_t rec, const kx5_vector& v)
{
    const uint8_t kind = rd.u8(rec + DRR_KIND);
    kx5_matrix m1 = rd.matrix(rec + DRR_M1);
    kx5_vector o;
    kx5_mat_vec_mul_col(&m1, &v, &o);
    for (uint32_t i = 0; i < 3; i++)
        if (add(o.v[i], rd.i32(rec + DRR_O1 + 4 * i)) <= 0)
            return false;
    if (kind <= 3)
        return true;
    kx5_matrix m2 = rd.matrix(rec + DRR_M2);
    kx5_vector o2;
    kx5_mat_vec_mul_col(&m2, &v, &o2);
    const uint32_t planes = kind == 4 ? 1 : kind == 5 ? 2 : 3;
    for (uint32_t i = 0; i < planes; i++)
        if (add(o2.v[i], rd.i32(rec + DRR_O2 + 4 * i)) <= 0)
            return false;
    return true;
}

} // namespace

kx5_matrix pw_matrix(const walk_ctx* x, const pw_ref& r)
{
    if (r.bank >= 0)
        return x->banks[r.bank][r.slot].m;
    kx5_matrix m{};
    if (uint64_t(r.guest) + sizeof m <= GUEST_SIZE)
        g_get(r.guest, m);
    return m;
}

int dpc_walk(walk_ctx* x, uint32_t root, uint32_t object, uint32_t t0, uint32_t transform, uint32_t planes_a,
             uint32_t planes_b, uint32_t shift)
{
    nodes rd;
    const uint32_t s = x->slot;
    pw_slot first{};
    for (uint32_t i = 0; i < 9; i++)
        first.m.m[i] = rd.i32(transform + 4 * i);
    for (uint32_t i = 0; i < 3; i++)
        first.v.v[i] = rd.i32(transform + 36 + 4 * i);
    x->banks[0][s] = first;
    x->table[s][0] = {transform, -1, 0};
    x->table[s][1] = {0, 1, s};
    x->table[s][2] = {planes_a, -1, 0};
    x->table[s][3] = {planes_b, -1, 0};
    const uint32_t c0 = x->count;
    static thread_local stack st;
    st.top = 0;
    entry e0{root, s, {rd.i32(t0), rd.i32(t0 + 4), rd.i32(t0 + 8)}, x->counter, shift};
    if (rd.bad)
        return -1;
    st.push(e0);
    uint32_t visits = 0;
    while (st.top > 0) {
        if (++visits > PW_VISITS)
            return -2;
        entry e = st.items[--st.top];
        const uint32_t node = e.node;
        const uint8_t kind = rd.u8(node + DN_KIND);
        if (rd.bad)
            return -1;
        switch (kind) {
        case DK_MESH: {
            const bool test = !(rd.u8(node + DM_WORD + 1) & 0x20);
            const int32_t radius = rd.i32(node + DM_RADIUS);
            if (rd.bad)
                return -1;
            if (test && x->visible(x, node + DM_CENTRE, radius, e.t, e.slot, uint8_t(e.shift)) != 1)
                break;
            if (x->count < PW_ITEMS)
                x->items[x->count++] = {node, {e.t[0], e.t[1], e.t[2]}, e.shift, object, e.slot, e.group};
            break;
        }
        case DK_GROUP: {
            const uint8_t flags = rd.u8(node + DG_FLAGS);
            const int32_t radius = rd.i32(node + DG_RADIUS);
            const uint8_t count = rd.u8(node + DG_COUNT);
            if (rd.bad)
                return -1;
            if (flags & DF_HIDDEN)
                break;
            if (!(flags & DF_NO_SPHERE) &&
                x->visible(x, node + DG_CENTRE, radius, e.t, e.slot, uint8_t(e.shift)) != 1)
                break;
            push_children(st, rd, e, node + DG_LIST, count);
            break;
        }
        case DK_RANGE: {
            uint32_t child = 0;
            bool found = false;
            if (x->capture) {
                child = rd.u32(rd.u32(node + DR_LIST) + DRE_CHILD);
                found = true;
            } else {
                int32_t d = 0;
                for (uint32_t i = 0; i < 3; i++) {
                    const int32_t c = sar(add(e.t[i], rd.i32(node + DR_POINT + 4 * i)), e.shift);
                    d = add(d, int32_t(uint32_t(c) * uint32_t(c)));
                }
                const int32_t count = rd.i32(node + DR_COUNT);
                for (int32_t i = 0; i < count && !rd.bad; i++) {
                    const uint32_t at = rd.u32(node + DR_LIST + 4 * uint32_t(i));
                    const uint32_t upper = rd.u32(at + DRE_UPPER), lower = rd.u32(at + DRE_LOWER);
                    if (lower <= uint32_t(d) && uint32_t(d) < upper) {
                        child = rd.u32(at + DRE_CHILD);
                        found = true;
                        break;
                    }
                }
            }
            if (rd.bad)
                return -1;
            if (found) {
                e.node = child;
                st.push(e);
            }
            break;
        }
        case DK_ANIM: {
            if (rd.u8(node + DA_REGISTERED) == 0) {
                rd.w8(node + DA_PARITY + x->flag_a, 0);
                const uint32_t mark = node + DA_PARITY + x->flag_b;
                if (rd.u8(mark) == 0) {
                    const uint8_t mode = rd.u8(node + DA_MODE);
                    if (rd.bad)
                        return -1;
                    if (mode <= 3)
                        x->anim(x, node, mode);
                    rd.w8(mark, 1);
                }
            }
            e.node = rd.u32(node + DA_LIST + 4 * uint32_t(rd.u8(node + DA_STEP)));
            if (rd.bad)
                return -1;
            st.push(e);
            break;
        }
        case DK_OFFSET: {
            const uint8_t flags = rd.u8(node + DO_FLAGS);
            const uint8_t count = rd.u8(node + DO_COUNT);
            if (rd.bad)
                return -1;
            if (flags & DF_HIDDEN)
                break;
            entry c = e;
            for (uint32_t i = 0; i < 3; i++)
                c.t[i] = add(e.t[i], rd.i32(node + DO_OFFSET + 4 * i));
            c.group = ++x->counter;
            push_children(st, rd, c, node + DO_LIST, count);
            break;
        }
        case DK_TRANSFORM: {
            const uint8_t flags = rd.u8(node + DT_FLAGS);
            const uint8_t count = rd.u8(node + DT_COUNT);
            const kx5_matrix m = rd.matrix(node + DT_MATRIX);
            kx5_vector p;
            for (uint32_t i = 0; i < 3; i++)
                p.v[i] = add(e.t[i], rd.i32(node + DT_OFFSET + 4 * i));
            if (rd.bad)
                return -1;
            if (flags & DF_HIDDEN)
                break;
            kx5_vector moved;
            kx5_mat_vec_mul_col(&m, &p, &moved);
            if (x->slot <= PW_SLOTS - 2) {
                const uint32_t sn = ++x->slot;
                const pw_ref* parent = x->table[e.slot];
                const kx5_matrix mt = kx5_matrix_transposed(m);
                x->banks[0][sn].m = kx5_matrix_product(pw_matrix(x, parent[0]), mt);
                x->banks[1][sn].m = kx5_matrix_product(pw_matrix(x, parent[1]), mt);
                x->banks[2][sn].m = kx5_matrix_product(m, pw_matrix(x, parent[2]));
                x->banks[3][sn].m = kx5_matrix_product(m, pw_matrix(x, parent[3]));
                for (int32_t b = 0; b < 4; b++)
                    x->table[sn][b] = {0, b, sn};
            }
            entry c{0, x->slot, {moved.v[0], moved.v[1], moved.v[2]}, ++x->counter, e.shift};
            push_children(st, rd, c, node + DT_LIST, count);
            break;
        }
        case DK_STEP:
            e.node = rd.u32(node + DS_LIST + 4 * uint32_t(rd.u8(node + DS_STEP)));
            if (rd.bad)
                return -1;
            st.push(e);
            break;
        case DK_REGION: {
            const uint8_t flags = rd.u8(node + DRG_FLAGS);
            const uint8_t count = rd.u8(node + DRG_COUNT);
            if (rd.bad)
                return -1;
            if (flags & DF_HIDDEN)
                break;
            const kx5_vector v{{int32_t(0u - uint32_t(e.t[0])), int32_t(0u - uint32_t(e.t[1])),
                                int32_t(0u - uint32_t(e.t[2]))}};
            bool inside = false;
            for (uint32_t i = 0; i < count && !inside && !rd.bad; i++)
                inside = region_holds(rd, rd.u32(node + DRG_LIST + 4 * i), v);
            const uint32_t child = rd.u32(node + (inside ? DRG_INSIDE : DRG_OUTSIDE));
            if (rd.bad)
                return -1;
            if (child != 0) {
                e.node = child;
                st.push(e);
            }
            break;
        }
        case DK_SCALE: {
            const uint32_t sn = rd.u16(node + DSC_SHIFT);
            const uint16_t count = rd.u16(node + DSC_COUNT);
            if (rd.bad)
                return -1;
            entry c = e;
            for (uint32_t i = 0; i < 3; i++)
                c.t[i] = sn > e.shift ? shl(e.t[i], sn - e.shift) : sar(e.t[i], e.shift - sn);
            c.group = ++x->counter;
            c.shift = sn;
            push_children(st, rd, c, node + DSC_LIST, count);
            break;
        }
        case DK_LIST:
            push_children(st, rd, e, node + DLG_LIST, rd.u8(node + DLG_COUNT));
            break;
        default: // records that are neither drawn nor descended
            break;
        }
        if (rd.bad)
            return -1;
    }
    return int(x->count - c0);
}

uint32_t pw_mirror(uint32_t bank, uint32_t slot)
{
    return PW_GUEST_BANKS + PW_GUEST_BANK_STEP * bank + 48 * slot;
}

namespace {

uint32_t guest_ref(walk_ctx* x, const pw_ref& r)
{
    if (r.bank < 0)
        return r.guest;
    g_put(pw_mirror(uint32_t(r.bank), r.slot), x->banks[r.bank][r.slot]);
    return pw_mirror(uint32_t(r.bank), r.slot);
}

// The guest step of the mode with the node as its one word; 0 for a mode past 3.
uint32_t guest_anim_step(uint32_t node, uint32_t mode)
{
    switch (mode) {
    case 0:
        return game_call(gf::anim_step_loop, node);
    case 1:
        return game_call(gf::anim_step_pingpong, node);
    case 2:
        return game_call(gf::anim_step_random, node);
    case 3:
        return game_call(gf::anim_step_weighted, node);
    default:
        return 0;
    }
}

} // namespace

int pw_guest_visible(walk_ctx* x, uint32_t centre, int32_t radius, const int32_t* t, uint32_t slot, uint8_t shift)
{
    const uint32_t a = guest_ref(x, x->table[slot][2]);
    const uint32_t b = guest_ref(x, x->table[slot][3]);
    const uint32_t frame = rt_frame_push(16);
    for (uint32_t i = 0; i < 3; i++)
        g_wr32(frame + 4 * i, uint32_t(t[i]));
    const uint32_t r = game_call(PW_SPHERE_VISIBLE, centre, uint32_t(radius), frame, a, b, shift);
    rt_frame_pop(16);
    return int(r);
}

void pw_guest_anim(walk_ctx*, uint32_t node, uint32_t mode)
{
    guest_anim_step(node, mode);
}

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
            g_wr32(PW_GUEST_TABLE + 16 * s + 4 * b, guest_ref(x, x->table[s][b]));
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
    return guest_anim_step(node, kind);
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
