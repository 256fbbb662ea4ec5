// The network host screen on a synthetic image: the arena and game type it
// starts with, the texts it hands the host routine, and each way out.
#include "game/engine/en_session.h"
#include "game/engine/en_session_browser.h"
#include "game/net/net_guest.h"
#include "game/net/netdlg.h"
#include "kit/netui.h"

#include <gtest/gtest.h>

namespace {

using pf_test::call;

// Calls the host screen's routine at its image address and scripts it from inside its own polling:
// the poll hook plays the user, pressing buttons or adding actions while the call is still
// running. The host routine, the arena step and the game-type handlers are replaced by logged
// answers. A test then reads its outcome from the result code, the log, the registry and the words
// left in guest memory. Stored values and the first step have to be set before run(), because the
// call returns only when the screen has ended.
constexpr uint32_t RUN = 0x467740, HOST_SESSION = 0x4aa690, LEAVE_SESSION = 0x4aa638;
constexpr uint32_t NAME = 171, PASSWORD = 191, TYPE_7 = 121, TYPE_6 = 122, TYPE_5 = 123, START = 181, TITLE = 182,
                   BACK = 183;
// The game-type and arena handlers of the match's menus, not built here.
constexpr uint32_t TYPE_HANDLERS[3] = {0x4686d4, 0x468724, 0x468774}, ARENA_NEXT = 0x4685d4;

struct Host : kit::netui_process {
    std::function<void()> first;
    uint32_t host_result = 0;
    std::vector<std::string> hosted; // "name|password|arena" at each host call

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(netui_process::SetUp());
        // The arena and game-type steps are answered here, also where they are bound.
        for (uint32_t a : TYPE_HANDLERS)
            kit::stand_in_anyway(log, a, "type");
        kit::stand_in_anyway(log, ARENA_NEXT, "next");
        log.stand_in_over(HOST_SESSION, "host");
        log.watch(LEAVE_SESSION, "leave");
        // The earlier answer has to be copied before it is replaced, because the new one passes
        // every name it does not handle on to it.
        auto widgets_answer = log.answer;
        log.answer = [this, widgets_answer](const std::string& name, const std::vector<uint32_t>& w) -> uint32_t {
            if (name == "host") {
                // The texts and the arena are read at the moment of the call, so later changes to
                // the worker's fields cannot alter what was recorded.
                hosted.push_back(g_str(worker + NW_NAME, 200) + "|" + g_str(worker + NW_PASSWORD, 200) + "|" +
                                 std::to_string(g_rd32(worker + NW_USER2)));
                return host_result;
            }
            if (name == "next") {
                g_wr8(ND_SETUP_ARENA, uint8_t(g_rd8(ND_SETUP_ARENA) + 1));
                return 0;
            }
            return widgets_answer(name, w);
        };
        g_wr8(ND_SETUP_ARENA, 3);
        // Poll 1 takes the test's step, when the screen's widgets exist. Past poll 50, action 20
        // forces the way out, so a screen that does not leave fails the check in run() instead of
        // hanging.
        on_poll = [this] {
            if (polls == 1 && first)
                first();
            if (polls > 50)
                actions.insert(20);
        };
    }
    uint32_t run()
    {
        const uint32_t r = call(RUN);
        EXPECT_LT(polls, 50);
        return r;
    }
    size_t leaves() { return log.starting("leave(").size(); }
};

TEST_F(Host, StartHandsTheTypedTextsToTheHostRoutineAndRemembersThem)
{
    reg_put_int("NetGameType", 6);
    first = [&] {
        by_id(NAME)->text = "Kennel";
        by_id(PASSWORD)->text = "bone";
        press(START);
    };
    EXPECT_EQ(run(), ND_HOSTED_RESULT);
    EXPECT_EQ(hosted, std::vector<std::string>{"Kennel|bone|3"});
    EXPECT_EQ(g_rd8(ND_SETUP_TYPE), 6u);
    EXPECT_EQ(g_rd8(ND_SETUP_ARENA), 3u);
    EXPECT_EQ(reg_get("NetSessionName"), "Kennel");
    EXPECT_EQ(reg_get_int("NetGameType"), 6);
    // A successful start must keep the session it has just made; compare the failed host, which
    // leaves twice.
    EXPECT_EQ(leaves(), 0u);
    EXPECT_EQ(pictures, (std::vector<std::string>{"load ARENA3.PCX", "place 148,165", "release"}));
    for (auto& [a, w] : widgets)
        EXPECT_TRUE(w.destroyed && w.shown) << w.id;
}

TEST_F(Host, TheTypeButtonsAndThePasswordLimitAreSetUp)
{
    reg_put_int("NetGameType", 5);
    std::vector<uint32_t> pressed;
    uint32_t limit = 0;
    first = [&] {
        // The order is 7, 6, 5, so a remembered type 5 reads as 0, 0, 1.
        for (uint32_t id : {TYPE_7, TYPE_6, TYPE_5})
            pressed.push_back(by_id(id)->pressed);
        limit = by_id(PASSWORD)->limit;
        actions.insert(21);
    };
    EXPECT_EQ(run(), ND_TITLE_RESULT);
    EXPECT_EQ(pressed, (std::vector<uint32_t>{0, 0, 1}));
    EXPECT_EQ(limit, 10u);
    EXPECT_EQ(g_rd32(GN_SESSION + ND_GAME_TYPE), 5u);
}

