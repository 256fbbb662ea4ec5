// The model-tree walk, without recursion: spheres cull, switches pick one
// child, transform groups take the next slot of matrices, and every visible
// mesh joins the draw list with its slot and translation.
#include "game/render/model_walk.h"

#include "game/render/models.h"
#include "game/render/polygons.h"
#include "game/terrain/car_contacts.h"
#include "host/gamelib/kx5math.h"
#include "host/runtime/bind.h"
#include "host/runtime/guest_mem.h"

#include <cstring>

namespace {

// Node reads see guest memory as a window from 0 to 64 MB, unmasked: a field
// not wholly inside reads 0 and marks the walk bad, and is not written.
struct nodes {
    // Once set it stays set. The walk tests it after a group of reads, before the values count, so
    // the 0 from a failed read never puts a mesh on the draw list.
    bool bad = false;
    bool inside(uint32_t a, uint64_t n) { return uint64_t(a) + n <= GUEST_SIZE; }
    template <class T>
    T get(guest::ref<T> f)
    {
        if (!inside(f.address(), sizeof(T))) {
            bad = true;
            return 0;
        }
        return f;
    }
    template <class T>
    void put(guest::ref<T> f, T v)
    {
        if (!inside(f.address(), sizeof(T))) {
            bad = true;
            return;
        }
        f = v;
    }
    template <size_t N>
    kx5_matrix matrix(guest::array<int32_t, N> a)
    {
        static_assert(N >= 9);
        kx5_matrix m{};
        for (uint32_t i = 0; i < 9; i++)
            m.m[i] = get(a[i]);
        return m;
    }
};

// A node still to be visited, with what it inherits from its parent: matrix slot, translation,
// group number and coordinate shift. Each entry is a copy, so a change made for one branch does
// not reach its siblings.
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
    // `top` never passes PW_STACK, so an entry pushed onto a full stack lands in the scratch place
    // and is never popped.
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

// Children are pushed in list order and popped from the top, so the last child of a list is
// visited first, with everything below it, before the one listed ahead of it.
void push_children(stack& st, nodes& rd, const entry& e, guest::array<uint32_t, 1> list, uint32_t count)
{
    for (uint32_t i = 0; i < count && !rd.bad; i++) {
        // A full stack drops the rest of a list, however long; whether the
        // list can be read still counts.
        if (st.top == PW_STACK) {
            rd.bad = !rd.inside(list.address(), 4 * count);
            return;
        }
        entry c = e;
        c.node = rd.get(list[i]);
        if (!rd.bad)
            st.push(c);
    }
}

// Tells whether v lies inside a region bounded by planes. A turned coordinate plus its offset must
// be above zero, so -100 with an offset of 100 is already outside. Kinds up to 3 stop after the
// first matrix; kind 4 adds one plane of the second, kind 5 two and the others three. After a
// failed read the result means nothing, and the caller must look at `bad`.
bool region_holds(nodes& rd, dpc_region_record rec, const kx5_vector& v)
{
    const uint8_t kind = rd.get(rec.kind());
    kx5_matrix m1 = rd.matrix(rec.first_matrix());
    kx5_vector o;
    kx5_mat_vec_mul_col(&m1, &v, &o);
    for (uint32_t i = 0; i < 3; i++)
        if (add(o.v[i], rd.get(rec.first_offsets()[i])) <= 0)
            return false;
    if (kind <= 3)
        return true;
    kx5_matrix m2 = rd.matrix(rec.second_matrix());
    kx5_vector o2;
    kx5_mat_vec_mul_col(&m2, &v, &o2);
    const uint32_t planes = kind == 4 ? 1 : kind == 5 ? 2 : 3;
    for (uint32_t i = 0; i < planes; i++)
        if (add(o2.v[i], rd.get(rec.second_offsets()[i])) <= 0)
            return false;
    return true;
}

} // namespace

// A bank of 0 or more names a slot in the host's banks; a negative one means the matrix still lies
// in guest memory, and it comes back as all zeros if it does not fit inside.
kx5_matrix pw_matrix(const walk_ctx* x, const pw_ref& r)
{
    if (r.bank >= 0)
        return x->banks[r.bank][r.slot].m;
    kx5_matrix m{};
    if (uint64_t(r.guest) + sizeof m <= GUEST_SIZE)
        g_get(r.guest, m);
    return m;
}

