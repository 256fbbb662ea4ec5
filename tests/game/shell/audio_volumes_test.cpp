// The audio settings through the shell's rows, on the emulated registry and
// mixer: a first start, a start with saved sets, a device id the file names
// that no mixer has, and the sets each apply mode sends.
#include "host/win32/winmm/winmm_records.h"
#include "game/shell/audio_volumes.h"
#include "host/media/snd_mixer.h"
#include "host/win32/advapi32/win32_registry.h"
#include "kit/calls.h"
#include "kit/platform.h"
#include "kit/shell.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace audio_volumes_test {
namespace {

using pf_test::call;
using lines = std::vector<std::string>;

// The audio record's fields and a volume set's words, as the tests write and read them.
constexpr uint32_t AU_PARENT = 0, AU_METHODS = 52, AU_STARTUP_SET = 56, AU_SAVED_SETS = 76, AU_DIALOG_SET = 136,
                   AU_TONE_FLAG = 4384, AU_DONE = 4388, AU_DEVICE = 4392, AU_KEY = 4396, AU_SET_SIZE = 20;
// A set keeps wave before CD, while the mixer calls go out as speakers, CD, wave. Lists of raw
// words in these tests follow the stored order, and sets_of takes the sending order.
constexpr uint32_t VS_SPEAKERS = 0, VS_WAVE = 4, VS_CD = 8, VS_BASS = 12, VS_TREBLE = 16;
constexpr uint32_t A = SH_AUDIO, INIT = 0x486870, APPLY = 0x486bb4, DEFAULTS = 0x486b44, COMMIT = 0x4868c0;
constexpr uint32_t REG_SET_PATH = 0x4ac4b0, REG_CREATE = 0x4ac550, REG_CLOSE = 0x4ac590, KEY = 0x2600000;

// Gives the words as the registry text holds them, low byte first: 0xc000 becomes "00c00000". A
// word takes eight digits, so a five-word set is 40 characters long.
std::string hex_words(std::initializer_list<uint32_t> words)
{
    std::string s;
    char b[12];
    for (uint32_t w : words) {
        snprintf(b, sizeof b, "%02x%02x%02x%02x", w & 0xff, (w >> 8) & 0xff, (w >> 16) & 0xff, w >> 24);
        s += b;
    }
    return s;
}

struct Audio : pf_test::Platform {
    kit::call_log log;
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(start());
        // A watched function still runs, so the tests can compare the logged calls and also the
        // registry and mixer state they leave behind.
        log.watch(0x489340, "en6_mixer_set");
        log.watch(0x4ac614, "reg_write_int");
        log.watch(0x4ac65c, "reg_write_data");
        // The game's key exists once WinMain has made it.
        call(REG_SET_PATH, {KEY, 0});
        call(REG_CREATE, {KEY, 0x80000002, 0});
        call(REG_CLOSE, {KEY});
        // Speakers, wave and CD get different volumes, so a mix-up of two words shows in the
        // results. INIT is expected to store this set as VolStartup, and COMMIT to send it back to
        // the mixer.
        const uint32_t startup[5] = {0xc000, 0x8000, 0x4000, 0, 0};
        for (uint32_t i = 0; i < 5; i++)
            g_wr32(A + AU_STARTUP_SET + 4 * i, startup[i]);
    }
    std::string registry() { return kit::read_file(env.settings + "/registry.txt"); }
    // Finds a value by its name and type together and returns its data up to the end of the line,
    // or an empty string when there is none. The tab before the name keeps a longer name with the
    // same ending from matching.
    std::string value(const std::string& name, uint32_t type)
    {
        const std::string text = registry(), head = "\t" + name + "\t" + std::to_string(type) + "\t";
        const size_t at = text.find(head);
        return at == std::string::npos ? "" : text.substr(at + head.size(), text.find('\n', at) - at - head.size());
    }
    // Replaces the whole registry file with the game's key and two values, leaving VolStartup out.
    // The reset has to follow the write, so that the next read starts from the seeded text.
    void seed(uint32_t device, std::initializer_list<uint32_t> sets)
    {
        const std::string key = REG_GAME_KEY;
        env.root.write("appdata/Pellvane/registry.txt", "K\t" + key + "\nV\t" + key + "\tMixerDevice\t4\t" +
                                                            hex_words({device}) + "\nV\t" + key +
                                                            "\tVolumeSets\t3\t" + hex_words(sets) + "\n");
        reg_reset();
    }
    lines mixer_sets() const { return log.starting("en6_mixer_set"); }
    // The second word is the mixer line's component type: 4 for speakers, 0x1005 for CD, 0x1008
    // for wave. The comparison is of whole lists, so the order of the three calls counts too.
    static lines sets_of(uint32_t speakers, uint32_t cd, uint32_t wave)
    {
        return {kit::call_line("en6_mixer_set", {A, 4, speakers}), kit::call_line("en6_mixer_set", {A, 0x1005, cd}),
                kit::call_line("en6_mixer_set", {A, 0x1008, wave})};
    }
};

