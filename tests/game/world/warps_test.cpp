#include "game/world/warps.h"
#include "game/cars/car.h"
#include "host/gamelib/kx5math.h"
#include "host/runtime/bytes.h"
#include "host/runtime/guest_mem.h"
#include "kit/calls.h"
#include "kit/host.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <utility>
#include <vector>

void rt_bind_world_warps();

namespace warps_test {
namespace {

// The three warp records (40 bytes each) where the game keeps them, one car
// and one effect object (368 bytes) in guest memory.
constexpr uint32_t RECORDS = 0x502ea0, CAR = 0x600000, EFFECT = 0x610000;

// Zeroes the range before handing out its host pointer, so a warps object built in a loop sees
// nothing of the one before it at the same addresses.
uint8_t* host(uint32_t at, uint32_t size)
{
    g_fill(at, 0, size);
    return g_span(at, size).data();
}

// The records, the car and the effect seen through host pointers.
struct warps {
    uint8_t* records = host(RECORDS, 40 * 3);
    uint8_t* car = host(CAR, CAR_HUMAN_SIZE);
    uint8_t* effect = host(EFFECT, 368);
    int32_t event = 1;
    std::vector<std::string> calls;
    warp_ctx c{};

    // The context carries this as its user word and the callbacks append to calls through it, so
    // the object has to stay where it was built while an update can run.
    warps() { c = {clear, find_zone, zone, floor, drive, event_type, place, this}; }
    static warps& of(void* u) { return *static_cast<warps*>(u); }
    static void clear(void* u, uint32_t) { of(u).calls.push_back("clear"); }
    // Answers a fixed 9, so a later "zone 9" shows that the zone found is the one handed on. Only
    // x is logged.
    static int32_t find_zone(void* u, int32_t x, int32_t, int32_t)
    {
        of(u).calls.push_back("find " + std::to_string(x));
        return 9;
    }
    static void zone(void* u, uint32_t, int32_t z) { of(u).calls.push_back("zone " + std::to_string(z)); }
    static void floor(void* u, uint32_t, int32_t h) { of(u).calls.push_back("floor " + std::to_string(h)); }
    static void drive(void* u, uint32_t, int32_t human) { of(u).calls.push_back("drive " + std::to_string(human)); }
    // Not logged, so the expected call lists do not depend on how often the event is asked for.
    static int32_t event_type(void* u) { return of(u).event; }
    static void place(void* u, uint32_t) { of(u).calls.push_back("place"); }

