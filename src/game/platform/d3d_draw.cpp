/*
 * Walks an ordering table of linked primitive packets and turns each packet it recognises into one
 * draw call, picking the handler by the packet's command byte. A context holding the device and
 * the guest addresses of the state caches, the texture cache and the texture records is passed
 * down through the helpers, and device calls leave through the context's operation table. Each
 * handler settles shading, texture and blending before it draws. The caches live in guest memory
 * and outlast a call, so a state sent to the device without its cache being updated would mislead
 * later packets. For textured packets the page must be set before blend_tex, which reads the page
 * back from the texture cache.
 */
#include "game/platform/d3d_draw.h"

#include "game/platform/d3d_device.h"
#include "game/platform/d3d_texture_pages.h"
#include "game/platform/display.h"
#include "game/raster/packets.h"
#include "game/engine/texture_page.h"
#include "host/runtime/bind.h"
#include "host/runtime/game_functions.h"
#include "host/runtime/guest_mem.h"

#include <initializer_list>

namespace {

constexpr uint32_t SHADE_FLAT = 1, SHADE_GOURAUD = 2;
constexpr uint32_t BLEND_ZERO = 1, BLEND_ONE = 2, BLEND_SRC_ALPHA = 5, BLEND_INV_SRC_ALPHA = 6;
constexpr uint32_t MODE_OFF = 3, MODE_TEXTURE_ALPHA = 4;
constexpr uint32_t READY_MAX = 255;

uint32_t d3b_srs(uint32_t device, uint32_t state, uint32_t value)
{
    return game_call(gf::dev_set_render_state, device, state, value);
}

// Draws straight from guest memory when the vertices already lie there and the guest address has
// room for all of them. Otherwise the host copy is placed in a temporary guest frame, because the
// device call takes a guest address. Four vertices, for instance, need a frame of 4 * 32 = 128
// bytes.
uint32_t d3b_draw(uint32_t device, uint32_t type, uint32_t vertex_type, const d3d_vertex* v, uint32_t at,
                  uint32_t count, uint32_t flags)
{
    const uint64_t bytes = uint64_t(count) * sizeof(d3d_vertex);
    if (at && g_room(at) >= bytes)
        return game_call(gf::device_draw_primitive, device, type, vertex_type, at, count, flags);
    const uint32_t frame = rt_frame_push(uint32_t(bytes));
    g_write(frame, v, bytes);
    const uint32_t r = game_call(gf::device_draw_primitive, device, type, vertex_type, frame, count, flags);
    // The pop must give back the same byte count as the push, and only after the draw has read the
    // frame.
    rt_frame_pop(uint32_t(bytes));
    return r;
}

// The accessors wrap guest addresses, so assigning through them writes the shared cache itself
// rather than a local copy.
render_state_block states(const d3d_draw_context* c) { return render_state_block(c->states); }
guest::ref<uint32_t> texture_cache(const d3d_draw_context* c) { return guest::ref<uint32_t>(c->texture_cache); }
d3d_texture texture(const d3d_draw_context* c, uint32_t page)
{
    return guest::element<d3d_texture>(c->textures, int32_t(page));
}

void srs(d3d_draw_context* c, uint32_t state, uint32_t value) { c->be->srs(c->device, state, value); }

void shade(d3d_draw_context* c, uint32_t mode)
{
    if (states(c).shade() != mode) {
        states(c).shade() = mode;
        srs(c, D3DRS_SHADEMODE, mode);
    }
}

// The marker 0x7fff cannot equal a page number masked to 12 bits, so the next textured packet is
// bound to see a change and send its handle again.
void texture_off(d3d_draw_context* c)
{
    if (texture_cache(c) != PF_D3D_NO_TEXTURE) {
        texture_cache(c) = PF_D3D_NO_TEXTURE;
        srs(c, D3DRS_TEXTUREHANDLE, 0);
    }
}

void filter(d3d_draw_context* c, uint32_t page)
{
    // Linear filtering is for pages without flag_80. The cache holds 0 or 1 while Direct3D counts
    // nearest as 1 and linear as 2, hence the + 1 below.
    const uint32_t linear = texture_page_at(page).flag_80() == 0 ? 1 : 0;
    if (linear != states(c).filter_cache()) {
        states(c).filter_cache() = linear;
        srs(c, D3DRS_TEXTUREMAG, linear + 1);
        srs(c, D3DRS_TEXTUREMIN, linear + 1);
    }
}

// Sets the page's texture when it is not the current one; the filter is
// looked at always, or (for ready vertices) only on a change of page.
uint32_t tex_set(d3d_draw_context* c, uint32_t word, bool filter_always)
{
    const uint32_t page = word & 0xfff;
    const bool change = page != texture_cache(c);
    if (change) {
        texture_cache(c) = page;
        srs(c, D3DRS_TEXTUREHANDLE, texture(c, page).handle());
    }
    if (filter_always || change)
        filter(c, page);
    return page;
}

void blending_off(d3d_draw_context* c)
{
    if (states(c).blend_on() == 1) {
        states(c).blend_on() = 0;
        srs(c, D3DRS_ALPHABLENDENABLE, 0);
    }
}

// Chooses blending for a textured primitive. A semi-transparent one gets source alpha against
// inverse source alpha, and the factors are sent each time, not only on a change. Otherwise
// blending depends on the page in the texture cache, so tex_set must have run first.
void blend_tex(d3d_draw_context* c, bool semi)
{
    if (semi) {
        if (states(c).blend_on() == 0) {
            states(c).blend_on() = 1;
            srs(c, D3DRS_ALPHABLENDENABLE, 1);
        }
        states(c).src_blend() = BLEND_SRC_ALPHA;
        states(c).dst_blend() = BLEND_INV_SRC_ALPHA;
        srs(c, D3DRS_SRCBLEND, BLEND_SRC_ALPHA);
        srs(c, D3DRS_DESTBLEND, BLEND_INV_SRC_ALPHA);
        return;
    }
    const uint32_t page = texture_cache(c) & 0xfff;
    // Texture alpha is used only if the page is marked transparent and its texture format really
    // has alpha bits, as counted by tex_create.
    if (texture_page_at(page).transparent() != 0 && texture(c, page).alpha_bits() > 0)
        d3d_set_blend(c, MODE_TEXTURE_ALPHA);
    else
        blending_off(c);
}

uint32_t colour(uint8_t red, uint8_t green, uint8_t blue, bool semi)
{
    // Semi-transparent colours carry alpha 0x80, about half, and the rest are opaque. Red 255,
    // green 128, blue 0 gives 0xffff8000 when opaque and 0x80ff8000 when semi-transparent.
    return (semi ? 0x80000000u : 0xff000000u) | uint32_t(red) << 16 | uint32_t(green) << 8 | blue;
}

uint32_t colour(prim_packet head, bool semi) { return colour(head.red(), head.green(), head.blue(), semi); }

d3d_vertex vertex(packet_point at, uint32_t argb)
{
    // The constant rhw makes texture coordinates interpolate linearly on screen, without
    // perspective. Texture coordinates start at zero, and textured fills them in afterwards.
    return {float(at.x().get()), float(at.y().get()), 0.1f, 10.0f, argb, 0, 0.0f, 0.0f};
}

uint32_t draw(d3d_draw_context* c, uint32_t type, const d3d_vertex* v, uint32_t count, uint32_t at = 0)
{
    return c->be->draw(c->device, type, D3DVT_TLVERTEX, v, at, count, 0);
}

uint32_t sprite(d3d_draw_context* c, sprite_packet p, bool semi, bool rect)
{
    shade(c, SHADE_FLAT);
    const uint32_t page = tex_set(c, rect ? p.page() : p.whole_page(), true);
    blend_tex(c, semi);
    const float x = p.x(), y = p.y(), w = p.width(), h = p.height();
    // A rect sprite takes its texel range from the packet. A whole-page sprite runs from 0 to its
    // own width and height in texels.
    const uint32_t ua = rect ? p.u() : 0, va = rect ? p.v() : 0;
    const uint32_t ub = rect ? p.u_end() : uint32_t(w), vb = rect ? p.v_end() : uint32_t(h);
    const double pw = double(int32_t(texture_page_at(page).width())),
                 ph = double(int32_t(texture_page_at(page).height()));
    float du = 0, dv = 0, ou = 0, ov = 0;
    // A page with a zero side leaves all factors at 0, which avoids the division and puts every
    // corner at coordinate 0.
    if (pw != 0 && ph != 0) {
        // Pages with flag_80 are sampled nearest, so plain texel / size serves. The others are
        // filtered linearly and are drawn in by half a texel at each edge: with width 256, texel 0
        // maps to 0.5 / 256 and texel 256 to 255.5 / 256.
        if (texture_page_at(page).flag_80() != 0) {
            du = float(1 / pw);
            dv = float(1 / ph);
        } else {
            // The texel span 0..W maps onto the centres of the first and last texel.
            du = float(1 / pw * ((pw - 1) / pw));
            dv = float(1 / ph * ((ph - 1) / ph));
            ou = float(0.5 / pw);
            ov = float(0.5 / ph);
        }
    }
    const uint32_t argb = colour(p.head(), semi);
    auto tx = [](uint32_t t, float d, float o) { return float(double(t) * d + o); };
    const d3d_vertex v[4] = {
        {x, y, 0.1f, 10.0f, argb, 0, tx(ua, du, ou), tx(va, dv, ov)},
        {x + w, y, 0.1f, 10.0f, argb, 0, tx(ub, du, ou), tx(va, dv, ov)},
        {x + w, y + h, 0.1f, 10.0f, argb, 0, tx(ub, du, ou), tx(vb, dv, ov)},
        {x, y + h, 0.1f, 10.0f, argb, 0, tx(ua, du, ou), tx(vb, dv, ov)},
    };
    return draw(c, D3DPT_TRIANGLEFAN, v, 4);
}

uint32_t textured(d3d_draw_context* c, textured_packet p, bool semi, uint32_t n)
{
    shade(c, SHADE_FLAT);
    const uint32_t page = tex_set(c, n == 3 ? p.triangle_page() : p.quad_page(), true);
    blend_tex(c, semi);
    const double pw = double(int32_t(texture_page_at(page).width())),
                 ph = double(int32_t(texture_page_at(page).height()));
    // Plain texel / size without the half-texel inset of sprite: texel 64 on a page 256 wide gives
    // u = 0.25. A zero side yields 0 instead of a division by zero.
    const float su = pw != 0 ? float(1 / pw) : 0, sv = ph != 0 ? float(1 / ph) : 0;
    d3d_vertex v[4];
    for (uint32_t i = 0; i < n; i++) {
        // Corners go into the fan in packet order, unlike the flat quadrilaterals in
        // d3d_draw_prim, which are reordered.
        const packet_texel_point corner = p.first_corner().next(int32_t(i));
        v[i] = vertex(corner.point(), colour(p.head(), semi));
        v[i].u = float(double(corner.u()) * su);
        v[i].v = float(double(corner.v()) * sv);
    }
    return draw(c, D3DPT_TRIANGLEFAN, v, n);
}

uint32_t ready(d3d_draw_context* c, ready_packet p, bool semi)
{
    // Bit 0 of the head word says the vertices are textured, and bit 0x1000 asks for Gouraud
    // shading.
    const uint32_t flags = p.head().word(), count = p.head().count();
    const bool tex = flags & 1;
    if (tex)
        tex_set(c, p.page(), false);
    else
        texture_off(c);
    shade(c, flags & 0x1000 ? SHADE_GOURAUD : SHADE_FLAT);
    // A semi-transparent packet names its own blend mode, which takes precedence over what the
    // texture page would ask for.
    if (semi)
        d3d_set_blend(c, p.blend_mode());
    else if (tex)
        blend_tex(c, false);
    else
        blending_off(c);
    d3d_vertex v[READY_MAX];
    // Both the host copy and the guest address are handed on, so the draw operation can use
    // whichever suits it. The colours and coordinates are taken as they stand in the packet.
    g_read(p.vertices(), v, sizeof(d3d_vertex) * count);
    return draw(c, D3DPT_TRIANGLEFAN, v, count, p.vertices());
}

} // namespace

