// The car collision: the moving object's contact points placed in the world,
// the coarse grid, the walk of each model tree with its transform stack, and
// the boundary plane or sphere.
#include "game/terrain/car_contacts.h"

#include "game/terrain/tree_descent.h"
#include "host/gamelib/kx5math.h"

namespace {

// Dividing in 64 bits keeps the lowest int32 over -1 from trapping. The quotient drops its
// fraction toward zero: -7 over 2 gives -3.
int32_t div_trunc(int32_t a, int32_t b) // b nonzero
{
    return int32_t(int64_t(a) / b);
}
// The count is taken modulo 32, so shifting by 32 changes nothing. A right shift rounds down, not
// toward zero: -5 shifted by -1 gives -3.
int32_t shifted(int32_t v, int32_t by) // left for a positive count, right otherwise
{
    if (by >= 0)
        return int32_t(uint32_t(v) << (by & 31));
    return v >> ((-by) & 31);
}

// An address the view can't reach gives a zero matrix, which turns every vector into zero.
kx5_matrix mat_at(const collide_view* v, uint32_t a)
{
    kx5_matrix m{};
    if (const uint8_t* p = dc_at(v, a, sizeof m.m))
        memcpy(m.m, p, sizeof m.m);
    return m;
}
kx5_vector vec_at(const collide_view* v, uint32_t a)
{
    kx5_vector r{};
    if (const uint8_t* p = dc_at(v, a, sizeof r.v))
        memcpy(r.v, p, sizeof r.v);
    return r;
}
// Turns a vector out of a frame into its parent. For a rotation matrix this undoes rotated(),
// which goes the other way.
kx5_vector rotated_t(const kx5_matrix& m, const kx5_vector& in)
{
    kx5_vector r;
    kx5_mat_vec_mul_row(&m, &in, &r);
    return r;
}
kx5_vector rotated(const kx5_matrix& m, const kx5_vector& in)
{
    kx5_vector r;
    kx5_mat_vec_mul_col(&m, &in, &r);
    return r;
}

// The records' views at address 0: a field's address is its offset in the
// record's bytes, which the collision reaches through its window.
constexpr scene_object object_layout{};
constexpr hit_slot slot_layout{};

// One stack serves every walk. A walk starts over at entry 0, so two walks must not overlap.
dc_entry walk_stack[DC_STACK + 1];

// What one walk needs of the moving object, worked out once per call.
struct mover {
    const collide_view* v;
    collide_state* s;
    uint8_t* slots;
    int n;
    // Bit i makes point i measure its depth along the node's z axis instead of along the face's
    // normal.
    uint32_t mask;
    // World position; adding an entry of offsets gives that contact point in the world.
    kx5_vector position;
    kx5_vector local[CC_POINTS_MAX];   // contact points in the object's frame
    kx5_vector offsets[CC_POINTS_MAX]; // the same turned into world orientation
};

uint8_t* slot_at(uint8_t* slots, int i)
{
    return slots + hit_slot::stride * uint32_t(i);
}
// State 0 is a point without a contact, 1 a contact, and 2 a point that the grid or an exclusion
// volume has taken out of the walk.
int32_t slot_state(const mover& m, int i)
{
    return dc_read(slot_at(m.slots, i), slot_layout.state());
}
void set_slot_state(mover& m, int i, int32_t state)
{
    dc_write(slot_at(m.slots, i), slot_layout.state(), state);
}

// The stack's matrices, world to the current node.
int load_stack(const mover& m, int32_t depth, kx5_matrix* out)
{
    // Entries from depth upward may be left over from another branch, so only the first k are
    // read, at most 32.
    const int k = depth < 0 ? 0 : depth > CC_TRANSFORMS ? CC_TRANSFORMS : depth;
    for (int i = 0; i < k; i++)
        out[i] = mat_at(m.v, m.s->transforms[i]);
    return k;
}

// Rotates only, outermost matrix first. The offsets are relative to the object's position, and the
// walk's entry already holds that position in the node's frame.
kx5_vector into_node(const kx5_matrix* stack, int k, kx5_vector o)
{
    for (int i = 0; i < k; i++)
        o = rotated(stack[i], o);
    return o;
}

// Plane distances of the six faces (three of each set) at p.
void faces_at(const uint8_t* node, const int32_t* p, int32_t* d)
{
    // Each set is three 12-byte rows followed by three offsets. The distances land in d[0..2] and
    // d[3..5].
    dc_planes(node + 16, p, d);
    dc_planes(node + 64, p, d + 3);
}
// A point exactly on a plane counts as outside. The first three faces are tested even when c is
// below 3; c of 4 adds d[3], 5 adds d[4], and 6 or more tests all six.
bool inside_faces(const int32_t* d, uint8_t c)
{
    return d[0] > 0 && d[1] > 0 && d[2] > 0 && (c < 4 || d[3] > 0) && (c < 5 || d[4] > 0) && (c < 6 || d[5] > 0);
}
const uint8_t* face_row(const uint8_t* node, int f)
{
    return f < 3 ? node + 16 + 12 * uint32_t(f) : node + 64 + 12 * uint32_t(f - 3);
}
// Face 4 is the second of the second set: its row is at 76 and its offset at 104.
int32_t face_offset(const uint8_t* node, int f)
{
    return dc_get<int32_t>(node, f < 3 ? 52 + 4 * uint32_t(f) : 100 + 4 * uint32_t(f - 3));
}

// An exclusion volume; false when the walk ends.
bool exclusion(mover& m, const dc_entry& e, const uint8_t* node, const kx5_matrix* stack, int k)
{
    collide_state* s = m.s;
    const uint8_t c = node[4];
    // In this mode the object is tested once, as a centre with a radius, instead of point by
    // point.
    if (s->bounding_mode) {
        int32_t d[6];
        faces_at(node, e.p, d);
        const int32_t r = s->bounding_radius;
        // Faces 0, 1, 3 and 4 must be farther away than the radius, while faces 2 and 5 only need
        // the centre inside. With radius 50, a distance of 50 to face 0 is not enough.
        const bool in = wrap_sub(d[0], r) > 0 && wrap_sub(d[1], r) > 0 && d[2] > 0 &&
                        (c < 4 || wrap_sub(d[3], r) > 0) && (c < 5 || wrap_sub(d[4], r) > 0) && (c < 6 || d[5] > 0);
        // Zero open points is what stops the loop in walk(), since volume() drops this function's
        // result.
        if (in)
            s->open_points = 0;
        if (in || s->open_points == 0) {
            s->exclusion = 1;
            return false;
        }
        return true;
    }
    for (int i = 0; i < m.n; i++) {
        // A point already taken out is skipped so that open_points is not lowered twice for it.
        if (slot_state(m, i) == 2)
            continue;
        const kx5_vector o = into_node(stack, k, m.offsets[i]);
        const int32_t p[3] = {wrap_add(e.p[0], o.v[0]), wrap_add(e.p[1], o.v[1]), wrap_add(e.p[2], o.v[2])};
        if (dc_volume_inside(node + 16, c, p)) {
            set_slot_state(m, i, 2);
            s->open_points--;
        }
    }
    return true;
}

kx5_vector scaled(kx5_vector o, int32_t by)
{
    for (int i = 0; i < 3; i++)
        o.v[i] = shifted(o.v[i], by);
    return o;
}

void touch(collide_state* s, uint32_t node)
{
    // A full list drops further nodes without a word, and a node already listed is not added
    // again, so each one triggers at most once per car_collide call.
    if (s->touched_count >= CC_TOUCHED)
        return;
    for (int i = 0; i < s->touched_count; i++)
        if (s->touched[i] == node)
            return;
    s->touched[s->touched_count++] = node;
}

void volume(mover& m, const dc_entry& e, const uint8_t* node)
{
    collide_state* s = m.s;
    kx5_matrix stack[CC_TRANSFORMS];
    const int k = load_stack(m, e.depth, stack);
    if (node[5] == DN_EXCLUSION) {
        exclusion(m, e, node, stack, k);
        return;
    }
    const uint8_t c = node[4];
    // How many faces may be chosen as the one hit: 1 for a count of 0 or 1, the count itself up to
    // 5, then 6. The inside test above still uses at least three.
    const int faces = c <= 1 ? 1 : c <= 5 ? c : 6;
    // The node's units may be finer or coarser than the state's. With shifts 5 and 3, ds is 2: an
    // offset of 100 becomes 400 in the node, and a depth of 40 found there goes back as 10.
    const int32_t ds = e.shift - s->shift;
    const kx5_matrix prev = mat_at(m.v, s->prev_matrix);
    const kx5_vector prev_pos = vec_at(m.v, s->prev_position);
    for (int i = 0; i < m.n; i++) {
        if (slot_state(m, i) == 2)
            continue;
        const kx5_vector& off = m.offsets[i];
        // Kept for the previous-position test below, which subtracts the point's present world
        // place.
        if (i < CC_WORLD_POINTS)
            for (int a = 0; a < 3; a++)
                s->world_points[i][a] = wrap_add(off.v[a], m.position.v[a]);
        const kx5_vector o = scaled(into_node(stack, k, off), ds);
        const int32_t p[3] = {wrap_add(e.p[0], o.v[0]), wrap_add(e.p[1], o.v[1]), wrap_add(e.p[2], o.v[2])};
        int32_t d[6];
        faces_at(node, p, d);
        if (!inside_faces(d, c))
            continue;
        int32_t depth;
        kx5_vector normal;
        // The faces only bound the region here; the surface hit is a sphere with its centre at 112
        // and its radius at 124. Type 1 takes points outside it, with the normal away from the
        // centre, and type 2 takes points inside, with the normal toward it.
        if (node[9] == 1 || node[9] == 2) {
            int32_t to[3], d2 = 0;
            for (int a = 0; a < 3; a++) {
                to[a] = wrap_sub(dc_get<int32_t>(node, 112 + 4 * uint32_t(a)), p[a]);
                d2 = wrap_add(d2, wrap_mul(to[a], to[a]));
            }
            const int32_t r = dc_get<int32_t>(node, 124);
            const int32_t sd = wrap_sub(d2, wrap_mul(r, r));
            const bool outside_sphere = node[9] == 1;
            if (outside_sphere ? sd <= 0 : sd >= 0)
                break;
            // The root of the difference of the squares, not the distance to the surface: 13 from
            // the centre of a sphere of radius 5 gives 12 at shift 0.
            depth = int32_t(collide_isqrt(uint32_t(outside_sphere ? sd : wrap_sub(0, sd)))) >> (e.shift & 31);
            if (depth == 0)
                break;
            collide_normalize(to, normal.v);
            if (outside_sphere)
                for (int a = 0; a < 3; a++)
                    normal.v[a] = wrap_sub(0, normal.v[a]);
        } else {
            int face;
            const uint32_t row_bit = (m.mask >> i) & 1;
            // With this bit the face is chosen by where the point came from. The point is placed
            // with the previous matrix and position, and the way back to there is turned into the
            // node's frame and added to p.
            if (node[5] & 0x80) {
                const int w = i < CC_WORLD_POINTS ? i : CC_WORLD_POINTS - 1;
                const kx5_vector back = rotated_t(prev, m.local[i]);
                kx5_vector moved;
                for (int a = 0; a < 3; a++)
                    moved.v[a] = wrap_sub(wrap_add(back.v[a], prev_pos.v[a]), s->world_points[w][a]);
                moved = scaled(into_node(stack, k, moved), ds);
                const int32_t q[3] = {wrap_add(p[0], moved.v[0]), wrap_add(p[1], moved.v[1]),
                                      wrap_add(p[2], moved.v[2])};
                int32_t dq[6];
                faces_at(node, q, dq);
                // Among the faces the point was outside of before, the one with the least depth
                // now wins. With d of 40, 15, 30 and dq of -8, 3, -2, face 2 is taken: face 1 is
                // shallower, but the point was already behind it.
                face = -1;
                for (int f = 0; f < faces; f++)
                    if (dq[f] <= 0 && (face < 0 || d[f] < d[face]))
                        face = f;
                // The point was inside all the candidate faces before as well, so the one it was
                // closest to then is taken.
                if (face < 0) {
                    face = 0;
                    for (int f = 1; f < faces; f++)
                        if (dq[f] < dq[face])
                            face = f;
                }
                const uint8_t* row = face_row(node, face);
                const int32_t nz = dc_get<int32_t>(row, 8);
                depth = d[face];
                // Solves the plane for z at the point's x and y and takes the point's z off it. A
                // row of 0, 0, -4096 with offset 100 and a point at z 60 gives a depth of 40. A
                // row without a z part can't be solved and keeps the plane distance.
                if (row_bit && nz != 0) {
                    const int32_t t = wrap_add(wrap_add(wrap_mul(face_offset(node, face), 4096),
                                                        wrap_mul(dc_get<int32_t>(row, 0), p[0])),
                                               wrap_mul(dc_get<int32_t>(row, 4), p[1]));
                    depth = wrap_sub(wrap_sub(0, p[2]), div_trunc(t, nz));
                }
            } else {
                // Without the bit, the byte itself is the number of the face to push out of, 0 to
                // 5.
                face = node[5];
                if (face > 5)
                    continue;
                const uint8_t* row = face_row(node, face);
                const int32_t nz = dc_get<int32_t>(row, 8);
                depth = d[face];
                if (row_bit && nz != 0) {
                    const int32_t t = wrap_add(wrap_add(wrap_mul(d[face], 4096), wrap_mul(dc_get<int32_t>(row, 0), p[0])),
                                               wrap_mul(dc_get<int32_t>(row, 4), p[1]));
                    depth = wrap_add(div_trunc(t, nz), p[2]);
                }
            }
            memcpy(normal.v, face_row(node, face), sizeof normal.v);
        }
        depth = shifted(depth, -ds);
        uint8_t* slot = slot_at(m.slots, i);
        // Only a strictly deeper contact replaces one already there, so of equal depths the first
        // found stays. Both depths are in the state's units by now, which makes nodes of different
        // shifts comparable.
        if (dc_read(slot, slot_layout.state()) != 1 || dc_read(slot, slot_layout.depth()) < depth) {
            // The last rotation is undone first, which brings the normal from the node's frame
            // back to world axes.
            for (int j = k - 1; j >= 0; j--)
                normal = rotated_t(stack[j], normal);
            int32_t a, b;
            dc_attrs(node, DN_VOLUME, e, &a, &b);
            dc_write(slot, slot_layout.state(), 1);
            dc_write(slot, slot_layout.depth(), depth);
            dc_write(slot, slot_layout.object(), s->current);
            memcpy(slot + slot_layout.normal().address(), normal.v, sizeof normal.v);
            dc_write(slot, slot_layout.code(), int16_t(a));
            dc_write(slot, slot_layout.parameter(), int16_t(b));
            dc_write(slot, slot_layout.surface(), node[8]);
            dc_write(slot, slot_layout.surface_spare(), 0);
        }
        // A node with a word here has an event, which car_collide triggers once all tests are
        // done.
        if (dc_get<uint32_t>(node, 12) != 0)
            touch(s, e.node);
    }
}

// One model tree against the moving object's points.
void walk(mover& m, uint32_t object, const int32_t* position, int32_t r2)
{
    collide_state* s = m.s;
    const uint8_t* obj = dc_at(m.v, object, scene_object::size);
    if (!obj)
        return;
    dc_entry* stack = walk_stack;
    // The position must already be in the object's own frame. s->depth says how many transforms
    // the caller has filled in: none for the world, one for a car.
    stack[0] = {dc_read(obj, object_layout.model()), {position[0], position[1], position[2]}, s->depth, 0, 0,
                s->shift};
    int top = 0;
    // The budget ends the walk on a tree that loops back into itself. Contacts do not lower
    // open_points, so the walk goes on looking for deeper ones.
    for (int budget = DC_NODE_BUDGET; top >= 0 && s->open_points >= 1 && budget > 0; budget--) {
        const dc_entry e = stack[top];
        const uint8_t* node = e.node ? dc_at(m.v, e.node, 20) : nullptr;
        if (!node) {
            top--;
            continue;
        }
        const uint8_t kind = node[0];
        if (kind == DN_GROUP) {
            const uint32_t count = node[20];
            // The header is 24 bytes with 4 more for each child, and the group is entered only
            // when the whole of it can be read.
            const uint8_t* whole = dc_at(m.v, e.node, 24 + 4 * count);
            bool enter = whole && !(node[21] & 1);
            const int32_t radius = dc_get<int32_t>(node, 16);
            // Bit 4 or a radius above the limit enters the group without the sphere test.
            if (enter && !(node[21] & 4) && radius <= DC_SPHERE_ALWAYS) {
                int32_t d2 = 0;
                for (uint32_t a = 0; a < 3; a++) {
                    const int32_t d = wrap_sub(dc_get<int32_t>(node, 4 + 4 * a), e.p[a]);
                    d2 = wrap_add(d2, wrap_mul(d, d));
                }
                // The squared distance is held against the sum of the squared radii: 30 and 40
                // give 2500, so the group is entered below a distance of 50. A negative d2 means
                // the sum wrapped, and the group is skipped.
                enter = d2 >= 0 && d2 < wrap_add(r2, wrap_mul(radius, radius));
            }
            if (!enter) {
                top--;
                continue;
            }
            // The children's entries carry the attributes worked out here from the group and its
            // own entry.
            dc_entry next = e;
            dc_attrs(node, kind, e, &next.a, &next.b);
            top = dc_push(stack, top, next, whole + 24, count);
        } else if (kind == DN_VOLUME) {
            // Popped first, as a volume has no children. It is tested only if all its 128 bytes
            // can be read and byte 7 is not 1.
            top--;
            const uint8_t* whole = dc_at(m.v, e.node, 128);
            if (whole && whole[7] != 1)
                volume(m, e, whole);
        } else {
            // Notes the matrix's address under the entry's depth, where load_stack() finds it for
            // the volumes below. This has to come before dc_step() changes the stack.
            if (kind == DN_TRANSFORM && e.depth >= 0 && e.depth < CC_TRANSFORMS)
                s->transforms[e.depth] = e.node + 4;
            if (!dc_step(m.v, stack, &top, node, kind))
                top--;
        }
    }
}

} // namespace

