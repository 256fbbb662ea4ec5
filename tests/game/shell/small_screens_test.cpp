// The movie with its sound device closed and reopened around it, the skip
// checks, and the small screens that wrap another part's screen, over
// recording stand-ins of the game functions they call.
#include "game/shell/small_screens.h"

#include "game/shell/game_flow.h"
#include "game/shell/game_setup.h"
#include "host/runtime/guest_mem.h"
#include "kit/calls.h"
#include "kit/guest.h"
#include "kit/host.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

// Calls the movie player, the skip checks, several small screens and the timed wait by their guest
// addresses, and checks the returned screen or state and the calls made on the way. Small replaces
// the functions around them, with answers a test sets by name, while two shell functions are only
// watched, so they are logged and still run. Its call() starts a fresh log and frame address for
// each screen. Wait has a fixture of its own, because Small replaces the very wait helper that it
// tests and Wait needs a moving clock instead.
void rt_bind_shell();

namespace small_screens_test {
namespace {

using lines = std::vector<std::string>;
using kit::call_line;

constexpr uint32_t BANK = 0x2000100, TITLE = 0x4780fc, GLOBE = 0x480c8c, OPTIONS = 0x4824c8, HISTORY = 0x48429c;

struct Small : kit::guest_process {
    kit::call_log log;
    // Results by function name; a name that is not set answers 0. Entries stay for the rest of the
    // test, so a loop has to overwrite what it varies.
    std::map<std::string, uint32_t> answers;
    std::vector<uint32_t> held; // control actions held down
    uint32_t frame = 0;
    // Compared with a count that starts at 0, so -1 matches no wait and lets them all run out.
    int wait_ends_at = -1; // the timed wait the player ends (0 first)
    int waits = 0;

