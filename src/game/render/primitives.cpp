/*
 * Edits polygon records in guest memory, along with a few words of render state and two fields of
 * a network worker record. A polygon record has to go through en_prim_init first: its template
 * fills the flags word and the entry count, and from these the setters work out where the texture
 * pairs and the texture word lie. Setters that share a word change their own bits and leave the
 * neighbouring ones as they were.
 */
#include "game/render/primitives.h"

#include "game/engine/session_browser.h"
#include "host/runtime/guest_mem.h"

#include <cmath>
#include <cstring>
#include <string>

// In row 5 the kind word 0x1784 has the top digit 1, so the texture pairs follow one colour word,
// and its 4 entries put the texture word behind four pairs.
const prim_template PR_TEMPLATES[PR_KINDS] = {
    {16, 4, 1, 0x40, 0x0042, 0, 0}, {17, 5, 2, 0x50, 0x0042, 0, 1}, {22, 5, 1, 0x20, 0x0143, 0, 0},
    {24, 6, 1, 0x28, 0x0144, 0, 0}, {26, 9, 1, 0x24, 0x1683, 3, 0}, {29, 11, 1, 0x2c, 0x1784, 4, 0},
    {24, 7, 3, 0x30, 0x0383, 0, 2}, {27, 9, 4, 0x38, 0x0484, 0, 3}, {28, 11, 3, 0x34, 0x38c3, 3, 2},
    {32, 14, 4, 0x3c, 0x49c4, 4, 3},
};

void en_prim_init(uint32_t at, uint32_t kind)
{
    const prim_record record{at};
    record.draw_word() = (record.draw_word() & ~(0x40u | 0x3f0000u)) | 0x3f0000u;
    record.flags() = 0;
    record.entries() = 0;
    // Only the low byte selects the template, so 0x105 means kind 5. A kind of 10 or more leaves
    // the record with zero flags and no pairs, its command and lengths untouched.
    const uint8_t k = uint8_t(kind);
    if (k >= PR_KINDS)
        return;
    const prim_template& t = PR_TEMPLATES[k];
    // This is the high half of the flags word, so it must be written after the flags are cleared.
    record.kind_word() = t.kind_word;
    record.colour0().command() = t.command;
    record.entries() = t.entries;
    record.colour_count() = t.colours;
    record.words() = t.words;
    record.packet_words() = t.packet_words;
    // Only the command bytes are set here; the colour bits keep what the record held before.
    for (uint32_t c = 1; c <= t.extra_colours; c++)
        record.colour(c).command() = t.command;
}

void en_prim_set_semi_transparent(uint32_t at, uint32_t on)
{
    const auto command = prim_record{at}.colour0().command();
    command = uint8_t((command & ~2u) | (on != 0 ? 2u : 0u));
}

void en_prim_nop(uint32_t) {}

void en_prim_set_fixed_depth(uint32_t at, uint32_t a, uint32_t b)
{
    const prim_record record{at};
    const uint32_t f = record.draw_word() & ~(0x40u | 0x1f80u);
    // With a = 1 and b = 5 this adds 0x40 and 0x280; higher bits of either argument are dropped.
    record.draw_word() = f | (a & 1) << 6 | (b & 0x3f) << 7;
}

void en_prim_set_corner_kind(uint32_t at, uint8_t mode)
{
    const prim_record record{at};
    const uint32_t w = record.flags() & ~(7u << 16);
    // Mode 0 gives corner kind 0, any other mode kind 1; mode 2 also marks a line quad in the draw
    // word.
    record.flags() = w | (mode == 0 ? 0u : 1u) << 16;
    record.draw_word() = (record.draw_word() & ~1u) | (mode == 2 ? 1u : 0u);
}

void en_prim_set_mode36b(uint32_t at, uint8_t mode)
{
    const prim_record record{at};
    const uint32_t w = record.flags();
    // Mode 2 copies the corner kind as it stands now, so the corner kind has to be set before this
    // call.
    const uint32_t v = mode == 1 ? 1u : mode == 2 ? (w >> 16 & 7) : 0u;
    record.flags() = (w & ~(7u << 19)) | v << 19;
}