    uint8_t* warp(int k) { return records + 40 * uint32_t(k); }
    // Makes record k active for the one car and the one effect, with target (5000, 6000, 700). The
    // paired byte and the frame count keep the zero from host(). The effect's word at 8 starts at
    // 1 so that its clearing can be seen.
    void arm(int k, bool human)
    {
        uint8_t* w = warp(k);
        w[0] = 1;
        w[1] = human;
        put_le32(w + 32, CAR);
        put_le32(w + 36, EFFECT);
        put_le32(w + 20, 5000);
        put_le32(w + 20 + 4, 6000);
        put_le32(w + 20 + 8, 700);
        put_le32(effect + 8, 1);
    }
    // Player and computer cars keep their blocks at different offsets, so the block's start is
    // looked up in the layout that fits the car.
    int32_t at(bool human, car_block b, uint32_t off) const
    {
        return int32_t(le32(car + car_layout_of(human).at[b] + off));
    }
};

// Guest memory of each case's own.
struct Warps : testing::Test {
    // Has to come before a warps object is built, since that object's member initialisers already
    // write guest memory.
    Warps() { rt_mem_reserve(); }
    ~Warps() override { rt_mem_release(); }
};

// The warp record's fields, pinned.
TEST(WarpLayout, TheRecordWhole)
{
    // Record 1 rather than 0, so the 40-byte stride is part of each expected address.
    const warp_record w = warp_record::at(1);
    const std::pair<int64_t, int64_t> fields[] = {
        {warp_record::table, 0x502ea0}, {warp_record::size, 40}, {warp_record::count, 3},
        {w.active().address(), 0x502ea0 + 40}, {w.human().address(), 0x502ea0 + 40 + 1},
        {w.paired().address(), 0x502ea0 + 40 + 2}, {w.frames().address(), 0x502ea0 + 40 + 4},
        {w.own_position().address(), 0x502ea0 + 40 + 8}, {w.target().address(), 0x502ea0 + 40 + 20},
        {w.car().address(), 0x502ea0 + 40 + 32}, {w.effect().address(), 0x502ea0 + 40 + 36},
    };
    for (size_t i = 0; i < std::size(fields); i++)
        EXPECT_EQ(fields[i].first, fields[i].second) << i;
}

// Walks a warp through its life: held on frames 1 to 9, moved on frame 10, ended on frame 40.
// Frame 41 shows that nothing more is counted or called.
TEST_F(Warps, ACarIsHeldMovedRestoredAndReleasedByFrameCount)
{
    for (bool human : {true, false}) {
        for (uint32_t ticks : {1u, 3u}) {
            kx5_set_frame_ticks60(ticks); // frames, not ticks, count
            warps w;
            w.arm(1, human);
            w.event = 4;
            uint8_t* m = w.car + car_layout_of(human).at[CAR_MOTION];
            put_le32(w.car + car_layout_of(human).at[CAR_STATS] + 156, 1);
            for (int frame = 1; frame <= 41; frame++) {
                // Refilled before each update, so a zero read afterwards was written by this
                // frame's update and not left from an earlier one.
                put_le32(m + 8, 77);
                // The high half is non-zero on purpose: the car's 16-bit angle must come out as
                // 0x0100, without 0x1234.
                put_le32(m + 44, 0x12340100);
                world_warps_update(&w.c);
                const int32_t stat = w.at(human, CAR_STATS, 156);
                if (frame <= 9) {
                    EXPECT_EQ(w.at(human, CAR_MOTION, 8), 0) << frame;
                }
                if (frame == 9) {
                    EXPECT_EQ(w.at(human, CAR_MOTION, 32), 0);
                }
                if (frame == 10) {
                    EXPECT_EQ(w.at(human, CAR_MOTION, 32), 5000);
                    EXPECT_EQ(w.at(human, CAR_MOTION, 40), 700);
                    // The word started at 1; it reads 0 on the frame of the move and 1 again from
                    // frame 11 on.
                    EXPECT_EQ(stat, 0);
                    EXPECT_EQ(int32_t(le32(w.effect + 236)), 6000);
                }
                if (frame >= 11) {
                    EXPECT_EQ(stat, 1) << frame;
                }
                EXPECT_EQ(w.warp(1)[0], frame < 40 ? 1 : 0) << frame;
                EXPECT_EQ(le32(w.effect + 8), frame < 40 ? 1u : 0u);
            }
            // The log spans all 41 frames, so each of these calls must happen exactly once and in
            // this order.
            const std::vector<std::string> expect_human = {"clear", "find 5000", "zone 9", "floor 700", "drive 1"};
            std::vector<std::string> expect = expect_human;
            // A computer car gets one more call, and the route nodes for event 4 and warp 1, 59
            // and 61.
            if (!human) {
                expect.back() = "drive 0";
                expect.push_back("place");
            }
            EXPECT_EQ(w.calls, expect);
            if (human) {
                EXPECT_EQ(le32(w.car + 24), 6000u) << "the camera follows";
                EXPECT_EQ(le16(w.car + 12), 0x0100) << "the low half of the body angle";
            } else {
                EXPECT_EQ(le16(w.car + 1324), 59);
                EXPECT_EQ(le32(w.car + 1468), 61u);
            }
            EXPECT_EQ(le16(w.warp(1) + 4), 40) << "an ended warp is not counted";
        }
    }
}

TEST_F(Warps, ComputerCarsTakeTheRouteNodesOfTheirEventAndWarp)
{
    const struct {
        int32_t event;
        int warp;
        int16_t node;
        int32_t next; // -1: left alone
    } rows[] = {{1, 0, 53, 74}, {3, 0, 49, 86}, {3, 2, 88, 87}, {5, 1, 60, 59}, {8, 0, 81, 79},
                {8, 1, 11, 0},  {8, 2, 134, 66}, {0, 1, -1, -1}, {2, 1, -1, -1}, {9, 0, -1, -1}};
    for (const auto& r : rows) {
        warps w;
        w.arm(r.warp, false);
        w.event = r.event;
        // All ones read back as -1, so a row of -1 passes only if the update left both route
        // fields alone.
        put_le16(w.car + 1324, 0xffff);
        put_le32(w.car + 1468, 0xffffffff);
        // With nine frames already counted, the single update below is the tenth, the one that
        // moves the car.
        put_le16(w.warp(r.warp) + 4, 9);
        world_warps_update(&w.c);
        EXPECT_EQ(int16_t(le16(w.car + 1324)), r.node) << r.event << " " << r.warp;
        EXPECT_EQ(int32_t(le32(w.car + 1468)), r.next);
        EXPECT_EQ(le32(w.car + CAR_AI.at[CAR_MOTION] + 32), 5000u) << "moved in every event";
    }
}

// The route-node table whole: every event type and every warp.
TEST_F(Warps, TheRouteNodeTableWhole)
{
    // Events 0, 2 and 9 touch no node. In events 3 to 7 warps 1 and 2 share a pair, and only event
    // 8 has three different ones.
    const struct {
        int32_t event;
        int16_t cells[3][2]; // warps 0, 1, 2; {-1, -1}: left alone
    } rows[] = {
        {0, {{-1, -1}, {-1, -1}, {-1, -1}}}, {1, {{53, 74}, {53, 74}, {53, 74}}}, {2, {{-1, -1}, {-1, -1}, {-1, -1}}},
        {3, {{49, 86}, {88, 87}, {88, 87}}}, {4, {{55, 82}, {59, 61}, {59, 61}}}, {5, {{2, 0}, {60, 59}, {60, 59}}},
        {6, {{69, 67}, {51, 52}, {51, 52}}}, {7, {{9, 46}, {38, 47}, {38, 47}}}, {8, {{81, 79}, {11, 0}, {134, 66}}},
        {9, {{-1, -1}, {-1, -1}, {-1, -1}}},
    };
    for (const auto& r : rows) {
        for (int k = 0; k < 3; k++) {
            warps w;
            w.arm(k, false);
            w.event = r.event;
            put_le16(w.car + 1324, 0xffff);
            put_le32(w.car + 1468, 0xffffffff);
            put_le16(w.warp(k) + 4, 9);
            world_warps_update(&w.c);
            EXPECT_EQ(int16_t(le16(w.car + 1324)), r.cells[k][0]) << r.event << " " << k;
            EXPECT_EQ(int32_t(le32(w.car + 1468)), r.cells[k][1]) << r.event << " " << k;
        }
    }
}

TEST_F(Warps, AnInactiveWarpIsSkipped)
{
    warps w;
    w.arm(0, true);
    w.warp(0)[0] = 0;
    // An active record would move the car on this update; a count still at 9 shows that the skip
    // comes before the counting.
    put_le16(w.warp(0) + 4, 9);
    world_warps_update(&w.c);
    EXPECT_EQ(le16(w.warp(0) + 4), 9);
    EXPECT_TRUE(w.calls.empty());
}

struct WarpsTable : kit::guest_process {
    kit::call_log log;
    WarpsTable()
    {
        bind({rt_bind_world_warps});
        kit::stand_in(log, {0x4300e8, 0x42cba8, 0x43033c, 0x430368, 0x42d470, 0x474508, 0x432940});
    }
};

TEST_F(WarpsTable, TheTenthFrameCallsTheGameWithTheCarsBlocks)
{
    const uint32_t car = car_human_at(0);
    g_wr8(WARP_RECORDS + 40, 1);
    g_wr8(WARP_RECORDS + 41, 1);
    // Offset 44 is record 1's frame count, 40 + 4, so the call below is its tenth frame.
    g_wr16(WARP_RECORDS + 44, 9);
    g_wr32(WARP_RECORDS + 40 + 32, car);
    g_wr32(WARP_RECORDS + 40 + 20, 100);
    rt_call(0x45450c, nullptr, 0);
    EXPECT_EQ(g_rd32(car + CAR_PLAYER.at[CAR_MOTION] + 32), 100u);
    const uint32_t probes = car + CAR_PLAYER.at[CAR_PROBES];
    // The first, third and fourth calls take the address of the car's probes block; the last takes
    // the car itself and 1 for human.
    EXPECT_EQ(log.lines, (std::vector<std::string>{
                             kit::call_line("4300e8", {probes}), kit::call_line("42cba8", {100, 0, 0}),
                             kit::call_line("43033c", {probes, 0}), kit::call_line("430368", {probes, 0}),
                             kit::call_line("42d470", {car, 1})}));
}

} // namespace
} // namespace warps_test
