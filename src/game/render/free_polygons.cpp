/*
 * Turns one effect record into a clipped and projected polygon in an ordering table. poly_setup
 * resets the polygon state, then either lets build_quad grow a quad around a point or segment or
 * converts the inline corners itself; both ways fill list A and yield a depth. A record with
 * positive depth goes on through the material flags, five clip planes, projection and submission.
 * Calls such as the quad builders take no arguments and find their input in the shared state and
 * vertex pool, so what is written before a call must stay before it.
 */
#include "game/render/free_polygons.h"
#include "game/render/poly_state.h"

#include "game/engine/calls.h"
#include "game/engine/texture_pages.h"
#include "game/render/clip.h"
#include "game/render/ordering_table.h"
#include "game/render/primitives.h"
#include "game/render/submit.h"
#include "game/engine/texture_page.h"
#include "game/guest/ordering_table_record.h"
#include "host/runtime/game_functions.h"
#include "host/runtime/guest_mem.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint32_t VERTEX = sizeof(poly_vertex);

// One clipping pass: `swap` picks which of the two lists is read and which is written, and
// `column` and `sign` are handed on to the clipper.
struct plane {
    bool swap;
    uint32_t column;
    int32_t sign;
};
// The passes alternate from A to B and from B to A. Being odd in number they end in the current
// list, where the projection looks; an even number would leave the result in the source list.
constexpr plane PLANES[5] = {{false, 10, 1}, {true, 0, 1}, {false, 0, -1}, {true, 1, 1}, {false, 1, -1}};

int32_t truncated(float z)
{
    const double d = z;
    // NaN and values outside the range give INT32_MIN, which is not drawn unless a fixed depth
    // replaces it.
    return d > -2147483649.0 && d < 2147483648.0 ? int32_t(d) : INT32_MIN;
}

uint32_t pool(uint32_t k)
{
    return PC_POOL + VERTEX * k;
}

// Pool vertex k as list A's entry k, with the near and far values.
void prepare(uint32_t k)
{
    const auto f = pool_vertex_at(k).f();
    f[PV_NEAR] = PL_NEAR;
    f[PV_FAR] = poly_state::far_depth.get();
    // Entry 0 of the list is its count, so the vertex addresses start at entry 1.
    poly_state::list_a[1 + k] = pool(k);
}

// A corner converted into pool vertex k, its position scaled; its z.
float corner(const rt_callbacks* cb, prim_record record, uint32_t k, float scale)
{
    const auto f = pool_vertex_at(k).f();
    prepare(k);
    en_call(cb, gf::math_int_to_float_vec, record.corners()[3 * k].address(), pool(k));
    for (uint32_t i = 0; i < 3; i++)
        f[i] = f[i] * scale;
    return f[PV_Z];
}

void corner_colour(prim_record record, uint32_t k)
{
    // The colour is packed with red highest: 0x804020 gives 128, 64 and 32.
    const uint32_t rgb = record.colour(k).word();
    const auto f = pool_vertex_at(k).f();
    f[PV_R] = float(rgb >> 16 & 0xff);
    f[PV_G] = float(rgb >> 8 & 0xff);
    f[PV_B] = float(rgb & 0xff);
}

