/*
 * Calls the WINMM mixer, auxiliary, timer and joystick functions with argument words, as a guest
 * would. Structures are laid out field by field in scratch guest memory, their addresses are
 * passed to the function under test, and the results are read back at fixed offsets. Effects on
 * the host are checked from the other side: through the volume mixer, the CD player's volume and a
 * virtual SDL joystick.
 */
#include "host/media/cd_audio.h"
#include "host/runtime/guest_mem.h"
#include "host/runtime/settings.h"
#include "host/media/snd_mixer.h"
#include "host/win32/winmm/win32_mm.h"
#include "kit/env.h"
#include "kit/guest.h"
#include "kit/host.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace win32_mm_test {
namespace {

// The WINMM results and mixer control types, pinned whole.
TEST(MmNumbers, ResultsAndControlTypesWhole)
{
    const std::pair<uint32_t, uint32_t> words[] = {
        {MMSYSERR_BADDEVICEID, 2}, {MMSYSERR_INVALPARAM, 11}, {JOYERR_UNPLUGGED, 167}, {MIXERR_INVALLINE, 1024},
        {MIXERR_INVALCONTROL, 1025}, {MIXERCONTROL_VOLUME, 0x50030001}, {MIXERCONTROL_MUTE, 0x20010002},
    };
    for (size_t i = 0; i < std::size(words); i++)
        EXPECT_EQ(words[i].first, words[i].second) << i;
}

// Each test gets a guest process and scratch memory for its structures. call() keeps the low 32
// bits of the result, which hold the status code or count that the tests compare.
struct Mm : kit::guest_process {
    kit::guest_scratch scratch{0x200000};

