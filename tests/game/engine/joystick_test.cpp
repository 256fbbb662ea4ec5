#include "game/engine/input.h"
#include "game/engine/joystick.h"
#include "host/dx/input_joy.h"
#include "host/runtime/bind.h"
#include "host/runtime/guest_mem.h"
#include "kit/calls.h"
#include "kit/guest.h"
#include "kit/input.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace joystick_test {
namespace {

using en_test::input_process;

constexpr uint32_t SETUP = 0x493444, POLL = 0x493748, INPUT_MODE_SET = 0x49e0c0, SNAPSHOT = 0x4a28d0,
                   LEARN = 0x4a2828, DEVICE_ADD = 0x4a7dbc, ENUM_OBJECT = 0x4a8330, DEVICE_RELEASE = 0x4a7c94,
                   DEVICE_POLL = 0x4a8018;
constexpr uint32_t J = EN_JOYSTICK, BLOCK = J + 796;
constexpr int GET_PROP = 0x14;

std::string text(uint32_t a)
{
    char s[300];
    g_strget(a, s, sizeof s);
    return s;
}

// The 50 joystick input bytes, and the same with a few set.
std::vector<uint8_t> inputs()
{
    std::vector<uint8_t> b(EN_JOY_INPUT_COUNT);
    g_read(EN_JOY_INPUTS, b.data(), b.size());
    return b;
}
std::vector<uint8_t> only(std::map<int, uint8_t> set)
{
    std::vector<uint8_t> b(EN_JOY_INPUT_COUNT);
    for (const auto& [i, v] : set)
        b[size_t(i)] = v;
    return b;
}

struct Joystick : input_process {
    // The emulated device's range and dead zone of the axis at a format offset.
    std::pair<int32_t, int32_t> range(uint32_t offset)
    {
        const uint32_t p = scratch.words({24, 16, offset, 1, 0, 0});
        EXPECT_EQ(kit::com_call(g_rd32(J), GET_PROP, {4, p}), 0u);
        return {int32_t(g_rd32(p + 16)), int32_t(g_rd32(p + 20))};
    }
    uint32_t dead_zone(uint32_t offset)
    {
        const uint32_t p = scratch.words({20, 16, offset, 1, 0});
        kit::com_call(g_rd32(J), GET_PROP, {5, p});
        return g_rd32(p + 16);
    }
    void play()
    {
        call(INPUT_MODE_SET, {1});
        g_wr32(EN_KEYBOARD_MODE, 3);
    }
};

TEST_F(Joystick, TheVirtualPadOpensAsAGamePad)
{
    env.set("KX5_VIRTUAL_PAD", "1");
    ASSERT_NO_FATAL_FAILURE(start());
    EXPECT_EQ(call(SETUP), uint32_t(INPUT_KEYBOARD | INPUT_JOYSTICK));
    EXPECT_EQ(g_rd8(EN_KIND_JOYSTICK), 1);
    EXPECT_EQ(g_rd32(J + 330908), 1u);
    EXPECT_EQ(g_rd32(J + 712), 1u);
    EXPECT_EQ(g_rd32(J + 708), 1u);
    EXPECT_NE(g_rd32(J), 0u);
    EXPECT_EQ(g_rd32(J), g_rd32(J + 732));
    EXPECT_EQ(g_rd32(EN_JOY_BLOCK), BLOCK);

    EXPECT_EQ(text(BLOCK), joy_info(0)->instance_name);
    EXPECT_EQ(text(BLOCK + 260), joy_info(0)->name);
    EXPECT_EQ(g_rd32(BLOCK + 520), 1u);
    EXPECT_EQ(g_rd32(BLOCK + 524), 0x10404u);
    EXPECT_EQ(g_rd32(BLOCK + 528), 6u);
    EXPECT_EQ(g_rd32(BLOCK + 532), 17u);
    EXPECT_EQ(g_rd32(BLOCK + 536), 1u);
    EXPECT_EQ(g_rd32(BLOCK + 20624), 1u);
    EXPECT_EQ(g_rd32(BLOCK + 20628), 1u);
    EXPECT_EQ(g_rd32(BLOCK + 20620), 24u);
    for (uint32_t a = 0; a < 6; a++)
        EXPECT_EQ(g_rd32(BLOCK + 540 + 4 * a), 1u) << a;
    for (uint32_t p = 0; p < 4; p++)
        EXPECT_EQ(g_rd32(BLOCK + 572 + 4 * p), p == 0 ? 1u : 0u) << p;
    for (uint32_t b = 0; b < 32; b++)
        EXPECT_EQ(g_rd8(BLOCK + 588 + b), b < 17 ? 1 : 0) << b;
    // The first object record as enumerated, the rest of its 400 bytes clear.
    const uint32_t x = BLOCK + 620;
    EXPECT_EQ(g_rd32(x), 316u);
    EXPECT_EQ(g_rd8(x + 4), 0xE0);
    EXPECT_EQ(text(x + 32), "X Axis");
    for (uint32_t i = 308; i < 400; i++)
        EXPECT_EQ(g_rd8(x + i), 0) << i;
    for (uint32_t w : {EN_JOY_OVER_2_BUTTONS, EN_JOY_OVER_3_BUTTONS, EN_JOY_HAS_POV, EN_JOY_HAS_Z, EN_JOY_HAS_Z + 4,
                       EN_JOY_HAS_Z + 8, EN_JOY_HAS_Z + 12})
        EXPECT_EQ(g_rd32(w), 1u) << std::hex << w;

    // A game pad's X and Y span -1..1, its other axes -127..127.
    EXPECT_EQ(range(0), std::make_pair(-1, 1));
    EXPECT_EQ(range(4), std::make_pair(-1, 1));
    for (uint32_t offset : {8u, 12u, 16u, 20u})
        EXPECT_EQ(range(offset), std::make_pair(-127, 127)) << offset;
    EXPECT_EQ(dead_zone(0), 2000u);
}

// One poll a frame in play: the pad's state as the 50 input bytes. The
// script counts reads; the open's Acquire is read 1, so poll n is read n + 1.
TEST_F(Joystick, ThePadsStateBecomesTheInputBytes)
{
    env.set("KX5_VIRTUAL_PAD", "1");
    env.set("KX5_PAD", "2:lx=-32768:1,3:lx=32767:1,3:a:1,4:up:1,5:rt:1,6:ry=-32768:1,6:b:1");
    ASSERT_NO_FATAL_FAILURE(start());
    call(SETUP);
    play();
    const std::vector<uint8_t> want[] = {
        only({{34, 1}}),            // full left: the low byte of 0xff x 255
        only({{33, 1}, {1, 1}}),    // full right and A
        only({{13, 1}, {45, 1}}),   // the d-pad up: its button and POV 0
        only({{41, 127}, {12, 1}}), // the right trigger: Ry and its button
        only({{44, 127}, {2, 1}}),  // the right stick down: Rz; and B
        only({}),                   // centred: the POV reads 0xffffffff, not 65535
    };
    for (size_t poll = 0; poll < std::size(want); poll++) {
        call(POLL);
        EXPECT_EQ(inputs(), want[poll]) << "poll " << poll + 1;
    }
}

TEST_F(Joystick, LearningTakesTheHighestActiveInput)
{
    env.set("KX5_VIRTUAL_PAD", "1");
    env.set("KX5_PAD", "2:x:1,2:start:1,3:lx=-32768:1,4:down:1");
    ASSERT_NO_FATAL_FAILURE(start());
    call(SETUP);
    play();
    // Buttons 2 and 7 give 8; on a game pad any nonzero axis half counts; the
    // POV's direction beats its button.
    for (uint32_t learned : {8u, 34u, 46u, 0u})
        EXPECT_EQ(call(LEARN), learned);
}

// A joystick that is no game pad: two axes of -127..127 and six buttons.
struct RawJoystick : Joystick {
    SDL_Joystick* sdl = nullptr;
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(start());
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER), 0);
        const int device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_UNKNOWN, 2, 6, 0);
        ASSERT_GE(device, 0);
        ASSERT_EQ(call(SETUP), uint32_t(INPUT_KEYBOARD | INPUT_JOYSTICK));
        sdl = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(device)); // opened by the set-up
        ASSERT_NE(sdl, nullptr);
    }
};

