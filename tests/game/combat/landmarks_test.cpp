/*
 * Exercises the landmark routines by guest address: breaking and bringing down landmarks of kinds
 * a and b, the burning object and the falling mount. The state sits in one block at fixed
 * addresses, where each landmark has a record holding its flags, times, positions and directions.
 * A test sets the bytes that put a routine in a chosen phase, calls it once per frame, then reads
 * the block and counts the logged calls. Frame counters rise by one per call, and random draws are
 * replayed in the test from the same seed.
 */
#include "game/combat/landmarks.h"
#include "host/gamelib/core_rt.h"
#include "host/gamelib/kx5math.h"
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

namespace landmarks_test {
namespace
{

constexpr uint32_t JITTERED = 0x620000, BLAST = 0x620100, OBJECT = 0x630000, MOUNT_OBJECT = 0x631000;

uint32_t record(uint32_t k) { return LANDMARK_RECORDS + LANDMARK_SIZE * k; }
// Positions and objects are indexed by the piece number, while times, spins, directions and landed
// flags are indexed by slot, one lower. Piece 4 of landmark 1 therefore has its position at
// piece(1, 4) but its spin at record(1) + 124 + 24.
uint32_t piece(uint32_t k, uint32_t n) { return record(k) + 56 + 12 * n; }

void point(uint32_t at, int32_t x, int32_t y, int32_t z)
{
    const int32_t p[3] = {x, y, z};
    g_write(at, p, 12);
}

uint32_t call(uint32_t address, std::vector<uint32_t> words = {})
{
    return uint32_t(rt_call(address, words.data(), int(words.size())));
}

// The landmarks through their bindings, every game function they reach a
// recording stand-in; the jitter hands back one fixed point.
struct Landmarks : kit::guest_process {
    kit::call_log log;
    // Landmark 1 gets section 5 below, so 99 is a zone that does not match it.
    uint32_t split = 0, zone = 99;