    static uint32_t call(uint64_t (*fn)(const uint32_t*, int), std::initializer_list<uint32_t> args)
    {
        std::vector<uint32_t> w(args);
        return uint32_t(fn(w.data(), int(w.size())));
    }
    // A MIXERCONTROLDETAILS with its values.
    uint32_t details(uint32_t control, uint32_t channels, std::initializer_list<uint32_t> values)
    {
        // There is room for four values. Offset 20 gets the address of the first one before v
        // moves on, so a test finds the values again through g_rd32(d + 20).
        uint32_t d = scratch.alloc(24), v = scratch.alloc(16);
        g_wr32(d, 24);
        g_wr32(d + 4, control);
        g_wr32(d + 8, channels);
        g_wr32(d + 16, 4);
        g_wr32(d + 20, v);
        for (uint32_t x : values) {
            g_wr32(v, x);
            v += 4;
        }
        return d;
    }
};

TEST_F(Mm, MixerControlsSetTheVolumeMixer)
{
    // A single value sets both sides: 0x4000 arrives in channel 0 and in channel 1.
    ASSERT_EQ(call(mx_SetControlDetails, {0, details(4, 1, {0x4000}), 0}), 0u);
    EXPECT_EQ(mixer_volume(MIXER_CD, 0), 0x4000u);
    EXPECT_EQ(mixer_volume(MIXER_CD, 1), 0x4000u);
    ASSERT_EQ(call(mx_SetControlDetails, {0, details(2, 2, {0x1000, 0x2000}), 0}), 0u);
    EXPECT_EQ(mixer_volume(MIXER_WAVE, 1), 0x2000u);
    // Any nonzero value mutes; the 7 is read back from the mixer as 1.
    ASSERT_EQ(call(mx_SetControlDetails, {0, details(5, 1, {7}), 0}), 0u);
    EXPECT_EQ(mixer_muted(MIXER_CD), 1);

    // The values start as zero, so the numbers found afterwards must come from the mixer, where
    // control 2 was set above.
    uint32_t d = details(2, 2, {0, 0});
    ASSERT_EQ(call(mx_GetControlDetailsA, {0, d, 0}), 0u);
    EXPECT_EQ(g_rd32(g_rd32(d + 20)), 0x1000u);
    EXPECT_EQ(g_rd32(g_rd32(d + 20) + 4), 0x2000u);

    // Each of these calls has one thing wrong: an unknown control, a second device, a null
    // structure, and a last word of 1 where the good calls pass 0.
    EXPECT_EQ(call(mx_SetControlDetails, {0, details(6, 1, {1}), 0}), MIXERR_INVALCONTROL);
    EXPECT_EQ(call(mx_SetControlDetails, {1, details(0, 1, {1}), 0}), MMSYSERR_BADDEVICEID);
    EXPECT_EQ(call(mx_SetControlDetails, {0, 0, 0}), MMSYSERR_INVALPARAM);
    EXPECT_EQ(call(mx_GetControlDetailsA, {0, details(0, 1, {1}), 1}), MMSYSERR_INVALPARAM);
}

TEST_F(Mm, LinesAndControlsDescribeOneMixer)
{
    uint32_t ml = scratch.alloc(168);
    g_wr32(ml, 168);
    // Query 3 looks the line up by the component type at offset 24; the call fills in the other
    // fields. In the line id, the source number 1 stands in the high word.
    g_wr32(ml + 24, 0x1005);
    ASSERT_EQ(call(mx_GetLineInfoA, {0, ml, 3}), 0u);
    EXPECT_EQ(g_rd32(ml + 12), 0x00010000u); // line id
    EXPECT_EQ(g_rd32(ml + 8), 1u);           // source 1
    EXPECT_EQ(g_rd32(ml + 36), 2u);          // two controls
    EXPECT_EQ(scratch.text(ml + 40), "CD");
    EXPECT_EQ(scratch.text(ml + 56), "CD Audio");
    EXPECT_EQ(g_rd32(ml + 120), 5u);
    EXPECT_EQ(scratch.text(ml + 136), "Pellvane Mixer");

    g_wr32(ml + 4, 0);
    // Query 1 goes by the destination at offset 4 and the source at offset 8. Source 2 is one past
    // the CD line, and 7 is no known query.
    g_wr32(ml + 8, 2);
    EXPECT_EQ(call(mx_GetLineInfoA, {0, ml, 1}), MIXERR_INVALLINE);
    EXPECT_EQ(call(mx_GetLineInfoA, {0, ml, 7}), MIXERR_INVALLINE);
    // One byte short of the full 168 is already refused.
    g_wr32(ml, 167);
    EXPECT_EQ(call(mx_GetLineInfoA, {0, ml, 0}), MMSYSERR_INVALPARAM);

    // Room for two control descriptions of 148 bytes each, so the second one starts at ctl + 148
    // and its fields are read from there.
    uint32_t mlc = scratch.alloc(24), ctl = scratch.alloc(2 * 148);
    g_wr32(mlc + 4, 0xFFFF0000);
    g_wr32(mlc + 12, 2);
    g_wr32(mlc + 16, 148);
    g_wr32(mlc + 20, ctl);
    ASSERT_EQ(call(mx_GetLineControlsA, {0, mlc, 0}), 0u);
    EXPECT_EQ(g_rd32(ctl + 8), MIXERCONTROL_VOLUME);
    EXPECT_EQ(g_rd32(ctl + 104), 65535u);
    EXPECT_EQ(g_rd32(ctl + 148 + 4), 1u);
    EXPECT_EQ(g_rd32(ctl + 148 + 8), MIXERCONTROL_MUTE);
    EXPECT_EQ(scratch.text(ctl + 148 + 36), "Mute");

    // Query 1 goes by the control id at offset 8. It also writes back the line that owns the
    // control: 0xFFFF0000 becomes the CD line's 0x00010000.
    g_wr32(mlc + 8, 5);
    ASSERT_EQ(call(mx_GetLineControlsA, {0, mlc, 1}), 0u);
    EXPECT_EQ(g_rd32(mlc + 4), 0x00010000u);
    g_wr32(mlc + 8, 6);
    EXPECT_EQ(call(mx_GetLineControlsA, {0, mlc, 1}), MIXERR_INVALCONTROL);
}

TEST_F(Mm, NoBassControlIsLoggedOnce)
{
    env.set("KX5_MIXER_LOG", "1");
    settings_bool("debug.mixer_log", 0); // the first read writes the settings file, and says so
    uint32_t mlc = scratch.alloc(24), ctl = scratch.alloc(148);
    g_wr32(mlc + 4, 0xFFFF0000);
    g_wr32(mlc + 8, 0x50030002); // bass
    g_wr32(mlc + 20, ctl);
    // Capturing starts after the settings file is written, as the whole text is compared below.
    // The second call must fail like the first but add no line.
    testing::internal::CaptureStderr();
    EXPECT_EQ(call(mx_GetLineControlsA, {0, mlc, 2}), MIXERR_INVALCONTROL);
    EXPECT_EQ(call(mx_GetLineControlsA, {0, mlc, 2}), MIXERR_INVALCONTROL);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "kx5 mixer: no control of type 50030002 (bass / treble: not on this mixer; logged once)\n");
}

TEST_F(Mm, CapsAreCutToTheCallersSize)
{
    uint32_t caps = scratch.alloc(64);
    // The pattern shows which bytes a call left alone. A size of 10 covers the eight bytes before
    // the name and its first two letters, so offset 10 must still be 0xAA.
    g_fill(caps, 0xAA, 64);
    ASSERT_EQ(call(x_auxGetDevCapsA, {0, caps, 10}), 0u);
    EXPECT_EQ(g_rd16(caps), 1u);
    EXPECT_EQ(g_rd16(caps + 8), uint16_t('C' | 'D' << 8));
    EXPECT_EQ(g_rd8(caps + 10), 0xAAu);
    ASSERT_EQ(call(x_auxGetDevCapsA, {0, caps, 48}), 0u);
    EXPECT_EQ(scratch.text(caps + 8), "CD Audio");
    EXPECT_EQ(g_rd32(caps + 44), 3u);
    EXPECT_EQ(call(x_auxGetDevCapsA, {1, caps, 48}), MMSYSERR_BADDEVICEID);
    ASSERT_EQ(call(mx_GetDevCapsA, {0, caps, 48}), 0u);
    EXPECT_EQ(scratch.text(caps + 8), "Pellvane Mixer");
    EXPECT_EQ(g_rd32(caps + 44), 1u);
    // This function takes the address first and the size second, and has no device number.
    ASSERT_EQ(call(t_timeGetDevCaps, {caps, 8}), 0u);
    EXPECT_EQ(g_rd32(caps), 1u);
    EXPECT_EQ(g_rd32(caps + 4), 1000000u);
}