// The quad kinds: list A's four corners built around corner 0; false when the builder refuses.
bool build_quad(const rt_callbacks* cb, prim_record record, uint32_t kind, prim_pair first_pair, float scale,
                int32_t& depth)
{
    for (uint32_t k = 0; k < 4; k++) {
        prepare(k);
        uv_pair(cb, pool(k), first_pair.next(int32_t(k)).address());
    }
    const uint32_t draw = record.draw_word();
    const auto corners = record.corners();
    if (kind == FP_LINE_QUAD) {
        uint32_t ends[2];
        int32_t width;
        if (draw & FP_TWO_ENDS) {
            ends[0] = corners[0].address();
            // The array counts words, so index 3 is the x of the second corner and its address is
            // that of the whole vector.
            ends[1] = corners[3].address();
            width = record.size_c();
        } else {
            // The ends lie half the length above and below corner 0, in the call's frame.
            const uint32_t h = uint32_t(record.size_b().get());
            const uint32_t x = uint32_t(corners[0].get()), y = uint32_t(corners[1].get()),
                           z = uint32_t(corners[2].get());
            ends[0] = cb->frame;
            ends[1] = cb->frame + 16;
            // A corner at (10, 20, 300) with h = 50 gives ends at z 350 and 250, x and y
            // unchanged.
            const uint32_t words[6] = {x, y, z + h, x, y, z - h};
            const guest::array<uint32_t, 3> first{ends[0]}, second{ends[1]};
            for (uint32_t i = 0; i < 3; i++) {
                first[i] = words[i];
                second[i] = words[3 + i];
            }
            width = record.size_a();
        }
        poly_state::quad_w = float(width);
        // Vertices 4 and 5 hold the ends, clear of the quad's own corners in 0 to 3. The builder
        // takes no arguments, so the width and both ends must be in place first; clipping may use
        // the two vertices again afterwards.
        en_call(cb, gf::math_int_to_float_vec, ends[0], pool(4));
        en_call(cb, gf::math_int_to_float_vec, ends[1], pool(5));
        if (!en_call(cb, gf::line_segment_quad))
            return false;
        // The depth is taken before zmax is scaled, so the line scales change the stored bounds
        // but not the place in the ordering table.
        depth = truncated(poly_state::zmax);
        poly_state::zmax = float(double(poly_state::zmax) * poly_state::line_zmax_scale);
        poly_state::zmin = float(double(poly_state::zmin) * poly_state::line_zmin_scale);
        return true;
    }
    // List entry 1 is pool vertex 0, set by prepare above, so corner 0 becomes the point that the
    // billboard is built around.
    en_call(cb, gf::math_int_to_float_vec, corners[0].address(), poly_state::list_a[1].get());
    poly_state::quad_w = float(double(poly_state::scale_x) * record.size_a() * scale);
    poly_state::quad_h = float(double(record.size_b()) * poly_state::scale_y * scale);
    if (!en_call(cb, gf::billboard_quad))
        return false;
    depth = truncated(poly_state::zmax);
    return true;
}

} // namespace

void uv_pair(const rt_callbacks*, uint32_t vertex, uint32_t entry)
{
    const prim_pair pair{entry};
    const auto f = pool_vertex{vertex}.f();
    // Texture coordinates get 12 fraction bits and half a unit: u = 10 gives 43008. v is read as
    // signed, so 0xffff counts as -1 and gives -2048.
    f[PV_U] = float(int32_t(pair.u()) * 4096 + 2048);
    f[PV_V] = float(int32_t(int16_t(pair.v())) * 4096 + 2048);
}