    Landmarks()
    {
        write_data(mkgame::game_image());
        bind({rt_bind_gameplay});
        const std::pair<uint32_t, const char*> doubles[] = {{0x42f2dc, "carsys_world_section_disable"},
                                                            {0x44a40c, "math_jitter_pos"},
                                                            {0x470320, "objRegistrySetStep"},
                                                            {0x415bc4, "screen_flash_start"},
                                                            {0x48a738, "debrisBurstAt"},
                                                            {0x46cc54, "get_flag_520e90"},
                                                            {0x46f974, "music_call0"},
                                                            {0x46f980, "music_call"},
                                                            {0x46f990, "get_c85058"},
                                                            {0x46f988, "get_c8500c"},
                                                            {0x46f8b0, "sound_play"},
                                                            {0x4325a8, "carsys_landmark_tower_fallen_surfaces"},
                                                            {0x4325c8, "aiRoutePatchLandmarkTower"},
                                                            {0x42cba8, "grp_find_zone"},
                                                            {0x4508f4, "fx_explosion12"},
                                                            {0x450984, "fx_explosion16"},
                                                            {0x450a10, "fx_explosion24"},
                                                            {0x450aa0, "fx_explosion48"},
                                                            {0x45109c, "fx_smoke"}};
        for (auto [address, name] : doubles)
            log.stand_in(address, name);
        log.answer = [this](const std::string& name, const std::vector<uint32_t>&) -> uint32_t {
            if (name == "math_jitter_pos")
                return JITTERED;
            if (name == "get_flag_520e90")
                return split;
            if (name == "get_c8500c")
                return 0x70; // the listener's volume
            if (name == "get_c85058")
                return 0x30; // the listener's pan
            if (name == "grp_find_zone")
                return zone;
            return 0;
        };
        g_wr16(GAME_TICKS60, 1);
        g_wr32(GAME_FPS, 60);
        kx5_srand(7);
        call(0x410700);
        g_wr16(OBJECT + 16, 1);
        for (uint32_t k = 1; k <= 4; k++) {
            // The piece number is read from the word at +16 of the object, so it must be written
            // before the piece is added. Pieces lie 10000 apart along x, which keeps a blast near
            // one of them far from the rest. BLAST is reused for each position, so the record
            // needs its own copy.
            g_wr16(OBJECT + 0x100 * k + 16, uint16_t(k));
            point(BLAST, 10000 * int32_t(k), 0, 0);
            call(0x4107f4, {OBJECT + 0x100 * k, BLAST, 1}); // pieces 1..4 of landmark 1
        }
        g_wr16(record(1) + 12, 5);
    }
    size_t count(const std::string& prefix) const { return log.starting(prefix).size(); }
};

// The block's records and the fields the tests reach by name, pinned whole.
TEST(LandmarkLayout, TheBlockRecordsAndFieldsWhole)
{
    // Record 10, the last of the 11, starts at 0x4f004c + 10 * 196 = 0x4f07f4, which is the
    // burning object's record, so the two views share those bytes.
    const landmark_record l = landmark_at(0);
    const burn_record b = burning_object;
    const auto lm = [](auto f) { return int64_t(f.address()) - 0x4f004c; };
    const auto bo = [](auto f) { return int64_t(f.address()) - 0x4f07f4; };
    const auto mo = [](auto f) { return int64_t(f.address()) - 0x4f08e0; };
    const std::pair<int64_t, int64_t> fields[] = {
        {LANDMARKS, 0x4f0000}, {LANDMARK_RECORDS, 0x4f004c}, {LANDMARK_SIZE, 196}, {LANDMARK_COUNT, 11},
        {BURN_RECORD, 0x4f07f4}, {BURN_POINTS, 0x4f082c}, {DEBRIS_POINTS, 0x4f087c}, {MOUNT, 0x4f08e0},
        {MOUNT_POINT, 0x4f003c}, {MOUNT_JITTERED, 0x4f0048}, {TRAIL_FRAMES, 0x4f11d8}, {GROUND_ZONES, 0x4fca18},
        {lm(l.active()), 0}, {lm(l.breaking()), 1}, {lm(l.end_time()), 2}, {lm(l.rate()), 3}, {lm(l.done()), 4},
        {lm(l.landed()), 6}, {lm(l.counter()), 10}, {lm(l.section()), 12}, {lm(l.start_times()), 16},
        {lm(l.durations()), 26}, {lm(l.objects()), 36}, {lm(l.position(0)), 56}, {lm(l.position(4)), 104},
        {lm(l.spin(0)), 124}, {lm(l.spin(4)), 156}, {lm(l.direction(0)), 164}, {lm(l.direction(3)), 188},
        {bo(b.burning()), 0}, {bo(b.countdown()), 1}, {bo(b.end_time()), 2}, {bo(b.rate()), 3}, {bo(b.done()), 4},
        {bo(b.landed()), 5}, {bo(b.counter()), 6}, {bo(b.collapse_time()), 8}, {bo(b.fall_time()), 10},
        {bo(b.object()), 12}, {bo(b.position()), 16}, {bo(b.spin()), 28}, {bo(b.velocity()), 36},
        {bo(b.direction()), 48},
        {mo(tower.state()), 0}, {mo(tower.step()), 1}, {mo(tower.locked()), 2}, {mo(tower.fall()[0]), 4},
        {mo(tower.fall()[1]), 6}, {mo(tower.fall()[2]), 8}, {mo(tower.fall()[3]), 10}, {mo(tower.node()), 12},
        {mo(tower.parts()), 16}, {mo(tower.pivot()), 28}, {mo(tower.angles()[0]), 40}, {mo(tower.angles()[1]), 42},
        {mo(tower.angles()[2]), 44}, {MOUNT_FALLEN_TILT, 1092},
    };
    // Rows carry no names, so the index tells which one failed. The offsets follow from the
    // strides: position(4) is 56 + 4 * 12 = 104, spin(4) is 124 + 4 * 8 = 156, and direction(3) is
    // 164 + 3 * 8 = 188, which ends at the record size of 196.
    for (size_t i = 0; i < std::size(fields); i++)
        EXPECT_EQ(fields[i].first, fields[i].second) << i;
}

// The four kind-a landmarks' spin triples by slot, whole.
TEST_F(Landmarks, EachKindALandmarkSpinsItsSlotsByItsOwnTriples)
{
    // Rows are landmarks 1 to 4 and columns are slots. Each triple takes 8 bytes in the record, of
    // which the test reads 6, so slot 2 of landmark 1, (-15, 0, 0), is read at +140.
    const int16_t spins[4][4][3] = {{{-7, 0, 0}, {7, 0, 0}, {-15, 0, 0}, {-20, 0, 0}},
                                    {{0, 7, 0}, {0, -7, 0}, {0, 15, 0}, {0, 20, 0}},
                                    {{7, 0, 0}, {-7, 0, 0}, {15, 0, 0}, {20, 0, 0}},
                                    {{0, -7, 0}, {0, 7, 0}, {0, -15, 0}, {0, -20, 0}}};
    for (uint32_t k = 1; k <= 4; k++) {
        g_wr8(record(k), 1);
        call(0x410b34, {k});
        for (uint32_t j = 0; j < 4; j++)
            for (uint32_t i = 0; i < 3; i++)
                EXPECT_EQ(int16_t(g_rd16(record(k) + 124 + 8 * j + 2 * i)), spins[k - 1][j][i])
                    << k << " " << j << " " << i;
    }
}

TEST_F(Landmarks, ABlastWithin800OfAPieceBreaksItOnce)
{
    // Nearness is judged per axis and must stay below 800: (0, -799, 799) breaks although it is
    // about 1130 away. The row with zone 5 breaks from 5000 off because the zone equals the
    // landmark's section.
    const struct {
        int32_t dx, dy, dz;
        uint32_t zone;
        bool breaks;
    } cases[] = {{799, 0, 0, 99, true},   {800, 0, 0, 99, false}, {0, -799, 799, 99, true},
                 {0, 0, -800, 99, false}, {5000, 0, 0, 5, true},  {-799, 0, 0, 99, true}};
    for (auto c : cases) {
        SCOPED_TRACE(std::to_string(c.dx) + "," + std::to_string(c.dy) + "," + std::to_string(c.dz));
        g_wr8(record(1) + 1, 0);
        g_wr8(record(1) + 4, 0);
        zone = c.zone;
        point(BLAST, 30000 + c.dx, c.dy, c.dz); // near piece 3
        log.lines.clear();
        call(0x410890, {BLAST});
        EXPECT_EQ(g_rd8(record(1) + 1), c.breaks ? 1 : 0);
        EXPECT_EQ(count("carsys_world_section_disable(5)"), c.breaks ? 1u : 0u);
        // A second blast finds it breaking: nothing more.
        call(0x410890, {BLAST});
        EXPECT_EQ(count("carsys_world_section_disable("), c.breaks ? 1u : 0u);
    }
}

// A break of kind A draws, per slot: a duration (20, or rand >> 9 after a
// draw above 10751), a direction (rand / 8, rand / 8, 4095) and a start time
// (rand >> 9) + 40; then the top's start (rand >> 9) + 60.
TEST_F(Landmarks, ABreakDrawsItsSlotsTimesAndDirections)
{
    const uint32_t r = record(1);
    g_wr8(r, 1);
    g_wr8(r + 1, 0);
    g_wr8(r + 4, 0);
    kx5_srand(11);
    call(0x410b34, {1});
    // Seeding again with 11 gives the test the same stream the routine drew from, so the draws
    // below must keep the routine's order and number; one draw too many shifts the values that
    // follow.
    kx5_srand(11);
    int32_t start[4];
    for (uint32_t j = 0; j < 4; j++) {
        SCOPED_TRACE(j);
        // The first draw only decides: above 10751 a second draw supplies the duration, otherwise
        // it is 20 and no second draw is made. The second draw is not compared again, so a
        // duration below 20 is possible.
        const int32_t duration = kx5_rand() > 10751 ? kx5_rand() >> 9 : 20;
        // Separate declarators are evaluated from left to right, which keeps dx ahead of dy in the
        // stream.
        const int32_t dx = kx5_rand() / 8, dy = kx5_rand() / 8;
        start[j] = (kx5_rand() >> 9) + 40;
        EXPECT_EQ(int16_t(g_rd16(r + 26 + 2 * j)), duration);
        EXPECT_EQ(int16_t(g_rd16(r + 164 + 8 * j)), dx);
        EXPECT_EQ(int16_t(g_rd16(r + 164 + 8 * j + 2)), dy);
        EXPECT_EQ(int16_t(g_rd16(r + 164 + 8 * j + 4)), 4095);
    }
    // Slot 3 also consumes a start draw in the loop above, but its stored time is replaced by the
    // top's own draw, so it is left out here.
    for (uint32_t j = 0; j < 3; j++)
        EXPECT_EQ(int16_t(g_rd16(r + 16 + 2 * j)), start[j]) << j;
    EXPECT_EQ(int16_t(g_rd16(r + 22)), (kx5_rand() >> 9) + 60) << "the top, slot 3";
}

TEST_F(Landmarks, BreakingOnlyAnActiveWholeLandmark)
{
    const struct {
        uint32_t offset;
        uint8_t value;
    } blockers[] = {{0, 0}, {1, 1}, {4, 1}};
    // Each row spoils one condition of an otherwise breakable landmark: inactive, already breaking
    // or already done.
    for (auto b : blockers) {
        g_wr8(record(1), 1);
        g_wr8(record(1) + 1, 0);
        g_wr8(record(1) + 4, 0);
        g_wr8(record(1) + b.offset, b.value);
        log.lines.clear();
        call(0x410b34, {1});
        EXPECT_TRUE(log.lines.empty()) << b.offset;
    }
    // Indexes beyond the block change nothing.
    const std::vector<uint8_t> before(g_span(LANDMARKS, LANDMARKS_SIZE).begin(),
                                      g_span(LANDMARKS, LANDMARKS_SIZE).end());
    // The three indexes are one past the last landmark, -1 as an unsigned word, and a far value,
    // so a missing upper bound or a signed comparison could show as a changed block.
    for (uint32_t k : {11u, 0xffffffffu, 1000u})
        call(0x410b34, {k});
    call(0x4114c0, {6});
    call(0x411dc8, {BLAST, 5});
    call(0x411de8, {BLAST, uint32_t(-1)});
    call(0x4107f4, {OBJECT, BLAST, 11});
    g_wr16(OBJECT + 0x700 + 16, 5);
    call(0x4107f4, {OBJECT + 0x700, BLAST, 2});
    call(0x4125a8, {OBJECT, 3});
    std::vector<uint8_t> after(g_span(LANDMARKS, LANDMARKS_SIZE).begin(), g_span(LANDMARKS, LANDMARKS_SIZE).end());
    after[record(2) - LANDMARKS] = 0; // a piece number beyond five still marks its landmark active
    EXPECT_EQ(after, before);
}

// A kind-b piece goes into landmark 5 + index at the fixed place (0, -42, 240),
// whatever the word between.
TEST_F(Landmarks, AKindBPieceIsAddedAtItsFixedPlace)
{
    g_wr16(OBJECT + 16, 2);
    call(0x4112a4, {OBJECT, 0x1234, 1});
    const uint32_t r = 0x4f004c + 196 * 6;
    EXPECT_EQ(g_rd8(r), 1);
    EXPECT_EQ(g_rd32(r + 36 + 8), OBJECT);
    EXPECT_EQ(int32_t(g_rd32(r + 56 + 24)), 0);
    EXPECT_EQ(int32_t(g_rd32(r + 56 + 28)), -42);
    EXPECT_EQ(int32_t(g_rd32(r + 56 + 32)), 240);
}

// Pieces 1 to 3 land at frame 2: each crash is positioned and played with the
// listener's volume halved and its pan, each read from its own cell.
TEST_F(Landmarks, CrashSoundsTakeVolumeAndPanInTheirPlaces)
{
    for (uint32_t variant : {0u, 1u}) {
        split = variant;
        const uint32_t r = record(1);
        g_wr8(r + 1, 1);
        g_wr8(r + 3, 30);
        g_wr16(r + 10, 1);
        for (uint32_t j = 0; j < 4; j++) {
            // A piece lands when the counter reaches start plus duration: 1 + 1 = 2 for the first
            // three, and the counter goes from 1 to 2 in this call. The top starts at 100, so it
            // takes no part.
            g_wr16(r + 16 + 2 * j, j < 3 ? 1 : 100);
            g_wr16(r + 26 + 2 * j, 1);
            g_wr8(r + 6 + j, 0);
        }
        log.lines.clear();
        call(0x410df4);
        const std::vector<std::string> plays = log.starting("sound_play(");
        ASSERT_EQ(plays.size(), 6u);
        for (size_t i = 0; i < 6; i++)
            EXPECT_EQ(plays[i], kit::call_line("sound_play", {i % 2 ? 19u : 4u, 0x38, 0x30, 99}));
        if (variant)
            EXPECT_EQ(log.starting("music_call(")[0], kit::call_line("music_call", {piece(1, 1), 0xffffffff}));
        else
            EXPECT_EQ(log.starting("music_call0(")[0], kit::call_line("music_call0", {piece(1, 1)}));
        EXPECT_EQ(g_rd8(r + 6 + 2), 1);
        // All three down: the last blasts, the flash and the registry step, once.
        EXPECT_EQ(count("objRegistrySetStep(fa0,1,1,c8)"), 1u);
        EXPECT_EQ(g_rd8(r + 4), 1);
        g_wr8(r + 4, 0);
    }
}

TEST_F(Landmarks, TheTopComesDownEveryFrameAndTheEndByteWraps)
{
    const uint32_t r = record(1);
    g_wr8(r + 1, 1);
    g_wr8(r + 3, 30);
    g_wr8(r + 4, 1);
    for (uint32_t j = 0; j < 4; j++) {
        // The first three slots count as landed and done is set, so the calls below concern slot
        // 3, which starts at frame 5 and lasts 100 frames.
        g_wr16(r + 16 + 2 * j, j < 3 ? 1 : 5);
        g_wr16(r + 26 + 2 * j, j < 3 ? 1 : 100);
        g_wr8(r + 6 + j, j < 3);
    }
    g_wr16(r + 10, 3);
    for (int frame = 0; frame < 4; frame++)
        call(0x410df4);
    // Frames 5, 6 and 7 each burst the top (piece 4, slot 3, flag 0).
    const std::string top = kit::call_line(
        "debrisBurstAt", {OBJECT + 0x400, piece(1, 4), r + 164 + 24, r + 124 + 24, 0, 100, 20, 200, 0});
    EXPECT_EQ(count(top), 3u);
    // All down at frame 109: the end byte 129 reads as -127, so breaking stops at once.
    g_wr8(r + 6 + 3, 1);
    // The end byte is the frame on which the last piece is found down plus 20: 109 + 20 = 129, and
    // as a signed byte 129 - 256 = -127, which frame 109 has already passed.
    g_wr16(r + 10, 108);
    call(0x410df4);
    EXPECT_EQ(g_rd8(r + 2), 129);
    EXPECT_EQ(g_rd8(r + 1), 0);
    // At frame 51 the end byte is 71: breaking goes on until then.
    g_wr8(r + 1, 1);
    // Cleared so that the 71 below, 51 + 20, can only come from this call.
    g_wr8(r + 2, 0);
    g_wr16(r + 10, 50);
    call(0x410df4);
    EXPECT_EQ(g_rd8(r + 2), 71);
    EXPECT_EQ(g_rd8(r + 1), 1);
}

// A kind-b landmark's last blasts repeat every frame while both its pieces are down.
TEST_F(Landmarks, KindBRepeatsItsLastBlastsUntilItsEnd)
{
    const uint32_t r = record(6);
    g_wr8(r + 1, 1);
    g_wr8(r + 3, 30);
    for (uint32_t j = 0; j < 2; j++) {
        g_wr16(r + 16 + 2 * j, 1);
        g_wr16(r + 26 + 2 * j, 1);
    }
    // Piece 1's object: its debris burst hides it by its byte +18 alone.
    g_wr32(r + 36 + 4, OBJECT);
    g_wr8(OBJECT + 18, 1);
    // The neighbour at +19 holds a marker, because a 16-bit write to +18 would clear it too.
    g_wr8(OBJECT + 19, 0x5a);
    for (int frame = 0; frame < 3; frame++)
        call(0x4116b0);
    EXPECT_EQ(g_rd8(OBJECT + 18), 0);
    EXPECT_EQ(g_rd8(OBJECT + 19), 0x5a);
    // Down from frame 2: frames 2 and 3 each blast, and each crash again within the landing window.
    EXPECT_EQ(count(kit::call_line("objRegistrySetStep", {4005, 1, 1, 200})), 2u);
    EXPECT_EQ(count("sound_play("), 8u);
    EXPECT_EQ(g_rd8(r + 2), 22);
    EXPECT_EQ(g_rd8(r + 4), 1);
    // The counter goes from 21 to 22, and reaching the end byte is enough to stop.
    g_wr16(r + 10, 21);
    call(0x4116b0);
    EXPECT_EQ(g_rd8(r + 1), 0);
}

TEST_F(Landmarks, TheMountFallsPastTilt1092AndChangesTheArenaOnce)
{
    call(0x412564, {MOUNT_OBJECT});
    g_wr8(MOUNT, 1);
    g_wr8(MOUNT + 1, 10);
    // The fall begins at frame 5, held at +10, and the frame counter at +8 is set to the same
    // number. With 992 at +40 and a speed of 99 at +4 the first call gives 1091.
    g_wr16(MOUNT + 10, 5);
    g_wr16(MOUNT + 8, 5);
    g_wr16(MOUNT + 40, 992);
    g_wr16(MOUNT + 4, 99);
    log.lines.clear();
    call(0x411fcc); // t = 6: tilt 1091
    EXPECT_EQ(g_rd16(MOUNT + 40), 1091);
    EXPECT_EQ(g_rd8(MOUNT + 2), 0);
    g_wr16(MOUNT + 4, 1);
    call(0x411fcc); // t = 7: 1092, not past it
    EXPECT_EQ(g_rd8(MOUNT + 2), 0);
    EXPECT_EQ(count("carsys_landmark_tower_fallen_surfaces("), 0u);
    call(0x411fcc); // t = 8: past it
    // The tilt that passed 1092 is cut back to it, and the mount is then locked with its state
    // cleared.
    EXPECT_EQ(g_rd16(MOUNT + 40), 1092);
    EXPECT_EQ(g_rd8(MOUNT + 2), 1);
    EXPECT_EQ(g_rd8(MOUNT), 0);
    for (int i = 0; i < 5; i++)
        call(0x411fcc);
    EXPECT_EQ(count("carsys_landmark_tower_fallen_surfaces("), 1u);
    EXPECT_EQ(count("aiRoutePatchLandmarkTower("), 1u);
    EXPECT_EQ(count("sound_play("), 4u);
    EXPECT_EQ(log.starting("sound_play(")[0], kit::call_line("sound_play", {62, 0, uint32_t(-640), 99}));
    // The mount's matrix is tilted by 1092.
    kx5_matrix m;
    const kx5_angles a = {{1092, 0, int16_t(g_rd16(MOUNT + 44))}};
    kx5_build_matrix(&a, &m);
    for (uint32_t i = 0; i < 9; i++)
        EXPECT_EQ(int32_t(g_rd32(MOUNT_OBJECT + 4 + 4 * i)), m.m[i]) << i;
}

TEST_F(Landmarks, TheMountTiltsFasterEveryFifthFrame)
{
    call(0x412564, {MOUNT_OBJECT});
    g_wr8(MOUNT, 1);
    g_wr8(MOUNT + 1, 10);
    g_wr16(MOUNT + 10, 0);
    g_wr16(MOUNT + 4, 1);
    std::vector<int16_t> tilts;
    for (int i = 0; i < 11; i++) {
        call(0x411fcc);
        tilts.push_back(int16_t(g_rd16(MOUNT + 40)));
    }
    // Five steps of 1 give 5, five steps of 2 give 15, and the eleventh step, of 3, gives 18.
    EXPECT_EQ(tilts, (std::vector<int16_t>{1, 2, 3, 4, 5, 7, 9, 11, 13, 15, 18}));
}

// Before its fall the mount flares: each effect frame jitters its flare point twice, then fires at its
// effect point once; at the fall time the four start points smoke, not the fall points after them.
TEST_F(Landmarks, TheMountFlaresTwiceAnEffectFrameAndSmokesFourStartPoints)
{
    call(0x412564, {MOUNT_OBJECT});
    g_wr8(MOUNT, 1);
    g_wr8(MOUNT + 1, 2);
    g_wr16(MOUNT + 10, 40);
    log.lines.clear();
    for (int i = 0; i < 39; i++)
        call(0x411fcc);
    const size_t flares = count(kit::call_line("math_jitter_pos", {0x4e66b0, 41, 81, 81}));
    const size_t frames = count(kit::call_line("fx_explosion16", {0x4f003c, 0})) +
                          count(kit::call_line("fx_explosion24", {0x4f003c, 0}));
    // Without this a run with no effect frames would pass the next check as 0 = 0. Either blast
    // size marks one effect frame, which is why the two counts are added.
    EXPECT_GT(frames, 0u);
    EXPECT_EQ(flares, 2 * frames);
    log.lines.clear();
    call(0x411fcc); // t = 40
    for (uint32_t at : {0x4e6644u, 0x4e6650u, 0x4e665cu, 0x4e6668u}) {
        EXPECT_EQ(count(kit::call_line("fx_explosion48", {at, 0})), 1u) << at;
        EXPECT_EQ(count(kit::call_line("fx_smoke", {at, 0})), 1u) << at;
    }
    // The start points lie 12 bytes apart, and 0x4e6674 is the next one in line, so a loop of five
    // would blast there.
    EXPECT_EQ(count(kit::call_line("fx_explosion48", {0x4e6674, 0})), 0u);
}

TEST_F(Landmarks, TheBurningObjectIgnitesOnlyWithAnObject)
{
    call(0x411b30, {1});
    // With no object the countdown byte is -1 and igniting leaves the record idle; adding the
    // object makes it 1 and lets the later call succeed.
    EXPECT_EQ(g_rd8(BURN_RECORD), 0);
    EXPECT_EQ(int8_t(g_rd8(BURN_RECORD + 1)), -1);
    point(BLAST, 1, 2, 3);
    call(0x4119e4, {OBJECT, BLAST});
    EXPECT_EQ(g_rd8(BURN_RECORD + 1), 1);
    call(0x411b30, {0x100}); // a byte: 0
    EXPECT_EQ(g_rd8(BURN_RECORD), 0);
    call(0x411b30, {1});
    EXPECT_EQ(g_rd8(BURN_RECORD), 1);
    EXPECT_EQ(int32_t(g_rd32(BURN_RECORD + 36 + 8)), -6);
    // It sinks from its collapse on.
    g_wr16(BURN_RECORD + 8, 2);
    g_wr16(BURN_RECORD + 10, 50);
    // The first call is frame 1 and leaves z at 3; the second is frame 2, the collapse time, where
    // the velocity of -6 gives 3 - 6 = -3.
    call(0x411b48);
    EXPECT_EQ(g_rd32(BURN_RECORD + 16 + 8), 3u);
    log.lines.clear();
    call(0x411b48);
    EXPECT_EQ(g_rd32(BURN_RECORD + 16 + 8), uint32_t(3 - 6));
    // The four addresses are the record's position at +16, direction at +48, spin at +28 and
    // velocity at +36. A landmark's top passes 0 in the place of the velocity.
    EXPECT_EQ(log.starting("debrisBurstAt(")[0],
              kit::call_line("debrisBurstAt", {OBJECT, 0x4f0804, 0x4f0824, 0x4f0810, 0x4f0818, 50, 20, 200, 0}));
    // Down at frame 52: its last blast and step once, and it stops burning.
    g_wr16(BURN_RECORD + 6, 51);
    call(0x411b48);
    EXPECT_EQ(g_rd8(BURN_RECORD + 5), 1);
    EXPECT_EQ(g_rd8(BURN_RECORD), 0);
    call(0x411b48);
    EXPECT_EQ(count(kit::call_line("objRegistrySetStep", {3005, 0, 1, 200})), 1u);
}

} // namespace
} // namespace landmarks_test
