/*
 * Tests the joystick back end without hardware, on SDL virtual devices and on the virtual pad that
 * a KX5_PAD script drives. Devices are attached and settings made before the first joy_count,
 * since that call opens the back end and fixes the numbering. After that joy_info describes a
 * joystick and joy_read fetches its state. The reads also serve as the script's clock: they count
 * from 1, and a step takes effect at the read whose number it carries. Parsing, the POV table and
 * the GUID hash are tested directly as plain functions.
 */
#include "host/dx/input_joy.h"

#include "host/runtime/settings.h"
#include "kit/env.h"
#include "kit/host.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace input_joy_test {
namespace {

struct Joy : kit::guest_process {
    void SetUp() override { settings_int("debug.shot_frame", 0); } // the first read writes the settings file
    // Virtual devices the test plugs in before the back end opens.
    int attach(SDL_JoystickType type, int axes, int buttons, int hats)
    {
        // SDL counts the initialisations of a subsystem, so attaching several devices, and the
        // back end starting SDL again later, does no harm. The result is SDL's device index,
        // negative on failure.
        EXPECT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER), 0);
        return SDL_JoystickAttachVirtual(type, axes, buttons, hats);
    }
    // Reads the pad up to read `upto`, keeping each state.
    std::vector<joy_state> reads(int index, int upto)
    {
        // One element more than the reads, so that the index is the read's number. Element 0 stays
        // zeroed and stands for no read.
        std::vector<joy_state> out(size_t(upto) + 1);
        for (int c = 1; c <= upto; c++)
            EXPECT_EQ(joy_read(index, &out[size_t(c)]), 0);
        return out;
    }
};

TEST_F(Joy, ControllerSettingOffMeansNoJoysticksAndNoSdl)
{
    env.set("KX5_NOJOY", "1");
    // A pad is requested as well, to show that the off setting wins over it and SDL's joystick
    // part is not even started.
    env.set("KX5_VIRTUAL_PAD", "1");
    EXPECT_EQ(joy_count(), 0);
    EXPECT_EQ(SDL_WasInit(SDL_INIT_JOYSTICK), 0u);
    joy_state s;
    EXPECT_EQ(joy_read(0, &s), -1);
    EXPECT_EQ(joy_info(0), nullptr);
}

TEST_F(Joy, InstanceGuidIsFnvOverSdlGuidDuplicateAndTag)
{
    uint8_t sdl[16];
    for (int i = 0; i < 16; i++)
        sdl[i] = uint8_t(i);
    const uint8_t first[16] = {0x2b, 0x7a, 0xa3, 0x04, 0x7c, 0x06, 0x4d, 0x4a,
                               0x89, 0x6c, 0x4a, 0x15, 0x2a, 0xbe, 0xfc, 0xd0};
    const uint8_t second[16] = {0xa6, 0x1f, 0x5e, 0x58, 0x71, 0x2d, 0x51, 0x45,
                                0xb4, 0x1d, 0xa0, 0x0d, 0x0f, 0xdb, 0x86, 0x6a};
    uint8_t out[16];
    // The same SDL GUID with duplicate numbers 0 and 1 must give two unrelated results. The fixed
    // bytes pin the hash: a change in its constants or in the order of its input would give known
    // devices a new identity.
    joy_instance_guid(sdl, 0, out);
    EXPECT_EQ(memcmp(out, first, 16), 0);
    joy_instance_guid(sdl, 1, out);
    EXPECT_EQ(memcmp(out, second, 16), 0);
}