const d3d_be s_d3d_be = {0, d3b_srs, d3b_draw};

d3d_draw_context pf_d3d_context(uint32_t display, const d3d_be* be)
{
    return {display_object(display).device(), PF_D3D_TEXTURE_CACHE, PF_D3D_STATES, PF_D3D_TEXTURES, be};
}

// Modes 0 and 4 mix by source alpha, 1 adds the source scaled by its alpha, 2 only darkens the
// destination, and 3 turns blending off. Returns the result of the last state call made, or 0 if
// there was none.
uint32_t d3d_set_blend(d3d_draw_context* c, uint32_t mode)
{
    uint32_t r = 0;
    const uint32_t on = states(c).blend_on();
    if (on == 0) {
        if (mode == MODE_OFF)
            return 0;
        states(c).blend_on() = 1;
        r = c->be->srs(c->device, D3DRS_ALPHABLENDENABLE, 1);
    } else if (mode == MODE_OFF && on == 1) {
        states(c).blend_on() = 0;
        return c->be->srs(c->device, D3DRS_ALPHABLENDENABLE, 0);
    }
    uint32_t src, dst;
    switch (mode) {
    case 0:
    case MODE_TEXTURE_ALPHA:
        src = BLEND_SRC_ALPHA;
        dst = BLEND_INV_SRC_ALPHA;
        break;
    case 1:
        src = BLEND_SRC_ALPHA;
        dst = BLEND_ONE;
        break;
    case 2:
        src = BLEND_ZERO;
        dst = BLEND_INV_SRC_ALPHA;
        break;
    default:
        // An unlisted mode leaves the blend factors alone, though blending has been switched on
        // above if it was off.
        return r;
    }
    states(c).src_blend() = src;
    states(c).dst_blend() = dst;
    c->be->srs(c->device, D3DRS_SRCBLEND, src);
    return c->be->srs(c->device, D3DRS_DESTBLEND, dst);
}

