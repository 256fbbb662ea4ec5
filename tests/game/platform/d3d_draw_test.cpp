// The Direct3D road's drawing against a recording device: the states sent
// for each packet kind, the vertices drawn, and the ordering table's walk.
#include "game/platform/d3d_draw.h"
#include "game/platform/display.h"
#include "host/runtime/guest_mem.h"
#include "kit/calls.h"
#include "kit/engine.h"
#include "kit/host.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

// Declared at global scope, ahead of the namespaces, so that the name refers to the global
// function; the last test passes it to bind.
void rt_bind_platform();

namespace d3d_draw_test {
namespace {

using lines = std::vector<std::string>;

// Packets are placed 0x100 bytes apart from PACKETS, which leaves room for 4096 of them before the
// ordering table at OT.
constexpr uint32_t DEVICE = 0x5000, PACKETS = 0x2000000, OT = 0x2100000;

// What the device received, in order. It is global because the recording functions are plain
// function pointers and cannot reach the fixture.
lines sent;
std::vector<std::vector<d3d_vertex>> drawn;

// Logs a render state as state=value in decimal and checks that it was meant for the display
// object's device.
uint32_t rec_srs(uint32_t device, uint32_t state, uint32_t value)
{
    EXPECT_EQ(device, DEVICE);
    sent.push_back(std::to_string(state) + "=" + std::to_string(value));
    return 0;
}

// Logs the primitive and copies its vertices, since the caller's array need not outlive the call.
// The result 0x42 lets a test see that the drawing routine passes on the device's own result.
uint32_t rec_draw(uint32_t, uint32_t type, uint32_t vertex_type, const d3d_vertex* v, uint32_t, uint32_t count,
                  uint32_t)
{
    EXPECT_EQ(vertex_type, 3u);
    sent.push_back("draw " + std::to_string(type) + " of " + std::to_string(count));
    drawn.emplace_back(v, v + count);
    return 0x42;
}

const d3d_be RECORDING = {0, rec_srs, rec_draw};

// Runs the drawing code on packets built in guest memory. The caches of what the device was last
// told also lie there and last from one packet to the next within a test, so the order of the
// draws decides which states are expected.
struct D3dDraw : kit::guest_process {
    d3d_draw_context c{};
    uint32_t next = PACKETS;

