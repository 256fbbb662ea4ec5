// The point test against a model tree, with what the car collision
// reuses: the plane sets of a volume, the shared descent and the trigger.
#include "game/terrain/model_collide.h"

#include "game/terrain/tree_descent.h"
#include "host/gamelib/kx5math.h"

namespace {

// The left shift goes through unsigned because shifting a signed value into its top bit may be
// undefined. Right shifts keep the sign and round down, so -5 by -1 gives -3. Counts are masked to
// 0..31, so 32 leaves the value as it was.
int32_t shifted(int32_t v, int32_t by) // left for a positive count, right otherwise
{
    if (by >= 0)
        return int32_t(uint32_t(v) << (by & 31));
    return v >> ((-by) & 31);
}

// One stack shared by every dpc_collide call, so a descent must not start while another is
// running, not even from the trigger callback.
dc_entry stack_of_points[DC_STACK + 1];

} // namespace

// A set takes 48 bytes: the 36-byte matrix, then three 32-bit offsets. The matrix is copied out,
// so the set need not be aligned. Sums wrap instead of overflowing.
void dc_planes(const uint8_t* set, const int32_t* p, int32_t* out)
{
    kx5_matrix m;
    memcpy(m.m, set, sizeof m.m);
    const kx5_vector in = {{p[0], p[1], p[2]}};
    kx5_vector r;
    kx5_mat_vec_mul_col(&m, &in, &r);
    for (int i = 0; i < 3; i++)
        out[i] = wrap_add(r.v[i], dc_get<int32_t>(set, 36 + 4 * uint32_t(i)));
}

// c acts as the number of planes in use. The first three are tested even for a smaller c; the
// second set is read only above 3. With c = 5, its rows 0 and 1 must be positive and row 2 is
// ignored.
bool dc_volume_inside(const uint8_t* sets, uint8_t c, const int32_t* p)
{
    int32_t d[3];
    dc_planes(sets, p, d);
    if (d[0] <= 0 || d[1] <= 0 || d[2] <= 0)
        return false;
    if (c <= 3)
        return true;
    dc_planes(sets + 48, p, d);
    return d[0] > 0 && (c < 5 || d[1] > 0) && (c < 6 || d[2] > 0);
}

// Replaces the entry at top with its children, each a copy of proto with its own node, and returns
// the new top. The first child overwrites the parent and the last is visited first. An empty list
// just pops the parent. With top 198 and count 5, two children are stored at 198 and 199, the
// other three are dropped, and 199 is returned.
int dc_push(dc_entry* stack, int top, const dc_entry& proto, const uint8_t* list, uint32_t count)
{
    if (count == 0)
        return top - 1;
    // Entries past the stack's room would all land on its overflow entry,
    // which is never read: a long list costs no more than the room.
    const uint32_t room = uint32_t(DC_STACK - top);
    for (uint32_t k = 0; k < count && k < room; k++) {
        const int at = top + int(k);
        dc_entry& e = stack[at];
        e = proto;
        e.node = dc_get<uint32_t>(list, 4 * k);
    }
    const int last = top + int(count) - 1;
    return last < DC_STACK ? last : DC_STACK - 1;
}

// The attributes travel as a pair: a nonzero word at +2 replaces both inherited values, even if
// the second is 0, and a zero word keeps both. Only the place and width of the second differ by
// kind.
void dc_attrs(const uint8_t* node, uint8_t kind, const dc_entry& e, int32_t* a, int32_t* b)
{
    const uint16_t own = dc_get<uint16_t>(node, 2);
    int32_t second;
    switch (kind) {
    case DN_GROUP:
        second = dc_get<uint16_t>(node, 22);
        break;
    case DN_ANIM:
        second = node[4];
        break;
    case DN_OFFSET:
        second = dc_get<uint16_t>(node, 16);
        break;
    case DN_TRANSFORM:
        second = dc_get<int16_t>(node, 52);
        break;
    case DN_VOLUME:
        second = node[6];
        break;
    case DN_SWITCH:
        second = dc_get<uint16_t>(node, 4);
        break;
    case DN_VOLUME_LIST:
        second = node[5];
        break;
    default:
        *a = e.a;
        *b = e.b;
        return;
    }
    if (own == 0) {
        *a = e.a;
        *b = e.b;
    } else {
        *a = own;
        *b = second;
    }
}

