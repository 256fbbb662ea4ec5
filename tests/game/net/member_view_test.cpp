// The lobby's member list view kept in step with the session's members: stale
// items go, new members are appended, unchanged texts are not written again,
// and only the game's kinds show a state name.
#include "game/engine/player_lists.h"
#include "game/engine/session.h"
#include "game/net/guest_state.h"
#include "game/net/member_view.h"
#include "kit/netui.h"

#include <gtest/gtest.h>

namespace member_view_test {
namespace {

using pf_test::call;

constexpr uint32_t SYNC = 0x497e34, REFRESH = 0x4aa900, ENUM_MEMBERS = 0x497c7c;
constexpr uint32_t VIEW = 0x2700000; // the control's window variable
// The index is the kind stored at +280 of a member node, so kind 2 reads "ready" and kind 4
// "host".
const char* const STATES[GN_KINDS] = {"joining", "waiting", "ready", "locked", "host", "gone"};

struct MemberView : kit::netui_process {
    // Address of the word that links to the first member node; zero there means an empty list.
    uint32_t list = 0;

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(netui_process::SetUp());
        list = alloc(24);
        g_wr8(MV_EMPTY_TEXT, 0);
        for (uint32_t k = 0; k < uint32_t(GN_KINDS); k++)
            g_wr32(MV_STATE_NAMES + 4 * k, scratch.str(STATES[k]));
    }
    // A member node at the end of the list.
    uint32_t member(const std::string& long_name, const std::string& short_name, uint32_t kind = 1)
    {
        // The test fills four fields of the 312-byte node: short name at +20, long name at +148,
        // kind at +280 and the link to the next node at +308.
        const uint32_t n = alloc(312);
        g_strput(n + 148, long_name.c_str(), 128u);
        g_strput(n + 20, short_name.c_str(), 128u);
        g_wr32(n + 280, kind);
        // This holds the address of a link, not of a node, so the first member goes into the
        // list's own word and later ones into the last node's +308 without a special case.
        uint32_t at = list;
        while (g_rd32(at))
            at = g_rd32(at) + 308;
        g_wr32(at, n);
        return n;
    }
    void sync(uint32_t long_names = 1) { call(SYNC, {list, VIEW, long_names, 2}); }
    // One string per item, its three columns joined by bars; a star marks an item whose state is
    // nonzero, which here means selected.
    std::vector<std::string> rows()
    {
        std::vector<std::string> out;
        for (const auto& it : views[VIEW].items)
            out.push_back(it.columns[0] + "|" + it.columns[1] + "|" + it.columns[2] + (it.state ? "*" : ""));
        return out;
    }
};

TEST_F(MemberView, StaleItemsGoAndTheOthersKeepTheirPlaces)
{
    const uint32_t a = member("Ada", "ace"), b = member("Bea", "bee");
    // An item belongs to a member when its first value is that node's address. The three that
    // match no node stand first, between the two members and last, so a removal that skips the
    // item after it would show.
    views[VIEW].items = {{0x9abc, {"Old", "o", "x"}, 0}, {a, {"Ada", "ace", "waiting"}, 0},
                         {0x1234, {"Gone", "g", "x"}, 0}, {b, {"Bea", "bee", "waiting"}, 0}, {0x5678, {}, 0}};
    member("Cy", "cee", 2);
    sync();
    EXPECT_EQ(rows(), (std::vector<std::string>{"Ada|ace|waiting", "Bea|bee|waiting", "Cy|cee|ready"}));
    EXPECT_EQ(views[VIEW].texts_set, 3) << "only the new member's columns";
}

TEST_F(MemberView, TheFirstItemIsSelectedAndUnchangedTextsAreNotWrittenAgain)
{
    member("Ada", "ace");
    const uint32_t b = member("Bea", "bee", 4);
    sync();
    EXPECT_EQ(rows(), (std::vector<std::string>{"Ada|ace|waiting*", "Bea|bee|host"}));
    // The first sync wrote every text; clearing the count leaves only what the next one writes.
    views[VIEW].texts_set = 0;
    sync();
    EXPECT_EQ(views[VIEW].texts_set, 0);
    g_strput(b + 20, "bea", 128u);
    sync();
    EXPECT_EQ(views[VIEW].texts_set, 1);
    EXPECT_EQ(rows()[1], "Bea|bea|host");
}

TEST_F(MemberView, OnlyTheGamesKindsShowAStateName)
{
    // Kinds 0 and 5 are the ends of the name table and 6 is just past it. Times four, 0x40000000
    // wraps to 0 in 32 bits, so without a range check it would show "joining".
    const uint32_t kinds[] = {0, 5, 6, 0x40000000, 0xffffffff};
    for (uint32_t k : kinds)
        member("M", "m", k);
    views[VIEW].items = {};
    sync(0);
    EXPECT_EQ(rows(), (std::vector<std::string>{"|M|joining*", "|M|gone", "|M|", "|M|", "|M|"}));
}

TEST_F(MemberView, TheRefreshEnumeratesOnlyAnOpenSession)
{
    // With the enumeration only logged, the list keeps the member added by hand below.
    log.stand_in_over(ENUM_MEMBERS, "enum");
    g_wr32(0x50f9a8 + 56, list);
    member("Ada", "ace");
    g_wr32(0x50f9a8 + 16, 0);
    EXPECT_EQ(call(REFRESH, {0x50f9a8u, VIEW, 0}), 0x50f9a8u);
    EXPECT_TRUE(log.starting("enum(").empty());
    EXPECT_TRUE(views[VIEW].items.empty());
    // A nonzero word at +16 marks the session as open.
    g_wr32(0x50f9a8 + 16, 1);
    call(REFRESH, {0x50f9a8u, VIEW, 0});
    char line[64];
    snprintf(line, sizeof line, "enum(%x,%x,0,2)", list, g_rd32(0x50f9a8 + 36));
    EXPECT_EQ(log.starting("enum("), std::vector<std::string>{line});
    EXPECT_EQ(rows(), std::vector<std::string>{"Ada|ace|waiting*"});
}

} // namespace
} // namespace member_view_test
