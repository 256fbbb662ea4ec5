// A depth-first scan over a node stack in guest memory; every transform group
// takes the matrix slot whose index is the stack height where its children go,
// so slots and entries grow and shrink together.
#include "game/render/placement_scan.h"

#include "game/engine/calls.h"
#include "game/render/models.h"

#include <algorithm>
#include <cstdio>
#include <unordered_set>

namespace {

// A damaged tree can go round a cycle or name one child many times over, and
// the scan's work then grows without end. Its visits are bounded by the nodes
// it has seen: honest trees visit each node once per placement.
constexpr uint32_t VISITS_PER_NODE = 64, VISITS_AT_LEAST = 1u << 14;

struct entry {
    uint32_t node;
    uint32_t slot;
    int32_t pos[3];
    uint32_t shift;
};

struct scan {
    const rt_callbacks* cb;
    uint32_t stack, slots;
    uint32_t count;
    uint32_t root_shift;
    uint32_t per_object;
    uint32_t group; // the group visited last

    scan_entry at(uint32_t i) const { return guest::element<scan_entry>(stack, int32_t(i)); }
    scan_frame frame() const { return scan_frame{cb->frame}; }
    void put(uint32_t i, const entry& e) const
    {
        const scan_entry a = at(i);
        a.node() = e.node;
        a.slot() = e.slot;
        for (uint32_t k = 0; k < 3; k++)
            a.position()[k] = e.pos[k];
        a.shift() = e.shift;
    }
    entry get(uint32_t i) const
    {
        const scan_entry a = at(i);
        entry e{a.node(), a.slot(), {}, a.shift()};
        for (uint32_t k = 0; k < 3; k++)
            e.pos[k] = a.position()[k];
        return e;
    }
    void push(uint32_t node, const int32_t* pos, uint32_t slot, uint32_t shift)
    {
        put(count, {node, slot, {pos[0], pos[1], pos[2]}, shift});
        if (count < HS_LAST)
            count++;
    }
    // The child pushed after child i of n. Once the stack is full every push
    // lands on its last entry, so of the children left only the last counts.
    uint32_t next_child(uint32_t i, uint32_t n) const
    {
        return count == HS_LAST && i + 2 < n ? n - 1 : i + 1;
    }
    // The children's addresses, n of them from the node's list on.
    void push_list(guest::array<uint32_t, 1> list, uint32_t n, const int32_t* pos, uint32_t slot, uint32_t shift)
    {
        for (uint32_t i = 0; i < n; i = next_child(i, n))
            push(list[i], pos, slot, shift);
    }
    uint32_t slot_at(uint32_t i) const { return slots + HS_SLOT_SIZE * i; }

    // The node's object, if it has one, reported at its world position.
    void report(const entry& e, guest::array<int32_t, 3> vector)
    {
        const uint16_t id = dpc_node{e.node}.id();
        if (id == 0)
            return;
        for (uint32_t k = 0; k < 3; k++) {
            uint32_t v = uint32_t(vector[k].get());
            // Brought to the root's shift; a shift count is taken modulo 32 as the processor does.
            if (e.shift < root_shift)
                v <<= (root_shift - e.shift) & 31;
            else if (e.shift > root_shift)
                v = uint32_t(int32_t(v) >> ((e.shift - root_shift) & 31));
            vector[k] = int32_t(v);
        }
        en_call(cb, gf::math_mat_vec_mul_col, slot_at(e.slot), vector.address(), frame().world().address());
        en_call_at(cb, per_object, {id, e.node, group, frame().world().address()});
    }
    void report_at(const entry& e, const int32_t* pos)
    {
        const auto rescaled = frame().rescaled();
        for (uint32_t k = 0; k < 3; k++)
            rescaled[k] = pos[k];
        report(e, rescaled);
    }

