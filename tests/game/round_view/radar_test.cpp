#include "bind/host_sync.h"
#include "game/round_view/hud.h"
#include "game/round_view/radar.h"
#include "host/runtime/bind.h"
#include "host/runtime/guest_mem.h"
#include "kit/calls.h"
#include "kit/host.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <utility>
#include <vector>

void rt_bind_gameplay();

namespace radar_test {
namespace
{

// POSITION is scratch guest memory: the blip routine takes the car's position by address, so x and
// z have to be stored somewhere first.
constexpr uint32_t R0 = RADAR_RECORDS, POSITION = 0x620000;
constexpr int32_t AX = 100, AY = 50;

// The cast to int16_t keeps the sign, so a coordinate left of or above the origin compares as a
// negative number.
std::vector<int16_t> words16(uint32_t a, uint32_t n)
{
    std::vector<int16_t> v;
    for (uint32_t i = 0; i < n; i++)
        v.push_back(int16_t(g_rd16(a + 2 * i)));
    return v;
}

// The radar through its bindings, anchor 0 at (100, 50), AddPrim and the
// flags it asks for recording stand-ins. After init the scale is set to one
// world unit a pixel, so a car at (x, z) with heading 0 is at h = x, w = -z.
struct HudRadar : kit::guest_process {
    kit::call_log log;
    uint32_t hw = 0, split = 0;

