// Each sprite of a sprite model is one textured quad whose texture
// coordinates mark its rectangle on a page.
#include "host/runtime/game_fn.h"
#include "game/render/sprites.h"

#include "game/raster/packets.h"
#include "game/render/models.h"
#include "host/runtime/bind.h"
#include "host/runtime/guest_mem.h"

#include <cstring>
#include <initializer_list>

namespace {

// Gives the number of rectangles written, the smaller of the polygon count and max; out needs 8
// bytes for each.
uint32_t parse(uint32_t node, uint32_t out, uint32_t max, bool grow)
{
    const dpc_mesh mesh{node};
    if (node == 0 || mesh.head().kind() != DK_MESH)
        return 0;
    const uint32_t count = mesh.polygon_count();
    const uint32_t n = count < max ? count : max;
    uint32_t p = mesh.polygons();
    for (uint32_t i = 0; i < n; i++) {
        // Bits 28 to 30 of the flags count the colour words, so that count used as an index lands
        // just past them.
        const dpc_poly poly{p};
        // The texture pairs, after the colour words.
        const uint32_t t = poly.colours()[(poly.flags() >> 28) & 7].address();
        const sprite_rect r = guest::element<sprite_rect>(out, int32_t(i));
        const auto pair = [t](int32_t k) { return guest::element<dpc_pair>(t, k); };
        // Pair 0 is the corner with the smallest coordinates; the width is taken along the edge
        // from pair 3 to pair 2 and the height from pair 1 to pair 2. With u running from 10 to 25
        // the width is 15, or 16 with grow.
        const uint8_t add = grow ? 1 : 0;
        r.u() = uint8_t(pair(0).u());
        r.v() = uint8_t(pair(0).v());
        // The sum is cut to a byte, so a span from 0 to 255 with grow is stored as 0.
        r.width() = uint8_t(uint8_t(pair(2).u()) - uint8_t(pair(3).u()) + add);
        r.height() = uint8_t(uint8_t(pair(2).v()) - uint8_t(pair(1).v()) + add);
        // The texture word follows the pairs: three of them put it where a fourth would start.
        r.page() = pair((poly.entries() & 0x7f) == 3 ? 3 : 4).u();
        // Polygons differ in length, so each one's own word count leads to the next.
        p += 4 * uint32_t(poly.words());
    }
    return n;
}

// rects is an array indexed by the digit itself. Without whole, the packet's far texture corner
// and page stay as the caller set them.
void digit(sprite_packet packet, uint32_t rects, int32_t d, bool whole)
{
    const sprite_rect r = guest::element<sprite_rect>(rects, d);
    const uint8_t u = r.u(), v = r.v(), w = r.width(), h = r.height();
    packet.u() = u;
    packet.v() = v;
    packet.width() = w;
    packet.height() = h;
    if (whole) {
        packet.u_end() = uint8_t(u + w);
        packet.v_end() = uint8_t(v + h);
        packet.page() = r.page();
    }
}

// One digit uses one packet; two digits use packet for the tens and the one after it for the
// units.
void print(const sprite_ctx* ctx, int32_t number, uint32_t packet, uint32_t rects, bool whole)
{
    if (number > 9) {
        // 347 becomes 47 and prints 4 then 7. 105 becomes 5 but stays in the two-digit path, so it
        // prints 05.
        if (number > 99)
            number %= 100;
        const sprite_packet first{packet};
        digit(first, rects, number / 10, whole);
        ctx->add_prim(ctx->user, packet);
        const sprite_packet second = first.next();
        // Uses the width that digit() has just stored in the first packet: x 100 and width 8 put
        // the second digit at 109.
        if (!whole)
            second.x() = int16_t(uint16_t(first.x()) + first.width() + 1);
        packet = second.address();
        number %= 10;
    }
    digit(sprite_packet{packet}, rects, number, whole);
    ctx->add_prim(ctx->user, packet);
}

} // namespace

