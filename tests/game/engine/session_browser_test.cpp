// The session browser against a stand-in DirectPlay: its thread lists the
// sessions and their players in the join screen's list box, sweeps the ones
// that vanish with the list kept linked, and stops within its bound; the
// enumeration callback, the sweep and the enumeration's own callbacks.
#include "game/engine/player_lists.h"
#include "game/engine/session.h"
#include "game/engine/session_browser.h"
#include "game/engine/windows.h"
#include "host/win32/kernel32/win32_handles.h"
#include "kit/calls.h"
#include "kit/dplay.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace session_browser_test {
namespace {

using pf_test::call;
using strings = std::vector<std::string>;
using words = std::vector<uint32_t>;

constexpr uint32_t START = 0x4abb68, STOP = 0x4abd38, DESTROY = 0x4ab9d0, ENUMERATE = 0x4ab43c,
                   PURGE = 0x4ab2f0;
constexpr uint32_t LB_GETCOUNT = 0x18b, LB_GETTEXT = 0x189, LB_GETITEMDATA = 0x199;
constexpr uint32_t ON_FAILURE = 0x401100, ON_SUCCESS = 0x401200;

words failures, successes;
uint64_t on_failure(const uint32_t* w, int n)
{
    failures.push_back(rt_arg(w, n, 0));
    return 0;
}
uint64_t on_success(const uint32_t*, int n)
{
    successes.push_back(uint32_t(n));
    return 0;
}

struct Browser : kit::dplay_process {
    uint32_t box = 0, hwnd = 0, dplay3 = 0;

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(dplay_process::SetUp());
        hwnd = win("CreateWindowExA", {0, scratch.str("ListBox"), 0, 0x50000000, 0, 0, 200, 100, kit::GAME_HWND, 5,
                                       0x400000, 0});
        ASSERT_NE(hwnd, 0u);
        box = alloc(64);
        g_wr32(box, hwnd);
        dplay3 = dp.make_dplay3();
        g_strput(worker + 220, "pw", 128u);
        dp.sessions = {{0xa1, "Alpha", 8, 2, {1, 2, 3, 4}, {{11, "ann", "Ann"}, {12, "abe", "Abe"}}},
                       {0xb2, "Bravo", 4, 1, {}, {{21, "bob", "Bob"}}},
                       {0xc3, "Charlie", 4, 1, {}, {}},
                       {0xd4, "Delta", 4, 1, {}, {}}};
        failures.clear();
        successes.clear();
        rt_bind(ON_FAILURE, on_failure, "test_on_failure");
        rt_bind(ON_SUCCESS, on_success, "test_on_success");
    }
    words nodes()
    {
        words out;
        for (uint32_t n = g_rd32(worker + 532); n && out.size() < 50; n = g_rd32(n + 460))
            out.push_back(n);
        return out;
    }
    words instances()
    {
        words out;
        for (uint32_t n : nodes())
            out.push_back(g_rd32(n + 4));
        return out;
    }
    uint32_t send(uint32_t message, uint32_t wparam = 0, uint32_t lparam = 0)
    {
        return win("SendMessageA", {hwnd, message, wparam, lparam});
    }
    words box_data()
    {
        words out;
        for (uint32_t i = 0; i < send(LB_GETCOUNT); i++)
            out.push_back(send(LB_GETITEMDATA, i));
        return out;
    }
    strings box_texts()
    {
        strings out;
        const uint32_t text = scratch.alloc(384u + 1);
        for (uint32_t i = 0; i < send(LB_GETCOUNT); i++) {
            send(LB_GETTEXT, i, text);
            out.push_back(g_str(text, 384u + 1));
        }
        return out;
    }
    // The list is linked from its first node to the last word, and the list
    // box shows exactly its nodes.
    void expect_linked(const words& want)
    {
        EXPECT_EQ(instances(), want);
        const words n = nodes();
        EXPECT_EQ(g_rd32(worker + 536), n.empty() ? 0u : n.back());
        if (!n.empty()) {
            EXPECT_EQ(g_rd32(n.back() + 460), 0u);
        }
        EXPECT_EQ(box_data(), n);
    }
    // One report of a session as DirectPlay gives it to the callback.
    uint32_t report(uint32_t instance, const std::string& name, uint32_t current = 1)
    {
        const uint32_t desc = scratch.alloc(80);
        g_wr32(desc, 80u);
        g_wr32(desc + 8, instance);
        g_wr32(desc + 40, 8);
        g_wr32(desc + 44, current);
        g_wr32(desc + 48, scratch.str(name));
        for (uint32_t i = 0; i < 4; i++)
            g_wr32(desc + 64 + 4 * i, 0x100 + i);
        return call(EN_ENUM_SESSIONS_CB, {desc, scratch.word(1000), 0, worker});
    }
    void stale(uint32_t instance)
    {
        for (uint32_t n : nodes())
            if (g_rd32(n + 4) == instance)
                g_wr32(n, 1);
    }
    uint32_t thread() { return g_rd32(worker + 496); }
};

