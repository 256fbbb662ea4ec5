// The network session object built against a recorded DirectPlay: the
// provider list with its kinds and probe, the worker and the player list.
#include "game/engine/dplay.h"
#include "game/engine/player_lists.h"
#include "game/engine/session_browser.h"
#include "game/platform/network_session.h"
#include "host/runtime/guest_mem.h"
#include "kit/calls.h"
#include "kit/engine.h"
#include "kit/guest.h"
#include "kit/host.h"
#include "kit/platform.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace network_session_test {
namespace {

// FRAME lies clear of the two scratch areas used below, and it shows up as the first argument of
// the recorded 4aac00 call.
constexpr uint32_t FRAME = 0x3800000, SESSION = 0x50f9a8, GUID = 0x4e5654;
// The digit at the end of each name is the bit that the text sets in the list's kinds word:
// "Modem" 1, "TCP" 2, "IPX" 4.
constexpr uint32_t KIND_1 = 0x4e35d0, KIND_2 = 0x4e35d6, KIND_4 = 0x4e35da;

struct provider {
    std::string name;
    uint32_t create_result;
};

// Runs the session code with its outside calls recorded and answered by one function. A call is
// known there by its guest address in hex or by its import name. Tests fill providers before they
// build the session, since the constructor enumerates them at once.
struct NetSession : kit::guest_process {
    kit::call_log log;
    rt_callbacks cb{};
    // Blocks handed to the game come from heap, while GUIDs and names go to data. The test's own
    // texts therefore never fall between two of the game's blocks, and the spacing of those blocks
    // can be checked.
    kit::guest_scratch heap{0x2000000};
    kit::guest_scratch data{0x2800000};
    std::vector<provider> providers;
    uint32_t fail_size = 0; // an allocation of this size fails
    bool dirty = false;     // blocks come filled with 0xaa, as the game's heap may give them