TEST_F(Joy, VirtualPadIsJoystickZeroInTheControllerLayout)
{
    env.set("KX5_VIRTUAL_PAD", "1");
    env.set("KX5_DEBUG", "1"); // the controllers found are listed only when debugging
    int other = attach(SDL_JOYSTICK_TYPE_UNKNOWN, 2, 4, 0); // plugged in before the pad
    ASSERT_GE(other, 0);
    testing::internal::CaptureStderr();
    ASSERT_EQ(joy_count(), 2);
    std::string log = testing::internal::GetCapturedStderr();
    const joy_desc* pad = joy_info(0);
    ASSERT_NE(pad, nullptr);
    EXPECT_EQ(pad->controller, 1);
    EXPECT_EQ(pad->buttons, 17);
    EXPECT_EQ(pad->povs, 1);
    // Flags for eight axes, of which the controller layout uses the first six.
    const int32_t six[8] = {1, 1, 1, 1, 1, 1, 0, 0};
    EXPECT_EQ(memcmp(pad->axes, six, sizeof six), 0);
    EXPECT_STREQ(pad->instance_name, pad->name);
    EXPECT_NE(log.find("kx5 host: joystick 0: " + std::string(pad->name) + " (game controller, 17 buttons)"),
              std::string::npos);
    EXPECT_NE(log.find("kx5 host: joystick 1: "), std::string::npos);
    EXPECT_EQ(joy_info(1)->controller, 0);
    // Its identity follows SDL's GUID of the device, so it is the same every run.
    uint8_t want[16];
    // The other device was attached first and holds SDL's device index 0, so the pad is SDL's
    // device 1 although the back end numbers it 0. The lookup by instance id finds it only because
    // the back end has it open.
    joy_instance_guid(SDL_JoystickGetGUID(SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(1))).data, 0,
                      want);
    EXPECT_EQ(memcmp(pad->instance_guid, want, 16), 0);
    // The first four bytes depend on the device and are left out. The rest is the fixed tail
    // DirectInput uses for product GUIDs built from vendor and product numbers.
    EXPECT_EQ(memcmp(pad->product_guid + 4, "\0\0\0\0\0\0PIDVID", 12), 0);
    // Released triggers read 0 on an untouched pad.
    joy_state s;
    ASSERT_EQ(joy_read(0, &s), 0);
    for (int a = 0; a < 8; a++)
        EXPECT_EQ(s.axes[a], 0) << a;
    EXPECT_EQ(s.pov, -1);
    EXPECT_EQ(joy_info(2), nullptr);
}

TEST_F(Joy, ScriptPressesAndReleasesAtItsReads)
{
    env.set("KX5_VIRTUAL_PAD", "1");
    // The hold of 5 presses a for reads 10 to 14 and releases it at 15. The steps without a hold
    // last to the end, and the unknown control is reported and skipped without stopping the
    // others.
    env.set("KX5_PAD", "10:a:5,20:lx=-32768,30:rt,5:nosuch");
    testing::internal::CaptureStderr();
    ASSERT_GE(joy_count(), 1);
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("kx5 host: KX5_PAD: unknown control nosuch\n"), std::string::npos);
    EXPECT_EQ(log.find("kx5 host: joystick 0"), std::string::npos) << log; // no news to a player
    std::vector<joy_state> s = reads(0, 40);
    for (int c = 1; c <= 40; c++) {
        EXPECT_EQ(s[size_t(c)].buttons[0], c >= 10 && c < 15 ? 1 : 0) << c;
        EXPECT_EQ(s[size_t(c)].axes[0], c >= 20 ? -32768 : 0) << c;
        // Ry, the right trigger: the script's 2v - 32768 puts a full pull one step short of the top.
        EXPECT_EQ(s[size_t(c)].axes[4], c >= 30 ? 32766 : 0) << c;
        EXPECT_EQ(s[size_t(c)].buttons[11], c >= 30 ? 1 : 0) << c;
    }
}

TEST_F(Joy, TriggerPastHalfwayPressesItsButtonAndDpadGivesPov)
{
    env.set("KX5_VIRTUAL_PAD", "1");
    // Several steps may share a read. Left is held for reads 1 and 2 and down for read 3 only,
    // while up has no hold and stays, so read 4 shows up alone.
    env.set("KX5_PAD", "1:lt=16385,1:up,1:left:2,3:down:1,1:guide");
    ASSERT_GE(joy_count(), 1);
    std::vector<joy_state> s = reads(0, 4);
    // The script's 16385 is put on the pad's axis as 2 * 16385 - 32768 = 2. SDL maps the axis back
    // to 0..32767 and cuts the fraction, which gives 16384.
    EXPECT_EQ(s[1].axes[3], 16384); // Rx: the left trigger
    EXPECT_EQ(s[1].buttons[10], 1);
    EXPECT_EQ(s[1].buttons[16], 1);
    EXPECT_EQ(s[1].pov, 31500); // up and left
    EXPECT_EQ(s[3].pov, 0);     // up and down: up wins
    EXPECT_EQ(s[3].buttons[12], 1);
    EXPECT_EQ(s[3].buttons[13], 1);
    EXPECT_EQ(s[4].pov, 0);
}