TEST_F(Browser, TheThreadListsSessionsSweepsVanishedOnesAndStopsWithinItsBound)
{
    g_wr32(worker + 528, 2);
    call(START, {worker, dplay3, box, 7});
    EXPECT_EQ(g_rd32(worker + 552), 7u);
    const uint32_t first_thread = thread();
    ASSERT_NE(first_thread, 0u);
    // Enumerated, then each session's players listed.
    ASSERT_TRUE(run_until([&] {
        return instances() == words{0xa1, 0xb2, 0xc3, 0xd4} && g_rd32(nodes()[0] + 432 + 12) == 2;
    }));
    expect_linked({0xa1, 0xb2, 0xc3, 0xd4});
    EXPECT_EQ(box_texts(), (strings{"Alpha", "Bravo", "Charlie", "Delta"}));
    const uint32_t alpha = nodes()[0];
    EXPECT_EQ(g_str(alpha + 32, 100), "Alpha");
    EXPECT_EQ(g_rd32(alpha + 20), 8u);
    EXPECT_EQ(g_rd32(alpha + 24), 2u);
    EXPECT_EQ(g_rd32(alpha + 416 + 12), 4u);
    const uint32_t ann = g_rd32(alpha + 432);
    EXPECT_EQ(g_rd32(ann), 11u);
    EXPECT_EQ(g_str(ann + 148, 100), "Ann");
    EXPECT_EQ(dp.enum_flags, 2u);
    EXPECT_EQ(dp.enum_timeout, 1000u);
    EXPECT_EQ(dp.desc_password, "pw");
    EXPECT_EQ(dp.desc[24], uint8_t(kit::DPLAY_APP_GUID));

    // Two neighbours vanish, then the last, then a new one comes.
    dp.sessions.erase(dp.sessions.begin() + 1, dp.sessions.begin() + 3);
    ASSERT_TRUE(run_until([&] { return instances() == words{0xa1, 0xd4}; }));
    expect_linked({0xa1, 0xd4});
    dp.sessions.pop_back();
    ASSERT_TRUE(run_until([&] { return instances() == words{0xa1}; }));
    expect_linked({0xa1});
    dp.sessions.push_back({0xe5, "Echo", 4, 1, {}, {}});
    ASSERT_TRUE(run_until([&] { return instances() == words{0xa1, 0xe5}; }));
    expect_linked({0xa1, 0xe5});
    EXPECT_EQ(g_rd32(worker + 524), 1u) << "the running flag while it runs";

    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(call(STOP, {worker}), 0u);
    const auto took = std::chrono::steady_clock::now() - t0;
    EXPECT_LT(took, std::chrono::milliseconds(1000));
    EXPECT_EQ(w32_handle_type(first_thread), W32_FREE) << "it ended by itself and its handle was closed";
    EXPECT_EQ(thread(), 0u);
    EXPECT_EQ(g_rd32(worker), 0u);
    EXPECT_EQ(g_rd32(worker + 548), 0u);
    EXPECT_EQ(g_rd32(worker + 524), 0u);
}

// Without an object to browse with the thread only waits; a second start
// stops the first thread and empties the lists; the destroy stops the thread,
// frees the lists and closes the mutexes. (A stopped thread's handle number
// goes to the next thread, so the threads are told apart by their ids.)
TEST_F(Browser, StartingAgainReplacesTheThreadAndTheDestroyClosesEverything)
{
    call(START, {worker, 0, box, 0});
    const uint32_t idle = g_rd32(worker + 512);
    EXPECT_EQ(dp.enumerations, 0);
    call(START, {worker, dplay3, box, 0});
    EXPECT_NE(g_rd32(worker + 512), idle);
    ASSERT_TRUE(run_until([&] { return nodes().size() == 4; }));
    const uint32_t second = g_rd32(worker + 512);
    // The lists are emptied before the new thread starts: a node left in the
    // second list goes as well.
    g_wr32(worker + 480, alloc(464));
    g_wr32(worker + 480 + 12, 3);
    dp.sessions.resize(1);
    call(START, {worker, dplay3, 0, 0});
    EXPECT_NE(g_rd32(worker + 512), second);
    EXPECT_EQ(g_rd32(worker + 480), 0u);
    EXPECT_EQ(g_rd32(worker + 480 + 12), 0u);
    ASSERT_TRUE(run_until([&] { return instances() == words{0xa1}; }));

    const uint32_t third = thread();
    const uint32_t mutexes[3] = {g_rd32(worker + 500), g_rd32(worker + 504),
                                 g_rd32(worker + 508)};
    EXPECT_EQ(call(DESTROY, {worker}), worker);
    EXPECT_EQ(w32_handle_type(third), W32_FREE);
    EXPECT_EQ(g_rd32(worker + 532), 0u);
    EXPECT_EQ(g_rd32(worker + 536), 0u);
    EXPECT_EQ(g_rd32(worker + 544), 0u);
    for (uint32_t m : mutexes)
        EXPECT_EQ(w32_handle_type(m), W32_FREE);
}