    void SetUp() override
    {
        sent.clear();
        drawn.clear();
        ASSERT_NO_FATAL_FAILURE(start_program(en_test::engine_image()));
        // Set before the context is built, because rec_srs expects this device with each state.
        display_object(EN_DISPLAY).device() = DEVICE;
        c = pf_d3d_context(EN_DISPLAY, &RECORDING);
        // The state block's defaults: flat shading, bilinear, blending off.
        g_wr32(0xc84f74, 1);      // shade cache
        // These are words 0 and 14 of the block d3d_init fills, with the same defaults of 1; word
        // 13, at +52, holds the blending switch.
        g_wr32(0xc84f74 + 56, 1); // filter cache
        // No texture counts as current, so the first textured packet has to send its handle.
        g_wr32(PF_D3D_TEXTURE_CACHE, PF_D3D_NO_TEXTURE);
        page(3, 256, 256, false);
        g_wr32(PF_D3D_TEXTURES + 24 * 3, 0x333); // its texture handle
    }
    // Fills in the 48-byte record of page p: width at +4, height at +8, and at +44 the bit 0x80
    // for point sampling.
    static void page(uint32_t p, uint32_t w, uint32_t h, bool point)
    {
        g_wr32(0xa30c48 + 48 * p + 4, w);
        g_wr32(0xa30c48 + 48 * p + 8, h);
        g_wr32(0xa30c48 + 48 * p + 44, point ? 0x80 : 0);
    }
    // A packet of the given command with its bytes from +4 on.
    uint32_t packet(uint8_t command, std::vector<uint8_t> body)
    {
        const uint32_t p = next;
        // Short bodies are padded with zeros to 40 bytes, so fields a test leaves out read as 0.
        body.resize(std::max<size_t>(body.size(), 40));
        g_write(p + 4, body.data(), body.size());
        // The command shares a word with the colour: it overwrites the body's fourth byte, which
        // is why the colours below end in a 0.
        g_wr8(p + 7, command);
        next += 0x100;
        return p;
    }
    uint32_t draw(uint32_t p)
    {
        // Clears the records but not the caches, so a test sees just what this one packet caused
        // to be sent.
        sent.clear();
        drawn.clear();
        return d3d_draw_prim(&c, p);
    }
};

// Little-endian 16-bit pairs.
std::vector<uint8_t> xy(std::initializer_list<int16_t> v)
{
    std::vector<uint8_t> b;
    for (int16_t x : v) {
        b.push_back(uint8_t(x));
        b.push_back(uint8_t(uint16_t(x) >> 8));
    }
    return b;
}

std::vector<uint8_t> cat(std::vector<uint8_t> a, const std::vector<uint8_t>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_F(D3dDraw, TwoSpritesOnOnePageSendTheHandleOnceThenATriangleTurnsTexturingOff)
{
    // Colour, then x 5, y 6, width 16 and height 8, then page 3.
    const std::vector<uint8_t> sprite = cat({10, 20, 30, 0}, cat(xy({5, 6, 16, 8}), {3, 0, 0, 0}));
    EXPECT_EQ(draw(packet(0x74, sprite)), 0x42u);
    // State 1 takes the texture handle, and 819 is the 0x333 that SetUp gave page 3.
    EXPECT_EQ(sent, (lines{"1=819", "draw 6 of 4"}));
    EXPECT_EQ(draw(packet(0x74, sprite)), 0x42u);
    EXPECT_EQ(sent, (lines{"draw 6 of 4"}));
    draw(packet(0x20, cat({1, 2, 3, 0}, xy({0, 0, 10, 0, 0, 10}))));
    // An untextured packet sends handle 0 and puts the cache back to no texture, so a later sprite
    // would have to send its handle again.
    EXPECT_EQ(sent, (lines{"1=0", "draw 6 of 3"}));
    EXPECT_EQ(g_rd32(PF_D3D_TEXTURE_CACHE), PF_D3D_NO_TEXTURE);
    EXPECT_EQ(drawn[0][2].y, 10.0f);
    // The packet's bytes 1, 2, 3 become red, green and blue from the top down, under an alpha of
    // 0xff for an opaque command.
    EXPECT_EQ(drawn[0][0].colour, 0xff010203u);
}

TEST_F(D3dDraw, SpriteTexelsMapOntoTexelCentresOnABilinearPage)
{
    draw(packet(0x74, cat({0, 0, 0, 0}, cat(xy({5, 6, 16, 8}), {3, 0, 0, 0}))));
    ASSERT_EQ(drawn.size(), 1u);
    const std::vector<d3d_vertex>& v = drawn[0];
    // Texel 0 lands on 0.5 / 256. Texel 16 lands on 16.4375 / 256, which is 16 * 255 / 256 + 0.5,
    // so the far edge of a full page would stop at 255.5, the last texel's centre.
    EXPECT_EQ(v[0].u, 0.001953125f);
    EXPECT_EQ(v[1].u, 0.064208984375f);
    EXPECT_EQ(v[1].x, 21.0f);
    EXPECT_EQ(v[2].y, 14.0f);
    EXPECT_EQ(v[3].x, 5.0f);
    // Sprites get a fixed depth, and rhw is its reciprocal: 1 / 0.1 = 10.
    EXPECT_EQ(v[0].z, 0.1f);
    EXPECT_EQ(v[0].rhw, 10.0f);
    for (const d3d_vertex& corner : v)
        EXPECT_EQ(corner.specular, 0u);
    // On a point-sampled page the texels map straight, and the filter follows.
    page(4, 256, 128, true);
    draw(packet(0x7c, cat({0, 0, 0, 0}, cat(xy({0, 0, 16, 8}), {0, 0, 16, 8, 4, 0, 0, 0}))));
    // The 0 sent for state 1 is page 4's handle, as SetUp gave one to page 3 alone.
    EXPECT_EQ(sent, (lines{"1=0", "17=1", "18=1", "draw 6 of 4"}));
    // Straight mapping: 16 / 256 across and 8 / 128 down both give 0.0625.
    EXPECT_EQ(drawn[0][2].u, 0.0625f);
    EXPECT_EQ(drawn[0][2].v, 0.0625f);
}

TEST_F(D3dDraw, SemiTransparencyTurnsBlendingOnAndTheNextOpaquePacketOff)
{
    draw(packet(0x22, cat({1, 2, 3, 0}, xy({0, 0, 10, 0, 0, 10}))));
    EXPECT_EQ(sent, (lines{"27=1", "19=5", "20=6", "draw 6 of 3"}));
    // Bit 2 of the command marks semi-transparency and lowers the vertex alpha from 0xff to 0x80.
    EXPECT_EQ(drawn[0][0].colour, 0x80010203u);
    draw(packet(0x20, cat({1, 2, 3, 0}, xy({0, 0, 10, 0, 0, 10}))));
    EXPECT_EQ(sent, (lines{"27=0", "draw 6 of 3"}));
    // A semi-transparent sprite turns blending on once; the next sends only its blend factors.
    const std::vector<uint8_t> sprite = cat({10, 20, 30, 0}, cat(xy({5, 6, 16, 8}), {3, 0, 0, 0}));
    draw(packet(0x76, sprite));
    EXPECT_EQ(sent, (lines{"1=819", "27=1", "19=5", "20=6", "draw 6 of 4"}));
    draw(packet(0x76, sprite));
    EXPECT_EQ(sent, (lines{"19=5", "20=6", "draw 6 of 4"}));
    EXPECT_EQ(drawn[0][0].colour, 0x800a141eu);
    // An opaque sprite on a page with transparent texels and a texture with
    // alpha bits blends by the texture's alpha; without alpha bits it turns
    // blending off.
    g_wr32(0xa30c48 + 48 * 3 + 16, 0x10);    // page 3's transparent flag
    g_wr32(PF_D3D_TEXTURES + 24 * 3 + 4, 1); // its texture's alpha bits
    draw(packet(0x74, sprite));
    // The command is opaque, yet the factors go out again; state 27 is not repeated because the
    // sprite before left blending on.
    EXPECT_EQ(sent, (lines{"19=5", "20=6", "draw 6 of 4"}));
    g_wr32(PF_D3D_TEXTURES + 24 * 3 + 4, 0);
    draw(packet(0x74, sprite));
    EXPECT_EQ(sent, (lines{"27=0", "draw 6 of 4"}));
}

TEST_F(D3dDraw, BlendModesAndFilters)
{
    // Each row lists what a mode sends when blending is off. Mode 3 means no blending and so sends
    // nothing, while mode 5 turns blending on and leaves the factors alone.
    const struct {
        uint32_t mode;
        lines from_off;
    } cases[] = {{0, {"27=1", "19=5", "20=6"}}, {1, {"27=1", "19=5", "20=2"}}, {2, {"27=1", "19=1", "20=6"}},
                 {3, {}},                        {4, {"27=1", "19=5", "20=6"}}, {5, {"27=1"}}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.mode);
        // Marks blending as off again, since the mode before may have turned it on.
        g_wr32(0xc84f74 + 52, 0);
        sent.clear();
        d3d_set_blend(&c, k.mode);
        EXPECT_EQ(sent, k.from_off);
    }
    g_wr32(0xc84f74 + 52, 1);
    sent.clear();
    d3d_set_blend(&c, 3);
    EXPECT_EQ(sent, lines{"27=0"});
    sent.clear();
    // The filter cache starts at 1, so asking for 1 sends nothing. The change to 0 sends both
    // filter states, and the repeated 0 is dropped.
    d3d_set_filter(&c, 1);
    d3d_set_filter(&c, 0);
    d3d_set_filter(&c, 0);
    EXPECT_EQ(sent, (lines{"17=1", "18=1"}));
}

TEST_F(D3dDraw, QuadrilateralsAndLinesTakeTheirCornersInOrder)
{
    // The packet stores its corners in two rows, but the device draws a fan, so the last two are
    // swapped to go round the outline.
    draw(packet(0x28, cat({9, 9, 9, 0}, xy({1, 1, 2, 2, 3, 3, 4, 4}))));
    ASSERT_EQ(drawn[0].size(), 4u);
    EXPECT_EQ(drawn[0][0].x, 1.0f) << "the fan is 1, 2, 4, 3";
    EXPECT_EQ(drawn[0][1].x, 2.0f);
    EXPECT_EQ(drawn[0][2].x, 4.0f);
    EXPECT_EQ(drawn[0][3].x, 3.0f);
    page(3, 64, 32, false);
    draw(packet(0x2c, cat({9, 9, 9, 0}, {1, 0, 1, 0, 32, 16, 0, 0, 2, 0, 2, 0, 0, 0, 0, 0, 3, 0, 3, 0, 0, 0, 0, 0,
                                         4, 0, 4, 0, 64, 32, 0, 0, 3, 0, 0, 0})));
    ASSERT_EQ(drawn[0].size(), 4u);
    EXPECT_EQ(drawn[0][2].x, 3.0f) << "0x2C keeps the packet's order";
    // Texel 32 of 64 across and 16 of 32 down. Corner 3 reaches 64 / 64 = 1.0, so polygons map
    // straight even on a bilinear page, unlike sprites.
    EXPECT_EQ(drawn[0][0].u, 0.5f);
    EXPECT_EQ(drawn[0][0].v, 0.5f);
    EXPECT_EQ(drawn[0][3].u, 1.0f);
    // A textured triangle takes three corners.
    draw(packet(0x24, cat({9, 9, 9, 0}, {1, 0, 1, 0, 32, 16, 0, 0, 2, 0, 2, 0, 0, 0, 0, 0, 3, 0, 3, 0, 64, 32, 0, 0})));
    ASSERT_EQ(drawn.size(), 1u);
    ASSERT_EQ(drawn[0].size(), 3u);
    EXPECT_EQ(drawn[0][2].x, 3.0f);
    draw(packet(0x50, cat({1, 1, 1, 0}, cat(xy({7, 8}), cat({2, 2, 2, 0}, xy({9, 10}))))));
    // Each end has its own colour, so state 9 changes from 1 to 2, and the texture of the triangle
    // before is turned off.
    EXPECT_EQ(sent, (lines{"9=2", "1=0", "draw 3 of 2"}));
    EXPECT_EQ(drawn[0][1].colour, 0xff020202u);
    EXPECT_EQ(drawn[0][1].x, 9.0f);
    // Commands 0x40 and 0xC0 (and their semi-transparent 0x42, 0xC2) draw a flat line.
    for (uint8_t command : {0x40, 0xc0, 0xc2}) {
        SCOPED_TRACE(command);
        draw(packet(command, cat({3, 4, 5, 0}, xy({7, 8, 11, 12}))));
        ASSERT_EQ(drawn.size(), 1u);
        ASSERT_EQ(drawn[0].size(), 2u);
        EXPECT_EQ(sent.back(), "draw 3 of 2");
        EXPECT_EQ(drawn[0][1].x, 11.0f);
        EXPECT_EQ(drawn[0][1].y, 12.0f);
        EXPECT_EQ(drawn[0][1].colour, command & 2 ? 0x80030405u : 0xff030405u);
    }
    // These commands draw nothing, and the result is 0 instead of the device's 0x42.
    EXPECT_EQ(draw(packet(0x90, {})), 0u);
    EXPECT_EQ(draw(packet(0x30, {})), 0u);
    EXPECT_TRUE(sent.empty());
}

TEST_F(D3dDraw, ReadyVerticesAreDrawnFromThePacket)
{
    // This packet kind carries finished vertices of 32 bytes each from +20 on. The factors sent, 5
    // and 2, are those of blend mode 1 above.
    std::vector<uint8_t> body = {0x01, 0x10, 3, 0, 3, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0};
    body.resize(16 + 3 * 32);
    const uint32_t p = packet(0x82, body);
    g_wr32(p + 20 + 32 + 4, 0x41200000); // vertex 1's y: 10.0
    draw(p);
    EXPECT_EQ(sent, (lines{"1=819", "9=2", "27=1", "19=5", "20=2", "draw 6 of 3"}));
    EXPECT_EQ(drawn[0][1].y, 10.0f);
}

TEST_F(D3dDraw, TheOrderingTableIsDrawnFromItsLastEntryDown)
{
    // Cleared as the Direct3D road clears it: entry k links to entry k - 1.
    for (uint32_t k = 0; k < 4096; k++)
        g_wr32(OT + 4 * k, k ? OT + 4 * (k - 1) : 0);
    // The walk passes through 4096 linked entries without a packet and ends at entry 0, whose link
    // is 0.
    d3d_draw_ot(&c, OT);
    EXPECT_TRUE(sent.empty());
    // Two packets on entry 4095 (inserted at the front), one on entry 2.
    const uint32_t a = packet(0x20, cat({1, 0, 0, 0}, xy({0, 0, 1, 0, 0, 1})));
    const uint32_t b = packet(0x20, cat({2, 0, 0, 0}, xy({0, 0, 1, 0, 0, 1})));
    const uint32_t d = packet(0x20, cat({3, 0, 0, 0}, xy({0, 0, 1, 0, 0, 1})));
    // The chain is now entry 4095, b, a, entry 4094, and further down entry 2, d, entry 1. Each
    // packet must link on to the next entry, or the walk would lose the rest of the table.
    g_wr32(a, OT + 4 * 4094);
    g_wr32(b, a);
    g_wr32(OT + 4 * 4095, b);
    g_wr32(d, OT + 4);
    g_wr32(OT + 8, d);
    // d3d_draw_ot is called directly here, without the helper that clears the records.
    drawn.clear();
    EXPECT_EQ(d3d_draw_ot(&c, OT), 0u);
    ASSERT_EQ(drawn.size(), 3u);
    // The colours show the order b, a, d: the packet inserted last on an entry is drawn first, and
    // higher entries come before lower ones.
    EXPECT_EQ(drawn[0][0].colour, 0xff020000u);
    EXPECT_EQ(drawn[1][0].colour, 0xff010000u);
    EXPECT_EQ(drawn[2][0].colour, 0xff030000u);
}

TEST_F(D3dDraw, TheAdaptersReachTheDeviceThroughItsMethods)
{
    bind({rt_bind_platform});
    kit::call_log log;
    // Records these two device methods by address, so the calls pass through the bound adapters
    // and not through RECORDING.
    kit::stand_in(log, {0xc000405c, 0xc0004074});
    const uint32_t p = packet(0x20, cat({1, 2, 3, 0}, xy({0, 0, 10, 0, 0, 10})));
    const uint32_t w[] = {EN_DISPLAY, p};
    EXPECT_EQ(rt_call(0x4b67d0, w, 2), 0u);
    // A flat, opaque, untextured triangle agrees with the cached defaults, so the draw is the
    // single call.
    ASSERT_EQ(log.lines.size(), 1u);
    // The vertex pointer is skipped, as its address is not fixed; the end of the line holds the
    // count 3 and a last argument of 0.
    EXPECT_EQ(log.lines[0].rfind("c0004074(5000,6,3,", 0), 0u);
    EXPECT_EQ(log.lines[0].substr(log.lines[0].size() - 5), ",3,0)");
    const uint32_t blend[] = {EN_DISPLAY, 1};
    rt_call(0x4b617c, blend, 2);
    // Mode 1 ends with state 20 set to 2, logged in hexadecimal as 14.
    EXPECT_EQ(log.lines.back(), "c000405c(5000,14,2)");
}

} // namespace
} // namespace d3d_draw_test
