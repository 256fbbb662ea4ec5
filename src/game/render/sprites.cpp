// Each sprite of a sprite model is one textured quad whose texture
// coordinates mark its rectangle on a page.
#include "host/runtime/game_fn.h"
#include "game/render/sprites.h"

#include "game/render/models.h"
#include "host/runtime/bind.h"
#include "host/runtime/guest_mem.h"

#include <cstring>
#include <initializer_list>

namespace {

uint32_t parse(uint32_t node, uint32_t out, uint32_t max, bool grow)
{
    if (node == 0 || g_rd8(node + DN_KIND) != DK_MESH)
        return 0;
    const uint32_t count = g_rd32(node + DM_POLY_COUNT);
    const uint32_t n = count < max ? count : max;
    uint32_t p = g_rd32(node + DM_POLYS);
    for (uint32_t i = 0; i < n; i++) {
        const uint32_t t = p + 4 * ((g_rd32(p + DP_FLAGS) >> 28) & 7) + DP_COLOURS;
        const uint32_t r = out + SR_SIZE * i;
        g_wr8(r + SR_U, g_rd8(t));
        g_wr8(r + SR_V, g_rd8(t + 2));
        g_wr8(r + SR_WIDTH, uint8_t(g_rd8(t + 8) - g_rd8(t + 12) + (grow ? 1 : 0)));
        g_wr8(r + SR_HEIGHT, uint8_t(g_rd8(t + 10) - g_rd8(t + 6) + (grow ? 1 : 0)));
        // Three texture pairs put the texture word right after the third.
        g_wr16(r + SR_TEXTURE, g_rd16((g_rd8(p + DP_ENTRIES) & 0x7f) == 3 ? t + 12 : t + 16));
        p += 4 * uint32_t(g_rd8(p + DP_WORDS));
    }
    return n;
}

void digit(uint32_t packet, uint32_t rects, int32_t d, bool whole)
{
    const uint32_t r = rects + uint32_t(int32_t(SR_SIZE) * d);
    const uint8_t u = g_rd8(r + SR_U), v = g_rd8(r + SR_V), w = g_rd8(r + SR_WIDTH), h = g_rd8(r + SR_HEIGHT);
    g_wr8(packet + SP_U, u);
    g_wr8(packet + SP_V, v);
    g_wr16(packet + SP_WIDTH, w);
    g_wr16(packet + SP_HEIGHT, h);
    if (whole) {
        g_wr8(packet + SP_U_END, uint8_t(u + w));
        g_wr8(packet + SP_V_END, uint8_t(v + h));
        g_wr32(packet + SP_TEXTURE, g_rd16(r + SR_TEXTURE));
    }
}

void print(const sprite_ctx* ctx, int32_t number, uint32_t packet, uint32_t rects, bool whole)
{
    if (number > 9) {
        if (number > 99)
            number %= 100;
        digit(packet, rects, number / 10, whole);
        ctx->add_prim(ctx->user, packet);
        const uint32_t second = packet + SP_SIZE;
        if (!whole)
            g_wr16(second + SP_X, uint16_t(g_rd16(packet + SP_X) + g_rd16(packet + SP_WIDTH) + 1));
        packet = second;
        number %= 10;
    }
    digit(packet, rects, number, whole);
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
    return g_rd32(SPR_NEXT_PAGE);
}

uint32_t en_load_4bit_clut(const image_io* io, uint32_t name, uint32_t width_out, uint32_t height_out,
                           uint32_t scratch)
{
    const uint32_t h = io->open(io->user, name);
    const auto refuse = [&](bool opened) {
        if (opened)
            io->close(io->user, h);
        g_wr32(width_out, 0);
        g_wr32(height_out, 0);
        return 0u;
    };
    if (h == 0xffffffff)
        return refuse(false);
    if (io->read(io->user, h, scratch, 2) != 2 || io->read(io->user, h, scratch + 2, 2) != 2)
        return refuse(true);
    const uint32_t w = g_rd16(scratch) + 1u, ht = g_rd16(scratch + 2) + 1u;
    g_wr32(width_out, w);
    g_wr32(height_out, ht);
    // An image larger than a slot would run into the next one.
    if (uint64_t(w) * ht > IMG_SLOT_SIZE)
        return refuse(true);
    const uint8_t s = g_rd8(IMG_NEXT_SLOT);
    if (s > IMG_SLOT_COUNT - 1)
        return refuse(true);
    g_wr8(IMG_NEXT_SLOT, uint8_t(s + 1));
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
    if (v[0] == 0)
        return;
    uint8_t packet[LP_SIZE] = {};
    packet[LP_R] = uint8_t(r);
    packet[LP_G] = uint8_t(g);
    packet[LP_B] = uint8_t(b);
    packet[LP_COMMAND] = LP_LINE;
    const int32_t x0 = v[0], y0 = v[1], x1 = v[2], y1 = v[3];
    const int32_t lines[4][4] = {{x0, y0, x1, y0}, {x1, y0, x1, y1}, {x0, y1, x1, y1}, {x0, y0, x0, y1}};
    for (const auto& line : lines) {
        for (int k = 0; k < 4; k++) {
            const int16_t c = int16_t(line[k]);
            memcpy(packet + LP_ENDS + 2 * k, &c, 2);
        }
        ctx->add_prim(ctx->user, packet);
    }
}
