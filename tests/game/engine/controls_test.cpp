#include "game/engine/input.h"
#include "host/gamelib/lib_mouse.h"
#include "host/runtime/bind.h"
#include "host/runtime/guest_mem.h"
#include "kit/input.h"

#include <gtest/gtest.h>

#include <vector>

namespace controls_test {
namespace {

using en_test::input_process;

constexpr uint32_t SETUP = 0x493444, POLL = 0x493748, CHECK = 0x4936ac, INPUT_MODE_SET = 0x49e0c0,
                   SET_DEVICE = 0x4932c4, PAIR_SET = 0x4a1ff8, PAIR_COMMIT = 0x4a2018, MOUSE_MAP = 0x4a244c,
                   JOY_MAP = 0x4a28ac, MOUSE_SET = 0x4a2278, MOUSE_COMMIT = 0x4a2290, JOY_SET = 0x4a27bc,
                   JOY_COMMIT = 0x4a27d4, KEY_FROM_PAIR = 0x493728, MOUSE_LEARN = 0x4a22e4, MOUSE_WHEEL = 0x4a2470;

uint8_t snapshot(uint32_t key)
{
    return g_rd8(EN_KEY_SNAPSHOT + key);
}

// The mouse's DIMOUSESTATE as a mouse device of the test's own reports it:
// the movement, then the button bytes.
struct {
    int32_t dx, dy;
    uint8_t buttons[4];
} mouse_state;

uint64_t mouse_get_state(const uint32_t* w, int n)
{
    const uint32_t at = rt_arg(w, n, 2);
    g_wr32(at, uint32_t(mouse_state.dx));
    g_wr32(at + 4, uint32_t(mouse_state.dy));
    g_wr32(at + 8, 0);
    g_write(at + 12, mouse_state.buttons, 4);
    return 0;
}

struct Controls : input_process {
    void SetUp() override
    {
        mouse_state = {};
        ASSERT_NO_FATAL_FAILURE(start());
        call(SETUP);
    }
    // A mouse the game library opened, over the test's device.
    void use_mouse()
    {
        rt_bind(0x41e224, mouse_get_state, "fake mouse GetDeviceState");
        const uint32_t table = scratch.alloc(64);
        g_wr32(table + 36, 0x41e224);
        g_wr32(EN_MOUSE + MOUSE_DEVICE, scratch.word(table));
        g_wr32(EN_MOUSE + MOUSE_OPEN, 1);
        g_wr32(EN_MOUSE + MOUSE_BUTTONS, 3);
        g_wr32(EN_MOUSE_AVAILABLE, 3);
        ASSERT_EQ(call(SET_DEVICE, {INPUT_MOUSE, 1}), 1u);
    }
    std::vector<uint8_t> mouse_inputs()
    {
        std::vector<uint8_t> b(EN_MOUSE_INPUT_COUNT);
        g_read(EN_MOUSE_INPUTS, b.data(), b.size());
        return b;
    }
};

// What an action reads: the OR of its bound inputs, stored as its combined
// state; other sources read their own byte; action 7 is any input and is
// not stored; actions from 128 up and binding numbers past the input bytes
// read nothing outside their tables.
TEST_F(Controls, ActionsReadTheirBindings)
{
    call(INPUT_MODE_SET, {1});
    const uint32_t a = 20;
    const struct {
        uint8_t first, second;
        std::vector<uint8_t> pressed;
        uint32_t expect;
    } pairs[] = {
        {0, 0x2c, {0x2c}, 0x80}, {0x2c, 0x2c, {0x2c}, 0x80}, {0x2c, 0x2d, {0x2d}, 1}, {0x2c, 0x2d, {}, 0},
    };
    for (const auto& p : pairs) {
        call(PAIR_SET, {a, p.first, 0});
        call(PAIR_SET, {a, p.second, 1});
        call(PAIR_COMMIT);
        call(0x4a2058);
        for (uint8_t k : p.pressed)
            g_wr8(EN_KEY_SNAPSHOT + k, k == 0x2d ? 1 : 0x80);
        EXPECT_EQ(call(CHECK, {a, 0}), p.expect) << int(p.first) << " " << int(p.second);
        EXPECT_EQ(g_rd8(EN_ACTION_STATES + 8 * a), p.expect);
    }
    g_wr8(EN_ACTION_STATES + 8 * a + 3, 9);
    EXPECT_EQ(call(CHECK, {a, 3}), 9u);
    EXPECT_EQ(call(CHECK, {a, 8}) & 0xff, 0u);
    g_wr8(EN_ACTION_STATES + 8 * 7, 0x55);
    g_wr8(EN_KEY_SNAPSHOT + 0x30, 1);
    EXPECT_EQ(call(CHECK, {7, 0}), 0x30u); // the lowest pressed key
    EXPECT_EQ(g_rd8(EN_ACTION_STATES + 8 * 7), 0x55);

    // Pressing an action's first key, from any source 0..7.
    call(0x4a2058);
    call(KEY_FROM_PAIR, {a, 8});
    EXPECT_EQ(snapshot(0x2c), 0);
    call(KEY_FROM_PAIR, {a, 7});
    EXPECT_EQ(snapshot(0x2c), 1);

    // Out of range: the word after the action table is the device bits.
    const uint32_t bits = g_rd32(EN_INPUT_DEVICES);
    for (uint32_t action : {128u, 255u}) {
        call(PAIR_SET, {action, 0x30, 0});
        call(MOUSE_SET, {action, 1});
        call(JOY_SET, {action, 1});
        EXPECT_EQ(call(CHECK, {action, 0}), 0u);
        EXPECT_EQ(call(CHECK, {action, 1}), 0u);
    }
    EXPECT_EQ(g_rd32(EN_INPUT_DEVICES), bits);
    const uint8_t next_pair = g_rd8(EN_KEY_PAIRS_EDIT + 2 * a + 2);
    call(PAIR_SET, {a, 0x31, 2}); // a pair has two keys
    EXPECT_EQ(g_rd8(EN_KEY_PAIRS_EDIT + 2 * a + 2), next_pair);

    g_wr8(EN_MOUSE_INPUTS + 200, 0x77);
    g_wr8(EN_JOY_INPUTS + 50, 0x77);
    g_wr8(EN_MOUSE_INPUTS + 7, 0x80);
    g_wr8(EN_JOY_INPUTS + 49, 1);
    const struct {
        uint32_t set, commit, map, number, expect;
    } maps[] = {
        {MOUSE_SET, MOUSE_COMMIT, MOUSE_MAP, 7, 0x80}, {MOUSE_SET, MOUSE_COMMIT, MOUSE_MAP, 8, 0},
        {MOUSE_SET, MOUSE_COMMIT, MOUSE_MAP, 200, 0},  {JOY_SET, JOY_COMMIT, JOY_MAP, 49, 1},
        {JOY_SET, JOY_COMMIT, JOY_MAP, 50, 0},
    };
    for (const auto& m : maps) {
        call(m.set, {a, m.number});
        call(m.commit);
        EXPECT_EQ(call(m.map, {a}), m.expect) << std::hex << m.map << " " << m.number;
    }
}

TEST_F(Controls, DeviceKinds)
{
    // The set-up found the keyboard only.
    const struct {
        uint32_t kind, on, result, devices;
        uint8_t keyboard, mouse, joystick;
    } steps[] = {
        {2, 1, 1, 1, 1, 2, 2}, // asked for, but there is no mouse
        {4, 5, 2, 1, 1, 2, 2}, // no change at all
        {1, 1, 1, 1, 1, 2, 2},
        {9, 0, 2, 1, 1, 2, 2},
    };
    for (const auto& s : steps) {
        EXPECT_EQ(call(SET_DEVICE, {s.kind, s.on}) & 0xff, s.result) << s.kind << " " << s.on;
        EXPECT_EQ(g_rd32(EN_INPUT_DEVICES), s.devices);
        EXPECT_EQ(g_rd8(EN_KIND_KEYBOARD), s.keyboard);
        EXPECT_EQ(g_rd8(EN_KIND_MOUSE), s.mouse);
        EXPECT_EQ(g_rd8(EN_KIND_JOYSTICK), s.joystick);
    }
    // With a joystick there, its kind follows the request.
    g_wr32(EN_JOYSTICK_AVAILABLE, 1);
    EXPECT_EQ(call(SET_DEVICE, {4, 1}), 1u);
    EXPECT_EQ(g_rd32(EN_INPUT_DEVICES), 5u);
    EXPECT_EQ(g_rd8(EN_KIND_JOYSTICK), 1);
    EXPECT_EQ(call(SET_DEVICE, {4, 0}), 0u);
    EXPECT_EQ(g_rd32(EN_INPUT_DEVICES), 1u);
    EXPECT_EQ(g_rd8(EN_KIND_JOYSTICK), 0);
}

// The pad's byte of an action is the first byte of its live key pair.
TEST_F(Controls, ThePadByteIsTheFirstByteOfTheActionsLivePair)
{
    g_fill(EN_KEY_PAIRS, 0x55, 16);
    EXPECT_EQ(call(0x4a1f6c, {3, 0x141}), 0u);
    const uint8_t want[8] = {0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x41, 0x55};
    for (uint32_t i = 0; i < 8; i++)
        EXPECT_EQ(g_rd8(EN_KEY_PAIRS + i), want[i]) << i;
}

// The mouse in play: its movement halves and buttons as input bytes, read
// by the bound actions; learning prefers movement to buttons.
TEST_F(Controls, TheMouseInPlay)
{
    use_mouse();
    call(INPUT_MODE_SET, {1});
    const struct {
        int32_t dx, dy;
        uint8_t button;
        std::vector<uint8_t> inputs;
        uint32_t learned, forward, right;
    } frames[] = {
        {-5, 0, 9, {0, 0, 0xfb, 0, 0, 0, 0, 0}, 2, 0, 0},
        {3, 7, 1, {0, 3, 0, 7, 0, 0, 0x80, 0}, 1, 0, 3},
        {0, -2, 0, {0, 0, 0, 0, 0xfe, 0x80, 0, 0}, 4, 0x80, 0},
        {0, 0, 2, {0, 0, 0, 0, 0, 0, 0, 0x80}, 7, 0, 0},
        {0, 0, 9, {0, 0, 0, 0, 0, 0, 0, 0}, 0, 0, 0},
    };
    for (const auto& f : frames) {
        mouse_state = {f.dx, f.dy, {}};
        if (f.button < 4)
            mouse_state.buttons[f.button] = 0x80;
        call(POLL);
        EXPECT_EQ(mouse_inputs(), f.inputs) << f.dx << " " << f.dy;
        EXPECT_EQ(call(MOUSE_LEARN), f.learned) << f.dx << " " << f.dy;
        EXPECT_EQ(call(CHECK, {0, 0}), f.forward) << "button 0 drives forward";
        EXPECT_EQ(call(CHECK, {3, 0}), f.right) << "movement right turns right";
    }
    EXPECT_EQ(call(MOUSE_WHEEL), 3u); // the game reads the button count there
}

// In menus the mouse is read at most once per interval.
TEST_F(Controls, TheMouseInMenus)
{
    use_mouse();
    call(INPUT_MODE_SET, {0});
    mouse_state.dx = -1;
    const uint32_t t0 = en_test::clock_ms;
    const struct {
        uint32_t ms;
        uint8_t left;
    } frames[] = {{t0, 0xff}, {t0 + 100, 0}, {t0 + 101, 0}, {t0 + 102, 0xff}};
    for (const auto& f : frames) {
        en_test::clock_ms = f.ms;
        call(POLL);
        EXPECT_EQ(mouse_inputs()[2], f.left) << f.ms - t0;
    }
}

} // namespace
} // namespace controls_test