uint32_t collide_isqrt(uint32_t v)
{
    return kx5_isqrt(v);
}

void collide_normalize(const int32_t* in, int32_t* out)
{
    // The sum wraps at 32 bits and is then read as unsigned, so large inputs give a wrong length
    // rather than an overflow trap.
    int32_t sum = 0;
    for (int i = 0; i < 3; i++)
        sum = wrap_add(sum, wrap_mul(in[i], in[i]));
    uint32_t len = collide_isqrt(uint32_t(sum));
    if (len == 0)
        len = 1;
    // 0x0FFF0000 is 4095 in 16.16 fixed point. For 3, 4, 0 the length is 5 and the factor 819
    // times 65536, which gives 2457, 3276, 0.
    const int32_t factor = int32_t(0x0FFF0000u / len);
    for (int i = 0; i < 3; i++)
        out[i] = wrap_mul(in[i], factor) >> 16;
}

void car_collide(const collide_view* v, collide_state* s, uint32_t moving, uint32_t slots, int walk_flag,
                 uint32_t prev_matrix, uint32_t prev_position)
{
    const uint8_t* obj = dc_at(v, moving, scene_object::size);
    if (!obj)
        return;
    mover m;
    m.v = v;
    m.s = s;
    const int32_t count = dc_read(obj, object_layout.contact_count());
    // Bounds the local arrays and the slot window, whatever count the record holds.
    m.n = count < 0 ? 0 : count > CC_POINTS_MAX ? CC_POINTS_MAX : count;
    m.mask = dc_read(obj, object_layout.depth_axis_mask());
    s->moving = moving;
    s->open_points = count;
    s->test_only = 0;
    s->exclusion = 0;
    s->touched_count = 0;
    // The last slot reaches 4 bytes into the next one's place.
    m.slots = dc_at_w(v, slots, hit_slot::stride * uint32_t(m.n) + (hit_slot::size - hit_slot::stride));
    if (!m.slots)
        return;
    dc_write(m.slots, slot_layout.lead_word(), 0);
    const scene_object moving_object{moving};
    const kx5_matrix mm = mat_at(v, moving_object.rotation().address());
    m.position = vec_at(v, moving_object.position().address());
    const collide_grid* grid = s->has_grid ? &s->grid : nullptr;
    int rejected = 0;
    for (int i = 0; i < m.n; i++) {
        uint8_t* slot = slot_at(m.slots, i);
        dc_write(slot, slot_layout.parameter(), 0);
        // Code -1 with state 0 is what a point that hits nothing ends with.
        dc_write(slot, slot_layout.code(), -1);
        dc_write(slot, slot_layout.state(), 0);
        // The object hit, the surface bytes and the two bytes after them.
        memset(slot + slot_layout.object().address(), 0, 8);
        const auto xyz = object_layout.contact_point(i).xyz();
        m.local[i] = {{dc_read(obj, xyz[0]), dc_read(obj, xyz[1]), dc_read(obj, xyz[2])}};
        m.offsets[i] = rotated_t(mm, m.local[i]);
        // The grid is asked in world coordinates shifted down by the state's shift.
        const int32_t sh = s->shift & 31;
        if (collide_grid_reject(grid, wrap_add(m.offsets[i].v[0], m.position.v[0]) >> sh,
                                wrap_add(m.offsets[i].v[1], m.position.v[1]) >> sh,
                                wrap_add(m.offsets[i].v[2], m.position.v[2]) >> sh)) {
            dc_write(slot, slot_layout.state(), 2);
            rejected++;
        }
    }
    s->prev_matrix = prev_matrix;
    s->prev_position = prev_position;
    const uint32_t root = dc_read(obj, object_layout.model());
    const uint8_t* root_node = root ? dc_at(v, root, 20) : nullptr;
    // Taken from the moving object's own model: the radius of its root group, or 1000 when the
    // root is not a group. Both the group test and the bounding exclusion test use it.
    s->bounding_radius = root_node && root_node[0] == DN_GROUP ? dc_get<int32_t>(root_node, 16) : 1000;
    const int32_t r2 = wrap_mul(s->bounding_radius, s->bounding_radius);

    if (rejected < m.n) {
        s->current = s->world_root;
        const uint8_t* world = dc_at(v, s->world_root, scene_object::size);
        // A zero walk_flag leaves out only the world's tree; the cars and the boundary are still
        // tested.
        if (world && dc_read(world, object_layout.model()) != 0 && walk_flag) {
            s->depth = 0;
            walk(m, s->world_root, m.position.v, r2);
        }
    }
    // Points taken out for the world are put back so that the cars and the boundary can still hit
    // them. If the exclusion flag is set, every point goes back to 0, which drops the contacts the
    // world walk found.
    for (int i = 0; i < m.n; i++)
        if (slot_state(m, i) == 2 || s->exclusion) {
            set_slot_state(m, i, 0);
            s->open_points++;
        }

    uint32_t other = s->car_list;
    for (int seen = 0; other && seen < CC_CARS_MAX && s->open_points > 0; seen++) {
        const uint8_t* o = dc_at(v, other, scene_object::size);
        if (!o)
            break;
        // Passes over objects that are not drawn or not solid, the moving object itself, and those
        // without a model.
        if (dc_read(o, object_layout.draw()) && dc_read(o, object_layout.solid()) && other != moving &&
            dc_read(o, object_layout.model())) {
            const scene_object car{other};
            s->current = other;
            // The car's rotation is transform 0, so offsets are turned into its frame and normals
            // come back out of it. The nodes' own transforms then start at index 1.
            s->depth = 1;
            s->transforms[0] = car.rotation().address();
            kx5_vector rel;
            const kx5_vector at = vec_at(v, car.position().address());
            for (int a = 0; a < 3; a++)
                rel.v[a] = wrap_sub(m.position.v[a], at.v[a]);
            const kx5_vector local = rotated(mat_at(v, car.rotation().address()), rel);
            walk(m, other, local.v, r2);
        }
        other = dc_read(o, object_layout.next());
    }

    if (s->boundary_kind == 1 || s->boundary_kind == 2) {
        // Only points still without a contact are tested, so a boundary never replaces a hit on
        // the world or a car.
        for (int i = 0; i < m.n; i++) {
            if (slot_state(m, i) != 0)
                continue;
            int32_t w[3];
            for (int a = 0; a < 3; a++)
                w[a] = wrap_add(m.offsets[i].v[a], m.position.v[a]);
            int32_t normal[3], depth;
            if (s->boundary_kind == 1) {
                int32_t dot = 0;
                for (int a = 0; a < 3; a++)
                    dot = wrap_add(dot, wrap_mul(s->boundary_normal[a], w[a]));
                // The normal is in 4096ths, and a positive result is beyond the plane. Normal
                // 4096, 0, 0 with distance -900 puts a point at x 1000 at depth 100.
                depth = wrap_add(dot / 4096, s->boundary_distance);
                if (depth <= 0)
                    continue;
                for (int a = 0; a < 3; a++)
                    normal[a] = s->boundary_normal[a];
            } else {
                int32_t to[3], d2 = 0;
                for (int a = 0; a < 3; a++) {
                    to[a] = wrap_sub(w[a], s->sphere_centre[a]);
                    d2 = wrap_add(d2, wrap_mul(to[a], to[a]));
                }
                if (d2 <= s->sphere_radius2)
                    continue;
                collide_normalize(to, normal);
                // Half the root of the excess: a squared distance of 169 against a squared radius
                // of 25 gives 12, then 6.
                depth = int32_t(collide_isqrt(uint32_t(wrap_sub(d2, s->sphere_radius2))) >> 1);
            }
            uint8_t* slot = slot_at(m.slots, i);
            dc_write(slot, slot_layout.state(), 1);
            memcpy(slot + slot_layout.normal().address(), normal, sizeof normal);
            dc_write(slot, slot_layout.depth(), depth);
            // Object 0 tells a boundary contact from one with the world or a car.
            dc_write(slot, slot_layout.object(), 0);
            dc_write(slot, slot_layout.parameter(), 0);
            dc_write(slot, slot_layout.code(), s->boundary_attr);
            dc_write(slot, slot_layout.surface(), s->boundary_surface);
            dc_write(slot, slot_layout.surface_spare(), 0);
        }
    }

    // Run last, after the slots are complete. Nodes touched in a walk whose contacts were dropped
    // by an exclusion still trigger.
    for (int i = 0; i < s->touched_count; i++) {
        const uint8_t* node = dc_at(v, s->touched[i], 20);
        if (node && (node[0] == 7 || node[0] == DN_VOLUME))
            dpc_trigger(v, dc_get<uint32_t>(node, 12), node[11]);
    }
}
