/*
 * Calls the bound primitive routines by guest address and checks the bytes they leave in guest
 * memory. One scratch record at a fixed address is laid out by the init routine, and the setter
 * test then edits that same record call by call, so its checks depend on the order of the calls.
 * The last test does the same for the render configuration words, the mode word and a few small
 * queries.
 */
#include "game/render/primitives.h"

#include "host/runtime/guest_mem.h"
#include "kit/host.h"
#include "kit/poly.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

void rt_bind_engine_prim();

namespace primitives_test {
namespace {

constexpr uint32_t REC = 0x1100000;
// The record's flags word W, draw word F, colour words and corners.
constexpr uint32_t W = 0x34, F = 0x38, COLOUR0 = 0x3c, CORNERS = 0x04;
// Words of the render configuration.
constexpr uint32_t CFG = 0x4e829c, CFG_FAR = 0x4e82b4, CFG_LIMIT_ON = 0x4e82b8, CFG_LIMIT = 0x4e82bc,
                   CFG_TEX_SCALE = 0x4e82c0, CFG_TEX_SHIFT = 0x4e82c4, MODE = 0x4e8434;

struct Prims : kit::guest_process {
    // The addresses passed to call() reach the routines only through this table, so it is bound
    // before any test body runs.
    Prims() { bind({rt_bind_engine_prim}); }
    static uint32_t call(uint32_t a, std::initializer_list<uint32_t> words)
    {
        std::vector<uint32_t> w(words);
        // Only the low 32 bits of the result are kept.
        return uint32_t(rt_call(a, w.data(), int(w.size())));
    }
};

TEST_F(Prims, InitFillsTheHeadFromTheKindsTemplate)
{
    struct init_case {
        uint32_t kind;
        uint8_t entries, colours, words, packet;
        uint32_t w;
        uint8_t command;
        int extra;
    };
    // Every template: texture corners, colours, record and packet lengths,
    // kind word, command code, extra colours.
    const init_case cases[] = {
        {0, 0, 1, 16, 4, 0x00420000, 0x40, 0},  {1, 0, 2, 17, 5, 0x00420000, 0x50, 1},
        {2, 0, 1, 22, 5, 0x01430000, 0x20, 0},  {3, 0, 1, 24, 6, 0x01440000, 0x28, 0},
        {4, 3, 1, 26, 9, 0x16830000, 0x24, 0},  {5, 4, 1, 29, 11, 0x17840000, 0x2c, 0},
        {6, 0, 3, 24, 7, 0x03830000, 0x30, 2},  {7, 0, 4, 27, 9, 0x04840000, 0x38, 3},
        {8, 3, 3, 28, 11, 0x38c30000, 0x34, 2}, {9, 4, 4, 32, 14, 0x49c40000, 0x3c, 3},
    };
    for (const init_case& k : cases) {
        // The 0xee pattern shows which bytes the init leaves alone; F, for example, goes from
        // 0xeeeeeeee to 0xeeffeeae.
        g_fill(REC, 0xee, 0x80);
        call(0x48e468, {REC, k.kind});
        EXPECT_EQ(g_rd8(REC), k.entries) << k.kind;
        EXPECT_EQ(g_rd8(REC + 1), k.colours) << k.kind;
        EXPECT_EQ(g_rd8(REC + 2), k.words) << k.kind;
        EXPECT_EQ(g_rd8(REC + 3), k.packet) << k.kind;
        EXPECT_EQ(g_rd32(REC + W), k.w) << k.kind;
        EXPECT_EQ(g_rd32(REC + F), 0xeeffeeaeu) << k.kind; // bits 16..21 set, bit 6 clear
        // The command code is the top byte of a colour word. Kind 6 has 2 extra colours, so words
        // 0 to 2 carry 0x30 and word 3 keeps 0xee.
        for (int c = 0; c < 4; c++)
            EXPECT_EQ(g_rd8(REC + COLOUR0 + 3 + 4 * uint32_t(c)), c <= k.extra ? k.command : 0xee) << k.kind;
    }
    // A kind of 10 or more only clears.
    call(0x48e468, {REC, 10});
    EXPECT_EQ(g_rd32(REC + W), 0u);
    EXPECT_EQ(g_rd8(REC), 0u);
    // The record is not refilled after the loop, so 32 is the length left by kind 9.
    EXPECT_EQ(g_rd8(REC + 2), 32u); // the lengths stay as they were
}

TEST_F(Prims, SettersPlaceTheirFieldsAfterTheColourWords)
{
    call(0x48e468, {REC, 8}); // three texture pairs
    // The top byte goes from 0x38 to 0x32. The low nibble then matches the colour word 2 at which
    // the six-byte corner data is expected below.
    g_wr32(REC + W, (g_rd32(REC + W) & 0xffffff) | 3u << 28 | 2u << 24);
    call(0x48e7b8, {REC, 1, 0x11, 0x22, 0x33});
    // The three channels fill the low bytes, and command 0x34 survives on top.
    EXPECT_EQ(g_rd32(REC + COLOUR0 + 4), 0x34332211u);
    call(0x48e7ec, {REC, 2, 0xabcdef});
    EXPECT_EQ(g_rd32(REC + COLOUR0 + 8), 0x34abcdefu);
    call(0x48e8a4, {REC, 10, 20, 5, 0xffff}); // 16-bit sums
    EXPECT_EQ(g_rd32(REC + COLOUR0 + 12), 0x0014000au);
    // The third pair is 10 + 5 = 15 and 20 + 0xffff, which wraps to 19 (0x13).
    EXPECT_EQ(g_rd32(REC + COLOUR0 + 20), 0x0013000fu);
    call(0x48e888, {REC, 3, 7, 8});
    // Pair 3 sits at 12 + 4 * 3 = 24, where the texture word goes next, so it must be checked
    // before that call.
    EXPECT_EQ(g_rd32(REC + COLOUR0 + 24), 0x00080007u);
    call(0x48e798, {REC, 0x3105}); // the texture word after the three pairs
    EXPECT_EQ(g_rd16(REC + COLOUR0 + 24), 0x3105u);
    const uint32_t vec = 0x1100200;
    for (uint32_t i = 0; i < 3; i++)
        g_wr32(vec + 4 * i, 100 + i);
    call(0x48e830, {REC, 2, vec});
    EXPECT_EQ(g_rd32(REC + CORNERS + 24 + 8), 102u);
    call(0x48e810, {REC, 1, uint32_t(-5), 6, 7}); // corner 1 from three words
    EXPECT_EQ(g_rd32(REC + CORNERS + 12), uint32_t(-5));
    EXPECT_EQ(g_rd32(REC + CORNERS + 12 + 4), 6u);
    EXPECT_EQ(g_rd32(REC + CORNERS + 12 + 8), 7u);
    call(0x48e854, {REC, 1, vec}); // six bytes at colour word 2 + 8
    EXPECT_EQ(g_rd32(REC + COLOUR0 + 8 + 8), 100u);
    // Six raw bytes of the vector are its first word, 100, and the low half of its second, 101.
    EXPECT_EQ(g_rd16(REC + COLOUR0 + 8 + 12), 101u);
    call(0x48e6c0, {REC, 5});
    // A nonzero argument turns 0x34 into 0x36, which is bit 1 of the command.
    EXPECT_EQ(g_rd8(REC + COLOUR0 + 3), 0x36u);
    call(0x48e6d4, {REC, 3, 0x7f});
    // The seven bits of 0x7f land in bits 6 to 12.
    EXPECT_EQ(g_rd32(REC + F) & 0x1fc0u, 0x1fc0u);
    call(0x48e700, {REC, 2});
    // The kind 8 template has 3 in this field, and the init left bit 0 of F clear, so both checks
    // show a change.
    EXPECT_EQ(g_rd32(REC + W) >> 16 & 7, 1u);
    EXPECT_EQ(g_rd32(REC + F) & 1, 1u);
    call(0x48e74c, {REC, 2});
    EXPECT_EQ(g_rd32(REC + W) >> 19 & 7, 1u);
}

TEST_F(Prims, RenderConfigurationAndMode)
{
    call(0x48e97c, {1000});
    EXPECT_EQ(call(0x48e990, {}), 1000u);
    g_wr32(CFG_FAR, kit::bits32(3e10f));
    // 3e10 does not fit a 32-bit integer, and the conversion gives 0x80000000.
    EXPECT_EQ(call(0x48e990, {}), 0x80000000u);
    call(0x48e954, {3});
    // The scale is 2 to the power of minus the shift, here 1/8.
    EXPECT_EQ(kit::f32(g_rd32(CFG_TEX_SCALE)), 0.125f);
    EXPECT_EQ(g_rd32(CFG_TEX_SHIFT), 3u);
    call(0x49ea68, {3});
    EXPECT_EQ(call(0x49ea60, {}), 3u);
    call(0x49ea68, {4});
    // Mode 4 is refused and the earlier 3 stays.
    EXPECT_EQ(call(0x49ea60, {}), 3u);
    EXPECT_EQ(g_rd32(MODE), 3u);
    call(0x48e920, {kit::bits32(250.0f)});
    EXPECT_EQ(kit::f32(g_rd32(CFG_LIMIT)), 250.0f);
    // Each store lands in its own word of the block.
    g_fill(CFG, 0x5a, 0x34);
    call(0x48e94c, {0x1234});
    call(0x48e918, {0x5678});
    for (uint32_t at = CFG; at < CFG + 0x34; at += 4)
        EXPECT_EQ(g_rd32(at), at == CFG ? 0x1234u : at == CFG_LIMIT_ON ? 0x5678u : 0x5a5a5a5au) << std::hex << at;
    EXPECT_EQ(call(0x4ac9b0, {0, 0xf170}), 0u);
    EXPECT_EQ(call(0x4ac9b0, {0, 0xf171}), 2u);
    EXPECT_EQ(call(0x4ac9a8, {}), 0x424d5144u);
    const uint32_t text = 0x1100300;
    g_strput(text, "Driver", 16);
    // Filling with 0xff first proves that the terminator at index 6 comes from the call.
    g_fill(REC + 0x5c, 0xff, 16);
    call(0x4ac01c, {REC, text});
    EXPECT_EQ(g_str(REC + 0x5c, 16), "Driver");
    EXPECT_EQ(g_rd8(REC + 0x5c + 6), 0u);
}

} // namespace
} // namespace primitives_test