    Small()
    {
        bind({rt_bind_shell});
        const struct {
            uint32_t address;
            const char* name;
        } direct[] = {
            {0x499408, "build_path"},  {0x4b9674, "dsound_close"}, {0x4ba15c, "movie_play"},
            {0x4b94f4, "dsound_open"}, {0x4b9140, "bank_load"},    {0x489340, "en6_mixer_set"},
            {0x493748, "input_poll"},  {0x4936ac, "input_check"},  {0x4a2ea0, "bg_load"},
            {0x4a2ffc, "bg_blit"},     {0x495b14, "present"},      {0x4a2fdc, "bg_release"},
            {0x46d8e4, "save_screen"}, {0x465110, "network_menu"}, {0x468aa4, "join_dialog"},
            {0x467740, "host_dialog"}, {0x45f2dc, "input_config"}, {0x486f18, "audio_config"},
            {0x46f918, "sound_stop"},  {0x46f94c, "sound_flush"},  {0x46f958, "sound_method1"},
            {0x46f8b0, "sound_play"},  {0x495890, "flip"},         {0x4b27e6, "sprintf"},
            {0x46f784, "bg_tim_load"}, {0x46f7c4, "bg_tim_draw"},  {0x474154, "timer_wait"},
            {0x46f484, "load_screen"}, {0x47766c, "car_selectable"},
        };
        for (const auto& d : direct) {
            // the shell's own, answered here
            kit::stand_in_anyway(log, d.address, d.name);
        }
        // Watched rather than replaced: the movie test calls 0x4751dc and expects its inner calls
        // as well as its own line.
        log.watch(0x486bb4, "audio_apply_volume");
        log.watch(0x4751dc, "screenClearScreen");
        log.answer = [this](const std::string& name, const std::vector<uint32_t>& w) -> uint32_t {
            // Only the first path of a call sets this, so a later path built in another buffer
            // shows up as a different address.
            if (name == "build_path" && frame == 0)
                frame = w[0];
            // The bits above the low byte are set whether or not the action is held, so a caller
            // that tests the whole word would take each action as held.
            if (name == "input_check") {
                for (uint32_t a : held)
                    if (a == w[0])
                        return 0x101; // the state is the low byte
                return 0x100;
            }
            if (name == "timer_wait")
                return waits++ == wait_ends_at ? 1 : 0;
            const auto a = answers.find(name);
            return a == answers.end() ? 0 : a->second;
        };
        // The bank the movie test expects to see loaded again once the device is open.
        g_wr32(0x626010, BANK);
        rt_frame_push(16);
    }
    uint32_t call(uint32_t address, std::vector<uint32_t> words = {})
    {
        log.lines.clear();
        // Back to 0 so that the next path built is captured anew; an address left from an earlier
        // call would otherwise stay in place.
        frame = 0;
        const uint32_t top = rt_frame_top();
        const uint32_t r = uint32_t(rt_call(address, words.data(), int(words.size())));
        EXPECT_EQ(rt_frame_top(), top);
        return r;
    }
};

TEST_F(Small, AMovieClosesTheSoundDeviceAndReopensItWithTheBankAndTheSavedVolumes)
{
    // An unusual result that can be traced: it must come back from the call, and it also turns up
    // as the last word of dsound_open.
    answers["movie_play"] = 0x55;
    EXPECT_EQ(call(0x4751dc, {0x999, 0x4e2a8f}), 0x55u); // the first word is not used
    const uint32_t f = frame;
    // The order is the point here: the device is closed before the movie starts, and it has to be
    // open again before the bank is loaded and the volumes applied. The path buffer f is used
    // twice, for the movie and then for the bank.
    const lines want = {call_line("screenClearScreen", {0x999, 0x4e2a8f}),
                        call_line("build_path", {f, 0x4e2a8f, 6}),
                        call_line("dsound_close", {0xc850ec}),
                        call_line("movie_play", {f, 0xffffffff, 0xffffffff, 0xffffffff, 0xffffffff, 15}),
                        call_line("dsound_open", {0xc850ec, 0x4e2559, 5, 0x55}),
                        call_line("build_path", {f, 0x4e2559, 5}),
                        call_line("bank_load", {BANK, f}),
                        call_line("audio_apply_volume", {0x624edc, 1})};
    EXPECT_EQ(lines(log.lines.begin(), log.lines.begin() + 8), want);
    // The volume function really runs, so its work is seen as three mixer calls.
    EXPECT_EQ(log.starting("en6_mixer_set").size(), 3u);
}

TEST_F(Small, SkipChecksLookAtTheSkipActionsAfterThePoll)
{
    // At 0x4751a4 the word has to reach 35 before a held action counts: 34 gives 0 and 35 gives 1.
    // 0xffffffff also gives 0, so the word is compared as signed, as -1. Actions 17 and 19 skip,
    // 18 and 20 do not. The check at 0x4777f4 accepts action 17 even with a word of 0.
    const struct {
        uint32_t address, word;
        std::vector<uint32_t> held;
        uint32_t result;
    } cases[] = {
        {0x4751a4, 34, {19}, 0}, {0x4751a4, 35, {19}, 1}, {0x4751a4, 35, {17}, 1}, {0x4751a4, 35, {18, 20}, 0},
        {0x4751a4, 0xffffffff, {19}, 0}, {0x4777f4, 0, {17}, 1}, {0x4777f4, 0, {}, 0},
    };
    for (const auto& k : cases) {
        held = k.held;
        EXPECT_EQ(call(k.address, {k.word}), k.result) << std::hex << k.address << " " << k.word;
        // The poll comes first even when the word is too low for a skip.
        EXPECT_EQ(log.lines.front(), call_line("input_poll"));
    }
}

TEST_F(Small, TheWrappedScreensMapTheirResults)
{
    // The network menu and its two dialogs form a loop: 2 opens the join dialog and 3 the host
    // dialog, 0 in either leads back to the menu, and 4 in either goes on to 0x47a308. The save
    // screen leads to the title only for -1; both 0 and 5 go on to GLOBE.
    const struct {
        uint32_t address;
        const char* inner;
        uint32_t picture, result, next;
    } cases[] = {
        {0x47a03c, "save_screen", 0x4e2887, 0xffffffff, TITLE}, {0x47a03c, "save_screen", 0x4e2887, 0, GLOBE},
        {0x47a03c, "save_screen", 0x4e2887, 5, GLOBE},          {0x47a18c, "network_menu", 0x4e28b1, 2, 0x47a1f8},
        {0x47a18c, "network_menu", 0x4e28b1, 3, 0x47a274},      {0x47a18c, "network_menu", 0x4e28b1, 4, TITLE},
        {0x47a1f8, "join_dialog", 0x4e28c6, 0, 0x47a18c},       {0x47a1f8, "join_dialog", 0x4e28c6, 4, 0x47a308},
        {0x47a1f8, "join_dialog", 0x4e28c6, 1, TITLE},          {0x47a274, "host_dialog", 0x4e28dc, 0, 0x47a18c},
        {0x47a274, "host_dialog", 0x4e28dc, 4, 0x47a308},       {0x47a274, "host_dialog", 0x4e28dc, 0xffffffff, TITLE},
    };
    // The inner screen is expected to receive this same word, which shows that it runs after the
    // picture has been presented. The picture is released only when the inner screen is done.
    answers["present"] = 0x77;
    for (const auto& k : cases) {
        SCOPED_TRACE(k.inner + std::to_string(k.result));
        answers[k.inner] = k.result;
        EXPECT_EQ(call(k.address), k.next);
        EXPECT_EQ(log.lines, (lines{call_line("build_path", {frame, k.picture, 1}),
                                    call_line("bg_load", {0x9f6c20, frame, 0}),
                                    call_line("bg_blit", {0x9f6c20, 0, 0, 0}), call_line("present"),
                                    call_line(k.inner, {0x77}), call_line("bg_release", {0x9f6c20})}));
    }
}

// A loaded game (a result above 0) gets its opponents drawn while the
// picture is still up; -1 leads to the title, anything else back to the menu.
TEST_F(Small, ThePasswordEntryPicksTheOpponentsOfALoadedGame)
{
    const struct {
        uint32_t result, next;
        bool picked;
    } cases[] = {{3, GLOBE, true}, {1, GLOBE, true}, {0, 0x478edc, false}, {0xffffffff, TITLE, false},
                 {0xfffffffe, 0x478edc, false}};
    answers["present"] = 0x77;
    // Makes the first car drawn acceptable, so a loaded game asks exactly once.
    answers["car_selectable"] = 1;
    for (const auto& k : cases) {
        SCOPED_TRACE(k.result);
        answers["load_screen"] = k.result;
        g_fill(SH_GAME_SETUP, 0, 52);
        g_wr8(SH_GAME_SETUP + 2, 1);
        // 0xff marks the place as not yet filled. After a loaded game it must hold a value below
        // 13; in the other cases it stays 0xff and the comparison at the end is false.
        g_wr8(SH_GAME_SETUP + 13, 0xff);
        EXPECT_EQ(call(0x47a0a4), k.next);
        lines want = {call_line("build_path", {frame, 0x4e289c, 1}), call_line("bg_load", {0x9f6c20, frame, 0}),
                      call_line("bg_blit", {0x9f6c20, 0, 0, 0}), call_line("present"),
                      call_line("load_screen", {0x77})};
        // The car asked about is not fixed in advance, so its line is taken from the log; what is
        // checked is that it stands alone, between the load screen and the release.
        if (k.picked)
            want.push_back(log.starting("car_selectable(").at(0));
        want.push_back(call_line("bg_release", {0x9f6c20}));
        EXPECT_EQ(log.lines, want);
        EXPECT_EQ(g_rd8(SH_GAME_SETUP + 13) < 13, k.picked);
    }
}

TEST_F(Small, TheOptionsEntriesLeadBackByTheirResults)
{
    // The two words passed in are the screens for results 0 and 1. Other results, -1 among them,
    // lead to the options.
    const struct {
        uint32_t result, next;
    } cases[] = {{0, 0x1111}, {1, 0x2222}, {2, OPTIONS}, {0xffffffff, OPTIONS}};
    for (const auto& k : cases) {
        answers["input_config"] = k.result;
        EXPECT_EQ(call(0x484230, {0x1111, 0x2222}), k.next) << k.result;
    }
    EXPECT_EQ(call(0x484250), OPTIONS);
    EXPECT_EQ(log.lines, lines{call_line("audio_config", {0x624edc})});
}

TEST_F(Small, TheHistoryMoviePlaysBetweenTheMenuSounds)
{
    EXPECT_EQ(call(0x484fbc), HISTORY);
    // Only the two ends are compared. The movie's own calls lie between them, so sound 27 must be
    // stopped before the movie and started again after it.
    const lines calls = log.lines;
    EXPECT_EQ(lines(calls.begin(), calls.begin() + 4),
              (lines{call_line("sound_stop", {27}), call_line("sound_flush"), call_line("sound_method1"),
                     call_line("screenClearScreen", {0, 0x4e2a8f})}));
    EXPECT_EQ(lines(calls.end() - 4, calls.end()),
              (lines{call_line("flip", {0}), call_line("sound_play", {27, 0, 0, 99}), call_line("sound_flush"),
                     call_line("sound_method1")}));
}

TEST_F(Small, TheCreditsShowSevenPicturesUnlessThePlayerEndsThem)
{
    // Waits count from 0, so ending wait 1 means two pictures were shown. The previous screen is
    // not simply handed back: 0x1234 leads to the title.
    const struct {
        int ended_at;
        uint32_t previous, next;
        size_t pictures;
    } cases[] = {{-1, HISTORY, HISTORY, 7}, {1, TITLE, TITLE, 2}, {0, 0x1234, TITLE, 1}};
    for (const auto& k : cases) {
        waits = 0;
        wait_ends_at = k.ended_at;
        EXPECT_EQ(call(0x485040, {k.previous}), k.next);
        const lines formats = log.starting("sprintf");
        ASSERT_EQ(formats.size(), k.pictures);
        // The captured address is the path buffer, which lies 1024 bytes after the buffer the
        // picture's name is formatted into.
        const uint32_t f = frame == 0 ? 0 : frame - 1024;
        for (uint32_t i = 0; i < k.pictures; i++)
            EXPECT_EQ(formats[i], call_line("sprintf", {f, 0x4e2ab0, 0x4e2aa0, i + 1}));
        // No minimum and a maximum of ten seconds, in microseconds.
        EXPECT_EQ(log.starting("timer_wait").back(), call_line("timer_wait", {0, 10000000}));
        EXPECT_EQ(log.starting("bg_tim_load").front(), call_line("bg_tim_load", {f + 1024}));
        EXPECT_EQ(log.lines.front(), call_line("sound_play", {27, 0, 0, 99}));
    }
}

// The wait helper over a clock that moves 100 ms a read.
struct Wait : kit::guest_process {
    kit::call_log log;
    uint32_t now = 0;
    std::vector<uint32_t> held;