TEST_F(RawJoystick, AxisHalvesCountInLearningFrom76)
{
    play();
    EXPECT_EQ(g_rd32(BLOCK + 20628), 0u);
    EXPECT_EQ(range(0), std::make_pair(-127, 127));
    const struct {
        int16_t x;
        int byte;
        uint8_t value;
        uint32_t learned;
    } cases[] = {
        {22000, 33, 75, 0}, {22200, 33, 76, 33}, {32767, 33, 127, 33}, {-32768, 34, 127, 34}, {0, 33, 0, 0},
    };
    for (const auto& c : cases) {
        SDL_JoystickSetVirtualAxis(sdl, 0, c.x);
        EXPECT_EQ(call(LEARN), c.learned) << c.x;
        EXPECT_EQ(inputs()[size_t(c.byte)], c.value) << c.x;
    }
    SDL_JoystickSetVirtualButton(sdl, 1, SDL_PRESSED);
    SDL_JoystickSetVirtualButton(sdl, 5, SDL_PRESSED);
    EXPECT_EQ(call(LEARN), 6u);
}

TEST_F(RawJoystick, SixButtonsFillTheirGroupsOnly)
{
    play();
    SDL_JoystickSetVirtualButton(sdl, 4, SDL_PRESSED);
    SDL_JoystickSetVirtualButton(sdl, 5, SDL_PRESSED);
    g_fill(EN_JOY_INPUTS, 0x55, EN_JOY_INPUT_COUNT);
    call(SNAPSHOT);
    const std::vector<uint8_t> b = inputs();
    for (int i = 1; i <= 10; i++)
        EXPECT_EQ(b[size_t(i)], i == 5 || i == 6 ? 1 : 0) << i;
    for (int i = 11; i <= 32; i++)
        EXPECT_EQ(b[size_t(i)], 0x55) << i;
    for (int i = 37; i <= 49; i++)
        EXPECT_EQ(b[size_t(i)], 0x55) << "no Z, rotations or POV: " << i;
}