void en_prim_set_word(uint32_t at, uint32_t value)
{
    prim_record{at}.texture_word() = uint16_t(value);
}

void en_prim_set_rgb(uint32_t at, uint32_t k, uint32_t c0, uint32_t c1, uint32_t c2)
{
    const auto word = prim_record{at}.colour(k).word();
    word = (word & 0xff000000u) | (c0 & 0xff) | (c1 & 0xff) << 8 | (c2 & 0xff) << 16;
}

void en_prim_set_rgb24(uint32_t at, uint32_t k, uint32_t colour)
{
    const auto word = prim_record{at}.colour(k).word();
    word = (word & 0xff000000u) | (colour & 0xffffff);
}

void en_prim_set_vec(uint32_t at, uint32_t i, uint32_t x, uint32_t y, uint32_t z)
{
    const auto corners = prim_record{at}.corners();
    corners[3 * i] = int32_t(x);
    corners[3 * i + 1] = int32_t(y);
    corners[3 * i + 2] = int32_t(z);
}

void en_prim_set_vecp(uint32_t record, uint32_t i, uint32_t vector)
{
    const guest::array<uint32_t, 3> v{vector};
    en_prim_set_vec(record, i, v[0], v[1], v[2]);
}

void en_prim_set_s16x3(uint32_t at, uint32_t i, uint32_t vector)
{
    const prim_record record{at};
    // Bits 24..27 of the flags give the start in words from colour word 0: kind 5 has 7 there, so
    // 28 bytes on. Entries are 8 bytes apart, of which 6 are written.
    g_move(record.colour(record.flags() >> 24 & 15).address() + 8 * i, vector, 6);
}

void en_prim_set_pair(uint32_t at, uint32_t i, uint32_t u, uint32_t v)
{
    const prim_pair pair = prim_record{at}.pair(i);
    pair.u() = uint16_t(u);
    pair.v() = uint16_t(v);
}

void en_prim_set_uv_rect(uint32_t record, uint32_t u, uint32_t v, uint32_t width, uint32_t height)
{
    // The pairs run round the rectangle's edge. The record needs four entries: with three, the
    // fourth pair would land on the texture word.
    en_prim_set_pair(record, 0, u, v);
    en_prim_set_pair(record, 1, u + width, v);
    en_prim_set_pair(record, 2, u + width, v + height);
    en_prim_set_pair(record, 3, u, v + height);
}

void en_cfg_store(guest::ref<uint32_t> word, uint32_t value)
{
    word = value;
}

void en_cfg_set_tex_shift(uint32_t n)
{
    RENDER_CONFIG.tex_shift() = n;
    // The mask keeps the shift count below 32, while the stored shift is the unmasked n. A shift
    // of 3 gives a scale of 0.125.
    RENDER_CONFIG.tex_scale() = float(1.0 / double(1u << (n & 31)));
}

void en_cfg_set_depth_scale(uint32_t n)
{
    RENDER_CONFIG.far_depth() = float(int32_t(n));
}

uint32_t en_cfg_get_depth_scale()
{
    const float f = RENDER_CONFIG.far_depth();
    // Written as a negated range test so that a NaN fails it too and gives 0x80000000.
    if (!(f > -2147483649.0f && f < 2147483648.0f))
        return 0x80000000u;
    return uint32_t(int32_t(std::trunc(f)));
}

uint32_t en_render_mode_get()
{
    return RENDER_MODE;
}

void en_render_mode_set(uint32_t mode)
{
    if (mode <= 3)
        RENDER_MODE = mode;
}

void en_named_set32(uint32_t record, uint32_t value)
{
    game_net_worker{record}.user2() = value;
}

void en_named_set_str(uint32_t record, uint32_t text)
{
    const std::string s = g_str(text, 0x10000);
    g_strput(game_net_worker{record}.session_name().address(), s.c_str(), s.size() + 1);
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
    // The offset is the caller's: any word of any record.
    return guest::ref<uint32_t>(base + offset);
}