TEST_F(Mm, AuxVolumeIsTheCdPlayers)
{
    uint32_t out = scratch.alloc(4);
    ASSERT_EQ(call(x_auxGetVolume, {0, out}), 0u);
    EXPECT_EQ(g_rd32(out), 0xFFFFFFFFu);
    // The two halves are the channels: the low word keeps the left one full, the high word sets
    // the right one to half. The value is read from the CD player to show that both share one
    // volume.
    ASSERT_EQ(call(x_auxSetVolume, {0, 0x8000FFFF}), 0u);
    EXPECT_EQ(cd_audio_get_volume(), 0x8000FFFFu);
    EXPECT_EQ(call(x_auxSetVolume, {1, 0}), MMSYSERR_BADDEVICEID);
    EXPECT_EQ(call(x_auxGetVolume, {0, 0}), MMSYSERR_INVALPARAM);
    EXPECT_EQ(call(x_auxGetNumDevs, {}), 1u);
}

TEST_F(Mm, AVirtualJoystickAnswersUntilUnplugged)
{
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0);
    // Two axes, three buttons and one hat. Index 0 is asserted because the calls below ask for
    // joystick 0.
    int device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 2, 3, 1);
    ASSERT_EQ(device, 0) << SDL_GetError();
    SDL_Joystick* j = SDL_JoystickOpen(device);
    ASSERT_NE(j, nullptr);
    SDL_JoystickSetVirtualAxis(j, 0, -32768);
    SDL_JoystickSetVirtualAxis(j, 1, 100);
    SDL_JoystickSetVirtualButton(j, 2, 1);
    SDL_JoystickSetVirtualHat(j, 0, SDL_HAT_LEFTUP);

    uint32_t info = scratch.alloc(52);
    // SDL's signed axes are shifted by 32768: -32768 becomes 0, and 100 becomes 32868. A missing
    // axis rests in the middle. Button 2 is bit 2 of the mask, hence 4, and the hat at upper left
    // is 315 degrees in hundredths.
    ASSERT_EQ(call(j_joyGetPosEx, {0, info}), 0u);
    EXPECT_EQ(g_rd32(info + 8), 0u);
    EXPECT_EQ(g_rd32(info + 12), 32868u);
    EXPECT_EQ(g_rd32(info + 16), 32768u); // no Z axis
    EXPECT_EQ(g_rd32(info + 32), 4u);
    EXPECT_EQ(g_rd32(info + 36), 1u);
    EXPECT_EQ(g_rd32(info + 40), 31500u);

    uint32_t caps = scratch.alloc(404);
    ASSERT_EQ(call(j_joyGetDevCapsA, {0, caps, 404}), 0u);
    EXPECT_EQ(g_rd16(caps), 1118u);
    EXPECT_EQ(g_rd32(caps + 60), 3u);      // buttons
    EXPECT_EQ(g_rd32(caps + 96), 0x50u);   // a POV, no Z
    EXPECT_EQ(g_rd32(caps + 104), 2u);     // axes
    EXPECT_EQ(g_rd32(caps + 40), 65535u);  // X maximum
    // Id 1 has no device behind it, and 16 lies beyond the 16 ids that joyGetNumDevs reports; both
    // get the same answer.
    EXPECT_EQ(call(j_joyGetPosEx, {1, info}), JOYERR_UNPLUGGED);
    EXPECT_EQ(call(j_joyGetPosEx, {16, info}), JOYERR_UNPLUGGED);

    SDL_JoystickClose(j);
    SDL_JoystickDetachVirtual(device);
    EXPECT_EQ(call(j_joyGetPosEx, {0, info}), JOYERR_UNPLUGGED);
    // The new device has no hat. Joystick 0 must answer again without a restart, and its POV reads
    // 65535, the value for centred.
    ASSERT_EQ(SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, 1, 0), 0);
    ASSERT_EQ(call(j_joyGetPosEx, {0, info}), 0u);
    EXPECT_EQ(g_rd32(info + 40), 65535u);
}

TEST_F(Mm, ControllerSettingOffMeansNoJoysticks)
{
    env.set("KX5_NOJOY", "1");
    uint32_t info = scratch.alloc(52);
    EXPECT_EQ(call(j_joyGetPosEx, {0, info}), JOYERR_UNPLUGGED);
    EXPECT_EQ(call(j_joyGetDevCapsA, {0, info, 52}), JOYERR_UNPLUGGED);
    // This is the number of joystick ids, not of devices found, so the setting does not change it.
    EXPECT_EQ(call(j_joyGetNumDevs, {}), 16u);
    // With the setting off, the calls must return before they start SDL's joystick subsystem.
    EXPECT_EQ(SDL_WasInit(SDL_INIT_JOYSTICK), 0u);
}

} // namespace
} // namespace win32_mm_test
