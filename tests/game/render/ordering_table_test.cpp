#include "game/render/ordering_table.h"

#include "kit/raster.h"
#include "host/runtime/bind.h"
#include "host/runtime/guest_mem.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

void rt_bind_engine_render();
void rt_bind_gen_t();

namespace ordering_table_test {
namespace {

using raster_test::call;

constexpr uint32_t A_FLUSH_HW = 0x496380;
constexpr uint32_t A_PRIM_QUEUE = 0x4963b4;
constexpr uint32_t A_INSERT = 0x496680;
constexpr uint32_t A_LINK = 0x4966cc;
constexpr uint32_t A_ADD_PRIM = 0x4967f4;
constexpr uint32_t A_FLUSH = 0x49681c;

constexpr uint32_t R = 0x510e70;           // the match's table
constexpr uint32_t E = R + 4;              // entry 0
constexpr uint32_t BUF = 0x600000;         // packets

std::vector<std::string> events;

std::string hex(uint32_t v)
{
    char b[16];
    snprintf(b, sizeof b, "%x", v);
    return b;
}

uint64_t lock(const uint32_t*, int)
{
    events.push_back("lock");
    return 0;
}
uint64_t unlock(const uint32_t*, int)
{
    events.push_back("unlock");
    return 0;
}
uint64_t dispatch(const uint32_t* w, int n)
{
    events.push_back(hex(rt_arg(w, n, 0)));
    return 0;
}
uint64_t hw_prim(const uint32_t* w, int n)
{
    events.push_back("prim " + hex(rt_arg(w, n, 0)) + " " + hex(rt_arg(w, n, 1)));
    return 0;
}
uint64_t hw_flush(const uint32_t* w, int n)
{
    events.push_back("ot " + hex(rt_arg(w, n, 0)) + " " + hex(rt_arg(w, n, 1)));
    return 0;
}

// The engine's per-frame clear of the software road: forward links.
void clear_forward()
{
    g_wr32(R, E);
    for (uint32_t k = 0; k + 1 < 4096; k++) {
        g_wr32(E + 4 * k, E + 4 * (k + 1));
        g_wr32(R + 0x4004 + 4 * k, E + 4 * k);
    }
    g_wr32(E + 4 * 4095, 0);
    g_wr32(0xa2dbb0, R);
}

uint32_t packet(int i)
{
    return BUF + 16 * uint32_t(i);
}

std::vector<std::string> names(std::initializer_list<int> packets)
{
    std::vector<std::string> v{"lock"};
    for (int i : packets)
        v.push_back(hex(packet(i)));
    v.push_back("unlock");
    return v;
}

struct OrderingTable : kit::guest_process {
    void SetUp() override
    {
        bind({rt_bind_engine_render});
        rt_bind(gf::display_lock_whole, lock, "lock");
        rt_bind(gf::display_unlock_whole, unlock, "unlock");
        rt_bind(gf::command_dispatch, dispatch, "dispatch");
        rt_bind(gf::d3d_draw_prim, hw_prim, "d3d_draw_prim");
        rt_bind(gf::d3d_draw_ot, hw_flush, "d3d_draw_ot");
        clear_forward();
        events.clear();
    }
};

// The engine's two clears of a table, here of five entries: backward links
// (entry k the address of entry k - 1, entry 0 none) and forward ones (entry k
// the address of entry k + 1, the last none); tail k the address of entry k;
// both note the record at 0xa2dbb0.
struct OrderingTableClears : kit::guest_process {
    void SetUp() override { bind({rt_bind_gen_t, rt_bind_engine_render}); }
};

TEST_F(OrderingTableClears, TheTwoClearsLinkTheEntriesBackwardAndForward)
{
    g_wr32(R, E);
    g_fill(E, 0xee, 4 * 6);
    g_wr32(0xa2dbb0, 0);
    call(0x496718, {R, 5});
    for (uint32_t k = 0; k < 5; k++) {
        EXPECT_EQ(g_rd32(E + 4 * k), k ? E + 4 * (k - 1) : 0u) << k;
        EXPECT_EQ(g_rd32(R + 0x4004 + 4 * k), E + 4 * k) << k;
    }
    EXPECT_EQ(g_rd32(0xa2dbb0), R);
    g_fill(E, 0xee, 4 * 6);
    g_fill(R + 0x4004, 0xee, 4 * 6);
    g_wr32(0xa2dbb0, 0);
    call(0x496774, {R, 5});
    for (uint32_t k = 0; k < 4; k++) {
        EXPECT_EQ(g_rd32(E + 4 * k), E + 4 * (k + 1)) << k;
        EXPECT_EQ(g_rd32(R + 0x4004 + 4 * k), E + 4 * k) << k;
    }
    EXPECT_EQ(g_rd32(E + 16), 0u);
    EXPECT_EQ(g_rd32(E + 20), 0xeeeeeeeeu);
    EXPECT_EQ(g_rd32(0xa2dbb0), R);
}

TEST_F(OrderingTable, FreshTableFlushesNothingBetweenLockAndUnlock)
{
    call(A_FLUSH, {E, 180});
    EXPECT_EQ(events, names({}));
}

TEST_F(OrderingTable, ChainsFlushNearestFirstInInsertionOrder)
{
    call(A_INSERT, {E + 4 * 8, packet(9)});
    call(A_INSERT, {E + 4 * 7, packet(1)});
    call(A_INSERT, {E + 4 * 0, packet(0)});
    call(A_INSERT, {E + 4 * 7, packet(2)});
    call(A_INSERT, {E + 4 * 6, packet(5)});
    call(A_INSERT, {E + 4 * 7, packet(3)});
    call(A_INSERT, {E + 4 * 4095, packet(8)}); // the last entry is never flushed
    call(A_FLUSH, {E, 0});
    EXPECT_EQ(events, names({0, 5, 1, 2, 3, 9}));

    // Linked on the entry: first of its chain; linked on a packet: right behind it.
    call(A_LINK, {E + 4 * 7, packet(4)});
    call(A_LINK, {packet(2), packet(6)});
    events.clear();
    call(A_FLUSH_HW, {E});
    EXPECT_EQ(events, names({0, 5, 4, 1, 2, 6, 3, 9}));
}

TEST_F(OrderingTable, SinglePacketIsDrawnAtOnceBetweenOneLockAndOneUnlock)
{
    g_wr32(packet(1), 0x1234);
    call(A_ADD_PRIM, {packet(1)});
    EXPECT_EQ(events, names({1}));
    EXPECT_EQ(g_rd32(packet(1)), 0x1234u); // its link is left alone
    events.clear();
    call(A_PRIM_QUEUE, {packet(2)});
    EXPECT_EQ(events, names({2}));
}

TEST_F(OrderingTable, Direct3DRoadHandsTheTableToTheBackEnd)
{
    g_wr32(D3D_FLAG, 1);
    call(A_INSERT, {E + 4 * 3, packet(1)});
    call(A_INSERT, {E + 4 * 3, packet(2)});
    EXPECT_EQ(g_rd32(E + 4 * 3), packet(2)); // head insertion
    EXPECT_EQ(g_rd32(packet(2)), packet(1));
    call(A_FLUSH, {E, 0});
    call(A_ADD_PRIM, {packet(3)});
    EXPECT_EQ(events, (std::vector<std::string>{"ot c84840 " + hex(E), "prim c84840 " + hex(packet(3))}));
}

// A chain that never reaches the next entry's address: a link of 0 ends it,
// and a loop ends when the flush has dispatched its most packets.
TEST_F(OrderingTable, BrokenChainsEnd)
{
    call(A_INSERT, {E + 4 * 2, packet(1)});
    call(A_INSERT, {E + 4 * 5, packet(3)});
    g_wr32(packet(1), 0);
    call(A_FLUSH, {E, 0});
    EXPECT_EQ(events, names({1, 3}));

    g_wr32(packet(3), packet(3));
    events.clear();
    call(A_FLUSH, {E, 0});
    EXPECT_EQ(events.size(), ot_flush_limit + 2);
    EXPECT_EQ(events.back(), "unlock");
}

// With the record near the end of guest memory, the tail word lies past it:
// it reads 0 and is not written (nor the word it would wrap onto).
TEST_F(OrderingTable, TailWordOutsideGuestMemoryIsSkipped)
{
    const uint32_t r = GUEST_SIZE - 8;
    g_wr32(0xa2dbb0, r);
    const uint32_t alias = (r + 0x4004 + E + 4) & GUEST_MASK;
    const uint32_t kept = g_rd32(alias);
    call(A_INSERT, {E + 4, packet(1)});
    EXPECT_EQ(g_rd32(alias), kept);
    EXPECT_EQ(g_rd32(E + 4), packet(1));
    EXPECT_EQ(g_rd32(packet(1)), E + 8);
}

// With the rasterizer bound, the flush draws nearest first: the packet of the
// nearer entry keeps the pixels the two share, whatever order they came in.
struct OrderingTableDrawing : raster_test::Raster {
    void SetUp() override
    {
        Raster::SetUp();
        rt_bind_engine_render();
        rt_bind(gf::display_lock_whole, lock, "lock");
        rt_bind(gf::display_unlock_whole, unlock, "unlock");
        clear_forward();
    }
};

TEST_F(OrderingTableDrawing, NearerEntryKeepsTheOverlap)
{
    using namespace raster_test;
    const uint32_t far = place(rect(RED24, 0, 0, 40, 40)), near = place(rect(BLUE24, 20, 20, 60, 60));
    call(A_INSERT, {E + 4 * 900, far});
    call(A_INSERT, {E + 4 * 12, near});
    call(A_FLUSH, {E, 0});
    EXPECT_EQ(mismatches([](int x, int y) -> uint16_t {
                  if (in_rect(x, y, 20, 20, 60, 60))
                      return BLUE;
                  return in_rect(x, y, 0, 0, 40, 40) ? RED : 0;
              }),
              0);
}

// The guest bytes the rasterizer synchronises, and every pixel the frames
// below can reach.
constexpr std::pair<uint32_t, uint32_t> GUEST_PARTS[] = {
    {0x4e82cc, 0x4e8620},
    {DISPLAY_PITCH, DISPLAY_TARGET + 4},
    {GPU_PIXEL_MODE, GPU_PIXEL_MODE + 1},
    {0xa00000, 0xa96000},
    {0xc00000, 0xca0000},
    {raster_test::SURFACE - 320 * raster_test::PITCH, raster_test::SURFACE + 800 * raster_test::PITCH},
};

std::vector<uint8_t> guest_state()
{
    std::vector<uint8_t> out;
    for (auto [from, to] : GUEST_PARTS) {
        std::span<const uint8_t> part = g_span(from, to - from);
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

void restore(const std::vector<uint8_t>& state)
{
    size_t at = 0;
    for (auto [from, to] : GUEST_PARTS) {
        g_write(from, state.data() + at, to - from);
        at += to - from;
    }
    // The host side of the context as a fresh frame leaves it.
    for (gpu_tile& t : G.tiles)
        t.cover = ~uint64_t(0);
    for (gpu_span& r : G.row_spans)
        r = {};
}

// The flush may draw without the dispatcher and synchronise the registers
// once; the pixels, the registers and the lock bracketing stay those of one
// command_dispatch per packet, also where its guard falls back to that.
TEST_F(OrderingTableDrawing, FlushDrawsAsOneDispatchPerPacket)
{
    using namespace raster_test;
    const struct {
        const char* what;
        uint32_t target;
        uint32_t beside_registers; // a packet there has its view reach the register bytes
    } cases[] = {
        {"surface above the registers", SURFACE, 0},
        {"surface over the registers", 0xa00000, 0},
        {"packet on the registers", SURFACE, GPU_REGS_COPY - 8},
    };
    for (const auto& k : cases) {
        g_wr32(DISPLAY_TARGET, k.target);
        clear_forward();
        next_packet = PACKETS;
        // Over the registers, the first packet's two pixels move the target
        // to 0x01000100 for the packets after it.
        if (k.target == 0xa00000)
            call(A_INSERT, {E, place(rect(0x002000, 58, 14, 60, 15))});
        int i = 0;
        for (const bytes& b : mixed_frame(400, 5)) {
            uint32_t at = k.beside_registers;
            if (i == 200 && at)
                g_write(at, b.data(), b.size());
            else
                at = place(b);
            call(A_INSERT, {E + 4 * uint32_t(i++ % 97), at});
        }
        std::vector<uint32_t> order;
        for (uint32_t e = 0; e < 97; e++)
            for (uint32_t p = g_rd32(E + 4 * e); p != E + 4 * (e + 1); p = g_rd32(p))
                order.push_back(p);

        const std::vector<uint8_t> before = guest_state();
        restore(before);
        call(GPU_FRAME_BEGIN_AT);
        events.clear();
        call(A_FLUSH, {E, 0});
        EXPECT_EQ(events, (std::vector<std::string>{"lock", "unlock"})) << k.what;
        const std::vector<uint8_t> flushed = guest_state();

        restore(before);
        call(GPU_FRAME_BEGIN_AT);
        for (uint32_t p : order)
            call(GPU_DISPATCH_AT, {p});
        EXPECT_TRUE(guest_state() == flushed) << k.what;
    }
}

} // namespace
} // namespace ordering_table_test