// In menus the joystick is read at most once per interval: a button pressed
// and released between two reads is not seen; in play every frame reads.
TEST_F(RawJoystick, MenusReadOncePerInterval)
{
    const uint32_t t0 = en_test::clock_ms;
    const struct {
        uint32_t ms;
        bool pressed;
        uint8_t seen;
    } menus[] = {
        {t0, false, 0},       // read; the pause begins
        {t0 + 50, true, 0},   // paused
        {t0 + 150, false, 0}, // the interval is over: no read yet
        {t0 + 160, true, 1},  // read
        {t0 + 170, true, 0},  // paused again
    };
    call(INPUT_MODE_SET, {0});
    for (const auto& f : menus) {
        en_test::clock_ms = f.ms;
        SDL_JoystickSetVirtualButton(sdl, 0, f.pressed ? SDL_PRESSED : SDL_RELEASED);
        call(POLL);
        EXPECT_EQ(inputs()[1], f.seen) << f.ms - t0;
    }
    play();
    for (uint32_t ms : {t0 + 171, t0 + 172}) {
        en_test::clock_ms = ms;
        call(POLL);
        EXPECT_EQ(inputs()[1], 1) << ms - t0;
    }
}

// The object's bounds: 16 devices, 50 object records, 32 buttons, 4 POVs;
// a released device polls as nothing.
TEST_F(RawJoystick, NothingIsWrittenPastTheObjectsRoom)
{
    const uint32_t instance = scratch.alloc(316);
    g_wr32(instance, 316);
    g_move(instance + 4, EN_GUID_BUTTON, 16);
    const uint32_t n = g_rd32(J + 330908), block = BLOCK + 20632 * n;
    for (uint32_t i = 0; i < 60; i++)
        call(ENUM_OBJECT, {instance, J});
    EXPECT_EQ(g_rd32(block + 20620), 50);
    g_fill(block + 620, 0x55, 16);
    g_fill(block + 588, 0x55, 32);
    for (uint32_t i : {32u, 40u, 0xffffu}) {
        g_wr32(instance + 24, i << 8 | 4);
        call(ENUM_OBJECT, {instance, J});
    }
    g_move(instance + 4, EN_GUID_POV, 16);
    for (uint32_t i : {4u, 5u}) {
        g_wr32(instance + 24, i << 8 | 0x10);
        call(ENUM_OBJECT, {instance, J});
    }
    for (uint32_t i = 0; i < 16; i += 4)
        EXPECT_EQ(g_rd32(block + 620 + i), 0x55555555u) << i;
    for (uint32_t b = 0; b < 32; b++)
        EXPECT_EQ(g_rd8(block + 588 + b), 0x55) << b;

    // A seventeenth device: its interface word would lie over the first block.
    const std::string first = text(BLOCK);
    g_wr32(J + 330908, 16);
    EXPECT_EQ(call(DEVICE_ADD, {J, g_rd32(J), instance}), 0x8007000eu);
    EXPECT_EQ(call(ENUM_OBJECT, {instance, J}), 1u);
    EXPECT_EQ(g_rd32(J + 330908), 16);
    EXPECT_EQ(text(BLOCK), first);

    call(DEVICE_RELEASE, {J});
    EXPECT_EQ(g_rd32(J), 0u);
    EXPECT_EQ(g_rd32(J + 728), 0u);
    EXPECT_EQ(call(DEVICE_POLL, {J}), 0u);
    g_wr32(J + 712, 0);
    EXPECT_EQ(call(DEVICE_POLL, {J}), J);
}

