// The network session object against a stand-in DirectPlay: making the
// objects for a service provider, leaving a session with or without them,
// and freeing the object with its lists.
#include "game/engine/dplay.h"
#include "game/engine/player_lists.h"
#include "game/engine/session.h"
#include "game/engine/session_browser.h"
#include "host/runtime/loader.h"
#include "host/win32/kernel32/win32_handles.h"
#include "kit/calls.h"
#include "kit/dplay.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace session_test {
namespace {

using pf_test::call;
using strings = std::vector<std::string>;

// The names don't tell what these guest functions do to a session: the cases below show SOUND_FREE
// leaving it and releasing both interfaces, while BUFFER_RELEASE leaves it and keeps them.
constexpr uint32_t CREATE = 0x4aa524, SOUND_FREE = 0x4aa5b8, BUFFER_RELEASE = 0x4aa638,
                   HOST = 0x4aa690, KEYED_ADD = 0x497a68;
constexpr uint32_t NOT_OUR_PROVIDER = 0x887700fa;

// Every call made through the record is logged, then made as usual.
void forwarding(kit::call_log& log)
{
    // Passing each call on lets the frees really happen, so a test can check the log and the
    // resulting state together.
    log.answer = kit::call_log::pass_on;
}

// The tests read the session object by byte offset: 40 holds the interface DirectPlayCreate made,
// 36 the one queried from it, 24 is 1 once both exist, and 56 holds the list that hosting makes.
struct Session : kit::dplay_process {
    uint32_t word(uint32_t at) { return g_rd32(session + at); }
    // Objects made and a session hosted, with two players in its list.
    void hosted()
    {
        // A fixed id makes the expected log line DestroyPlayer(1001) predictable, and setting it
        // again here lets one test host several times.
        dp.next_player_id = 0x1001;
        ASSERT_EQ(call(CREATE, {session, provider}), 0u);
        ASSERT_EQ(call(HOST, {session}), 0u);
        call(KEYED_ADD, {word(56)});
        call(KEYED_ADD, {word(56)});
        // Dropping the set-up calls leaves the log with just what the function under test does.
        dp.calls.clear();
    }
};

TEST_F(Session, MakingTheObjectsAsksForTheSessionInterface)
{
    EXPECT_EQ(call(CREATE, {session, provider}), 0u);
    EXPECT_EQ(dp.calls, (strings{"DirectPlayCreate(36e95ee0)", "QueryInterface"}));
    EXPECT_EQ(word(40), dp.dplay);
    EXPECT_EQ(word(36), dp.dplay3);
    EXPECT_EQ(word(24), 1u);
}

TEST_F(Session, WithoutAProviderOrObjectsNothingIsMade)
{
    // The first two cases stop before DirectPlayCreate. The third reaches it, and its error result
    // stops the work before QueryInterface.
    const struct {
        const char* what;
        uint32_t provider, providers, create_result;
        strings calls;
    } cases[] = {
        {"no provider record", 0, 1, 0, {}},
        {"no provider found", 1, 0, 0, {}},
        {"a provider that is not ours", 1, 1, NOT_OUR_PROVIDER, {"DirectPlayCreate(36e95ee0)"}},
    };
    for (const auto& c : cases) {
        dp.calls.clear();
        dp.create_result = c.create_result;
        // A count of 0 here makes the lookup fail even though a provider record is passed.
        g_wr32(session + 32, c.providers);
        g_wr32(session + 36, 0);
        g_wr32(session + 24, 0);
        EXPECT_EQ(call(CREATE, {session, c.provider ? provider : 0}), 0xffffffffu) << c.what;
        EXPECT_EQ(dp.calls, c.calls) << c.what;
        EXPECT_EQ(word(40), 0u) << c.what;
        EXPECT_EQ(word(36), 0u) << c.what;
        EXPECT_EQ(word(24), 0u) << c.what;
    }
}

TEST_F(Session, MakingTheObjectsInASessionLeavesItFirst)
{
    ASSERT_NO_FATAL_FAILURE(hosted());
    EXPECT_EQ(call(CREATE, {session, provider}), 0u);
    // The player goes before the session closes, and the queried interface is released before the
    // one it came from. Only then are new objects made. Two list entries were added, yet one
    // player is destroyed.
    EXPECT_EQ(dp.calls, (strings{"DestroyPlayer(1001)", "Close", "Release(3A)", "Release(dp)",
                                 "DirectPlayCreate(36e95ee0)", "QueryInterface"}));
    EXPECT_EQ(word(36), dp.dplay3);
    EXPECT_EQ(word(16), 0u);
    EXPECT_EQ(word(56), 0u);
}

TEST_F(Session, LeavingKeepsTheObjectsOrGivesThemUp)
{
    const struct {
        uint32_t function;
        strings calls;
        bool kept;
    } cases[] = {
        {BUFFER_RELEASE, {"DestroyPlayer(1001)", "Close"}, true},
        {SOUND_FREE, {"DestroyPlayer(1001)", "Close", "Release(3A)", "Release(dp)"}, false},
    };
    for (const auto& c : cases) {
        ASSERT_NO_FATAL_FAILURE(hosted());
        // Leaving may clear the session's words, so the expected pointers are saved first.
        const uint32_t dplay = dp.dplay, dplay3 = dp.dplay3;
        EXPECT_EQ(call(c.function, {session}), 0u);
        EXPECT_EQ(dp.calls, c.calls);
        EXPECT_EQ(word(16), 0u);
        EXPECT_EQ(word(56), 0u);
        EXPECT_EQ(word(24), c.kept ? 1u : 0u);
        EXPECT_EQ(word(36), c.kept ? dplay3 : 0u);
        EXPECT_EQ(word(40), c.kept ? dplay : 0u);
        EXPECT_EQ(dp.alive(dplay3), c.kept);
        // Leaving again: only a kept session interface is asked again.
        dp.calls.clear();
        // Words 16 and 56 are already 0 at this point, yet the kept case still makes both calls,
        // so they hang on word 36 and not on those two.
        call(c.function, {session});
        EXPECT_EQ(dp.calls, (c.kept ? strings{"DestroyPlayer(1001)", "Close"} : strings{}));
        // This releases what the kept case still holds, so the next round starts without objects.
        call(SOUND_FREE, {session});
        g_wr32(session + 24, 0);
    }
}

TEST_F(Session, LeavingWithoutASessionInterfaceLeavesTheObjectAlone)
{
    ASSERT_EQ(call(CREATE, {session, provider}), 0u);
    g_wr32(session + 36, 0);
    // A nonzero mark shows that leaving returns before it would clear this word.
    g_wr32(session + 16, 1);
    dp.calls.clear();
    call(SOUND_FREE, {session});
    call(BUFFER_RELEASE, {session});
    EXPECT_EQ(dp.calls, strings{});
    EXPECT_EQ(word(40), dp.dplay);
    EXPECT_EQ(word(24), 1u);
    EXPECT_EQ(word(16), 1u);
}

TEST_F(Session, FreeingTheObjectFreesItsListsThenClosesAndReleases)
{
    ASSERT_NO_FATAL_FAILURE(hosted());
    // Hosting doesn't supply this list, so the test puts a 20-byte block at word 44 to have all
    // four lists freed.
    const uint32_t slots = alloc(20);
    g_wr32(session + 44, slots);
    // The handle is read now because the record holding it is freed below.
    const uint32_t mutex = g_rd32(worker + 500);
    const uint32_t joined = word(56), dplay = dp.dplay, dplay3 = dp.dplay3;
    kit::call_log log;
    forwarding(log);
    // The pushed frame gives the called function its stack space, and the pop must give back the
    // same 2048 bytes.
    const rt_callbacks cb = log.callbacks(rt_frame_push(2048));
    EXPECT_EQ(sound_object_free(&cb, session), session);
    rt_frame_pop(2048);
    char lists[8][32];
    // The order of the rows is the order expected. Each list gives two lines, its own freeing
    // function with a second argument of 0 and then 4aa39c on the same address, so four lists fill
    // 8 of the 11 lines.
    const uint32_t freed[4][2] = {{0x497a28, joined}, {0x4acd80, slots}, {0x4ab9d0, worker}, {0x4984e0, players}};
    for (int i = 0; i < 4; i++) {
        snprintf(lists[2 * i], 32, "%x(%x,0)", freed[i][0], freed[i][1]);
        snprintf(lists[2 * i + 1], 32, "4aa39c(%x)", freed[i][1]);
    }
    ASSERT_EQ(log.lines.size(), 11u);
    EXPECT_EQ(strings(log.lines.begin(), log.lines.begin() + 8), strings(lists, lists + 8));
    // Unlike leaving, freeing the object closes the session without a DestroyPlayer first.
    EXPECT_EQ(dp.calls, (strings{"Close", "Release(3A)", "Release(dp)"}));
    EXPECT_FALSE(dp.alive(dplay) || dp.alive(dplay3));
    EXPECT_EQ(w32_handle_type(mutex), W32_FREE) << "the browser's record was destroyed";
    EXPECT_EQ(word(56), joined) << "the words keep their values";
    EXPECT_EQ(word(36), 0u);
    EXPECT_EQ(word(40), 0u);
}

TEST_F(Session, FreeingAnObjectWithoutListsOrObjectsCallsNothing)
{
    // The fixture fills these two words, so they are zeroed to leave the object with no list to
    // free.
    g_wr32(session + 48, 0);
    g_wr32(session + 52, 0);
    kit::call_log log;
    forwarding(log);
    const rt_callbacks cb = log.callbacks(rt_frame_push(2048));
    EXPECT_EQ(sound_object_free(&cb, session), session);
    rt_frame_pop(2048);
    EXPECT_EQ(log.lines, strings{});
}

} // namespace
} // namespace session_test
