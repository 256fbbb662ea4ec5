/*
 * Checks how polygons and lines become Direct3D packets in guest memory, and how those packets
 * reach the ordering table. A test fills a kit::poly_pool with screen corners, wraps its list in a
 * split_rec, runs en_split_prim and reads the packet back by byte offset. Links arrive through the
 * record's callback and collect in the global links, which a looping test has to clear before it
 * counts them. One test goes through the bound builder instead, with its input in state block
 * words, and the last links into a table in guest memory that d3d_draw_ot walks with recording
 * callbacks.
 */
#include "game/render/d3d_packets.h"

#include "game/engine/texture_pages.h"
#include "game/platform/d3d_draw.h"
#include "game/render/ordering_table.h"
#include "game/render/submit.h"
#include "host/runtime/guest_mem.h"
#include "kit/host.h"
#include "kit/poly.h"

#include <gtest/gtest.h>

#include <vector>

void rt_bind_engine_d3d();
void rt_bind_engine_render();

namespace d3d_packets_test {
namespace {

constexpr uint32_t PACKETS = 0x1400000, PAGES = 0x1300000;

// One call of the link callback. The slot offset is in bytes from the start of the table, so
// bucket 300 arrives as 1200.
struct linked {
    uint32_t slot_offset, packet;
};
std::vector<linked> links;

void record_link(void*, uint32_t slot_offset, uint32_t packet)
{
    links.push_back({slot_offset, packet});
}

float f32_at(uint32_t a)
{
    return kit::f32(g_rd32(a));
}

struct D3dPackets : kit::guest_process {
    D3dPackets()
    {
        bind({rt_bind_engine_d3d, rt_bind_engine_render});
        links.clear();
    }
    // A page of w x h texels in a small table at PAGES: word 1 width, 2 height, 4 keyed, 11 point sampling.
    static void page(uint32_t i, uint32_t w, uint32_t h, uint32_t keyed = 0, uint32_t point = 0)
    {
        const uint32_t e = PAGES + 48 * i;
        g_wr32(e + 4, w);
        g_wr32(e + 8, h);
        g_wr32(e + 16, keyed);
        g_wr32(e + 44, point);
    }
    static split_rec record(const poly_list* l)
    {
        // Zeroing the record leaves shading, semi-transparency, flags and the user pointer at 0,
        // so a test sets just what it varies. The record points at the caller's list, which must
        // outlive it.
        split_rec r{};
        r.poly = l;
        r.pages = PAGES;
        r.page_count = 4;
        r.packet = PACKETS;
        r.packet_limit = PACKETS + 0x10000;
        r.depth = 300;
        r.ot = record_link;
        return r;
    }
};

// A triangle on the screen, each corner its own colour.
void triangle(kit::poly_pool& p)
{
    p.screen({{10, 20}, {100, 20}, {50, 90}});
    const float rgb[3][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    for (int i = 0; i < 3; i++) {
        p.v[i].f[PV_W] = 1.0f / p.v[i].f[PV_Z];
        for (int k = 0; k < 3; k++)
            p.v[i].f[PV_R + k] = rgb[i][k];
        // A texel is 4096 units and 2048 puts the corner in its middle: corner 1 gets u = 34816,
        // texel 8 and a half, and v = 18432, texel 4 and a half.
        p.v[i].f[PV_U] = float(4096 * 8 * i + 2048);
        p.v[i].f[PV_V] = float(4096 * 4 * i + 2048);
    }
}

TEST_F(D3dPackets, EachKindGivesItsCommandSizeAndVertexColour)
{
    struct kind_case {
        const char* name;
        int corners;
        uint32_t shading, semi, flags, flat;
        uint8_t command;
        uint32_t size, colour0, flags_out;
    };
    // A polygon is a 0x14-byte header and 32 bytes a corner, 116 bytes for three. Corner 0 is red,
    // so per-corner colour gives 0xffff0000 when opaque and 0x80ff0000 when semi-transparent. A
    // textured polygon of shading 1 ignores the flat colour and goes out white, and an untextured
    // flat one carries the flat colour as given, its top byte still 0.
    const kind_case cases[] = {
        {"flat textured triangle", 3, 1, 0, PF_TEXTURED, 0x123456, 0x80, 0x14 + 96, 0xffffffff, PF_TEXTURED},
        {"flat untextured triangle", 3, 0, 0, 0, 0x123456, 0x80, 0x14 + 96, 0x123456, 0},
        {"per-corner triangle", 3, 2, 0, 0, 0, 0x80, 0x14 + 96, 0xffff0000, PF_PER_CORNER},
        {"semi-transparent per-corner", 3, 2, 2, 0, 0, 0x82, 0x14 + 96, 0x80ff0000, PF_PER_CORNER},
        {"semi-transparent flat textured", 3, 1, 2, PF_TEXTURED, 0, 0x82, 0x14 + 96, 0xc0ffffff, PF_TEXTURED},
        {"drawn on request", 3, 2, 0, PF_OVERLAY, 0, 0x80, 0x14 + 96, 0x3c000000, PF_OVERLAY | PF_PER_CORNER},
        {"flat line", 2, 0, 0, 0, 0x123456, 0x40, 16, 0x40123456, 0},
        {"shaded line", 2, 2, 0, 0, 0x123456, 0x50, 20, 0x50ff0000, PF_PER_CORNER},
    };
    page(1, 16, 16);
    for (const kind_case& k : cases) {
        links.clear();
        g_fill(PACKETS, 0xee, 0x200);
        kit::poly_pool p({{-1, -1, 100}, {1, -1, 100}, {0, 1, 100}});
        triangle(p);
        // A count of 2 turns the same list into a line from corner 0 to corner 1, (10, 20) to
        // (100, 20).
        p.a.count = k.corners;
        split_rec r = record(&p.a);
        r.shading = k.shading;
        r.semi = k.semi;
        r.flags = k.flags;
        r.flat_colour = k.flat;
        r.tex_word = 1u << 16;
        r.blend = 2;
        ASSERT_EQ(en_split_prim(&r), 1) << k.name;
        EXPECT_EQ(g_rd8(PACKETS + 7), k.command) << k.name;
        EXPECT_EQ(r.packet, PACKETS + k.size) << k.name;
        EXPECT_EQ(r.packet_end, PACKETS + k.size) << k.name;
        EXPECT_EQ(r.written, PACKETS) << k.name;
        EXPECT_EQ(r.flags, k.flags_out) << k.name;
        ASSERT_EQ(links.size(), 1u) << k.name;
        EXPECT_EQ(links[0].slot_offset, 4 * 300u) << k.name; // below 1024 a bucket is a unit of depth
        EXPECT_EQ(links[0].packet, PACKETS) << k.name;
        if (k.corners == 2) {
            // A line has its command in the top byte of its first colour word, so 0x40 over flat
            // colour 0x123456 reads 0x40123456.
            EXPECT_EQ(g_rd32(PACKETS + 4), k.colour0) << k.name;
            EXPECT_EQ(int16_t(g_rd16(PACKETS + 8)), 10) << k.name;
            EXPECT_EQ(int16_t(g_rd16(PACKETS + 0xa)), 20) << k.name;
            // A shaded line has a second colour at 0xc, which pushes the second end to 0x10 and
            // the size from 16 to 20 bytes.
            const uint32_t end1 = k.command == 0x50 ? 0x10 : 0xc;
            EXPECT_EQ(int16_t(g_rd16(PACKETS + end1)), 100) << k.name;
            if (k.command == 0x50) {
                EXPECT_EQ(g_rd32(PACKETS + 0xc), 0xff00ff00u) << k.name;
            }
            continue;
        }
        EXPECT_EQ(g_rd8(PACKETS + 6), 3) << k.name;
        EXPECT_EQ(g_rd16(PACKETS + 4), k.flags_out) << k.name;
        EXPECT_EQ(g_rd32(PACKETS + 0xc), 2u) << k.name;
        // Within a corner, x, y, depth and reciprocal come first, then the colour at 0x10, a zero
        // word at 0x14 and the texture coordinates at 0x18 and 0x1c.
        EXPECT_EQ(g_rd32(PACKETS + 0x14 + 0x10), k.colour0) << k.name;
        EXPECT_EQ(g_rd32(PACKETS + 0x14 + 0x14), 0u) << k.name;
        EXPECT_EQ(f32_at(PACKETS + 0x14 + 8), 100.0f) << k.name;
        EXPECT_EQ(f32_at(PACKETS + 0x14 + 0xc), 0.01f) << k.name;
        // Untextured packets leave the page and the texture coordinates unwritten.
        const bool textured = k.flags & PF_TEXTURED;
        EXPECT_EQ(g_rd32(PACKETS + 8), textured ? 1u : 0xeeeeeeeeu) << k.name;
        EXPECT_EQ(g_rd32(PACKETS + 0x14 + 0x18) == 0xeeeeeeeeu, !textured) << k.name;
    }
}

TEST_F(D3dPackets, TextureCoordinatesSpanThePageOrStayHalfATexelInside)
{
    struct uv_case {
        const char* name;
        uint32_t page, keyed, point;
        float u1, v1; // corner 1: texel 8, 4 of a 16 x 16 page
    };
    // A plain page divides by its width in units: 34816 / 65536 = 0.53125. A keyed, filtered page
    // squeezes the span to 15/16 and shifts it by half a texel, 0.53125 * 0.9375 + 0.03125 =
    // 0.529296875, so 0 to 1 becomes 1/32 to 31/32. The sums are done in double and then rounded
    // to float, as the comparison is exact.
    const uv_case cases[] = {
        {"plain page", 1, 0, 0, float((4096.0 * 8 + 2048) / (4096.0 * 16)), float((4096.0 * 4 + 2048) / (4096.0 * 16))},
        {"keyed page, filtered", 2, 1, 0, float((4096.0 * 8 + 2048) * ((1 / 16.0) * 15 / (4096.0 * 16)) + 0.5 / 16),
         float((4096.0 * 4 + 2048) * ((1 / 16.0) * 15 / (4096.0 * 16)) + 0.5 / 16)},
        {"keyed page, point sampled", 3, 1, 1, float((4096.0 * 8 + 2048) / (4096.0 * 16)),
         float((4096.0 * 4 + 2048) / (4096.0 * 16))},
        {"page outside the table", 9, 0, 0, 0, 0},
    };
    for (const uv_case& k : cases) {
        // Index 9 lies past the four entries of the record's table, so no entry is made for it;
        // both its coordinates must come out 0.
        if (k.page < 4)
            page(k.page, 16, 16, k.keyed, k.point);
        kit::poly_pool p({{-1, -1, 100}, {1, -1, 100}, {0, 1, 100}});
        triangle(p);
        split_rec r = record(&p.a);
        r.flags = PF_TEXTURED;
        r.tex_word = k.page << 16;
        ASSERT_EQ(en_split_prim(&r), 1) << k.name;
        const uint32_t v1 = PACKETS + 0x14 + 32;
        EXPECT_EQ(f32_at(v1 + 0x18), k.u1) << k.name;
        EXPECT_EQ(f32_at(v1 + 0x1c), k.v1) << k.name;
    }
}

TEST_F(D3dPackets, NegativeScreenPositionsGoOutAsZeroAndAreKept)
{
    kit::poly_pool p({{-1, -1, 100}, {1, -1, 100}, {0, 1, 100}});
    triangle(p);
    // Only x of corner 0 goes below zero. The clamped value is stored back in the vertex as well
    // as in the packet, so code that uses the pool again sees 0 and not -3.5; y stays 20.
    p.v[0].f[PV_SX] = -3.5f;
    split_rec r = record(&p.a);
    ASSERT_EQ(en_split_prim(&r), 1);
    EXPECT_EQ(f32_at(PACKETS + 0x14), 0.0f);
    EXPECT_EQ(p.v[0].f[PV_SX], 0.0f);
    EXPECT_EQ(f32_at(PACKETS + 0x14 + 4), 20.0f);
}

TEST_F(D3dPackets, APacketPastTheBufferOrAMissingVertexIsNotWritten)
{
    kit::poly_pool p({{-1, -1, 100}, {1, -1, 100}, {0, 1, 100}});
    triangle(p);
    split_rec r = record(&p.a);
    // The packet needs 116 bytes and the limit leaves 115, so one byte too few must refuse it
    // whole.
    r.packet_limit = PACKETS + 0x14 + 95;
    g_fill(PACKETS, 0xee, 0x200);
    EXPECT_EQ(en_split_prim(&r), 0);
    p.a.v[1] = nullptr;
    // With ample room again, the null corner is the one reason left to refuse.
    r.packet_limit = PACKETS + 0x1000;
    EXPECT_EQ(en_split_prim(&r), 0);
    EXPECT_EQ(r.packet, PACKETS);
    EXPECT_TRUE(links.empty());
    EXPECT_EQ(g_rd32(PACKETS + 4), 0xeeeeeeeeu);
}

// Clipping can leave a polygon of up to sixteen corners: all of them go out
// in one packet; a count past that is refused.
TEST_F(D3dPackets, AListOfSixteenCornersIsWrittenAndSeventeenRefused)
{
    kit::poly_pool p({{-1, -1, 100}, {1, -1, 100}, {0, 1, 100}});
    // The pool starts as a triangle, so the sixteen corner pointers of the list are set here.
    // Corner 15 lands at (10 + 75, 200 - 45) = (85, 155), which the check of the last vertex
    // expects.
    for (int i = 0; i < 16; i++) {
        p.v[i].f[PV_SX] = float(10 + 5 * i);
        p.v[i].f[PV_SY] = float(200 - 3 * i);
        p.v[i].f[PV_Z] = 100;
        p.v[i].f[PV_W] = 0.01f;
        p.a.v[i] = &p.v[i];
    }
    struct count_case {
        int count;
        int result;
    };
    // Seventeen corners would name one more than is filled here, so the refusal has to come from
    // the count.
    for (const count_case k : {count_case{16, 1}, count_case{17, 0}}) {
        links.clear();
        g_fill(PACKETS, 0xee, 0x400);
        p.a.count = k.count;
        split_rec r = record(&p.a);
        r.flat_colour = 0x123456;
        ASSERT_EQ(en_split_prim(&r), k.result) << k.count;
        if (!k.result) {
            EXPECT_EQ(r.packet, PACKETS);
            EXPECT_TRUE(links.empty());
            EXPECT_EQ(g_rd32(PACKETS + 4), 0xeeeeeeeeu);
            continue;
        }
        EXPECT_EQ(g_rd8(PACKETS + 6), 16);
        EXPECT_EQ(r.packet, PACKETS + 0x14 + 16 * 32);
        const uint32_t last = PACKETS + 0x14 + 15 * 32;
        EXPECT_EQ(f32_at(last), 85.0f);
        EXPECT_EQ(f32_at(last + 4), 155.0f);
        EXPECT_EQ(g_rd32(last + 0x10), 0x123456u);
        EXPECT_EQ(links.size(), 1u);
    }
}

// The game's own call: the polygon in the state block's current list, the
// packet linked at the head of its entry's chain, the written packet's
// address kept in the word of its kind.
TEST_F(D3dPackets, TheBoundBuilderWritesFromTheStateBlockAndLinksAtTheHead)
{
    struct build_case {
        const char* name;
        uint32_t count, shading, semi;
        uint32_t last;
        uint32_t fixed = 0, bias = 0; // a fixed depth takes no bias: the packet stays at entry 40
    };
    // The last packet of each kind: 0x9f7cd8 polygons, 0x9f7cd0 flat lines,
    // 0x9f7cf0 shaded lines; the semi-transparency bit of the command aside.
    const build_case cases[] = {
        {"polygon", 3, 1, 0, 0x9f7cd8},
        {"semi-transparent polygon", 3, 2, 1, 0x9f7cd8},
        {"flat line", 2, 0, 0, 0x9f7cd0},
        {"shaded line", 2, 2, 0, 0x9f7cf0},
        // Whole words: a flag set in its high byte only still counts.
        {"fixed-depth polygon, semi-transparency's high byte", 3, 2, 0x01000000, 0x9f7cd8, 1, 7},
    };
    for (const build_case& k : cases) {
        kit::poly_frame();
        const uint32_t R = kit::POLY_R, entry = kit::POLY_ENTRIES + 4 * 40;
        // Stands for a packet already in the entry: after the build the new packet's first word
        // has to hold this address, or the older chain would be lost.
        const uint32_t earlier = kit::POLY_PACKETS + 0x1000;
        g_wr32(entry, earlier);
        for (uint32_t a : {0x9f7cd0u, 0x9f7cf0u, 0x9f7cd8u})
            g_wr32(a, 0);
        g_wr32(0x4e8290, PC_LIST_B); // the current clipped list
        g_wr32(PC_LIST_B, k.count);
        for (uint32_t i = 0; i < 3; i++) {
            const uint32_t v = PC_POOL + 52 * i;
            g_wr32(PC_LIST_B + 4 + 4 * i, v);
            g_wr32(v + 4 * PV_Z, kit::bits32(40.0f));
            g_wr32(v + 4 * PV_SX, kit::bits32(10.0f * float(i)));
        }
        g_wr32(0x9f7d34, k.shading);
        g_wr32(0x9f7d38, k.semi);
        g_wr32(0x9f7d54, 0x445566);
        g_wr32(0x9f7d58, 40);   // depth
        g_wr32(0x9f7d48, k.fixed);
        g_wr32(0x9f7d50, k.bias);
        g_wr32(0xc846d8, 0x10); // 3D, untextured
        g_wr32(0x9f7d78, kit::POLY_PACKETS);
        const uint32_t w = R;
        rt_call(D3P_CMD_BUILD, &w, 1);
        const uint32_t size = k.count == 3 ? 0x14 + 96 : k.shading >= 2 ? 20 : 16;
        EXPECT_EQ(g_rd32(0x9f7d78), kit::POLY_PACKETS + size) << k.name;
        EXPECT_EQ(g_rd32(0x9f7cd4), kit::POLY_PACKETS + size) << k.name;
        EXPECT_EQ(g_rd8(kit::POLY_PACKETS + 7) & 2u, k.semi ? 2u : 0u) << k.name;
        for (uint32_t a : {0x9f7cd0u, 0x9f7cf0u, 0x9f7cd8u})
            EXPECT_EQ(g_rd32(a), a == k.last ? kit::POLY_PACKETS : 0u) << k.name << std::hex << " at " << a;
        EXPECT_EQ(g_rd32(entry), kit::POLY_PACKETS) << k.name;
        EXPECT_EQ(g_rd32(kit::POLY_PACKETS), earlier) << k.name;
        EXPECT_EQ(g_rd16(0xc846d8), 0x10u | (k.shading >= 2 ? PF_PER_CORNER : 0)) << k.name;
    }
}

struct drawn_fan {
    uint32_t type, at;
    std::vector<d3d_vertex> v;
};
std::vector<drawn_fan> fans;

uint32_t no_state(uint32_t, uint32_t, uint32_t)
{
    return 0;
}

uint32_t record_draw(uint32_t, uint32_t type, uint32_t, const d3d_vertex* v, uint32_t at, uint32_t count, uint32_t)
{
    // The vertices are copied, because the pointer is only known to be good during the call.
    fans.push_back({type, at, std::vector<d3d_vertex>(v, v + count)});
    return 0;
}

void link_on_table(void* user, uint32_t slot_offset, uint32_t packet)
{
    // The user pointer leads to a host variable with the table's guest address, which is why the
    // test passes &table and not the address itself.
    en_ot_link(*static_cast<const uint32_t*>(user) + slot_offset, packet);
}

// What the writer links, the Direct3D back end's walk of the table draws:
// farthest entries first, each packet's vertices as written.
TEST_F(D3dPackets, TheBackEndDrawsWhatTheWriterLinksFarthestFirst)
{
    uint32_t table = 0x1500000;
    for (uint32_t k = 0; k < PF_D3D_OT_ENTRIES; k++) // backward chains: entry k ends at entry k - 1
        g_wr32(table + 4 * k, k ? table + 4 * (k - 1) : 0);
    kit::poly_pool p({{-1, -1, 100}, {1, -1, 100}, {0, 1, 100}});
    triangle(p);
    split_rec r = record(&p.a);
    r.shading = 2;
    r.ot = link_on_table;
    r.user = &table;
    // The nearer packet is written first, so drawing in buffer order would fail: depth 900 sits
    // second in memory, at PACKETS + 116, and has to be drawn first.
    for (int32_t depth : {200, 900}) {
        r.depth = depth;
        ASSERT_EQ(en_split_prim(&r), 1);
    }
    const d3d_be be = {0, no_state, record_draw};
    d3d_draw_context c{0, PF_D3D_TEXTURE_CACHE, PF_D3D_STATES, PF_D3D_TEXTURES, &be};
    fans.clear();
    d3d_draw_ot(&c, table);
    ASSERT_EQ(fans.size(), 2u);
    const uint32_t second = PACKETS + 0x14 + 3 * 32;
    EXPECT_EQ(fans[0].at, second + 0x14); // depth 900 first
    EXPECT_EQ(fans[1].at, PACKETS + 0x14);
    for (const drawn_fan& f : fans) {
        EXPECT_EQ(f.type, uint32_t(D3DPT_TRIANGLEFAN));
        ASSERT_EQ(f.v.size(), 3u);
        EXPECT_EQ(f.v[1].x, 100.0f);
        EXPECT_EQ(f.v[2].y, 90.0f);
        EXPECT_EQ(f.v[0].colour, 0xffff0000u);
        EXPECT_EQ(f.v[2].colour, 0xff0000ffu);
    }
}

} // namespace
} // namespace d3d_packets_test