// Returns how many meshes this walk added, -1 when a node cannot be read, or -2 when the visits
// run out. Meshes stored before a failure stay in the list and in x->count.
int dpc_walk(walk_ctx* x, uint32_t root, uint32_t object, uint32_t t0, uint32_t transform, uint32_t planes_a,
             uint32_t planes_b, uint32_t shift)
{
    nodes rd;
    const uint32_t s = x->slot;
    pw_slot first{};
    const matrix_slot start{transform};
    first.m = rd.matrix(start.matrix());
    for (uint32_t i = 0; i < 3; i++)
        first.v.v[i] = rd.get(start.vector()[i]);
    x->banks[0][s] = first;
    x->table[s][0] = {transform, -1, 0};
    // Bank 1 is only referred to here, not filled, so its slot must hold its matrix before the
    // walk starts: the first transform group multiplies by it.
    x->table[s][1] = {0, 1, s};
    x->table[s][2] = {planes_a, -1, 0};
    x->table[s][3] = {planes_b, -1, 0};
    const uint32_t c0 = x->count;
    // There is one stack per thread and each walk empties it, so the visible and anim callbacks
    // must not start another walk on the same thread.
    static thread_local stack st;
    st.top = 0;
    const guest::array<int32_t, 3> translation{t0};
    entry e0{root, s, {rd.get(translation[0]), rd.get(translation[1]), rd.get(translation[2])}, x->counter, shift};
    if (rd.bad)
        return -1;
    st.push(e0);
    uint32_t visits = 0;
    while (st.top > 0) {
        // A node that leads back to itself would keep the stack from ever running empty, so the
        // visits are counted.
        if (++visits > PW_VISITS)
            return -2;
        entry e = st.items[--st.top];
        const uint32_t node = e.node;
        const uint8_t kind = rd.get(dpc_node{node}.kind());
        if (rd.bad)
            return -1;
        switch (kind) {
        case DK_MESH: {
            const dpc_mesh m{node};
            // Bit 13 of the mesh word turns the sphere test off, as DF_NO_SPHERE does for a group.
            const bool test = !(rd.get(m.word()) & 0x2000);
            const int32_t radius = rd.get(m.radius());
            if (rd.bad)
                return -1;
            if (test && x->visible(x, m.centre().address(), radius, e.t, e.slot, uint8_t(e.shift)) != 1)
                break;
            // A full draw list drops the mesh silently, and the returned number leaves it out.
            if (x->count < PW_ITEMS)
                x->items[x->count++] = {node, {e.t[0], e.t[1], e.t[2]}, e.shift, object, e.slot, e.group};
            break;
        }
        case DK_GROUP: {
            const dpc_group g{node};
            const uint8_t flags = rd.get(g.flags());
            const int32_t radius = rd.get(g.radius());
            const uint8_t count = rd.get(g.count());
            if (rd.bad)
                return -1;
            if (flags & DF_HIDDEN)
                break;
            if (!(flags & DF_NO_SPHERE) &&
                x->visible(x, g.centre().address(), radius, e.t, e.slot, uint8_t(e.shift)) != 1)
                break;
            push_children(st, rd, e, g.children(), count);
            break;
        }
        case DK_RANGE: {
            const dpc_range r{node};
            uint32_t child = 0;
            bool found = false;
            // A capture takes the first entry's child at any distance, and reads neither the count
            // nor the bounds.
            if (x->capture) {
                child = rd.get(dpc_range_entry{rd.get(r.entries()[0])}.child());
                found = true;
            } else {
                // d is the squared length of the translation plus the node's point, each part
                // shifted down first. Parts of 3, 4 and 0 give 25, which an entry from 0 to 25
                // does not take but one starting at 25 does.
                int32_t d = 0;
                for (uint32_t i = 0; i < 3; i++) {
                    const int32_t c = sar(add(e.t[i], rd.get(r.point()[i])), e.shift);
                    d = add(d, int32_t(uint32_t(c) * uint32_t(c)));
                }
                const int32_t count = rd.get(r.count());
                for (int32_t i = 0; i < count && !rd.bad; i++) {
                    const dpc_range_entry at{rd.get(r.entries()[uint32_t(i)])};
                    // The bounds compare unsigned.
                    const uint32_t upper = uint32_t(rd.get(at.upper())), lower = uint32_t(rd.get(at.lower()));
                    if (lower <= uint32_t(d) && uint32_t(d) < upper) {
                        child = rd.get(at.child());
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
            const dpc_anim a{node};
            if (rd.get(a.registered()) == 0) {
                // With flag_a and flag_b different, repeated visits step the animation once: the
                // first sets flag_b's mark and the later ones find it set. A walk with the two
                // flags exchanged clears that mark, so the node can step again.
                rd.put(a.parity_marks()[x->flag_a], uint8_t(0));
                const guest::ref<uint8_t> mark = a.parity_marks()[x->flag_b];
                if (rd.get(mark) == 0) {
                    const uint8_t mode = rd.get(a.mode());
                    if (rd.bad)
                        return -1;
                    if (mode <= 3)
                        x->anim(x, node, mode);
                    rd.put(mark, uint8_t(1));
                }
            }
            // The step is read after the callback, so a step that was just changed already picks
            // the child.
            e.node = rd.get(a.children()[rd.get(a.step())]);
            if (rd.bad)
                return -1;
            st.push(e);
            break;
        }
        case DK_OFFSET: {
            const dpc_offset o{node};
            const uint8_t flags = rd.get(o.flags());
            const uint8_t count = rd.get(o.count());
            if (rd.bad)
                return -1;
            if (flags & DF_HIDDEN)
                break;
            entry c = e;
            for (uint32_t i = 0; i < 3; i++)
                c.t[i] = add(e.t[i], rd.get(o.offset()[i]));
            // A new translation takes a fresh group number, which the meshes below carry into the
            // draw list.
            c.group = ++x->counter;
            push_children(st, rd, c, o.children(), count);
            break;
        }
        case DK_TRANSFORM: {
            const dpc_transform t{node};
            const uint8_t flags = rd.get(t.flags());
            const uint8_t count = rd.get(t.count());
            const kx5_matrix m = rd.matrix(t.matrix());
            kx5_vector p;
            for (uint32_t i = 0; i < 3; i++)
                p.v[i] = add(e.t[i], rd.get(t.offset()[i]));
            if (rd.bad)
                return -1;
            if (flags & DF_HIDDEN)
                break;
            kx5_vector moved;
            // The children's translation is the parent's plus the node's offset, turned by m into
            // the node's own axes; the order matters, since the offset is given in the parent's
            // axes.
            kx5_mat_vec_mul_col(&m, &p, &moved);
            // The bound leaves room for one more slot, so the index stays below PW_SLOTS. With
            // none left, the children keep their own translation but share the matrices of the
            // last slot taken.
            if (x->slot <= PW_SLOTS - 2) {
                const uint32_t sn = ++x->slot;
                const pw_ref* parent = x->table[e.slot];
                // The translation is now in the node's axes, so the first two matrices take the
                // transpose on the right to undo that turn. The last two, which serve the sphere
                // test, take m itself on the left, which brings them into the same axes as the
                // translation.
                const kx5_matrix mt = kx5_matrix_transposed(m);
                x->banks[0][sn].m = kx5_matrix_product(pw_matrix(x, parent[0]), mt);
                x->banks[1][sn].m = kx5_matrix_product(pw_matrix(x, parent[1]), mt);
                x->banks[2][sn].m = kx5_matrix_product(m, pw_matrix(x, parent[2]));
                x->banks[3][sn].m = kx5_matrix_product(m, pw_matrix(x, parent[3]));
                for (int32_t b = 0; b < 4; b++)
                    x->table[sn][b] = {0, b, sn};
            }
            entry c{0, x->slot, {moved.v[0], moved.v[1], moved.v[2]}, ++x->counter, e.shift};
            push_children(st, rd, c, t.children(), count);
            break;
        }
        case DK_STEP:
            e.node = rd.get(dpc_step{node}.children()[rd.get(dpc_step{node}.step())]);
            if (rd.bad)
                return -1;
            st.push(e);
            break;
        case DK_REGION: {
            const dpc_region r{node};
            const uint8_t flags = rd.get(r.flags());
            const uint8_t count = rd.get(r.count());
            if (rd.bad)
                return -1;
            if (flags & DF_HIDDEN)
                break;
            // The regions are tested against the negated translation, which is the translation's
            // origin as seen from the node.
            const kx5_vector v{{int32_t(0u - uint32_t(e.t[0])), int32_t(0u - uint32_t(e.t[1])),
                                int32_t(0u - uint32_t(e.t[2]))}};
            // With no regions the point counts as outside. A child address of 0 is a valid answer
            // and simply adds nothing.
            bool inside = false;
            for (uint32_t i = 0; i < count && !inside && !rd.bad; i++)
                inside = region_holds(rd, dpc_region_record{rd.get(r.regions()[i])}, v);
            const uint32_t child = rd.get(inside ? r.inside() : r.outside());
            if (rd.bad)
                return -1;
            if (child != 0) {
                e.node = child;
                st.push(e);
            }
            break;
        }
        case DK_SCALE: {
            const dpc_scale sc{node};
            const uint32_t sn = rd.get(sc.shift());
            const uint16_t count = rd.get(sc.count());
            if (rd.bad)
                return -1;
            entry c = e;
            // Moves the translation from the parent's shift to the node's: 100 going from shift 2
            // to 4 becomes 400, and from 4 to 2 it becomes 25. Going down loses the low bits.
            for (uint32_t i = 0; i < 3; i++)
                c.t[i] = sn > e.shift ? shl(e.t[i], sn - e.shift) : sar(e.t[i], e.shift - sn);
            c.group = ++x->counter;
            c.shift = sn;
            push_children(st, rd, c, sc.children(), count);
            break;
        }
        case DK_LIST:
            push_children(st, rd, e, dpc_list{node}.children(), rd.get(dpc_list{node}.count()));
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
    // A slot takes 48 bytes, nine matrix words and then three vector words, which is what pw_put
    // writes for it.
    return PW_GUEST_BANKS + PW_GUEST_BANK_STEP * bank + 48 * slot;
}

void pw_put(uint32_t at, const kx5_matrix& m)
{
    const auto words = matrix_slot{at}.matrix();
    for (uint32_t i = 0; i < 9; i++)
        words[i] = m.m[i];
}

void pw_put(uint32_t at, const pw_slot& s)
{
    pw_put(at, s.m);
    const auto vector = matrix_slot{at}.vector();
    for (uint32_t i = 0; i < 3; i++)
        vector[i] = s.v.v[i];
}

void pw_put(uint32_t at, const pw_item& it)
{
    const draw_item d{at};
    d.mesh() = it.node;
    for (uint32_t i = 0; i < 3; i++)
        d.translation()[i] = it.t[i];
    d.shift() = it.shift;
    d.owner() = it.object;
    d.slot() = it.slot;
    d.group() = it.group;
}

// Guest functions need an address, so a host slot is copied to its mirror on each call before that
// address is returned. A reference already in guest memory is passed on without a write.
uint32_t pw_guest_ref(walk_ctx* x, const pw_ref& r)
{
    if (r.bank < 0)
        return r.guest;
    pw_put(pw_mirror(uint32_t(r.bank), r.slot), x->banks[r.bank][r.slot]);
    return pw_mirror(uint32_t(r.bank), r.slot);
}

uint32_t pw_guest_anim_step(uint32_t node, uint32_t mode)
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

int pw_guest_visible(walk_ctx* x, uint32_t centre, int32_t radius, const int32_t* t, uint32_t slot, uint8_t shift)
{
    const uint32_t a = pw_guest_ref(x, x->table[slot][2]);
    const uint32_t b = pw_guest_ref(x, x->table[slot][3]);
    // The sphere test takes the translation by address, so it is laid in a guest frame that must
    // live until the call returns; the pop must give back the same 16 bytes.
    const uint32_t frame = rt_frame_push(16);
    const guest::array<int32_t, 3> offset{frame};
    for (uint32_t i = 0; i < 3; i++)
        offset[i] = t[i];
    const uint32_t r = game_call(gf::cs_sphere_visible, centre, uint32_t(radius), frame, a, b, shift);
    rt_frame_pop(16);
    return int(r);
}

void pw_guest_anim(walk_ctx*, uint32_t node, uint32_t mode)
{
    pw_guest_anim_step(node, mode);
}
