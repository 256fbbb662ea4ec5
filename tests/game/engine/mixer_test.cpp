// The engine's volume reads and writes on the emulated mixer, and the CD
// line looked for among the auxiliary devices on a mixer that lacks it.
#include "game/engine/mixer.h"
#include "game/shell/audio_volumes.h"
#include "host/media/snd_mixer.h"
#include "host/runtime/guest_mem.h"
#include "kit/calls.h"
#include "kit/platform.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace mixer_test {
namespace {

constexpr uint32_t RECORD = 0x2400000, FRAME = 0x2500000;

std::vector<std::string> names(const kit::call_log& log)
{
    std::vector<std::string> out;
    for (const std::string& l : log.lines)
        out.push_back(l.substr(0, l.find('(')));
    return out;
}

struct Mixer : pf_test::Platform {
    kit::call_log log;
    rt_callbacks cb{};
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(start());
        cb = log.callbacks(FRAME);
        log.answer = kit::call_log::pass_on;
        audio_record(RECORD).device() = 0;
    }
};

TEST_F(Mixer, EachLineTakesAndGivesBackItsVolumeOnBothChannels)
{
    const struct {
        uint32_t component;
        int line;
        uint32_t value;
    } rows[] = {{MIX_SPEAKERS, MIXER_SPEAKERS, 0x1234}, {MIX_WAVE, MIXER_WAVE, 0xe666}, {MIX_CD, MIXER_CD, 0x9999}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.component);
        log.lines.clear();
        EXPECT_EQ(mixer_set(&cb, RECORD, r.component, r.value), 0u);
        EXPECT_EQ(mixer_volume(r.line, 0), r.value);
        EXPECT_EQ(mixer_volume(r.line, 1), r.value);
        EXPECT_EQ(mixer_get(&cb, RECORD, r.component), r.value);
        // A mixer that lists the line is not asked for auxiliary devices.
        EXPECT_EQ(names(log), (std::vector<std::string>{"mixerGetLineInfoA", "mixerGetLineControlsA",
                                                        "mixerSetControlDetails", "mixerGetLineInfoA",
                                                        "mixerGetLineControlsA", "mixerGetControlDetailsA"}));
    }
}

TEST_F(Mixer, ACdLineTheMixerLacksIsFoundByNameAmongTheAuxiliaryDevices)
{
    // Three auxiliary devices; the middle one's line is the CD's.
    log.answer = [](const std::string& name, const std::vector<uint32_t>& w) -> uint32_t {
        if (name == "mixerGetLineInfoA") {
            if (w[2] != 0x50000000)
                return 1024; // no such line by component type
            const char* line_name = w[0] == 1 ? "Aux CD Audio" : "Synth";
            g_write(w[1] + 56, line_name, strlen(line_name) + 1);
            g_wr32(w[1] + 12, 0x70 + w[0]);
            return 0;
        }
        if (name == "auxGetNumDevs")
            return 3;
        return kit::call_log::pass_on(name, w);
    };
    mixer_set(&cb, RECORD, MIX_CD, 0x4000);
    EXPECT_EQ(log.starting("mixerGetLineInfoA"),
              (std::vector<std::string>{kit::call_line("mixerGetLineInfoA", {0, FRAME, 3}),
                                        kit::call_line("mixerGetLineInfoA", {2, FRAME, 0x50000000}),
                                        kit::call_line("mixerGetLineInfoA", {1, FRAME, 0x50000000})}));
    EXPECT_EQ(g_rd32(FRAME + 340 + 4), 0x71u); // the volume control is asked of the line found
    EXPECT_EQ(log.starting("4bc710").back(), kit::call_line("4bc710", {FRAME + 56, pf_test::CD_SET_TEXT}));
}

TEST_F(Mixer, ALineWithoutAVolumeControlReadsZero)
{
    mixer_set_volume(MIXER_WAVE, 0x3000, 0x3000);
    log.answer = [](const std::string& name, const std::vector<uint32_t>& w) -> uint32_t {
        return name == "mixerGetLineControlsA" ? 1025 : kit::call_log::pass_on(name, w);
    };
    EXPECT_EQ(mixer_get(&cb, RECORD, MIX_WAVE), 0u);
    EXPECT_TRUE(log.starting("mixerGetControlDetailsA").empty());
}

// The records handed to the mixer: the line's id, control count and channel
// count go on into the line-controls and details records, each in its own
// place in the frame.
TEST_F(Mixer, TheLineControlsAndDetailsRecordsCarryTheLinesWords)
{
    g_fill(FRAME, 0, 400);
    log.answer = [](const std::string& name, const std::vector<uint32_t>& w) -> uint32_t {
        if (name == "mixerGetLineInfoA") {
            g_wr32(w[1] + 12, 0x71); // the line's id
            g_wr32(w[1] + 28, 1);    // one channel
            g_wr32(w[1] + 36, 3);    // three controls
        }
        if (name == "mixerGetLineControlsA")
            g_wr32(g_rd32(w[1] + 20) + 4, 0x5c); // the control's id
        if (name == "mixerGetControlDetailsA")
            g_wr32(g_rd32(w[1] + 20), 0x4321);
        return 0;
    };
    EXPECT_EQ(mixer_get(&cb, RECORD, MIX_WAVE), 0x4321u);
    EXPECT_EQ(log.starting("mixerGetLineControlsA"),
              (std::vector<std::string>{kit::call_line("mixerGetLineControlsA", {0, FRAME + 340, 2})}));
    EXPECT_EQ(log.starting("mixerGetControlDetailsA"),
              (std::vector<std::string>{kit::call_line("mixerGetControlDetailsA", {0, FRAME + 316, 0})}));
    const uint32_t controls[6] = {24, 0x71, 0x50030001, 3, 148, FRAME + 168};
    const uint32_t details[6] = {24, 0x5c, 1, 0, 4, FRAME + 364};
    for (uint32_t i = 0; i < 6; i++) {
        EXPECT_EQ(g_rd32(FRAME + 340 + 4 * i), controls[i]) << i;
        EXPECT_EQ(g_rd32(FRAME + 316 + 4 * i), details[i]) << i;
    }
}

// A tone control of the speakers line: read and set when the mixer has it;
// otherwise the read clears the record's tone-controls flag and gives 0, and
// the set gives -1.
TEST_F(Mixer, AToneControlTheSpeakersLineHasIsReadAndSetAndAMissingOneIsRefused)
{
    constexpr uint32_t TONE_FLAG = RECORD + 4384;
    g_wr32(TONE_FLAG, 1);
    EXPECT_EQ(speaker_set(&cb, RECORD, MIX_VOLUME, 0x2345), 0u);
    EXPECT_EQ(mixer_volume(MIXER_SPEAKERS, 0), 0x2345u);
    EXPECT_EQ(mixer_volume(MIXER_SPEAKERS, 1), 0x2345u);
    EXPECT_EQ(speaker_get(&cb, RECORD, MIX_VOLUME), 0x2345u);
    EXPECT_EQ(g_rd32(TONE_FLAG), 1u);

    EXPECT_EQ(speaker_set(&cb, RECORD, MIX_BASS, 0x1111), 0xffffffffu);
    EXPECT_EQ(mixer_volume(MIXER_SPEAKERS, 0), 0x2345u);
    EXPECT_EQ(g_rd32(TONE_FLAG), 1u) << "the set leaves the flag to its callers";
    EXPECT_EQ(speaker_get(&cb, RECORD, MIX_TREBLE), 0u);
    EXPECT_EQ(g_rd32(TONE_FLAG), 0u);
}

} // namespace
} // namespace mixer_test