namespace {

// Advances one non-group, non-volume node and returns the new top. Popping the last entry gives
// -1, a valid result meaning the stack is empty, so an unhandled kind has to be reported as -2.
int step(const collide_view* v, dc_entry* stack, int top, const uint8_t* node, uint8_t kind)
{
    const uint32_t at = stack[top].node;
    dc_entry next = stack[top];
    dc_attrs(node, kind, stack[top], &next.a, &next.b);
    switch (kind) {
    case DN_LOD: {
        int32_t d2 = 0;
        for (uint32_t i = 0; i < 3; i++) {
            // The shift undoes the scale a DN_SCALE node put on the point, so the bands compare in
            // one unit: a difference of 400 at shift 4 and one of 100 at shift 2 both become 25.
            const int32_t d = wrap_sub(dc_get<int32_t>(node, 4 + 4 * i), next.p[i]) >> (next.shift & 31);
            d2 = wrap_add(d2, wrap_mul(d, d));
        }
        const uint32_t bands = dc_get<uint32_t>(node, 16);
        for (uint32_t i = 0; i < bands; i++) {
            const uint8_t* word = dc_at(v, at + 20 + 4 * i, 4);
            const uint8_t* band = word ? dc_at(v, dc_get<uint32_t>(word, 0), 12) : nullptr;
            if (!band)
                break;
            // A band holds its far limit at +0 (exclusive), its near limit at +4 (inclusive) and
            // its child at +8. The first match wins; with none, the subtree is skipped. The
            // unsigned compare makes a sum that wrapped negative count as very far.
            if (dc_get<uint32_t>(band, 4) <= uint32_t(d2) && uint32_t(d2) < dc_get<uint32_t>(band, 0)) {
                stack[top] = next;
                stack[top].node = dc_get<uint32_t>(band, 8);
                return top;
            }
        }
        return top - 1;
    }
    case DN_ANIM: {
        // Byte 12 picks the child to descend into; dpc_trigger rewrites it, so a trigger changes
        // what later descents test.
        const uint8_t* child = dc_at(v, at + 32 + 4 * uint32_t(node[12]), 4);
        if (!child)
            return top - 1;
        stack[top] = next;
        stack[top].node = dc_get<uint32_t>(child, 0);
        return top;
    }
    case DN_SWITCH: {
        // Byte 7 picks the child, and dpc_trigger steps it in the same way.
        const uint8_t* child = dc_at(v, at + 16 + 4 * uint32_t(node[7]), 4);
        if (!child)
            return top - 1;
        stack[top] = next;
        stack[top].node = dc_get<uint32_t>(child, 0);
        return top;
    }
    case DN_OFFSET: {
        const uint32_t count = node[18];
        const uint8_t* list = dc_at(v, at + 20, 4 * count);
        if ((node[19] & 1) || !list)
            return top - 1;
        // Moves the point into the children's coordinates rather than moving the children, so
        // volumes are tested untransformed.
        for (uint32_t i = 0; i < 3; i++)
            next.p[i] = wrap_sub(next.p[i], dc_get<int32_t>(node, 4 + 4 * i));
        return dc_push(stack, top, next, list, count);
    }
    case DN_TRANSFORM: {
        const uint8_t* whole = dc_at(v, at, 56);
        const uint32_t count = whole ? whole[54] : 0;
        const uint8_t* list = dc_at(v, at + 56, 4 * count);
        if (!whole || (whole[55] & 1) || !list)
            return top - 1;
        kx5_matrix m;
        memcpy(m.m, whole + 4, sizeof m.m);
        kx5_vector d, r;
        // The position is subtracted before the matrix is applied; the other order would rotate
        // about the wrong origin.
        for (uint32_t i = 0; i < 3; i++)
            d.v[i] = wrap_sub(next.p[i], dc_get<int32_t>(whole, 40 + 4 * i));
        kx5_mat_vec_mul_col(&m, &d, &r);
        for (int i = 0; i < 3; i++)
            next.p[i] = r.v[i];
        next.depth++;
        return dc_push(stack, top, next, list, count);
    }
    case DN_VOLUME_LIST: {
        if (node[4] & 1)
            return top - 1;
        bool inside = false;
        // One volume holding the point is enough. A record outside the view counts as not
        // containing it. The result picks the child at +12 (inside) or +8 (outside), and a zero
        // child ends this branch.
        for (uint32_t i = 0; i < node[6] && !inside; i++) {
            const uint8_t* word = dc_at(v, at + 16 + 4 * i, 4);
            const uint8_t* rec = word ? dc_at(v, dc_get<uint32_t>(word, 0), 100) : nullptr;
            inside = rec && dc_volume_inside(rec + 4, rec[0], next.p);
        }
        const uint32_t child = dc_get<uint32_t>(node, inside ? 12 : 8);
        if (child == 0)
            return top - 1;
        stack[top] = next;
        stack[top].node = child;
        return top;
    }
    case DN_SCALE: {
        const int32_t to = dc_get<uint16_t>(node, 4);
        const uint32_t count = dc_get<uint16_t>(node, 6);
        const uint8_t* list = dc_at(v, at + 8, 4 * count);
        if (!list)
            return top - 1;
        // The node names an absolute shift, so the point moves by the difference: from shift 2 to
        // 4, 100 becomes 400. Going back down loses the low bits. The new shift is stored for the
        // nodes below.
        for (int i = 0; i < 3; i++)
            next.p[i] = shifted(next.p[i], to - next.shift);
        next.shift = to;
        return dc_push(stack, top, next, list, count);
    }
    default:
        return -2;
    }
}

} // namespace