TEST_F(Joy, PovTable)
{
    // Directions are in hundredths of a degree clockwise from up, with -1 for centred. Of opposite
    // directions pressed together, up beats down and left beats right.
    struct {
        int up, down, left, right;
        int32_t pov;
    } cases[] = {
        {0, 0, 0, 0, -1},   {1, 0, 0, 0, 0},     {1, 0, 0, 1, 4500},  {0, 0, 0, 1, 9000},
        {0, 1, 0, 1, 13500}, {0, 1, 0, 0, 18000}, {0, 1, 1, 0, 22500}, {0, 0, 1, 0, 27000},
        {1, 0, 1, 0, 31500}, {1, 1, 0, 0, 0},     {0, 0, 1, 1, 27000},
    };
    for (auto& c : cases)
        EXPECT_EQ(joy_pov(c.up, c.down, c.left, c.right), c.pov) << c.up << c.down << c.left << c.right;
}

TEST_F(Joy, IdenticalPadsDifferByNumberAndGuid)
{
    ASSERT_GE(attach(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, 15, 1), 0);
    ASSERT_GE(attach(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, 15, 1), 0);
    ASSERT_EQ(joy_count(), 2);
    const joy_desc* a = joy_info(0);
    const joy_desc* b = joy_info(1);
    EXPECT_STREQ(a->instance_name, a->name);
    EXPECT_EQ(std::string(b->instance_name), std::string(b->name) + " 2");
    // Both pads have the same SDL GUID, so only the duplicate number in the hash keeps their
    // instance GUIDs apart. The product GUID names the model and must stay equal.
    EXPECT_NE(memcmp(a->instance_guid, b->instance_guid, 16), 0);
    EXPECT_EQ(memcmp(a->product_guid, b->product_guid, 16), 0);
}

TEST_F(Joy, RawJoystickKeepsItsControlsUpToTheLimits)
{
    // More than the back end passes on: 10 axes are cut to 8 and 40 buttons to 32.
    int dev = attach(SDL_JOYSTICK_TYPE_UNKNOWN, 10, 40, 1);
    ASSERT_GE(dev, 0);
    ASSERT_EQ(joy_count(), 1);
    const joy_desc* d = joy_info(0);
    EXPECT_EQ(d->controller, 0);
    EXPECT_EQ(d->buttons, 32);
    EXPECT_EQ(d->povs, 1);
    for (int a = 0; a < 8; a++)
        EXPECT_EQ(d->axes[a], 1);
    SDL_Joystick* j = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(dev));
    // SDL applies values set on a virtual device at its next joystick update. The test runs none,
    // so joy_read has to do it.
    SDL_JoystickSetVirtualAxis(j, 7, -1234);
    SDL_JoystickSetVirtualButton(j, 31, 1);
    // Button 32 is the first past the limit. Pressing it must not disturb the controls that are
    // kept.
    SDL_JoystickSetVirtualButton(j, 32, 1);
    SDL_JoystickSetVirtualHat(j, 0, SDL_HAT_DOWN | SDL_HAT_LEFT);
    joy_state s;
    ASSERT_EQ(joy_read(0, &s), 0);
    EXPECT_EQ(s.axes[7], -1234);
    EXPECT_EQ(s.buttons[31], 1);
    EXPECT_EQ(s.pov, 22500);
}

TEST_F(Joy, UnpluggedOrOutOfRangeReadsCentred)
{
    int dev = attach(SDL_JOYSTICK_TYPE_UNKNOWN, 2, 2, 1);
    ASSERT_EQ(joy_count(), 1);
    SDL_Joystick* j = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(dev));
    SDL_JoystickSetVirtualAxis(j, 0, 500);
    joy_state s;
    ASSERT_EQ(joy_read(0, &s), 0);
    EXPECT_EQ(s.axes[0], 500);
    SDL_JoystickDetachVirtual(dev);
    // Index 0 is the joystick just pulled out; 16 and -1 were never valid.
    for (int index : {0, 16, -1}) {
        // The filler shows that the centred state is written by the failing call itself. Callers
        // can thus use the state without looking at the result.
        memset(&s, 0x55, sizeof s);
        EXPECT_EQ(joy_read(index, &s), -1);
        EXPECT_EQ(s.axes[0], 0);
        EXPECT_EQ(s.buttons[0], 0);
        EXPECT_EQ(s.pov, -1);
    }
    EXPECT_EQ(joy_count(), 1); // it keeps its index
}

