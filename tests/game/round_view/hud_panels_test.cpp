/*
 * These tests call the HUD's panel set-up, message, colour, toggle, flash and icon routines at
 * their guest addresses and compare guest memory with exact bytes. The fixture binds the real
 * routines and puts recorders on four functions they call; the recorders answer from fields that a
 * test sets before its call. Results come back through guest memory, so tests fill a block with a
 * marker byte first and read untouched bytes as proof that nothing was written there.
 */
#include "game/cars/weapon_pools.h"
#include "game/round_view/hud.h"
#include "game/round_view/hud_panels.h"
#include "host/runtime/bind.h"
#include "host/runtime/guest_mem.h"
#include "kit/calls.h"
#include "kit/host.h"
#include "hud_fields.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <utility>
#include <vector>

void rt_bind_gameplay();

namespace hud_panels_test {
namespace
{

using namespace hud_fields;

// The two views' panel blocks lie back to back, so view 1 starts HUD_PANEL_SIZE bytes after view
// 0.
constexpr uint32_t V0 = HUD_PANELS, V1 = HUD_PANELS + HUD_PANEL_SIZE;
constexpr uint32_t DESCRIPTOR = 0x620000, ROW_IMAGE = 0x630000, SPECIAL_IMAGE = 0x631000, GLYPH_IMAGE = 0x632000,
                   LARGE_IMAGE = 0x633000;

uint32_t call(uint32_t address, std::vector<uint32_t> words = {})
{
    return uint32_t(rt_call(address, words.data(), int(words.size())));
}

// Returns a copy, so a result taken before a later call keeps its old values.
std::vector<uint8_t> bytes(uint32_t a, uint32_t n)
{
    const auto s = g_span(a, n);
    return {s.begin(), s.end()};
}

// Reads a packet's four corners from +8 as signed x, y pairs, in the order top left, top right,
// bottom left, bottom right.
std::vector<int16_t> quad(uint32_t packet)
{
    std::vector<int16_t> v;
    for (uint32_t i = 0; i < 8; i++)
        v.push_back(int16_t(g_rd16(packet + 8 + 2 * i)));
    return v;
}

// The HUD's panels and services through their bindings, the game functions
// they call recording stand-ins; the sprite parser gives each image as many
// rectangles as the test says, rectangle i of image I at u = I's low byte + 8i.
struct HudPanels : kit::guest_process {
    kit::call_log log;
    uint32_t alive = 4, multi = 0, split = 0;
    std::vector<std::pair<uint32_t, uint32_t>> rects_of; // image, rectangles it has