// The audio record's view, its volume sets, the mixer work area and the
// apply modes, pinned whole.
TEST(AudioLayout, TheRecordAndItsVolumeSetsWhole)
{
    // The views compute addresses from a base and the test reads no guest memory, so it needs no
    // platform fixture. Saved sets are 20 bytes apart: set 2 is at 76 + 2 * 20 = 116, and the
    // dialog's set follows the third at 136.
    const audio_record r{0x624edc};
    const volume_set v{0x1000};
    // The work area packs its records end to end: the line takes 168 bytes, the control 148 more
    // up to 316, the line controls 24 up to 340 and the details 24 up to 364, where the values
    // begin. Hence pamxctrl at 316 + 20 = 336 and the second value at 368.
    const mixer_work_area w{0x2000};
    const std::pair<int64_t, int64_t> fields[] = {
        {SH_AUDIO, 0x624edc},
        {audio_record::size, 4400},
        {r.parent().address(), 0x624edc},
        {r.method_table().address(), 0x624edc + 52},
        {r.startup_set().address(), 0x624edc + 56},
        {r.saved_set(0).address(), 0x624edc + 76},
        {r.saved_set(2).address(), 0x624edc + 116},
        {r.dialog_set().address(), 0x624edc + 136},
        {r.focus().address(), 0x624edc + 1160},
        {r.tone_controls().address(), 0x624edc + 4384},
        {r.dialog_done().address(), 0x624edc + 4388},
        {r.device().address(), 0x624edc + 4392},
        {r.key().address(), 0x624edc + 4396},
        {volume_set::size, 20},
        {AU_SAVED_COUNT, 3},
        {v.speakers().address(), 0x1000},
        {v.wave().address(), 0x1004},
        {v.cd().address(), 0x1008},
        {v.bass().address(), 0x100c},
        {v.treble().address(), 0x1010},
        {w.line().dwLineID().address(), 0x2000 + 12},
        {w.line().dwComponentType().address(), 0x2000 + 24},
        {w.line().cChannels().address(), 0x2000 + 28},
        {w.line().cControls().address(), 0x2000 + 36},
        {w.control().dwControlID().address(), 0x2000 + 172},
        {w.line_controls().pamxctrl().address(), 0x2000 + 336},
        {w.details().paDetails().address(), 0x2000 + 360},
        {w.values()[1].address(), 0x2000 + 368},
        {MIXERLINE::size, 168},
        {MIXERCONTROL::size, 148},
        {MIXERLINECONTROLS::size, 24},
        {MIXERCONTROLDETAILS::size, 24},
        {AU_APPLY_STARTUP, 0},
        {AU_APPLY_SAVED, 1},
        {AU_APPLY_DIALOG, 2},
    };
    for (size_t i = 0; i < std::size(fields); i++)
        EXPECT_EQ(fields[i].first, fields[i].second) << i;
}

