// The listener: a position in a view's camera frame gives the distance and
// lateral offset the 3D play reads; the defaults of its block and of the
// sound settings.
#include "game/platform/sound_listener.h"
#include "kit/calls.h"
#include "kit/sound.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace sound_listener_test {
namespace {

// Places a sound relative to one or two camera views and checks the distance and lateral offset
// written to the listener's fixed words. Each view has a translation vector and a matrix in guest
// memory, and the logged callbacks hand out their addresses by view number. A test moves the sound
// or a view, calls the locate function and reads the words back. The defaults must be written
// first, because the clamp limits are among them.
struct Listener : pf_test::Platform {
    kit::call_log log;
    rt_callbacks cb{};
    uint32_t frame = 0, position = 0;
    uint32_t translation[2] = {0, 0}, matrix[2] = {0, 0};

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(start(snd_test::sound_image()));
        for (int v = 0; v < 2; v++) {
            translation[v] = scratch.alloc(12);
            // Only the diagonal is set, so the axes do not mix and the expected values follow from
            // position plus translation alone.
            matrix[v] = scratch.words({4096, 0, 0, 0, 4096, 0, 0, 0, 4096});
        }
        position = scratch.alloc(12);
        // TearDown has to pop the same 2048 bytes that are pushed here.
        frame = rt_frame_push(2048);
        cb = log.callbacks(frame);
        log.answer = [this](const std::string& name, const std::vector<uint32_t>& w) -> uint32_t {
            // View 1 gets its own vector and matrix, and any other view number gets those of view
            // 0. Calls with other names go on to the log's default handling.
            if (name == "494e64")
                return translation[w[0] == 1];
            if (name == "494e84")
                return matrix[w[0] == 1];
            return kit::call_log::pass_on(name, w);
        };
        sound_listener_defaults(&cb);
    }
    void TearDown() override { rt_frame_pop(2048); }

    void put(uint32_t at, int32_t x, int32_t y, int32_t z)
    {
        g_wr32(at, uint32_t(x));
        g_wr32(at + 4, uint32_t(y));
        g_wr32(at + 8, uint32_t(z));
    }
    int32_t word(uint32_t at) { return int32_t(g_rd32(at)); }
};

TEST_F(Listener, OneViewGivesTheClampedDistanceAndTheUnclampedLateralOffset)
{
    struct row {
        int32_t p[3], t[3];
        int32_t distance, lateral;
    };
    // Position plus translation is halved first and clamped afterwards: 10000 / 2 = 5000 is the
    // lateral offset, while the distance uses 3357. In the fourth row (1000 + 200) / 2 = 600 and
    // 1600 / 2 = 800. The last row needs truncation toward zero, since rounding -3 / 2 down would
    // give a distance of 2.
    const row rows[] = {
        {{500, -20, 7}, {-500, 20, -7}, 0, 0},       // the sound sits on the camera
        {{10000, 0, 0}, {0, 0, 0}, 3357, 5000},      // x clamps, the offset keeps x / 2
        {{-9000, 0, 0}, {0, 0, 0}, 3357, -4500},
        {{1000, 1600, 0}, {200, 0, 0}, 1000, 600},   // 600^2 + 800^2 = 1000^2
        {{0, 0, 3}, {0, 0, 0}, 1, 0},                // 3 / 2 truncates to 1
        {{0, 0, -3}, {0, 0, 0}, 1, 0},
    };
    for (const row& r : rows) {
        put(position, r.p[0], r.p[1], r.p[2]);
        put(translation[0], r.t[0], r.t[1], r.t[2]);
        EXPECT_EQ(sound_listener_locate(&cb, position, 0), uint32_t(r.distance)) << r.p[0];
        EXPECT_EQ(word(0xc8500c), r.distance);
        EXPECT_EQ(word(0xc85058), r.lateral);
        EXPECT_EQ(g_rd32(0xc85014), matrix[0]);
        EXPECT_EQ(g_rd32(0xc85018), translation[0]);
    }
}

