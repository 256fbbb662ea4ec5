// The effects' drawing and the combat font operations through their bindings,
// every engine setter a recording stand-in.
#include "game/world/effects_draw.h"

#include "game/cars/weapon_pools.h"
#include "host/runtime/guest_mem.h"
#include "kit/calls.h"
#include "kit/host.h"
#include "kit/platform.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

void rt_bind_combat_fx();

namespace effects_draw_test {
namespace {

using namespace fx_draw;
using lines = std::vector<std::string>;
using kit::call_line;
constexpr uint32_t SPRITES_DRAW = 0x45052c, FONT_CHAR_WIDTH = 0x451bf0, PRINT_CENTERED = 0x451f28;
constexpr uint32_t ANIM = 0x600000, SOURCE = 0x600100, FONT = 0x610000, TEXT = 0x611000, VIEW = 0x510e70;

using pf_test::call;

// Lines of the log without the primitive's guest address, which is a frame's.
lines without_prim(const lines& in)
{
    lines out;
    for (const std::string& l : in) {
        const size_t open = l.find('('), comma = l.find(',');
        out.push_back(l.rfind("491698", 0) == 0 ? l.substr(0, comma) + ")"
                      : comma == std::string::npos ? l.substr(0, open) + "()"
                                                   : l.substr(0, open + 1) + l.substr(comma + 1));
    }
    return out;
}

void sprite(int i, uint8_t counter, uint8_t size_code, uint8_t draw_mode, uint8_t coloured, uint32_t rgb)
{
    const fx_sprite_record s = fx_sprite_record::at(i);
    s.tick_counter() = counter;
    s.ticks_per_frame() = 2;
    s.size_code() = size_code;
    s.draw_mode() = draw_mode;
    s.coloured() = coloured;
    s.rgb()[0] = uint8_t(rgb >> 16);
    s.rgb()[1] = uint8_t(rgb >> 8);
    s.rgb()[2] = uint8_t(rgb);
    s.frames() = ANIM;
    s.position()[0] = uint32_t(10 * i);
}

struct FxDraw : kit::guest_process {
    kit::call_log log;
    FxDraw()
    {
        bind({rt_bind_combat_fx});
        kit::stand_in(log, {gf::prim_init, gf::prim_set_vec, gf::prim_set_corner_kind, gf::prim_set_fixed_depth,
                            gf::prim_set_rgb, gf::prim_set_uv_rect, gf::prim_set_word, gf::prim_set_semi_transparent,
                            gf::poly_setup, gf::AddPrim});
        for (int i = 0; i < fx_sprite_record::count; i++)
            fx_sprite_record::at(i).tick_counter() = -1;
        for (uint32_t f = 0; f < 4; f++) {
            const uint8_t rect[8] = {uint8_t(16 * f), 8, uint8_t(32 + f), 16, 7, 0, 0, 0};
            g_write(ANIM + 8 * f, rect, 8);
        }
    }
};

// The engine setters the drawing calls, the primitive, the parity byte and the
// font words it reads, pinned whole.
TEST(FxDrawLayout, TheSettersPrimitiveAndFontWordsWhole)
{
    const std::pair<int64_t, int64_t> fields[] = {
        {uint32_t(gf::prim_init), 0x48e468},
        {uint32_t(gf::prim_set_vec), 0x48e810},
        {uint32_t(gf::prim_set_corner_kind), 0x48e700},
        {uint32_t(gf::prim_set_fixed_depth), 0x48e6d4},
        {uint32_t(gf::prim_set_rgb), 0x48e7b8},
        {uint32_t(gf::prim_set_uv_rect), 0x48e8a4},
        {uint32_t(gf::prim_set_word), 0x48e798},
        {uint32_t(gf::prim_set_semi_transparent), 0x48e6c0},
        {uint32_t(gf::poly_setup), 0x491698},
        {uint32_t(gf::fx_impact_particles_draw), 0x45186c},
        {uint32_t(gf::AddPrim), 0x4967f4},
        {PRIM_SIZE, 124},
        {KIND_SPRITE, 5},
        {PARTICLE_SIZE, 20},
        {draw_parity.address(), 0x501f24},
        {fonts_block.glyph_tables().address(), 0x5027f8},
        {fonts_block.spacings().address(), 0x5025d8},
        {fonts_block.pen_x().address(), 0x5024d0},
        {fonts_block.pen_y().address(), 0x5024d4},
        {fonts_block.texel(0).base_u().address(), 0x5024d8},
        {fonts_block.texel(0).base_v().address(), 0x5024dc},
        {fonts_block.sprite_template(0), 0x502518},
        {fonts_block.sprite_template(1), 0x502530},
        {fonts_block.texel(1).base_v().address(), 0x5024e4},
        {FONT_GLYPHS, 77},
        {GLYPH_SIZE, 6},
    };
    for (size_t i = 0; i < std::size(fields); i++)
        EXPECT_EQ(fields[i].first, fields[i].second) << i;
}

TEST_F(FxDraw, SpritesTakeTheirSizeTintAndBiasAndKeepTheColourBeforeThem)
{
    sprite(0, 0, 8, 1, 0, 0);
    sprite(1, 5, 48, 8, 1, 0x102030);
    sprite(3, 1, 8, 0, 0, 0);
    fx_sprite_record::at(3).blend() = 1;
    fx_sprite_record::at(3).follow() = 1;
    fx_sprite_record::at(3).source() = SOURCE;
    g_wr32(SOURCE + 8, 77);
    call(SPRITES_DRAW, {VIEW, 0});
    const lines want = {
        "48e468(5)", "48e6c0(1)",
        // the particles' own primitive: none alive
        "48e468(5)", "48e810(1,14,14,0)", "48e700(0)", "48e6d4(0,0)", "48e7b8(0,ff,ff,ff)",
        // sprite 0: untinted, 32 wide at size code 8, biased toward the viewer
        "48e6d4(0,fffffff8)", "48e8a4(0,8,20,10)", "48e798(7)", "48e810(0,0,0,0)", "48e810(1,20,20,0)",
        "48e700(0)", call_line("491698", {VIEW}),
        // sprite 1: frame 2, tinted, size code 48
        "48e6d4(1,8)", "48e7b8(0,10,20,30)", "48e8a4(20,8,22,10)", "48e798(7)", "48e810(0,a,0,0)",
        "48e810(1,c0,c0,0)", "48e700(0)", call_line("491698", {VIEW}),
        // sprite 3: follows its source, blended, no tint of its own
        "48e6d4(0,0)", "48e8a4(0,8,20,10)", "48e798(7)", "48e810(0,0,0,4d)", "48e810(1,20,20,0)", "48e700(1)",
        call_line("491698", {VIEW})};
    EXPECT_EQ(without_prim(log.lines), want);
    EXPECT_EQ(draw_parity.get(), 1);

    // With the skip flag the sprite at tick 1 of its last pass is left out; at tick 0 or 2 it is drawn.
    for (uint8_t tick : {0, 1, 2}) {
        log.lines.clear();
        fx_sprite_record::at(3).tick_counter() = tick;
        call(SPRITES_DRAW, {VIEW, 1});
        EXPECT_EQ(log.starting("491698(").size(), tick == 1 ? 2u : 3u) << int(tick);
    }
    EXPECT_EQ(draw_parity.get(), 0);
}

TEST_F(FxDraw, LiveParticlesDrawTheirFrame)
{
    const impact_particle_record q = impact_particle_record::at(4);
    q.life() = 1;
    q.frame() = 3;
    q.animation() = ANIM;
    q.position()[1] = 9;
    impact_particle_record::at(5).life() = 0;
    call(0x45186c, {VIEW});
    const lines want = {"48e468(5)", "48e810(1,14,14,0)", "48e700(0)", "48e6d4(0,0)", "48e7b8(0,ff,ff,ff)",
                        "48e810(0,0,9,0)", "48e8a4(30,8,23,10)", "48e798(7)", call_line("491698", {VIEW})};
    EXPECT_EQ(without_prim(log.lines), want);
}

// The pool holds 20 particles of 36 bytes from 0x500034: a live-looking word just past it draws nothing.
TEST_F(FxDraw, OnlyThePoolsTwentyParticlesDraw)
{
    for (uint32_t i = 0; i <= 20; i++) {
        g_wr32(0x500034 + 36 * i + 28, 1);
        g_wr32(0x500034 + 36 * i + 32, ANIM);
    }
    call(0x45186c, {VIEW});
    EXPECT_EQ(log.starting("491698(").size(), 20u);
}

TEST_F(FxDraw, FontWidthsAndCentredPrints)
{
    for (uint32_t g = 0; g < 77; g++) {
        const uint8_t glyph[6] = {uint8_t(g), 0, uint8_t(g % 9 + 3), 8, 0, 0};
        g_write(FONT + 6 * g, glyph, 6);
    }
    g_wr32(0x5027f8 + 8, FONT);
    g_wr32(0x5025d8 + 8, 2);
    struct row {
        std::vector<uint32_t> words;
        uint32_t width;
    } rows[] = {
        {{2, '\n'}, 0}, {{2, '\r'}, 0}, {{2, ' '}, 47 % 9 + 3 + 2u}, {{2, '1'}, 4 + 2}, {{2, '.'}, 11 % 9 + 3 + 2u},
        {{9, '1'}, 0},  {{}, 0},
    };
    for (const row& r : rows)
        EXPECT_EQ(call(FONT_CHAR_WIDTH, r.words), r.width) << (r.words.empty() ? -1 : int(r.words[1]));

    // Font 2's texture offsets, u then v, 8 bytes after font 0's.
    g_wr8(0x5024d8 + 16, 5);
    g_wr8(0x5024dc + 16, 9);
    g_write(TEXT, "10", 3);
    EXPECT_EQ(call(PRINT_CENTERED, {2, 320, 200, TEXT}), 2u);
    EXPECT_EQ(g_rd32(0x5024d4), 200u);
    EXPECT_EQ(log.lines, (lines{call_line("4967f4", {0x502518 + 48}), call_line("4967f4", {0x502518 + 48})}));
    // Half the text's width (4 + 2 + 3 + 2) left of x, the second glyph after the first's 4 + 2.
    EXPECT_EQ(int16_t(g_rd16(0x502518 + 48 + 8)), 320 - 5 + 6);
    // The last glyph, '0' (glyph 0, 3 wide, 8 high), placed from the font's offsets.
    EXPECT_EQ(g_rd8(0x502518 + 48 + 16), 5);
    EXPECT_EQ(g_rd8(0x502518 + 48 + 17), 9);
    EXPECT_EQ(g_rd8(0x502518 + 48 + 18), 5 + 3);
    EXPECT_EQ(g_rd8(0x502518 + 48 + 19), 9 + 8);
}

} // namespace
} // namespace effects_draw_test