uint32_t en_sprite_parse_rects(uint32_t node, uint32_t out, uint32_t max)
{
    return parse(node, out, max, false);
}

uint32_t en_sprite_parse_2d(uint32_t node, uint32_t out, uint32_t max)
{
    return parse(node, out, max, true);
}

void en_sprite_print_number(const sprite_ctx* ctx, int32_t number, uint32_t packet, uint32_t rects)
{
    print(ctx, number, packet, rects, true);
}

void en_sprite_print_number2(const sprite_ctx* ctx, int32_t number, uint32_t packet, uint32_t rects)
{
    print(ctx, number, packet, rects, false);
}

uint32_t en_sprite_next_page()
{
    return sprite_next_page;
}

uint32_t en_load_4bit_clut(const image_io* io, uint32_t name, uint32_t width_out, uint32_t height_out,
                           uint32_t scratch)
{
    const uint32_t h = io->open(io->user, name);
    const guest::ref<uint32_t> width{width_out}, height{height_out};
    // Every failure ends here, so both sizes read 0 even if they were already stored. The handle
    // is closed only if the open succeeded.
    const auto refuse = [&](bool opened) {
        if (opened)
            io->close(io->user, h);
        width = 0;
        height = 0;
        return 0u;
    };
    if (h == 0xffffffff)
        return refuse(false);
    if (io->read(io->user, h, scratch, 2) != 2 || io->read(io->user, h, scratch + 2, 2) != 2)
        return refuse(true);
    // The file's sizes less one, 16 bits each.
    const guest::array<uint16_t, 2> sizes{scratch};
    // The sums are 32-bit, so a stored 0xffff means 65536. The product below needs 64 bits: 65536
    // x 65536 would wrap to 0 and pass the size test.
    const uint32_t w = sizes[0] + 1u, ht = sizes[1] + 1u;
    width = w;
    height = ht;
    // An image larger than a slot would run into the next one.
    if (uint64_t(w) * ht > IMG_SLOT_SIZE)
        return refuse(true);
    // Slots are handed out in order and this function never gives one back; after the fifth, the
    // number stays at 5 and later loads are refused.
    const uint8_t s = image_next_slot;
    if (s > IMG_SLOT_COUNT - 1)
        return refuse(true);
    image_next_slot = uint8_t(s + 1);
    const uint32_t slot = IMG_SLOTS + IMG_SLOT_SIZE * s;
    io->read(io->user, h, slot, w * ht);
    io->close(io->user, h);
    return slot;
}

void en_viewport_outline(const outline_ctx* ctx, uint32_t r, uint32_t g, uint32_t b)
{
    if (!ctx->direct3d(ctx->user)) {
        ctx->software(ctx->user, r, g, b);
        return;
    }
    int32_t v[4] = {};
    ctx->viewport(ctx->user, v);
    // A left edge of 0 means no outline is drawn, whatever the other edges are.
    if (v[0] == 0)
        return;
    // One local buffer serves all four lines, with only the ends rewritten, so add_prim must use
    // or copy the bytes before it returns.
    uint8_t packet[LP_SIZE] = {};
    packet[LP_R] = uint8_t(r);
    packet[LP_G] = uint8_t(g);
    packet[LP_B] = uint8_t(b);
    packet[LP_COMMAND] = LP_LINE;
    const int32_t x0 = v[0], y0 = v[1], x1 = v[2], y1 = v[3];
    // Top, right, bottom and left edge, each as x, y, x, y.
    const int32_t lines[4][4] = {{x0, y0, x1, y0}, {x1, y0, x1, y1}, {x0, y1, x1, y1}, {x0, y0, x0, y1}};
    for (const auto& line : lines) {
        for (int k = 0; k < 4; k++) {
            const int16_t c = int16_t(line[k]);
            memcpy(packet + LP_ENDS + 2 * k, &c, 2);
        }
        ctx->add_prim(ctx->user, packet);
    }
}
