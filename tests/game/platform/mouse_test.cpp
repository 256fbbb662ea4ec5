// The mouse against a recorded Windows: the swapped-buttons value, the axis
// values, the poll and moving the cursor.
#include "game/platform/mouse.h"
#include "host/runtime/guest_mem.h"
#include "kit/calls.h"
#include "kit/host.h"
#include "kit/platform.h"

#include <climits>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

namespace mouse_test {
namespace {

// Each test runs the pf_mouse functions on a context whose system calls land in a call log, and
// the log answers from the fixture's plain fields. A test therefore changes what the system says
// by assigning a field before the next call, then checks the returned record, the context or the
// logged call lines. The context keeps its button assignment between calls, while the record is
// handed in by the test. The last test instead goes through the bound guest addresses and reads
// the results from guest memory.
constexpr uint32_t FRAME = 0x3800000;

struct Mouse : kit::guest_process {
    kit::call_log log;
    rt_callbacks cb{};
    mouse_ctx c{};
    // What the recorded Windows answers.
    int32_t present = 1, buttons = 3, cursor_x = 100, cursor_y = 50, screen_w = 640, screen_h = 480;
    // Bit n of keys_down is the key with virtual-key code n, so only codes below 32 can be held
    // down. For open_result and read_result 0 means success; for to_client 0 means failure.
    uint32_t keys_down = 0, open_result = 0, read_result = 0, to_client = 1;
    std::string swap_value;

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(start_program(pf_test::platform_image()));
        cb = log.callbacks(FRAME);
        c = pf_mouse_ctx(&cb, FRAME);
        // Init reads the registry only while this is nonzero, and clears it.
        c.unread = 1;
        log.answer = [this](const std::string& name, const std::vector<uint32_t>& w) -> uint32_t {
            if (name == "GetSystemMetrics")
                return uint32_t(w[0] == 19 ? present : buttons);
            if (name == "GetAsyncKeyState")
                return (keys_down >> w[0]) & 1 ? 0x8000 : 0;
            if (name == "GetCursorPos") {
                g_wr32(w[0], uint32_t(cursor_x));
                g_wr32(w[0] + 4, uint32_t(cursor_y));
                return 1;
            }
            if (name == "ScreenToClient" || name == "ClientToScreen") {
                // The client area starts at screen position (1000,1000), so a cursor at 1100 is at
                // 100 in the client area. The point is shifted even when to_client is 0, so a
                // caller that ignored the result would show a plausible position.
                const int32_t d = name == "ClientToScreen" ? 1000 : -1000;
                g_wr32(w[1], g_rd32(w[1]) + uint32_t(d));
                g_wr32(w[1] + 4, g_rd32(w[1] + 4) + uint32_t(d));
                return to_client;
            }
            if (name == "4958d8")
                return uint32_t(screen_w);
            if (name == "4958e4")
                return uint32_t(screen_h);
            if (name == "4a8f34")
                return 0x30010;
            if (name == "4ac528")
                return open_result;
            if (name == "4ac5e4") {
                // The text is delivered even when read_result reports a failure, so that the
                // result, not the buffer, has to decide.
                g_strput(w[2], swap_value.c_str(), 79);
                return read_result;
            }
            // SetCursorPos gets 0 here too, so the 1 that a cursor move returns does not come from
            // its answer.
            return 0;
        };
    }
    mouse_state init()
    {
        mouse_state r{};
        pf_mouse_init(&c, &r);
        return r;
    }
};

TEST_F(Mouse, OnlyTheValueOneSwapsTheButtons)
{
    // "10" shows that a leading 1 is not enough. The last two rows hold "1" but fail in the read
    // or the open, and must leave the buttons unswapped.
    const struct {
        const char* value;
        uint32_t open, read;
        bool swapped;
    } cases[] = {{"1", 0, 0, true},  {"10", 0, 0, false}, {"0", 0, 0, false},
                 {"", 0, 0, false},  {"1", 0, 2, false},  {"1", 2, 0, false}};
    for (const auto& k : cases) {
        SCOPED_TRACE(std::string(k.value) + " open " + std::to_string(k.open) + " read " + std::to_string(k.read));
        log.lines.clear();
        swap_value = k.value;
        open_result = k.open;
        read_result = k.read;
        // The previous round's init cleared this; without setting it again the later rows would
        // never reach the registry.
        c.unread = 1;
        init();
        EXPECT_EQ(c.primary, k.swapped ? 2u : 1u);
        EXPECT_EQ(c.secondary, k.swapped ? 1u : 2u);
        EXPECT_EQ(c.middle, 4u);
        EXPECT_EQ(c.unread, 0u);
        // The key is opened under the current user by the path's text, and
        // closed only when it was opened.
        const std::vector<std::string> open = log.starting("4ac528(");
        ASSERT_EQ(open.size(), 1u);
        // The log prints arguments in hex: 80000001 is HKEY_CURRENT_USER.
        EXPECT_EQ(open[0].rfind("4ac528(3800008,80000001,", 0), 0u);
        EXPECT_EQ(g_str(FRAME + 96, 80), "Control Panel\\Mouse");
        EXPECT_EQ(log.starting("4ac590(").size(), k.open == 0 ? 1u : 0u);
        if (k.open == 0) {
            EXPECT_EQ(g_str(FRAME + 176, 80), "SwapMouseButtons");
        }
    }
}

TEST_F(Mouse, TheAssignmentIsReadOnceAndTheRereadOnlySwaps)
{
    swap_value = "0";
    init();
    swap_value = "1";
    log.lines.clear();
    init();
    EXPECT_EQ(c.primary, 1u);
    EXPECT_TRUE(log.starting("4ac528(").empty());
    pf_mouse_reread_swap(&c);
    EXPECT_EQ(c.primary, 2u);
    // A reread can turn the swap on but not off: after "1" has made primary 2, "0" leaves it at 2.
    swap_value = "0";
    pf_mouse_reread_swap(&c);
    EXPECT_EQ(c.primary, 2u);
}

TEST_F(Mouse, InitFillsTheRecordFromTheSystem)
{
    mouse_state r = init();
    EXPECT_EQ(r.present, 1);
    EXPECT_EQ(r.buttons, 3);
    EXPECT_EQ(r.x, -1);
    EXPECT_EQ(r.y, -1);
    EXPECT_EQ(r.width, 640);
    EXPECT_EQ(r.height, 480);
    EXPECT_EQ(r.range, 127);
    EXPECT_EQ(r.dead_zone, 25);
    present = 0;
    r = init();
    // The system would still answer 3, so the 0 follows from the missing mouse.
    EXPECT_EQ(r.buttons, 0);
    EXPECT_EQ(r.present, 0);
}

TEST_F(Mouse, AxisValuesAtTheEdgesAndFarOutsideStayInTheRange)
{
    mouse_state r = init();
    // The rows agree with scaling the distance from the centre by range plus dead zone, 127 + 25 =
    // 152, over half the extent, then taking off 25. For 640, position 374 gives 54 * 152 / 320 =
    // 25 and so 0, 375 gives 26 and so 1, and 639 gives 151 and so 126.
    const struct {
        int32_t at, extent, beyond, before;
    } cases[] = {
        {639, 640, 126, 0}, {320, 640, 0, 0},   {0, 640, 0, 127},     {374, 640, 0, 0},
        {375, 640, 1, 0},   {0, 0, 0, 0},       {5, 1, 127, 0},         {-1, 480, 0, 127},
        // Coordinates from the host far outside the window.
        {INT_MAX, 640, 127, 0}, {INT_MIN, 640, 0, 127}, {INT_MAX, INT_MAX, 127, 0}, {INT_MIN, INT_MIN, 0, 127},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(std::to_string(k.at) + " of " + std::to_string(k.extent));
        // Both axes get the same numbers, so one row checks right with down and left with up.
        r.x = r.y = k.at;
        r.width = r.height = k.extent;
        EXPECT_EQ(pf_mouse_axis_right(&r), k.beyond);
        EXPECT_EQ(pf_mouse_axis_down(&r), k.beyond);
        EXPECT_EQ(pf_mouse_axis_left(&r), k.before);
        EXPECT_EQ(pf_mouse_axis_up(&r), k.before);
    }
    r.present = 0;
    r.x = 0;
    r.width = 640;
    EXPECT_EQ(pf_mouse_axis_left(&r), 0);
}

TEST_F(Mouse, PollReadsTheButtonsTheCursorAndTheScreen)
{
    mouse_state r = init();
    keys_down = (1u << 2) | (1u << 4); // the secondary and the middle button
    // Changed after init, so the 800 below shows that the poll asks for the screen size again.
    screen_w = 800;
    cursor_x = 1100;
    cursor_y = 1020;
    pf_mouse_poll(&c, &r);
    // Secondary is 2 and middle is 4 in this mask, together 6.
    EXPECT_EQ(r.bits, 6u);
    EXPECT_EQ(r.primary_down, 0);
    EXPECT_EQ(r.secondary_down, 1);
    EXPECT_EQ(r.middle_down, 1);
    EXPECT_EQ(r.x, 100);
    EXPECT_EQ(r.y, 20);
    EXPECT_EQ(r.width, 800);
    EXPECT_EQ(pf_mouse_secondary_down(&c), 1u);
    EXPECT_EQ(pf_mouse_primary_down(&c), 0u);
    keys_down = 1u << 1; // the primary button alone
    pf_mouse_poll(&c, &r);
    EXPECT_EQ((std::vector<int>{int(r.bits), r.primary_down, r.secondary_down, r.middle_down}),
              (std::vector<int>{1, 1, 0, 0}));
    keys_down = (1u << 2) | (1u << 4);
    to_client = 0;
    pf_mouse_poll(&c, &r);
    EXPECT_EQ(r.x, -1);
    EXPECT_EQ(r.y, -1);
    int32_t x = 7, y = 7;
    EXPECT_EQ(pf_mouse_centered_pos(&c, &r, &x, &y), 0u);
    EXPECT_EQ(x, 7);
    to_client = 1;
    // The centre comes from the record, where the poll left 800; with 640 and 480 it is (320,240).
    r.width = 640;
    r.height = 480;
    EXPECT_EQ(pf_mouse_centered_pos(&c, &r, &x, &y), 1u);
    // No poll has run since the failed one, so r.x is still -1 and the 100 must come from a fresh
    // cursor read. The y result counts upwards: 240 - 20 = 220.
    EXPECT_EQ(x, 100 - 320);
    EXPECT_EQ(y, 240 - 20);
}

TEST_F(Mouse, TheCursorMovesOnlyWithinTheScreen)
{
    const mouse_state r = init();
    const struct {
        int32_t x, y;
        bool moves;
    } cases[] = {{639, 479, true}, {640, 10, false}, {10, 480, false}, {-1, 0, false}, {0, 0, true}};
    for (const auto& k : cases) {
        SCOPED_TRACE(std::to_string(k.x) + "," + std::to_string(k.y));
        log.lines.clear();
        EXPECT_EQ(pf_mouse_set_cursor(&c, k.x, k.y), k.moves ? 1u : 0u);
        const std::vector<std::string> moved = log.starting("SetCursorPos(");
        ASSERT_EQ(moved.size(), k.moves ? 1u : 0u);
        if (k.moves) {
            char want[64];
            // The move is given in client coordinates and reaches the system in screen ones: x 639
            // becomes 1639, logged as 667.
            snprintf(want, sizeof want, "SetCursorPos(%x,%x)", uint32_t(k.x + 1000), uint32_t(k.y + 1000));
            EXPECT_EQ(moved[0], want);
        }
    }
    // The new x keeps the current y, read through the cursor.
    cursor_y = 1470;
    log.lines.clear();
    EXPECT_EQ(pf_mouse_set_cursor_x(&c, &r, 3), 1u);
    EXPECT_EQ(log.starting("SetCursorPos("), std::vector<std::string>{"SetCursorPos(3eb,5be)"});
    // Screen 1480 is client 480, one past the last row, so the kept y alone refuses the move.
    cursor_y = 1480;
    EXPECT_EQ(pf_mouse_set_cursor_x(&c, &r, 3), 0u);
}

// Without a mouse the position and the cursor moves answer 0 and touch nothing.
TEST_F(Mouse, WithoutAMouseThePositionAndMovesAnswer0)
{
    mouse_state r = init();
    r.present = 0;
    log.lines.clear();
    int32_t x = 7, y = 7, point[2] = {7, 7};
    const uint32_t answers[] = {pf_mouse_centered_pos(&c, &r, &x, &y), pf_mouse_set_cursor_x(&c, &r, 3),
                                pf_mouse_set_cursor_y(&c, &r, 3), pf_mouse_cursor_client(&c, &r, point)};
    EXPECT_EQ(std::vector<uint32_t>(std::begin(answers), std::end(answers)), (std::vector<uint32_t>{0, 0, 0, 0}));
    EXPECT_EQ((std::vector<int32_t>{x, y, point[0], point[1]}), (std::vector<int32_t>{7, 7, 7, 7}));
    // Not even a query is made: the record's present field settles it.
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(Mouse, TheAdapterWritesTheRecordAndTheButtonWordsBack)
{
    bind_all();
    constexpr uint32_t RECORD = 0x2000000;
    // The filler makes a field that was not written stand out from a real 0 or -1.
    g_fill(RECORD, 0x5a, 52);
    // This word is the guest's counterpart of c.unread: set to 1 it makes the call read the
    // assignment, and it must be 0 afterwards.
    g_wr32(0x4e86a8, 1);
    const uint32_t w[] = {RECORD};
    testing::internal::CaptureStderr();
    EXPECT_EQ(rt_call(0x4b2820, w, 1), RECORD);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(g_rd32(RECORD + 8), 0xffffffffu);
    EXPECT_EQ(g_rd32(RECORD + 16), 0u);
    EXPECT_EQ(g_rd32(RECORD + 32), 640u);
    EXPECT_EQ(rt_call(0x4b2b78, w, 1), 640u);
    EXPECT_EQ(rt_call(0x4b2b7c, w, 1), 480u);
    EXPECT_EQ(rt_call(0x4b2b80, w, 1), 0xffffffffu);
    EXPECT_EQ(g_rd32(0xc84810), 1u);
    EXPECT_EQ(g_rd32(0xc84814), 2u);
    EXPECT_EQ(g_rd32(0xc84818), 4u);
    EXPECT_EQ(g_rd32(0x4e86a8), 0u);
    // The emulated system has a mouse; the cursor is not converted yet.
    EXPECT_EQ(g_rd32(RECORD), 1u);
    EXPECT_EQ(rt_call(0x4b2bdc, w, 1), 127u);
}

} // namespace
} // namespace mouse_test