// Every object the device lists keeps the listing going, a slider too.
TEST_F(RawJoystick, EveryKindOfObjectContinuesTheListing)
{
    const uint32_t instance = scratch.alloc(316);
    g_wr32(instance, 316);
    for (uint32_t kind : {EN_GUID_SLIDER, EN_GUID_BUTTON, EN_GUID_POV, EN_GUID_KEY}) {
        g_move(instance + 4, kind, 16);
        g_wr32(instance + 24, 1 << 8 | 4);
        EXPECT_EQ(call(ENUM_OBJECT, {instance, J}), 1u) << std::hex << kind;
    }
}

// Input lost while polling: the device is acquired again and counts as
// acquired, so its release unacquires it.
TEST_F(RawJoystick, ALostDeviceIsAcquiredAgainAndUnacquiredAtItsRelease)
{
    kit::call_log log;
    constexpr uint32_t DEVICE = 0x2a00000, METHODS = 0x2a00100, FN = 0x4d0f00;
    const std::pair<uint32_t, const char*> methods[] = {
        {8, "Release"}, {28, "Acquire"}, {32, "Unacquire"}, {36, "GetDeviceState"}, {100, "Poll"}};
    for (const auto& [offset, name] : methods) {
        kit::stand_in_anyway(log, FN + offset, name);
        g_wr32(METHODS + offset, FN + offset);
    }
    log.answer = [](const std::string& name, const std::vector<uint32_t>&) -> uint32_t {
        return name == "GetDeviceState" ? 0x8007001e : 0;
    };
    g_wr32(DEVICE, METHODS);
    g_wr32(J, DEVICE);
    g_wr32(J + 728, 0);
    g_wr32(J + 712, 1);
    EXPECT_EQ(call(DEVICE_POLL, {J}), 0u);
    EXPECT_EQ(g_rd32(J + 708), 1u);
    call(DEVICE_RELEASE, {J});
    std::vector<std::string> calls;
    for (const std::string& l : log.lines)
        calls.push_back(l.substr(0, l.find('(')));
    EXPECT_EQ(calls, (std::vector<std::string>{"Poll", "GetDeviceState", "Acquire", "Unacquire", "Release"}));
}

} // namespace
} // namespace joystick_test