    HudRadar()
    {
        write_data(mkgame::game_image());
        host_sync(GAMEPLAY_TABLES_STOP); // the sine tables
        bind({rt_bind_gameplay});
        const std::pair<uint32_t, const char*> doubles[] = {{0x46cc54, "get_flag_520e90"},
                                                            {0x4958ac, "en2_hw3d_flag"},
                                                            {0x4967f4, "AddPrim"},
                                                            {0x46cba4, "rt_cur_buffer"}};
        for (auto [address, name] : doubles)
            log.stand_in(address, name);
        log.answer = [this](const std::string& name, const std::vector<uint32_t>&) {
            return name == "en2_hw3d_flag" ? hw : name == "get_flag_520e90" ? split : 0u;
        };
        // The anchor has to be in place before init runs, because init works out the frame and
        // centre lines from it.
        g_wr32(HUD_ANCHORS + 16, AX);
        g_wr32(HUD_ANCHORS + 20, AY);
        init();
    }
    // Init stores its own divisor, so both records are overwritten again after each call. A test
    // that wants to see init's own value calls 0x4367f4 directly instead.
    void init()
    {
        rt_call(0x4367f4, nullptr, 0);
        g_wr32(R0 + RR_DIVISOR, 4096);
        g_wr32(R0 + RADAR_SIZE + RR_DIVISOR, 4096);
    }
    void blip(int32_t type, int32_t x, int32_t z, int32_t heading = 0, uint32_t view = 0)
    {
        g_wr32(POSITION, uint32_t(x));
        g_wr32(POSITION + 4, uint32_t(z));
        const uint32_t w[4] = {uint32_t(type), POSITION, uint32_t(heading), view};
        rt_call(0x436a40, w, 4);
    }
    // The log is emptied first, so afterwards it holds this draw's calls and none from earlier
    // blips or init.
    void draw(uint32_t view = 0)
    {
        log.lines.clear();
        const uint32_t w[2] = {0x1234, view};
        rt_call(0x4361d4, w, 2);
    }
    // One byte per edge in the order ahead, behind, right, left, matching the RADAR_AHEAD to
    // RADAR_LEFT indices.
    static std::vector<uint8_t> flags(uint32_t view = 0)
    {
        const auto s = g_span(R0 + RADAR_SIZE * view + RR_FLAGS, 4);
        return {s.begin(), s.end()};
    }
    // Read as signed, because one test plants a count of -8 and expects it back.
    static int32_t count(uint32_t view = 0) { return int32_t(g_rd32(R0 + RADAR_SIZE * view + RR_COUNT)); }
    static std::string prim(uint32_t a) { return kit::call_line("AddPrim", {a}); }
};

// The radar records, their packets and words, and the edge-arrow flags,
// pinned whole.
TEST(RadarLayout, TheRecordAndFlagsWhole)
{
    // The offsets depend on each other: 48 marks of 16 bytes starting at 48 end at 816, where the
    // centre lines begin, and the last word at 876 ends the 880-byte record.
    const std::pair<int64_t, int64_t> fields[] = {
        {RADAR_RECORDS, 0x4faa3c}, {RADAR_SIZE, 880}, {RADAR_ARROWS, 0x4f696c}, {RR_WINDOW, 0}, {RR_FRAME, 24},
        {RR_MARKS, 48}, {RR_MARK_SIZE, 16}, {RR_MARK_LIMIT, 48}, {RR_CENTRE, 816}, {RR_FLAGS, 860}, {RR_COUNT, 864},
        {RR_868, 868}, {RR_DIVISOR, 872}, {RR_SELECTOR, 876}, {RADAR_AHEAD, 0}, {RADAR_BEHIND, 1}, {RADAR_RIGHT, 2},
        {RADAR_LEFT, 3},
    };
    for (size_t i = 0; i < std::size(fields); i++)
        EXPECT_EQ(fields[i].first, fields[i].second) << i;
}

// The window is 73 by 45 with its middle at (37, 23). A car at x = 35 reaches pixel 72 and is
// marked, while x = 36 would reach 73 and becomes an arrow. Outside, the larger distance picks the
// edge and a tie goes to ahead or behind: (40, 40) is ahead, (41, -40) is right.
TEST_F(HudRadar, MarkInsideTheWindowEdgeArrowOutside)
{
    const struct {
        int32_t x, z;
        int marks;
        std::vector<uint8_t> flags; // ahead, behind, right, left
    } cases[] = {
        {35, 0, 2, {0, 0, 0, 0}},   {36, 0, 0, {0, 0, 1, 0}},   {-35, 0, 2, {0, 0, 0, 0}},
        {-36, 0, 0, {0, 0, 0, 1}},  {0, 22, 2, {0, 0, 0, 0}},   {0, 23, 0, {1, 0, 0, 0}},
        {0, -21, 2, {0, 0, 0, 0}},  {0, -22, 0, {0, 1, 0, 0}},  {40, 40, 0, {1, 0, 0, 0}},
        {40, -41, 0, {0, 1, 0, 0}}, {41, -40, 0, {0, 0, 1, 0}}, {3000000, 0, 0, {0, 0, 1, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.z));
        blip(16, c.x, c.z);
        EXPECT_EQ(count(), c.marks);
        EXPECT_EQ(flags(), c.flags);
        // Drawing resets the count and flags. Without it, marks and arrows would pile up from one
        // case to the next.
        draw();
    }
}

TEST_F(HudRadar, MarksTakeTheCarTypesColourAndTurnWithTheHeading)
{
    // At h = 10, w = 5 the two marks are the diagonals of a 2 by 2 pixel square, which together
    // make a small cross.
    blip(224, 10, -5);
    // A quarter turn brings a car from ahead to the side.
    blip(240, 0, 20, 1024);
    const uint32_t m = R0 + RR_MARKS;
    EXPECT_EQ((std::vector<uint8_t>{g_rd8(m + 4), g_rd8(m + 5), g_rd8(m + 6), g_rd8(m + 7)}),
              (std::vector<uint8_t>{255, 240, 120, 0x40}));
    EXPECT_EQ(words16(m + 8, 4), (std::vector<int16_t>{AX + 37 + 10 - 1, AY + 23 + 5 - 1, AX + 37 + 10, AY + 23 + 5}));
    EXPECT_EQ(words16(m + 16 + 8, 4),
              (std::vector<int16_t>{AX + 37 + 10 - 1, AY + 23 + 5, AX + 37 + 10, AY + 23 + 5 - 1}));
    // The second car's marks start at index 2. With heading 1024, z = 20 turns into h = -20, w =
    // 0, so the mark lies left of the middle at its own height.
    EXPECT_EQ(words16(m + 32 + 8, 2), (std::vector<int16_t>{AX + 37 - 20 - 1, AY + 23 - 1}));
    EXPECT_EQ(g_rd8(m + 32 + 4), 0);
    draw();
    // With the hardware flag a mark is two short lines; with the split view it is not offset.
    hw = 1;
    // Init is not run again here, so the blip itself must ask for both flags. The preceding draw
    // emptied the record, which puts the new marks back at index 0.
    split = 1;
    blip(16, 10, -5);
    EXPECT_EQ(words16(m + 8, 4), (std::vector<int16_t>{9, 4, 11, 4}));
    EXPECT_EQ(words16(m + 16 + 8, 4), (std::vector<int16_t>{9, 5, 11, 5}));
}

// The car types' mark colours, pinned whole, with neighbours of the types and type 224 taking the default.
TEST_F(HudRadar, TheCarTypesColoursWhole)
{
    const struct {
        int32_t type;
        uint8_t r, g, b;
    } rows[] = {{16, 255, 144, 186},  {32, 255, 0, 0},     {48, 100, 100, 255},   {64, 130, 202, 54},
                {80, 200, 0, 0},      {96, 0, 255, 0},     {112, 255, 0, 255},    {128, 255, 255, 255},
                {144, 220, 100, 0},   {160, 200, 200, 250}, {176, 125, 125, 125}, {192, 200, 200, 0},
                {208, 160, 5, 200},   {240, 0, 0, 0},      {224, 255, 240, 120},  {0, 255, 240, 120},
                {17, 255, 240, 120},  {79, 255, 240, 120}, {81, 255, 240, 120},   {256, 255, 240, 120}};
    const uint32_t m = R0 + RR_MARKS;
    // Types match exactly, not by range: 80 has its own colour while 79 and 81 get the default.
    // The draw after each row returns the count to 0, so the colour is read from the first mark
    // each time.
    for (const auto& r : rows) {
        SCOPED_TRACE(r.type);
        blip(r.type, 10, -5);
        EXPECT_EQ((std::vector<uint8_t>{g_rd8(m + 4), g_rd8(m + 5), g_rd8(m + 6)}),
                  (std::vector<uint8_t>{r.r, r.g, r.b}));
        draw();
    }
}

TEST_F(HudRadar, TheThirteenthCarBecomesAnArrow)
{
    // Two marks a car make 24 after twelve cars. The next one, at (0, 5), is well inside the
    // window, yet it leaves the count alone and raises the ahead flag.
    for (int i = 0; i < 12; i++)
        blip(16, i, 0);
    EXPECT_EQ(count(), 24);
    EXPECT_EQ(flags(), (std::vector<uint8_t>{0, 0, 0, 0}));
    blip(16, 0, 5);
    EXPECT_EQ(count(), 24);
    EXPECT_EQ(flags(), (std::vector<uint8_t>{1, 0, 0, 0}));
    // A count that is not the radar's own adds no mark anywhere.
    g_wr32(R0 + RR_COUNT, uint32_t(-8));
    // The ahead flag is still up from the thirteenth car, so the result shows ahead and behind
    // together.
    blip(16, 0, -5);
    EXPECT_EQ(count(), -8);
    EXPECT_EQ(flags(), (std::vector<uint8_t>{1, 1, 0, 0}));
}

TEST_F(HudRadar, DrawOrderAndTheClearing)
{
    const uint32_t marks = R0 + RR_MARKS, a = RADAR_ARROWS;
    for (uint32_t flag : {0u, 1u}) {
        hw = flag;
        // Init runs under each flag value because the centre lines it lays out depend on the flag.
        init();
        // One car in the window, one to the right and one behind give two marks and two arrows.
        // The behind sprite lies at +48 and the right one at +144.
        blip(16, 0, 0);
        blip(16, 100, 0);
        blip(16, 0, -100);
        draw();
        // With the hardware flag the window goes in first and the marks last. Without it the order
        // of the groups is reversed: arrows, marks, centre lines, window.
        const std::vector<std::string> with_hw = {prim(R0),      prim(R0 + 816), prim(R0 + 832),  prim(a + 48),
                                                  prim(a + 144), prim(marks),    prim(marks + 16)};
        const std::vector<std::string> without = {prim(a + 48),   prim(a + 144),  prim(marks), prim(marks + 16),
                                                  prim(R0 + 816), prim(R0 + 832), prim(R0)};
        EXPECT_EQ(log.starting("AddPrim("), flag ? with_hw : without);
        EXPECT_EQ(g_rd8(R0 + 7) & 2, flag ? 2 : 0);
        EXPECT_EQ(words16(R0 + 8, 8), (std::vector<int16_t>{AX, AY, AX + 73, AY, AX, AY + 45, AX + 73, AY + 45}));
        EXPECT_EQ(count(), 0);
        EXPECT_EQ(flags(), (std::vector<uint8_t>{0, 0, 0, 0}));
    }
    // The behind arrow from its rectangle, a pixel down; view 1's sprites and rectangles.
    const uint8_t rect[8] = {20, 30, 6, 5, 0x44, 0x01, 0, 0};
    // Bytes 0 to 3 are the left, top, width and height in the texture. The sprite takes its
    // corners one texel in: 20 + 1 = 21 and 30 + 1 = 31, then 21 + 6 = 27 and 31 + 5 = 36.
    g_write(0x4fb11c + 16 + 8, rect, 8);
    blip(16, 0, -100, 0, 1);
    draw(1);
    const uint32_t behind = a + 24 + 48;
    // The hardware flag is still 1 from the loop's last pass, so view 1's window leads. The whole
    // log is compared, which also pins that draw asks for the flag once.
    EXPECT_EQ(log.lines,
              (std::vector<std::string>{kit::call_line("en2_hw3d_flag"), prim(R0 + RADAR_SIZE),
                                        prim(R0 + RADAR_SIZE + 816), prim(R0 + RADAR_SIZE + 832), prim(behind)}));
    EXPECT_EQ(g_rd8(behind + 7), 0x7c);
    EXPECT_EQ(words16(behind + 8, 4), (std::vector<int16_t>{AX + 31, AY + 44, 6, 5}));
    EXPECT_EQ((std::vector<uint8_t>{g_rd8(behind + 16), g_rd8(behind + 17), g_rd8(behind + 18), g_rd8(behind + 19),
                                    g_rd8(behind + 20), g_rd8(behind + 21)}),
              (std::vector<uint8_t>{21, 31, 27, 36, 0x44, 0x01}));
}

TEST_F(HudRadar, InitSetsUpBothRecords)
{
    // Filling both records with 0x11 first means a field init skips would keep the filler and
    // fail.
    g_fill(R0, 0x11, 2 * RADAR_SIZE);
    hw = 1;
    rt_call(0x4367f4, nullptr, 0);
    for (uint32_t r : {R0, R0 + RADAR_SIZE}) {
        // The frame lies three pixels outside the window on each side: -3 to 73 + 3 = 76 across
        // and -3 to 45 + 3 = 48 down.
        EXPECT_EQ(words16(r + RR_FRAME + 8, 8),
                  (std::vector<int16_t>{AX - 3, AY - 3, AX + 76, AY - 3, AX - 3, AY + 48, AX + 76, AY + 48}));
        EXPECT_EQ(words16(r + RR_CENTRE + 8, 4), (std::vector<int16_t>{AX, AY + 22, AX + 73, AY + 22}));
        EXPECT_EQ(words16(r + RR_CENTRE + 24, 4), (std::vector<int16_t>{AX + 37, AY, AX + 37, AY + 45}));
        EXPECT_EQ(g_rd8(r + RR_MARKS + 16 * 47 + 7), 0x40);
        // Since 4096 stands for one world unit a pixel, this divisor gives about 333 units a
        // pixel.
        EXPECT_EQ(g_rd32(r + RR_DIVISOR), 1365333u);
        EXPECT_EQ(g_rd32(r + RR_868), 8000u);
        EXPECT_EQ(g_rd32(r + RR_COUNT), 0u);
    }
    hw = 0;
    rt_call(0x4367f4, nullptr, 0);
    // Without the hardware flag the horizontal centre line shrinks from the full 73 pixels to a
    // short stroke from 35 to 39, one pixel lower.
    EXPECT_EQ(words16(R0 + RR_CENTRE + 8, 4), (std::vector<int16_t>{AX + 35, AY + 23, AX + 39, AY + 23}));
    // With the split view the frame is not placed.
    split = 1;
    // The 0x22 filler covers the frame's corners, so finding it intact after init proves they were
    // not written.
    g_fill(R0 + RR_FRAME + 8, 0x22, 16);
    rt_call(0x4367f4, nullptr, 0);
    EXPECT_EQ(g_rd16(R0 + RR_FRAME + 8), 0x2222);
}

} // namespace
} // namespace radar_test