uint32_t poly_setup(const rt_callbacks* cb, uint32_t R, uint32_t at)
{
    const ordering_table table{R & GUEST_MASK};
    const prim_record record{at & GUEST_MASK};
    poly_state::packet = table.packet_ptr().get();
    source_list = PC_LIST_A;
    poly_state::current_list = PC_LIST_B;
    const uint32_t kind_word = record.flags(), draw = record.draw_word();
    const uint32_t n = kind_word >> 16 & 7;
    const uint32_t shading = record.colour_count();
    const uint32_t entries = record.entries() & 0x7f;
    // The bias is the signed field in bits 7..12; shifting left and then right extends its sign. A
    // draw word of 0x280 gives 5 and one of 0x1000 gives -32.
    const int32_t bias = int32_t(draw << 19) >> 26;
    poly_state::bias = bias;
    poly_state::flat = record.colour0().word() & 0xffffff;
    poly_state::flags = PF_3D;
    poly_state::new_vertex = 0;
    poly_state::fixed = 0;
    poly_state::semi = record.colour0().command() & 2u;
    poly_state::shading = shading;
    poly_state::list_a[0] = n;
    // A shift of 3 gives a scale of 1/8, so an inline corner with z 800 ends up at 100.
    const float scale = float(1.0 / double(1u << (RENDER_CONFIG.tex_shift() & 31)));
    poly_state::shift_scale = scale;
    const prim_pair first_pair = record.pair(0);

    int32_t depth = 0;
    bool drawn = n <= FP_QUAD; // the record holds no more than four corners
    // The texture word follows the pairs; the quad kinds always hold four.
    uint32_t tex_word_at = first_pair.next(int32_t(entries)).address();
    if (drawn && n <= FP_LINE_QUAD) {
        drawn = build_quad(cb, record, n, first_pair, scale, depth);
        tex_word_at = first_pair.next(4).address();
    } else if (drawn) {
        float z_max = 0, z_min = 32767.0f;
        for (uint32_t k = 0; k < n; k++) {
            const float z = corner(cb, record, k, scale);
            if (z > z_max)
                z_max = z;
            if (z < z_min)
                z_min = z;
            if (shading > 1)
                corner_colour(record, k);
            if (n != FP_LINE && entries)
                uv_pair(cb, pool(k), first_pair.next(int32_t(k)).address());
            depth = truncated(z_max);
        }
        poly_state::zmax = z_max;
        if (n != FP_LINE)
            poly_state::zmin = z_min;
    }
    // A fixed depth uses the bias field as the depth itself, so a record whose field is zero or
    // negative is not drawn.
    if (drawn && (draw & FP_FIXED_DEPTH)) {
        poly_state::fixed = 1;
        depth = bias;
    }
    if (drawn)
        poly_state::depth = depth;
    if (drawn && depth > 0) {
        uint32_t flags = PF_NO_FOG;
        const uint32_t d3d = en_call(cb, gf::hw3d_flag);
        poly_state::mask = !d3d ? 7u : shading < 2 ? 31u : 927u;
        if (!entries) {
            poly_state::blend = 3;
        } else {
            const uint32_t page = prim_pair{tex_word_at}.u() & 0x1ffu;
            poly_state::page = uint16_t(page);
            if (guest::element<texture_page>(EN_TEXTURE_PAGES, int32_t(page)).transparent() != 0)
                flags |= PF_KEYED;
            flags |= PF_TEXTURED;
            poly_state::blend = first_pair.next(int32_t(entries)).u() >> 12 & 3u;
        }
        poly_state::flags = poly_state::flags | flags;
        // Vertices that clipping adds go after the loaded ones: the quad kinds load four.
        poly_state::next_free = pool(n <= FP_LINE_QUAD ? 4 : n);
        bool kept = true;
        for (const plane& p : PLANES) {
            const uint32_t from = p.swap ? poly_state::current_list : source_list;
            const uint32_t to = p.swap ? source_list : poly_state::current_list;
            en_call(cb, gf::frustum_clip_plane, from, to, PV_Z, p.column, uint32_t(p.sign));
            // An empty list has nothing left for the later planes, so the record ends here without
            // being projected or submitted.
            if (vertex_list{to}.count() < 1) {
                kept = false;
                break;
            }
        }
        if (kept) {
            const vertex_list list{poly_state::current_list};
            // A line goes on with exactly two vertices whatever count clipping left; the test for
            // a count of 2 below then keeps it from the effect submit.
            if (n == FP_LINE)
                list.count() = 2;
            // A count past the list's sixteen (or below 0) is held to sixteen.
            const uint32_t count = std::min(uint32_t(list.count().get()), uint32_t(PL_LIST_MAX));
            for (uint32_t i = 0; i < count; i++)
                en_call(cb, gf::vertex_project, list.vertices()[i].get());
            if (d3d) {
                en_call(cb, gf::display_cmd_build, table.address());
            } else {
                if ((poly_state::flags & PF_3D) && list.count() != 2)
                    en_call(cb, gf::render_submit_effect);
                en_call(cb, gf::render_submit_nonplit, table.address());
            }
        }
    }
    // Drawn or not, every record reaches this line, so the table gets back the packet pointer with
    // any advance the submit calls made in the state block.
    table.packet_ptr() = poly_state::packet;
    return 0;
}