uint32_t d3d_set_filter(d3d_draw_context* c, uint32_t f)
{
    if (f == states(c).filter_cache())
        return 0;
    states(c).filter_cache() = f;
    const uint32_t v = f ? 2 : 1;
    c->be->srs(c->device, D3DRS_TEXTUREMAG, v);
    return c->be->srs(c->device, D3DRS_TEXTUREMIN, v);
}

uint32_t d3d_draw_prim(d3d_draw_context* c, uint32_t p)
{
    const uint8_t command = prim_packet(p).command();
    // Bit 1 of the command marks semi-transparency and is masked off for the switch: 0x2a is
    // handled as 0x28 with semi set.
    const bool semi = command & 2;
    switch (command & ~2u) {
    case 0x20:
    case 0x28: {
        shade(c, SHADE_FLAT);
        texture_off(c);
        d3d_set_blend(c, semi ? 0 : MODE_OFF);
        const flat_packet f{p};
        const uint32_t argb = colour(f.head(), semi);
        const packet_point corner = f.first_corner();
        // The quadrilateral's corners come in strip order; the fan takes them 1, 2, 4, 3.
        const d3d_vertex v[4] = {vertex(corner, argb), vertex(corner.next(1), argb), vertex(corner.next(3), argb),
                                 vertex(corner.next(2), argb)};
        if ((command & ~2u) == 0x20) {
            // v is already in fan order, so v[3] holds the packet's third corner, which is the one
            // a triangle needs.
            const d3d_vertex t[3] = {v[0], v[1], v[3]};
            return draw(c, D3DPT_TRIANGLEFAN, t, 3);
        }
        return draw(c, D3DPT_TRIANGLEFAN, v, 4);
    }
    case 0x24:
        return textured(c, textured_packet{p}, semi, 3);
    case 0x2c:
        return textured(c, textured_packet{p}, semi, 4);
    case 0x40:
    case 0xc0:
    case 0x50: {
        const bool gouraud = (command & ~2u) == 0x50;
        shade(c, gouraud ? SHADE_GOURAUD : SHADE_FLAT);
        d3d_set_blend(c, semi ? 0 : MODE_OFF);
        texture_off(c);
        const gouraud_line_packet two{p};
        const packet_point from = flat_packet{p}.first_corner();
        const uint32_t first = colour(two.head(), semi);
        // A Gouraud line has a second colour and reads its end point through two.to(). A flat line
        // reuses the first colour and takes the next corner.
        const d3d_vertex v[2] = {vertex(from, first),
                                 gouraud ? vertex(two.to(), colour(two.red2(), two.green2(), two.blue2(), semi))
                                         : vertex(from.next(1), first)};
        return draw(c, D3DPT_LINESTRIP, v, 2);
    }
    case 0x74:
        return sprite(c, sprite_packet{p}, semi, false);
    case 0x7c:
        return sprite(c, sprite_packet{p}, semi, true);
    case 0x80:
        return ready(c, ready_packet{p}, semi);
    default:
        return 0;
    }
}

uint32_t d3d_draw_ot(d3d_draw_context* c, uint32_t table)
{
    // Entry k's chain ends where entry k - 1 begins: farthest entries first.
    for (uint32_t k = PF_D3D_OT_ENTRIES; k-- > 0;) {
        // Links are compared by address: for a table at 0x1000 and k = 5, the chain stops on
        // reaching 0x1010, the address of entry 4. For k = 0 the unsigned sum wraps to table - 4,
        // just below the table, so that chain is ended by its zero link.
        const uint32_t end = table + 4 * (k - 1);
        for (uint32_t link = guest::array<uint32_t, PF_D3D_OT_ENTRIES>(table)[k]; link != 0 && link != end;
             link = prim_packet(link).link())
            d3d_draw_prim(c, link);
    }
    return 0;
}