TEST_F(Audio, AFirstStartWritesTheDefaultsAndSendsThemToTheMixer)
{
    call(INIT, {A});
    EXPECT_EQ(value("MixerDevice", 4), hex_words({0}));
    EXPECT_EQ(value("VolStartup", 3), hex_words({0xc000, 0x8000, 0x4000, 0, 0}));
    // The first saved set takes the startup speakers volume but the default wave and CD volumes.
    // Its words are checked as a prefix; the 120 digits are three sets of five words.
    const std::string set = hex_words({0xc000, 58982, 39321, 0, 0});
    EXPECT_EQ(value("VolumeSets", 3).substr(0, set.size()), set);
    EXPECT_EQ(value("VolumeSets", 3).size(), 120u);
    EXPECT_EQ(mixer_sets(), sets_of(0xc000, 39321, 58982));
    // Read from the mixer itself, to show that the logged call took effect.
    EXPECT_EQ(mixer_volume(MIXER_WAVE, 1), 58982u);
    EXPECT_EQ(g_rd32(A + AU_TONE_FLAG), 0u); // the emulated mixer has no bass control
    EXPECT_EQ(g_rd32(A + AU_PARENT), kit::GAME_HWND);
}

TEST_F(Audio, WithSavedSetsOnlyTheStartupSetIsWritten)
{
    // The three sets differ, so the volumes sent tell which one was used: device 0 must give
    // 0x1111, 0x2222 and 0x3333 from the first.
    seed(0, {0x1111, 0x2222, 0x3333, 0, 0, 1, 1, 1, 0, 0, 2, 2, 2, 0, 0});
    call(INIT, {A});
    // The prefix covers both watched write functions, so this one-line list also proves that
    // MixerDevice and VolumeSets were not written again.
    EXPECT_EQ(log.starting("reg_write"),
              lines{kit::call_line("reg_write_data", {A + AU_KEY, 0x4e2cf8, A + AU_STARTUP_SET, 20})});
    EXPECT_EQ(mixer_sets(), sets_of(0x1111, 0x3333, 0x2222));
}

TEST_F(Audio, ADeviceIdNoMixerHasIsTakenAsZeroAndWrittenBack)
{
    // Ids 1 and 2 are valid indexes into the saved sets though no mixer has them. Using one
    // unchecked would send volumes of 1 or 2 instead of the first set's.
    for (uint32_t id : {1u, 2u, 0xffffffffu}) {
        SCOPED_TRACE(id);
        log.lines.clear();
        seed(id, {0x1111, 0x2222, 0x3333, 0, 0, 1, 1, 1, 0, 0, 2, 2, 2, 0, 0});
        call(INIT, {A});
        EXPECT_EQ(g_rd32(A + AU_DEVICE), 0u);
        EXPECT_EQ(value("MixerDevice", 4), hex_words({0}));
        EXPECT_EQ(mixer_sets(), sets_of(0x1111, 0x3333, 0x2222));
    }
}

TEST_F(Audio, EachModeSendsItsSetAndTheCommitPutsBackTheStartupVolumes)
{
    call(INIT, {A});
    // Fills the dialog's set with 0x100 to 0x500 in stored order, so wave is 0x200 and CD 0x300.
    // INIT has already filled the saved set that mode 1 sends.
    for (uint32_t i = 0; i < 5; i++)
        g_wr32(A + AU_DIALOG_SET + 4 * i, 0x100 * (i + 1));
    const struct {
        uint32_t address;
        std::vector<uint32_t> words;
        lines sent;
    } rows[] = {
        {APPLY, {A, 2}, sets_of(0x100, 0x300, 0x200)},
        {APPLY, {A, 1}, sets_of(0xc000, 39321, 58982)},
        {COMMIT, {A}, sets_of(0xc000, 0x4000, 0x8000)},
    };
    // The rows share one record and one mixer, so their order matters: the commit comes last and
    // the CD volume checked after the loop is the one it put back, 0x4000 in place of 39321.
    for (const auto& r : rows) {
        log.lines.clear();
        rt_call(r.address, r.words.data(), int(r.words.size()));
        EXPECT_EQ(mixer_sets(), r.sent);
    }
    EXPECT_EQ(mixer_volume(MIXER_CD, 0), 0x4000u);
}