    void SetUp() override
    {
        mkgame::pe_builder pe = pf_test::platform_image();
        en_test::poke_text(pe, KIND_1, "Modem");
        en_test::poke_text(pe, KIND_2, "TCP");
        en_test::poke_text(pe, KIND_4, "IPX");
        ASSERT_NO_FATAL_FAILURE(start_program(pe));
        cb = log.callbacks(FRAME);
        log.answer = [this](const std::string& name, const std::vector<uint32_t>& w) -> uint32_t {
            // The allocator: w[0] is the size wanted. A size equal to fail_size gets 0, as when
            // memory runs out; at the default of 0 no request for a real size fails.
            if (name == "4a8f48") {
                if (w[0] == fail_size)
                    return 0;
                const uint32_t b = heap.alloc(w[0]);
                if (dirty)
                    g_fill(b, 0xaa, w[0]);
                return b;
            }
            // Finds a text in another as strstr does, giving the guest address of the first match
            // or 0. The callback depends on this to tell a provider's kind.
            if (name == "4bc710") {
                const std::string t = g_str(w[0], 4096), p = g_str(w[1], 4096);
                const size_t at = t.find(p);
                return at == std::string::npos ? 0 : w[0] + uint32_t(at);
            }
            // The handle takes its low byte from the address of the mutex name, so names at
            // different low bytes get different handles: a name at an address ending in 5d gives
            // 0x75d.
            if (name == "CreateMutexA")
                return 0x700 + w[2] % 0x100;
            // Plays the part of DirectPlay's enumeration by running the game's own callback for
            // each provider, with version 6 and the index as the minor version. The context w[1]
            // is passed through, and a callback that returns 0 ends the enumeration.
            if (name == "4d1902") {
                uint32_t i = 0;
                for (const provider& p : providers) {
                    // The first word of the GUID is 0x1000 plus the index, so the create call
                    // below can tell from the GUID alone which provider is meant.
                    const uint32_t g = data.word(0x1000 + i), t = data.str(p.name);
                    if (!provider_enum_callback(&cb, g, t, 6, i++, w[1]))
                        break;
                }
                return 0;
            }
            // Plays the part of the create call: 0x1000 is taken off the GUID's first word to find
            // the provider. An object address is written only on success, so a failed create
            // leaves the caller's word as it was.
            if (name == "4d1908") {
                const uint32_t i = g_rd32(w[0]) - 0x1000;
                const uint32_t r = providers[i].create_result;
                if (r == 0)
                    g_wr32(w[1], 0x9000 + i);
                return r;
            }
            // Calls not answered above get 0, which for WaitForSingleObject means that the mutex
            // was obtained.
            return 0;
        };
    }
    uint32_t list() const { return g_rd32(SESSION + 0x2c); }
    // Follows the next links from the head of the list. It stops at a zero link, so asking past
    // the end gives 0 and does not read through a null node.
    uint32_t node(uint32_t i) const
    {
        uint32_t n = g_rd32(list());
        while (i-- && n)
            n = g_rd32(n + 0x94);
        return n;
    }
};

// The session object, the provider list and its node, pinned whole.
TEST(NetSessionLayout, TheSessionProviderListAndNodeWhole)
{
    // The records are viewed at address 0, so the address of a field is its offset within the
    // record.
    const game_net_session s{0};
    const player_slots l{0};
    const player_slot n{0};
    const net_player_list p{0};
    const std::pair<uint32_t, uint32_t> fields[] = {
        {s.application_guid().address(), 0x00}, {s.hosting().address(), 0x0c}, {s.network().address(), 0x18},
        {s.provider_count().address(), 0x20}, {s.dplay3().address(), 0x24}, {s.player_slots().address(), 0x2c},
        {s.worker().address(), 0x30}, {s.players().address(), 0x34}, {player_slots::size, 36},
        {game_net_worker::size, 604}, {net_player_list::size, 360}, {l.first().address(), 0x00},
        {l.word().address(), 0x04}, {l.cursor().address(), 0x08}, {l.count().address(), 0x10},
        {l.kinds().address(), 0x14}, {l.index_kind_2().address(), 0x18}, {l.index_kind_4().address(), 0x1c},
        {l.index_kind_1().address(), 0x20}, {n.guid().address(), 0x00}, {n.name().address(), 0x04},
        {n.major_version().address(), 0x84}, {n.minor_version().address(), 0x88}, {n.active().address(), 0x8c},
        {n.slot().address(), 0x90}, {n.next().address(), 0x94}, {player_slot::size, 152},
        {p.local().address(), 0x30}, {player_node::size, 312}, {uint32_t(p.nodes().size()), 8},
    };
    for (size_t i = 0; i < std::size(fields); i++)
        EXPECT_EQ(fields[i].first, fields[i].second) << i;
}

TEST_F(NetSession, TwentyOfTwentyOneProvidersAreKeptAndProbed)
{
    // Four providers differ from the rest: 1 has a TCP name, 2 a name too long for its node, 3 a
    // create that fails, and 20, the last, a modem name that would set kind 1 if it were taken.
    for (int i = 0; i < 21; i++)
        providers.push_back({"Provider " + std::to_string(i), i == 3 ? 0x88770014u : 0u});
    providers[1].name = "Internet TCP/IP";
    providers[2].name = std::string(300, 'L'); // longer than the node holds
    providers[20].name = "Modem";
    EXPECT_EQ(net_session_ctor(&cb, SESSION, GUID), SESSION);
    EXPECT_EQ(g_rd32(SESSION), GUID);
    // The session and the list both stop at 20. The provider with index 20 must leave no trace in
    // the kinds or in the modem index, which stays at ffffffff.
    EXPECT_EQ(g_rd32(SESSION + 0x20), 20u);
    EXPECT_EQ(g_rd32(list() + 0x10), 20u);
    EXPECT_EQ(g_rd32(list() + 0x14), 2u) << "the 21st, a modem, was refused";
    EXPECT_EQ(g_rd32(list() + 0x18), 1u);
    EXPECT_EQ(g_rd32(list() + 0x20), 0xffffffffu);
    for (uint32_t i = 0; i < 20; i++) {
        SCOPED_TRACE(i);
        const uint32_t n = node(i);
        ASSERT_NE(n, 0u);
        // The node's first word is the address of the GUID, so it takes two reads to reach the
        // value 0x1000 plus the index.
        EXPECT_EQ(g_rd32(g_rd32(n)), 0x1000 + i);
        EXPECT_EQ(g_rd32(n + 0x84), 6u);
        EXPECT_EQ(g_rd32(n + 0x88), i);
        EXPECT_EQ(g_rd32(n + 0x90), i + 1);
        EXPECT_EQ(g_rd32(n + 0x8c), i == 3 ? 0u : 1u) << "a failed create leaves it unusable";
    }
    EXPECT_EQ(g_rd32(node(19) + 0x94), 0u);
    // The word at 0x04 is the end of the list, so it must follow the last node added.
    EXPECT_EQ(g_rd32(list() + 0x04), node(19));
    // The name field runs from 0x04 to 0x84, which is 128 bytes: 127 characters and the
    // terminator. Reading up to 200 would show a name that ran on into the version words.
    EXPECT_EQ(g_str(node(2) + 0x04, 200), std::string(127, 'L'));
    EXPECT_EQ(g_str(node(1) + 0x04, 200), "Internet TCP/IP");
    // The failure is recorded by name; every object made is let go.
    EXPECT_EQ(log.starting("4aac00("), std::vector<std::string>{"4aac00(3800000,88770014)"});
    // Twenty probes less the one that failed leave 19 objects, so both calls must appear 19 times.
    EXPECT_EQ(log.starting("c000a008(").size(), 19u);
    EXPECT_EQ(log.starting("c000a010(").size(), 19u);
    EXPECT_EQ(g_rd32(FRAME + 0x84), 0u);
}

TEST_F(NetSession, TheFirstNameFoundDecidesTheKind)
{
    // A name that holds two kind texts counts for one of them. "TCP and IPX" sets kind 2 and index
    // 0 at 0x18, while the IPX index at 0x1c stays at ~0u, which stands for no provider of that
    // kind.
    const struct {
        const char* name;
        uint32_t kinds, index1, index2, index4;
    } cases[] = {
        {"Modem over TCP", 1, 0, ~0u, ~0u},
        {"TCP and IPX", 2, ~0u, 0, ~0u},
        {"IPX", 4, ~0u, ~0u, 0},
        {"Serial", 0, ~0u, ~0u, ~0u},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        // The log is cleared for each case, so the count of probes below belongs to this name
        // alone.
        log.lines.clear();
        providers = {{k.name, 0}};
        net_session_ctor(&cb, SESSION, GUID);
        EXPECT_EQ(g_rd32(list() + 0x14), k.kinds);
        EXPECT_EQ(g_rd32(list() + 0x20), k.index1);
        EXPECT_EQ(g_rd32(list() + 0x18), k.index2);
        EXPECT_EQ(g_rd32(list() + 0x1c), k.index4);
        // Without a known kind no provider is probed.
        EXPECT_EQ(log.starting("4d1908(").size(), k.kinds ? 1u : 0u);
    }
}

TEST_F(NetSession, WithoutProvidersNothingIsProbed)
{
    net_session_ctor(&cb, SESSION, GUID);
    EXPECT_EQ(g_rd32(SESSION + 0x20), 0u);
    EXPECT_EQ(g_rd32(list() + 0x14), 0u);
    // The indexes must not be 0 here, because 0 would name the first provider.
    for (uint32_t at : {0x20, 0x18, 0x1c})
        EXPECT_EQ(g_rd32(list() + at), 0xffffffffu);
    EXPECT_TRUE(log.starting("4d1908(").empty());
    char line[32];
    // The enumeration gets the address of the game's callback and, as its context, the list to
    // fill.
    snprintf(line, sizeof line, "4d1902(4acf14,%x)", list());
    EXPECT_EQ(log.starting("4d1902("), std::vector<std::string>{line});
}

// The call frees the old nodes and then enumerates again into the same list, so the list
// afterwards holds what the providers are at that moment.
TEST_F(NetSession, ARefreshFreesTheOldNodes)
{
    providers = {{"TCP", 0}, {"IPX", 0}};
    net_session_ctor(&cb, SESSION, GUID);
    // The addresses are noted before the refresh, since the list no longer leads to the old nodes
    // after it.
    const uint32_t first = node(0), second = node(1);
    log.lines.clear();
    providers = {{"Modem", 0}};
    EXPECT_EQ(provider_list_free(&cb, list()), 1u);
    char a[32], b[32];
    snprintf(a, sizeof a, "4aa39c(%x)", first);
    snprintf(b, sizeof b, "4aa39c(%x)", second);
    EXPECT_EQ(log.starting("4aa39c("), (std::vector<std::string>{a, b}));
    EXPECT_EQ(g_rd32(node(0) + 0x90), 1u);
    // TCP 2 and IPX 4 remain from the first pass and Modem adds 1, which makes 7, although only
    // the modem is still listed.
    EXPECT_EQ(g_rd32(list() + 0x14), 7u) << "the kinds found before are kept";
    // A refresh that finds none leaves no end of the list on a freed node, and nothing before the list written.
    providers = {};
    g_wr32(list() - 4, 0x5a5a5a5a);
    provider_list_free(&cb, list());
    EXPECT_EQ(g_rd32(list()), 0u);
    EXPECT_EQ(g_rd32(list() + 0x04), 0u);
    EXPECT_EQ(g_rd32(list() - 4), 0x5a5a5a5au);
}

TEST_F(NetSession, AFailedListAllocationLeavesTheSessionWithoutProviders)
{
    providers = {{"TCP", 0}};
    // The provider list is 36 bytes long and the worker and player list have other sizes, so this
    // makes the list's allocation fail and lets theirs succeed.
    fail_size = 36;
    // The marker lies where a write to the first field of a null list would land.
    g_wr32(0, 0x5a5a5a5a);
    EXPECT_EQ(net_session_ctor(&cb, SESSION, GUID), SESSION);
    EXPECT_EQ(list(), 0u);
    EXPECT_EQ(g_rd32(SESSION + 0x20), 0u);
    EXPECT_EQ(g_rd32(0), 0x5a5a5a5au) << "nothing is written at address 0";
    EXPECT_TRUE(log.starting("4d1902(").empty());
    // The constructor goes on after the failure: the worker and the player list are still made.
    EXPECT_NE(g_rd32(SESSION + 0x30), 0u);
    EXPECT_NE(g_rd32(SESSION + 0x34), 0u);
}

TEST_F(NetSession, TheWorkerAndThePlayerListAreBuilt)
{
    net_session_ctor(&cb, SESSION, GUID);
    const uint32_t w = g_rd32(SESSION + 0x30), p = g_rd32(SESSION + 0x34);
    EXPECT_EQ(g_rd32(w + 4), GUID);
    EXPECT_EQ(g_rd32(w + 0x1f4), 0x750u);
    EXPECT_EQ(g_rd32(w + 0x1f8), 0x75du);
    EXPECT_EQ(g_rd32(w + 0x1fc), 0x76eu);
    EXPECT_EQ(g_rd32(w + 0x20c), 1u);
    EXPECT_EQ(g_rd32(w + 0x210), 1u);
    // The mutex stored at 0x1f8 is waited for without a time limit and let go once, so the
    // constructor does not leave it held.
    EXPECT_EQ(log.starting("WaitForSingleObject("), std::vector<std::string>{"WaitForSingleObject(75d,ffffffff)"});
    EXPECT_EQ(log.starting("ReleaseMutex("), std::vector<std::string>{"ReleaseMutex(75d)"});
    // The first player node is part of the list itself: it starts at 0x30, and 48 + 312 bytes give
    // the record's 360. The other seven are blocks of their own.
    EXPECT_EQ(g_rd32(p + 4), p + 0x30);
    EXPECT_EQ(g_rd32(p + 0x2c), 1u);
    // Seven pointers lie from 0x08 to 0x20, so there are six gaps to check. The scratch heap moves
    // on by 320 for a block of 312.
    for (uint32_t i = 2; i < 8; i++)
        EXPECT_EQ(g_rd32(p + 4 * i + 4) - g_rd32(p + 4 * i), 320u) << "312 bytes each, from the heap";
    EXPECT_EQ(log.starting("4a8f48(138)").size(), 7u);
}

// On blocks that come dirty every word the three constructors set is set,
// and every other keeps what lay there.
TEST_F(NetSession, EachRecordSetsItsWordsOnDirtyMemory)
{
    // The session does not come from the allocator, so its memory has to be filled separately.
    dirty = true;
    g_fill(SESSION, 0xaa, 0x40);
    net_session_ctor(&cb, SESSION, GUID);
    const uint32_t l = g_rd32(SESSION + 0x2c), w = g_rd32(SESSION + 0x30), p = g_rd32(SESSION + 0x34);
    ASSERT_NE(l, 0u);
    ASSERT_NE(w, 0u);
    ASSERT_NE(p, 0u);
    // Compares a whole record word by word. A listed offset must hold its value and any other must
    // still hold the fill, so a field left unset and a stray write both fail.
    const auto expect_words = [](const char* what, uint32_t at, uint32_t size,
                                 const std::vector<std::pair<uint32_t, uint32_t>>& set) {
        SCOPED_TRACE(what);
        for (uint32_t o = 0; o < size; o += 4) {
            uint32_t want = 0xaaaaaaaa;
            for (const auto& [offset, value] : set)
                if (offset == o)
                    want = value;
            EXPECT_EQ(g_rd32(at + o), want) << std::hex << "+0x" << o;
        }
    };
    // The words at 0x08, 0x28 and 0x3c are not listed: the constructor leaves them as they were.
    expect_words("session", SESSION, 0x40,
                 {{0x00, GUID}, {0x04, 0}, {0x0c, 0}, {0x10, 0}, {0x14, 0}, {0x18, 0}, {0x1c, 0}, {0x20, 0},
                  {0x24, 0}, {0x2c, l}, {0x30, w}, {0x34, p}, {0x38, 0}});
    expect_words("provider list", l, 36,
                 {{0x00, 0}, {0x04, 0}, {0x08, 0}, {0x0c, 0}, {0x10, 0}, {0x14, 0}, {0x18, 0xffffffff},
                  {0x1c, 0xffffffff}, {0x20, 0xffffffff}});
    // The three strings are copied by lstrcpyA (logged, not run here).
    expect_words("worker", w, 604,
                 {{0x00, 0},     {0x04, GUID},  {0x58, 0},     {0x1dc, 0},    {0x1e0, 0},   {0x1e4, 0},
                  {0x1e8, 0},    {0x1ec, 0},    {0x1f0, 0},    {0x1f4, 0x750}, {0x1f8, 0x75d}, {0x1fc, 0x76e},
                  {0x200, 0},    {0x208, 0},    {0x20c, 1},    {0x210, 1},    {0x214, 0},   {0x218, 0},
                  {0x21c, 0},    {0x220, 0},    {0x254, 0},    {0x258, 0}});
    std::vector<std::pair<uint32_t, uint32_t>> players = {{0x00, 0}, {0x04, p + 0x30}, {0x24, 0}, {0x28, 0},
                                                          {0x2c, 1}};
    // The block addresses are taken from the record as they stand, so the comparison accepts them.
    // The loop after it checks their spacing instead: the last, at 0x20, must lie 6 * 320 bytes
    // after the first.
    for (uint32_t at = 0x08; at <= 0x20; at += 4)
        players.push_back({at, g_rd32(p + at)});
    expect_words("player list", p, 360, players);
    for (uint32_t at = 0x08; at <= 0x20; at += 4)
        EXPECT_EQ(g_rd32(p + at) - g_rd32(p + 0x08), (at - 0x08) / 4 * 320) << "the blocks, in order";
}

} // namespace
} // namespace network_session_test
