// The audio settings screen object as the game's initialisers build it: its
// members in order, the start-up volumes from the emulated mixer, and the
// tone-control reads on a mixer with and without bass and treble.
#include "game/engine/mixer.h"
#include "game/platform/audio_screen.h"
#include "host/media/snd_mixer.h"
#include "kit/calls.h"
#include "kit/platform.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace audio_screen_test {
namespace {

using lines = std::vector<std::string>;

constexpr uint32_t T = 0x2400000, FRAME = 0x2500000;
constexpr uint32_t TONE_FLAG = 4384, STARTUP_SET = 56;

// The members' constructors answer with their object; the mixer reads and
// the imports are the real ones.
uint32_t members(const std::string& name, const std::vector<uint32_t>& w)
{
    if (name == "4890c4" || name.rfind("mixer", 0) == 0 || name.rfind("aux", 0) == 0)
        return kit::call_log::pass_on(name, w);
    return w.empty() ? 0 : w[0];
}

struct AudioScreen : pf_test::Platform {
    kit::call_log log;
    rt_callbacks cb{};
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(start());
        cb = log.callbacks(FRAME);
        log.answer = members;
        mixer_set_volume(MIXER_SPEAKERS, 0xc000, 0xc000);
        mixer_set_volume(MIXER_WAVE, 0x8000, 0x8000);
        mixer_set_volume(MIXER_CD, 0x4000, 0x4000);
        g_wr32(T + 4392, 0);
    }
    uint32_t build(uint32_t a, uint32_t b, uint32_t c)
    {
        const uint32_t w[4] = {T, a, b, c};
        return audio_screen_ctor(&cb, w);
    }
    // A mixer whose speakers line has bass and treble: a tone control's id is
    // its type with the top byte 0x71, its value the type's low byte times
    // 0x100. Like a driver it refuses (11) a record of the wrong shape: the
    // speakers line's id 0xffff0000 and two controls, 148 bytes per control,
    // two channels, no items, four bytes per value.
    static uint32_t tone_mixer(const std::string& name, const std::vector<uint32_t>& w)
    {
        if (name.rfind("mixer", 0) != 0)
            return members(name, w);
        const uint32_t r = w[1];
        if (name == "mixerGetLineControlsA" && g_rd32(r + 8) != MIX_VOLUME) {
            if (g_rd32(r) != 24 || g_rd32(r + 4) != 0xffff0000 || g_rd32(r + 12) != 2 || g_rd32(r + 16) != 148)
                return 11;
            g_wr32(g_rd32(r + 20) + 4, 0x71000000 | (g_rd32(r + 8) & 0xffffff));
            return 0;
        }
        if (name == "mixerGetControlDetailsA" && g_rd32(r + 4) > 5) {
            const uint32_t id = g_rd32(r + 4);
            if (g_rd32(r) != 24 || (id != 0x71030002 && id != 0x71030003) || g_rd32(r + 8) != 2 ||
                g_rd32(r + 12) != 0 || g_rd32(r + 16) != 4)
                return 11;
            g_wr32(g_rd32(r + 20), (id & 0xff) << 8);
            return 0;
        }
        return kit::call_log::pass_on(name, w);
    }
};

TEST_F(AudioScreen, BuildsItsMembersInOrderAndReadsTheStartupVolumes)
{
    g_wr32(T + TONE_FLAG, 0);
    g_wr32(T + 4388, 7);
    EXPECT_EQ(build(1, 2, 3), T);
    lines want = {kit::call_line("4a6ac8", {T, 1, 2, 3}), kit::call_line("4a5a50", {T + 156, 1, 2, 3})};
    for (uint32_t at : {280u, 364u, 448u, 532u, 616u})
        want.push_back(kit::call_line("4a65d0", {T + at, 1, 2, 3}));
    for (uint32_t at : {700u, 1164u, 1624u, 2084u, 2544u, 3004u, 3464u, 3924u})
        want.push_back(kit::call_line("4a4838", {T + at, 1, 2, 3}));
    want.push_back(kit::call_line("4ac4b0", {T + 4396, 0}));
    for (uint32_t line : {MIX_SPEAKERS, MIX_WAVE, MIX_CD})
        want.push_back(kit::call_line("4890c4", {T, line}));
    EXPECT_EQ(log.lines, want);
    EXPECT_EQ(g_rd32(T + 52), 0x4e57f4u);
    EXPECT_EQ(g_rd32(T + 4388), 0u);
    const uint32_t startup[5] = {0xc000, 0x8000, 0x4000, 0, 0};
    for (uint32_t i = 0; i < 5; i++)
        EXPECT_EQ(g_rd32(T + STARTUP_SET + 4 * i), startup[i]) << i;
}

TEST_F(AudioScreen, ToneControlsAreReadOnlyWhileTheFlagIsSet)
{
    const struct {
        bool has_tone;
        uint32_t bass, treble, flag;
    } rows[] = {
        {true, 0x0200, 0x0300, 1},
        {false, 0, 0, 0}, // the emulated mixer: the bass read clears the flag, treble is still asked for
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.has_tone);
        log.lines.clear();
        log.answer = r.has_tone ? tone_mixer : members;
        g_wr32(T + TONE_FLAG, 1);
        EXPECT_EQ(build(0, 0, 0), T);
        EXPECT_EQ(g_rd32(T + STARTUP_SET + 12), r.bass);
        EXPECT_EQ(g_rd32(T + STARTUP_SET + 16), r.treble);
        EXPECT_EQ(g_rd32(T + TONE_FLAG), r.flag);
        EXPECT_EQ(log.starting("mixerGetLineControlsA(0,"),
                  (lines{kit::call_line("mixerGetLineControlsA", {0, FRAME + 1216, 2}),
                         kit::call_line("mixerGetLineControlsA", {0, FRAME + 1192, 2})}));
        // Each read's records at its own places in the frame: the line, the
        // control the request points at, the details and their value.
        EXPECT_EQ(log.starting("mixerGetLineInfoA(0,"),
                  (lines{kit::call_line("mixerGetLineInfoA", {0, FRAME + 512, 3}),
                         kit::call_line("mixerGetLineInfoA", {0, FRAME + 680, 3})}));
        EXPECT_EQ(g_rd32(FRAME + 1216 + 20), FRAME + 996);
        EXPECT_EQ(g_rd32(FRAME + 1192 + 20), FRAME + 848);
        if (r.has_tone) {
            EXPECT_EQ(log.starting("mixerGetControlDetailsA(0,"),
                      (lines{kit::call_line("mixerGetControlDetailsA", {0, FRAME + 1144, 0}),
                             kit::call_line("mixerGetControlDetailsA", {0, FRAME + 1168, 0})}));
            EXPECT_EQ(g_rd32(FRAME + 1144 + 20), FRAME + 1240);
            EXPECT_EQ(g_rd32(FRAME + 1168 + 20), FRAME + 1248);
        }
    }
}

} // namespace
} // namespace audio_screen_test