TEST_F(Audio, AMixerWithoutABassControlClearsTheToneFlagAndGetsOnlyTheThreeVolumes)
{
    log.watch(0xc90630, "mixerSetControlDetails");
    // Set beforehand, so that a zero afterwards can come only from the apply call. A bass or
    // treble value sent as well would raise the count of detail calls above three.
    g_wr32(A + AU_TONE_FLAG, 1);
    call(APPLY, {A, 0});
    EXPECT_EQ(g_rd32(A + AU_TONE_FLAG), 0u);
    EXPECT_EQ(log.starting("mixerSetControlDetails").size(), 3u);
    EXPECT_EQ(mixer_sets(), sets_of(0xc000, 0x4000, 0x8000));
}

// A mixer that offers a bass control: the records the probe hands it, read at
// each call, whole; the work area's records at +316 and +340, the size word
// of the saved sets' read inside its 384 bytes.
TEST_F(Audio, TheToneProbeHandsTheMixerItsRecordsWhole)
{
    std::vector<uint32_t> line_controls, details;
    uint32_t lc_at = 0, details_at = 0;
    // The three mixer queries are answered by the lambda below, where 0 means success to the
    // caller. The registry read is merely watched and still runs.
    log.stand_in_over(0xc90628, "mixerGetLineInfoA");
    log.stand_in_over(0xc90624, "mixerGetLineControlsA");
    log.stand_in_over(0xc9061c, "mixerGetControlDetailsA");
    log.watch(0x4ac5e4, "reg_read_data");
    // Copies six words, the full 24 bytes of either record, while the call is in progress, because
    // the caller may reuse the work area afterwards.
    auto words = [](uint32_t at) {
        std::vector<uint32_t> out;
        for (uint32_t i = 0; i < 6; i++)
            out.push_back(g_rd32(at + 4 * i));
        return out;
    };
    log.answer = [&](const std::string& name, const std::vector<uint32_t>& w) -> uint32_t {
        if (name == "mixerGetLineInfoA") {
            g_wr32(w[1] + 12, 0x1234); // the line's id, channels and controls
            g_wr32(w[1] + 28, 2);
            g_wr32(w[1] + 36, 5);
        } else if (name == "mixerGetLineControlsA" && !lc_at) {
            lc_at = w[1];
            line_controls = words(w[1]);
            g_wr32(g_rd32(w[1] + 20) + 4, 0x77); // the control's id
        } else if (name == "mixerGetControlDetailsA" && !details_at) {
            details_at = w[1];
            details = words(w[1]);
        }
        return 0;
    };
    call(INIT, {A});
    EXPECT_EQ(g_rd32(A + AU_TONE_FLAG), 1u);
    ASSERT_EQ(line_controls.size(), 6u);
    // The control record follows the 168-byte line record, so stepping back from the pointer to it
    // gives the start of the work area, from which the other addresses are checked.
    const uint32_t area = line_controls[5] - 168;
    EXPECT_EQ(lc_at, area + 316);
    // In order: record size, line id, bass control type, number of controls, size of one control
    // and its address. The id and the 5 must be those the line query answered.
    EXPECT_EQ(line_controls, (std::vector<uint32_t>{24, 0x1234, 0x50030002, 5, 148, area + 168}));
    EXPECT_EQ(details_at, area + 340);
    EXPECT_EQ(details, (std::vector<uint32_t>{24, 0x77, 2, 0, 4, area + 364}));
    const lines read = log.starting("reg_read_data(");
    ASSERT_FALSE(read.empty());
    const uint32_t size_word = kit::call_words(read[0])[3];
    EXPECT_GE(size_word, area);
    // 380 is the last offset at which a four-byte word still fits in the 384 bytes.
    EXPECT_LE(size_word, area + 380);
}

