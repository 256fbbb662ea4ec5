#include "game/render/primitives.h"

#include "host/runtime/guest_mem.h"

#include <cmath>
#include <cstring>
#include <string>

const prim_template PR_TEMPLATES[PR_KINDS] = {
    {16, 4, 1, 0x40, 0x0042, 0, 0}, {17, 5, 2, 0x50, 0x0042, 0, 1}, {22, 5, 1, 0x20, 0x0143, 0, 0},
    {24, 6, 1, 0x28, 0x0144, 0, 0}, {26, 9, 1, 0x24, 0x1683, 3, 0}, {29, 11, 1, 0x2c, 0x1784, 4, 0},
    {24, 7, 3, 0x30, 0x0383, 0, 2}, {27, 9, 4, 0x38, 0x0484, 0, 3}, {28, 11, 3, 0x34, 0x38c3, 3, 2},
    {32, 14, 4, 0x3c, 0x49c4, 4, 3},
};

namespace {

uint32_t w_bits(uint32_t record, int lo, int n)
{
    return g_rd32(record + PR_W) >> lo & ((1u << n) - 1);
}

// The first texture pair follows the colour words.
uint32_t pairs_at(uint32_t record)
{
    return record + PR_COLOUR0 + 4 * w_bits(record, 28, 3);
}

} // namespace

void en_prim_init(uint32_t record, uint32_t kind)
{
    g_wr32(record + PR_F, (g_rd32(record + PR_F) & ~(0x40u | 0x3f0000u)) | 0x3f0000u);
    g_wr32(record + PR_W, 0);
    g_wr8(record + PR_ENTRIES, 0);
    const uint8_t k = uint8_t(kind);
    if (k >= PR_KINDS)
        return;
    const prim_template& t = PR_TEMPLATES[k];
    g_wr16(record + PR_KIND_WORD, t.kind_word);
    g_wr8(record + PR_COLOUR0 + 3, t.command);
    g_wr8(record + PR_ENTRIES, t.entries);
    g_wr8(record + PR_COLOURS, t.colours);
    g_wr8(record + PR_WORDS, t.words);
    g_wr8(record + PR_PACKET_WORDS, t.packet_words);
    for (uint32_t c = 1; c <= t.extra_colours; c++)
        g_wr8(record + PR_COLOUR0 + 3 + 4 * c, t.command);
}

void en_prim_set_semi_transparent(uint32_t record, uint32_t on)
{
    const uint8_t b = g_rd8(record + PR_COLOUR0 + 3);
    g_wr8(record + PR_COLOUR0 + 3, uint8_t((b & ~2u) | (on != 0 ? 2u : 0u)));
}

void en_prim_nop(uint32_t) {}

void en_prim_set_fixed_depth(uint32_t record, uint32_t a, uint32_t b)
{
    const uint32_t f = g_rd32(record + PR_F) & ~(0x40u | 0x1f80u);
    g_wr32(record + PR_F, f | (a & 1) << 6 | (b & 0x3f) << 7);
}

void en_prim_set_corner_kind(uint32_t record, uint8_t mode)
{
    const uint32_t w = g_rd32(record + PR_W) & ~(7u << 16);
    g_wr32(record + PR_W, w | (mode == 0 ? 0u : 1u) << 16);
    g_wr32(record + PR_F, (g_rd32(record + PR_F) & ~1u) | (mode == 2 ? 1u : 0u));
}

void en_prim_set_mode36b(uint32_t record, uint8_t mode)
{
    const uint32_t w = g_rd32(record + PR_W);
    const uint32_t v = mode == 1 ? 1u : mode == 2 ? (w >> 16 & 7) : 0u;
    g_wr32(record + PR_W, (w & ~(7u << 19)) | v << 19);
}

void en_prim_set_word(uint32_t record, uint32_t value)
{
    const uint32_t entries = g_rd8(record + PR_ENTRIES) & 0x7f;
    g_wr16(pairs_at(record) + 4 * entries, uint16_t(value));
}