// On false neither the stack nor *at_top has changed, so the caller must pop the node itself or it
// would meet it again.
bool dc_step(const collide_view* v, dc_entry* stack, int* at_top, const uint8_t* node, uint8_t kind)
{
    const int top = *at_top;
    const int r = step(v, stack, top, node, kind);
    if (r == -2)
        return false;
    *at_top = r;
    return true;
}

// An inside flag already set to 1 on entry counts as a hit even if the point is outside this
// volume, so callers must clear it for a fresh test. The 112 bytes are a 16-byte header and two
// plane sets.
int dpc_volume_test(const collide_view* v, uint32_t node, const int32_t* point, collide_result* r, bool exclusion)
{
    const uint8_t* n = dc_at(v, node, 112);
    const bool inside = n && dc_volume_inside(n + 16, n[4], point);
    if (inside)
        r->inside = 1;
    else if (r->inside != 1)
        return 0;
    // Clearing inside makes dpc_collide skip the attributes and the trigger, while the code still
    // ends the descent.
    if (exclusion) {
        r->code = -2;
        r->inside = 0;
        return -2;
    }
    return 1;
}

// Compares squares, with the margin added to the squared radius: radius 10 and margin 21 give a
// bound of 121, so distance 10 passes and 11 fails. A sum that wrapped negative is rejected.
int dpc_group_sphere(const int32_t* centre, int32_t radius, const int32_t* point, int32_t margin)
{
    if (radius > DC_SPHERE_ALWAYS)
        return 1;
    int32_t d2 = 0;
    for (int i = 0; i < 3; i++) {
        const int32_t d = wrap_sub(centre[i], point[i]);
        d2 = wrap_add(d2, wrap_mul(d, d));
    }
    return d2 >= 0 && d2 < wrap_add(wrap_mul(radius, radius), margin);
}

// Walks the tree depth first and stops at the first volume that sets a code. A result whose code
// is already nonzero is left alone, so one result can be passed over several roots and keeps the
// first hit; clear it before a new test.
void dpc_collide(const collide_view* v, uint32_t root, const int32_t* point, int32_t shift, collide_result* r)
{
    if (r->code != 0)
        return;
    dc_entry* stack = stack_of_points;
    stack[0] = {root, {point[0], point[1], point[2]}, 0, 0, 0, shift};
    int top = 0;
    // Each pass uses up budget, including those that only pop an absent node. When it runs out the
    // code stays 0, as for a miss.
    for (int budget = DC_NODE_BUDGET; top >= 0 && budget > 0; budget--) {
        const dc_entry e = stack[top];
        const uint8_t* node = e.node ? dc_at(v, e.node, 20) : nullptr;
        if (!node) {
            top--;
            continue;
        }
        const uint8_t kind = node[0];
        if (kind == DN_GROUP) {
            const uint32_t count = node[20];
            const uint8_t* whole = dc_at(v, e.node, 24 + 4 * count);
            const int32_t radius = dc_get<int32_t>(node, 16);
            const int32_t centre[3] = {dc_get<int32_t>(node, 4), dc_get<int32_t>(node, 8), dc_get<int32_t>(node, 12)};
            // Failing the sphere test drops the whole subtree. The test uses the point in this
            // group's own coordinates.
            if (!whole || (node[21] & 1) || !dpc_group_sphere(centre, radius, e.p, v->margin)) {
                top--;
                continue;
            }
            dc_entry next = e;
            dc_attrs(node, kind, e, &next.a, &next.b);
            top = dc_push(stack, top, next, whole + 24, count);
        } else if (kind == DN_VOLUME) {
            // A volume has no children, so it is popped first and each continue below goes on with
            // the next entry.
            top--;
            const uint8_t* whole = dc_at(v, e.node, 112);
            if (!whole || whole[7] == 1)
                continue;
            r->code = dpc_volume_test(v, e.node, e.p, r, whole[5] == DN_EXCLUSION);
            if (r->inside) {
                int32_t a, b;
                dc_attrs(whole, kind, e, &a, &b);
                // The attributes are cut to the result's field widths: a second attribute of 300
                // is stored as 44.
                r->attr_a = uint16_t(a);
                r->attr_b = uint8_t(b);
                const uint32_t trigger = dc_get<uint32_t>(whole, 12);
                if (trigger)
                    dpc_trigger(v, trigger, whole[11]);
            }
            if (r->code != 0)
                return;
        } else {
            if (!dc_step(v, stack, &top, node, kind))
                top--; // meshes and the rest hold nothing to test
            if ((kind == DN_TRANSFORM || kind == DN_VOLUME_LIST) && r->code != 0)
                return;
        }
    }
}