TEST_F(Listener, TwoViewsTakeTheNearerAndView0WinsATie)
{
    struct row {
        int32_t t1x; // view 1's translation; view 0 sits at 0
        uint32_t distance, lateral, result;
    };
    put(position, 400, 0, 0);
    // View 0 sees (400 + 0) / 2 = 200 throughout. View 1 sees (400 - 600) / 2 = -100, then -200,
    // then (400 + 600) / 2 = 500.
    const row rows[] = {
        {-600, 100, uint32_t(-100), uint32_t(-100)}, // view 1 nearer: its offset is the result too
        {-800, 200, 200, 200},                       // equal distances: view 0's offset stays; result d1
        {600, 200, 200, 500},                        // view 1 farther: result d1
    };
    for (const row& r : rows) {
        put(translation[1], r.t1x, 0, 0);
        const uint32_t result = sound_listener_locate(&cb, position, uint32_t(-1));
        EXPECT_EQ(g_rd32(0xc8500c), r.distance) << r.t1x;
        EXPECT_EQ(g_rd32(0xc85058), r.lateral) << r.t1x;
        // The return value can differ from the stored distance, -100 against 100 in the first row
        // and 500 against 200 in the last, so the distance has to be read from its word.
        EXPECT_EQ(result, r.result) << r.t1x;
    }
}

TEST_F(Listener, SquareRootsAreFloors)
{
    // 33808347 is 3 x 3357^2, the sum for three axes at the clamp, and its root 5814 stays just
    // under the default 5815. The largest input gives 65535, because 65536 squared no longer fits
    // 32 bits.
    for (auto [v, root] : std::vector<std::pair<uint32_t, uint32_t>>{
             {0, 0}, {1, 1}, {3, 1}, {4, 2}, {999999, 999}, {1000000, 1000}, {33808347, 5814}, {0xffffffff, 65535}})
        EXPECT_EQ(pf_isqrt(v), root) << v;
}

TEST_F(Listener, DefaultsAreWrittenInTheirOrder)
{
    g_fill(0xc8500c, 0x55, 0xc850bc - 0xc8500c);
    sound_listener_defaults(&cb);
    sound_settings_defaults(&cb);
    EXPECT_EQ(word(0xc85040), 5815);
    EXPECT_EQ(word(0xc85048), 3357);
    EXPECT_EQ(word(0xc8504c), -3357);
    EXPECT_EQ(word(0xc85034), 2);
    EXPECT_EQ(word(0xc85054), 500);
    EXPECT_EQ(g_rd32(0xc8500c), 0x55555555u); // results are not defaults
    EXPECT_EQ(word(0xc85060), 24);
    EXPECT_EQ(word(0xc85074), 45);
    EXPECT_EQ(word(0xc8509c), 99);
    EXPECT_EQ(word(0xc850ac), 128);
    EXPECT_EQ(g_rd32(0xc85064), 0x55555555u); // +4 and +12 are left alone
    EXPECT_EQ(g_rd32(0xc8506c), 0x55555555u);
}

// Both blocks' defaults whole: the listener's nine words and the settings' 21;
// the settings' words +4 and +12 are not defaults.
TEST_F(Listener, BothBlocksDefaultsWhole)
{
    // SetUp has already written the defaults once, so they are overwritten with a pattern before
    // the second run. Many defaults are 0, and on cleared memory a missed write would go
    // unnoticed.
    g_fill(0xc8500c, 0x55, 0xc850bc - 0xc8500c);
    sound_listener_defaults(&cb);
    sound_settings_defaults(&cb);
    const std::pair<uint32_t, int32_t> words[] = {
        {0xc85044, 0},      {0xc85048, 3357},  {0xc8504c, -3357}, {0xc85038, 640},   {0xc8503c, -640},
        {0xc85034, 2},      {0xc85050, 5815},  {0xc85040, 5815},  {0xc85054, 500},
        {0xc85084, 32767},  {0xc85090, 32767}, {0xc850a4, 127},   {0xc850b4, 127},   {0xc85078, 32767},
        {0xc8507c, 0},      {0xc85088, 0},     {0xc85094, 0},     {0xc850a8, 0},     {0xc850b8, 0},
        {0xc85060, 24},     {0xc85068, 0},     {0xc85070, 24},    {0xc850a0, 0},     {0xc850ac, 128},
        {0xc850b0, 128},    {0xc85080, 32767}, {0xc8508c, 32767}, {0xc85098, 32767}, {0xc85074, 45},
        {0xc8509c, 99},     {0xc85064, 0x55555555}, {0xc8506c, 0x55555555},
    };
    for (const auto& [at, value] : words)
        EXPECT_EQ(word(at), value) << std::hex << at;
}

} // namespace
} // namespace sound_listener_test