void en_prim_set_rgb(uint32_t record, uint32_t k, uint32_t c0, uint32_t c1, uint32_t c2)
{
    const uint32_t at = record + PR_COLOUR0 + 4 * k;
    g_wr32(at, (g_rd32(at) & 0xff000000u) | (c0 & 0xff) | (c1 & 0xff) << 8 | (c2 & 0xff) << 16);
}

void en_prim_set_rgb24(uint32_t record, uint32_t k, uint32_t colour)
{
    const uint32_t at = record + PR_COLOUR0 + 4 * k;
    g_wr32(at, (g_rd32(at) & 0xff000000u) | (colour & 0xffffff));
}

void en_prim_set_vec(uint32_t record, uint32_t i, uint32_t x, uint32_t y, uint32_t z)
{
    const uint32_t at = record + PR_CORNERS + 12 * i;
    g_wr32(at, x);
    g_wr32(at + 4, y);
    g_wr32(at + 8, z);
}

void en_prim_set_vecp(uint32_t record, uint32_t i, uint32_t vector)
{
    en_prim_set_vec(record, i, g_rd32(vector), g_rd32(vector + 4), g_rd32(vector + 8));
}

void en_prim_set_s16x3(uint32_t record, uint32_t i, uint32_t vector)
{
    g_move(record + PR_COLOUR0 + 4 * w_bits(record, 24, 4) + 8 * i, vector, 6);
}

void en_prim_set_pair(uint32_t record, uint32_t i, uint32_t u, uint32_t v)
{
    const uint32_t at = pairs_at(record) + 4 * i;
    g_wr16(at, uint16_t(u));
    g_wr16(at + 2, uint16_t(v));
}

void en_prim_set_uv_rect(uint32_t record, uint32_t u, uint32_t v, uint32_t width, uint32_t height)
{
    en_prim_set_pair(record, 0, u, v);
    en_prim_set_pair(record, 1, u + width, v);
    en_prim_set_pair(record, 2, u + width, v + height);
    en_prim_set_pair(record, 3, u, v + height);
}

void en_cfg_store(uint32_t offset, uint32_t value)
{
    g_wr32(RC_BASE + offset, value);
}

void en_cfg_set_tex_shift(uint32_t n)
{
    const float scale = float(1.0 / double(1u << (n & 31)));
    uint32_t bits;
    memcpy(&bits, &scale, 4);
    g_wr32(RC_BASE + RC_TEX_SHIFT, n);
    g_wr32(RC_BASE + RC_TEX_SCALE, bits);
}

void en_cfg_set_depth_scale(uint32_t n)
{
    const float f = float(int32_t(n));
    uint32_t bits;
    memcpy(&bits, &f, 4);
    g_wr32(RC_BASE + RC_FAR, bits);
}

uint32_t en_cfg_get_depth_scale()
{
    const uint32_t bits = g_rd32(RC_BASE + RC_FAR);
    float f;
    memcpy(&f, &bits, 4);
    if (!(f > -2147483649.0f && f < 2147483648.0f))
        return 0x80000000u;
    return uint32_t(int32_t(std::trunc(f)));
}

uint32_t en_render_mode_get()
{
    return g_rd32(RC_MODE);
}

void en_render_mode_set(uint32_t mode)
{
    if (mode <= 3)
        g_wr32(RC_MODE, mode);
}

void en_named_set32(uint32_t record, uint32_t value)
{
    g_wr32(record + 0x1dc, value);
}

void en_named_set_str(uint32_t record, uint32_t text)
{
    const std::string s = g_str(text, 0x10000);
    g_strput(record + 0x5c, s.c_str(), s.size() + 1);
}

uint32_t en_magic()
{
    return 0x424d5144;
}

uint32_t en_check_f170(uint32_t, uint32_t b)
{
    return b == 0xf170 ? 0 : 2;
}

uint32_t en_named_addr(uint32_t base, uint32_t offset)
{
    return base + offset;
}

uint32_t en_named_get32(uint32_t base, uint32_t offset)
{
    return g_rd32(base + offset);
}