    HudPanels()
    {
        bind({rt_bind_gameplay});
        const std::pair<uint32_t, const char*> doubles[] = {{0x46cc54, "get_flag_520e90"},
                                                            {0x496da0, "grutilsParse2DSprite"},
                                                            {0x45bab8, "cars_alive_count"},
                                                            {0x4632b0, "net_is_multiplayer"}};
        for (auto [address, name] : doubles)
            log.stand_in(address, name);
        // The lambda reads the fixture's fields when it is called, so a test can change alive,
        // multi, split or rects_of between two calls.
        log.answer = [this](const std::string& name, const std::vector<uint32_t>& w) -> uint32_t {
            if (name == "cars_alive_count")
                return alive;
            if (name == "net_is_multiplayer")
                return multi;
            if (name == "get_flag_520e90")
                return split;
            if (name == "grutilsParse2DSprite") {
                uint32_t have = 0;
                // An image that isn't listed has no rectangles. The loop doesn't stop at a match,
                // so the last entry for an image wins.
                for (auto [image, n] : rects_of)
                    if (image == w[0])
                        have = n;
                // w[2] is the number of rectangles asked for and w[1] the place to write them; no
                // more than that number is ever written or reported.
                const uint32_t n = std::min(have, w[2]);
                for (uint32_t i = 0; i < n; i++) {
                    // Eight bytes: u, v, two sizes of 9, a 16-bit word 0x130 + i, and two 0xee
                    // fillers. The sizes and fillers are recognisable, so a sprite that copied
                    // them instead of using its own size and zeros would fail the byte checks.
                    const uint8_t r[8] = {
                        uint8_t(w[0] + 8 * i), uint8_t(100 + i), 9, 9, uint8_t(0x30 + i), 0x01, 0xee, 0xee};
                    g_write(w[1] + 8 * i, r, 8);
                }
                return n;
            }
            return 0;
        };
        // Anchor 2 is at (40, 30). The y word also has bit 16 set, so code that used more than its
        // low half would miss 30.
        g_wr32(HUD_ANCHORS + 2 * 24 + 16, 40);
        g_wr32(HUD_ANCHORS + 2 * 24 + 20, 0x10000 + 30); // read as 16 bits
    }
};

// The arrows, the digit glyphs, the pools the radar reads and the flash
// words, pinned whole.
TEST(HudPanelLayout, TheWordsPoolsAndFlashWhole)
{
    // Each pair is a named constant and its literal. Record 0 is based at guest address 0, so a
    // field's address there equals its offset in the record, such as 40 for a bullet's life.
    const std::pair<int64_t, int64_t> fields[] = {
        {HUD_ARROWS, 0x4fb11c}, {HUD_DIGIT_GLYPHS, 0x4f70d8}, {bullet_record::pool, 0x4f0910},
        {bullet_record::count, 40}, {bullet_record::size, 56}, {bullet_record(0).life().address(), 40},
        {missile_record::pool, 0x4f11dc}, {missile_record::count, 16}, {missile_record::size, 1212},
        {missile_record(0).life().address(), 4}, {missile_record(0).object().address(), 52},
        {FLASH_COLOUR, 0x4f5dc4}, {FLASH_COLOUR_2, 0x4f5ddc},
        {FLASH_COUNTER, 0x4f5df0},
    };
    for (size_t i = 0; i < std::size(fields); i++)
        EXPECT_EQ(fields[i].first, fields[i].second) << i;
}

TEST_F(HudPanels, MessagePostPriorityAndReset)
{
    const auto record = [] {
        std::vector<int32_t> v;
        for (uint32_t i = 0; i < 5; i++)
            v.push_back(int32_t(g_rd32(HUD_MESSAGE + 4 * i)));
        return v;
    };
    // With four cars alive, the reset puts 4 in both message slots and 50 in both priorities and
    // the timer.
    call(0x436010);
    EXPECT_EQ(record(), (std::vector<int32_t>{4, 4, 50, 50, 50}));
    // The steps build on each other, each starting from the record the last one left. A smaller
    // number is more urgent: 20 beats the shown 50, so 11 is shown and the waiting 7 gives way to
    // message 4, the count of cars, at priority 50.
    const struct {
        int32_t id, priority;
        std::vector<int32_t> after; // shown, queued, shown priority, queued priority, timer
    } steps[] = {
        {9, 50, {4, 9, 50, 50, 3}},    // equal: waits
        {7, 60, {4, 7, 50, 60, 3}},    // a later one replaces the waiting one
        {11, 20, {11, 4, 20, 50, 50}}, // lower: shown at once, the timer restarts
        {12, 19, {12, 4, 19, 50, 50}},
    };
    for (const auto& s : steps) {
        // A timer of 3 before each post tells a restart, which gives 50, from a post that only
        // waits and leaves the 3.
        g_wr32(HUD_MESSAGE + MSG_TIMER, 3);
        call(0x436040, {uint32_t(s.id), uint32_t(s.priority)});
        EXPECT_EQ(record(), s.after) << s.id;
    }
}

TEST_F(HudPanels, BarColourByLevel)
{
    // An index past the last colour takes the last one, so 200 gives the same bytes as 3. Only
    // bytes 4 to 6 change; the 0x77 at byte 7 must survive, as it isn't part of the colour.
    const struct {
        uint32_t index;
        uint8_t r, g, b;
    } cases[] = {{0, 255, 0, 0}, {1, 255, 42, 0}, {2, 186, 155, 32}, {3, 0, 112, 10}, {200, 0, 112, 10}};
    for (auto c : cases) {
        g_fill(0x640000, 0x77, 24);
        call(0x436120, {c.index, 0x640000});
        EXPECT_EQ(bytes(0x640000, 8), (std::vector<uint8_t>{0x77, 0x77, 0x77, 0x77, c.r, c.g, c.b, 0x77})) << c.index;
    }
}

TEST_F(HudPanels, TogglesAndTheScoreCycle)
{
    // The argument is the view. Radar toggles take bytes 0 and 1 and weapon toggles bytes 2 and 3,
    // so these two calls set the middle pair from memory that starts at zero.
    call(0x436f60, {1});
    call(0x436f80, {0});
    EXPECT_EQ(bytes(HUD_RADAR_TOGGLES, 4), (std::vector<uint8_t>{0, 1, 1, 0}));
    call(0x436f60, {1});
    EXPECT_EQ(g_rd8(HUD_RADAR_TOGGLES + 1), 0);
    // The score mode goes 0, 1, 0 outside a network game and has the extra step 2 inside one. A
    // value past the end of the cycle, such as 9, returns to 0.
    const struct {
        uint32_t multi;
        uint8_t before, after;
    } cases[] = {{0, 0, 1}, {0, 1, 0}, {1, 1, 2}, {1, 2, 0}, {0, 2, 0}, {0, 9, 0}, {1, 9, 0}};
    for (auto c : cases) {
        multi = c.multi;
        g_wr8(HUD_SCORE_MODE, c.before);
        call(0x436f98, {0});
        EXPECT_EQ(g_rd8(HUD_SCORE_MODE), c.after) << int(c.before) << " multi " << c.multi;
    }
}

TEST_F(HudPanels, FlashFadesOverItsLastEightFrames)
{
    const uint8_t white[3] = {255, 255, 0};
    g_write(FLASH_COLOUR, white, 3);
    // The counter drops first and the colour is tested after: 9 becomes 8 with no change, and the
    // next call, which makes it 7, is the first to fade.
    g_wr32(FLASH_COUNTER, 9);
    call(0x415c8c);
    EXPECT_EQ(g_rd32(FLASH_COUNTER), 8u);
    EXPECT_EQ(bytes(FLASH_COLOUR, 3), (std::vector<uint8_t>{255, 255, 0}));
    call(0x415c8c);
    // The results fit three quarters of the old value, rounded down, plus 32: 255 gives 191 + 32 =
    // 223 and 0 gives 32.
    EXPECT_EQ(bytes(FLASH_COLOUR, 3), (std::vector<uint8_t>{223, 223, 32}));
    EXPECT_EQ(bytes(FLASH_COLOUR_2, 3), (std::vector<uint8_t>{223, 223, 32}));
    // A counter of 0 still gets one fading step and ends at -1: 223 gives 167 + 32 = 199, and 32
    // gives 24 + 32 = 56.
    g_wr32(FLASH_COUNTER, 0);
    call(0x415c8c);
    EXPECT_EQ(int32_t(g_rd32(FLASH_COUNTER)), -1);
    EXPECT_EQ(bytes(FLASH_COLOUR, 3), (std::vector<uint8_t>{199, 199, 56}));
}

TEST_F(HudPanels, EffectResetsClearBulletsProjectilesAndTheFlash)
{
    for (uint32_t i = 0; i < 40; i++)
        g_wr32(0x4f0910 + 56 * i + 40, 30);
    g_wr32(FLASH_COUNTER, 12);
    // This reset ends the 40 bullets by zeroing their life words and must leave the flash counter
    // at 12; the wider reset below clears that too.
    call(0x412dac);
    for (uint32_t i = 0; i < 40; i++)
        EXPECT_EQ(g_rd32(0x4f0910 + 56 * i + 40), 0u) << i;
    EXPECT_EQ(g_rd32(FLASH_COUNTER), 12u);

    g_wr32(0x4f0910 + 40, 30);
    // Only projectile 0 has an object, whose word at +8 must be cleared. All 16 projectiles still
    // get a life of -1, read here as 0xffff.
    g_wr32(0x4f11dc + 52, 0x650000);
    g_wr32(0x650008, 1);
    g_wr32(8, 0x5a5a5a5a); // guest 0 + 8: a projectile without an object leaves it alone
    call(0x412d58);
    EXPECT_EQ(g_rd32(0x4f0910 + 40), 0u);
    for (uint32_t i = 0; i < 16; i++)
        EXPECT_EQ(g_rd16(0x4f11dc + 1212 * i + 4), 0xffff) << i;
    EXPECT_EQ(g_rd32(0x650008), 0u);
    EXPECT_EQ(g_rd32(8), 0x5a5a5a5au);
    EXPECT_EQ(g_rd32(FLASH_COUNTER), 0u);
}

TEST_F(HudPanels, RadarArrowKeysFillTheirPairs)
{
    // The keys don't map to the pairs in order: 1291 fills pair 3 and 1292 pair 1. The keys just
    // outside the range, 1289 and 1294, must cause no parsing.
    const struct {
        uint32_t key;
        int pair;
    } cases[] = {{1290, 0}, {1291, 3}, {1292, 1}, {1293, 2}, {1289, -1}, {1294, -1}, {0, -1}};
    for (auto c : cases) {
        log.lines.clear();
        call(0x436ff4, {c.key, 0x777});
        if (c.pair < 0) {
            EXPECT_TRUE(log.lines.empty()) << c.key;
            continue;
        }
        // A pair is two 8-byte rectangles, each parsed by its own call for one rectangle. Key 1292
        // writes at HUD_ARROWS + 16 and + 24.
        const uint32_t at = HUD_ARROWS + 16 * uint32_t(c.pair);
        EXPECT_EQ(log.lines, (std::vector<std::string>{kit::call_line("grutilsParse2DSprite", {0x777, at, 1}),
                                                       kit::call_line("grutilsParse2DSprite", {0x777, at + 8, 1})}))
            << c.key;
    }
}

TEST_F(HudPanels, PanelsOfBothViewsAndTheMirror)
{
    // The fill starts four bytes early because a packet's colour is at its +4 and the first colour
    // lies at the block's very start.
    g_fill(V0 - 4, 0x11, 2 * HUD_PANEL_SIZE + 4);
    split = 1;
    call(0x435c54);
    for (uint32_t v : {V0, V1}) {
        SCOPED_TRACE(v == V0 ? "view 0" : "view 1");
        EXPECT_EQ(bytes(v, 4), (std::vector<uint8_t>{10, 10, 10, 0x28}));
        for (uint32_t at : {HP_HEALTH_FRAME, HP_TARGET_BOX, HP_ENERGY_FRAME})
            EXPECT_EQ(bytes(v + at + 4, 4), (std::vector<uint8_t>{10, 10, 10, 0x28}));
        EXPECT_EQ(bytes(v + HP_HEALTH_BAR + 4, 4), (std::vector<uint8_t>{0, 255, 0, 0x28}));
        // Set-up writes only byte +7 of these two bars. Their colour stays at the fill value,
        // since the draw asks hud_color for it each time.
        EXPECT_EQ(bytes(v + HP_TARGET_BAR + 4, 4), (std::vector<uint8_t>{0x11, 0x11, 0x11, 0x28}));
        EXPECT_EQ(bytes(v + HP_ENERGY_BAR + 4, 4), (std::vector<uint8_t>{0x11, 0x11, 0x11, 0x28}));
        // The target bar runs from anchor 2 at (40, 30), 90 wide and 10 high.
        EXPECT_EQ(quad(v + HP_TARGET_BAR), (std::vector<int16_t>{40, 30, 130, 30, 40, 40, 130, 40}));
        EXPECT_EQ(bytes(v + HP_WEAPON_BOX + 4, 4), (std::vector<uint8_t>{0, 100, 21, 0x28}));
        EXPECT_EQ(bytes(v + HP_WEAPON_FRAME + 4, 4), (std::vector<uint8_t>{17, 38, 5, 0x28}));
    }
    EXPECT_EQ(g_rd8(V0 + 0x79c + 7), 0x11);
    // The mirror's packets, 24 bytes each from 0x79c, are set only in view 0 and only while the
    // flag answers 0. The first is a strip 2 high and the fourth, at 0x7e4, a strip 2 wide.
    split = 0;
    call(0x435c54);
    EXPECT_EQ(bytes(V0 + 0x79c + 4, 4), (std::vector<uint8_t>{0, 0, 0, 0x28}));
    EXPECT_EQ(quad(V0 + 0x79c), (std::vector<int16_t>{209, 18, 314, 18, 209, 20, 314, 20}));
    EXPECT_EQ(quad(V0 + 0x7e4), (std::vector<int16_t>{312, 20, 314, 20, 312, 50, 314, 50}));
    EXPECT_EQ(g_rd8(V1 + 0x79c + 7), 0x11);
}

TEST_F(HudPanels, DashIconsFromTheLevelsImages)
{
    // Word 0 holds the kind, word 5 the number of parts, and words 6 to 9 the row, special, glyph
    // and large images.
    const uint32_t descriptor[10] = {1, 0, 0, 0, 0, 5, ROW_IMAGE, SPECIAL_IMAGE, GLYPH_IMAGE, LARGE_IMAGE};
    g_write(DESCRIPTOR, descriptor, sizeof descriptor);
    // Fewer rectangles than asked: only those read make sprites.
    rects_of = {{ROW_IMAGE, 3}, {SPECIAL_IMAGE, 1}, {GLYPH_IMAGE, 10}, {LARGE_IMAGE, 2}};
    g_fill(V0, 0x11, HUD_PANEL_SIZE);
    split = 1;
    call(0x435934, {DESCRIPTOR});
    EXPECT_EQ(g_rd16(V0 + HP_ROWS), 2); // the large icons' count, read last
    const uint32_t row2 = V0 + HP_ROW_ICONS + 48;
    // Icon 2 takes rectangle 2: u = 16 and v = 102, and with the sprite's own size of 30 by 7 the
    // far corner is 46, 109. The position at +8 stays unset until the draw.
    EXPECT_EQ(bytes(row2 + 4, 20), (std::vector<uint8_t>{0x11, 0x11, 0x11, 0x7c, 0x11, 0x11, 0x11, 0x11, 30, 0,
                                                         7,    0,    16,   102,  46,   109,  0x32, 0x01, 0,  0}));
    EXPECT_EQ(g_rd8(V0 + HP_ROW_ICONS + 72 + 7), 0x11);
    EXPECT_EQ(bytes(V0 + HP_SPECIAL_ICON + 4, 20),
              (std::vector<uint8_t>{36, 150, 36, 0x7c, 0x11, 0x11, 0x11, 0x11, 30, 0,
                                    7,  0,   0,  100,  30,   107,  0x30, 0x01, 0,  0}));
    // Large icons start one texel inside their rectangle: rectangle 1 is at 8, 101, so the sprite
    // uses 9, 102 and ends 32 further on at 41, 134.
    const uint32_t large1 = V0 + HP_LARGE_ICONS + 24;
    EXPECT_EQ(bytes(large1 + 4, 20), (std::vector<uint8_t>{128, 128, 128, 0x7c, 0x11, 0x11, 0x11, 0x11, 32, 0,
                                                           32,  0,   9,   102,  41,   134,  0x31, 0x01, 0,  0}));
    EXPECT_EQ(g_rd8(V0 + HP_LARGE_ICONS + 48 + 7), 0x11);
    EXPECT_EQ(g_rd8(HUD_DIGIT_GLYPHS + 72), 0x00 + 72);
    // Each row has two digit sprites of 24 bytes. Three row icons were read, so three pairs are
    // set and the fourth keeps the fill.
    for (uint32_t k = 0; k < 3; k++)
        for (uint32_t d : {0u, 24u})
            EXPECT_EQ(bytes(V0 + HP_ROW_DIGITS + 48 * k + d + 4, 4), (std::vector<uint8_t>{36, 150, 36, 0x7c}));
    EXPECT_EQ(g_rd8(V0 + HP_ROW_DIGITS + 48 * 3 + 7), 0x11);
    EXPECT_EQ(bytes(V0 + HP_SPECIAL_DIGITS + 24 + 4, 4), (std::vector<uint8_t>{36, 150, 36, 0x7c}));
    // The panel set-up ran last.
    EXPECT_EQ(bytes(V0 + HP_HEALTH_BAR + 4, 4), (std::vector<uint8_t>{0, 255, 0, 0x28}));
}

// The level hands over the group node that carries the object id 1260 in its
// 16-bit word +2: the kind is the node's type byte, whatever id follows it.
TEST_F(HudPanels, DashIconsTakeTheLevelsGroupNodeWithItsId)
{
    const uint32_t descriptor[10] = {1 | 1260u << 16, 0, 0, 0, 0, 5, ROW_IMAGE, SPECIAL_IMAGE, GLYPH_IMAGE,
                                     LARGE_IMAGE};
    g_write(DESCRIPTOR, descriptor, sizeof descriptor);
    // The other images give no rectangles, so the row count of 2 can only come from the large
    // icons.
    rects_of = {{LARGE_IMAGE, 2}};
    g_fill(V0, 0x11, HUD_PANEL_SIZE);
    call(0x435934, {DESCRIPTOR});
    EXPECT_EQ(g_rd16(V0 + HP_ROWS), 2);
    EXPECT_EQ(bytes(V0 + HP_HEALTH_BAR + 4, 4), (std::vector<uint8_t>{0, 255, 0, 0x28}));
}

TEST_F(HudPanels, DashIconsRefuseAnotherKindOfDescriptor)
{
    // The kind must be 1, with or without an id above it, and there must be at least five parts.
    // The count is compared as signed, so -1 is too few rather than huge.
    const struct {
        uint32_t kind, parts;
    } cases[] = {{2, 5}, {2 | 1260u << 16, 5}, {1, 4}, {1, uint32_t(-1)}};
    rects_of = {{ROW_IMAGE, 3}};
    for (auto c : cases) {
        const uint32_t descriptor[10] = {c.kind, 0, 0, 0, 0, c.parts, ROW_IMAGE, ROW_IMAGE, ROW_IMAGE, ROW_IMAGE};
        g_write(DESCRIPTOR, descriptor, sizeof descriptor);
        g_fill(V0, 0x11, HUD_PANEL_SIZE);
        log.lines.clear();
        call(0x435934, {DESCRIPTOR});
        // A refusal comes before the first call and before the panel set-up, so the whole block
        // keeps its fill.
        EXPECT_TRUE(log.lines.empty());
        EXPECT_EQ(bytes(V0, HUD_PANEL_SIZE), std::vector<uint8_t>(HUD_PANEL_SIZE, 0x11));
    }
    call(0x435934, {0});
    EXPECT_TRUE(log.lines.empty());
    // This routine hands back its first argument unchanged.
    EXPECT_EQ(call(0x435c50, {0x1234, 5}), 0x1234u);
}

} // namespace
} // namespace hud_panels_test
