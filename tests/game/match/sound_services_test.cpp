/*
 * Exercises the sound, music, load-screen text and flag services through the addresses they are
 * bound at, with the functions they forward to replaced by recorders. The MatchAudio fixture lays
 * out a sound and a music object in guest memory, each with a table of entry addresses, so calls
 * made through those tables land in the same log as the direct ones. A test then seeds the words a
 * service reads, calls it by address, and checks the return value, the guest words and the order
 * of the logged lines. The volume-word and ampersand tests call the C++ helpers directly and need
 * no fixture.
 */
#include "game/match/sound_services.h"
#include "host/runtime/guest_mem.h"
#include "kit/calls.h"
#include "kit/host.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

void rt_bind_match_audio();

namespace sound_services_test {
namespace {

using kit::call_line;

// The two objects keep their table pointer at different offsets: the sound object at +28, the
// music object at +8. Each block has 0x100 bytes to itself, so writing those pointers cannot touch
// a neighbouring table.
constexpr uint32_t SOUND_OBJ = 0x700000, SOUND_TABLE = 0x700100, MUSIC_OBJ = 0x700200, MUSIC_TABLE = 0x700300;
// These addresses stand for table entries. Each must be both written into its table and registered
// with the log, or a call through the table would reach an address with nothing behind it.
constexpr uint32_t SOUND_ENTRY0 = 0x4f0010, SOUND_ENTRY1 = 0x4f0020, MUSIC_ENTRY1 = 0x4f0030;

struct MatchAudio : kit::guest_process {
    kit::call_log log;

