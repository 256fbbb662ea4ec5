/*
 * Exercises the sprite code at its guest addresses: turning mesh polygons into sprite rectangles,
 * printing numbers as digit packets, drawing a viewport outline and loading images into fixed
 * slots. The Sprites fixture binds the sprite functions and replaces AddPrim, the software outline
 * and the viewport query with fakes, which log into global vectors or answer from view_rect. The
 * Images fixture uses no fakes, so the loader reads real test files through the bound engine.
 * Buffers are filled with a marker byte before a call, so that fields and bytes the code leaves
 * alone can be checked as well as those it writes.
 */
#include "game/render/sprites.h"

#include "game/raster/packets.h"
#include "game/render/models.h"
#include "game/render/ordering_table.h"
#include "host/runtime/guest_mem.h"
#include "kit/engine.h"
#include "kit/guest.h"
#include "kit/host.h"
#include "mkgame/model.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

void rt_bind_engine_sprite();

namespace sprites_test {
namespace {

constexpr uint32_t PARSE = 0x496d04, PARSE_2D = 0x496da0, PRINT = 0x496dcc, PRINT2 = 0x496ee8, NEXT_PAGE = 0x496fac,
                   LOAD = 0x4960bc, OUTLINE = 0x495b8c;
// Guest address at which test models are built. The builder's node results are offsets from it,
// hence LINK + mesh in the calls.
constexpr uint32_t LINK = 0x200000;
// The sprite packet's fields the printers fill, and its size.
constexpr uint32_t SP_X = 0x8, SP_WIDTH = 0xc, SP_HEIGHT = 0xe, SP_U = 0x10, SP_V = 0x11, SP_U_END = 0x12,
                   SP_V_END = 0x13, SP_TEXTURE = 0x14, SP_SIZE = 24;

// The sprite rectangle, the packets the printers and the outline fill, the
// image slots and the guest functions the sprites call, pinned whole.
TEST(SpriteLayout, TheRecordsPacketsSlotsAndCallsWhole)
{
    // A record placed at guest address 0 makes a field's address() equal to its offset, so the
    // accessors can be compared with plain numbers.
    const std::pair<uint32_t, uint32_t> words[] = {
        {sprite_rect{0}.u().address(), 0},
        {sprite_rect{0}.v().address(), 1},
        {sprite_rect{0}.width().address(), 2},
        {sprite_rect{0}.height().address(), 3},
        {sprite_rect{0}.page().address(), 4},
        {sprite_rect::size, 8},
        {sprite_packet{0}.x().address(), 8},
        {sprite_packet{0}.y().address(), 0xa},
        {sprite_packet{0}.width().address(), 0xc},
        {sprite_packet{0}.height().address(), 0xe},
        {sprite_packet{0}.u().address(), 0x10},
        {sprite_packet{0}.v().address(), 0x11},
        {sprite_packet{0}.u_end().address(), 0x12},
        {sprite_packet{0}.v_end().address(), 0x13},
        {sprite_packet{0}.page().address(), 0x14},
        {sprite_packet::size, 24},
        {image_next_slot.address(), 0xa2dba4},
        {sprite_next_page.address(), 0xa36c54},
        {IMG_SLOTS, 0xa05ba4},
        {IMG_SLOT_SIZE, 0x8000},
        {IMG_SLOT_COUNT, 5},
        {IMG_NEXT_SLOT, 0xa2dba4},
        {SPR_NEXT_PAGE, 0xa36c54},
        {d3d_flag.address(), 0xc85008},
        {gf::AddPrim, 0x4967f4},
        {gf::file_open, 0x498b38},
        {gf::file_read, 0x498bb8},
        {gf::close_handle, 0x498cb0},
        {gf::screen_rect_outline, 0x4ad624},
        {gf::view_get_rect, 0x49392c},
        {LP_R, 4},
        {LP_G, 5},
        {LP_B, 6},
        {LP_COMMAND, 7},
        {LP_ENDS, 8},
        {LP_SIZE, 16},
        {LP_LINE, 0x40},
    };
    for (size_t i = 0; i < std::size(words); i++)
        EXPECT_EQ(words[i].first, words[i].second) << i;
}

// The bytes are a copy taken when AddPrim is called, so a test can still inspect a packet whose
// guest memory has since been reused.
struct drawn {
    uint32_t packet;
    std::string bytes;
};
std::vector<drawn> prims;
std::vector<std::vector<uint32_t>> outlines;
// What fake_view_rect hands to the outline, as left, top, right and bottom. A test sets it before
// the call.
int32_t view_rect[4];

uint64_t fake_add_prim(const uint32_t* w, int n)
{
    const uint32_t p = rt_arg(w, n, 0);
    // Copies 24 bytes whatever the packet is. A line packet is 16 bytes long, so for the outline
    // the last eight mean nothing.
    prims.push_back({p, kit::guest_bytes(p, SP_SIZE)});
    return 0;
}

uint64_t fake_outline(const uint32_t* w, int n)
{
    // Keeps the words with their count, so an extra or missing argument fails the comparison too.
    outlines.push_back(std::vector<uint32_t>(w, w + n));
    return 0;
}

uint64_t fake_view_rect(const uint32_t* w, int n)
{
    // The outline must ask for view 0; the answer goes to the address in the second argument.
    EXPECT_EQ(rt_arg(w, n, 0), 0u);
    g_write(rt_arg(w, n, 1), view_rect, sizeof view_rect);
    return 0;
}

uint32_t call(uint32_t a, std::initializer_list<uint32_t> words = {})
{
    std::vector<uint32_t> w(words);
    return uint32_t(rt_call(a, w.data(), int(w.size())));
}

struct Sprites : kit::guest_process {
    kit::guest_scratch scratch{0x1800000};
    Sprites()
    {
        // The logs are globals and would otherwise carry packets over from the test before.
        prims.clear();
        outlines.clear();
        start_program(en_test::engine_image());
        bind({rt_bind_engine_sprite});
        rt_bind(gf::AddPrim, fake_add_prim, "test_AddPrim");
        rt_bind(gf::screen_rect_outline, fake_outline, "test_screen_rect_outline");
        rt_bind(gf::view_get_rect, fake_view_rect, "test_view_get_rect");
    }
    // Copies the builder's bytes as they are now, so it has to follow the last node added to the
    // model.
    void place(const mkgame::dpc_builder& b) { g_write(LINK, b.bytes.data(), b.bytes.size()); }
    // Rectangle d of a font: at u = 10 d, v = d, 8 wide and 12 + d high.
    uint32_t font()
    {
        const uint32_t a = scratch.alloc(10 * 8);
        // Every field but the width depends on d, so a wrong digit shows in the packet: rectangle
        // 4 has u 40, v 4, height 16 and page 0x3104.
        for (int32_t d = 0; d < 10; d++) {
            const sprite_rect r = guest::element<sprite_rect>(a, d);
            r.u() = uint8_t(10 * d);
            r.v() = uint8_t(d);
            r.width() = 8;
            r.height() = uint8_t(12 + d);
            r.page() = uint16_t(0x3100 + d);
        }
        return a;
    }
};

using rects = std::vector<std::vector<int>>; // u, v, width, height, texture word

rects read_rects(uint32_t at, uint32_t n)
{
    rects out;
    for (uint32_t i = 0; i < n; i++) {
        // Bytes 6 and 7 of the 8-byte record are not read here; the parser test looks at them
        // separately.
        const sprite_rect r = guest::element<sprite_rect>(at, int32_t(i));
        out.push_back({r.u(), r.v(), r.width(), r.height(), r.page()});
    }
    return out;
}

TEST_F(Sprites, RectanglesComeFromTheTexturePairsOfEachPolygon)
{
    const std::vector<mkgame::dpc_builder::sprite> sheet = {{10, 20, 8, 9, 0x3005}, {0, 0, 255, 1, 0x0012},
                                                         {100, 50, 30, 40, 0x1fe}};
    // colours and pairs shape the polygons the builder makes, while max is the limit passed to the
    // parser.
    struct parse_case {
        uint32_t entry, max, colours, pairs;
        rects want;
    };
    // A max of 2 stops before the third polygon, and two colours ahead of the pairs change
    // nothing. With three pairs the right edge is 10 + 8 = 18 and the low byte of 0x3005 is read
    // as a u of 5, so the width is 13. In the 2D form a width of 255 plus 1 wraps to 0.
    const parse_case cases[] = {
        {PARSE, 9, 0, 4, {{10, 20, 8, 9, 0x3005}, {0, 0, 255, 1, 0x12}, {100, 50, 30, 40, 0x1fe}}},
        {PARSE, 2, 0, 4, {{10, 20, 8, 9, 0x3005}, {0, 0, 255, 1, 0x12}}},
        {PARSE, 9, 2, 4, {{10, 20, 8, 9, 0x3005}, {0, 0, 255, 1, 0x12}, {100, 50, 30, 40, 0x1fe}}},
        // Three pairs: the texture word follows the third and stands in for a fourth u.
        {PARSE, 1, 0, 3, {{10, 20, 18 - 0x05, 9, 0x3005}}},
        // One texel wider and taller, in 8 bits.
        {PARSE_2D, 9, 0, 4, {{10, 20, 9, 10, 0x3005}, {0, 0, 0, 2, 0x12}, {100, 50, 31, 41, 0x1fe}}},
    };
    for (const parse_case& c : cases) {
        mkgame::dpc_builder b(LINK);
        const uint32_t mesh = b.sprite_mesh(sheet, c.colours, c.pairs);
        place(b);
        const uint32_t out = scratch.alloc(4 * 8);
        // There is room for four rectangles and at most three are expected, so the marker remains
        // both after the last one and in the two unwritten bytes of each.
        g_fill(out, 0xee, 4 * 8);
        // The return value is the number of rectangles written, not the number of polygons in the
        // mesh.
        EXPECT_EQ(call(c.entry, {LINK + mesh, out, c.max}), c.want.size()) << c.max << " " << c.pairs;
        EXPECT_EQ(read_rects(out, uint32_t(c.want.size())), c.want) << c.max << " " << c.pairs;
        EXPECT_EQ(g_rd8(out + 8 * uint32_t(c.want.size())), 0xee) << "nothing past the rectangles read";
        EXPECT_EQ(g_rd16(out + 6), 0xeeee) << "bytes 6 and 7 are not written";
    }
    // A node that is not a mesh, and no node, give none.
    mkgame::dpc_builder b(LINK);
    const uint32_t group = b.group({});
    place(b);
    EXPECT_EQ(call(PARSE, {LINK + group, scratch.alloc(8), 4}), 0u);
    EXPECT_EQ(call(PARSE, {0, scratch.alloc(8), 4}), 0u);
}

TEST_F(Sprites, NumbersPrintTheirLastTwoDigitsAsOneOrTwoPackets)
{
    struct print_case {
        uint32_t entry;
        uint32_t number;
        std::vector<uint32_t> digits; // one packet each, 24 bytes apart
    };
    // The number of packets depends on the whole number and the digits on its last two: 100 is not
    // below ten, so it prints 0 and 0, while 7 prints one digit.
    const print_case cases[] = {
        {PRINT, 7, {7}}, {PRINT, 42, {4, 2}}, {PRINT, 142, {4, 2}}, {PRINT, 100, {0, 0}}, {PRINT2, 7, {7}},
        {PRINT2, 42, {4, 2}},
    };
    const uint32_t a = font();
    for (const print_case& c : cases) {
        prims.clear();
        // The caller provides both packets in one block; the second digit goes 24 bytes after the
        // first.
        const uint32_t p = scratch.alloc(2 * SP_SIZE);
        g_fill(p, 0xaa, 2 * SP_SIZE);
        g_wr16(p + SP_X, 50);
        call(c.entry, {c.number, p, a});
        ASSERT_EQ(prims.size(), c.digits.size()) << c.number;
        for (size_t i = 0; i < prims.size(); i++) {
            const uint32_t d = c.digits[i];
            const uint32_t q = p + SP_SIZE * uint32_t(i);
            EXPECT_EQ(prims[i].packet, q);
            // Reads the copy made at the AddPrim call, which proves these fields were set before
            // the packet was handed over.
            const auto at = [&](uint32_t off) { return uint8_t(prims[i].bytes[off]); };
            EXPECT_EQ(at(SP_U), 10 * d);
            EXPECT_EQ(at(SP_V), d);
            EXPECT_EQ(g_rd16(q + SP_WIDTH), 8);
            EXPECT_EQ(g_rd16(q + SP_HEIGHT), 12 + d);
            // PRINT also fills the end coordinates and the texture word. Digit 4 ends at u 40 + 8
            // = 48 and v 4 + 16 = 20. PRINT2 leaves both to its caller.
            if (c.entry == PRINT) {
                EXPECT_EQ(at(SP_U_END), 10 * d + 8);
                EXPECT_EQ(at(SP_V_END), d + 12 + d);
                EXPECT_EQ(g_rd32(q + SP_TEXTURE), 0x3100 + d);
            } else {
                EXPECT_EQ(at(SP_U_END), 0xaa) << "left as the caller set it";
                EXPECT_EQ(g_rd32(q + SP_TEXTURE), 0xaaaaaaaau);
            }
        }
        if (c.entry == PRINT2 && c.digits.size() == 2) {
            // The second digit starts one pixel after the first: 50 + 8 + 1 = 59.
            EXPECT_EQ(g_rd16(p + SP_SIZE + SP_X), 50 + 8 + 1);
        }
    }
}

TEST_F(Sprites, TheOutlineTakesTheSoftwareRoadOrDrawsFourLines)
{
    // With the flag at 0 the three colour arguments go on unchanged to the software outline, and
    // no packet is made.
    d3d_flag = 0;
    call(OUTLINE, {0x11, 0x22, 0x33});
    EXPECT_EQ(outlines, (std::vector<std::vector<uint32_t>>{{0x11, 0x22, 0x33}}));
    EXPECT_TRUE(prims.empty());

    outlines.clear();
    d3d_flag = 1;
    const int32_t rect[4] = {10, 20, 110, 220};
    memcpy(view_rect, rect, sizeof rect);
    call(OUTLINE, {0x11, 0x22, 0x33});
    EXPECT_TRUE(outlines.empty());
    ASSERT_EQ(prims.size(), 4u);
    // The lines come in the order top, right, bottom, left, each as x and y of its two ends, and
    // run left to right or top to bottom.
    const std::vector<std::vector<int16_t>> ends = {{10, 20, 110, 20}, {110, 20, 110, 220}, {10, 220, 110, 220},
                                                   {10, 20, 10, 220}};
    for (size_t i = 0; i < 4; i++) {
        const std::string& b = prims[i].bytes;
        // The length is given because the string starts with zero bytes, which would otherwise end
        // it. After those four come the three colour bytes and the line command.
        EXPECT_EQ(b.substr(0, 8), std::string("\0\0\0\0\x11\x22\x33\x40", 8));
        std::vector<int16_t> got(4);
        memcpy(got.data(), b.data() + LP_ENDS, 8);
        EXPECT_EQ(got, ends[i]);
    }
    // Each guest frame the outline takes is given back.
    const uint32_t top = rt_frame_top();
    call(OUTLINE, {0x11, 0x22, 0x33});
    EXPECT_EQ(rt_frame_top(), top);
    // A viewport at x 0 draws nothing.
    prims.clear();
    // The other three sides keep their values, so the left edge alone decides that nothing is
    // drawn.
    view_rect[0] = 0;
    call(OUTLINE, {1, 2, 3});
    EXPECT_TRUE(prims.empty());
    g_wr32(SPR_NEXT_PAGE, 77);
    EXPECT_EQ(call(NEXT_PAGE), 77u);
}

// The loader reads through the engine's own file services and the emulated
// Windows files.
struct Images : kit::guest_process {
    kit::guest_scratch scratch{0x1800000};
    uint32_t w_out = 0, h_out = 0;
    Images()
    {
        start_program(en_test::engine_image());
        bind_all();
        w_out = scratch.alloc(4);
        h_out = scratch.alloc(4);
    }
    uint32_t load(const std::string& name)
    {
        // Markers in both sizes show that a refused load really writes 0 to them and does not just
        // leave them alone.
        g_wr32(w_out, 0xdead);
        g_wr32(h_out, 0xdead);
        return call(LOAD, {scratch.str(name), w_out, h_out});
    }
    // An image file: its sizes less one, then its bytes.
    void image(const std::string& name, uint16_t w, uint16_t h, size_t bytes)
    {
        // Each size is written low byte first and less one, so 255 stands for 256 and still leaves
        // the high byte 0.
        std::string s;
        s += char(w & 0xff);
        s += char(w >> 8);
        s += char(h & 0xff);
        s += char(h >> 8);
        for (size_t i = 0; i < bytes; i++)
            s += char('a' + i % 26);
        data.write(name, s);
    }
};

TEST_F(Images, ImagesLoadIntoTheNextSlotAndOthersAreRefused)
{
    // SMALL is 3 by 2, six bytes. FULL is 256 by 128, exactly 0x8000. LARGE has one row of 256
    // bytes more than that, and SHORT ends inside the first size.
    image("SMALL.IMG", 2, 1, 6);
    image("FULL.IMG", 255, 127, 0x8000);
    image("LARGE.IMG", 255, 128, 0x8100);
    data.write("SHORT.IMG", std::string("\x01", 1));
    g_fill(IMG_SLOTS, 0x5a, IMG_SLOT_SIZE * IMG_SLOT_COUNT);
    struct load_case {
        std::string name;
        uint32_t result, width, height;
        uint8_t next_slot; // after the load
    };
    // The rows run in order and share the slot counter. A refused file leaves the counter where it
    // was, so FULL still gets slot 1. Once the counter reaches 5 even a small image is refused,
    // because slots are not reused.
    const load_case cases[] = {
        {"SMALL.IMG", IMG_SLOTS, 3, 2, 1},
        {"NONE.IMG", 0, 0, 0, 1},
        {"SHORT.IMG", 0, 0, 0, 1},
        // One byte more than a slot holds.
        {"LARGE.IMG", 0, 0, 0, 1},
        {"FULL.IMG", IMG_SLOTS + IMG_SLOT_SIZE, 256, 128, 2},
        {"SMALL.IMG", IMG_SLOTS + 2 * IMG_SLOT_SIZE, 3, 2, 3},
        {"SMALL.IMG", IMG_SLOTS + 3 * IMG_SLOT_SIZE, 3, 2, 4},
        {"SMALL.IMG", IMG_SLOTS + 4 * IMG_SLOT_SIZE, 3, 2, 5},
        {"SMALL.IMG", 0, 0, 0, 5},
    };
    for (const load_case& c : cases) {
        EXPECT_EQ(load(c.name), c.result) << c.name;
        EXPECT_EQ(g_rd32(w_out), c.width) << c.name;
        EXPECT_EQ(g_rd32(h_out), c.height) << c.name;
        EXPECT_EQ(g_rd8(IMG_NEXT_SLOT), c.next_slot) << c.name;
    }
    // The six image bytes start the slot without the size header, and the marker after them shows
    // that nothing more was copied.
    EXPECT_EQ(kit::guest_bytes(IMG_SLOTS, 7), "abcdef\x5a");
    // The full image fills its slot exactly and leaves the next one's bytes.
    EXPECT_EQ(g_rd8(IMG_SLOTS + 2 * IMG_SLOT_SIZE - 1), uint8_t('a' + (0x8000 - 1) % 26));
    // Slot 2 was filled by the load after FULL, so the marker at its seventh byte shows that
    // neither load wrote there.
    EXPECT_EQ(kit::guest_bytes(IMG_SLOTS + 2 * IMG_SLOT_SIZE, 7), "abcdef\x5a");
}

} // namespace
} // namespace sprites_test