    Wait()
    {
        bind({rt_bind_shell});
        kit::stand_in(log, {0x493038, 0x493748, 0x4936ac});
        log.answer = [this](const std::string& name, const std::vector<uint32_t>& w) -> uint32_t {
            if (name == "493038") {
                // Each read returns the current time and then moves on 100000 microseconds, so
                // time passes only when the helper looks at the clock.
                const uint32_t t = now;
                now += 100000;
                return t;
            }
            if (name == "4936ac")
                for (uint32_t a : held)
                    if (a == w[0])
                        return 1;
            return 0;
        };
        rt_frame_push(16);
    }
};

TEST_F(Wait, TheControlsCountOnlyAfterTheMinimumAndTheMaximumEndsTheWait)
{
    // The actions are tried in the order 18, 17, 22, 20 and the first one held ends the search, so
    // 20 is not asked about when 17 is down. In the first row the start is read at 5000 and the
    // tenth pass reads 1005000, which is just the minimum. In the last row the clock passes from
    // 0xfffff000 to 95904, yet the 32-bit difference is still 100000 and exceeds the maximum of
    // 50000.
    const struct {
        uint32_t start, minimum, maximum;
        std::vector<uint32_t> held;
        uint32_t result;
        size_t polls;
        std::vector<uint32_t> checked;
    } cases[] = {
        {5000, 1000000, 0xffffffff, {22}, 1, 10, {18, 17, 22}}, // a second without looking, then no limit
        {5000, 0, 0, {}, 0, 1, {18, 17, 22, 20}},               // one pass
        {5000, 0, 10000000, {20, 17}, 1, 1, {18, 17}},
        {0xfffff000, 0, 50000, {}, 0, 1, {18, 17, 22, 20}}, // the clock wraps
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.minimum);
        now = k.start;
        held = k.held;
        // Each row checks the exact number of polls and the full list of checks, so no lines may
        // remain from the row before.
        log.lines.clear();
        const uint32_t w[2] = {k.minimum, k.maximum};
        EXPECT_EQ(uint32_t(rt_call(0x474154, w, 2)), k.result);
        EXPECT_EQ(log.starting("493748").size(), k.polls);
        std::vector<std::string> checks;
        for (uint32_t a : k.checked)
            checks.push_back(call_line("4936ac", {a, 0}));
        EXPECT_EQ(log.starting("4936ac"), checks);
    }
}

} // namespace
} // namespace small_screens_test
