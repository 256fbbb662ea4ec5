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

    void put(uint32_t i, const entry& e) const
    {
        const uint32_t a = stack + HE_SIZE * i;
        g_wr32(a + HE_NODE, e.node);
        g_wr32(a + HE_SLOT, e.slot);
        for (uint32_t k = 0; k < 3; k++)
            g_wr32(a + HE_POSITION + 4 * k, uint32_t(e.pos[k]));
        g_wr32(a + HE_SHIFT, e.shift);
    }
    entry get(uint32_t i) const
    {
        const uint32_t a = stack + HE_SIZE * i;
        entry e{g_rd32(a + HE_NODE), g_rd32(a + HE_SLOT), {}, g_rd32(a + HE_SHIFT)};
        for (uint32_t k = 0; k < 3; k++)
            e.pos[k] = int32_t(g_rd32(a + HE_POSITION + 4 * k));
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
    // The children's addresses lie in the node, from `list` on.
    void push_list(uint32_t list, uint32_t n, const int32_t* pos, uint32_t slot, uint32_t shift)
    {
        for (uint32_t i = 0; i < n; i = next_child(i, n))
            push(g_rd32(list + 4 * i), pos, slot, shift);
    }
    uint32_t slot_at(uint32_t i) const { return slots + HS_SLOT_SIZE * i; }

    // The node's object, if it has one, reported at its world position.
    void report(const entry& e, uint32_t vector)
    {
        const uint16_t id = g_rd16(e.node + DN_ID);
        if (id == 0)
            return;
        for (uint32_t k = 0; k < 3; k++) {
            uint32_t v = g_rd32(vector + 4 * k);
            // Brought to the root's shift; a shift count is taken modulo 32 as the processor does.
            if (e.shift < root_shift)
                v <<= (root_shift - e.shift) & 31;
            else if (e.shift > root_shift)
                v = uint32_t(int32_t(v) >> ((e.shift - root_shift) & 31));
            g_wr32(vector + 4 * k, v);
        }
        en_call(cb, gf::math_mat_vec_mul_col, slot_at(e.slot), vector, cb->frame + HF_WORLD);
        en_call_at(cb, per_object, {id, e.node, group, cb->frame + HF_WORLD});
    }
    void report_at(const entry& e, const int32_t* pos)
    {
        for (uint32_t k = 0; k < 3; k++)
            g_wr32(cb->frame + HF_RESCALED + 4 * k, uint32_t(pos[k]));
        report(e, cb->frame + HF_RESCALED);
    }

    void visit(const entry& e)
    {
        const uint32_t node = e.node;
        int32_t pos[3] = {e.pos[0], e.pos[1], e.pos[2]};
        switch (g_rd8(node + DN_KIND)) {
        case DK_MESH:
            en_call(cb, gf::mesh_set_prim_quadrants, node);
            report_at(e, pos);
            break;
        case DK_VOLUME:
        case DK_MARKER:
            report_at(e, pos);
            break;
        case DK_GROUP:
            push_list(node + DG_LIST, g_rd8(node + DG_COUNT), pos, e.slot, e.shift);
            group = node;
            report_at(e, pos);
            break;
        case DK_RANGE: {
            const int32_t n = std::max(int32_t(g_rd32(node + DR_COUNT)), 0);
            for (uint32_t i = 0; i < uint32_t(n); i = next_child(i, uint32_t(n)))
                push(g_rd32(g_rd32(node + DR_LIST + 4 * i) + DRE_CHILD), pos, e.slot, e.shift);
            report_at(e, pos);
            break;
        }
        case DK_ANIM:
            if (g_rd8(node + DA_MODE) == 1)
                g_wr8(node + DA_DIR, 1);
            if (g_rd8(node + DA_REGISTERED) == 1)
                en_call(cb, gf::anim_register, node);
            push_list(node + DA_LIST, g_rd8(node + DA_COUNT), pos, e.slot, e.shift);
            report_at(e, pos);
            break;
        case DK_OFFSET:
            for (uint32_t k = 0; k < 3; k++)
                pos[k] = int32_t(uint32_t(pos[k]) + g_rd32(node + DO_OFFSET + 4 * k));
            push_list(node + DO_LIST, g_rd8(node + DO_COUNT), pos, e.slot, e.shift);
            report_at(e, pos);
            break;
        case DK_TRANSFORM: {
            const uint32_t f = cb->frame;
            for (uint32_t k = 0; k < 3; k++) {
                const uint32_t t = uint32_t(pos[k]) + g_rd32(node + DT_OFFSET + 4 * k);
                g_wr32(f + HF_TRANSLATED + 4 * k, t);
                g_wr32(f + HF_ROTATED + 4 * k, t);
            }
            en_call(cb, gf::math_mat_vec_mul_col, node + DT_MATRIX, f + HF_TRANSLATED, f + HF_ROTATED);
            en_call(cb, gf::matrix_transpose, node + DT_MATRIX, f + HF_TRANSPOSED);
            en_call(cb, gf::matrix_load_globals, slot_at(e.slot));
            const uint32_t slot = count;
            en_call(cb, gf::matrix_multiply, f + HF_TRANSPOSED, slot_at(slot), f + HF_ROTATED, 0);
            int32_t r[3];
            for (uint32_t k = 0; k < 3; k++)
                r[k] = int32_t(g_rd32(f + HF_ROTATED + 4 * k));
            push_list(node + DT_LIST, g_rd8(node + DT_COUNT), r, slot, e.shift);
            report(e, f + HF_TRANSLATED);
            break;
        }
        case DK_STEP:
            push_list(node + DS_LIST, g_rd8(node + DS_COUNT), pos, e.slot, e.shift);
            report_at(e, pos);
            break;
        case DK_REGION:
            push(g_rd32(node + DRG_OUTSIDE), pos, e.slot, e.shift);
            push(g_rd32(node + DRG_INSIDE), pos, e.slot, e.shift);
            report_at(e, pos);
            break;
        case DK_SCALE: {
            const uint32_t c = g_rd16(node + DSC_SHIFT);
            for (uint32_t k = 0; k < 3; k++) {
                if (c > e.shift)
                    pos[k] = int32_t(uint32_t(pos[k]) << ((c - e.shift) & 31));
                else if (c < e.shift)
                    pos[k] >>= (e.shift - c) & 31;
            }
            push_list(node + DSC_LIST, g_rd16(node + DSC_COUNT), pos, e.slot, c);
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
    scan s{cb, g_rd32(HS_STACK), g_rd32(HS_SLOTS), g_rd32(HS_COUNT), shift, per_object, 0};
    if (s.stack == 0) {
        g_wr32(HS_COUNT, s.count);
        return 0;
    }
    entry first{root, 0, {}, shift};
    for (uint32_t k = 0; k < 3; k++)
        first.pos[k] = int32_t(g_rd32(HS_START + 4 * k));
    s.put(0, first);
    s.count = 1;
    g_move(s.slot_at(0), HS_SLOT_ZERO, HS_SLOT_SIZE);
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
    g_wr32(HS_COUNT, 0xffffffff);
    return 0;
}