TEST_F(Host, AnEmptySessionNameKeepsTheScreen)
{
    first = [&] {
        by_id(NAME)->text = "";
        press(START);
    };
    // The fixture's hook is captured by copy before it is replaced, else it would call itself.
    // Poll 1 presses start without a name and poll 2 leaves, so reaching poll 2 shows that the
    // screen stayed open.
    on_poll = [this, inner = on_poll] {
        inner();
        if (polls == 2)
            actions.insert(20);
    };
    EXPECT_EQ(run(), ND_BACK_RESULT);
    EXPECT_EQ(polls, 2);
    EXPECT_EQ(boxes, std::vector<std::string>{"No name|name the game"});
    EXPECT_TRUE(hosted.empty());
    EXPECT_EQ(leaves(), 1u);
}

TEST_F(Host, AFailedHostGoesBackAndLeavesTheSession)
{
    host_result = 0x88770118;
    first = [&] { press(START); };
    EXPECT_EQ(run(), ND_BACK_RESULT);
    // Nothing is typed here, so the name is the one the field already held, with an empty
    // password.
    EXPECT_EQ(hosted, std::vector<std::string>{"Den||3"});
    EXPECT_EQ(leaves(), 2u) << "the start leaves, and so does the way back";
    // The name is remembered only once hosting has succeeded.
    EXPECT_EQ(reg_get("NetSessionName"), "");
}

TEST_F(Host, TitleAndBackLeaveTheSessionButKeepTheObject)
{
    const struct {
        uint32_t button, result;
    } cases[] = {{TITLE, ND_TITLE_RESULT}, {BACK, ND_BACK_RESULT}};
    for (const auto& c : cases) {
        const uint32_t button = c.button, result = c.result;
        // Both cases run on one fixture. The step is taken only at poll 1 and leaves() counts over
        // the whole log, so both have to start afresh.
        polls = 0;
        log.lines.clear();
        const uint32_t dplay3 = g_rd32(GN_SESSION + NS_DPLAY3);
        first = [this, button] { press(button); };
        EXPECT_EQ(run(), result);
        EXPECT_EQ(leaves(), 1u);
        EXPECT_EQ(g_rd32(GN_SESSION + NS_DPLAY3), dplay3);
    }
}

TEST_F(Host, ANewArenaIsShownAtTheNextPassAndHandedToTheWorkerEveryPass)
{
    std::vector<uint32_t> arenas;
    first = [&] { press(131); };
    on_poll = [this, inner = on_poll, &arenas] {
        // Read before the inner hook runs: poll 1 sees 3, then its press steps the arena, and poll
        // 2 sees 4.
        arenas.push_back(g_rd32(worker + NW_USER2));
        inner();
        if (polls == 2)
            actions.insert(20);
    };
    EXPECT_EQ(run(), ND_BACK_RESULT);
    EXPECT_EQ(arenas, (std::vector<uint32_t>{3, 4}));
    EXPECT_EQ(pictures, (std::vector<std::string>{"load ARENA3.PCX", "place 148,165", "release",
                                                  "load ARENA4.PCX", "place 148,165", "release"}));
}

struct Arena {
    int8_t stored;
    std::set<uint32_t> unlocked;
    uint8_t shown;
};
struct HostArena : Host, testing::WithParamInterface<Arena> {};

TEST_P(HostArena, HiddenArenasNeedTheirCodes)
{
    g_wr8(ND_SETUP_ARENA, uint8_t(GetParam().stored));
    unlocked = GetParam().unlocked;
    // Set before the screen opens, the action ends it without any press, so the values checked are
    // those it chose on opening.
    actions.insert(20);
    run();
    EXPECT_EQ(g_rd32(GN_SESSION + ND_SHOWN_ARENA), GetParam().shown);
    EXPECT_EQ(g_rd8(ND_SETUP_ARENA), GetParam().shown);
}

// Arena 9 needs no code. Arena 10 falls back to 1 with no code or with 31 alone, and stays with 31
// and 35. Arena 13 falls back to 1 even with 31 and 38.
INSTANTIATE_TEST_SUITE_P(Cases, HostArena,
                         testing::Values(Arena{9, {}, 9}, Arena{10, {}, 1}, Arena{10, {31}, 1},
                                         Arena{10, {31, 35}, 10}, Arena{12, {31, 37}, 12},
                                         Arena{13, {31, 38}, 1}));

struct StoredType {
    // Wider than the 32-bit value put in the registry, so that -1 for none stays distinct from a
    // stored 0xffffffff.
    int64_t stored; // -1: none
    uint32_t type;
};
struct HostType : Host, testing::WithParamInterface<StoredType> {};

TEST_P(HostType, ARememberedTypeOutsideTheNetworkTypesLeavesSeven)
{
    if (GetParam().stored >= 0)
        reg_put_int("NetGameType", uint32_t(GetParam().stored));
    actions.insert(20);
    run();
    EXPECT_EQ(g_rd32(GN_SESSION + ND_GAME_TYPE), GetParam().type);
    EXPECT_EQ(g_rd32(worker + NW_USER1), GetParam().type);
}

// 4 and 8 lie just outside the range 5 to 7 and fall back to 7, as does a value with all bits set.
INSTANTIATE_TEST_SUITE_P(Cases, HostType,
                         testing::Values(StoredType{-1, 7}, StoredType{5, 5}, StoredType{6, 6}, StoredType{4, 7},
                                         StoredType{8, 7}, StoredType{0xffffffff, 7}));

} // namespace