    void visit(const entry& e)
    {
        const uint32_t node = e.node;
        int32_t pos[3] = {e.pos[0], e.pos[1], e.pos[2]};
        switch (dpc_node{node}.kind()) {
        case DK_MESH:
            en_call(cb, gf::mesh_set_prim_quadrants, node);
            report_at(e, pos);
            break;
        case DK_VOLUME:
        case DK_MARKER:
            report_at(e, pos);
            break;
        case DK_GROUP: {
            const dpc_group g{node};
            push_list(g.children(), g.count(), pos, e.slot, e.shift);
            group = node;
            report_at(e, pos);
            break;
        }
        case DK_RANGE: {
            const dpc_range r{node};
            const int32_t n = std::max(r.count().get(), 0);
            for (uint32_t i = 0; i < uint32_t(n); i = next_child(i, uint32_t(n)))
                push(dpc_range_entry{r.entries()[i]}.child(), pos, e.slot, e.shift);
            report_at(e, pos);
            break;
        }
        case DK_ANIM: {
            const dpc_anim a{node};
            if (a.mode() == 1)
                a.direction() = 1;
            if (a.registered() == 1)
                en_call(cb, gf::anim_register, node);
            push_list(a.children(), a.count(), pos, e.slot, e.shift);
            report_at(e, pos);
            break;
        }
        case DK_OFFSET: {
            const dpc_offset o{node};
            for (uint32_t k = 0; k < 3; k++)
                pos[k] = int32_t(uint32_t(pos[k]) + uint32_t(o.offset()[k].get()));
            push_list(o.children(), o.count(), pos, e.slot, e.shift);
            report_at(e, pos);
            break;
        }
        case DK_TRANSFORM: {
            const dpc_transform t{node};
            const scan_frame f = frame();
            for (uint32_t k = 0; k < 3; k++) {
                const int32_t moved = int32_t(uint32_t(pos[k]) + uint32_t(t.offset()[k].get()));
                f.translated()[k] = moved;
                f.rotated()[k] = moved;
            }
            en_call(cb, gf::math_mat_vec_mul_col, t.matrix().address(), f.translated().address(),
                    f.rotated().address());
            en_call(cb, gf::matrix_transpose, t.matrix().address(), f.transposed().address());
            en_call(cb, gf::matrix_load_globals, slot_at(e.slot));
            const uint32_t slot = count;
            en_call(cb, gf::matrix_multiply, f.transposed().address(), slot_at(slot), f.rotated().address(), 0);
            int32_t r[3];
            for (uint32_t k = 0; k < 3; k++)
                r[k] = f.rotated()[k];
            push_list(t.children(), t.count(), r, slot, e.shift);
            report(e, f.translated());
            break;
        }
        case DK_STEP: {
            const dpc_step st{node};
            push_list(st.children(), st.count(), pos, e.slot, e.shift);
            report_at(e, pos);
            break;
        }
        case DK_REGION: {
            const dpc_region r{node};
            push(r.outside(), pos, e.slot, e.shift);
            push(r.inside(), pos, e.slot, e.shift);
            report_at(e, pos);
            break;
        }
        case DK_SCALE: {
            const dpc_scale sc{node};
            const uint32_t c = sc.shift();
            for (uint32_t k = 0; k < 3; k++) {
                if (c > e.shift)
                    pos[k] = int32_t(uint32_t(pos[k]) << ((c - e.shift) & 31));
                else if (c < e.shift)
                    pos[k] >>= (e.shift - c) & 31;
            }
            push_list(sc.children(), sc.count(), pos, e.slot, c);
            break;
        }
        default: // list groups and the kinds that place nothing: their subtrees are not visited
            break;
        }
    }
};

} // namespace

uint32_t dbscan_hierarchy(const rt_callbacks* cb, uint32_t root, uint32_t shift, uint32_t per_object)
{
    scan s{cb, scan_stack, scan_slots, scan_count, shift, per_object, 0};
    if (s.stack == 0) {
        scan_count = s.count;
        return 0;
    }
    entry first{root, 0, {}, shift};
    for (uint32_t k = 0; k < 3; k++)
        first.pos[k] = scan_start[k];
    s.put(0, first);
    s.count = 1;
    g_move(s.slot_at(0), scan_slot_zero.address(), HS_SLOT_SIZE);
    std::unordered_set<uint32_t> seen;
    for (uint32_t visits = 0; s.count > 0; visits++) {
        if (visits >= std::max<uint64_t>(VISITS_AT_LEAST, VISITS_PER_NODE * uint64_t(seen.size()))) {
            fprintf(stderr, "kx5: dbscan: the tree at 0x%08x goes round or repeats itself; the rest is not scanned\n",
                    root);
            break;
        }
        s.count--;
        const entry e = s.get(s.count);
        seen.insert(e.node);
        s.visit(e);
    }
    scan_count = 0xffffffff;
    return 0;
}