// A thread held inside DirectPlay past the bound is terminated; its handle
// stays open, and it ends when it comes back.
TEST_F(Browser, AThreadHeldPastTheBoundIsTerminated)
{
    dp.hold_enum = true;
    call(START, {worker, dplay3, 0, 0});
    const uint32_t held = thread();
    ASSERT_EQ(dp.enumerations, 1) << "it waits inside EnumSessions";
    const auto t0 = std::chrono::steady_clock::now();
    call(STOP, {worker});
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(1000));
    EXPECT_EQ(w32_handle_type(held), W32_THREAD) << "a terminated thread's handle is not closed";
    EXPECT_EQ(thread(), 0u);
    dp.hold_enum = false;
    EXPECT_EQ(win("WaitForSingleObject", {held, 5000}), 0u);
    EXPECT_TRUE(nodes().empty()) << "it was stopped before it could report";
    win("CloseHandle", {held});
}

TEST_F(Browser, AReportAddsANodeOnceAndRefreshesItAndALongNameIsCut)
{
    g_wr32(worker + 548, box);
    EXPECT_EQ(report(0x77, "First"), 1u);
    EXPECT_EQ(report(0x77, "Renamed", 5), 1u);
    ASSERT_EQ(nodes().size(), 1u);
    const uint32_t n = nodes()[0];
    EXPECT_EQ(g_rd32(worker + 544), 1u);
    EXPECT_EQ(g_rd32(n + 24), 5u);
    EXPECT_EQ(g_str(n + 32, 100), "Renamed");
    EXPECT_EQ(box_texts(), strings{"First"}) << "the list box keeps the name it was added with";
    const uint32_t header[6] = {0, 0, 0, 0, 0, 1};
    for (uint32_t i = 0; i < 6; i++)
        EXPECT_EQ(g_rd32(n + 432 + 4 * i), header[i]);

    // A name from another machine longer than the node's field.
    EXPECT_EQ(report(0x78, std::string(1000, 'x')), 1u);
    const uint32_t long_one = nodes()[1];
    EXPECT_EQ(g_str(long_one + 32, 2000), std::string(384u - 1, 'x'));
    EXPECT_EQ(box_texts().back(), std::string(384u - 1, 'x')) << "the list box shows the cut name";
    for (uint32_t i = 0; i < 4; i++)
        EXPECT_EQ(g_rd32(long_one + 416 + 4 * i), 0x100 + i);
    EXPECT_EQ(g_rd32(long_one + 432 + 20), 1u);
}

TEST_F(Browser, TheTimeOutCallAndANodeThatCannotBeHadStopTheEnumeration)
{
    const struct {
        const char* what;
        uint32_t flags;
        strings calls;
    } cases[] = {
        {"timed out", 1, {}},
        {"no node", 0, {"WaitForSingleObject", "4a8f48(1d0)", "ReleaseMutex"}},
    };
    for (const auto& c : cases) {
        kit::call_log log; // operator new, like every call here, answers 0
        const rt_callbacks cb = log.callbacks(rt_frame_push(2048));
        const uint32_t desc = scratch.alloc(80);
        EXPECT_EQ(enum_sessions_cb(&cb, desc, 0, c.flags, worker), 0u) << c.what;
        rt_frame_pop(2048);
        strings calls;
        for (const std::string& l : log.lines)
            calls.push_back(l.substr(0, l.find('(')) == "4a8f48" ? l : l.substr(0, l.find('(')));
        EXPECT_EQ(calls, c.calls) << c.what;
        EXPECT_TRUE(nodes().empty()) << c.what;
    }
}