// Follows a chain of switches and animations, setting each by mode: 0 first, 2 last, 1 advance.
// The return is 0 unless the callback supplies a value. The link limit ends chains that lead back
// to themselves.
uint32_t dpc_trigger(const collide_view* v, uint32_t node, uint32_t mode)
{
    for (int link = 0; link < DC_TRIGGER_CHAIN; link++) {
        uint8_t* n = node ? dc_at_w(v, node, 32) : nullptr;
        if (!n)
            return 0;
        if (n[0] == DN_SWITCH) {
            const uint8_t count = n[6];
            if (mode == 0)
                n[7] = 0;
            else if (mode == 2)
                n[7] = uint8_t(count - 1);
            else if (mode == 1)
                n[7] = uint8_t(n[7] + 1 >= count ? 0 : n[7] + 1);
            else
                return 0;
            // The chain goes on only when the child just selected equals byte 9, and then with the
            // mode in byte 8 rather than the caller's.
            const uint32_t next = dc_get<uint32_t>(n, 12);
            if (next == 0 || n[7] != n[9])
                return 0;
            mode = n[8];
            node = next;
        } else if (n[0] == DN_ANIM) {
            // Advancing does not touch the frame in byte 12: it sets the word at +14 to one more
            // than the word at +6, hands the node to the callback and ends the chain.
            if (mode == 1) {
                dc_set<int16_t>(n, 14, int16_t(dc_get<int16_t>(n, 6) + 1));
                if (n[10] <= 3 && v->trigger)
                    return v->trigger(v->user, node, n[10], 3);
                return 0;
            }
            if (mode == 0) {
                n[12] = 0;
                dc_set<int16_t>(n, 14, 0);
            } else if (mode == 2) {
                dc_set<int16_t>(n, 14, 0);
                n[12] = uint8_t(n[11] - 1);
            } else {
                return 0;
            }
            // After a jump to the first or last frame, the link is followed only if that frame
            // equals byte 5, with byte 19 as the next mode.
            const uint32_t next = dc_get<uint32_t>(n, 28);
            if (next == 0 || n[12] != n[5])
                return 0;
            mode = n[19];
            node = next;
        } else {
            return 0;
        }
    }
    return 0;
}

// Returns 1 when the point is outside the box or in an empty cell, so the finer test can be
// skipped. A missing or unusable grid rejects nothing.
int collide_grid_reject(const collide_grid* g, int32_t x, int32_t y, int32_t z)
{
    if (!g || !g->bitmap || g->cell <= 0)
        return 0;
    // 64-bit differences cannot overflow for far apart 32-bit coordinates, so the range check
    // holds.
    const int64_t p[3] = {x, y, z};
    int64_t rel[3];
    for (int i = 0; i < 3; i++) {
        rel[i] = p[i] - g->origin[i];
        if (rel[i] < 0 || rel[i] > int64_t(g->extent[i]))
            return 1;
    }
    // Each axis is divided down to whole cells before its stride is applied. With cell 100 and
    // y_stride 16, offsets (250, 130, 0) give 2 + 1 * 16 = 18, which is bit 18 of word 0.
    const int64_t cell = rel[0] / g->cell + rel[1] / g->cell * g->y_stride + rel[2] / g->cell * g->z_stride;
    if (cell < 0 || uint64_t(cell >> 5) >= g->bitmap_words)
        return 1;
    const uint32_t word = dc_get<uint32_t>(g->bitmap, uint32_t(cell >> 5) * 4);
    return ((word >> (cell & 31)) & 1) == 0;
}