TEST_F(Joy, ScriptParsing)
{
    // The expected steps list read, hold, kind, control, value and state. Kind 0 is a button, 1 an
    // axis and 2 the unplug. The control is SDL's own number, so up is 11 here, although the
    // states above report it as button 12, after the two triggers.
    struct {
        const char* text;
        std::vector<joy_pad_step> steps;
    } cases[] = {
        {"10:a:5,20:lx=-32768,30:rt",
         {{10, 5, 0, 0, 32767, 0}, {20, 0, 1, 0, -32768, 0}, {30, 0, 1, 5, 32766, 0}}},
        {"7:LT=0", {{7, 0, 1, 4, -32768, 0}}},
        {"1:ly=99999:x", {{1, 0, 1, 1, 32767, 0}}},
        {"x:Start=-5", {{0, 0, 0, 6, -5, 0}}},
        {"5,6:right,:up,8:nosuch", {{6, 0, 0, 14, 32767, 0}, {0, 0, 0, 11, 32767, 0}}},
        {"4:unplug=9:3,5:UNPLUG", {{4, 0, 2, 0, 0, 0}, {5, 0, 2, 0, 0, 0}}},
        {"", {}},
        {",,,", {}},
    };
    for (auto& c : cases) {
        joy_pad_step out[JOY_PAD_STEPS];
        // Captured only to keep the messages about unknown controls out of the test's output.
        testing::internal::CaptureStderr();
        int n = joy_pad_parse(c.text, out, JOY_PAD_STEPS, 0);
        testing::internal::GetCapturedStderr();
        ASSERT_EQ(n, int(c.steps.size())) << c.text;
        for (int i = 0; i < n; i++) {
            const joy_pad_step& want = c.steps[size_t(i)];
            EXPECT_EQ(out[i].read, want.read) << c.text << " " << i;
            EXPECT_EQ(out[i].hold, want.hold) << c.text << " " << i;
            EXPECT_EQ(out[i].kind, want.kind) << c.text << " " << i;
            EXPECT_EQ(out[i].control, want.control) << c.text << " " << i;
            EXPECT_EQ(out[i].value, want.value) << c.text << " " << i;
            EXPECT_EQ(out[i].state, 0);
        }
    }
    // A long step is cut at 63 characters; the script stops at 64 steps.
    std::string many;
    for (int i = 0; i < 70; i++)
        many += std::to_string(i) + ":a,";
    joy_pad_step out[JOY_PAD_STEPS];
    EXPECT_EQ(joy_pad_parse(many.c_str(), out, JOY_PAD_STEPS, 0), 64);
    // The ":7" lies past the 63 characters kept, so the step has no hold.
    std::string long_step = "9:a=1" + std::string(58, '0') + ":7";
    ASSERT_EQ(joy_pad_parse(long_step.c_str(), out, JOY_PAD_STEPS, 0), 1);
    EXPECT_EQ(out[0].hold, 0u);
    EXPECT_EQ(out[0].value, 32767);
}

// The script's unplug step pulls the virtual pad out at its read: the button
// held before reads pressed up to it, and from it on every read is centred,
// the pad keeping its index.
TEST_F(Joy, TheScriptsUnplugStepPullsThePadOutAtItsRead)
{
    env.set("KX5_VIRTUAL_PAD", "1");
    env.set("KX5_PAD", "1:a,3:unplug");
    ASSERT_EQ(joy_count(), 1);
    joy_state s;
    for (int c = 1; c <= 2; c++) {
        ASSERT_EQ(joy_read(0, &s), 0) << c;
        EXPECT_EQ(s.buttons[0], 1) << c;
    }
    for (int c = 3; c <= 4; c++) {
        memset(&s, 0x55, sizeof s);
        EXPECT_EQ(joy_read(0, &s), -1) << c;
        EXPECT_EQ(s.buttons[0], 0) << c;
        EXPECT_EQ(s.pov, -1) << c;
    }
    EXPECT_EQ(joy_count(), 1);
}

TEST_F(Joy, PadLogShowsStepsAndReads)
{
    env.set("KX5_VIRTUAL_PAD", "1");
    env.set("KX5_PAD_LOG", "1");
    env.set("KX5_PAD", "2:b:1");
    testing::internal::CaptureStderr();
    ASSERT_GE(joy_count(), 1);
    reads(0, 3);
    std::string log = testing::internal::GetCapturedStderr();
    // A control is logged as kind and number, so 0.1 is button 1, the b of the script. Pressed at
    // read 2 with a hold of 1, it goes off at read 3.
    for (const char* line : {"kx5 host: pad step at read 2: b = 32767 for 1\n", "kx5 host: pad read 1\n",
                             "kx5 host: pad read 2: control 0.1 on\n", "kx5 host: pad read 3: control 0.1 off\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line;
}

} // namespace
} // namespace input_joy_test