// The first node, neighbours in the middle, the last one and finally all:
// each sweep leaves the list linked and its last word on the last node.
TEST_F(Browser, TheSweepKeepsTheListLinked)
{
    g_wr32(worker + 548, box);
    for (uint32_t i = 1; i <= 6; i++)
        report(i, "s" + std::to_string(i));
    const struct {
        words gone, left;
    } steps[] = {
        {{1}, {2, 3, 4, 5, 6}},
        {{3, 4}, {2, 5, 6}},
        {{6}, {2, 5}},
        {{2, 5}, {}},
    };
    for (const auto& s : steps) {
        for (uint32_t g : s.gone)
            stale(g);
        call(PURGE, {worker});
        expect_linked(s.left);
    }
    EXPECT_EQ(g_rd32(worker + 544), 0u);
    // A report after the list emptied starts it afresh.
    report(9, "new");
    expect_linked({9});
    EXPECT_EQ(g_rd32(worker + 532), g_rd32(worker + 536));
}

TEST_F(Browser, AnEnumerationTellsItsCallbacksHowItWent)
{
    g_wr32(worker, dplay3);
    g_wr32(worker + 596, ON_FAILURE);
    g_wr32(worker + 600, ON_SUCCESS);
    g_wr32(worker + 544, 9);
    g_strput(worker + 92, std::string(60, 'k').c_str(), 128u);
    call(ENUMERATE, {worker});
    EXPECT_EQ(successes, words{0}) << "called with no words";
    EXPECT_EQ(failures, words{});
    EXPECT_EQ(g_rd32(worker + 544), 4u) << "counts what this enumeration added";
    // The cleared description takes the first 40 bytes of the session name with it.
    EXPECT_EQ(g_str(worker + 92, 100), "");
    EXPECT_EQ(g_str(worker + 92 + 40, 100), std::string(20, 'k'));

    dp.enum_sessions_result = 0x80004005;
    call(ENUMERATE, {worker});
    EXPECT_EQ(failures, words{0x80004005});
    EXPECT_EQ(successes.size(), 1u);
    EXPECT_EQ(g_rd32(worker + 544), 0u);
    // Nothing to browse with: nothing asked, nobody told.
    g_wr32(worker, 0);
    call(ENUMERATE, {worker});
    EXPECT_EQ(dp.enumerations, 2);
    EXPECT_EQ(failures.size() + successes.size(), 2u);
}

// The destroy frees each node of the session list in turn, after its player
// list.
TEST_F(Browser, TheDestroyFreesEveryNodeOfTheSessionList)
{
    for (uint32_t i = 1; i <= 3; i++)
        report(i, "s" + std::to_string(i));
    const words n = nodes();
    ASSERT_EQ(n.size(), 3u);
    kit::call_log log;
    log.watch(0x497a28, "list_free_all");
    log.watch(0x4aa39c, "delete");
    EXPECT_EQ(call(DESTROY, {worker}), worker);
    strings want;
    for (uint32_t node : n) {
        want.push_back(kit::call_line("list_free_all", {node + 432, 0}));
        want.push_back(kit::call_line("delete", {node}));
    }
    EXPECT_EQ(log.lines, want);
    EXPECT_EQ(g_rd32(worker + 532), 0u);
}

// The start's calls with no thread to stop: the command set under its mutex
// twice, then the thread made with no security record, and the wait.
TEST_F(Browser, TheStartMakesItsThreadWithTheWorkerAsItsParameter)
{
    kit::call_log log;
    const rt_callbacks cb = log.callbacks(scratch.alloc(64));
    EXPECT_EQ(net_session_start(&cb, worker, dplay3, box, 7), 0u);
    EXPECT_EQ(log.starting("CreateThread"),
              strings{kit::call_line("CreateThread", {0, 0, 0x4ac494, worker, 0, worker + 512})});
    EXPECT_EQ(log.lines.back(), kit::call_line("Sleep", {500}));
}

// The thread's loop takes every message off its queue, drops all but WM_QUIT,
// and ends on that with 0.
TEST_F(Browser, TheThreadDropsOtherMessagesAndEndsOnQuit)
{
    kit::call_log log;
    const uint32_t frame = scratch.alloc(64);
    const rt_callbacks cb = log.callbacks(frame);
    std::vector<uint32_t> queue = {0x113, 18};
    log.answer = [&](const std::string& name, const std::vector<uint32_t>& w) -> uint32_t {
        if (name != "PeekMessageA" || queue.empty())
            return 0;
        g_wr32(w[0] + 4, queue.front());
        queue.erase(queue.begin());
        return 1;
    };
    EXPECT_EQ(run_net_thread(&cb, worker), 0u);
    const std::string peek = kit::call_line("PeekMessageA", {frame, 0, 0, 0, 1}),
                      sleep = kit::call_line("Sleep", {50});
    EXPECT_EQ(log.lines, (strings{peek, sleep, peek, sleep}));
    EXPECT_EQ(g_rd32(worker + 524), 0u);
}

} // namespace
} // namespace session_browser_test