    MatchAudio()
    {
        bind({rt_bind_match_audio});
        log.stand_in(gf::load_screen_labels, "labels");
        log.stand_in(gf::load_game_read, "load_read");
        log.stand_in(gf::widget_set_label, "set_label");
        log.stand_in(gf::sound_play_loop, "play_loop");
        log.stand_in(gf::sound_stop_loop, "stop_loop");
        log.stand_in(gf::sound_play_generic, "play_generic");
        log.stand_in(gf::sound_mgr_stop_generic, "stop_generic");
        log.stand_in(gf::sound_mgr_stop, "stop");
        log.stand_in(gf::sound_manager_update_thunk, "update");
        log.stand_in(gf::sound_listener_locate, "locate");
        log.stand_in(gf::cd_set_end_callback, "cd_end");
        log.stand_in(gf::cd_set_volume, "cd_volume");
        log.stand_in(gf::crt_sprintf, "sprintf");
        log.stand_in(SOUND_ENTRY0, "sound0");
        log.stand_in(SOUND_ENTRY1, "sound1");
        log.stand_in(MUSIC_ENTRY1, "track");
        // The services find their objects through these global words, so the pointers have to be
        // in place before a test calls a service that uses them.
        g_wr32(mta::SOUND_OBJECT, SOUND_OBJ);
        g_wr32(SOUND_OBJ + 28, SOUND_TABLE);
        g_wr32(SOUND_TABLE, SOUND_ENTRY0);
        g_wr32(SOUND_TABLE + 4, SOUND_ENTRY1);
        g_wr32(mta::MUSIC_OBJECT, MUSIC_OBJ);
        g_wr32(MUSIC_OBJ + 8, MUSIC_TABLE);
        g_wr32(MUSIC_TABLE + 4, MUSIC_ENTRY1);
    }
    // Calls a service with its arguments as 32-bit words and cuts the result to 32 bits. Signed
    // arguments and results therefore travel as their unsigned pattern, as in uint32_t(-5).
    static uint32_t call(uint32_t a, std::vector<uint32_t> w = {})
    {
        return uint32_t(rt_call(a, w.data(), int(w.size())));
    }
};

// The sound and music words, the load screen's words and texts and the game
// functions the services forward to, pinned whole.
TEST(MatchAudioLayout, TheWordsTextsAndFunctionsWhole)
{
    // Both sides are 64-bit so that addresses and plain counts share one table. A mismatch is
    // reported by its index in this list.
    const std::pair<int64_t, int64_t> fields[] = {
        {mta::SOUND_OBJECT, 0x626010},
        {mta::MUSIC_OBJECT, 0x626014},
        {mta::CD_TRACK, 0x4e7cc4},
        {mta::MUSIC_VOLUME, 0x4e7cc0},
        {mta::CD_FLOOR, 0xc8507c},
        {mta::CD_VOLUME, 0xc85098},
        {mta::LOAD_DONE, 0x58a950},
        {mta::LOAD_RESULT, 0x58a958},
        {mta::LOAD_SLOT, 0x58a95c},
        {mta::SOUND_ARENA, 0x621168},
        {mta::COUNTDOWN, 0x62116c},
        {mta::FLAGS, 0x621180},
        {mta::CD_AUDIO, 0xc850bc},
        {mta::FADE_FORMAT, 0x4e21b0},
        {mta::TEXT_OFF, 0x4e21a8},
        {mta::TEXT_ON, 0x4e21a9},
        {gf::load_screen_labels, 0x46cd70},
        {gf::load_game_read, 0x46ecb0},
        {gf::widget_set_label, 0x4a6f08},
        {gf::sound_play_loop, 0x472f8c},
        {gf::sound_stop_loop, 0x47304c},
        {gf::sound_play_generic, 0x4730c8},
        {gf::sound_mgr_stop_generic, 0x473104},
        {gf::sound_mgr_stop, 0x472f74},
        {gf::sound_manager_update_thunk, 0x47314c},
        {gf::sound_listener_locate, 0x4b8010},
        {gf::cd_set_end_callback, 0x4b8990},
        {gf::cd_set_volume, 0x4b8f48},
        {gf::crt_sprintf, 0x4b27e6},
        {mta::FADE_PACING_CALLS, 800},
        {mta::ESCAPE_MAX, 135},
    };
    for (size_t i = 0; i < std::size(fields); i++)
        EXPECT_EQ(fields[i].first, fields[i].second) << i;
}

TEST(MatchAudioWords, CdVolumeWordsCarryBothChannels)
{
    // The word holds the same 16-bit level in both halves: 65535 * percent / 100, rounded down. 50
    // gives 32767 = 0x7fff and 1 gives 655 = 0x028f; 101 is held at the full level.
    const struct {
        int32_t percent;
        uint32_t word;
    } cases[] = {{100, 0xffffffff}, {101, 0xffffffff}, {50, 0x7fff7fff}, {0, 0}, {1, 0x028f028f}};
    for (const auto& c : cases)
        EXPECT_EQ(mt_cd_volume_word(c.percent), c.word) << c.percent;
}

TEST(MatchAudioWords, AmpersandsAreDoubledOrRemovedWithinTheBounds)
{
    const std::string amps(100, '&'), letters(200, 'x');
    // Mode 1 doubles each ampersand and mode 0 removes it. The capacity counts the terminator:
    // with 3 there is room for two characters, so "A" stays alone because "&&" would need a third;
    // with 4, "A&&" fits and the B is dropped.
    const struct {
        std::string in;
        int mode;
        size_t capacity;
        std::string out;
    } cases[] = {
        {"A&B", 1, 136, "A&&B"},
        {"A&B", 0, 136, "AB"},
        {"&&", 0, 136, ""},
        // 135 characters at most, and never half of a doubled ampersand
        {amps, 1, 136, std::string(134, '&')},
        {letters, 0, 136, std::string(135, 'x')},
        {"A&B", 1, 3, "A"},
        {"A&B", 1, 4, "A&&"},
        {"AB&", 1, 5, "AB&&"},
    };
    for (const auto& c : cases) {
        // The buffer takes the larger of the input with its terminator and the capacity, since
        // some inputs are longer than the capacity they are cut to. The '#' filling makes a lost
        // terminator show up as extra characters.
        std::vector<char> buf(c.in.size() + 1 > c.capacity ? c.in.size() + 1 : c.capacity, '#');
        memcpy(buf.data(), c.in.c_str(), c.in.size() + 1);
        mt_text_escape_amp(buf.data(), c.capacity, c.mode);
        EXPECT_EQ(std::string(buf.data()), c.out) << c.in << " mode " << c.mode << " capacity " << c.capacity;
    }
}

TEST_F(MatchAudio, EscapingInGuestMemoryKeepsToTheRebuildSize)
{
    const uint32_t s = 0x710000;
    const std::string amps(100, '&');
    g_write(s, amps.c_str(), amps.size() + 1);
    // The marker sits on the first byte past the 136-byte limit. The input ends at offset 100, so
    // only a rewrite that ran too far could change it.
    g_wr8(s + 136, 0x5a);
    call(0x46f66c, {s, 1});
    EXPECT_EQ(g_str(s, 200), std::string(134, '&'));
    EXPECT_EQ(g_rd8(s + 136), 0x5a);
    call(0x46f66c, {0, 1}); // nothing to do
}

TEST_F(MatchAudio, CountdownAndClampKeepTheirBounds)
{
    // Reading the countdown at 0 returns 0 and leaves the word at 0, so it does not wrap to a huge
    // unsigned value.
    EXPECT_EQ(call(0x46feb0), 0u);
    EXPECT_EQ(g_rd32(mta::COUNTDOWN), 0u);
    // This call arms the countdown; the next read returns 5.
    call(0x46fea4);
    EXPECT_EQ(call(0x46feb0), 5u);
    // The clamp has an upper bound only: 150 becomes 99, while -5 comes back unchanged, which also
    // shows that the comparison is signed.
    EXPECT_EQ(call(0x46f830, {150}), 99u);
    EXPECT_EQ(call(0x46f830, {uint32_t(-5)}), uint32_t(-5));
    EXPECT_EQ(call(0x46f830, {99}), 99u);
}

TEST_F(MatchAudio, FlagsAndGlobalsAreSingleBytesAndWords)
{
    // The argument has a bit set above its low byte. Only the 1 may be stored; a wider write would
    // spill into the flag at +1.
    call(0x46fca0, {0x101});
    EXPECT_EQ(g_rd8(mta::FLAGS), 1);
    EXPECT_EQ(g_rd8(mta::FLAGS + 1), 0);
    EXPECT_EQ(call(0x46fca8), 1u);
    // This pair of calls sets and then clears the flag at +1 and takes no arguments.
    call(0x46fc0c);
    EXPECT_EQ(g_rd8(mta::FLAGS + 1), 1);
    call(0x46fc14);
    EXPECT_EQ(g_rd8(mta::FLAGS + 1), 0);
    call(0x46fc68, {7});
    EXPECT_EQ(call(0x46fc30), 7u);
    // The byte at +5 is planted directly, as this part checks only its getter. The setters for +2
    // and +6 below are checked the other way, by reading memory.
    g_wr8(mta::FLAGS + 5, 3);
    EXPECT_EQ(call(0x46fc38), 3u);
    call(0x46fc58, {2});
    call(0x46fc78, {4});
    EXPECT_EQ(g_rd8(mta::FLAGS + 2), 2);
    EXPECT_EQ(g_rd8(mta::FLAGS + 6), 4);
    call(0x46fc90, {0x12345678});
    EXPECT_EQ(g_rd32(mta::SOUND_ARENA), 0x12345678u);
    g_wr32(0xc8500c, 77);
    // A negative value shows that the getter hands back all 32 bits with the sign intact.
    g_wr32(0xc85058, uint32_t(-20));
    g_wr32(mta::MUSIC_VOLUME, 64);
    EXPECT_EQ(call(0x46f988), 77u);
    EXPECT_EQ(call(0x46f990), uint32_t(-20));
    EXPECT_EQ(call(0x46f9dc), 64u);
}

TEST_F(MatchAudio, SoundCallsPassTheSoundObjectFirst)
{
    // The four-argument play fills its last choice with 0xffffffff, where the five-argument form
    // passes the caller's 9. Both go through entry 0 of the sound table and end with a 0.
    call(0x46f8b0, {5, 100, 2, 3});
    call(0x46f8cc, {5, 100, 2, 3, 9});
    // Stopping without a second argument passes 0xffffffff in its place; the next call passes its
    // own 2.
    call(0x46f918, {5});
    call(0x46f934, {5, 2});
    call(0x46f840, {1, 2, 3, 4, 5});
    call(0x46f860, {1, 2});
    call(0x46f878, {1, 2, 3, 4, 5});
    call(0x46f898, {1, 2});
    call(0x46f94c);
    call(0x46f958);
    // The two locate calls forward their arguments alone, without the sound object, and the last
    // call puts the CD audio address in front instead.
    call(0x46f974, {0x800});
    call(0x46f980, {0x800, 3});
    call(0x46fcb0, {0x401000});
    // One line for each call above, in the same order, so a new call must be added at the matching
    // place in both lists.
    const std::vector<std::string> want = {
        call_line("sound0", {SOUND_OBJ, 5, 100, 2, 3, 0xffffffff, 0}),
        call_line("sound0", {SOUND_OBJ, 5, 100, 2, 3, 9, 0}),
        call_line("stop", {SOUND_OBJ, 5, 0xffffffff}),
        call_line("stop", {SOUND_OBJ, 5, 2}),
        call_line("play_loop", {SOUND_OBJ, 1, 2, 3, 4, 5}),
        call_line("stop_loop", {SOUND_OBJ, 1, 2}),
        call_line("play_generic", {SOUND_OBJ, 1, 2, 3, 4, 5}),
        call_line("stop_generic", {SOUND_OBJ, 1, 2}),
        call_line("update", {SOUND_OBJ}),
        call_line("sound1", {SOUND_OBJ}),
        call_line("locate", {0x800}),
        call_line("locate", {0x800, 3}),
        call_line("cd_end", {mta::CD_AUDIO, 0x401000}),
    };
    EXPECT_EQ(log.lines, want);
}

TEST_F(MatchAudio, TheMusicAlternatesBetweenTracksTenAndEleven)
{
    g_wr32(mta::MUSIC_VOLUME, 50);
    g_wr32(mta::CD_FLOOR, 70);
    // Only track 10 leads to 11. Any other track in the table, 11, 3 or 0, leads to 10.
    const struct {
        uint32_t from, to;
    } cases[] = {{10, 11}, {11, 10}, {3, 10}, {0, 10}};
    for (const auto& c : cases) {
        log.lines.clear();
        g_wr32(mta::CD_TRACK, c.from);
        call(0x46fcc0);
        EXPECT_EQ(g_rd32(mta::CD_TRACK), c.to);
        // The two volumes have different sources: the stored CD volume ends at the 70 of the
        // floor, while the word sent is the one for the music volume of 50, 0x7fff in each half.
        EXPECT_EQ(g_rd32(mta::CD_VOLUME), 70u);
        EXPECT_EQ(log.lines, (std::vector<std::string>{call_line("track", {MUSIC_OBJ, c.to}),
                                                        call_line("cd_volume", {mta::CD_AUDIO, 0x7fff7fff})}));
    }
}

TEST_F(MatchAudio, AFadeStepsTheVolumeDownPacedByFormatting)
{
    g_wr32(mta::CD_FLOOR, 0);
    call(0x46fdf8, {2});
    std::vector<std::string> volumes;
    size_t formats = 0;
    // The filter counts a formatting call only if the fade format is its last word and its first
    // word is not 0. Two steps of FADE_PACING_CALLS, 800 each, give the 1600 expected below.
    for (const std::string& l : log.lines)
        if (l.rfind("cd_volume(", 0) == 0)
            volumes.push_back(l);
        else if (l.rfind("sprintf(", 0) == 0 && l.find(",4e21b0)") != std::string::npos && l.rfind("sprintf(0,", 0) != 0)
            formats++;
    EXPECT_EQ(volumes, (std::vector<std::string>{call_line("cd_volume", {mta::CD_AUDIO, mt_cd_volume_word(1)}),
                                                 call_line("cd_volume", {mta::CD_AUDIO, 0})}));
    EXPECT_EQ(formats, 1600u);
    EXPECT_EQ(g_rd32(mta::CD_VOLUME), 0u);
    log.lines.clear();
    // A fade from 0 or from a negative volume has no step to take, so it neither formats nor sets
    // a volume.
    call(0x46fdf8, {0});
    call(0x46fdf8, {uint32_t(-3)});
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(MatchAudio, LoadScreenHandlersSetTheSlotAndTheResult)
{
    const uint32_t slots[] = {0x46f51c, 0x46f544, 0x46f570, 0x46f59c, 0x46f5c8, 0x46f5f4};
    // Odd slots get a result of 0 and even slots 1, so each outcome is tried on three handlers.
    for (int n = 1; n <= 6; n++) {
        const uint32_t result = n % 2 ? 0 : 1;
        // Plays the part of the reader, which leaves its outcome in LOAD_RESULT. The result is
        // captured by value because the lambda stays installed after the loop body ends.
        log.answer = [result](const std::string& name, const std::vector<uint32_t>&) {
            if (name == "load_read")
                g_wr32(mta::LOAD_RESULT, result);
            return 0u;
        };
        // Cleared for each slot, or the 1 left by an even slot would still be there when the next
        // odd one expects 0.
        g_wr32(mta::LOAD_DONE, 0);
        call(slots[n - 1], {0});
        EXPECT_EQ(g_rd32(mta::LOAD_SLOT), uint32_t(n));
        EXPECT_EQ(g_rd32(mta::LOAD_DONE), result) << n;
    }
    log.lines.clear();
    // The two handlers store opposite results, 0 and 0xffffffff, and pass the same value on with
    // the label text that goes with it.
    call(0x46f620, {0x720000});
    EXPECT_EQ(g_rd32(mta::LOAD_RESULT), 0u);
    call(0x46f644, {0x720000});
    EXPECT_EQ(g_rd32(mta::LOAD_RESULT), 0xffffffffu);
    EXPECT_EQ(g_rd32(mta::LOAD_DONE), 1u);
    EXPECT_EQ(log.lines, (std::vector<std::string>{call_line("set_label", {0x720000, mta::TEXT_OFF, 0}),
                                                    call_line("set_label", {0x720000, mta::TEXT_ON, 0xffffffff})}));
}

} // namespace
} // namespace sound_services_test