TEST_F(Audio, TheDefaultsKeepEachSetsSpeakersVolume)
{
    // Numbers the fifteen words from 0x70, so the speakers words of the three sets are 0x70, 0x75
    // and 0x7a, and a set that took another's volume would show.
    for (uint32_t i = 0; i < 15; i++)
        g_wr32(A + AU_SAVED_SETS + 4 * i, 0x70 + i);
    call(DEFAULTS, {A});
    for (uint32_t set = 0; set < 3; set++) {
        const uint32_t at = A + AU_SAVED_SETS + 20 * set;
        EXPECT_EQ(g_rd32(at), 0x70 + 5 * set);
        EXPECT_EQ(g_rd32(at + VS_WAVE), 58982u);
        EXPECT_EQ(g_rd32(at + VS_CD), 39321u);
        EXPECT_EQ(g_rd32(at + VS_BASS), 0u);
        EXPECT_EQ(g_rd32(at + VS_TREBLE), 0u);
    }
}

// The destructor over stand-ins: each member's holders, then the member, in
// the reverse order of construction; the array form frees only its block.
struct AudioDestroy : kit::shell_round {
    AudioDestroy()
    {
        kit::stand_in(log, {0x4a9ff8, 0x4aa018, 0x4aa064, 0x4a3ff4, 0x4a6b10, 0x4aa39c, 0x4ac590});
        log.answer = [](const std::string& name, const std::vector<uint32_t>& w) -> uint32_t {
            // The 0x77 shows that the destructor returns what its last base call gave. The other
            // answer, four bytes below the array, is the block address that must then be freed.
            return name == "4a6b10" ? 0x77 : name == "4a9ff8" ? w[0] - 4 : 0;
        };
    }
};

TEST_F(AudioDestroy, MembersGoInTheReverseOrderOfConstruction)
{
    constexpr uint32_t R = 0x2200000;
    EXPECT_EQ(call(0x48620c, {R, 2}), 0x77u);
    EXPECT_EQ(g_rd32(R + AU_METHODS), 0x4e57f4u);
    lines want = {kit::call_line("4ac590", {R + AU_KEY})};
    // Labels go from the highest offset down, and so do the sixteen holders inside each, before
    // the label itself: the first holder released is at 3924 + 440.
    for (uint32_t label : {3924u, 3464u, 3004u, 2544u, 2084u, 1624u, 1164u, 700u}) {
        for (uint32_t at : {440u, 420u, 400u, 380u, 360u, 340u, 320u, 300u, 280u, 260u, 240u, 220u, 168u, 148u,
                            128u, 108u})
            want.push_back(kit::call_line("4aa064", {R + label + at, 0}));
        want.push_back(kit::call_line("4a3ff4", {R + label, 0}));
    }
    for (uint32_t at : {616u, 532u, 448u, 364u, 280u, 156u})
        want.push_back(kit::call_line("4a3ff4", {R + at, 0}));
    // The record's own base goes after its members and gets 1 where they got 0; the block is
    // released last.
    want.push_back(kit::call_line("4a6b10", {R, 1}));
    want.push_back(kit::call_line("4aa39c", {R}));
    EXPECT_EQ(log.lines, want);

    log.lines.clear();
    // With flag 4 the result is the address passed in, not 0x77, and the log must hold no member's
    // destructor.
    EXPECT_EQ(call(0x48620c, {R, 4}), R);
    EXPECT_EQ(log.lines, (lines{kit::call_line("4a9ff8", {R, 0x4e56ec}), kit::call_line("4aa018", {R - 4})}));
}

} // namespace
} // namespace audio_volumes_test
